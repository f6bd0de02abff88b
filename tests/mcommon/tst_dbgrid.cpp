// The data-aware grid driven as a clerk drives it: clicks, keys and typing into cells of an
// in-memory table, the model checked by QAbstractItemModelTester while the dataset changes,
// and in-place editing of a live query reaching the database on SQLite and MariaDB.

#include "ErrorHandler.h"
#include "GridSorter.h"
#include "Schema.h"
#include "TClientDataSet.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "TDataSource.h"
#include "TZQuery.h"
#include "TestDatabase.h"
#include "UiTestMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// The order of AddColumn in the fixture, which is also the order of the fields in
// defineGuestFields. Unscoped, so the names serve directly as column numbers.
enum GuestColumn { ColId, ColName, ColArrival, ColRoom };
// How a cell editor is left.
enum Leave { ByEnter, ByTab, ByClickingAnotherRow, ByFocusLeaving, ByDown };

// Serves twice: as the pick list of the room column and as the items its combo is expected to
// offer.
const QStringList kRooms = {"Single", "Double", "Suite"};

// Every failure the grid catches goes to the general error handler; a test says how many
// it expects, and any other one fails it.
QStringList g_reports;
int g_expectedReports = 0;

// Call it once for each report the test is about to cause. The count is compared when the test
// ends, so a missing report fails the test just as an extra one does.
void expectReport()
{
    ++g_expectedReports;
}

// Clears what the previous test left before installing the handler. The handler writes to a list
// at file scope, so it does not depend on any fixture still being alive.
void watchReports()
{
    g_reports.clear();
    g_expectedReports = 0;
    SetGeneralErrorHandler([](const QString &message) { g_reports << message; });
}

// Order matters: first the waiting events run while the handler is still installed, then the
// handler is taken away whatever the outcome, then the counts are compared. On a mismatch the
// texts are printed, since the count alone would not say what went wrong.
bool reportsAsExpected()
{
    QCoreApplication::processEvents(); // reports held back while painting arrive from the event loop
    SetGeneralErrorHandler({});
    if (g_reports.size() == g_expectedReports)
        return true;
    qWarning().noquote() << "expected" << g_expectedReports << "error reports, got:" << g_reports;
    return false;
}

// Both datasets of the fixture use these definitions, so the grid's columns find their fields in
// either one. The labels differ from the field names, which lets a test tell which of the two a
// title came from.
void defineGuestFields(TClientDataSet &ds)
{
    ds.AddField("id", TFieldKind::Integer).SetDisplayLabel("Br.");
    ds.AddField("name", TFieldKind::String, 30).SetDisplayLabel("Ime");
    ds.AddField("arrival", TFieldKind::Date).SetDisplayLabel("Dolazak");
    ds.AddField("room", TFieldKind::String, 20).SetDisplayLabel("Soba");
}

// Goes through Append and Post like any other new row. It does not put the cursor back, so a
// caller that needs the first row calls First() afterwards.
void addGuest(TDataSet &ds, int id, const QString &name, QDate arrival, const QString &room)
{
    ds.Append();
    ds.FieldByName("id").SetValue(id);
    ds.FieldByName("name").SetValue(name);
    ds.FieldByName("arrival").SetValue(arrival);
    ds.FieldByName("room").SetValue(room);
    ds.Post();
}

// Three guests in a grid on a form, with another control to move focus to.
struct GridFixture {
    // The datasets and the source are declared before the form, so they are destroyed after it:
    // the form deletes the grid while the data it shows still exists.
    TClientDataSet guests;
    TClientDataSet spare;
    TDataSource source{nullptr, &guests};
    QWidget form;
    TDBGrid *grid = new TDBGrid(&form);
    QLineEdit *other = new QLineEdit(&form);

    // Ends with guests on its first row and connected to the grid, and spare filled but connected
    // to nothing. Spare has a single row, so swapping it in changes the row count from 3 to 1.
    GridFixture()
    {
        guests.setObjectName("GuestsCDS");
        defineGuestFields(guests);
        guests.CreateDataSet();
        addGuest(guests, 1, "Marko", {2024, 3, 1}, "Single");
        addGuest(guests, 2, "Ana", {2024, 3, 2}, "Double");
        addGuest(guests, 3, "Zoran", {2024, 3, 3}, "Suite");
        guests.First();
        defineGuestFields(spare);
        spare.CreateDataSet();
        addGuest(spare, 9, "Vera", {2024, 4, 1}, "Single");

        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->AddColumn("id");
        grid->AddColumn("name");
        grid->AddColumn("arrival");
        // The pick list makes this column open a combo as its editor, where the other columns open
        // a line edit.
        grid->AddColumn("room").SetPickList(kRooms);
        grid->SetDataSource(&source);
    }

    // False when the window does not become active or the grid does not get the focus. The key
    // helpers send to whatever has the focus, so a test must not go on after a false.
    bool show()
    {
        form.resize(640, 360);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        grid->setFocus();
        return grid->hasFocus();
    }

    // A record navigator on the grid's source, under the grid; made when a test first asks.
    TDBNavigator &navigator()
    {
        // Made on first use, so tests that do not need it run on a form without one. The form is
        // its parent and deletes it.
        if (!m_navigator) {
            m_navigator = new TDBNavigator(&form);
            m_navigator->SetDataSource(&source);
            form.layout()->addWidget(m_navigator);
            // The form is usually on screen by now, and a child created after its parent was shown
            // stays hidden until it is shown itself.
            m_navigator->show();
        }
        return *m_navigator;
    }
    // Also creates the navigator if it is not there yet. This overload takes a button; the one
    // with two numbers clicks a cell.
    void click(TNavigateBtn button) { QTest::mouseClick(navigator().Button(button), Qt::LeftButton); }

    TDBGridModel &model() { return *grid->Model(); }
    QModelIndex cell(int row, int column) { return model().index(row, column); }
    QString shown(int row, int column) { return cell(row, column).data().toString(); }
    // Reads the dataset's row directly, without moving its cursor, where shown() reads what the
    // grid's model gives. Comparing the two tells whether the grid is up to date. It also works
    // for a row that is not posted yet.
    QVariant valueAt(int row, const char *field) { return guests.rowValue(row, guests.FieldByName(field).Index()); }
    QStringList shownNames()
    {
        QStringList out;
        for (int r = 0; r < model().rowCount(); ++r)
            out << shown(r, ColName);
        return out;
    }
    // In viewport coordinates, which is why the clicks below are sent to the viewport and not to
    // the grid.
    QPoint centerOf(int row, int column) { return grid->visualRect(cell(row, column)).center(); }
    QPair<int, int> current() { return {grid->currentIndex().row(), grid->currentIndex().column()}; }

    // Moves the grid's current cell without mouse or keys; the dataset's cursor is expected to
    // follow, as it does for a click.
    void goTo(int row, int column) { grid->setCurrentIndex(cell(row, column)); }
    void click(int row, int column) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centerOf(row, column)); }
    // The point is taken once, before the first click, so that all the events land on the same
    // spot even if the first click changes the layout.
    void doubleClick(int row, int column)
    {
        const QPoint at = centerOf(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // Clicks the middle of the section, away from its edges, where a press would start a resize. A
    // section that starts at 100 and is 60 wide is clicked at 130.
    void clickTitle(int column)
    {
        QHeaderView *h = grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // Keys go where a person's keys go: to the widget with focus.
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Looked up at each call, because the focus moves between the grid and its editor. Being
        // static, it also serves the test that has a grid but no fixture.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    // The focus is looked up again for each character: the first one goes to the grid and opens an
    // editor, the rest go to that editor. An empty text sends nothing, which data rows use for
    // "not typed". Characters have to be in Latin-1.
    static void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // The editor is a combo for a column with a pick list and a line edit otherwise. An empty
    // result can mean an empty editor or none at all, so tests that care check CellEditor() as
    // well.
    QString editorText()
    {
        QWidget *editor = grid->CellEditor();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentText();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        return {};
    }
private:
    TDBNavigator *m_navigator = nullptr;
};

using Step = std::function<void(GridFixture &)>;

} // namespace

// Lets a data table carry steps as functions, since QTest stores its columns in QVariant. It has
// to stand outside the unnamed namespace because it specialises a Qt template.
Q_DECLARE_METATYPE(Step)

#define SHOW_FIXTURE(fx)                                                                           \
    GridFixture fx;                                                                                \
    QVERIFY(fx.show())

// ==================================================================== in-memory grid

class TestDBGrid : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row, so every row starts with no reports and none expected.
    void init() { watchReports(); }
    // Runs after each data row too, so a report that no test asked for fails the row that caused
    // it.
    void cleanup() { QVERIFY(reportsAsExpected()); }

    void modelFollowsTheDataSet_data();
    void modelFollowsTheDataSet();
    void cursorAndCurrentRowFollowEachOther_data();
    void cursorAndCurrentRowFollowEachOther();
    void indicatorMarksTheCurrentRowAndItsState();
    void indicatorMarksArePainted_data();
    void indicatorMarksArePainted();
    void leavingAChangedRowPostsItUnlessThePostIsRefused();

    void typingEditsAndEnterPosts_data();
    void typingEditsAndEnterPosts();
    void escClosesTheEditorThenCancelsTheRow_data();
    void escClosesTheEditorThenCancelsTheRow();
    void keysThatAppend_data();
    void keysThatAppend();
    void untouchedNewRowIsCancelledWhenFocusLeaves_data();
    void untouchedNewRowIsCancelledWhenFocusLeaves();
    void newRowStartsInTheFirstEditableColumn_data();
    void newRowStartsInTheFirstEditableColumn();
    void navigatorTakesTheOpenEditorsText_data();
    void navigatorTakesTheOpenEditorsText();
    void navigatorPostOfRefusedEditorTextKeepsIt();
    void navigatorPostOfAnUntouchedNewRowCancelsIt_data();
    void navigatorPostOfAnUntouchedNewRowCancelsIt();
    void refusedTextKeepsItsEditorAndTheRow_data();
    void refusedTextKeepsItsEditorAndTheRow();
    void readOnlyRefusesEditing_data();
    void readOnlyRefusesEditing();
    void pickListEditsThroughAComboThatTakesTypedText_data();
    void pickListEditsThroughAComboThatTakesTypedText();
    void tabMovesBetweenCells_data();
    void tabMovesBetweenCells();
    void tabLeavesTheGridWhenCellsDoNotTakeIt();
    void cellEditorsKeepTheFieldsLength_data();
    void cellEditorsKeepTheFieldsLength();
    void pickListStoresExactlyWhatWasTyped_data();
    void pickListStoresExactlyWhatWasTyped();

    void columnsTakeTheirDefaultsFromTheFields();
    void defaultWidthsFitTheTitleAndTheValue();
    void givenWidthsHoldWhatTheyHeldInTheDesignFont_data();
    void givenWidthsHoldWhatTheyHeldInTheDesignFont();
    void drawHookSeesThePaintedRowAsActiveRecord();
    void doubleClick_data();
    void doubleClick();
    void titleClicksSortAndReverse_data();
    void titleClicksSortAndReverse();
    void sorterForgetsADestroyedGrid();
    void titleClickSortsTextAsSerbian_data();
    void titleClickSortsTextAsSerbian();
};

