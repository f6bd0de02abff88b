// Whether a room is free: other documents of the same type whose period touches or overlaps
// the current one's hold it; the current document's own rows never count.

#include "Clock.h"
#include "MErrors.h"
#include "ReceptionFixture.h"
#include "data/ReceptionBookingUnit.h"
#include "documents/ReceptionRoomAvailabilityUnit.h"
#include "SqlText.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Index 8 is the character right after HH:mm:ss, so it is '.' when milliseconds follow and the
// terminating zero otherwise. The text must have at least eight characters: "12:00:00.900" takes
// the longer format, "12:00:00" the shorter.
QDateTime at(int day, const char *time)
{
    return QDateTime(QDate(2024, 6, day), QTime::fromString(QLatin1String(time), time[8] == '.' ? "HH:mm:ss.zzz" : "HH:mm:ss"));
}
} // namespace

class TestRoomAvailability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    void conflicts_data();
    void conflicts();
    void ownRowsAndOrphanRowsNeverCount();
    void checkUsesTheUnsavedDatesOfTheCurrentDocument();
    void walkChecksEveryRoomOneStatementEach();
    void documentWithoutRoomsRunsNoStatement_data();
    void documentWithoutRoomsRunsNoStatement();
    void checkRunsInsideTheCallersTransaction();
    void countsAsTheThreeClausesAloneOnRandomBookings_data();
    void countsAsTheThreeClausesAloneOnRandomBookings();
    void invalidDatesAreRefused();
};

void TestRoomAvailability::conflicts_data()
{
    // The other reservation holds room 12 on 10 June from 10:00:00 to 12:00:00.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDateTime>("arrival");
    QTest::addColumn<QDateTime>("departure");
    QTest::addColumn<int>("count");
    // The bounds are inclusive: the other period ends at 12:00:00, which is not before an arrival
    // of 12:00:00, so the room counts as held. One second later, in the next row, it is free.
    QTest::newRow("touching at the end") << "R" << at(10, "12:00:00") << at(10, "14:00:00") << 1;
    QTest::newRow("one second later") << "R" << at(10, "12:00:01") << at(10, "14:00:00") << 0;
    QTest::newRow("touching at the start") << "R" << at(10, "08:00:00") << at(10, "10:00:00") << 1;
    QTest::newRow("ending a second earlier") << "R" << at(10, "08:00:00") << at(10, "09:59:59") << 0;
    QTest::newRow("identical") << "R" << at(10, "10:00:00") << at(10, "12:00:00") << 1;
    // Neither instant of 09:00 to 13:00 lies between 10:00 and 12:00, so this row needs the clause
    // for a booking wholly inside the current period.
    QTest::newRow("other lies inside") << "R" << at(10, "09:00:00") << at(10, "13:00:00") << 1;
    QTest::newRow("current lies inside") << "R" << at(10, "10:30:00") << at(10, "11:30:00") << 1;
    QTest::newRow("accommodation is not checked against reservations") << "A" << at(10, "10:00:00") << at(10, "12:00:00") << 0;
    // Cut to whole seconds the arrival is 12:00:00 and still touches the other's end. Rounded up
    // it would be 12:00:01 and the count 0.
    QTest::newRow("milliseconds dropped, not rounded up") << "R" << at(10, "12:00:00.900") << at(10, "14:00:00") << 1;
    // The departure of 11:00 falls between 10:00 and 12:00, which is enough for a conflict though
    // it precedes the arrival. In the next row 14:00 and 09:00 both fall outside, and no booking
    // can arrive from 14:00 on and leave by 09:00 the same day, so nothing matches.
    QTest::newRow("reversed, departure inside the other") << "R" << at(10, "13:00:00") << at(10, "11:00:00") << 1;
    QTest::newRow("reversed, neither instant inside") << "R" << at(10, "14:00:00") << at(10, "09:00:00") << 0;
}

void TestRoomAvailability::conflicts()
{
    QFETCH(QString, type);
    QFETCH(QDateTime, arrival);
    QFETCH(QDateTime, departure);
    QFETCH(int, count);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("12");
    const qint64 other = fx.addRoom("13");
    fx.addDocument("R", "1", at(10, "10:00:00"), at(10, "12:00:00"), {room});
    // This booking spans nearly the whole month, so if the count ignored the room, the result of
    // each "R" row would rise by one.
    fx.addDocument("R", "2", at(1, "00:00:00"), at(30, "00:00:00"), {other}); // another room: never counts
    int found = -1;
    DB_VERIFY(found = CountRoomConflicts(db.connection(), 0, type, arrival, departure, qint32(room)));
    QCOMPARE(found, count);
}

