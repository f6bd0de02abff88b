// The occupancy schedule as the front desk opens it, on SQLite and MariaDB: the week shown by
// default whatever the weekday, the period picked and refused, the headers and room column,
// and which cells each kind of stay fills, read from the colour store and from the painted
// pixels alike. Also what a display leaves behind (rooms dataset, earlier fills), a failing
// query, hover texts, the wheel, and the keys and close of the modal form.

#include "Clock.h"
#include "documents/ReceptionDetailUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "ReceptionFixture.h"
#include "data/ReceptionSchema.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "TClientDataSet.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// A Wednesday; its week runs from Monday 4 to Sunday 10 March 2024.
const QDateTime kWednesday(QDate(2024, 3, 6), QTime(15, 30));
const QDate kMonday(2024, 3, 4);

// The text must match the pattern exactly, as in "2024-03-04 14:00"; anything else gives an
// invalid QDateTime rather than an error, so a mistyped stay in a data row shows up only in what
// the test reads later.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Rooms 101, 102, 103 (102 is where the cases put their stays) and a fixed "now".
struct Desk {
    // Declared first and so destroyed last: the collector and the seam below go before the fixture
    // does.
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;
    // Room number to database id. A number that was not added reads as 0, so a room created later
    // has to be inserted here before addStays can name it.
    QHash<QString, qint64> rooms;
    qint64 visitor;

    // The clock is fixed before any form exists, because the form takes its default week from it.
    // The room order matters too: with the default numbers, 101, 102 and 103 land on grid rows 2,
    // 3 and 4, below the two header rows.
    explicit Desk(TZConnection &db, const QStringList &numbers = {"101", "102", "103"}, const QDateTime &now = kWednesday)
        : fx(db)
    {
        SetNow(now);
        for (const QString &n : numbers)
            rooms.insert(n, fx.addRoom(n));
        visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    }
    ~Desk()
    {
        // Forms waiting in deleteLater are destroyed here, while the seam, the collector and the
        // fixture still exist; the members go only after this body has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The clock is global, so the fixed time would otherwise carry over into the next test
        // row.
        SetNow({});
    }
    // "R|2024-03-04 14:00|2024-03-06 10:00", in room 102 unless a fourth part names another.
    void addStays(const QStringList &stays)
    {
        // Numbering restarts with each call: the first stay of a list is "1/24", the second
        // "2/24". Tests that look a document up by number rely on this, and a second call on the
        // same desk would repeat the numbers.
        int n = 0;
        for (const QString &s : stays) {
            const QStringList p = s.split(QLatin1Char('|'));
            fx.addDocument(p[0], QStringLiteral("%1/24").arg(++n), at(p[1]), at(p[2]), {rooms.value(p.value(3, "102"))}, visitor);
        }
    }
};

// The caller owns the form. Tests declare it after the Desk, so it is destroyed before the fixed
// clock and the seam are taken away. Events are processed once so that the grid has its laid-out
// size before cells are measured, clicked or painted.
std::unique_ptr<TReceptionScheduleForm> openSchedule()
{
    auto form = std::make_unique<TReceptionScheduleForm>(nullptr);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// The fills of one grid row, columns 1 to 21 (Monday 10h to Sunday 14h): '.', 'Y' or 'R'.
QString storedRow(TReceptionScheduleForm &form, int row, int cols = 21)
{
    QString out;
    for (int col = 1; col <= cols; ++col) {
        if (!form.ScheduleCDS->Locate(QStringLiteral("y;x"), QVariantList{row, col}))
            out += QLatin1Char('.');
        else
            out += form.ScheduleCDS->FieldByName(QStringLiteral("color")).AsInteger() == 1 ? QLatin1Char('Y') : QLatin1Char('R');
    }
    return out;
}

// The counterpart of storedRow: the grid paints itself into an image as large as its viewport, and
// the pixel in the middle of each cell gives the letter. Only pure yellow and pure red count. A
// cell outside the viewport has no pixel in the image and reads as '.', so the row and the columns
// asked for must be in view.
QString paintedRow(TReceptionScheduleForm &form, int row, int cols = 21)
{
    TZColorStringGrid &grid = *form.ScheduleZCSG;
    // RGB32 keeps the painted colours exact, which the equality tests below need.
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the pixels are read, so the painting is complete
        // by then.
        QPainter painter(&image);
        grid.PaintCells(painter, image.rect());
    }
    QString out;
    for (int col = 1; col <= cols; ++col) {
        const QColor c = image.pixelColor(grid.CellRect(col, row).center());
        out += c == QColor(255, 255, 0) ? QLatin1Char('Y') : c == QColor(255, 0, 0) ? QLatin1Char('R') : QLatin1Char('.');
    }
    return out;
}

// Types into a date edit as a clerk does, then Enter: the form's default button shows.
void typeBound(QLineEdit *edit, const QString &text)
{
    // Selecting and deleting first removes the date already shown. With an empty text nothing is
    // typed after that, which is how the "empty" row gets an empty field. Enter is left to the
    // caller, since both bounds are usually typed before the period is shown.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The click goes to the viewport, whose coordinates CellRect uses; the cell has to be scrolled
// into view. Column comes before row here, the reverse of storedRow and paintedRow.
void doubleClickCell(TReceptionScheduleForm &form, int col, int row)
{
    TZColorStringGrid &grid = *form.ScheduleZCSG;
    const QPoint at = grid.CellRect(col, row).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// As long as a week has columns, 7 times 3, so it fits only rows read with the default cols.
const QString kEmptyRow(21, QLatin1Char('.'));

} // namespace

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    // Global data: each test runs once per backend, and a test with rows of its own runs every row
    // on every backend.
    void initTestCase_data() { TestDatabase::addBackends(); }
    // Runs after each row, failed ones too. The picker answers and modal hooks capture locals of
    // their test by reference and must not be called once it has returned; the message counts also
    // start from zero this way.
    void cleanup() { TDialogSeam::Reset(); }

    void opensOnTheCurrentWeek_data();
    void opensOnTheCurrentWeek();
    void headersAndRooms();
    void stayFills_data();
    void stayFills();
    void onePeriodDayAndReversedBounds();
    void pickingABound();
    void secondDisplayLeavesNothingOfTheFirst();
    void noRoomsAtAll();
    void roomsDatasetOpenedAndLeftOnItsFirstRow();
    void failingQueryKeepsTheHeaders();
    void hoverTexts();
    void wheelScrollsOneRow();
    void modalKeysAndClose();
    void typedBounds_data();
    void typedBounds();
    void pickerOpensAtTheFieldsDay();
    void monthOfAThousandRoomsFitsTheScreen();
    void legend();
    void doubleClickOnAStayEditsIt_data();
    void doubleClickOnAStayEditsIt();
    void doubleClickOnAFreeCellBeginsAReservation();
    void longStaysAroundThePeriod_data();
    void longStaysAroundThePeriod();
    void longerStayStoredAfterTheScheduleOpened_data();
    void longerStayStoredAfterTheScheduleOpened();
    void boundedStatementReadsTheSameRows_data();
    void boundedStatementReadsTheSameRows();
    void longestStayIsNeverBelowAStoredOne_data();
    void longestStayIsNeverBelowAStoredOne();
    void shorterStayLeavesTheLongestStayRowAlone();
};

