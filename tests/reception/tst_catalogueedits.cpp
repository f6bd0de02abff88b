// Typing into the catalogue grids (rooms, a room's attributes, visitors) as the front desk
// does, on SQLite and MariaDB: whatever decides the row (the navigator's ✓ or ▶, its ✗, the
// picker's OK, the close question) decides on the text still in the cell editor, as Tab would;
// a new row starts in its first column; an untouched one goes quietly; and a room is deleted
// only after the clerk said Da to the question naming it.

#include "CommonStrings.h"
#include "ReceptionFixture.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// Drives the room, attribute and visitor catalogue forms with simulated keys and clicks, then
// compares the datasets, the recorded questions and the database with what each row of data
// expects. A Grid value picks the dataset, key, form, column and query through small switch
// helpers, so one test body serves several catalogues. Each test builds a Desk first, because the
// helpers reach the datasets through the global ReceptionDM and count on the rows Desk has made
// current. The form then runs modally with the test's lambda as the clerk; the lambda leaves its
// findings in captured locals, which are checked once the form is gone.
enum class Grid { Rooms, Attributes, Visitors };

// The data, error collector and dialog seam of one test. Members are destroyed in reverse order,
// so fx goes last, and the destructor body runs before any of them goes; keep fx first.
struct Desk {
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;
    // Key of room 12, which owns the two attributes and is the room a document holds in the
    // refused deletion.
    qint64 room12 = 0;

