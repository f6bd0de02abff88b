// The desk's day in plain values: a day's arrivals, stays in the hotel and departures, the
// free rooms for a period as the availability count finds them, and a stay leaving early.

#include "Clock.h"
#include "MErrors.h"
#include "ReceptionFixture.h"
#include "UiTestMain.h"
#include "data/ReceptionDayListUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "documents/ReceptionDayBoardUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "data/ReceptionBookingUnit.h"
#include "TClientDataSet.h"
#include "UiTestSupport.h"
#include "TDBGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

namespace {

// A time that does not match HH:mm parses to an invalid QTime, and QDateTime then falls back to
// midnight, so a typo here shifts a period instead of failing.
QDateTime at(int day, const char *time)
{
    return QDateTime(QDate(2026, 12, day), QTime::fromString(QLatin1String(time), "HH:mm"));
}

// "number rooms" per row, rows by "; ".
QString listed(const QList<TDayRow> &rows)
{
    // Rows and rooms keep the order they arrived in, so comparing the text also checks sorting. A
    // document without rooms leaves its trailing blank, as in "R-none ".
    QStringList out;
    for (const TDayRow &r : rows)
        out << QStringLiteral("%1 %2").arg(r.Number, r.Rooms.join(QLatin1Char(',')));
    return out.join(QStringLiteral("; "));
}

// The desk's week around Friday 18 December 2026.
struct DeskDay {
    // Held by reference: the fixture has to outlive the desk.
    ReceptionFixture &fx;
    qint64 visitor = 0;
    explicit DeskDay(ReceptionFixture &f) : fx(f)
    {
        visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
        // Added out of number order, so the key order differs from the order the lists should
        // show: S-two holds 102 and 10, and "10,102" cannot come from keys or from insertion.
        const qint64 r101 = fx.addRoom("101"), r102 = fx.addRoom("102"), r10 = fx.addRoom("10"), r9 = fx.addRoom("9");
        // One transaction spans the seven documents, while the visitor and the rooms are stored
        // before it begins.
        TTransaction tx(fx.db);
        fx.addDocument("A", "S-night", at(17, "14:00"), at(19, "10:00"), {r101}, visitor);      // across midnight
        fx.addDocument("R", "R-late", at(18, "23:59"), at(20, "10:00"), {r102}, visitor);       // arrives at 23:59
        fx.addDocument("A", "S-midnight", at(15, "14:00"), at(18, "00:00"), {r9}, visitor);     // departs at 00:00
        fx.addDocument("A", "S-two", at(18, "10:00"), at(21, "10:00"), {r102, r10}, visitor);   // a guest in two rooms
        fx.addDocument("A", "S-gone", at(16, "14:00"), at(18, "11:00"), {r10}, visitor);        // left this morning
        fx.addDocument("R", "R-next", at(19, "00:00"), at(20, "10:00"), {r9}, visitor);         // tomorrow at 00:00
        fx.addDocument("R", "R-none", at(18, "14:00"), at(19, "10:00"), {}, visitor);           // no room yet
        tx.Commit();
    }
};

// "number rooms" per row of a board's list.
QString shown(TClientDataSet &rows)
{
    // Walks the dataset from its first row and leaves it at the end, so the board's current row is
    // no longer the one it had before the call.
    QStringList out;
    for (rows.First(); !rows.Eof(); rows.Next())
        out << QStringLiteral("%1 %2").arg(rows.FieldByName("number").AsString(), rows.FieldByName("rooms").AsString());
    return out.join(QStringLiteral("; "));
}

// Answers every box with answer and forgets what was asked when the test ends.
struct Answering {
    explicit Answering(int answer) { TDialogSeam::SetMessageAnswer(answer); }
    // Runs on leaving the scope, also when a failed QCOMPARE returns early, so a canned answer
    // cannot reach the next test.
    ~Answering() { TDialogSeam::Reset(); }
};

} // namespace

// QtTest pairs a slot with the slot of the same name ending in _data and runs it once per row
// there. The rows of initTestCase_data are global, so these runs repeat for each backend,
// including the tests that have no table of their own.
class TestDayList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    // Runs after each data row, failed ones too, so that a moment set by one test is not still the
    // clock's in the next.
    void cleanup() { SetNow({}); }
    void dayLists_data();
    void dayLists();
    void freeRoomsAreTheRoomsTheCountFindsFree_data();
    void freeRoomsAreTheRoomsTheCountFindsFree();
    void freeRoomsFilterByCapacityAndAttribute_data();
    void freeRoomsFilterByCapacityAndAttribute();
    void freeRoomsRefuseAPeriodTheCountCannotAnswer_data();
    void freeRoomsRefuseAPeriodTheCountCannotAnswer();
    void checkOut_data();
    void checkOut();
    void boardChecksAReservationIn_data();
    void boardChecksAReservationIn();
    void boardChecksAStayOut_data();
    void boardChecksAStayOut();
    void boardTabsCountTheirRowsAndPrintTitles();
    void finderReservesTheChosenRoomForThePeriod();
    void roomPickerTakesARoomFromTheFinder();
};