void TestSchedule::opensOnTheCurrentWeek_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("Wednesday") << kWednesday << "04.03.2024" << "10.03.2024";
    // The two ends of the same week: Sunday 23:59 still belongs to it and Monday 00:00 already
    // does, so both give the same bounds as the Wednesday.
    QTest::newRow("Sunday night") << QDateTime(QDate(2024, 3, 10), QTime(23, 59)) << "04.03.2024" << "10.03.2024";
    QTest::newRow("Monday midnight") << QDateTime(QDate(2024, 3, 4), QTime(0, 0)) << "04.03.2024" << "10.03.2024";
    // 1 January 2025 is a Wednesday, so its week begins in the old year.
    QTest::newRow("across the year") << QDateTime(QDate(2025, 1, 1), QTime(9, 0)) << "30.12.2024" << "05.01.2025";
}

void TestSchedule::opensOnTheCurrentWeek()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, from);
    QFETCH(QString, to);
    OPEN_TEST_DATABASE(db);
    // The Desk has to come before the form: a form built first would take the real date.
    Desk desk(db.connection(), {"101", "102", "103"}, now);
    auto form = openSchedule();
    QCOMPARE(form->FromDateEdit->text(), from);
    QCOMPARE(form->ToDateEdit->text(), to);
    QCOMPARE(form->FromDate(), QDateTime(QDate::fromString(from, "dd.MM.yyyy"), QTime(0, 0)));
    // One room column and 7 days of 3 hours make 22; two header rows and three rooms make 5.
    QCOMPARE(form->ScheduleZCSG->ColCount(), 22);
    QCOMPARE(form->ScheduleZCSG->RowCount(), 5);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::headersAndRooms()
{
    OPEN_TEST_DATABASE(db);
    // Numbers of different length, one with a letter, inserted in an order that no sorting gives
    // by chance, so the room column can be told apart from insertion order.
    Desk desk(db.connection(), {"12", "3a", "101"});
    // The rooms in the dataset's current order, whatever it is sorted by.
    TZQuery &roomsSet = *ReceptionDM->ReceptionRoomZQ;
    roomsSet.Open();
    // The sort is set on the shared dataset before the form opens. The form has to take the rows
    // as it finds them, without closing the dataset or sorting it anew.
    roomsSet.SetSortedFields("number DESC");
    QStringList expectedRooms;
    for (int r = 0; r < roomsSet.RecordCount(); ++r)
        expectedRooms << roomsSet.rowValue(r, roomsSet.FieldByName("number").Index()).toString();
    QCOMPARE(expectedRooms.size(), 3);
    // Guards the comparison below: if sorting left the insertion order in place, that comparison
    // would prove nothing about the order.
    QVERIFY(expectedRooms != (QStringList{"12", "3a", "101"}));
    auto form = openSchedule();
    TZColorStringGrid &grid = *form->ScheduleZCSG;
    QCOMPARE(form->windowTitle(), "Raspored");
    QVERIFY(form->ShowButton->isDefault());
    QCOMPARE(form->ShowButton->text(), "&Prikaži");
    QCOMPARE(form->CloseButton->text(), "&Zatvori");
    QVERIFY(!form->FromDateEdit->isReadOnly() && !form->ToDateEdit->isReadOnly()); // typed or picked
    QCOMPARE(grid.FixedRows(), 2);
    QCOMPARE(grid.FixedCols(), 1);
    QStringList dates, hours, rooms;
    for (int e = 0; e < 7; ++e) {
        // The three cells of a day are joined, so the result equals the date only if it is written
        // once and the other two cells are empty. Day e owns columns 3e+1 to 3e+3; Tuesday, e = 1,
        // has columns 4 to 6.
        dates << grid.Cells(3 * e + 1, 0) + grid.Cells(3 * e + 2, 0) + grid.Cells(3 * e + 3, 0);
        for (int k = 1; k <= 3; ++k) {
            hours << grid.Cells(3 * e + k, 1);
            // A week leaves room for the full column width. A long period narrows the columns, as
            // monthOfAThousandRoomsFitsTheScreen shows.
            QCOMPARE(grid.ColWidths(3 * e + k), 30);
            // Each day's date spans its three hour columns.
            QCOMPARE(grid.MergeCells().Find(3 * e + k, 0), QRect(QPoint(3 * e + 1, 0), QPoint(3 * e + 3, 0)));
        }
    }
    for (int r = 2; r < grid.RowCount(); ++r)
        rooms << grid.Cells(0, r);
    QCOMPARE(dates, (QStringList{"04.03.2024", "05.03.2024", "06.03.2024", "07.03.2024", "08.03.2024", "09.03.2024",
                                 "10.03.2024"}));
    QCOMPARE(hours.mid(0, 6), (QStringList{"10h", "12h", "14h", "10h", "12h", "14h"}));
    QCOMPARE(hours.size(), 21);
    QCOMPARE(rooms, expectedRooms);
    QCOMPARE(grid.Cells(0, 0) + grid.Cells(0, 1), "");
}

