// Data-aware edit and navigator on an in-memory rooms table: typing, leaving, refusing text
// that is no value, following the dataset, and which navigator buttons work where.

#include "MErrors.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window with an edit for each field of the rooms table, a plain edit to move the focus to,
// and a navigator.
struct EditForm {
    // Declared before the window so that it is destroyed after it: the window deletes its child
    // controls while the table and the source they point to still exist.
    RoomsTable table;
    QWidget window;
    // The window owns the four controls and deletes them, so the form keeps plain pointers. The
    // window has to be declared above them because it is their parent when they are built.
    TDBEdit *number = new TDBEdit(&window);
    TDBEdit *arrival = new TDBEdit(&window);
    QLineEdit *elsewhere = new QLineEdit(&window);
    TDBNavigator *navigator = new TDBNavigator(&window);

    // With rows set to 0 the table is empty, and the controls are bound to a dataset that has no
    // record.
    explicit EditForm(int rows = 3) : table(rows)
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{number, arrival, elsewhere, navigator})
            layout->addWidget(w);
        number->SetDataSource(&table.source);
        number->SetDataField(QStringLiteral("number"));
        arrival->SetDataSource(&table.source);
        arrival->SetDataField(QStringLiteral("arrival"));
        navigator->SetDataSource(&table.source);
    }
    TDataSet &rooms() { return table.rooms; }
};

// Selecting everything first makes the first key replace the old text instead of adding to it.
// Neither Enter nor Tab is sent, so the text is still pending and the focus still in the edit when
// this returns.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The first two send a key to the edit; Flush calls FlushEdits on the dataset while the focus
// stays where it is.
enum class Leave { Tab, Enter, Flush };

// Gives one character per button in the order of TNavigateBtn, 1 for enabled. On the first of
// three rows this reads 00111100: next, last, insert and delete are on.
QString navigatorState(TDBNavigator &navigator)
{
    QString out;
    for (int b = 0; b < TNavigateBtnCount; ++b)
        out += navigator.Button(TNavigateBtn(b))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Empty, First and SingleRow are reached by the number of rows alone; the others need a call on
// the dataset or the source after the form is built.
enum class Setup { NoDataSet, Closed, Empty, First, Middle, LastByNext, LastByLast, SingleRow, Editing, Inserting };

} // namespace

// QTest keeps column values in QVariant, which needs these types declared. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Setup)

class TestDBControls : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each data row, not once per test function, so what one row does to
    // the dialog seam is reset for the next.
    void init() { TDialogSeam::Reset(); }

    void typingEditsAndLeavingWritesTheValue_data();
    void typingEditsAndLeavingWritesTheValue();
    void rowPostedOrLeftFromCodeTakesTheTypedText_data();
    void rowPostedOrLeftFromCodeTakesTheTypedText();
    void textThatIsNoValueIsRefusedAndKept_data();
    void textThatIsNoValueIsRefusedAndKept();
    void showsTheFieldTextAndFollowsTheDataSetUnlessTypedInto();
    void typingIntoAnEmptyTableAppendsAndKeepsTheCharacter();
    void escapeAndCancelDropTheTypedText();
    void editIsReadOnlyWithoutAnEditableField();

    void navigatorButtonsFollowStateAndPosition_data();
    void navigatorButtonsFollowStateAndPosition();
    void navigatorPostsAndMovesWithTheTypedText();
    void navigatorDeletesWithoutAsking();
    void navigatorPostOfTextThatIsNoValueKeepsTheRowInEdit();
};

// ---------------------------------------------------------------- TDBEdit

void TestDBControls::typingEditsAndLeavingWritesTheValue_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::newRow("Tab") << Leave::Tab;
    QTest::newRow("Enter") << Leave::Enter;
    QTest::newRow("FlushEdits before a post") << Leave::Flush;
}

// The same text is brought to the field in three ways, and the outcome below is one and the same:
// the date is written and shown in the field's own format, but the row is not posted.
void TestDBControls::typingEditsAndLeavingWritesTheValue()
{
    QFETCH(Leave, leave);
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));
    QCOMPARE(form.arrival->text(), QStringLiteral("01.03.2024"));

    typeInto(form.arrival, QStringLiteral("5.3.2024"));
    // The typing alone puts the dataset into Edit; nothing here calls Edit().
    QCOMPARE(form.rooms().State(), TDataSetState::Edit);
    QCOMPARE(form.table.field("arrival").AsDate(), QDate(2024, 3, 1)); // not written while typing

    switch (leave) {
    case Leave::Tab:
        QTest::keyClick(form.arrival, Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(form.arrival, Qt::Key_Return);
        break;
    case Leave::Flush:
        FlushEdits(form.rooms());
        break;
    }

    QCOMPARE(form.table.field("arrival").AsDate(), QDate(2024, 3, 5));
    QCOMPARE(form.arrival->text(), QStringLiteral("05.03.2024")); // as the field writes it
    // Leaving the edit writes the field only. The row stays in Edit until something posts or
    // cancels it.
    QCOMPARE(form.rooms().State(), TDataSetState::Edit);
    QVERIFY(!form.arrival->HasPendingEdit());
    // A report queued for the event loop would arrive here, so the list is checked only after the
    // queue has run.
    QCoreApplication::processEvents();
    QVERIFY(errors.messages.isEmpty());
}