    explicit Desk(TZConnection &db) : fx(db)
    {
        // Room 12 gets company so that ▶ has another row to go to and a change to the wrong row
        // can show.
        fx.addRoom(QStringLiteral("11"));
        room12 = fx.addRoom(QStringLiteral("12"));
        fx.addRoom(QStringLiteral("13"));
        // Both attributes start as 'staro', so a cancelled edit has a text to come back to that
        // differs from an empty cell.
        for (const char *name : {"pogled", "krevet"})
            db.exec(QStringLiteral("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                                   "VALUES (?, ?, 'staro')"),
                    {room12, QString::fromLatin1(name)});
        fx.addVisitor(QStringLiteral("Ana"), QStringLiteral("Ilić"));
        fx.addVisitor(QStringLiteral("Marko"), QStringLiteral("Perić"));
        fx.addVisitor(QStringLiteral("Vera"), QStringLiteral("Kos"));
        // the forms open on room 12 (the attributes are its own) and on the second guest
        fx.dm().ReceptionRoomZQ->Open();
        fx.dm().ReceptionRoomZQ->Locate(QStringLiteral("receptionroomid"), room12);
        fx.dm().ReceptionVisitorZQ->Open();
        fx.dm().ReceptionVisitorZQ->Locate(QStringLiteral("firstname"), QStringLiteral("Marko"));
    }
    // Forms closed during the test are gone before the data module is.
    ~Desk() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The visitors leave the switch by break and are served by the last return, here and in the
// sibling helpers. A new Grid value without a case of its own would therefore be treated as
// visitors.
TZQuery &dataSetOf(Grid grid)
{
    TReceptionDM &dm = *ReceptionDM;
    switch (grid) {
    case Grid::Rooms:
        return *dm.ReceptionRoomZQ;
    case Grid::Attributes:
        return *dm.ReceptionRoomAttributeZQ;
    case Grid::Visitors:
        break;
    }
    return *dm.ReceptionVisitorZQ;
}

// The row's key: where the test finds it in the database.
QVariant keyOf(Grid grid)
{
    // Reads the current row, so the answer changes when the cursor moves: a test has to take the
    // key before ▶ or a deletion.
    TReceptionDM &dm = *ReceptionDM;
    switch (grid) {
    case Grid::Rooms:
        return dm.ReceptionRoomZQreceptionroomid->Value();
    case Grid::Attributes:
        return dm.ReceptionRoomAttributeZQreceptionroomattributeid->Value();
    case Grid::Visitors:
        break;
    }
    return dm.ReceptionVisitorZQreceptionvisitorid->Value();
}

// The form is created without a parent; runForm hands it to ShowModal and then flushes the pending
// deletions.
QDialog *newForm(Grid grid)
{
    switch (grid) {
    case Grid::Rooms:
        return new TReceptionRoomForm;
    case Grid::Attributes:
        return new TReceptionRoomAttributeForm;
    case Grid::Visitors:
        break;
    }
    return new TReceptionVisitorForm;
}

// The column typed into: the room's description, the attribute's value (a drop-down that
// takes typed text), the guest's city.
const char *editedField(Grid grid)
{
    switch (grid) {
    case Grid::Rooms:
        return "description";
    case Grid::Attributes:
        return "roomattributevalue";
    case Grid::Visitors:
        break;
    }
    return "city";
}

// Asks the database and not the dataset, so an edit that is only in the row buffer does not count
// as stored. The columns here must stay the same as in editedField, or the tests would type into
// one column and check another.
QString stored(TZConnection &db, Grid grid, const QVariant &key)
{
    switch (grid) {
    case Grid::Rooms:
        return db.scalar(QStringLiteral("SELECT description FROM receptionroom WHERE receptionroomid = ?"), {key}).toString();
    case Grid::Attributes:
        return db.scalar(QStringLiteral("SELECT roomattributevalue FROM receptionroomattribute WHERE receptionroomattributeid = ?"),
                         {key}).toString();
    case Grid::Visitors:
        break;
    }
    return db.scalar(QStringLiteral("SELECT city FROM receptionvisitor WHERE receptionvisitorid = ?"), {key}).toString();
}

// Gives -1 when no column shows the field. Callers put the result straight into a model index, so
// the field they ask for must have a column.
int columnOf(TDBGrid *grid, const QString &field)
{
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->Column(c).FieldName() == field)
            return c;
    return -1;
}

// Key by key to the focused control: the first key opens a cell editor, which takes the rest.
void typeInto(QWidget *inWindow, const QString &text)
{
    // The focus is looked up again for each character, since it moves from the grid to the editor
    // after the first one.
    for (const QChar c : text) {
        QWidget *focus = inWindow->window()->focusWidget();
        // toLatin1 turns a character outside Latin-1 into 0, so only Latin-1 text can be typed
        // this way.
        QTest::keyClick(focus ? focus : inWindow, c.toLatin1());
    }
}

// A disabled button would swallow the click without a trace, so that is made a failure. QVERIFY
// leaves only this helper; the caller carries on.
void clickButton(TDBNavigator *navigator, TNavigateBtn button)
{
    QVERIFY(navigator->Button(button)->isEnabled());
    QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
}

// Counts only questions whose text is the save prompt; other recorded messages, such as the one
// before a deletion, are left out.
int saveQuestions()
{
    const QList<TMessageRequest> asked = TDialogSeam::Messages();
    return int(std::count_if(asked.cbegin(), asked.cend(), [](const TMessageRequest &r) {
        return r.text == QString::fromUtf8(_CMN_SAVE_CHANGES_PROMT);
    }));
}

// Runs drive inside the form's modal loop, the form shown as the catalogue; the form must be
// closed when it returns (a form left open is closed with No, and reported).
bool runForm(Grid grid, const std::function<void(QDialog &form, TDBGrid &dbg, TDBNavigator &navigator)> &drive)
{
    bool leftOpen = false;
    // The hook refers to leftOpen and drive, so it may run only while this call is on the stack,
    // which is during ShowModal below.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *dbg = dialog->findChild<TDBGrid *>();
        auto *navigator = dialog->findChild<TDBNavigator *>();
        // A dialog lacking either control is closed at once so that the modal loop ends. drive has
        // not run then, although the result is still true; callers notice it by the values drive
        // should have set.
        if (!dbg || !navigator) {
            dialog->reject();
            return;
        }
        // Key events go to the focus widget, and a cell editor gets the focus properly only in an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        drive(*dialog, *dbg, *navigator);
        if (dialog->isVisible()) {
            leftOpen = true;
            // Set before reject, so that a save question raised by this forced close is answered
            // No and the pending row is not stored.
            TDialogSeam::SetMessageAnswer(mrNo);
            dialog->reject();
        }
    });
    ShowModal(newForm(grid));
    // A deleteLater waits for an event loop, and none runs between here and the checks, so the
    // closed form is destroyed explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !leftOpen;
}

} // namespace

// Needed for Grid to be a test data column. The macro has to stand at global scope, hence its
// place after the unnamed namespace.
Q_DECLARE_METATYPE(Grid)