// A stay fills cells by the midnights it crosses, each taking three: 14h of the day before, then
// 10h and 12h of the day itself. Monday 14:00 to Wednesday 10:00 crosses two, so it fills six
// cells, columns 3 to 8. The midnight after the last day is not drawn, which leaves the last
// column free even under a stay that runs on.
void TestSchedule::stayFills_data()
{
    QTest::addColumn<QStringList>("stays");
    QTest::addColumn<QString>("room102"); // Monday 10h ... Sunday 14h
    //                                                                          Mo Tu We Th Fr Sa Su
    QTest::newRow("reservation Monday 14:00 to Wednesday 10:00")
        << QStringList{"R|2024-03-04 14:00|2024-03-06 10:00"} << "..YYYYYY.............";
    // Midnight of the 6th is the departure itself and so is not crossed; only the night into the
    // 5th is left, columns 3 to 5.
    QTest::newRow("leaving at midnight exactly")
        << QStringList{"R|2024-03-04 14:00|2024-03-06 00:00"} << "..YYY................";
    // the night rule is strict at both ends: a stay arriving at a midnight does not hold that night
    QTest::newRow("arriving at midnight exactly")
        << QStringList{"R|2024-03-05 00:00|2024-03-06 10:00"} << ".....YYY.............";
    QTest::newRow("arriving and leaving at midnight exactly")
        << QStringList{"R|2024-03-05 00:00|2024-03-07 00:00"} << ".....YYY.............";
    // One minute is enough: midnight of the 5th now lies inside the stay, and the row equals that
    // of an arrival at 14:00.
    QTest::newRow("arriving a minute before midnight")
        << QStringList{"R|2024-03-04 23:59|2024-03-06 10:00"} << "..YYYYYY.............";
    // No midnight is crossed, so a day visit leaves no trace in the schedule, however many hours
    // it lasts.
    QTest::newRow("arriving and leaving the same day") << QStringList{"R|2024-03-05 08:00|2024-03-05 20:00"} << kEmptyRow;
    // The night into Monday begins on the Sunday before the period, so just its 10h and 12h cells
    // are seen. With the night into Tuesday that makes five cells.
    QTest::newRow("running into the period")
        << QStringList{"R|2024-03-01 14:00|2024-03-05 10:00"} << "YYYYY................";
    // The night into Sunday fills columns 18 to 20. The one into Monday the 11th would start in
    // column 21, but that midnight is past the period.
    QTest::newRow("running out of the period")
        << QStringList{"R|2024-03-09 14:00|2024-03-13 10:00"} << ".................YYY.";
    QTest::newRow("running through the whole period")
        << QStringList{"R|2024-02-20 14:00|2024-03-20 10:00"} << "YYYYYYYYYYYYYYYYYYYY.";
    QTest::newRow("accommodation") << QStringList{"A|2024-03-07 14:00|2024-03-08 10:00"} << "...........RRR.......";
    // The comparison is case-sensitive: a lower-case r is drawn in red like an accommodation.
    QTest::newRow("any type but exactly R") << QStringList{"r|2024-03-07 14:00|2024-03-08 10:00"} << "...........RRR.......";
    // Both stays hold the nights into the 6th and the 7th, columns 6 to 11. These show Y, from the
    // reservation, which arrives earlier and is second in the list; the accommodation keeps only
    // columns 12 to 14.
    QTest::newRow("the stay stored first decides a shared cell")
        << QStringList{"A|2024-03-05 14:00|2024-03-08 10:00", "R|2024-03-04 14:00|2024-03-07 10:00"}
        << "..YYYYYYYYYRRR.......";
    QTest::newRow("outside the period") << QStringList{"R|2024-02-04 14:00|2024-02-06 10:00"} << kEmptyRow;
    QTest::newRow("leaving as the period begins") << QStringList{"R|2024-03-01 14:00|2024-03-04 00:00"} << kEmptyRow;
    // Stays far longer than the period: the arrival bound of the statement must reach them.
    QTest::newRow("a stay of months through the week")
        << QStringList{"A|2023-11-01 14:00|2024-05-01 10:00"} << "RRRRRRRRRRRRRRRRRRRR.";
    QTest::newRow("a stay of a year ending as the week begins")
        << QStringList{"A|2023-03-04 14:00|2024-03-04 00:00"} << kEmptyRow;
    // Pairs with the row above: a departure at 00:00 fills nothing, one at 00:01 crosses Monday's
    // midnight and fills the two cells of that night which lie in the week.
    QTest::newRow("a stay of a year ending a minute into the week")
        << QStringList{"A|2023-03-04 14:00|2024-03-04 00:01"} << "RR...................";
    QTest::newRow("a stay of a year beginning in the week")
        << QStringList{"R|2024-03-08 14:00|2025-03-08 10:00"} << "..............YYYYYY.";
    QTest::newRow("a stay of a year after the week") << QStringList{"R|2024-03-11 14:00|2025-03-11 10:00"} << kEmptyRow;
    QTest::newRow("a stay of a year before the week") << QStringList{"A|2023-01-01 14:00|2024-01-01 10:00"} << kEmptyRow;
}