void TestRoomAvailability::ownRowsAndOrphanRowsNeverCount()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("12");
    // Naming the room twice gives one document two item rows, which lets the next check tell a
    // count of rows from a count of documents.
    const qint64 doc = fx.addDocument("R", "1", at(10, "10:00:00"), at(10, "12:00:00"), {room, room});
    QCOMPARE(CountRoomConflicts(db.connection(), 0, "R", at(10, "11:00:00"), at(10, "11:30:00"), qint32(room)), 2); // rows, not documents
    QCOMPARE(CountRoomConflicts(db.connection(), qint32(doc), "R", at(10, "11:00:00"), at(10, "11:30:00"), qint32(room)), 0);
    // a room row whose document is gone
    DB_VERIFY(db->exec(db->dialect() == TDialect::SQLite ? "PRAGMA foreign_keys = OFF" : "SET FOREIGN_KEY_CHECKS = 0"));
    // With key checks off the delete leaves the two item rows behind. With them on it could be
    // refused or take the rows along, and there would be no orphans to count.
    DB_VERIFY(db->exec("DELETE FROM receptiondocument"));
    DB_VERIFY(db->exec(db->dialect() == TDialect::SQLite ? "PRAGMA foreign_keys = ON" : "SET FOREIGN_KEY_CHECKS = 1"));
    // Shows that the orphans are still there, since the count of 0 below would also come from an
    // empty table.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 2);
    QCOMPARE(CountRoomConflicts(db.connection(), 0, "R", at(10, "11:00:00"), at(10, "11:30:00"), qint32(room)), 0);
}

void TestRoomAvailability::checkUsesTheUnsavedDatesOfTheCurrentDocument()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("12");
    fx.addDocument("R", "1", at(10, "10:00:00"), at(10, "12:00:00"), {room});
    const qint64 mine = fx.addDocument("R", "2", at(11, "10:00:00"), at(11, "12:00:00"), {room});
    TReceptionDM &dm = fx.dm();
    dm.ReceptionDocumentZQ->SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(mine)));
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    QVERIFY(CheckRoomDate(qint32(room))); // its own row does not count
    dm.ReceptionDocumentZQ->Edit();
    // The period being edited is now 10 June 11:00 to 11 June 12:00, which overlaps document 1
    // until 12:00 on 10 June. Nothing has been posted, so a check that read the stored dates would
    // still see an arrival on 11 June and call the room free.
    dm.ReceptionDocumentZQarrivaldate->SetValue(at(10, "11:00:00"));
    QVERIFY(!CheckRoomDate(qint32(room)));
    dm.ReceptionDocumentZQ->Cancel();
    QVERIFY(CheckRoomDate(qint32(room)));
}

void TestRoomAvailability::walkChecksEveryRoomOneStatementEach()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const QList<qint64> rooms{fx.addRoom("11"), fx.addRoom("12"), fx.addRoom("13")};
    // Rooms 11 and 13 are taken, room 12 is free. The conflict lies in the first row of the walk,
    // so a walk that stopped there would run one statement instead of three.
    fx.addDocument("R", "1", at(10, "10:00:00"), at(10, "12:00:00"), {rooms[0], rooms[2]});
    const qint64 mine = fx.addDocument("R", "2", at(10, "11:00:00"), at(10, "13:00:00"), rooms);
    TReceptionDM &dm = fx.dm();
    dm.ReceptionDocumentZQ->SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(mine)));
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    dm.ReceptionDocumentItemZQ->ParamByName("idreceptiondocument").SetAsInteger(qint32(mine));
    DB_VERIFY(dm.ReceptionDocumentItemZQ->Open());
    const quint64 before = db->statementsRun();
    bool free = true;
    DB_VERIFY(free = CheckRoomsDate());
    QVERIFY(!free);
    QCOMPARE(db->statementsRun() - before, quint64(3)); // no stop at the first conflict
    QVERIFY(dm.ReceptionDocumentItemZQ->Eof());
    QCOMPARE(dm.ReceptionDocumentItemZQ->RecNo(), 3);
}

void TestRoomAvailability::documentWithoutRoomsRunsNoStatement_data()
{
    QTest::addColumn<bool>("datesCleared");
    QTest::newRow("the new document's dates") << false;
    // nothing to check: the post's own required check speaks of the dates
    QTest::newRow("dates cleared") << true;
}