// ---------------------------------------------------------------- model and cursor

void TestDBGrid::modelFollowsTheDataSet_data()
{
    // What prepare does happens before the signals are watched; only the signals sent during step
    // count.
    QTest::addColumn<Step>("prepare");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("coveredRow"); // a row the signal must cover; -1: a reset
    QTest::addColumn<int>("rows");

    const Step none = [](GridFixture &) {};
    // Makes a step that moves to a record. Record numbers count from 1 and model rows from 0, so
    // at(2) goes to model row 1.
    auto at = [](int recNo) { return [recNo](GridFixture &fx) { fx.guests.SetRecNo(recNo); }; };
    // The rows are 0 to 2, so the appended one is row 3 and the grid then has four.
    QTest::newRow("append") << none << Step([](GridFixture &fx) { fx.guests.Append(); })
                            << QByteArray("rowsInserted") << 3 << 4;
    // From record 2, Insert puts the new row before the current one, so it takes row 1 and Ana
    // moves to row 2.
    QTest::newRow("insert in the middle") << Step(at(2)) << Step([](GridFixture &fx) { fx.guests.Insert(); })
                                          << QByteArray("rowsInserted") << 1 << 4;
    QTest::newRow("new row cancelled") << Step([](GridFixture &fx) { fx.guests.Append(); })
                                       << Step([](GridFixture &fx) { fx.guests.Cancel(); })
                                       << QByteArray("rowsRemoved") << 3 << 3;
    QTest::newRow("new middle row cancelled") << Step([](GridFixture &fx) {
        fx.guests.SetRecNo(2);
        fx.guests.Insert();
    }) << Step([](GridFixture &fx) { fx.guests.Cancel(); })
                                              << QByteArray("rowsRemoved") << 1 << 3;
    // Posting adds no row, because the new row has been in the model since Append; only its
    // contents are announced as changed.
    QTest::newRow("new row posted") << Step([](GridFixture &fx) {
        fx.guests.Append();
        fx.guests.FieldByName("name").SetValue("Nova");
    }) << Step([](GridFixture &fx) { fx.guests.Post(); })
                                    << QByteArray("dataChanged") << 3 << 4;
    QTest::newRow("field set") << Step([](GridFixture &fx) {
        fx.guests.SetRecNo(2);
        fx.guests.Edit();
    }) << Step([](GridFixture &fx) { fx.guests.FieldByName("name").SetValue("Jovana"); })
                               << QByteArray("dataChanged") << 1 << 3;
    // Starting an edit changes no cell, just the mark beside the row, so the vertical header is
    // what gets announced.
    QTest::newRow("edit starts") << Step(at(3)) << Step([](GridFixture &fx) { fx.guests.Edit(); })
                                 << QByteArray("headerDataChanged") << 2 << 3;
    QTest::newRow("delete") << Step(at(2)) << Step([](GridFixture &fx) { fx.guests.Delete(); })
                            << QByteArray("rowsRemoved") << 1 << 2;
    QTest::newRow("sort") << none << Step([](GridFixture &fx) { fx.guests.SetSortedFields("name DESC"); })
                          << QByteArray("modelReset") << -1 << 3;
    // The rows were lost when the dataset was closed, so it opens again with none, and the step
    // ends in a reset with 0 rows.
    QTest::newRow("open") << Step([](GridFixture &fx) { fx.guests.Close(); })
                          << Step([](GridFixture &fx) { fx.guests.Open(); }) << QByteArray("modelReset") << -1 << 0;
    QTest::newRow("close") << none << Step([](GridFixture &fx) { fx.guests.Close(); })
                           << QByteArray("modelReset") << -1 << 0;
    // The changes made while controls are disabled are not announced one by one; releasing them
    // brings a single kind of news, a reset, and the fourth row with it.
    QTest::newRow("changes held back, then released")
        << Step([](GridFixture &fx) { fx.guests.DisableControls(); }) << Step([](GridFixture &fx) {
               addGuest(fx.guests, 4, "Iva", {2024, 3, 4}, "Single");
               fx.guests.EnableControls();
           }) << QByteArray("modelReset") << -1 << 4;
    // Only the cursor moved while the controls were held back, so no reset is needed: the mark
    // appears at row 2, which is record 3.
    QTest::newRow("moves held back, then released")
        << Step([](GridFixture &fx) { fx.guests.DisableControls(); }) << Step([](GridFixture &fx) {
               fx.guests.First();
               fx.guests.SetRecNo(3);
               fx.guests.EnableControls();
           }) << QByteArray("headerDataChanged") << 2 << 3;
    // Spare has one row, Vera, so the count shows which dataset the grid is on.
    QTest::newRow("dataset swapped") << none << Step([](GridFixture &fx) { fx.source.SetDataSet(&fx.spare); })
                                     << QByteArray("modelReset") << -1 << 1;
}

// Prepares, starts the spies, runs the step, then checks two things: that the expected signal
// covered the expected row, and that the grid afterwards shows the dataset row by row and stands
// on its cursor.
void TestDBGrid::modelFollowsTheDataSet()
{
    QFETCH(Step, prepare);
    QFETCH(Step, step);
    QFETCH(QByteArray, signal);
    QFETCH(int, coveredRow);
    QFETCH(int, rows);

    SHOW_FIXTURE(fx);
    // Checks the model after every signal while the steps run, and aborts at once if the signals
    // and the row counts do not agree.
    QAbstractItemModelTester tester(&fx.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    prepare(fx);
    TDBGridModel &m = fx.model();
    // Created after prepare, so that nothing it caused is taken for the effect of the step.
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted), removed(&m, &QAbstractItemModel::rowsRemoved),
        changed(&m, &QAbstractItemModel::dataChanged), header(&m, &QAbstractItemModel::headerDataChanged),
        reset(&m, &QAbstractItemModel::modelReset);
    const QHash<QByteArray, QSignalSpy *> spies{{"rowsInserted", &inserted}, {"rowsRemoved", &removed},
                                                {"dataChanged", &changed}, {"headerDataChanged", &header},
                                                {"modelReset", &reset}};
    // A misspelt signal name stops here; otherwise the lookup on the next line would give a null
    // pointer to dereference.
    QVERIFY(spies.contains(signal));
    QSignalSpy &spy = *spies.value(signal);
    DB_VERIFY(step(fx));

    QVERIFY2(!spy.isEmpty(), signal.constData());
    if (coveredRow >= 0) {
        // The arguments differ by signal. A data change carries its first and last index, a header
        // change an orientation and a range, and these may span more than the row. An insertion or
        // removal has to be exactly that one row.
        const auto covers = [&](const QList<QVariant> &args) {
            if (signal == "dataChanged")
                return args[0].toModelIndex().row() <= coveredRow && coveredRow <= args[1].toModelIndex().row();
            if (signal == "headerDataChanged")
                return args[0].value<Qt::Orientation>() == Qt::Vertical && args[1].toInt() <= coveredRow
                       && coveredRow <= args[2].toInt();
            return args[1].toInt() == coveredRow && args[2].toInt() == coveredRow;
        };
        // A step may send several signals of the same kind; one that covers the row is enough.
        QVERIFY(std::any_of(spy.cbegin(), spy.cend(), covers));
    }
    QCOMPARE(fx.model().rowCount(), rows);
    // every row shows its dataset row, and the view stands on the cursor
    TDataSet &ds = *fx.source.DataSet();
    // A closed dataset has no field positions to ask for. The -1 is not used then, because a
    // closed dataset is expected to have 0 rows and the loop does not run.
    const int name = ds.Active() ? ds.FieldByName("name").Index() : -1;
    for (int r = 0; r < rows; ++r)
        QCOMPARE(fx.shown(r, ColName), ds.rowValue(r, name).toString());
    // Without rows there is no current cell to compare.
    if (rows > 0)
        QCOMPARE(fx.grid->currentIndex().row(), ds.currentPosition());
}