void TestDBControls::rowPostedOrLeftFromCodeTakesTheTypedText_data()
{
    QTest::addColumn<bool>("post"); // else the cursor moves on
    QTest::newRow("Post") << true;
    QTest::newRow("Next") << false;
}

// Neither path calls FlushEdits or moves the focus. The dataset itself has to collect the pending
// text before it posts, whether the post is asked for or caused by moving on.
void TestDBControls::rowPostedOrLeftFromCodeTakesTheTypedText()
{
    QFETCH(bool, post);
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));
    typeInto(form.arrival, QStringLiteral("5.3.2024")); // still in the edit, not left
    if (post)
        form.rooms().Post();
    else
        form.rooms().Next();
    // Holds for Next too: leaving an edited row posts it first.
    QCOMPARE(form.rooms().State(), TDataSetState::Browse);
    // After Next the cursor is on the second row; the typed date belongs to the first. After Post
    // this changes nothing.
    form.rooms().First();
    QCOMPARE(form.table.field("arrival").AsDate(), QDate(2024, 3, 5));
    QCoreApplication::processEvents();
    QVERIFY(errors.messages.isEmpty());
}

void TestDBControls::textThatIsNoValueIsRefusedAndKept_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::newRow("Tab") << Leave::Tab;
    QTest::newRow("Enter") << Leave::Enter;
    QTest::newRow("FlushEdits before a post") << Leave::Flush;
}

// Each way of leaving must give one report, keep the wrong text in the edit with the focus on it,
// and leave the field at its old date.
void TestDBControls::textThatIsNoValueIsRefusedAndKept()
{
    QFETCH(Leave, leave);
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));
    // Has the shape of a date, but February 2024 ends on the 29th.
    typeInto(form.arrival, QStringLiteral("31.02.2024"));

    switch (leave) {
    case Leave::Tab:
        QTest::keyClick(form.arrival, Qt::Key_Tab);
        break;
    case Leave::Enter:
        QTest::keyClick(form.arrival, Qt::Key_Return);
        break;
    case Leave::Flush:
        // The bare call has to throw, so that a caller about to post is stopped. It reports
        // nothing itself; the guarded call after it makes the single report counted below.
        QVERIFY_THROWS_EXCEPTION(EValidationError, FlushEdits(form.rooms()));
        Guard([&] { FlushEdits(form.rooms()); }); // as a guarded post reports it
        break;
    }

    // The report may come from the event loop, so wait for the first one. Then run the loop again
    // and recount, which catches a second report for the same text.
    QTRY_COMPARE(errors.messages.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages[0].contains(QStringLiteral("31.02.2024")), qPrintable(errors.messages[0]));
    QCOMPARE(form.arrival->text(), QStringLiteral("31.02.2024"));
    // Tab would have moved the focus to the next control; after a refusal it has to be in this
    // edit.
    QCOMPARE(QApplication::focusWidget(), form.arrival);
    QVERIFY(form.arrival->HasPendingEdit());
    QCOMPARE(form.rooms().State(), TDataSetState::Edit);
    QCOMPARE(form.table.field("arrival").AsDate(), QDate(2024, 3, 1));

    // Corrected, it goes through.
    typeInto(form.arrival, QStringLiteral("29.02.2024"));
    // An exception here would fail the test, so this also shows that the earlier refusal leaves
    // nothing behind. 2024 is a leap year, which makes the 29th a real day.
    FlushEdits(form.rooms());
    QCOMPARE(form.table.field("arrival").AsDate(), QDate(2024, 2, 29));
}