void TestDayList::dayLists_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("day");
    // The list travels as int and is cast back in the test, which spares registering the enum with
    // the meta-type system.
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("expected");
    const QDateTime noon = at(18, "12:00");
    const QDate friday(2026, 12, 18);
    // S-two arrived at 10:00 and is still listed at noon, because arrivals go by the day and not
    // by the clock. Stays and reservations both count, a reservation with no room keeps its row,
    // and the order is by arrival time: 10:00, 14:00, 23:59.
    QTest::newRow("arrivals, 23:59 included, both rooms once")
        << noon << friday << int(TDayList::Arrivals) << "S-two 10,102; R-none ; R-late 102";
    // For today the list follows the clock. At 12:00 S-gone (out at 11:00) and S-midnight (out at
    // 00:00) have left, S-two has been in since 10:00, and reservations do not appear.
    QTest::newRow("in the hotel now: across midnight and two rooms; the morning's departures gone")
        << noon << friday << int(TDayList::InHouse) << "S-night 101; S-two 10,102";
    QTest::newRow("in the hotel at 10:30, before one left") << at(18, "10:30") << friday << int(TDayList::InHouse)
                                                            << "S-gone 10; S-night 101; S-two 10,102";
    // S-midnight leaves at 18 December 00:00, which belongs to the 18th and not to the end of the
    // 17th.
    QTest::newRow("departures: 00:00 is the day's") << noon << friday << int(TDayList::Departures) << "S-midnight 9; S-gone 10";
    // For a day other than today the clock plays no part: whoever sleeps over into the next day is
    // listed. S-midnight ends exactly at the midnight closing the 17th and so is out, while
    // S-night, in since 14:00, is listed.
    QTest::newRow("another day's hotel is its night") << noon << QDate(2026, 12, 17) << int(TDayList::InHouse)
                                                     << "S-gone 10; S-night 101";
    QTest::newRow("the night of the day before the 00:00 departure")
        << noon << QDate(2026, 12, 16) << int(TDayList::InHouse) << "S-midnight 9; S-gone 10";
    QTest::newRow("tomorrow's arrivals begin at 00:00") << noon << QDate(2026, 12, 19) << int(TDayList::Arrivals) << "R-next 9";
    // R-none also ends on the 19th at 10:00 but is a reservation, so it is missing here:
    // departures list stays alone.
    QTest::newRow("tomorrow's departures") << noon << QDate(2026, 12, 19) << int(TDayList::Departures) << "S-night 101";
}

void TestDayList::dayLists()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, day);
    QFETCH(int, list);
    QFETCH(QString, expected);
    // The clock is set before the lists are read, because the list of guests in the hotel depends
    // on whether the day asked for is today.
    SetNow(now);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    DB_VERIFY(DeskDay desk(fx));
    QList<TDayRow> rows;
    DB_VERIFY(rows = DayList(db.connection(), TDayList(list), day));
    QCOMPARE(listed(rows), expected);
    // The comment is checked against the row's own number, so a text joined to the wrong document
    // would show.
    for (const TDayRow &r : rows) {
        QCOMPARE(r.Visitor, QStringLiteral("Petar Šobić"));
        QCOMPARE(r.Comment, QStringLiteral("note ") + r.Number);
    }
}

void TestDayList::freeRoomsAreTheRoomsTheCountFindsFree_data()
{
    QTest::addColumn<quint32>("seed");
    // The seeds are fixed so that a failing run can be repeated with the same bookings and the
    // same requests.
    QTest::newRow("seed 1") << 20261218u;
    QTest::newRow("seed 2") << 424242u;
}