void TestRoomAvailability::documentWithoutRoomsRunsNoStatement()
{
    QFETCH(bool, datesCleared);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionDM &dm = fx.dm();
    DB_VERIFY(dm.ReceptionDocumentZQ->Open());
    DB_VERIFY(dm.ReceptionDocumentZQ->Append());
    dm.ReceptionDocumentZQreceptiondocumenttype->SetValue("R");
    if (datesCleared) {
        // CountRoomConflicts refuses invalid dates with EValidationError, so this row holds only
        // as long as a document without rooms gets no count at all.
        dm.ReceptionDocumentZQarrivaldate->Clear();
        dm.ReceptionDocumentZQdeparturedate->Clear();
    }
    dm.ReceptionDocumentItemZQ->ParamByName("idreceptiondocument").SetAsInteger(-1);
    DB_VERIFY(dm.ReceptionDocumentItemZQ->Open());
    const quint64 before = db->statementsRun();
    bool free = false;
    DB_VERIFY(free = CheckRoomsDate());
    QVERIFY(free);
    QCOMPARE(db->statementsRun(), before);
}

void TestRoomAvailability::checkRunsInsideTheCallersTransaction()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("12");
    // Booking and count share one connection. The period 11:00 to 13:00 overlaps the stored 10:00
    // to 12:00, so the count is 1 inside the open transaction; on another connection the
    // uncommitted rows would not be there to count.
    DB_VERIFY({
        TTransaction tx(db.connection());
        fx.addDocument("R", "1", at(10, "10:00:00"), at(10, "12:00:00"), {room});
        // the check sees the booking this unit of work has stored but not yet committed
        QCOMPARE(CountRoomConflicts(db.connection(), 0, "R", at(10, "11:00:00"), at(10, "13:00:00"), qint32(room)), 1);
        tx.Commit();
    });
}

void TestRoomAvailability::countsAsTheThreeClausesAloneOnRandomBookings_data()
{
    // The bookings lie in 1-20 June 2024; a period that began over a month before today is
    // counted from the room's rows, a later one from the documents around it.
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<bool>("fromRoomToo");   // some counts start from the room
    QTest::addColumn<bool>("fromPeriodToo"); // some start from the period
    // A month before 6 July is 6 June, which splits the random arrivals of 1 to 20 June: earlier
    // ones start from the room, later ones from the period.
    QTest::newRow("some periods over a month old") << QDateTime(QDate(2024, 7, 6), QTime(12, 0)) << true << true;
    QTest::newRow("all of them recent") << QDateTime(QDate(2024, 6, 10), QTime(12, 0)) << false << true;
    QTest::newRow("all of them years old") << QDateTime(QDate(2026, 6, 10), QTime(12, 0)) << true << false;
}