void TestDBGrid::cursorAndCurrentRowFollowEachOther_data()
{
    QTest::addColumn<Step>("move");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    QTest::newRow("click") << Step([](GridFixture &fx) { fx.click(2, ColName); }) << 2 << int(ColName);
    QTest::newRow("Down key") << Step([](GridFixture &) { GridFixture::key(Qt::Key_Down); }) << 1 << int(ColName);
    // Goes to the last row and also to the last column; the other moves here keep the column.
    QTest::newRow("Ctrl+End") << Step([](GridFixture &) { GridFixture::key(Qt::Key_End, Qt::ControlModifier); }) << 2 << int(ColRoom);
    // A click in the middle of the indicator beside row 1 selects the row and leaves the column as
    // it was.
    QTest::newRow("indicator click") << Step([](GridFixture &fx) {
        QHeaderView *rows = fx.grid->verticalHeader();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2));
    }) << 1 << int(ColName);
    QTest::newRow("click below an untouched new row") << Step([](GridFixture &fx) {
        fx.guests.SetRecNo(2);
        fx.guests.Insert(); // before Ana; leaving it untouched drops it
        fx.click(3, ColName); // Zoran, one row lower while the new row is there
    }) << 2 << int(ColName);
    QTest::newRow("dataset Last") << Step([](GridFixture &fx) { fx.guests.Last(); }) << 2 << int(ColName);
    QTest::newRow("dataset Locate") << Step([](GridFixture &fx) { fx.guests.Locate("name", "Ana"); }) << 1 << int(ColName);
    QTest::newRow("dataset sorted") << Step([](GridFixture &fx) {
        fx.guests.SetRecNo(3); // Zoran, first when sorted descending
        fx.guests.SetSortedFields("name DESC");
    }) << 0 << int(ColName);
}

// Starts on the first row, makes the move from either side, and then expects three things to
// agree: the dataset's position, the grid's current cell and the selection.
void TestDBGrid::cursorAndCurrentRowFollowEachOther()
{
    QFETCH(Step, move);
    QFETCH(int, row);
    QFETCH(int, column);
    SHOW_FIXTURE(fx);
    fx.goTo(0, ColName);
    move(fx);
    QCOMPARE(fx.guests.currentPosition(), row);
    QCOMPARE(fx.current(), qMakePair(row, column));
    QVERIFY(fx.grid->selectionModel()->isSelected(fx.cell(row, column)));
}

void TestDBGrid::indicatorMarksTheCurrentRowAndItsState()
{
    SHOW_FIXTURE(fx);
    // Collects the mark of every row, so the checks also show that the rows which are not current
    // have none.
    const auto indicators = [&] {
        QList<int> out;
        for (int r = 0; r < fx.model().rowCount(); ++r)
            out << fx.model().headerData(r, Qt::Vertical, TDBGridModel::IndicatorRole).toInt();
        return out;
    };
    const int no = TDBGridModel::NoIndicator;
    fx.goTo(1, ColName);
    QCOMPARE(indicators(), QList<int>({no, TDBGridModel::BrowseIndicator, no}));
    fx.type("X");
    QCOMPARE(indicators(), QList<int>({no, TDBGridModel::EditIndicator, no}));
    // The first Esc closes the editor and the second cancels the row, so that Insert starts from a
    // dataset that is only browsing.
    GridFixture::key(Qt::Key_Escape);
    GridFixture::key(Qt::Key_Escape);
    GridFixture::key(Qt::Key_Insert);
    // Insert adds the new row at the end although the current row was the second, and the mark
    // moves there with it.
    QCOMPARE(indicators(), QList<int>({no, no, no, TDBGridModel::InsertIndicator}));
}

void TestDBGrid::indicatorMarksArePainted_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("row");
    QTest::newRow("current row") << Step([](GridFixture &fx) { fx.goTo(1, ColName); }) << 1;
    QTest::newRow("being edited") << Step([](GridFixture &fx) {
        fx.goTo(1, ColName);
        GridFixture::type("X");
    }) << 1;
    QTest::newRow("new row") << Step([](GridFixture &) { GridFixture::key(Qt::Key_Insert); }) << 3;
}

// Compares the picture itself, not the role's value: the marked row must contain pixels in the ink
// colour and an unmarked row none.
void TestDBGrid::indicatorMarksArePainted()
{
    QFETCH(Step, step);
    QFETCH(int, row);
    SHOW_FIXTURE(fx);
    step(fx);
    QHeaderView *rows = fx.grid->verticalHeader();
    const QImage picture = rows->grab().toImage();
    const QColor ink = rows->palette().color(QPalette::ButtonText);
    // Pixels near the ink's colour inside a row's section, the section's border left out.
    const auto inkPixels = [&](int r) {
        // Two pixels are left out at the top and at the bottom of the section, so that its border
        // lines are not counted as part of a mark.
        const int top = rows->sectionViewportPosition(r);
        int count = 0;
        for (int y = top + 2; y < top + rows->sectionSize(r) - 2; ++y)
            for (int x = 1; x < picture.width() - 2; ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The differences of the three channels are added up, 765 at most. Below 200 still
                // counts as ink, which takes in the softened edges of a drawn shape.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 200)
                    ++count;
            }
        return count;
    };
    QVERIFY2(inkPixels(row) >= 4, qPrintable(QString::number(inkPixels(row))));
    // Compares with a row that is not the marked one: the first, or the third if the first is
    // marked.
    QCOMPARE(inkPixels(row == 0 ? 2 : 0), 0);
}

// Clicking another row posts the changed one. If the post is refused, the dataset, the cursor and
// the current cell all stay on the row, and leaving works once the missing value is typed.
void TestDBGrid::leavingAChangedRowPostsItUnlessThePostIsRefused()
{
    SHOW_FIXTURE(fx);
    fx.goTo(0, ColName);
    fx.type("Mira");
    fx.click(1, ColName);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.guests.currentPosition(), 1);
    QCOMPARE(fx.valueAt(0, "name").toString(), QString("Mira"));

    // Made required only now, after the first post, so that the new row can be refused for having
    // no name.
    fx.guests.FieldByName("name").SetRequired(true);
    GridFixture::key(Qt::Key_Insert);
    // The new row is row 3, after the three guests.
    fx.click(3, ColId);
    fx.type("7");
    expectReport(); // the new row has no name
    // The click asks for row 0, but leaving means posting, and the post fails.
    fx.click(0, ColId);
    QCOMPARE(fx.guests.State(), TDataSetState::Insert);
    QCOMPARE(fx.guests.currentPosition(), 3);
    QCOMPARE(fx.current(), qMakePair(3, int(ColId)));
    // The typed id is in the row although the row itself is not stored.
    QCOMPARE(fx.valueAt(3, "id").toInt(), 7);

    fx.click(3, ColName);
    fx.type("Iva");
    fx.click(0, ColId);
    // The same click that was refused above now gets through, because the name is there.
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.guests.RecordCount(), 4);
    QCOMPARE(fx.current(), qMakePair(0, int(ColId)));
}

// ---------------------------------------------------------------- editing in place

void TestDBGrid::typingEditsAndEnterPosts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text replaces the cell") << int(ColName) << "Petar" << QVariant("Petar");
    QTest::newRow("date") << int(ColArrival) << "5.3.2024" << QVariant(QDate(2024, 3, 5));
    QTest::newRow("integer") << int(ColId) << "42" << QVariant(42);
    // A blank typed over the name is stored as that blank; it is neither trimmed nor turned into
    // an empty value.
    QTest::newRow("emptied") << int(ColName) << " " << QVariant(" ");
}

// The first character goes to the grid, the rest to the editor it opens. Enter then closes the
// editor, writes the value and posts the row in one go, without moving to another row.
void TestDBGrid::typingEditsAndEnterPosts()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    SHOW_FIXTURE(fx);
    const char *field = column == ColName ? "name" : column == ColArrival ? "arrival" : "id";
    fx.goTo(1, column);
    fx.type(typed.left(1));
    // A single character is enough to put the dataset into Edit and to open the editor.
    QCOMPARE(fx.guests.State(), TDataSetState::Edit);
    QVERIFY(fx.grid->CellEditor());
    // Empty for the one-character row, in which case nothing more is typed.
    fx.type(typed.mid(1));
    QCOMPARE(fx.editorText(), typed);
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QVERIFY(!fx.grid->CellEditor());
    QCOMPARE(fx.guests.currentPosition(), 1);
    QCOMPARE(fx.valueAt(1, field), stored);
    // The cursor is still on this row, so DisplayText is the text of the same record. For the date
    // it is the field's format, not the digits as they were typed.
    QCOMPARE(fx.shown(1, column), fx.guests.FieldByName(field).DisplayText());
}