// The finder's one grouped statement against the booking's own count, room by room, on random
// bookings: the same rooms, in natural number order.
void TestDayList::freeRoomsAreTheRoomsTheCountFindsFree()
{
    QFETCH(quint32, seed);
    SetNow(at(18, "12:00"));
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    QRandomGenerator random(seed);
    // Few instants, so that touching, identical and nested periods come up often.
    const auto instant = [&random] { return QDateTime(QDate(2026, 12, 1 + random.bounded(20)), QTime(6 * random.bounded(4), 0)); };
    QList<qint64> rooms;
    for (const char *number : {"1", "2", "10", "11", "101", "102", "201", "A3"})
        rooms << fx.addRoom(QLatin1String(number));
    // Key 0 belongs to none of the documents added below, so a request may also be made on behalf
    // of no stored document.
    QList<qint64> documents{0};
    const auto store = [&] {
        TTransaction tx(db.connection());
        for (int i = 0; i < 40; ++i) {
            // Lengths run from 0 to 48 hours in steps of 6, so a period whose departure equals its
            // arrival occurs as well.
            const QDateTime a = instant(), d = a.addSecs(6 * 3600 * random.bounded(9));
            QList<qint64> held;
            // Draws none, one or two rooms. The same room can be drawn twice, which gives a
            // document that holds it in two items; the finder must still agree with the count.
            for (int n = random.bounded(3); n > 0; --n)
                held << rooms[random.bounded(rooms.size())];
            documents << fx.addDocument(random.bounded(2) ? "R" : "A", QString::number(i), a, d, held);
        }
        tx.Commit();
    };
    DB_VERIFY(store());
    int someFree = 0, someTaken = 0;
    for (int i = 0; i < 60; ++i) {
        TFreeRoomRequest request;
        request.Arrival = instant();
        request.Departure = request.Arrival.addSecs(6 * 3600 * random.bounded(9));
        request.DocumentType = random.bounded(2) ? QStringLiteral("R") : QStringLiteral("A");
        // Key and type are drawn independently, so the document left out of the search is
        // sometimes of the type asked for and sometimes of the other.
        request.DocumentKey = qint32(documents[random.bounded(documents.size())]);
        QList<qint32> expected;
        for (qint64 room : rooms) { // rooms were added in natural order
            // Starts at -1 so that a count that was never assigned cannot be taken for a free
            // room.
            int count = -1;
            DB_VERIFY(count = CountRoomConflicts(db.connection(), request.DocumentKey, request.DocumentType, request.Arrival,
                                                 request.Departure, qint32(room)));
            if (count == 0)
                expected << qint32(room);
        }
        QList<qint32> found;
        DB_VERIFY(found = FreeRooms(db.connection(), request));
        // Comparing lists checks the order too: the expected keys follow the order the rooms were
        // added in, with "2" before "10" and "A3" last.
        QCOMPARE(found, expected);
        // Adds 1 for a true condition. A request with some rooms free and some taken counts in
        // both sums.
        someFree += !found.isEmpty();
        someTaken += found.size() < rooms.size();
    }
    // Without this the comparison could pass on nothing but empty or full lists. More than 5 of
    // the 60 requests must find a free room, and more than 5 must find one taken.
    QVERIFY2(someFree > 5 && someTaken > 5, "the random periods should mix free and taken rooms");
}

void TestDayList::freeRoomsFilterByCapacityAndAttribute_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("expected");
    // Room 3 is missing from all the expected lists. It has four beds and the value "more", so it
    // would pass most of the filters, but a reservation holds it during the period.
    QTest::newRow("any") << 0 << "" << QStringList{"2", "10", "101"};
    QTest::newRow("for three") << 3 << "" << QStringList{"10", "101"};
    QTest::newRow("for four") << 4 << "" << QStringList{"101"};
    // The text may be a part of the value and case is ignored: it finds "more" in room 101 and
    // "more, popust 50%" in room 2.
    QTest::newRow("an attribute's value, any case") << 0 << "MORE" << QStringList{"2", "101"};
    QTest::newRow("an attribute's name") << 0 << "balkon" << QStringList{"10"};
    // Both conditions must hold: room 10 has three beds but not the value, room 2 has the value
    // but two beds, and room 101 has both.
    QTest::newRow("both") << 3 << "more" << QStringList{"101"};
    QTest::newRow("a wildcard is typed text") << 0 << "50%" << QStringList{"2"};
    QTest::newRow("blanks alone ask nothing") << 0 << "  " << QStringList{"2", "10", "101"};
}