class TestCatalogueEdits : public QObject {
    Q_OBJECT
private slots:
    // The backends are global test data: every test function runs all its own rows once for each
    // backend.
    void initTestCase_data() { TestDatabase::addBackends(); }
    // Runs after each row of data, a failed one too, so that hooks, answers and messages of one
    // run do not reach the next.
    void cleanup() { TDialogSeam::Reset(); }

    void decisionsTakeTheCellEditorsText_data();
    void decisionsTakeTheCellEditorsText();
    void newRowStartsInTheFirstColumn_data();
    void newRowStartsInTheFirstColumn();
    void untouchedRowAppendedByTabIsCancelledByPost_data();
    void untouchedRowAppendedByTabIsCancelledByPost();
    void navigatorDeleteAsks_data();
    void navigatorDeleteAsks();
};

// Only ✗ and "Zatvori, Ne" lose the text, and only the two closes ask, because with the others the
// row is already decided when the form closes. Rooms and visitors give six rows each and the
// attributes five, 17 in all for a backend.
void TestCatalogueEdits::decisionsTakeTheCellEditorsText_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("kept");      // the typed text is stored
    QTest::addColumn<int>("questions"); // save questions asked on the way out
    const struct {
        const char *name;
        Grid grid;
    } grids[] = {{"rooms", Grid::Rooms}, {"attributes", Grid::Attributes}, {"visitors", Grid::Visitors}};
    for (const auto &g : grids) {
        QTest::addRow("%s: ✓", g.name) << g.grid << "post" << true << 0;
        QTest::addRow("%s: ▶", g.name) << g.grid << "next" << true << 0;
        QTest::addRow("%s: ✗", g.name) << g.grid << "cancel" << false << 0;
        QTest::addRow("%s: Zatvori, Da", g.name) << g.grid << "close yes" << true << 1;
        QTest::addRow("%s: Zatvori, Ne", g.name) << g.grid << "close no" << false << 1;
        if (g.grid != Grid::Attributes) // the attributes are no picker
            QTest::addRow("%s: the picker's U redu", g.name) << g.grid << "pick" << true << 0;
    }
}

// The clerk types into a cell and, without leaving it, lets something else decide the row.
void TestCatalogueEdits::decisionsTakeTheCellEditorsText()
{
    QFETCH(Grid, grid);
    QFETCH(QString, decision);
    QFETCH(bool, kept);
    QFETCH(int, questions);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Decisions that should ask nothing get Yes as well; a stray question is still caught, because
    // the number of save questions must then be 0.
    TDialogSeam::SetMessageAnswer(decision == "close no" ? mrNo : mrYes);
    TZQuery &rows = dataSetOf(grid);
    const QString field = QString::fromLatin1(editedField(grid));
    QVariant key;
    QString before;
    // These start at the values of a failed run, so a drive that never ran cannot pass.
    bool editorOpen = false;
    bool editorLeftOpen = true;
    bool closed = false;
    qint32 pickedKey = 0;

    const auto drive = [&](QDialog &form, TDBGrid &dbg, TDBNavigator &navigator) {
        // Key and old text are taken before typing: ▶ moves the cursor to another row, and ✗ must
        // bring exactly this text back.
        key = keyOf(grid);
        before = rows.FieldByName(field).AsString();
        // Changes the column only; the row stays the dataset's current one, whose key was just
        // read.
        dbg.setCurrentIndex(dbg.Model()->index(dbg.Model()->CursorRow(), columnOf(&dbg, field)));
        // The stored text must later be exactly "balkon", so the first key has to replace an old
        // 'staro' and not add to it.
        typeInto(&dbg, QStringLiteral("balkon"));
        editorOpen = dbg.CellEditor() != nullptr;
        if (decision == "post")
            clickButton(&navigator, nbPost);
        else if (decision == "next")
            clickButton(&navigator, nbNext);
        else if (decision == "cancel")
            clickButton(&navigator, nbCancel);
        else if (decision == "pick")
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        // Taken before the close button is pressed. In the two close cases nothing has decided the
        // row yet, so the editor may still be open, and the check below exempts them.
        editorLeftOpen = dbg.CellEditor() != nullptr;
        // The picker's OK has closed the form already. For the two close cases this click is the
        // decision itself; after ✓, ▶ or ✗ it only leaves and must not ask.
        if (form.isVisible())
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
        closed = !form.isVisible();
    };
    // GetRoom and GetVisitor open their own form and return the chosen key, so runForm, which
    // creates the form itself, does not fit here.
    if (decision == "pick") {
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            auto *dbg = dialog->findChild<TDBGrid *>();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            drive(*dialog, *dbg, *dialog->findChild<TDBNavigator *>());
        });
        QString text;
        QVERIFY(grid == Grid::Rooms ? GetRoom(pickedKey, text) : GetVisitor(pickedKey, text));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        QVERIFY(runForm(grid, drive));
    }

    QVERIFY(editorOpen);
    QVERIFY(!editorLeftOpen || decision.startsWith("close"));
    QVERIFY(closed);
    QCOMPARE(saveQuestions(), questions);
    QCOMPARE(desk.errors.messages, QStringList());
    // Browse means that no edit is left pending, whichever way the row was decided.
    QCOMPARE(rows.State(), TDataSetState::Browse);
    QVERIFY(!key.isNull());
    QCOMPARE(stored(db.connection(), grid, key), kept ? QStringLiteral("balkon") : before);
    if (decision == "pick")
        QCOMPARE(qint64(pickedKey), key.toLongLong()); // the row typed into, stored
}