// The count's statement carries bounds that the three overlap clauses imply for stored
// documents, and starts from the period or from the room; on random bookings it must count
// exactly what the clauses alone count.
void TestRoomAvailability::countsAsTheThreeClausesAloneOnRandomBookings()
{
    QFETCH(QDateTime, today);
    QFETCH(bool, fromRoomToo);
    QFETCH(bool, fromPeriodToo);
    // Where the count starts depends on the age of the period, so the clock is set before any
    // statement is built.
    SetNow(today);
    // A failing check returns from the function at once. The guard still resets the clock then, so
    // the fixed day does not leak into the next row.
    const auto clock = qScopeGuard([] { SetNow({}); });
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    QRandomGenerator random(20241104); // the same cases every run
    // Few instants, so that touching, identical and nested periods come up often.
    const auto instant = [&random] {
        return QDateTime(QDate(2024, 6, 1 + random.bounded(20)), QTime(6 * random.bounded(4), 0));
    };
    const QList<qint64> rooms{fx.addRoom("11"), fx.addRoom("12"), fx.addRoom("13"), fx.addRoom("14")};
    QList<qint64> documents{0}; // 0: a document not stored yet
    const auto store = [&] {
        TTransaction tx(db.connection());
        for (int i = 0; i < 60; ++i) {
            // stored documents never depart before they arrive
            const QDateTime a = instant(), d = a.addSecs(6 * 3600 * random.bounded(9));
            // The period just drawn lasts 0 to 48 hours in steps of six. The document then holds
            // none to three rooms, so some documents have no item rows.
            QList<qint64> held;
            for (int n = random.bounded(4); n > 0; --n)
                held << rooms[random.bounded(rooms.size())]; // a room twice now and then
            documents << fx.addDocument(random.bounded(2) ? "R" : "A", QString::number(i), a, d, held);
        }
        tx.Commit();
    };
    DB_VERIFY(store());
    // The first clause takes bookings that contain the current arrival, the second those that
    // contain the departure, the third those inside the current period. Placeholders are filled in
    // order, so the arguments below must run arrival, arrival, departure, departure, arrival,
    // departure.
    const QString clausesAlone = QStringLiteral(
        "SELECT COUNT(rdi.receptiondocumentitemid) AS receptiondocumentitemnumber FROM receptiondocumentitem AS rdi "
        "LEFT JOIN receptiondocument AS rd ON rdi.receptiondocumentid = rd.receptiondocumentid WHERE "
        "rd.receptiondocumentid != %d AND rdi.receptionroomid = %d AND receptiondocumenttype = '%s' AND "
        "((arrivaldate <= '%s' AND departuredate >= '%s') OR (arrivaldate <= '%s' AND departuredate >= '%s') OR "
        "(arrivaldate >= '%s' AND departuredate <= '%s')) ");
    int conflicting = 0, startedFromRoom = 0, startedFromPeriod = 0;
    for (int i = 0; i < 300; ++i) {
        // current periods in either order: reversed ones are checked as typed
        const QDateTime a = instant(), d = a.addSecs(6 * 3600 * (random.bounded(17) - 4));
        // The current period lasts from -24 to 72 hours: bounded(17) gives 0 to 16, less 4, times
        // six hours. The document is sometimes 0 and sometimes a stored one, whose own rows both
        // counts must leave out.
        const qint64 doc = documents[random.bounded(documents.size())];
        const qint64 room = rooms[random.bounded(rooms.size())];
        const QString type = random.bounded(2) ? QStringLiteral("R") : QStringLiteral("A");
        const QString at = a.toString("yyyy-MM-dd HH:mm:ss"), dt = d.toString("yyyy-MM-dd HH:mm:ss");
        const QString spelledOut = SqlText::format(clausesAlone, {QString::number(doc), QString::number(room), type, at, at,
                                                                  dt, dt, at, dt});
        int expected = -1, found = -1;
        DB_VERIFY(expected = db->scalar(spelledOut).toInt());
        DB_VERIFY(found = CountRoomConflicts(db.connection(), qint32(doc), type, a, d, qint32(room)));
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("document %1, %2, %3 to %4, room %5: counted %6, the clauses alone %7")
                                 .arg(doc).arg(type, at, dt).arg(room).arg(found).arg(expected)));
        conflicting += expected > 0;
        // Apply's one statement for all of a document's rooms (one of them given twice) counts
        // each room as its own statement does.
        QHash<qint32, int> grouped;
        // The room drawn above is also one of the first four, so it is in the list twice. If that
        // doubled its rows, its grouped count would exceed the single one.
        DB_VERIFY(grouped = CountRoomsConflicts(db.connection(), qint32(doc), type, a, d,
                                                {qint32(rooms[0]), qint32(rooms[1]), qint32(rooms[2]), qint32(rooms[3]), qint32(room)}));
        for (qint64 r : rooms) {
            const QString alone = SqlText::format(clausesAlone, {QString::number(doc), QString::number(r), type, at, at, dt, dt, at, dt});
            int count = -1;
            DB_VERIFY(count = db->scalar(alone).toInt());
            // value() gives 0 for a room without an entry, so a room free of conflicts may be
            // missing from the hash.
            if (grouped.value(qint32(r)) != count)
                QFAIL(qPrintable(QStringLiteral("document %1, %2, %3 to %4, room %5: grouped %6, the clauses alone %7")
                                     .arg(doc).arg(type, at, dt).arg(r).arg(grouped.value(qint32(r))).arg(count)));
        }
        // The index name appears in the statement that starts from the room, so its presence tells
        // which of the two ways was taken.
        const bool fromRoom = RoomConflictsSql(db.connection(), qint32(doc), type, a, d, qint32(room))
                                  .contains(QLatin1String("ix_receptiondocumentitem_room_document"));
        (fromRoom ? startedFromRoom : startedFromPeriod) += 1;
    }
    // The comparisons alone would also pass if both sides counted 0 each time. More than 50 and
    // fewer than 250 of the 300 cases must conflict, so both outcomes are exercised.
    QVERIFY2(conflicting > 50 && conflicting < 250, "the random cases should mix free and taken rooms");
    // Both sides are booleans, so a row that expects false also fails when some statement did
    // start that way.
    QCOMPARE(startedFromRoom > 0, fromRoomToo);
    QCOMPARE(startedFromPeriod > 0, fromPeriodToo);
}

void TestRoomAvailability::invalidDatesAreRefused()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 room = fx.addRoom("101");
    const QDateTime day(QDate(2024, 6, 10), QTime(14, 0));
    // A default-constructed QDateTime is invalid. Each call leaves out one date and gives a valid
    // other, so a missing arrival and a missing departure must each be refused.
    QVERIFY_THROWS_EXCEPTION(EValidationError, CountRoomConflicts(db.connection(), 0, "R", QDateTime(), day, qint32(room)));
    QVERIFY_THROWS_EXCEPTION(EValidationError, CountRoomConflicts(db.connection(), 0, "R", day, QDateTime(), qint32(room)));
}

QTEST_GUILESS_MAIN(TestRoomAvailability)
#include "tst_roomavailability.moc"