void TestDayList::freeRoomsFilterByCapacityAndAttribute()
{
    QFETCH(int, capacity);
    QFETCH(QString, attribute);
    QFETCH(QStringList, expected);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // Adds a room, then writes its beds and one attribute with plain SQL. The names pass through
    // fromUtf8 so that text beyond ASCII would also survive.
    const auto room = [&](const char *number, int beds, const char *name, const char *value) {
        const qint64 key = fx.addRoom(QLatin1String(number));
        db->exec("UPDATE receptionroom SET defaultcapacity = ? WHERE receptionroomid = ?", {beds, key});
        db->exec("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) VALUES (?, ?, ?)",
                 {key, QString::fromUtf8(name), QString::fromUtf8(value)});
        return key;
    };
    QStringList found;
    // Setup and search share one lambda so that a single DB_VERIFY covers the database calls of
    // both.
    const auto find = [&] {
        // The rooms are added as 101, 10, 2 and expected as 2, 10, 101, so the order has to come
        // from the number and not from the key.
        room("101", 4, "Pogled", "more");
        room("10", 3, "Balkon", "da");
        room("2", 2, "Pogled", "more, popust 50%");
        const qint64 taken = room("3", 4, "Pogled", "more");
        // Held from the 18th at 14:00 to the 20th at 10:00, which overlaps the search that starts
        // on the 19th at 14:00.
        fx.addDocument("R", "1", at(18, "14:00"), at(20, "10:00"), {taken});
        TFreeRoomRequest request;
        request.Arrival = at(19, "14:00");
        request.Departure = at(21, "10:00");
        request.MinimumCapacity = capacity;
        request.Attribute = attribute;
        TZQuery query;
        // This test reads the opened query row by row, the form in which a grid can show it, while
        // the comparison with the count uses the list of keys from FreeRooms.
        OpenFreeRooms(query, db.connection(), request);
        for (query.First(); !query.Eof(); query.Next())
            found << query.FieldByName("number").AsString();
    };
    DB_VERIFY(find());
    QCOMPARE(found, expected);
}

void TestDayList::freeRoomsRefuseAPeriodTheCountCannotAnswer_data()
{
    QTest::addColumn<QDateTime>("arrival");
    QTest::addColumn<QDateTime>("departure");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message"); // empty: answered
    QTest::newRow("departure a minute before the arrival")
        << at(19, "14:00") << at(19, "13:59") << "R" << QString::fromUtf8(_FREE_ROOMS_DATES_ERR);
    // The limit case: a departure equal to the arrival is accepted and answered, while one minute
    // less is refused in the row above.
    QTest::newRow("departure at the arrival") << at(19, "14:00") << at(19, "14:00") << "R" << QString();
    QTest::newRow("no departure") << at(19, "14:00") << QDateTime() << "A" << QString::fromUtf8(_FREE_ROOMS_NO_DATES_ERR);
    // The type carries a quote and must come back unchanged in the message, refused before it gets
    // near a statement.
    QTest::newRow("no document type") << at(19, "14:00") << at(20, "10:00") << "X'" << QStringLiteral("Nepoznata vrsta dokumenta: X'.");
}

void TestDayList::freeRoomsRefuseAPeriodTheCountCannotAnswer()
{
    QFETCH(QDateTime, arrival);
    QFETCH(QDateTime, departure);
    QFETCH(QString, type);
    QFETCH(QString, message);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addRoom("101");
    TFreeRoomRequest request;
    request.Arrival = arrival;
    request.Departure = departure;
    request.DocumentType = type;
    // Taken after the fixture has stored its room, since those statements count as well. Equality
    // later shows that the refusal ran none.
    const quint64 before = db->statementsRun();
    try {
        const QList<qint32> free = FreeRooms(db.connection(), request);
        // Reached when nothing was thrown, which is right only for the row with an empty message.
        // In that row a thrown error fails on the message comparison below instead.
        QVERIFY2(message.isEmpty(), "refused");
        // The single room is free because no document was added.
        QCOMPARE(free.size(), 1);
    } catch (const EValidationError &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(db->statementsRun(), before); // refused before the database is asked
    }
}

void TestDayList::checkOut_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("early");
    QTest::newRow("a day early") << at(19, "09:00") << true;
    // Leaving exactly at the planned departure is not early; the comparison is strict.
    QTest::newRow("at the planned moment") << at(20, "10:00") << false;
}

