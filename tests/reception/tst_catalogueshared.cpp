// What the catalogue and schedule forms share: printing hands the Print wizard the form's grid
// and gives the console its grid back whatever the wizard does; a turn of the mouse wheel
// becomes one arrow key press and everything else passes untouched.

#include "CommonStrings.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "snapin/ReceptionRegistration.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TestConsole.h"
#include "UiTestMain.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>

#include <stdexcept>

namespace {

// A wizard that fails after it has seen what it was asked to print.
class FailingConsole : public TestConsole {
public:
    // The base call comes first, so the run and the grid active at that moment are recorded before
    // the throw. The tests can read both although the call never returns normally.
    bool RunModule(const QString &displayName, const QString &parameter) override
    {
        TestConsole::RunModule(displayName, parameter);
        throw std::runtime_error("printer on fire");
    }
};

// GlobalConsole for one test.
struct ConsoleScope {
    // The console is installed globally for the scope's life. The destructor clears the global
    // instead of restoring an earlier console, so two scopes must not be nested. Tests keep a
    // shared_ptr of their own to read the records.
    explicit ConsoleScope(std::shared_ptr<IConsole> console) { GlobalConsole = std::move(console); }
    ~ConsoleScope() { GlobalConsole.reset(); }
    // A copy's destructor would clear the global console while the first scope still needs it.
    ConsoleScope(const ConsoleScope &) = delete;
    ConsoleScope &operator=(const ConsoleScope &) = delete;
};

const QString kWizard = QString::fromUtf8(_CMN_PRINT_WIZ_NAME);

} // namespace

class TestCatalogueShared : public QObject {
    Q_OBJECT
private slots:
    void printHandsTheWizardTheGrid_data();
    void printHandsTheWizardTheGrid();
    void failingWizardStillGetsTheGridBack();

    void wheelTurnBecomesOneArrowKey_data();
    void wheelTurnBecomesOneArrowKey();
    void everythingElsePasses_data();
    void everythingElsePasses();
};

void TestCatalogueShared::printHandsTheWizardTheGrid_data()
{
    QTest::addColumn<bool>("gridBefore");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("no active grid before") << false << "Sobe" << "title:Sobe";
    QTest::newRow("another grid active before") << true << "Soba 12" << "title:Soba 12";
    // The spaces at both ends must reach the wizard: trimming the title would give
    // "title:Posetioci" and fail this row.
    QTest::newRow("title kept as given") << true << " Posetioci " << "title: Posetioci ";
}

void TestCatalogueShared::printHandsTheWizardTheGrid()
{
    QFETCH(bool, gridBefore);
    QFETCH(QString, title);
    QFETCH(QString, parameter);
    auto console = std::make_shared<TestConsole>();
    ConsoleScope scope(console);
    TDBGrid formGrid;
    TDBGrid listGrid;
    TDBGrid *before = gridBefore ? &listGrid : nullptr;
    // This grid differs from the one passed to PrintGridSequence, so a console left on the form's
    // grid can be told from one that got its own back.
    console->SetActiveGrid(before);

    PrintGridSequence(&formGrid, title);

    // Comparing the whole list also proves that the wizard ran exactly once. The extra parentheses
    // keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(console->runs, (QList<QPair<QString, QString>>{{kWizard, parameter}}));
    QCOMPARE(console->gridDuringRun, QList<TDBGrid *>{&formGrid});
    // In the first row this expects null again. Leaving formGrid active would leave the console
    // with a pointer to a grid that dies at the end of the test.
    QCOMPARE(console->GetActiveGrid(), before);
}

void TestCatalogueShared::failingWizardStillGetsTheGridBack()
{
    auto console = std::make_shared<FailingConsole>();
    ConsoleScope scope(console);
    TDBGrid formGrid;
    TDBGrid listGrid;
    console->SetActiveGrid(&listGrid);

    // The error has to reach the caller as well: a PrintGridSequence that swallowed it would
    // restore the grid and still fail here.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PrintGridSequence(&formGrid, QStringLiteral("Sobe")));

    QCOMPARE(console->gridDuringRun, QList<TDBGrid *>{&formGrid});
    QCOMPARE(console->GetActiveGrid(), &listGrid);
}