void TestDBGrid::escClosesTheEditorThenCancelsTheRow_data()
{
    QTest::addColumn<bool>("newRow");
    QTest::newRow("a changed row") << false;
    QTest::newRow("a new row") << true;
}

// Two levels of undo. The first Esc drops only the text in the open editor and keeps what earlier
// cells wrote to the row; the second takes back the whole row, and a new row disappears.
void TestDBGrid::escClosesTheEditorThenCancelsTheRow()
{
    QFETCH(bool, newRow);
    SHOW_FIXTURE(fx);
    fx.goTo(1, ColName);
    const int row = newRow ? 3 : 1;
    if (newRow) {
        GridFixture::key(Qt::Key_Insert);
        // A new row starts in its first editable column, so the name cell has to be chosen.
        fx.goTo(row, ColName);
    }
    fx.type("Zzz");
    GridFixture::key(Qt::Key_Tab); // the name is written to the row
    fx.type("1");                  // and the date is being typed
    GridFixture::key(Qt::Key_Escape);
    QVERIFY(!fx.grid->CellEditor());
    QCOMPARE(fx.guests.State(), newRow ? TDataSetState::Insert : TDataSetState::Edit);
    QCOMPARE(fx.valueAt(row, "name").toString(), QString("Zzz"));
    // The 1 that was typed is gone: the date is unset in a new row and the old one in a changed
    // row.
    QCOMPARE(fx.valueAt(row, "arrival"), newRow ? QVariant() : QVariant(QDate(2024, 3, 2)));

    GridFixture::key(Qt::Key_Escape);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.model().rowCount(), 3);
    // Ana is back in the changed row, and in the other case the added row is gone.
    QCOMPARE(fx.shownNames(), QStringList({"Marko", "Ana", "Zoran"}));
    QCOMPARE(fx.grid->currentIndex().row(), fx.guests.currentPosition());
}

void TestDBGrid::keysThatAppend_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("currentRow");

    // Insert adds at the end from wherever the cursor is: from row 0 the current row becomes 3.
    QTest::newRow("Insert in the middle") << int(Qt::Key_Insert) << 0 << int(ColName) << 1 << 4 << 3;
    QTest::newRow("Down on the last row") << int(Qt::Key_Down) << 2 << int(ColName) << 1 << 4 << 3;
    // The second Down does not add another row under one that nobody has typed into, so there are
    // still four.
    QTest::newRow("Down twice: one untouched row") << int(Qt::Key_Down) << 2 << int(ColName) << 2 << 4 << 3;
    // From row 1 there is a row below, so Down just moves to row 2 and nothing is appended.
    QTest::newRow("Down above the last row moves") << int(Qt::Key_Down) << 1 << int(ColName) << 1 << 3 << 2;
    QTest::newRow("Tab from the last cell") << int(Qt::Key_Tab) << 2 << int(ColRoom) << 1 << 4 << 3;
}

void TestDBGrid::keysThatAppend()
{
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, presses);
    QFETCH(int, rows);
    QFETCH(int, currentRow);
    SHOW_FIXTURE(fx);
    fx.goTo(row, column);
    for (int i = 0; i < presses; ++i)
        GridFixture::key(key);
    QCOMPARE(fx.model().rowCount(), rows);
    // More than the original three rows means that the appended one is still waiting to be posted.
    QCOMPARE(fx.guests.State(), rows > 3 ? TDataSetState::Insert : TDataSetState::Browse);
    QCOMPARE(fx.guests.currentPosition(), currentRow);
    QCOMPARE(fx.grid->currentIndex().row(), currentRow);
}

void TestDBGrid::untouchedNewRowIsCancelledWhenFocusLeaves_data()
{
    QTest::addColumn<bool>("editorOpened");
    QTest::addColumn<QString>("typed");
    // The grid's option; with it off, even an untouched row stays.
    QTest::addColumn<bool>("cancelOnExit");
    QTest::addColumn<bool>("stillPending");
    QTest::addColumn<bool>("toAnotherWindow");
    QTest::newRow("untouched") << false << "" << true << false << false;
    QTest::newRow("an editor opened and left alone") << true << "" << true << false << false;
    QTest::newRow("typed into: left for the form to decide") << true << "Nova" << true << true << false;
    // Shows that it is the option that removes the row, not the loss of focus as such.
    QTest::newRow("untouched, option off") << false << "" << false << true << false;
    QTest::newRow("untouched, another window takes focus") << false << "" << true << false << true;
    QTest::newRow("typed into, another window takes focus") << true << "Nova" << true << true << true;
}

// Adds a row, optionally opens an editor or types, and then moves the focus within the form or to
// another window. A row without any input goes away; one with input stays in Insert with its text.
void TestDBGrid::untouchedNewRowIsCancelledWhenFocusLeaves()
{
    QFETCH(bool, editorOpened);
    QFETCH(QString, typed);
    QFETCH(bool, cancelOnExit);
    QFETCH(bool, stillPending);
    QFETCH(bool, toAnotherWindow);
    SHOW_FIXTURE(fx);
    fx.grid->SetCancelOnExit(cancelOnExit);
    fx.goTo(1, ColName);
    GridFixture::key(Qt::Key_Insert);
    QCOMPARE(fx.guests.State(), TDataSetState::Insert);
    // Insert has put the new row at index 3; the typing has to go into its name.
    fx.goTo(3, ColName);
    if (editorOpened)
        GridFixture::key(Qt::Key_F2);
    fx.type(typed);
    // Without a parent it is a window of its own, unlike the line edit on the form.
    QLineEdit elsewhere;
    if (toAnotherWindow) {
        elsewhere.show();
        elsewhere.activateWindow();
        // The windowing system activates windows in its own time, and the grid loses the focus
        // only when that has happened.
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.setFocus();
        QVERIFY(elsewhere.hasFocus());
    } else {
        fx.other->setFocus();
        QVERIFY(fx.other->hasFocus());
    }
    QCOMPARE(fx.guests.State(), stillPending ? TDataSetState::Insert : TDataSetState::Browse);
    QCOMPARE(fx.model().rowCount(), stillPending ? 4 : 3);
    // The text left in the editor is written to the row when the focus goes, though the row is not
    // posted.
    if (!typed.isEmpty())
        QCOMPARE(fx.valueAt(3, "name").toString(), typed);
}

void TestDBGrid::newRowStartsInTheFirstEditableColumn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("idColumn"); // "", "read-only" or "hidden"
    QTest::addColumn<int>("column");
    // Four ways to start a row, each with three states of the first column, make twelve data rows.
    for (const char *how : {"Insert", "Down", "Tab", "navigator +"}) {
        QTest::addRow("%s", how) << how << "" << int(ColId);
        QTest::addRow("%s, the first column read-only", how) << how << "read-only" << int(ColName);
        QTest::addRow("%s, the first column hidden", how) << how << "hidden" << int(ColName);
    }
}

// However the row is started, the current cell must be the first one that can be seen and edited:
// the id, or the name when the id is read-only or hidden.
void TestDBGrid::newRowStartsInTheFirstEditableColumn()
{
    QFETCH(QString, how);
    QFETCH(QString, idColumn);
    QFETCH(int, column);
    SHOW_FIXTURE(fx);
    if (idColumn == "read-only")
        fx.grid->Column(ColId).SetReadOnly(true);
    else if (idColumn == "hidden")
        fx.grid->setColumnHidden(ColId, true);
    // Insert and the navigator work from a middle row. Down and Tab append only from the last row,
    // and Tab only from its last cell. None of the starting cells is in the expected column, so
    // the move is visible.
    fx.goTo(how == "Insert" || how == "navigator +" ? 1 : 2, how == "Tab" ? int(ColRoom) : int(ColArrival));

    if (how == "navigator +")
        fx.click(nbInsert);
    else
        GridFixture::key(how == "Insert" ? Qt::Key_Insert : how == "Down" ? Qt::Key_Down : Qt::Key_Tab);

    QCOMPARE(fx.guests.State(), TDataSetState::Insert);
    // Asked from the dataset because the place differs: the keys add the row at the end, the
    // navigator puts it before the current one.
    const int row = fx.guests.currentPosition();
    QCOMPARE(fx.current(), qMakePair(row, column));
    fx.type("7");
    QVERIFY(fx.grid->CellEditor());
    QCOMPARE(fx.editorText(), QString("7"));
    // the new row goes on in the column the clerk moves to, not back to the first
    GridFixture::key(Qt::Key_Tab);
    // With the id as the first column this is 0 and then 1; with the id locked or hidden it is 1
    // and then 2.
    QCOMPARE(fx.current(), qMakePair(row, column + 1));
}