void TestSchedule::stayFills()
{
    QFETCH(QStringList, stays);
    QFETCH(QString, room102);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays(stays);
    auto form = openSchedule();
    // The store and the pixels are compared with the same string, so a fill that is stored but not
    // painted, or painted but not stored, fails one of the two.
    QCOMPARE(storedRow(*form, 3), room102);
    QCOMPARE(paintedRow(*form, 3), room102);
    // The other rooms hold nothing; column 0 keeps its room.
    for (int row : {2, 4}) {
        QCOMPARE(storedRow(*form, row), kEmptyRow);
        QCOMPARE(paintedRow(*form, row), kEmptyRow);
    }
    QCOMPARE(form->ScheduleZCSG->Cells(0, 3), "102");
    // The room column must not get an entry, or the room number would be coloured like a stay.
    QVERIFY(!form->ScheduleCDS->Locate(QStringLiteral("y;x"), QVariantList{3, 0}));
    // One entry per filled cell.
    QCOMPARE(form->ScheduleCDS->RecordCount(), 21 - int(room102.count(QLatin1Char('.'))));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::onePeriodDayAndReversedBounds()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays({"R|2024-03-05 14:00|2024-03-07 10:00"});
    auto form = openSchedule();
    QCOMPARE(storedRow(*form, 3), ".....YYYYYY..........");

    // The same day for both bounds: one day, four columns.
    TDialogSeam::SetPickerAnswer(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    form->FromDateButton->click();
    form->ToDateButton->click();
    form->ShowButton->click();
    QCOMPARE(form->ScheduleZCSG->ColCount(), 4);
    // Midnight of the 6th gives 10h and 12h. The 14h cell belongs to the night into the 7th, which
    // the period leaves out although the stay holds it.
    QCOMPARE(storedRow(*form, 3, 3), "YY.");
    QCOMPARE(paintedRow(*form, 3, 3), "YY.");
    QCOMPARE(form->ScheduleZCSG->Cells(1, 0), "06.03.2024");

    // A first day after the last: refused, the one-day display stays.
    TDialogSeam::SetPickerAnswer(QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    TDialogSeam::SetMessageAnswer(mrOk);
    // Only the first day moves, to the 7th, while the last stays on the 6th. Picking is accepted
    // as it is; the order of the bounds is checked when the period is shown.
    form->FromDateButton->click();
    // Counted after picking and before "Prikaži", so a change to the store by the refused display
    // would be noticed.
    const int stored = form->ScheduleCDS->RecordCount();
    form->ShowButton->click();
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    QCOMPARE(TDialogSeam::Messages().at(0).text, "Neispravni datumi.");
    QCOMPARE(TDialogSeam::Messages().at(0).type, mtError);
    QCOMPARE(TDialogSeam::Messages().at(0).buttons, int(mbOK));
    QCOMPARE(form->ScheduleZCSG->ColCount(), 4);
    QCOMPARE(form->ScheduleCDS->RecordCount(), stored);
    QCOMPARE(paintedRow(*form, 3, 3), "YY.");
    // The refused day stays in its field, where the clerk can correct it, although the grid still
    // shows the 6th.
    QCOMPARE(form->FromDateEdit->text(), "07.03.2024");
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::pickingABound()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = openSchedule();
    QList<QDateTime> offered;
    bool confirm = false;
    // The answer records the day it is offered, then overwrites it even when it returns false: a
    // cancelled picker must leave the field alone whatever it wrote into the value. A picker of
    // another kind is turned away without being recorded, so the count of offers would fall short.
    TDialogSeam::SetPickerAnswer([&](TPickerKind kind, QDateTime &value) {
        if (kind != TPickerKind::Date)
            return false;
        offered << value;
        value = QDateTime(QDate(2024, 3, 20), QTime(0, 0));
        return confirm;
    });
    form->ToDateButton->click(); // cancelled
    QCOMPARE(form->ToDateEdit->text(), "10.03.2024");
    QCOMPARE(form->ToDate(), QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    // The lambda holds this flag by reference, so the same answer now confirms.
    confirm = true;
    form->ToDateButton->click();
    QCOMPARE(form->ToDateEdit->text(), "20.03.2024");
    QCOMPARE(form->ToDate(), QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    // Both times the picker started at the field's day, not at today; the grid waits for "Prikaži".
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).date(), QDate(2024, 3, 10));
    QCOMPARE(offered.at(1).date(), QDate(2024, 3, 10));
    QCOMPARE(form->ScheduleZCSG->ColCount(), 22);
    form->ShowButton->click();
    // 4 to 20 March, both included, is 17 days, hence 52 columns.
    QCOMPARE(form->ScheduleZCSG->ColCount(), 3 * 17 + 1);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::secondDisplayLeavesNothingOfTheFirst()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // The two stays lie in different weeks and different rooms, so the second display has both
    // something to remove and something to add.
    desk.addStays({"R|2024-03-04 14:00|2024-03-09 10:00", "A|2024-03-12 14:00|2024-03-13 10:00|103"});
    auto form = openSchedule();
    QCOMPARE(storedRow(*form, 3), "..YYYYYYYYYYYYYYY....");
    int picks = 0; // the first day, then the last
    TDialogSeam::SetPickerAnswer([&](TPickerKind, QDateTime &value) {
        // The counter makes the order of the clicks below matter: the first one gets the 11th, any
        // later one the 17th.
        value = QDateTime(QDate(2024, 3, ++picks == 1 ? 11 : 17), QTime(0, 0));
        return true;
    });
    form->FromDateButton->click();
    form->ToDateButton->click();
    form->ShowButton->click();
    QCOMPARE(storedRow(*form, 3), kEmptyRow);
    QCOMPARE(paintedRow(*form, 3), kEmptyRow);
    QCOMPARE(storedRow(*form, 4), ".....RRR.............");
    QCOMPARE(paintedRow(*form, 4), ".....RRR.............");
    // The 15 entries of the first week are gone from the store too, not only from the rows
    // compared above; the three left are the night in room 103.
    QCOMPARE(form->ScheduleCDS->RecordCount(), 3);
    QCOMPARE(form->ScheduleZCSG->Cells(1, 0), "11.03.2024");
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::noRoomsAtAll()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection(), {});
    auto form = openSchedule();
    // Just the two header rows: an empty rooms dataset is a valid display and not an error.
    QCOMPARE(form->ScheduleZCSG->RowCount(), 2);
    QCOMPARE(form->ScheduleZCSG->ColCount(), 22);
    QCOMPARE(form->ScheduleCDS->RecordCount(), 0);
    QCOMPARE(form->ScheduleZCSG->Cells(1, 0), "04.03.2024");
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::roomsDatasetOpenedAndLeftOnItsFirstRow()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    TZQuery &rooms = *ReceptionDM->ReceptionRoomZQ;
    // A precondition: adding rooms through the fixture has not opened the dataset, so the form is
    // what opens it below.
    QVERIFY(!rooms.Active());
    {
        // The block destroys this form before the second one opens, while the dataset it opened
        // stays open.
        auto form = openSchedule();
        QVERIFY(rooms.Active());
        QCOMPARE(rooms.RecNo(), 1);
    }
    // An open dataset elsewhere on its third row; a room added since is not in it, and its stay
    // is skipped.
    rooms.Last();
    // The room goes into the database behind the open dataset and into the Desk's map, where
    // addStays needs it to resolve "104".
    desk.rooms.insert("104", desk.fx.addRoom("104"));
    desk.addStays({"R|2024-03-05 14:00|2024-03-06 10:00|104", "R|2024-03-05 14:00|2024-03-06 10:00|101"});
    auto form = openSchedule();
    QVERIFY(rooms.Active());
    QCOMPARE(rooms.RecNo(), 1);
    // Still three rooms: opening the form does not reload a dataset that is already open. The stay
    // in 104 has no row to go to and is passed over without an error, leaving the three cells of
    // room 101.
    QCOMPARE(form->ScheduleZCSG->RowCount(), 5);
    QCOMPARE(storedRow(*form, 2), ".....YYY.............");
    QCOMPARE(form->ScheduleCDS->RecordCount(), 3);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::failingQueryKeepsTheHeaders()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays({"R|2024-03-05 14:00|2024-03-06 10:00"});
    auto form = openSchedule();
    QCOMPARE(form->ScheduleCDS->RecordCount(), 3);
    // The form has already made one good display, so there are headers and fills to compare with.
    // Renaming a table the schedule reads makes its next query fail; the two backends spell the
    // rename differently.
    db->exec(db->dialect() == TDialect::MySQL ? "RENAME TABLE receptionvisitor TO receptionvisitor_gone"
                                              : "ALTER TABLE receptionvisitor RENAME TO receptionvisitor_gone");
    form->ShowButton->click();
    QCOMPARE(desk.errors.messages.size(), 1);
    QCOMPARE(form->ScheduleZCSG->Cells(1, 0), "04.03.2024");
    QCOMPARE(form->ScheduleZCSG->Cells(0, 3), "102");
    // The old fills are dropped although no new ones came: after a failure the schedule is empty
    // instead of showing occupancy that may be out of date.
    QCOMPARE(form->ScheduleCDS->RecordCount(), 0);
    QCOMPARE(paintedRow(*form, 3), kEmptyRow);
}

void TestSchedule::hoverTexts()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Set before the form opens, because the rooms dataset is loaded then and would not see a
    // later change.
    db->exec("UPDATE receptionroom SET description = 'Pogled na more' WHERE number = '102'");
    desk.addStays({"R|2024-03-04 14:00|2024-03-06 10:00"});
    auto form = openSchedule();
    // CellHint takes column, then row. Column 3 of row 3 is Monday 14h in room 102, the first cell
    // of the stay.
    QCOMPARE(form->CellHint(3, 3), "Rezervacija 1/24\nPetar Šobić\nDolazak: 04.03.2024 14:00\nOdlazak: 06.03.2024 10:00");
    QCOMPARE(form->CellHint(0, 3), "Pogled na more");
    // Column 9 is Wednesday 14h, the first free cell after the stay. The two cases below are a
    // room without a description and a header cell; each gives an empty text.
    QCOMPARE(form->CellHint(9, 3), "");
    QCOMPARE(form->CellHint(0, 2), "");
    QCOMPARE(form->CellHint(3, 0), "");
}