void TestCatalogueEdits::newRowStartsInTheFirstColumn_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QString>("first"); // the first column's field
    QTest::newRow("rooms: Sprat") << Grid::Rooms << "floor";
    QTest::newRow("attributes: the name") << Grid::Attributes << "roomattribute";
    QTest::newRow("visitors: Ime") << Grid::Visitors << "firstname";
}

// The clerk was in a later column and clicks "+": what is typed next goes into the first one.
void TestCatalogueEdits::newRowStartsInTheFirstColumn()
{
    QFETCH(Grid, grid);
    QFETCH(QString, first);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    TZQuery &rows = dataSetOf(grid);
    const QString field = QString::fromLatin1(editedField(grid));
    QString typedFirst;
    QString typedEdited;
    int columnAfterPlus = -1;
    QVERIFY(runForm(grid, [&](QDialog &form, TDBGrid &dbg, TDBNavigator &navigator) {
        // Starting in a later column gives the test its meaning: had column 0 been current
        // already, finding it current after "+" would prove nothing. The check after the click
        // makes sure of it.
        const QModelIndex clicked = dbg.Model()->index(dbg.Model()->CursorRow(), columnOf(&dbg, field));
        QTest::mouseClick(dbg.viewport(), Qt::LeftButton, {}, dbg.visualRect(clicked).center());
        QCOMPARE(dbg.currentIndex().column(), columnOf(&dbg, field));
        clickButton(&navigator, nbInsert);
        QCOMPARE(rows.State(), TDataSetState::Insert);
        columnAfterPlus = dbg.currentIndex().column();
        typeInto(&dbg, QStringLiteral("7"));
        // Tab makes the editor hand its text to the field. It is sent to the focused widget
        // because the editor, not the grid, has the focus by now.
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        // Both fields are read while the new row exists; the cancel below drops it, so that
        // closing has nothing to ask about.
        typedFirst = rows.FieldByName(first).AsString();
        typedEdited = rows.FieldByName(field).AsString();
        clickButton(&navigator, nbCancel);
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    }));

    QCOMPARE(columnAfterPlus, 0);
    QCOMPARE(typedFirst, QStringLiteral("7"));
    // Empty shows that the text did not land in the column the clerk had been in.
    QCOMPARE(typedEdited, QString());
    QCOMPARE(saveQuestions(), 0);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestCatalogueEdits::untouchedRowAppendedByTabIsCancelledByPost_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::newRow("rooms") << Grid::Rooms;
    QTest::newRow("attributes") << Grid::Attributes;
    QTest::newRow("visitors") << Grid::Visitors;
}