void TestDBGrid::navigatorTakesTheOpenEditorsText_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("newRow");
    // Compared as text through dataSetStateName, so that a failure prints a name instead of a
    // number.
    QTest::addColumn<QString>("state"); // after the click
    QTest::addColumn<bool>("stored");   // the typed name is in the row
    QTest::newRow("✓ on a changed row") << int(nbPost) << false << "browse" << true;
    QTest::newRow("✓ on a new row") << int(nbPost) << true << "browse" << true;
    QTest::newRow("▶ leaves the changed row") << int(nbNext) << false << "browse" << true;
    QTest::newRow("◀ leaves the new row") << int(nbPrior) << true << "browse" << true;
    QTest::newRow("✗ drops the row with the editor") << int(nbCancel) << false << "browse" << false;
    QTest::newRow("✗ drops the new row with the editor") << int(nbCancel) << true << "browse" << false;
}

// The clerk types into a cell and clicks a navigator button without leaving it: whatever the
// button decides, it decides on the text as typed, exactly as if Tab had come first.
void TestDBGrid::navigatorTakesTheOpenEditorsText()
{
    QFETCH(int, button);
    QFETCH(bool, newRow);
    QFETCH(QString, state);
    QFETCH(bool, stored);
    SHOW_FIXTURE(fx);
    fx.goTo(1, ColName);
    if (newRow) {
        fx.click(nbInsert); // a new row 1, above Ana
        // The new row starts in the id column; the test types a name.
        fx.goTo(1, ColName);
    }
    fx.type("Vesna");
    QVERIFY(fx.grid->CellEditor());

    fx.click(TNavigateBtn(button));

    QCOMPARE(dataSetStateName(fx.guests.State()), state);
    QVERIFY(!fx.grid->CellEditor());
    // The editor is closed by the click, and the focus returns to the grid, so the keys go on
    // working there.
    QVERIFY(fx.grid->hasFocus());
    // A fourth record exists only when the new row was posted; a cancelled one leaves three.
    QCOMPARE(fx.guests.RecordCount(), newRow && stored ? 4 : 3);
    // One check for both kinds of row. Whether Ana's row was changed or a new one placed above
    // her, row 1 reads Vesna when kept; after a cancel, Ana is in row 1 again.
    QCOMPARE(fx.valueAt(1, "name").toString(), stored ? QString("Vesna") : QString("Ana"));
    QCOMPARE(fx.shown(1, ColName), fx.valueAt(1, "name").toString());
}

// The click on post must not lose the wrong date: the editor stays open with its text and the
// focus, the row stays in Edit, and a corrected date then goes through.
void TestDBGrid::navigatorPostOfRefusedEditorTextKeepsIt()
{
    SHOW_FIXTURE(fx);
    fx.goTo(1, ColArrival);
    // There is no 30 February, so the text cannot become a date.
    fx.type("30.02.2024");

    expectReport(); // once, by the click
    fx.click(nbPost);
    QCOMPARE(fx.guests.State(), TDataSetState::Edit);
    QVERIFY(fx.grid->CellEditor());
    QCOMPARE(fx.editorText(), QString("30.02.2024"));
    QCOMPARE(QApplication::focusWidget(), fx.grid->CellEditor());
    fx.other->setFocus(); // the same text leaving its editor: no second report
    QCOMPARE(fx.valueAt(1, "arrival"), QVariant(QDate(2024, 3, 2)));

    // The typing goes to the focused widget, so this step relies on the refused text having
    // brought the focus back to its editor. Selecting all lets the new date replace the old text.
    qobject_cast<QLineEdit *>(fx.grid->CellEditor())->selectAll();
    fx.type("29.02.2024");
    fx.click(nbPost);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(1, "arrival"), QVariant(QDate(2024, 2, 29)));
}

void TestDBGrid::navigatorPostOfAnUntouchedNewRowCancelsIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed"); // into the id of the new row
    QTest::addColumn<bool>("refused");
    QTest::newRow("appended by Tab past the last cell") << "Tab" << "" << false;
    QTest::newRow("appended by Down") << "Down" << "" << false;
    QTest::newRow("started by +") << "+" << "" << false;
    QTest::newRow("typed into, a required value missing") << "Tab" << "4" << true;
}

// A post on a row nobody typed into means that no row was wanted, so it is dropped without a
// complaint. Once something is typed, the missing name is reported and the row stays.
void TestDBGrid::navigatorPostOfAnUntouchedNewRowCancelsIt()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    SHOW_FIXTURE(fx);
    // With the name required, posting the untouched row would fail. That no report comes shows
    // that the row was cancelled, not posted.
    fx.guests.FieldByName("name").SetRequired(true);
    // The last cell of the last row, from which Tab and Down both append.
    fx.goTo(2, ColRoom);
    if (how == "+")
        fx.click(nbInsert);
    else
        GridFixture::key(how == "Tab" ? Qt::Key_Tab : Qt::Key_Down);
    QCOMPARE(fx.guests.State(), TDataSetState::Insert);
    // Goes into the id, because that is where a new row starts.
    fx.type(typed);

    if (refused)
        expectReport();
    fx.click(nbPost);
    QCOMPARE(fx.guests.State(), refused ? TDataSetState::Insert : TDataSetState::Browse);
    // The grid also counts the row being inserted, 4 when it was refused, while RecordCount counts
    // the stored ones, 3 in both cases.
    QCOMPARE(fx.model().rowCount(), refused ? 4 : 3);
    QCOMPARE(fx.guests.RecordCount(), 3);
}

void TestDBGrid::refusedTextKeepsItsEditorAndTheRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("a date that does not exist, Enter")
        << int(ColArrival) << "30.02.2024" << int(ByEnter) << "29.02.2024" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("a date that does not exist, another row clicked")
        << int(ColArrival) << "30.02.2024" << int(ByClickingAnotherRow) << "1.2.2024" << QVariant(QDate(2024, 2, 1));
    QTest::newRow("letters for a number, Tab") << int(ColId) << "12a" << int(ByTab) << "12" << QVariant(12);
    QTest::newRow("letters for a number, focus leaves") << int(ColId) << "x1" << int(ByFocusLeaving) << "5" << QVariant(5);
    // From row 1 there is a row below to go to, so staying there is the work of the refusal.
    QTest::newRow("letters for a number, Down") << int(ColId) << "abc" << int(ByDown) << "8" << QVariant(8);
}

// Each way out of the editor is tried with a text the field cannot take. Whichever it is, there is
// one report, and the editor, its text, the focus, the current cell and the row are as before; the
// corrected text then goes in with Enter.
void TestDBGrid::refusedTextKeepsItsEditorAndTheRow()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, corrected);
    QFETCH(QVariant, stored);
    SHOW_FIXTURE(fx);
    const char *field = column == ColId ? "id" : "arrival";
    // Kept to show that a refused text leaves the stored value alone.
    const QVariant before = fx.valueAt(1, field);
    fx.goTo(1, column);
    fx.type(typed);

    expectReport();
    // The data table carries the way as an int, so it is turned back into the enum here.
    switch (Leave(how)) {
    case ByEnter:
        GridFixture::key(Qt::Key_Return);
        break;
    case ByTab:
        GridFixture::key(Qt::Key_Tab);
        break;
    case ByClickingAnotherRow:
        fx.click(2, column);
        break;
    case ByFocusLeaving:
        fx.other->setFocus();
        break;
    case ByDown:
        GridFixture::key(Qt::Key_Down);
        break;
    }
    QVERIFY(fx.grid->CellEditor());
    // Holds even where the focus was moved to the other control: it comes back to the editor.
    QCOMPARE(QApplication::focusWidget(), fx.grid->CellEditor());
    QCOMPARE(fx.editorText(), typed);
    QCOMPARE(fx.guests.State(), TDataSetState::Edit);
    QCOMPARE(fx.guests.currentPosition(), 1);
    QCOMPARE(fx.current(), qMakePair(1, column));
    QCOMPARE(fx.valueAt(1, field), before);

    // Selects the refused text, so that the first key of the correction replaces it.
    qobject_cast<QLineEdit *>(fx.grid->CellEditor())->selectAll();
    fx.type(corrected);
    GridFixture::key(Qt::Key_Return);
    QVERIFY(!fx.grid->CellEditor());
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(1, field), stored);
}

void TestDBGrid::readOnlyRefusesEditing_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("how");
    // Three places to forbid editing times three ways to try it make nine rows.
    for (const char *where : {"grid", "column", "field"})
        for (const char *how : {"typing", "F2", "double click"})
            QTest::addRow("%s, %s", where, how) << QString(where) << QString(how);
}

// The ban is set in one of three places and must stop every way of opening an editor. A ban on the
// column or field covers that column alone; a ban on the grid also stops new rows.
void TestDBGrid::readOnlyRefusesEditing()
{
    QFETCH(QString, where);
    QFETCH(QString, how);
    SHOW_FIXTURE(fx);
    if (where == "grid")
        fx.grid->SetReadOnly(true);
    else if (where == "column")
        fx.grid->Column(ColName).SetReadOnly(true);
    else
        fx.guests.FieldByName("name").SetReadOnly(true);
    fx.goTo(1, ColName);
    if (how == "typing")
        fx.type("X");
    else if (how == "F2")
        GridFixture::key(Qt::Key_F2);
    else
        fx.doubleClick(1, ColName);
    QVERIFY(!fx.grid->CellEditor());
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(1, "name").toString(), QString("Ana"));
    if (where == "grid") {
        GridFixture::key(Qt::Key_Insert);
        // On the last row Down would normally append, and Insert would do so from any row; in a
        // read-only grid neither may.
        fx.goTo(2, ColName);
        GridFixture::key(Qt::Key_Down);
        QCOMPARE(fx.model().rowCount(), 3);
        QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    } else {
        fx.goTo(1, ColId); // the rest of the row is still editable
        fx.type("5");
        // An open editor in the id column shows that the ban did not spread from the name to its
        // neighbour.
        QVERIFY(fx.grid->CellEditor());
    }
}