void TestSchedule::wheelScrollsOneRow()
{
    OPEN_TEST_DATABASE(db);
    QStringList many;
    // Sixty rooms are more than the grid can show at once; with fewer there would be nothing to
    // scroll.
    for (int i = 0; i < 60; ++i)
        many << QString::number(100 + i);
    Desk desk(db.connection(), many);
    auto form = openSchedule();
    TZColorStringGrid &grid = *form->ScheduleZCSG;
    grid.setFocus();
    QCOMPARE(grid.TopRow(), 2);
    // Sends one wheel notch the way the window system would: to the window, not to the grid, and
    // marked as spontaneous, so Qt finds the widget under the pointer itself. The position is a
    // grid cell translated into form coordinates. A delta of 120 is one notch, and a negative one
    // scrolls down.
    const auto notch = [&](int delta) {
        const QPointF local = grid.viewport()->mapTo(form.get(), QPointF(grid.CellRect(5, 5).center()));
        QWheelEvent wheel(local, form->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(form->windowHandle(), &wheel);
    };
    notch(-120);
    QCOMPARE(grid.TopRow(), 3);
    notch(-120);
    notch(120);
    // From row 3 one down and one up: the way back is a single row as well.
    QCOMPARE(grid.TopRow(), 3);
}

void TestSchedule::modalKeysAndClose()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays({"R|2024-03-12 14:00|2024-03-13 10:00"});
    // A guarded pointer, so that the form's destruction can be observed after the call.
    QPointer<QDialog> shown;
    QString afterEnter;
    int picks = 0; // the first day, then the last
    TDialogSeam::SetPickerAnswer([&](TPickerKind, QDateTime &value) {
        value = QDateTime(QDate(2024, 3, ++picks == 1 ? 11 : 17), QTime(0, 0));
        return true;
    });
    // The hook works the dialog while ShowModal is waiting, so what it needs from the form has to
    // be read inside it. A dialog other than the schedule is rejected at once, so that the test
    // does not wait on it.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionScheduleForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        shown = form;
        QTest::mouseClick(form->FromDateButton, Qt::LeftButton);
        QTest::mouseClick(form->ToDateButton, Qt::LeftButton);
        // Enter goes to whichever widget has the focus after the clicks, as it would from the
        // keyboard, or to the form if none has it. The display must follow without a click on
        // "Prikaži".
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Return);
        afterEnter = storedRow(*form, 3);
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Escape);
        // Lets ShowModal return if the form is still open at this point.
        if (form->isVisible())
            form->reject();
    });
    const int result = ShowModal(new TReceptionScheduleForm(nullptr));
    // ShowModal takes over the form given to it and has it deleted later; running the pending
    // deletions now lets the null pointer below confirm that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(result, int(mrCancel));
    // The night from the 12th to the 13th lies outside the default week, so this row can only come
    // from the display that Enter started.
    QCOMPARE(afterEnter, ".....YYY.............");
    QVERIFY(shown.isNull());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::typedBounds_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("shownFrom"); // empty: refused with the form's message
    QTest::addColumn<QString>("shownTo");
    QTest::newRow("dd.mm.yyyy") << "11.03.2024" << "17.03.2024" << "11.03.2024" << "17.03.2024";
    QTest::newRow("short, with the closing dot") << "1.3.2024." << "3.3.2024" << "01.03.2024" << "03.03.2024";
    QTest::newRow("as the database writes it") << "2024-03-11" << "17.03.2024" << "11.03.2024" << "17.03.2024";
    QTest::newRow("no such day") << "31.02.2024" << "17.03.2024" << "" << "";
    // The first bound is valid here and only the second is not, which shows that the period is
    // refused as a whole.
    QTest::newRow("not a date") << "11.03.2024" << "sutra" << "" << "";
    QTest::newRow("empty") << "" << "17.03.2024" << "" << "";
}

// A typed period is shown on Enter; a text that names no day gets the form's message and
// leaves the display as it was.
void TestSchedule::typedBounds()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, shownFrom);
    QFETCH(QString, shownTo);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays({"R|2024-03-05 14:00|2024-03-07 10:00", "A|2024-03-12 14:00|2024-03-13 10:00"});
    auto form = openSchedule();
    TDialogSeam::SetMessageAnswer(mrOk);
    typeBound(form->FromDateEdit, from);
    typeBound(form->ToDateEdit, to);
    // Enter in the field reaches the form's default button, so both typed texts are read together.
    QTest::keyClick(form->ToDateEdit, Qt::Key_Return);
    if (shownFrom.isEmpty()) {
        QCOMPARE(TDialogSeam::Messages().size(), 1);
        QCOMPARE(TDialogSeam::Messages().at(0).text, "Neispravni datumi.");
        QCOMPARE(TDialogSeam::Messages().at(0).type, mtError);
        // FromDate still gives the Monday, even in the row whose typed first day was valid:
        // neither bound is taken over until both can be read.
        QCOMPARE(form->FromDate(), QDateTime(kMonday, QTime(0, 0)));
        QCOMPARE(form->ScheduleZCSG->Cells(1, 0), "04.03.2024");
        QCOMPARE(storedRow(*form, 3), ".....YYYYYY..........");
    } else {
        QCOMPARE(TDialogSeam::Messages().size(), 0);
        QCOMPARE(form->FromDateEdit->text(), shownFrom);
        QCOMPARE(form->ToDateEdit->text(), shownTo);
        QCOMPARE(form->ScheduleZCSG->Cells(1, 0), shownFrom);
        const QDate first = QDate::fromString(shownFrom, "dd.MM.yyyy");
        QCOMPARE(form->FromDate(), QDateTime(first, QTime(0, 0)));
        // Both bounds count as days: 1 to 3 March gives 3 days and 10 columns, 11 to 17 March
        // gives 22.
        QCOMPARE(form->ScheduleZCSG->ColCount(), 3 * int(first.daysTo(QDate::fromString(shownTo, "dd.MM.yyyy")) + 1) + 1);
        // Only the rows showing that week have the accommodation in view. The three-day period has
        // fewer columns than storedRow reads by default.
        if (first == QDate(2024, 3, 11))
            QCOMPARE(storedRow(*form, 3), ".....RRR.............");
    }
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::pickerOpensAtTheFieldsDay()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = openSchedule();
    QList<QDate> offered;
    TDialogSeam::SetPickerAnswer([&](TPickerKind, QDateTime &value) {
        offered << value.date();
        return false;
    });
    // Typed but not shown yet: the picker has to start from the text in the field and not from the
    // period on display. That the 15th is later than the last day does not matter at this stage.
    typeBound(form->FromDateEdit, "15.3.2024");
    form->FromDateButton->click();
    form->ToDateButton->click(); // its field holds the week's Sunday
    QCOMPARE(offered, (QList<QDate>{QDate(2024, 3, 15), QDate(2024, 3, 10)}));
    QCOMPARE(desk.errors.messages, QStringList());
}

