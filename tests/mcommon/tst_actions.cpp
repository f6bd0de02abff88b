// Actions: a rule decides before anything runs, rules follow the watched data sources, clicks
// are guarded, shortcuts and icons reach the widgets.

#include "MErrors.h"
#include "TActionList.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// "Delete" may run while a row is browsed.
struct DeleteAction {
    // Declared before the list, so the list that watches its data source is destroyed first.
    RoomsTable table;
    TActionList list;
    // Reference into the list. The constructor's lambdas capture this, so the struct must stay
    // where it was built.
    TAction &remove = list.Add(QStringLiteral("DeleteRoom"), QStringLiteral("&Obriši"));
    int runs = 0;

    explicit DeleteAction(int rows = 3) : table(rows)
    {
        // Both halves of the rule matter: an open edit fails the state test, while an emptied
        // table fails only IsEmpty() if it is still browsing.
        remove.OnUpdate = [this](TAction &a) {
            a.setEnabled(table.rooms.State() == TDataSetState::Browse && !table.rooms.IsEmpty());
        };
        remove.OnExecute = [this] { ++runs; };
        list.WatchDataSource(&table.source);
        // Evaluates the rule for the starting state, so Step::None, which touches nothing, is
        // still checked against an evaluated rule.
        list.UpdateActions();
    }
};

enum class Step { None, Edit, EditThenPost, Insert, DeleteEveryRow, Close, CloseThenOpen };

} // namespace

// Lets QTest::addColumn and QFETCH carry a Step. It specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestActions : public QObject {
    Q_OBJECT
private slots:
    void executeEvaluatesTheRuleFirst_data();
    void executeEvaluatesTheRuleFirst();
    void rulesFollowDataSetNotifications_data();
    void rulesFollowDataSetNotifications();
    void clickOnAFailingActionIsOneReport();
    void shortcutAndBoundButtonRunTheAction();
    void iconComesFromTheListsImages();
};

// All four combinations of old state and rule. The runs column equals ruleSays in each row, so the
// state before the call must make no difference.
void TestActions::executeEvaluatesTheRuleFirst_data()
{
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("ruleSays");
    QTest::addColumn<bool>("runs");
    QTest::newRow("rule allows") << true << true << true;
    QTest::newRow("stale enabled, rule forbids") << true << false << false;
    QTest::newRow("stale disabled, rule allows") << false << true << true;
    QTest::newRow("rule forbids") << false << false << false;
}

void TestActions::executeEvaluatesTheRuleFirst()
{
    QFETCH(bool, enabledBefore);
    QFETCH(bool, ruleSays);
    QFETCH(bool, runs);
    TActionList list;
    TAction &action = list.Add(QStringLiteral("Refresh"));
    action.setEnabled(enabledBefore);
    QStringList order;
    // Rule and handler write into one list, which records their order as well as whether they were
    // called.
    action.OnUpdate = [&](TAction &a) {
        order << QStringLiteral("rule");
        a.setEnabled(ruleSays);
    };
    action.OnExecute = [&] { order << QStringLiteral("run"); };

    QCOMPARE(action.Execute(), runs);

    // The whole list is compared, so a rule evaluated twice, or a handler run before its rule,
    // fails as surely as a forbidden run.
    const QStringList expected = runs ? QStringList{QStringLiteral("rule"), QStringLiteral("run")}
                                      : QStringList{QStringLiteral("rule")};
    QCOMPARE(order, expected);
    QCOMPARE(action.isEnabled(), ruleSays);
}

void TestActions::rulesFollowDataSetNotifications_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("browsing a row") << Step::None << true;
    QTest::newRow("editing") << Step::Edit << false;
    QTest::newRow("edited and posted") << Step::EditThenPost << true;
    QTest::newRow("inserting") << Step::Insert << false;
    QTest::newRow("every row deleted") << Step::DeleteEveryRow << false;
    QTest::newRow("closed") << Step::Close << false;
    QTest::newRow("closed and opened empty") << Step::CloseThenOpen << false;
}