void TestDBGrid::pickListEditsThroughAComboThatTakesTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("arrowDowns");
    QTest::addColumn<QString>("stored");
    QTest::newRow("typed, in the list") << "Double" << 0 << "Double";
    QTest::newRow("typed, not in the list") << "Apartman" << 0 << "Apartman";
    // Starts from Single, the first item, so two steps down reach Suite, the third.
    QTest::newRow("chosen with the arrow key") << "" << 2 << "Suite";
}

// The list offers values but does not limit them: a text outside it is stored as typed.
void TestDBGrid::pickListEditsThroughAComboThatTakesTypedText()
{
    QFETCH(QString, typed);
    QFETCH(int, arrowDowns);
    QFETCH(QString, stored);
    SHOW_FIXTURE(fx);
    fx.goTo(0, ColRoom); // Single
    // With nothing to type, F2 opens the editor with the cell's own text, and the arrow keys count
    // from there.
    if (typed.isEmpty())
        GridFixture::key(Qt::Key_F2);
    else
        fx.type(typed.left(1));
    auto *combo = qobject_cast<QComboBox *>(fx.grid->CellEditor());
    QVERIFY(combo);
    // Typing a value that is not listed needs an editable combo.
    QVERIFY(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, kRooms);
    fx.type(typed.mid(1));
    for (int i = 0; i < arrowDowns; ++i)
        GridFixture::key(Qt::Key_Down);
    QCOMPARE(fx.editorText(), stored);
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(0, "room").toString(), stored);
}

void TestDBGrid::tabMovesBetweenCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");
    QTest::newRow("to the next cell") << 0 << int(ColId) << false << "" << 0 << int(ColName);
    QTest::newRow("from the last cell to the next row") << 0 << int(ColRoom) << false << "" << 1 << int(ColId);
    QTest::newRow("back from the first cell to the previous row") << 1 << int(ColId) << true << "" << 0 << int(ColRoom);
    // There is no cell before this one, so the current cell stays and the focus goes out of the
    // grid.
    QTest::newRow("back from the first cell of the grid: out of it") << 0 << int(ColId) << true << "" << 0 << int(ColId);
    QTest::newRow("from an editor, committing it") << 0 << int(ColName) << false << "Mira" << 0 << int(ColArrival);
    QTest::newRow("from an editor in the last cell, to the next row") << 0 << int(ColRoom) << false << "Suite" << 1 << int(ColId);
}

// Tab goes through the cells row by row and continues in the next row; Shift+Tab goes the other
// way. An open editor is committed on the way, and its row is posted only if Tab leaves the row.
void TestDBGrid::tabMovesBetweenCells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, back);
    QFETCH(QString, typed);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    SHOW_FIXTURE(fx);
    fx.goTo(row, column);
    fx.type(typed);
    if (back)
        GridFixture::key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        GridFixture::key(Qt::Key_Tab);
    QCOMPARE(fx.current(), qMakePair(toRow, toColumn));
    QCOMPARE(fx.guests.currentPosition(), toRow);
    // The one case that ends in the cell where it began is the one where the focus has left the
    // grid; in the others the grid must still have it.
    QCOMPARE(fx.grid->hasFocus(), qMakePair(row, column) != qMakePair(toRow, toColumn));
    if (!typed.isEmpty())
        QCOMPARE(fx.shown(row, column), typed);
    // a row left by Tab was posted, one stayed on is still being edited
    QCOMPARE(fx.guests.State(), !typed.isEmpty() && toRow == row ? TDataSetState::Edit : TDataSetState::Browse);
}

// With the option off, Tab goes to the next control of the form. The typed text is still written
// to the row, but the row is not posted.
void TestDBGrid::tabLeavesTheGridWhenCellsDoNotTakeIt()
{
    SHOW_FIXTURE(fx);
    fx.grid->SetTabMovesCells(false);
    fx.goTo(0, ColName);
    fx.type("Mira");
    GridFixture::key(Qt::Key_Tab);
    QVERIFY(fx.other->hasFocus());
    QCOMPARE(fx.current(), qMakePair(0, int(ColName)));
    QCOMPARE(fx.valueAt(0, "name").toString(), QString("Mira"));
    QCOMPARE(fx.guests.State(), TDataSetState::Edit); // the form's OK or Apply decides
}

// ---------------------------------------------------------------- columns, painting, hooks

void TestDBGrid::cellEditorsKeepTheFieldsLength_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("size");
    QTest::newRow("plain text") << int(ColName) << 30;
    QTest::newRow("pick list") << int(ColRoom) << 20;
}

// Types five characters more than the field holds, 35 for the name. The editor takes the first 30
// and ignores the rest, so the post is not refused for length.
void TestDBGrid::cellEditorsKeepTheFieldsLength()
{
    QFETCH(int, column);
    QFETCH(int, size);
    SHOW_FIXTURE(fx);
    fx.goTo(1, column);
    fx.type(QString(size + 5, QLatin1Char('w')));
    QCOMPARE(fx.editorText().size(), size);
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(1, column == ColName ? "name" : "room").toString(), QString(size, QLatin1Char('w')));
}

// Each text is one that a combo's completion could lengthen or replace: S could become Single or
// Suite, Dou could become Double, and suite could take the case of the listed Suite.
void TestDBGrid::pickListStoresExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a letter that begins two stored values") << "S";
    QTest::newRow("the beginning of one stored value") << "Dou";
    QTest::newRow("a stored value in other letters' case") << "suite";
}

void TestDBGrid::pickListStoresExactlyWhatWasTyped()
{
    QFETCH(QString, typed);
    SHOW_FIXTURE(fx);
    fx.goTo(1, ColRoom); // Double
    fx.type(typed);
    // Checked before Enter, so that a completion shown in the editor is told apart from one made
    // while storing.
    QCOMPARE(fx.editorText(), typed);
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(fx.guests.State(), TDataSetState::Browse);
    QCOMPARE(fx.valueAt(1, "room").toString(), typed);
}

// Goes through the sources of a column's title and width: what AddColumn was given, then the
// field's label and size, then the field's name while there is no dataset.
void TestDBGrid::columnsTakeTheirDefaultsFromTheFields()
{
    TClientDataSet ds;
    defineGuestFields(ds);
    TDataSource source(nullptr, &ds);
    TDBGrid grid;
    // A column without a field, its title given as empty. It keeps the empty title instead of
    // falling back to anything.
    grid.AddColumn("", 30, QString(""));
    grid.AddColumn("name");
    // A given title wins over the field's label, which would be Br.
    grid.AddColumn("id", 50, "Broj");
    grid.AddColumn("room");
    const auto titles = [&] {
        QStringList out;
        for (int i = 0; i < grid.Model()->columnCount(); ++i)
            out << grid.Model()->headerData(i, Qt::Horizontal).toString();
        return out;
    };
    QCOMPARE(titles(), QStringList({"", "name", "Broj", "room"})); // no dataset yet: the names
    grid.SetDataSource(&source);
    QCOMPARE(titles(), QStringList({"", "Ime", "Broj", "Soba"}));
    ds.CreateDataSet();
    addGuest(ds, 1, "Marko", {2024, 3, 1}, "Single");

    QHeaderView *h = grid.horizontalHeader();
    QCOMPARE(h->sectionSize(0), 30); // no field, no text: as given
    QVERIFY(h->sectionSize(2) >= 50);
    // The unit for the default widths: a text field of 30 characters must get at least 30 average
    // characters, and the one of 20 must come out narrower.
    const int average = grid.fontMetrics().averageCharWidth();
    QVERIFY(h->sectionSize(1) >= 30 * average); // 30 characters
    QVERIFY(h->sectionSize(3) >= 20 * average);
    QVERIFY(h->sectionSize(3) < h->sectionSize(1));

    // a width the user dragged survives a reload
    h->resizeSection(1, 77);
    // Sorting resets the model, and the reset must not compute the widths afresh.
    ds.SetSortedFields("name");
    QCOMPARE(h->sectionSize(1), 77);
    QCOMPARE(grid.Column(1).Width(), 77);

    // without declared columns, every field with its label
    TDBGrid plain;
    plain.SetDataSource(&source);
    QCOMPARE(plain.ColumnCount(), 4);
    QStringList plainTitles;
    for (int i = 0; i < plain.ColumnCount(); ++i)
        plainTitles << plain.Column(i).Title();
    QCOMPARE(plainTitles, QStringList({"Br.", "Ime", "Dolazak", "Soba"}));
    // The made-up columns also show data: column 1 is the name.
    QCOMPARE(plain.Model()->index(0, 1).data().toString(), QString("Marko"));
}