// Maximised on a screen 1280 pixels wide, a month of a thousand rooms needs no sideways
// scrolling, and its dates and room numbers can still be read.
void TestSchedule::monthOfAThousandRoomsFitsTheScreen()
{
    OPEN_TEST_DATABASE(db);
    QStringList numbers;
    // Ten floors of a hundred rooms, 1001 to 1100 up to 10001 to 10100, so the last floor has
    // numbers of five digits.
    for (int floor = 1; floor <= 10; ++floor)
        for (int n = 1; n <= 100; ++n)
            numbers << QString::number(floor * 1000 + n);
    TZConnection &connection = db.connection();
    ReceptionFixture fx(connection);
    {
        // One transaction for the thousand inserts spares a commit per room.
        TTransaction tx(connection);
        for (const QString &n : std::as_const(numbers))
            fx.addRoom(n);
        tx.Commit();
    }
    SetNow(kWednesday);
    // No Desk is used here, so the clock is released by this guard, also when a QCOMPARE returns
    // early.
    const auto resetNow = qScopeGuard([] { SetNow({}); });
    SeamScope seam;
    TReceptionScheduleForm form(nullptr);
    form.resize(1280, 1000);
    form.show();
    typeBound(form.FromDateEdit, "01.03.2024");
    typeBound(form.ToDateEdit, "31.03.2024");
    form.ShowButton->click();
    QCoreApplication::processEvents();
    // A second pass takes care of events posted during the first, so the widths measured below are
    // the settled ones.
    QCoreApplication::processEvents();
    TZColorStringGrid &grid = *form.ScheduleZCSG;
    // 31 days of 3 hours and the room column make 94; the thousand rooms have two header rows
    // above them.
    QCOMPARE(grid.ColCount(), 94);
    QCOMPARE(grid.RowCount(), 1002);
    QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
    QVERIFY(grid.verticalScrollBar()->maximum() > 0);
    int columns = 0;
    // The scroll bar alone could be at 0 for other reasons, so the widths are added up too, with
    // one grid line per column, and compared with the viewport, which excludes the vertical scroll
    // bar.
    for (int c = 0; c < grid.ColCount(); ++c)
        columns += grid.ColWidths(c) + TZColorStringGrid::GridLineWidth;
    QVERIFY2(columns <= grid.viewport()->width(), qPrintable(QString("%1 > %2").arg(columns).arg(grid.viewport()->width())));
    // Readable: hours at least 10 pixels, each day's header and each room number whole.
    const QFontMetrics bold(grid.FixedCellStyle.Font);
    // The width a merged date has: three columns and the two lines between them. Columns of 10
    // pixels would give 3 * 11 - 1 = 32.
    const int day = 3 * (grid.ColWidths(1) + 1) - 1;
    QVERIFY(grid.ColWidths(1) >= 10);
    // The year is left out when the columns are narrow; with a week on display the same cell reads
    // "04.03.2024".
    QCOMPARE(grid.Cells(1, 0), "01.03.");
    QCOMPARE(grid.Cells(1, 1), ""); // no room for "10h": the legend names the hours
    QVERIFY(form.LegendHours->isVisible());
    QVERIFY(bold.horizontalAdvance(grid.Cells(1, 0)) <= day);
    // A number from the top floor stands for the widest ones, since it has five digits where most
    // have four.
    QVERIFY(bold.horizontalAdvance("10010") <= grid.ColWidths(0));
    QStringList firstRooms;
    for (int r = 2; r < 5; ++r)
        firstRooms << grid.Cells(0, r);
    // Plain text order would put 10001 before 1001, so these three also show that the rooms are
    // not sorted that way.
    QCOMPARE(firstRooms, (QStringList{"1001", "1002", "1003"}));
}

void TestSchedule::legend()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = openSchedule();
    QVERIFY(form->LegendReservation->isVisible());
    QVERIFY(form->LegendAccommodation->isVisible());
    // The legend must name the same colours that paintedRow looks for: #ffff00 is its yellow and
    // #ff0000 its red.
    QVERIFY(form->LegendReservation->text().contains("#ffff00") && form->LegendReservation->text().contains("Rezervacija"));
    QVERIFY(form->LegendAccommodation->text().contains("#ff0000") && form->LegendAccommodation->text().contains("Smeštaj"));
    QCOMPARE(form->LegendHours->text(), "Dan: 10h | 12h | 14h");
}

void TestSchedule::doubleClickOnAStayEditsIt_data()
{
    QTest::addColumn<bool>("inTheList");
    QTest::newRow("shown in the list") << true;
    QTest::newRow("not in the list") << false;
}