void TestDBControls::showsTheFieldTextAndFollowsTheDataSetUnlessTypedInto()
{
    EditForm form;
    // The handler changes only the text asked for with display false. Seeing the prefix in the
    // edit therefore proves that the edit asks for the editing text and not for the display text.
    form.table.field("number").SetOnGetText([](TField &, QString &text, bool display) {
        if (!display && !text.isEmpty())
            text = QStringLiteral("Soba ") + text;
    });
    form.number->SetDataField(QStringLiteral("number")); // re-read through the handler
    QVERIFY(showActive(form.window));
    QCOMPARE(form.number->text(), QStringLiteral("Soba 101"));

    form.rooms().Next();
    QCOMPARE(form.number->text(), QStringLiteral("Soba 102"));
    QCOMPARE(form.arrival->text(), QStringLiteral("02.03.2024"));

    // Another field changing does not overwrite what is being typed here.
    typeInto(form.arrival, QStringLiteral("7.3."));
    // The row is already in Edit because of the typing above, so the value can be set. The
    // half-typed 7.3. must survive the change.
    form.table.field("nights").SetValue(9);
    QCOMPARE(form.arrival->text(), QStringLiteral("7.3."));

    // A dataset swapped under the source is followed too.
    RoomsTable other(1);
    // Drops the half-typed date and ends the edit before the swap, so that the first dataset has
    // nothing pending when it is let go.
    form.rooms().Cancel();
    form.table.source.SetDataSet(&other.rooms);
    // No prefix now: the handler was set on the first table's field, and the edit reads the field
    // of the new dataset.
    QCOMPARE(form.number->text(), QStringLiteral("101"));
    QCOMPARE(form.arrival->text(), QStringLiteral("01.03.2024"));
}

// The first key has to create the row. Appending makes the controls read the new, empty row, and
// that must not wipe out the character that caused it.
void TestDBControls::typingIntoAnEmptyTableAppendsAndKeepsTheCharacter()
{
    EditForm form(0);
    QVERIFY(showActive(form.window));

    typeInto(form.number, QStringLiteral("7"));

    QCOMPARE(form.rooms().State(), TDataSetState::Insert);
    QCOMPARE(form.number->text(), QStringLiteral("7"));
    // Typed without selecting first, so the keys continue the 7 and the number becomes 701.
    QTest::keyClicks(form.number, QStringLiteral("01"));
    form.rooms().Post();
    QCOMPARE(form.rooms().RecordCount(), 1);
    QCOMPARE(form.table.field("number").AsString(), QStringLiteral("701"));
}

// Escape in the edit and Cancel on the dataset are two ways to the same end: the stored text is
// shown again and nothing is left pending.
void TestDBControls::escapeAndCancelDropTheTypedText()
{
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));

    typeInto(form.number, QStringLiteral("999"));
    QTest::keyClick(form.number, Qt::Key_Escape);
    QCOMPARE(form.number->text(), QStringLiteral("101"));
    QVERIFY(!form.number->HasPendingEdit());

    typeInto(form.number, QStringLiteral("888"));
    form.rooms().Cancel();
    QCOMPARE(form.number->text(), QStringLiteral("101"));
    QVERIFY(!form.number->HasPendingEdit());
    form.rooms().Next(); // nothing typed is posted on the way
    form.rooms().First();
    // Moving away and back would have posted 888 if any of it had been kept.
    QCOMPARE(form.table.field("number").AsString(), QStringLiteral("101"));
    QVERIFY(errors.messages.isEmpty());
}

// Goes through the reasons for refusing input one at a time, undoing each before the next: the
// edit's own flag, an unknown field name, a read-only field and a closed dataset.
void TestDBControls::editIsReadOnlyWithoutAnEditableField()
{
    EditForm form;
    QVERIFY(!form.number->isReadOnly());

    form.number->SetReadOnly(true);
    QVERIFY(form.number->isReadOnly());
    form.number->SetReadOnly(false);

    form.number->SetDataField(QStringLiteral("no_such_field"));
    QVERIFY(form.number->isReadOnly());
    QCOMPARE(form.number->text(), QString());
    form.number->SetDataField(QStringLiteral("number"));

    form.table.field("number").SetReadOnly(true);
    // Moving the cursor makes the edit look at its field again, after the field's flag was changed
    // behind it.
    form.rooms().Next();
    QVERIFY(form.number->isReadOnly());
    form.table.field("number").SetReadOnly(false);

    form.rooms().Close();
    QVERIFY(form.number->isReadOnly());
    QCOMPARE(form.number->text(), QString());
    // The length limit comes from the field's definition, so it holds even while the dataset is
    // closed.
    QCOMPARE(form.number->maxLength(), 10); // the field's size
}

// ---------------------------------------------------------------- TDBNavigator

void TestDBControls::navigatorButtonsFollowStateAndPosition_data()
{
    QTest::addColumn<Setup>("setup");
    // first prior next last insert delete post cancel
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no dataset") << Setup::NoDataSet << "00000000";
    QTest::newRow("closed") << Setup::Closed << "00000000";
    // With no row there is nothing to move to or delete, so insert is the one button left.
    QTest::newRow("empty") << Setup::Empty << "00001000";
    QTest::newRow("first of three") << Setup::First << "00111100";
    QTest::newRow("middle") << Setup::Middle << "11111100";
    QTest::newRow("last, reached by Next") << Setup::LastByNext << "11001100";
    QTest::newRow("last, reached by Last") << Setup::LastByLast << "11001100";
    QTest::newRow("single row") << Setup::SingleRow << "00001100";
    // While a row is edited, insert and delete are off and post and cancel are on. The moves stay
    // on, because moving posts the row.
    QTest::newRow("editing the middle row") << Setup::Editing << "11110011";
    QTest::newRow("inserting at the end") << Setup::Inserting << "11000011";
}