// A column without a given width has to fit both its title and its value, whichever is wider. A
// column with a given width is left narrower than its title.
void TestDBGrid::defaultWidthsFitTheTitleAndTheValue()
{
    TClientDataSet ds;
    // The title is far wider than the single digit below it; in the date and time column further
    // down the value is the wider one.
    ds.AddField("capacity", TFieldKind::Integer).SetDisplayLabel("Podrazumevani kapacitet");
    ds.AddField("birthdate", TFieldKind::Date).SetDisplayLabel("Datum rođenja");
    ds.AddField("arrival", TFieldKind::DateTime).SetDisplayLabel("Dolazak");
    ds.AddField("zip", TFieldKind::String, 4).SetDisplayLabel("PB");
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("capacity").SetValue(2);
    ds.FieldByName("birthdate").SetValue(QDate(1990, 12, 28));
    ds.FieldByName("arrival").SetValue(QDateTime(QDate(2024, 12, 28), QTime(23, 58, 59)));
    ds.FieldByName("zip").SetValue("2100");
    ds.Post();
    TDataSource source(nullptr, &ds);
    TDBGrid grid;
    for (const char *field : {"capacity", "birthdate", "arrival", "zip"})
        grid.AddColumn(field);
    grid.AddColumn("zip", 20, "Fiksna širina"); // a given width is not widened to the title
    grid.SetDataSource(&source);
    grid.resize(900, 200);
    grid.show();
    // The widths are measured only once the grid is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QHeaderView *titles = grid.horizontalHeader();
    for (int c = 0; c < 4; ++c) {
        const QString title = grid.Column(c).Title();
        const QString value = grid.Model()->index(0, c).data().toString();
        // what the header and the cell need for their text, their margins included
        QStyleOptionHeader option;
        option.initFrom(titles);
        option.text = title;
        option.section = c;
        // Asks the style for the width of the whole section, so the header's margins are counted
        // as the style draws them.
        const int titleNeeds = titles->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), titles).width();
        // The text's width plus, on each side, the style's margin and one pixel more. With a style
        // margin of 2 that adds 6 pixels.
        const int valueNeeds = grid.fontMetrics().horizontalAdvance(value)
            + 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        QVERIFY2(titles->sectionSize(c) >= titleNeeds, qPrintable(title));
        QVERIFY2(titles->sectionSize(c) >= valueNeeds, qPrintable(value));
    }
    QStyleOptionHeader fixed;
    fixed.initFrom(titles);
    fixed.text = grid.Column(4).Title();
    QVERIFY(titles->sectionSize(4) >= 20);
    // Column 4 was given 20. It may come out a little wider, but it has to stay narrower than its
    // long title needs.
    QVERIFY(titles->sectionSize(4) < titles->style()->sizeFromContents(QStyle::CT_HeaderSection, &fixed, QSize(), titles).width());
}

void TestDBGrid::givenWidthsHoldWhatTheyHeldInTheDesignFont_data()
{
    // the forms' pixels were laid out for digits 6 pixels wide, the text 2 pixels in
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // Thirteen digits of 6 pixels are 78, and with the 2 in front exactly 80.
    QTest::newRow("personal code in 80") << 80 << QString("0101990710123");
    // Seven digits need 44 of the 48 pixels.
    QTest::newRow("zip in 48") << 48 << QString("1100000");
    // Three digits need 18 and the 2 in front make 20, which leaves nothing over.
    QTest::newRow("narrow 20") << 20 << QString("123");
}

// A given width stands for the text it used to hold. With a wider font the column on screen may
// have to be wider than the number, while Width() goes on returning the number as given.
void TestDBGrid::givenWidthsHoldWhatTheyHeldInTheDesignFont()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    TClientDataSet ds;
    ds.AddField("code", TFieldKind::String, 30);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("code").SetValue(text);
    ds.Post();
    TDataSource source(nullptr, &ds);
    TDBGrid grid;
    grid.AddColumn("code", width);
    grid.SetDataSource(&source);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // the cell's room for text: its width less the grid line and the style's margins each side
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // With a style margin of 2 the margin is 3, so a column of 100 pixels has 100 - 1 - 6 = 93 for
    // its text.
    const int room = grid.columnWidth(0) - 1 - 2 * margin;
    QVERIFY2(room >= grid.fontMetrics().horizontalAdvance(text),
             qPrintable(QString("%1 px for %2 px of text").arg(room).arg(grid.fontMetrics().horizontalAdvance(text))));
    QVERIFY(grid.columnWidth(0) >= width);
    QCOMPARE(grid.Column(0).Width(), width);

    // a width the user drags is the screen's own
    grid.horizontalHeader()->resizeSection(0, width + 3);
    ds.SetSortedFields("code");
    // The dragged width is kept to the pixel through the reset that sorting causes; it is not
    // enlarged for the font again.
    QCOMPARE(grid.columnWidth(0), width + 3);
}

// While a cell is painted, the dataset has to answer for the painted row and not for the cursor's
// row. The hook notes both the row, taken from the rectangle, and the name the dataset gives at
// that moment, and the two are compared later.
void TestDBGrid::drawHookSeesThePaintedRowAsActiveRecord()
{
    SHOW_FIXTURE(fx);
    // A column without a field, number 4, which the hook has to be called for as well.
    fx.grid->AddColumn("", 30, QString(""));
    struct Painted {
        int row;
        int column;
        QString fieldName;
        QString name;
    };
    QList<Painted> painted;
    fx.grid->OnDrawColumnCell = [&](QPainter &, const QRect &rect, int column, TDBGridColumn &c) {
        painted.append({fx.grid->rowAt(rect.center().y()), column, c.FieldName(),
                        fx.guests.FieldByName("name").AsString()});
    };
    // the row being edited paints what was typed, not what is stored
    fx.goTo(1, ColName);
    fx.type("Mira");
    // Writes the name to the row. The row stays in Edit, so Mira is not posted when the painting
    // happens.
    GridFixture::key(Qt::Key_Tab);
    // Paints at once instead of queueing an update, so the list is filled when the loop below
    // reads it.
    fx.grid->viewport()->repaint();

    QSet<int> rows;
    bool paintedColumnSeen = false;
    for (const Painted &p : std::as_const(painted)) {
        QCOMPARE(p.name, (QStringList{"Marko", "Mira", "Zoran"}.value(p.row)));
        rows << p.row;
        if (p.column == 4) {
            QCOMPARE(p.fieldName, QString());
            paintedColumnSeen = true;
        }
    }
    // All three rows must have been painted; otherwise the comparisons above would have proved
    // less than they seem to.
    QCOMPARE(rows, QSet<int>({0, 1, 2}));
    QVERIFY(paintedColumnSeen);
    QCOMPARE(fx.guests.FieldByName("name").AsString(), QString("Mira")); // the cursor's row again
}

void TestDBGrid::doubleClick_data()
{
    QTest::addColumn<bool>("hook");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("editor");
    QTest::newRow("no hook: an editor") << false << false << true;
    QTest::newRow("hook: instead of an editor") << true << false << false;
    QTest::newRow("read-only with a hook") << true << true << false;
}

// A hook takes the place of the editor. It is called in a read-only grid too, where no editor
// could open.
void TestDBGrid::doubleClick()
{
    QFETCH(bool, hook);
    QFETCH(bool, readOnly);
    QFETCH(bool, editor);
    SHOW_FIXTURE(fx);
    fx.grid->SetReadOnly(readOnly);
    QStringList calls;
    if (hook)
        fx.grid->OnDblClick = [&] { calls << fx.guests.FieldByName("name").AsString(); };
    fx.doubleClick(2, ColName);
    QCOMPARE(calls, hook ? QStringList({"Zoran"}) : QStringList());
    QCOMPARE(bool(fx.grid->CellEditor()), editor);
    // Opening the editor is what puts the dataset into Edit; with a hook it stays in Browse.
    QCOMPARE(fx.guests.State(), editor ? TDataSetState::Edit : TDataSetState::Browse);
}

void TestDBGrid::titleClicksSortAndReverse_data()
{
    // The titles clicked in turn; 4 is the column without a field that the test adds.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("sortedFields");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("indicator");
    QTest::addColumn<int>("order");
    const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
    QTest::newRow("one click") << QList<int>{ColName} << "name" << QStringList{"Ana", "Marko", "Zoran"} << 1 << asc;
    QTest::newRow("second click reverses") << QList<int>{ColName, ColName} << "name DESC"
                                           << QStringList{"Zoran", "Marko", "Ana"} << 1 << desc;
    QTest::newRow("third click ascends again") << QList<int>{ColName, ColName, ColName} << "name"
                                               << QStringList{"Ana", "Marko", "Zoran"} << 1 << asc;
    // By room the order is Double, Single, Suite, which gives Ana, Marko, Zoran. The earlier
    // descending order on the name does not carry over to the new column.
    QTest::newRow("another title ascends") << QList<int>{ColName, ColName, ColRoom} << "room"
                                           << QStringList{"Ana", "Marko", "Zoran"} << 3 << asc;
    // The click on column 4 leaves the sorting and its arrow as the two clicks before it made
    // them.
    QTest::newRow("a painted column is not sorted by") << QList<int>{ColName, ColName, 4} << "name DESC"
                                                       << QStringList{"Zoran", "Marko", "Ana"} << 1 << desc;
}