// The editor opens on the document that fills the cell; what it stores shows at once.
void TestSchedule::doubleClickOnAStayEditsIt()
{
    QFETCH(bool, inTheList);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // The stay in room 101 comes first, so an editor that merely opened on the first document
    // would show "1/24".
    desk.addStays({"A|2024-03-04 14:00|2024-03-05 10:00|101", "R|2024-03-05 14:00|2024-03-07 10:00"});
    TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
    // With the list open the document is already among its rows; otherwise the double click has to
    // bring it in by itself.
    if (inTheList)
        documents.Open();
    auto form = openSchedule();
    QCOMPARE(storedRow(*form, 3), ".....YYYYYY..........");
    QString edited;
    TDialogSeam::SetPickerAnswer(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *editor = qobject_cast<TReceptionDetailForm *>(dialog);
        QVERIFY(editor);
        // Read while the editor is open, when the dataset stands on the document being edited.
        edited = ReceptionDM->ReceptionDocumentZQnumber->AsString();
        QTest::mouseClick(editor->DepartureDateButton, Qt::LeftButton);
        QTest::mouseClick(editor->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    doubleClickCell(*form, 7, 3); // Wednesday 10h of room 102
    QCOMPARE(edited, "2/24");
    // No "Prikaži" is pressed: closing the editor refreshes the schedule. Leaving on the 9th in
    // place of the 7th adds two nights, six cells more.
    QCOMPARE(storedRow(*form, 3), ".....YYYYYYYYYYYY....");
    QCOMPARE(paintedRow(*form, 3), ".....YYYYYYYYYYYY....");
    // The dataset ends open and out of edit mode in both rows, including the one where it was
    // closed at the start.
    QCOMPARE(documents.State(), TDataSetState::Browse);
    QCOMPARE(desk.errors.messages, QStringList());
}

// An empty cell begins a reservation of its room, from that day at 14:00 to the next at 10:00;
// the room is added once the reservation is stored, and the schedule shows it.
void TestSchedule::doubleClickOnAFreeCellBeginsAReservation()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = openSchedule();
    QVariantList begun;
    QStringList shown;
    // The hook is entered twice, the second time from within the first: the click on PartnerButton
    // opens the visitor form before it returns. The order in shown follows from that.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        shown << dialog->metaObject()->className();
        if (auto *editor = qobject_cast<TReceptionDetailForm *>(dialog)) {
            TReceptionDM &dm = *ReceptionDM;
            // Taken before anything is clicked, so these are the values the double click itself
            // put in. The item count of 0 shows that the room is not yet attached while the
            // reservation is still being inserted.
            begun << int(dm.ReceptionDocumentZQ->State()) << dm.ReceptionDocumentZQreceptiondocumenttype->AsString()
                  << dm.ReceptionDocumentZQarrivaldate->AsDateTime() << dm.ReceptionDocumentZQdeparturedate->AsDateTime()
                  << dm.ReceptionDocumentItemZQ->RecordCount();
            QTest::mouseClick(editor->PartnerButton, Qt::LeftButton);
            QTest::mouseClick(editor->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        } else if (auto *visitors = qobject_cast<TReceptionVisitorForm *>(dialog)) {
            // The fixture has a single visitor, so accepting the form without selecting picks that
            // one.
            QTest::mouseClick(visitors->OKButton, Qt::LeftButton);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    // Column 5 is the second hour of Tuesday. The hour clicked plays no part in the times: the
    // arrival is still 14:00.
    doubleClickCell(*form, 5, 4); // Tuesday 12h of room 103
    QCOMPARE(shown, (QStringList{"TReceptionDetailForm", "TReceptionVisitorForm"}));
    QCOMPARE(begun, (QVariantList{int(TDataSetState::Insert), "R", QDateTime(QDate(2024, 3, 5), QTime(14, 0)),
                                  QDateTime(QDate(2024, 3, 6), QTime(10, 0)), 0}));
    // Read straight from the database, so the check covers what was stored and not what the
    // datasets hold. The join returns a row per attached room, so a room added twice would give a
    // second row.
    QSqlQuery stored = db.connection().exec(
        "SELECT rd.receptiondocumenttype, rd.arrivaldate, rd.departuredate, rdi.receptionroomid, rd.receptionvisitorid "
        "FROM receptiondocument rd JOIN receptiondocumentitem rdi ON rdi.receptiondocumentid = rd.receptiondocumentid");
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), "R");
    QCOMPARE(stored.value(1).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    QCOMPARE(stored.value(2).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    QCOMPARE(stored.value(3).toLongLong(), desk.rooms.value("103"));
    QCOMPARE(stored.value(4).toLongLong(), desk.visitor);
    QVERIFY(!stored.next()); // one document, its room once
    QCOMPARE(storedRow(*form, 4), ".....YYY.............");
    QCOMPARE(storedRow(*form, 3), kEmptyRow);
    QCOMPARE(desk.errors.messages, QStringList());
}


void TestSchedule::longStaysAroundThePeriod_data()
{
    QTest::addColumn<QStringList>("stays");
    QTest::addColumn<QString>("room101"); // Monday 10h ... Sunday 14h
    QTest::addColumn<QString>("room102");
    // The long stay elsewhere sets the bound; the short ones decide the room's cells.
    //                                                                          Mo Tu We Th Fr Sa Su
    QTest::newRow("short stays beside a longer one in another room")
        << QStringList{"A|2022-01-01 14:00|2024-01-01 10:00|101", "R|2024-03-01 14:00|2024-03-05 10:00",
                       "A|2024-03-09 14:00|2024-03-12 10:00"}
        << kEmptyRow << "YYYYY............RRR.";
    // The longest stay is the later one; the earlier, shorter one runs furthest back.
    QTest::newRow("the stay reaching furthest back is not the longest")
        << QStringList{"A|2024-02-20 14:00|2024-03-05 10:00", "R|2024-03-06 14:00|2024-04-30 10:00|101"}
        << "........YYYYYYYYYYYY." << "RRRRR................";
}

// Stays of any length in two rooms, shown as the reading without a bound showed them.
void TestSchedule::longStaysAroundThePeriod()
{
    QFETCH(QStringList, stays);
    QFETCH(QString, room101);
    QFETCH(QString, room102);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays(stays);
    auto form = openSchedule();
    // Compared as one list, so that a failure covers both rooms, stored and painted, in a single
    // check.
    QCOMPARE(QStringList({storedRow(*form, 2), paintedRow(*form, 2), storedRow(*form, 3), paintedRow(*form, 3)}),
             QStringList({room101, room101, room102, room102}));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::longerStayStoredAfterTheScheduleOpened_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("room102");
    // Before: a short stay Friday to Saturday, the week's only document.
    //                                                                  Mo Tu We Th Fr Sa Su
    QTest::newRow("a long stay added")
        << "INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
           "VALUES ('9/24', 'A', '2023-01-01 14:00:00', '2024-03-06 10:00:00')"
        << "RRRRRRRR......YYY....";
    QTest::newRow("the short stay's arrival moved a year back")
        << "UPDATE receptiondocument SET arrivaldate = '2023-03-01 14:00:00' WHERE number = '1/24'" << "YYYYYYYYYYYYYYYYY....";
    QTest::newRow("the short stay's departure moved a year on")
        << "UPDATE receptiondocument SET departuredate = '2025-03-01 10:00:00' WHERE number = '1/24'"
        << "..............YYYYYY.";
}

// The schedule stays open while another desk stores a longer stay: the next "Prikaži" shows it.
void TestSchedule::longerStayStoredAfterTheScheduleOpened()
{
    QFETCH(QString, change);
    QFETCH(QString, room102);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addStays({"R|2024-03-08 14:00|2024-03-09 10:00"});
    auto form = openSchedule();
    QCOMPARE(storedRow(*form, 3), "..............YYY....");
    // A second connection changes the database by plain SQL, so the open form hears nothing of it
    // and must look up the longest stay again for the next display.
    auto other = db.openSecond();
    DB_VERIFY(other->exec(change));
    // Attaches room 102 to the added document. In the rows that only update, no document has this
    // number and the statement inserts nothing, so it can run for all of them.
    DB_VERIFY(other->exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) "
                          "SELECT receptiondocumentid, ? FROM receptiondocument WHERE number = '9/24'",
                          {desk.rooms.value("102")}));
    form->ShowButton->click();
    QCOMPARE(storedRow(*form, 3), room102);
    QCOMPARE(paintedRow(*form, 3), room102);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestSchedule::boundedStatementReadsTheSameRows_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("before every stay") << QDate(2019, 1, 1) << QDate(2019, 1, 31);
    QTest::newRow("inside the long stay only") << QDate(2021, 6, 1) << QDate(2021, 6, 30);
    QTest::newRow("the long stay's last days") << QDate(2023, 12, 25) << QDate(2024, 1, 7);
    // The long stay departs at 00:00 on this day, exactly on the edge of the period; the next row
    // moves one day further.
    QTest::newRow("from the day the long stay leaves") << QDate(2024, 1, 1) << QDate(2024, 1, 31);
    QTest::newRow("the day after it leaves") << QDate(2024, 1, 2) << QDate(2024, 1, 2);
    QTest::newRow("a week of short stays") << QDate(2024, 3, 4) << QDate(2024, 3, 10);
    QTest::newRow("a year across all of them") << QDate(2023, 7, 1) << QDate(2024, 6, 30);
    QTest::newRow("after every stay") << QDate(2030, 1, 1) << QDate(2030, 12, 31);
}

// The statement bounded by the longest stay returns exactly the rows of the one without it.
void TestSchedule::boundedStatementReadsTheSameRows()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Chosen for the edges: a stay of four years that sets the bound, one of a single minute,
    // arrivals and departures on midnight, one of no length and one that departs before it
    // arrives.
    desk.addStays({"A|2020-01-01 14:00|2024-01-01 00:00|101", "A|2023-12-31 23:59|2024-01-01 00:00|103",
                   "R|2024-01-01 00:00|2024-01-02 00:00", "R|2024-03-01 14:00|2024-03-05 10:00",
                   "A|2024-03-04 00:00|2024-03-04 00:00|103", "A|2024-03-09 14:00|2024-03-12 10:00",
                   "R|2024-06-30 23:59|2024-07-01 10:00|101", "A|2024-03-06 10:00|2024-03-05 10:00|101"});
    const QDateTime first(from, QTime(0, 0)), last(to, QTime(0, 0));
    const std::optional<qint64> longest = ReceptionLongestStay(db.connection());
    QVERIFY(longest.has_value());
    const QString bounded = TReceptionScheduleForm::ScheduleSql(first, last, longest);
    // Makes sure the bound is really in the statement; without it the comparison below would set
    // two equal statements side by side.
    QVERIFY(bounded.contains("rd.arrivaldate >= '"));
    // Without a third argument the statement has no arrival bound, which makes it the reference
    // for the bounded one.
    QCOMPARE(queryRowsText(db.connection(), bounded), queryRowsText(db.connection(), TReceptionScheduleForm::ScheduleSql(first, last)));
}