void TestDayList::checkOut()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, early);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("101");
    const qint64 stay = fx.addDocument("A", "1", at(18, "14:00"), at(20, "10:00"), {room});
    // Same number, room and period as the stay. On the 20th it would show as a second "1 101" if
    // departures listed reservations.
    const qint64 reservation = fx.addDocument("R", "1", at(18, "14:00"), at(20, "10:00"), {room});
    QCOMPARE(LeavesEarly(at(20, "10:00"), now), early);
    bool done = false;
    // The moment is passed in as an argument; the clock is set afterwards, for reading the list.
    DB_VERIFY(done = CheckOutStay(db.connection(), qint32(stay), now));
    QVERIFY(done);
    SetNow(now);
    // The day is that of the actual leaving: in the early case the stay moves from the 20th to the
    // 19th and its departure becomes 09:00.
    const QList<TDayRow> leaving = DayList(db.connection(), TDayList::Departures, now.date());
    QCOMPARE(listed(leaving), QStringLiteral("1 101"));
    QCOMPARE(leaving.first().Departure, now);
    // a reservation is no stay, a stay another desk deleted is gone, neither changes
    DB_VERIFY(done = CheckOutStay(db.connection(), qint32(reservation), now));
    QVERIFY(!done);
    // With the row gone, check-out has to answer false and not raise an error.
    DB_VERIFY(db->exec("DELETE FROM receptiondocument WHERE receptiondocumentid = ?", {stay}));
    DB_VERIFY(done = CheckOutStay(db.connection(), qint32(stay), now));
    QVERIFY(!done);
}

void TestDayList::boardChecksAReservationIn_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("takenMeanwhile");
    QTest::addColumn<int>("asked");          // questions and messages shown
    QTest::addColumn<QString>("message");    // the last of them
    QTest::addColumn<QDateTime>("arrival");  // the stay's; invalid: no stay
    QTest::addColumn<QString>("inHouse");
    const QString early = QString::fromUtf8(_DAY_EARLY_ARRIVAL_ASK).arg("18.12.2026 12:00", "18.12.2026 14:00");
    // Yes writes the current moment as the arrival, so at 12:00 the guest is in the hotel at once.
    QTest::newRow("early guest, arrival now") << at(18, "12:00") << int(mrYes) << false << 1 << early << at(18, "12:00") << "001/26 101";
    // No still makes the stay but keeps 14:00. At 12:00 that lies ahead, so the list of guests in
    // the hotel remains empty.
    QTest::newRow("early guest, the planned arrival kept") << at(18, "12:00") << int(mrNo) << false << 1 << early << at(18, "14:00") << "";
    // Cancel leaves no stay behind; the invalid date tells the test to expect none.
    QTest::newRow("early guest, cancelled") << at(18, "12:00") << int(mrCancel) << false << 1 << early << QDateTime() << "";
    QTest::newRow("on time, nothing asked") << at(18, "14:00") << int(mrYes) << false << 0 << "" << at(18, "14:00") << "001/26 101";
    // A late arrival is asked about with the same text as an early one; just the exact planned
    // moment passes without a question.
    QTest::newRow("late guest") << at(18, "22:30") << int(mrYes) << false << 1
                                << QString::fromUtf8(_DAY_EARLY_ARRIVAL_ASK).arg("18.12.2026 22:30", "18.12.2026 14:00")
                                << at(18, "22:30") << "001/26 101";
    // The answer has no effect here: the one box shown is the refusal, and the guest in the hotel
    // is the other desk's.
    QTest::newRow("room taken meanwhile by another desk")
        << at(18, "14:00") << int(mrYes) << true << 1 << QString::fromUtf8(_ROOM_DATE_ERR) << QDateTime() << "other 101";
}