void TestCatalogueShared::wheelTurnBecomesOneArrowKey_data()
{
    QTest::addColumn<QPoint>("turn");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("key");
    const int none = Qt::NoModifier;
    const int plain = Qt::NoScrollPhase;
    QTest::newRow("+120 up") << QPoint(0, 120) << none << plain << int(Qt::Key_Up);
    QTest::newRow("-120 down") << QPoint(0, -120) << none << plain << int(Qt::Key_Down);
    // Up needs a turn above zero, so a turn of exactly 0 without a scroll phase counts as down.
    QTest::newRow("0 down") << QPoint(0, 0) << none << plain << int(Qt::Key_Down);
    QTest::newRow("a fine step up") << QPoint(0, 15) << none << plain << int(Qt::Key_Up);
    // Cut to a signed 16-bit value, 40000 would become -25536 and turn the key into Down. The next
    // row is the mirror case, where -40000 would become 25536.
    QTest::newRow("fast spin up, past 16 bits") << QPoint(0, 40000) << none << plain << int(Qt::Key_Up);
    QTest::newRow("fast spin down, past 16 bits") << QPoint(0, -40000) << none << plain << int(Qt::Key_Down);
    QTest::newRow("held keys dropped") << QPoint(0, -120) << int(Qt::ControlModifier | Qt::ShiftModifier) << plain
                                       << int(Qt::Key_Down);
    // The sideways part, 30, is the larger one, but the upright 8 is above zero and decides for
    // Up.
    QTest::newRow("diagonal touchpad step counts its vertical part") << QPoint(30, 8) << none << int(Qt::ScrollUpdate)
                                                                     << int(Qt::Key_Up);
    // Alt turns the reported delta sideways on some platforms, not on others.
    QTest::newRow("Alt, reported sideways, up") << QPoint(120, 0) << int(Qt::AltModifier) << plain << int(Qt::Key_Up);
    QTest::newRow("Alt, reported sideways, down") << QPoint(-120, 0) << int(Qt::AltModifier) << plain
                                                  << int(Qt::Key_Down);
    QTest::newRow("Alt, reported upright, up") << QPoint(0, 120) << int(Qt::AltModifier) << plain << int(Qt::Key_Up);
}

void TestCatalogueShared::wheelTurnBecomesOneArrowKey()
{
    QFETCH(QPoint, turn);
    QFETCH(int, modifiers);
    QFETCH(int, phase);
    QFETCH(int, key);
    QObject receiver;
    // The empty QPoint is the pixel delta, so the turn is given by the angle delta alone.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), turn, Qt::NoButton, Qt::KeyboardModifiers(modifiers),
                      Qt::ScrollPhase(phase), false);
    TMessage msg(&receiver, &wheel);
    bool handled = false;

    WheelToArrow(msg, handled);

    QVERIFY(msg.Rewritten());
    QVERIFY(!handled); // the application delivers the key press
    QCOMPARE(msg.Receiver(), &receiver);
    QCOMPARE(msg.Event()->type(), QEvent::KeyPress);
    // The cast relies on the type check just above, which leaves the test when the event is not a
    // key press.
    const auto *press = static_cast<const QKeyEvent *>(msg.Event());
    QCOMPARE(press->key(), key);
    QCOMPARE(press->modifiers(), Qt::NoModifier);
    QVERIFY(!press->isAutoRepeat());
}

void TestCatalogueShared::everythingElsePasses_data()
{
    QTest::addColumn<QString>("what");
    // The same delta (120, 0) gives Up when Alt is held. Without Alt it is a real sideways tilt
    // and has to pass.
    QTest::newRow("sideways tilt right") << "tilt+";
    QTest::newRow("sideways tilt left") << "tilt-";
    // Begin and end carry a zero turn like the "0 down" row above. The scroll phase is what keeps
    // them from becoming a Down key.
    QTest::newRow("touchpad scroll begins") << "begin";
    QTest::newRow("touchpad scroll ends") << "end";
    QTest::newRow("a key press") << "key";
    QTest::newRow("a mouse click") << "mouse";
}

void TestCatalogueShared::everythingElsePasses()
{
    QFETCH(QString, what);
    std::unique_ptr<QEvent> event;
    // The unique_ptr to a wheel event converts to one of QEvent on assignment, and QEvent's
    // virtual destructor makes deleting it through the base correct.
    const auto wheel = [](QPoint turn, Qt::ScrollPhase phase) {
        return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), turn, Qt::NoButton, Qt::NoModifier,
                                             phase, false);
    };
    if (what == "tilt+")
        event = wheel(QPoint(120, 0), Qt::NoScrollPhase);
    else if (what == "tilt-")
        event = wheel(QPoint(-120, 0), Qt::NoScrollPhase);
    else if (what == "begin")
        event = wheel(QPoint(), Qt::ScrollBegin);
    else if (what == "end")
        event = wheel(QPoint(), Qt::ScrollEnd);
    else if (what == "key")
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    else
        event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier);
    // Read before the call, so the last check compares with the original type even if the event
    // were changed in place.
    const QEvent::Type type = event->type();
    QObject receiver;
    TMessage msg(&receiver, event.get());
    bool handled = false;

    WheelToArrow(msg, handled);

    QVERIFY(!msg.Rewritten());
    QVERIFY(!handled);
    // The pointer must be the same one: an equal copy put in its place would count as a change.
    QCOMPARE(msg.Event(), event.get());
    QCOMPARE(msg.Event()->type(), type);
}

MORVANE_UI_TEST_MAIN(TestCatalogueShared)
#include "tst_catalogueshared.moc"