// Tab past the last cell appends a row; ✓ on it, with nothing typed, takes it away again
// instead of refusing it for the values nobody was asked for.
void TestCatalogueEdits::untouchedRowAppendedByTabIsCancelledByPost()
{
    QFETCH(Grid, grid);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    TZQuery &rows = dataSetOf(grid);
    int storedRows = -1;
    bool appended = false;
    QString stateAfterPost;
    QVERIFY(runForm(grid, [&](QDialog &form, TDBGrid &dbg, TDBNavigator &navigator) {
        storedRows = rows.RecordCount();
        // The last cell of the last row is the one place where Tab has no next cell and appends a
        // row instead.
        dbg.setCurrentIndex(dbg.Model()->index(dbg.Model()->rowCount() - 1, dbg.ColumnCount() - 1));
        dbg.setFocus();
        QTest::keyClick(&dbg, Qt::Key_Tab);
        // With the three rooms, the grid must show 4 rows in insert state after Tab and 3 again
        // after ✓.
        appended = rows.State() == TDataSetState::Insert && dbg.Model()->rowCount() == storedRows + 1;
        clickButton(&navigator, nbPost);
        stateAfterPost = dataSetStateName(rows.State());
        QCOMPARE(dbg.Model()->rowCount(), storedRows);
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    }));

    QVERIFY(appended);
    QCOMPARE(stateAfterPost, QStringLiteral("browse"));
    QCOMPARE(rows.RecordCount(), storedRows);
    // Stricter than counting save questions: no message of any kind may appear.
    QCOMPARE(TDialogSeam::Messages().size(), 0);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestCatalogueEdits::navigatorDeleteAsks_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<bool>("held"); // a document holds the room
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("errors");
    QTest::newRow("a room, Da") << Grid::Rooms << false << int(mrYes) << "Izbrisati sobu 12?" << true << 0;
    QTest::newRow("a room, Ne") << Grid::Rooms << false << int(mrNo) << "Izbrisati sobu 12?" << false << 0;
    // Closing the box is not a Da, so the room must stay just as with Ne.
    QTest::newRow("a room, the box closed") << Grid::Rooms << false << int(mrCancel) << "Izbrisati sobu 12?" << false << 0;
    QTest::newRow("a room a document holds, Da: refused") << Grid::Rooms << true << int(mrYes) << "Izbrisati sobu 12?"
                                                          << false << 1;
    // The answer is set to No and the guest is still deleted: had a question come up, that No
    // would have kept the row.
    QTest::newRow("a guest: no question") << Grid::Visitors << false << int(mrNo) << "" << true << 0;
}

// The navigator's own "−" goes through the data module's before-delete handling, as the list's
// "Izbriši" does.
void TestCatalogueEdits::navigatorDeleteAsks()
{
    QFETCH(Grid, grid);
    QFETCH(bool, held);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    QFETCH(int, errors);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    if (held)
        desk.fx.addDocument(QStringLiteral("R"), QStringLiteral("001/26"), QDateTime(QDate(2026, 5, 1), QTime(14, 0)),
                            QDateTime(QDate(2026, 5, 2), QTime(10, 0)), {desk.room12});
    TDialogSeam::SetMessageAnswer(answer);
    TZQuery &rows = dataSetOf(grid);
    // Count and key are taken before the form opens, since after a deletion the current row is a
    // different one.
    const int storedRows = rows.RecordCount();
    const QVariant key = keyOf(grid);
    QVERIFY(runForm(grid, [&](QDialog &form, TDBGrid &, TDBNavigator &navigator) {
        clickButton(&navigator, nbDelete);
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CloseButton")), Qt::LeftButton);
    }));

    QStringList asked;
    // Each question must offer Yes and No with No as the default, so that a hasty Enter does not
    // delete.
    for (const TMessageRequest &r : TDialogSeam::Messages()) {
        asked << r.text;
        QCOMPARE(r.type, mtConfirmation);
        QCOMPARE(r.buttons, TMsgDlgButtons(mbYes | mbNo));
        QCOMPARE(r.defaultButton, int(mbNo));
    }
    // Comparing the whole list also catches a question that is asked twice.
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(desk.errors.messages.size(), errors);
    QCOMPARE(rows.State(), TDataSetState::Browse);
    QCOMPARE(rows.RecordCount(), storedRows - (deleted ? 1 : 0));
    if (!deleted)
        QCOMPARE(keyOf(grid), key); // still on it
    const QString table = grid == Grid::Rooms ? QStringLiteral("receptionroom") : QStringLiteral("receptionvisitor");
    // arg replaces both %1 marks, so "receptionroom" also gives the key column "receptionroomid".
    // The database is asked in addition to the dataset, whose count alone would not show that the
    // row is gone from the table.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1id = ?").arg(table), {key}).toInt(), deleted ? 0 : 1);
}

// Stands in for a main function. The moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp and not in a header.
MORVANE_UI_TEST_MAIN(TestCatalogueEdits)
#include "tst_catalogueedits.moc"