void TestSchedule::longestStayIsNeverBelowAStoredOne_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<qint64>("longest"); // seconds; -1: none known
    const QString add = "INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) VALUES ";
    QTest::newRow("no documents") << QStringList{} << qint64(-1);
    QTest::newRow("one stay") << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')"}
                              << qint64(44 * 3600);
    QTest::newRow("a shorter one after it")
        << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')",
                       add + "('2', 'R', '2024-03-01 14:00:00', '2024-03-02 10:00:00')"}
        << qint64(44 * 3600);
    QTest::newRow("several in one statement")
        << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-02 10:00:00'), "
                             "('2', 'A', '2023-03-01 14:00:00', '2024-03-01 14:00:00'), "
                             "('3', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')"}
        << qint64(366 * 86400);
    QTest::newRow("lengthened by its departure")
        << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')",
                       "UPDATE receptiondocument SET departuredate = '2024-03-11 14:00:00'"}
        << qint64(10 * 86400);
    QTest::newRow("lengthened by its arrival")
        << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')",
                       "UPDATE receptiondocument SET arrivaldate = '2024-02-01 10:00:00'"}
        << qint64(31 * 86400);
    // Kept as the longest ever stored: over, never under.
    QTest::newRow("shortened") << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')",
                                              "UPDATE receptiondocument SET departuredate = '2024-03-02 10:00:00'"}
                               << qint64(44 * 3600);
    QTest::newRow("deleted") << QStringList{add + "('1', 'R', '2024-03-01 14:00:00', '2024-03-03 10:00:00')",
                                            "DELETE FROM receptiondocument"}
                             << qint64(44 * 3600);
    // A negative length must not be kept as the longest, since it would move the arrival bound the
    // wrong way.
    QTest::newRow("departing before it arrives")
        << QStringList{add + "('1', 'R', '2024-03-03 14:00:00', '2024-03-01 10:00:00')"} << qint64(-1);
}

// Whatever stores the documents, the longest stay known is at least each one stored.
void TestSchedule::longestStayIsNeverBelowAStoredOne()
{
    QFETCH(QStringList, statements);
    QFETCH(qint64, longest);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // The documents are written by plain SQL, without the application's datasets, so the longest
    // stay has to be kept up for any writer.
    for (const QString &sql : statements)
        DB_VERIFY(db->exec(sql));
    const std::optional<qint64> known = ReceptionLongestStay(db.connection());
    if (longest < 0) {
        // nothing known, or no stay of positive length: the bound reads every document
        QVERIFY(!known || *known == 0);
        return;
    }
    QVERIFY(known.has_value());
    QCOMPARE(*known, longest);
}

// A stay no longer than the longest one stored writes only its own row: the desks of a
// cluster do not meet on the longest stay's row with every booking.
void TestSchedule::shorterStayLeavesTheLongestStayRowAlone()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Almost 60 days, far longer than the two changes measured first, so those have no reason to
    // touch the stored longest stay.
    desk.addStays({"A|2024-01-01 14:00|2024-03-01 10:00"});
    const bool maria = db.isMariaDB();
    // Rows written by this connection so far, from the server's session counters on MariaDB and
    // from total_changes() on SQLite. Both run on, so only differences between two readings mean
    // anything.
    const auto writes = [&] {
        return maria ? db->scalar("SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
                                  "WHERE VARIABLE_NAME IN ('HANDLER_WRITE', 'HANDLER_UPDATE')").toLongLong()
                     : db->scalar("SELECT total_changes()").toLongLong();
    };
    // reading the server's counters writes a temporary table of its own: counted once, taken off
    const qint64 first = writes();
    // With nothing written in between, the difference is what one reading adds to the counter
    // itself; each measurement below subtracts it once.
    const qint64 reading = writes() - first;
    const qint64 before = writes();
    DB_VERIFY(db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, arrivaldate, departuredate) "
                       "VALUES ('2/24', 'R', '2024-03-04 14:00:00', '2024-03-06 10:00:00')"));
    // From 44 to 68 hours: the stay grows but remains below the longest one, so this too must
    // write a single row.
    DB_VERIFY(db->exec("UPDATE receptiondocument SET departuredate = '2024-03-07 10:00:00' WHERE number = '2/24'"));
    QCOMPARE(writes() - before - reading, qint64(2)); // the insert and the update, nothing more
    const qint64 grown = writes();
    DB_VERIFY(db->exec("UPDATE receptiondocument SET departuredate = '2024-09-07 10:00:00' WHERE number = '2/24'"));
    // Now the stay passes the longest one, so its own row and at least one more are written. This
    // also shows that the counter would have noticed such a write above.
    QVERIFY(writes() - grown - reading > 1);
    // Computed in UTC, because the span crosses the change to summer time in many zones and local
    // times could come out an hour short. The result is 187 days less 4 hours.
    QCOMPARE(*ReceptionLongestStay(db.connection()), qint64(QDateTime(QDate(2024, 3, 4), QTime(14, 0), Qt::UTC)
                                                               .secsTo(QDateTime(QDate(2024, 9, 7), QTime(10, 0), Qt::UTC))));
}

MORVANE_UI_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