void TestDBGrid::titleClicksSortAndReverse()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, sortedFields);
    QFETCH(QStringList, names);
    QFETCH(int, indicator);
    QFETCH(int, order);
    SHOW_FIXTURE(fx);
    fx.grid->AddColumn("", 30, QString(""));
    // Registers the grid with the sorter, which is shared by all grids; the clicks below sort
    // through it.
    GridSorter.AddGrid(fx.grid);
    QList<int> hooked;
    fx.grid->OnTitleClick = [&](int column) { hooked << column; };
    for (int column : std::as_const(clicks))
        fx.clickTitle(column);
    // The grid's own hook hears every click, also the one on the column that cannot be sorted by.
    QCOMPARE(hooked, clicks);
    QCOMPARE(fx.guests.SortedFields(), sortedFields);
    QCOMPARE(fx.shownNames(), names);
    QHeaderView *h = fx.grid->horizontalHeader();
    QVERIFY(h->isSortIndicatorShown());
    QCOMPARE(h->sortIndicatorSection(), indicator);
    QCOMPARE(int(h->sortIndicatorOrder()), order);
}

void TestDBGrid::sorterForgetsADestroyedGrid()
{
    SHOW_FIXTURE(fx);
    // Kept for the lookup after the grid is gone.
    TDBGrid *grid = fx.grid;
    GridSorter.AddGrid(grid);
    QVERIFY(GridSorter.Contains(grid));
    // Deleting a child takes it out of its parent, so the form does not delete it a second time.
    // The fixture's own grid pointer is not usable after this.
    delete grid;
    QVERIFY(!GridSorter.Contains(grid));
}

void TestDBGrid::titleClickSortsTextAsSerbian_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Č and Ć come after C, Đ after D, Š after S and Ž after Z, each as a letter of its own; by
    // character codes they would all come after Zoran.
    QTest::newRow("letters with marks in their places")
        << QStringList{"Žarko", "Ćira", "Zoran", "Čedomir", "Đorđe", "Dušan", "Šaban", "Sava", "Cvijeta"}
        << QStringList{"Cvijeta", "Čedomir", "Ćira", "Dušan", "Đorđe", "Sava", "Šaban", "Zoran", "Žarko"};
    // By value 2, 9, 10, 101, where plain text order would put 10 and 101 before 2. The small s of
    // soba 9 does not move it out of its place.
    QTest::newRow("numbers within texts by their value")
        << QStringList{"Soba 101", "Soba 10", "soba 9", "Soba 2"}
        << QStringList{"Soba 2", "soba 9", "Soba 10", "Soba 101"};
}

void TestDBGrid::titleClickSortsTextAsSerbian()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // Not the usual macro, because the guests are replaced before the form is shown.
    GridFixture fx;
    fx.guests.First();
    // Each Delete leaves the cursor on a remaining row, so repeating it empties the table.
    while (!fx.guests.IsEmpty())
        fx.guests.Delete();
    for (int i = 0; i < names.size(); ++i)
        addGuest(fx.guests, i + 1, names.at(i), {2024, 3, 1}, "Single");
    QVERIFY(fx.show());
    GridSorter.AddGrid(fx.grid);
    fx.clickTitle(ColName);
    QCOMPARE(fx.shownNames(), sorted);
    fx.clickTitle(ColName);
    // No two names are equal, so the descending order is the exact reverse.
    std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(fx.shownNames(), sorted);
}

// ==================================================================== live query

class TestDBGridLive : public QObject {
    Q_OBJECT
private slots:
    // QTest runs every test function of this object once for each row of this data, that is, once
    // per backend.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void init() { watchReports(); }
    void cleanup() { QVERIFY(reportsAsExpected()); }
    void typingIntoALiveQueryReachesTheDatabase();
};

// Changes one row and adds another by typing, and each time asks the database with a query of its
// own, so that a value held only by the dataset would not pass.
void TestDBGridLive::typingIntoALiveQueryReachesTheDatabase()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(db->exec("INSERT INTO receptionroom (floor, number, description) VALUES (1, '101', 'Sea view'), "
                       "(2, '201', 'Quiet')"));
    TZQuery rooms;
    rooms.setObjectName("ReceptionRoomZQ");
    rooms.SetConnection(&db.connection());
    // Makes the query's result editable, so that posting a row writes it to the table it came
    // from.
    rooms.SetRequestLive(true);
    // The order by number places 301 after 101 and 201, so the added row belongs at index 2, where
    // it is looked for at the end.
    rooms.SetSQL("SELECT * FROM receptionroom ORDER BY number");
    // The key is not shown in the grid, but it is declared as a field so that the test can read it
    // after the insert.
    rooms.AddField("receptionroomid", TFieldKind::LargeInt);
    rooms.AddField("floor", TFieldKind::Integer).SetRequired(true);
    rooms.AddField("number", TFieldKind::String, 30).SetRequired(true);
    rooms.AddField("description", TFieldKind::String, 255);
    rooms.AddField("defaultcapacity", TFieldKind::Integer);
    rooms.AddField("maxcapacity", TFieldKind::Integer);
    rooms.AddField("roomsnumber", TFieldKind::Integer);
    // Query, source and grid are declared in this order so that they are destroyed in the opposite
    // one, the grid first.
    TDataSource source(nullptr, &rooms);
    TDBGrid grid;
    grid.AddColumn("floor");
    grid.AddColumn("number");
    grid.AddColumn("description");
    grid.SetDataSource(&source);
    QAbstractItemModelTester tester(grid.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Opened only after the grid and the model tester are connected, so the opening itself is
    // checked as well.
    DB_VERIFY(rooms.Open());
    QCOMPARE(grid.Model()->rowCount(), 2);
    grid.resize(500, 200);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    // The column name is put into the statement as text, because a parameter can stand only for a
    // value; the room number is bound as one.
    const auto stored = [&](const char *column, const char *number) {
        return db->scalar(QStringLiteral("SELECT %1 FROM receptionroom WHERE number = ?").arg(column), {number});
    };

    // Row 0 is room 101 by the ordering, and column 2 is the description.
    grid.setCurrentIndex(grid.Model()->index(0, 2)); // 101
    GridFixture::type("Park");
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(rooms.State(), TDataSetState::Browse);
    QCOMPARE(stored("description", "101").toString(), QString("Park"));

    GridFixture::key(Qt::Key_Insert);
    // The two stored rows are 0 and 1, so the new one is row 2; typing starts at its floor.
    grid.setCurrentIndex(grid.Model()->index(2, 0));
    GridFixture::type("3");
    // From floor to number, within the same row, so nothing is posted yet.
    GridFixture::key(Qt::Key_Tab);
    GridFixture::type("301");
    GridFixture::key(Qt::Key_Return);
    QCOMPARE(rooms.State(), TDataSetState::Browse);
    QCOMPARE(stored("floor", "301").toInt(), 3);
    // The key was not typed: the database gave it, and the dataset must have it in its row after
    // the post.
    QCOMPARE(rooms.FieldByName("receptionroomid").Value(), stored("receptionroomid", "301"));
    QCOMPARE(grid.Model()->index(2, 1).data().toString(), QString("301"));
}

// Two test objects: the live one runs once per database backend. A test function named on the
// command line goes only to the object that has it.
namespace {

// An argument may name one data row after a colon, so the part before it is compared:
// tabMovesBetweenCells:to the next cell is looked up as tabMovesBetweenCells. Starting at
// methodOffset leaves out what QObject itself declares.
bool hasTestFunction(const QObject &test, const QByteArray &argument)
{
    const QByteArray name = argument.split(':').value(0);
    const QMetaObject *meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).name() == name)
            return true;
    return false;
}

// Passes on the arguments that name a function of this object and those that name none at all,
// such as -v2. If the names given all belong to other objects, this one is not run.
int runTest(QObject &test, const QList<QObject *> &all, const QStringList &arguments)
{
    // The program name has to come first, because qExec takes the first entry for it and not for a
    // test.
    QStringList own{arguments.value(0)};
    bool namedHere = false, namedElsewhere = false;
    for (const QString &argument : arguments.mid(1)) {
        const QByteArray a = argument.toUtf8();
        const bool here = hasTestFunction(test, a);
        const bool elsewhere = std::any_of(all.begin(), all.end(),
                                           [&](QObject *other) { return other != &test && hasTestFunction(*other, a); });
        namedHere |= here;
        namedElsewhere |= elsewhere && !here;
        // Leaves out just the names found only elsewhere; qExec would treat them as unknown
        // functions.
        if (here || !elsewhere)
            own << argument;
    }
    // Without this check qExec would be left with no function name, which means running all of
    // them. Skipping counts as success.
    if (namedElsewhere && !namedHere)
        return 0;
    return QTest::qExec(&test, own);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before any test runs, because the dates and the sorting order that the tests expect
    // depend on the locale.
    SetupApplicationLocale();
    TestDBGrid grid;
    TestDBGridLive live;
    const QList<QObject *> all{&grid, &live};
    const QStringList arguments = app.arguments();
    int status = 0;
    // qExec returns the number of failures. Joined by OR, any failure keeps the result from being
    // 0, for example 1 and 2 give 3, and a later success does not clear it.
    for (QObject *test : all)
        status |= runTest(*test, all, arguments);
    return status;
}

#include "tst_dbgrid.moc"