// "Prijavi" on a reservation: the stay it becomes, with the arrival asked about, or the room
// refusal with nothing copied.
void TestDayList::boardChecksAReservationIn()
{
    QFETCH(QDateTime, now);
    QFETCH(int, answer);
    QFETCH(bool, takenMeanwhile);
    QFETCH(int, asked);
    QFETCH(QString, message);
    QFETCH(QDateTime, arrival);
    QFETCH(QString, inHouse);
    SetNow(now);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    const qint64 room = fx.addRoom("101");
    const qint64 reservation = fx.addDocument("R", "001/26", at(18, "14:00"), at(20, "10:00"), {room}, visitor);
    // Created after the data and the clock are ready, because the board has read its lists by the
    // time the constructor returns.
    TReceptionDayBoardForm board(nullptr);
    QCOMPARE(shown(*board.ArrivalsCDS), QStringLiteral("001/26 101"));
    QVERIFY(board.CheckInButton->isEnabled());
    if (takenMeanwhile) { // after the board was read
        // The second connection plays the other desk. Its stay from the 17th to the 19th overlaps
        // the reservation, and the board still shows what it read earlier, so the conflict has to
        // be found at the click.
        std::unique_ptr<TZConnection> other = db.openSecond();
        DB_VERIFY(other->exec("INSERT INTO receptiondocument (number, userid, receptiondocumenttype, receptionvisitorid, "
                              "arrivaldate, departuredate) VALUES ('other', 7, 'A', ?, ?, ?)",
                              {visitor, at(17, "14:00"), at(19, "10:00")}));
        DB_VERIFY(other->exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)",
                              {other->lastInsertId(), room}));
    }
    // Has to be in place before the click, which may ask its question before it returns.
    Answering answers(answer);
    board.CheckInButton->click();
    QCOMPARE(errors.messages, QStringList{});
    const QList<TMessageRequest> boxes = TDialogSeam::Messages();
    QCOMPARE(boxes.size(), asked);
    // The beginning alone is compared, because the room refusal goes on with details that are
    // checked separately below.
    if (asked > 0)
        QVERIFY2(boxes.last().text.startsWith(message), qPrintable(boxes.last().text));
    if (takenMeanwhile) // the room, and who holds it
        QVERIFY2(boxes.last().text.contains("101") && boxes.last().text.contains("other"), qPrintable(boxes.last().text));
    // Leaves the other desk's stay out, so any row here was made by this check-in.
    const QString stays = queryRowsText(db.connection(), QStringLiteral("SELECT number, arrivaldate FROM receptiondocument WHERE "
                                                                        "receptiondocumenttype = 'A' AND number <> 'other'"));
    QCOMPARE(stays.isEmpty(), !arrival.isValid());
    QCOMPARE(shown(*board.InHouseCDS), inHouse);
    // the reservation stays as it was; the stay it became has its rooms
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {reservation}).toInt(), 1);
    if (arrival.isValid()) {
        const QList<TDayRow> arriving = DayList(db.connection(), TDayList::Arrivals, QDate(2026, 12, 18));
        // Searched by type and not taken as the first row, since arrivals can hold reservations
        // too.
        const auto stay = std::find_if(arriving.begin(), arriving.end(), [](const TDayRow &r) { return r.DocumentType == "A"; });
        QVERIFY(stay != arriving.end());
        QCOMPARE(stay->Arrival, arrival);
        QCOMPARE(stay->Departure, at(20, "10:00"));
        QCOMPARE(stay->Rooms, QStringList{"101"});
        QCOMPARE(stay->Visitor, QStringLiteral("Petar Šobić"));
        // The board moves to the list of guests in the hotel when the guest is in it now. With the
        // planned arrival kept this is not checked.
        if (!inHouse.isEmpty())
            QCOMPARE(board.DayTabs->currentWidget(), board.InHouseDBG);
    } else {
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = 'A' AND number <> 'other'").toInt(), 0);
    }
}

void TestDayList::boardChecksAStayOut_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QDateTime>("departure");
    QTest::addColumn<QString>("inHouse");
    QTest::addColumn<QString>("departures");
    // Leaving now ends the stay at 12:00 today, so it moves from the one list to the other. Under
    // No it keeps the 20th, and today's departures stay empty.
    QTest::newRow("Da: leaves now") << int(mrYes) << at(18, "12:00") << "" << "S 101";
    QTest::newRow("Ne: stays") << int(mrNo) << at(20, "10:00") << "S 101" << "";
}

void TestDayList::boardChecksAStayOut()
{
    QFETCH(int, answer);
    QFETCH(QDateTime, departure);
    QFETCH(QString, inHouse);
    QFETCH(QString, departures);
    SetNow(at(18, "12:00"));
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    const qint64 stay = fx.addDocument("A", "S", at(17, "14:00"), at(20, "10:00"), {fx.addRoom("101")});
    TReceptionDayBoardForm board(nullptr);
    // The buttons act on the list of the current tab, so the tab has to be chosen before their
    // state is checked.
    board.DayTabs->setCurrentWidget(board.InHouseDBG);
    QVERIFY(board.CheckOutButton->isEnabled());
    QVERIFY(!board.CheckInButton->isEnabled()); // a stay is in already
    Answering answers(answer);
    board.CheckOutButton->click();
    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    QCOMPARE(TDialogSeam::Messages().first().text, QString::fromUtf8(_DAY_EARLY_DEPARTURE_ASK).arg("20.12.2026 10:00"));
    // No is the default, so a hasty Enter does not end a stay.
    QCOMPARE(TDialogSeam::Messages().first().defaultButton, int(mbNo));
    QCOMPARE(shown(*board.InHouseCDS), inHouse);
    QCOMPARE(shown(*board.DeparturesCDS), departures);
    // Reads the database apart from the board, on the day expected in each case: the 18th after
    // Yes, the 20th after No.
    const QList<TDayRow> rows = DayList(db.connection(), TDayList::Departures, departure.date());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().DocumentKey, qint32(stay));
    QCOMPARE(rows.first().Departure, departure);
    // another day's hotel is its night: nobody leaves it now
    board.SetDay(QDate(2026, 12, 19));
    board.DayTabs->setCurrentWidget(board.InHouseDBG);
    QVERIFY(!board.CheckOutButton->isEnabled());
}