void TestActions::rulesFollowDataSetNotifications()
{
    QFETCH(Step, step);
    QFETCH(bool, enabled);
    DeleteAction f;
    TDataSet &ds = f.table.rooms;
    switch (step) {
    case Step::None:
        break;
    case Step::Edit:
        ds.Edit();
        break;
    case Step::EditThenPost:
        ds.Edit();
        // Gives Post() a changed field to store.
        f.table.field("nights").SetValue(4);
        ds.Post();
        break;
    case Step::Insert:
        ds.Insert();
        break;
    // Aims at the IsEmpty() half of the rule; the other steps that disable the action leave the
    // browsing state or reopen without rows.
    case Step::DeleteEveryRow:
        while (!ds.IsEmpty())
            ds.Delete();
        break;
    case Step::Close:
        ds.Close();
        break;
    case Step::CloseThenOpen:
        ds.Close();
        ds.Open();
        break;
    }
    QCOMPARE(f.remove.isEnabled(), enabled); // no UpdateActions() call: the notification did it
}

void TestActions::clickOnAFailingActionIsOneReport()
{
    ErrorCollector errors;
    DeleteAction f;
    // Replaces the counting handler. The edit comes before the throw, so the data set is already
    // in edit state when the error is reported.
    f.remove.OnExecute = [&f] {
        f.table.rooms.Edit();
        throw EValidationError(QStringLiteral("Soba je zauzeta."));
    };

    // Goes through the QAction signal, as a click does. An exception must not travel out through
    // Qt's signal delivery, so it has to be caught and reported on the way.
    f.remove.trigger();

    // The exact list fails for a lost report as well as for a second one.
    QCOMPARE(errors.messages, QStringList{QStringLiteral("Soba je zauzeta.")});
    QVERIFY(!f.remove.isEnabled()); // the handler's edit was noticed
}

void TestActions::shortcutAndBoundButtonRunTheAction()
{
    RoomsTable table;
    QWidget window;
    auto *list = new TActionList(&window);
    TAction &remove = list->Add(QStringLiteral("DeleteRoom"), QStringLiteral("&Obriši"), QKeySequence(Qt::Key_F8));
    int runs = 0;
    bool allowed = true;
    remove.OnUpdate = [&](TAction &a) { a.setEnabled(allowed); };
    remove.OnExecute = [&] { ++runs; };
    auto *button = new QPushButton(&window);
    // Holds the focus later, so F8 can reach the action only as a window shortcut and not through
    // the bound button.
    auto *other = new QPushButton(QStringLiteral("Drugo"), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(other);
    BindButton(button, &remove);
    // Qt delivers shortcuts only in the active window, so the key clicks depend on this.
    QVERIFY(showActive(window));
    other->setFocus();

    QTest::keyClick(other, Qt::Key_F8);
    QCOMPARE(runs, 1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 2);
    // The button was made without a text, so this one came from the action through BindButton().
    QCOMPARE(button->text(), QStringLiteral("&Obriši"));

    allowed = false;
    list->UpdateActions();
    QVERIFY(!button->isEnabled());
    // Both ways in are tried again with the rule forbidding; the count must stay at the 2 reached
    // above.
    QTest::keyClick(other, Qt::Key_F8);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, 2);
}

void TestActions::iconComesFromTheListsImages()
{
    TActionList list;
    // The last argument is the image index: 1 means the second image, the Find glyph added after
    // Plus below.
    TAction &find = list.Add(QStringLiteral("Find"), QStringLiteral("&Traži"), {}, 1);
    QVERIFY(find.icon().isNull()); // no images yet

    TImageList images;
    images.AddGlyph(TGlyph::Plus);
    const int findGlyph = images.AddGlyph(TGlyph::Find);
    list.SetImages(&images);
    // Equal cache keys mean the very same icon data, which is stricter than two icons that look
    // alike.
    QCOMPARE(find.icon().cacheKey(), images.Icon(findGlyph).cacheKey());
    QCOMPARE(images.Icon(findGlyph).availableSizes().first(), QSize(16, 16));

    // Only indexes 0 and 1 exist at this point, so 7 must give an empty icon and not an old one.
    find.SetImageIndex(7);
    QVERIFY(find.icon().isNull());
    images.AddLetters(QStringLiteral("R"));
    images.AddLetters(QStringLiteral("S"));
    // Two glyphs, two letters and these four make eight images, so index 7 is the last Check.
    for (int i = 0; i < 4; ++i)
        images.AddGlyph(TGlyph::Check);
    QCOMPARE(find.icon().cacheKey(), images.Icon(7).cacheKey()); // images added later are picked up
}

MORVANE_UI_TEST_MAIN(TestActions)
#include "tst_actions.moc"