void TestDBControls::navigatorButtonsFollowStateAndPosition()
{
    QFETCH(Setup, setup);
    QFETCH(QString, enabled);
    // Empty asks for no rows and SingleRow for one; all the other setups start on the first of
    // three.
    EditForm form(setup == Setup::Empty ? 0 : setup == Setup::SingleRow ? 1 : 3);
    TDataSet &ds = form.rooms();
    switch (setup) {
    case Setup::NoDataSet:
        form.table.source.SetDataSet(nullptr);
        break;
    case Setup::Closed:
        ds.Close();
        break;
    case Setup::Middle:
        ds.Next();
        break;
    case Setup::LastByNext:
        ds.Next();
        ds.Next();
        QVERIFY(!ds.Eof()); // the dataset does not know yet; the navigator does
        break;
    case Setup::LastByLast:
        ds.Last();
        break;
    case Setup::Editing:
        ds.Next();
        ds.Edit();
        break;
    case Setup::Inserting:
        ds.Append();
        break;
    // First, Empty and SingleRow need nothing more than the row count chosen above.
    default:
        break;
    }
    QCOMPARE(navigatorState(*form.navigator), enabled);
}

void TestDBControls::navigatorPostsAndMovesWithTheTypedText()
{
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));

    QTest::mouseClick(form.navigator->Button(nbInsert), Qt::LeftButton);
    QCOMPARE(form.rooms().State(), TDataSetState::Insert);
    typeInto(form.number, QStringLiteral("150"));
    QTest::mouseClick(form.navigator->Button(nbPost), Qt::LeftButton); // the focus stays in the edit
    QCOMPARE(form.rooms().State(), TDataSetState::Browse);
    QCOMPARE(form.table.field("number").AsString(), QStringLiteral("150"));
    // Three rows from the form and the one just posted.
    QCOMPARE(form.rooms().RecordCount(), 4);

    // Moving posts the row being typed into, with what is typed.
    form.rooms().First();
    typeInto(form.number, QStringLiteral("111"));
    QTest::mouseClick(form.navigator->Button(nbNext), Qt::LeftButton);
    // RecNo counts from 1, so the click moved one row on from the first.
    QCOMPARE(form.rooms().RecNo(), 2);
    form.rooms().First();
    QCOMPARE(form.table.field("number").AsString(), QStringLiteral("111"));
    QVERIFY(errors.messages.isEmpty());
}

void TestDBControls::navigatorDeletesWithoutAsking()
{
    ErrorCollector errors;
    SeamScope seam;
    TDialogSeam::SetMessageAnswer(mrNo); // an asked question would say no
    EditForm form;
    // Onto the row numbered 102, so that a following row is there to take its place.
    form.rooms().Next();

    QTest::mouseClick(form.navigator->Button(nbDelete), Qt::LeftButton);

    QVERIFY(TDialogSeam::Messages().isEmpty());
    QCOMPARE(form.rooms().RecordCount(), 2);
    // The cursor stands on the row after the deleted one, and the edit shows it.
    QCOMPARE(form.table.field("number").AsString(), QStringLiteral("103"));
    QCOMPARE(form.number->text(), QStringLiteral("103"));
}

// The post button and the next button both need the typed text. Each click is refused on its own,
// and the cursor stays on the first row.
void TestDBControls::navigatorPostOfTextThatIsNoValueKeepsTheRowInEdit()
{
    ErrorCollector errors;
    EditForm form;
    QVERIFY(showActive(form.window));
    typeInto(form.arrival, QStringLiteral("32.13.2024"));

    QTest::mouseClick(form.navigator->Button(nbPost), Qt::LeftButton);
    QTest::mouseClick(form.navigator->Button(nbNext), Qt::LeftButton);

    QCOMPARE(errors.messages.size(), 2); // one per click, through the guard
    QCOMPARE(form.rooms().State(), TDataSetState::Edit);
    QCOMPARE(form.rooms().RecNo(), 1);
    QCOMPARE(form.arrival->text(), QStringLiteral("32.13.2024"));
    // The button stays usable, so the post can be tried again once the text is corrected.
    QVERIFY(form.navigator->Button(nbPost)->isEnabled());
}

MORVANE_UI_TEST_MAIN(TestDBControls)
#include "tst_dbcontrols.moc"