void TestDayList::boardTabsCountTheirRowsAndPrintTitles()
{
    SetNow(at(18, "12:00"));
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    DB_VERIFY(DeskDay desk(fx));
    TReceptionDayBoardForm board(nullptr);
    // The counts are rows and not rooms: S-two holds two rooms and counts once in each list it is
    // in.
    QCOMPARE(board.DayTabs->tabText(0), QStringLiteral("Dolasci (3)"));
    QCOMPARE(board.DayTabs->tabText(1), QStringLiteral("U hotelu (2)"));
    QCOMPARE(board.DayTabs->tabText(2), QStringLiteral("Odlasci (2)"));
    QCOMPARE(board.DayEdit->text(), QStringLiteral("18.12.2026"));
    // Typing changes nothing by itself; the lists follow once the button is clicked. On the 19th
    // R-next is the one arrival.
    board.DayEdit->setText("19.12.2026");
    board.ShowButton->click();
    QCOMPARE(board.DayTabs->tabText(0), QStringLiteral("Dolasci (1)"));
    // each list prints through the Print wizard as its own grid, titled by list and day
    board.DayEdit->setText("18.12.2026");
    board.ShowButton->click();
    for (int tab = 0; tab < 3; ++tab) {
        board.DayTabs->setCurrentIndex(tab);
        board.PrintButton->click();
    }
    // The fixture's console records the print runs, one for each tab, in the order the tabs were
    // visited.
    QCOMPARE(fx.console->runs.size(), 3);
    const QStringList titles{"title:Dolasci 18.12.2026", "title:U hotelu 18.12.2026", "title:Odlasci 18.12.2026"};
    const QList<TDBGrid *> grids{board.ArrivalsDBG, board.InHouseDBG, board.DeparturesDBG};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fx.console->runs[i].second, titles[i]);
        // Compares pointers: the grid being printed must be the tab's own one, not a copy.
        QCOMPARE(fx.console->gridDuringRun[i], grids[i]);
    }
}

// "Rezerviši": a new reservation with the period the list was found for, the visitor picked in
// the editor, the room booked once it is stored; the finder no longer lists the room.
void TestDayList::finderReservesTheChosenRoomForThePeriod()
{
    SetNow(at(18, "12:00"));
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    const qint64 visitor = fx.addVisitor("Petar", "Šobić");
    // Room 10 is stored first, so neither the key order nor a text order would put 2 at the top.
    const qint64 r10 = fx.addRoom("10"), r2 = fx.addRoom("2");
    Q_UNUSED(r10)
    TReceptionFreeRoomsForm finder(nullptr);
    finder.SetPeriod(at(19, "14:00"), at(21, "10:00"));
    QCOMPARE(finder.FreeRoomsZQ->RecordCount(), 2);
    QCOMPARE(finder.FreeRoomsZQ->FieldByName("number").AsString(), QStringLiteral("2")); // natural order
    finder.ArrivalEdit->setText("01.01.2027 14:00"); // typed after the search: the list's period counts
    // Collects the dialogs in the order they open; within this test the name hides the helper
    // function shown.
    QStringList shown;
    // The hook drives each modal dialog. It is entered again while still at work: the click on
    // PartnerButton opens the visitor list, which is answered and closed before the editor's OK is
    // clicked.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        shown << dialog->metaObject()->className();
        if (auto *editor = qobject_cast<TReceptionDetailForm *>(dialog)) {
            QTest::mouseClick(editor->PartnerButton, Qt::LeftButton);
            QTest::mouseClick(editor->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        } else if (auto *visitors = qobject_cast<TReceptionVisitorForm *>(dialog)) {
            QTest::mouseClick(visitors->OKButton, Qt::LeftButton);
        }
        // A dialog that its own OK did not close is rejected, so that the test cannot hang on it.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The hook captures a local list by reference, so it must be removed before that list goes,
    // even when a check returns early. Being declared later, the guard runs first.
    const auto reset = qScopeGuard([] { TDialogSeam::Reset(); });
    finder.ReserveButton->click();
    QCOMPARE(errors.messages.join("|"), QString());
    QCOMPARE(shown, (QStringList{"TReceptionDetailForm", "TReceptionVisitorForm"}));
    // Expects exactly one stored item: a reservation for the visitor picked, with room 2, the row
    // the finder stood on.
    QCOMPARE(queryRowsText(db.connection(), "SELECT rd.receptiondocumenttype, rd.receptionvisitorid, rdi.receptionroomid FROM "
                                            "receptiondocument rd JOIN receptiondocumentitem rdi ON rdi.receptiondocumentid = rd.receptiondocumentid"),
             QStringLiteral("R|%1|%2\n").arg(visitor).arg(r2));
    QList<TDayRow> arriving;
    DB_VERIFY(arriving = DayList(db.connection(), TDayList::Arrivals, QDate(2026, 12, 19)));
    QCOMPARE(arriving.size(), 1);
    QCOMPARE(arriving.first().Arrival, at(19, "14:00"));
    QCOMPARE(arriving.first().Departure, at(21, "10:00"));
    QCOMPARE(finder.FreeRoomsZQ->RecordCount(), 1); // found again for the same period
    QCOMPARE(finder.FreeRoomsZQ->FieldByName("number").AsString(), QStringLiteral("10"));
}

// The editor's room picker, "Samo slobodne": the finder for the document's own type and period;
// the room chosen there is added as any picked room.
void TestDayList::roomPickerTakesARoomFromTheFinder()
{
    SetNow(at(18, "12:00"));
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    const qint64 r1 = fx.addRoom("1"), r2 = fx.addRoom("2"), r3 = fx.addRoom("3");
    // From the 19th at 10:00 to the 20th at 10:00, which overlaps the document's own period
    // beginning on the 19th at 14:00.
    fx.addDocument("R", "other", at(19, "10:00"), at(20, "10:00"), {r1}); // r1 is taken
    fx.addDocument("A", "stay", at(19, "10:00"), at(20, "10:00"), {r2});  // a stay does not count
    const qint64 mine = fx.addDocument("R", "mine", at(19, "14:00"), at(21, "10:00"), {r3}, fx.addVisitor("Ana", "Ilić"));
    TReceptionDM &dm = fx.dm();
    // Narrows the shared document query to this one reservation; the editor created later works on
    // that row, so the query has to be open first.
    dm.ReceptionDocumentZQ->SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(mine)));
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    QStringList offered;
    // Two levels deep: adding a room opens the picker, and its button for free rooms opens the
    // finder, so the hook runs inside itself.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *rooms = qobject_cast<TReceptionRoomForm *>(dialog)) {
            QVERIFY(rooms->FreeOnlyButton->isVisibleTo(rooms));
            QTest::mouseClick(rooms->FreeOnlyButton, Qt::LeftButton);
        } else if (auto *finder = qobject_cast<TReceptionFreeRoomsForm *>(dialog)) {
            QCOMPARE(finder->TypeCombo->currentData().toString(), QStringLiteral("R"));
            QCOMPARE(finder->ArrivalEdit->text(), QStringLiteral("19.12.2026 14:00"));
            TZQuery &free = *finder->FreeRoomsZQ;
            for (free.First(); !free.Eof(); free.Next())
                offered << free.FieldByName("number").AsString();
            // The loop above has left the query at its end. The button takes the current row, so
            // room 2 must be made current again.
            free.Locate("number", "2");
            QTest::mouseClick(finder->ReserveButton, Qt::LeftButton); // "Izaberi"
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    const auto reset = qScopeGuard([] { TDialogSeam::Reset(); });
    {
        // The editor is never run as a dialog and its OK is not clicked, so the room has to be
        // stored without it. The block destroys the editor before the table is read.
        TReceptionDetailForm editor(nullptr);
        editor.AddRoomButton->click();
        QCOMPARE(errors.messages, QStringList{});
        QCOMPARE(offered, (QStringList{"2", "3"})); // its own room 3 does not count against it
    }
    // Room 3 was there before and room 2 has been added beside it, not put in its place.
    QCOMPARE(queryRowsText(db.connection(), QStringLiteral("SELECT receptionroomid FROM receptiondocumentitem WHERE receptiondocumentid = %1 "
                                                           "ORDER BY receptionroomid").arg(mine)),
             QStringLiteral("%1\n%2\n").arg(r2).arg(r3));
}

// Supplies the main function that runs the class. The moc include after it is needed because a
// Q_OBJECT class is declared in this .cpp and not in a header.
MORVANE_UI_TEST_MAIN(TestDayList)
#include "tst_daylist.moc"
