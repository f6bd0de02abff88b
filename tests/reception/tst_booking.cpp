// The booking engine on its own, without a form, on SQLite and MariaDB: which periods take a
// room, the numbering race, the copy into a taken room, the busy end after the retries, desks
// booking several rooms in opposite orders at once, and dates past the year 9999.

#include "MErrors.h"
#include "ReceptionFixture.h"
#include "data/ReceptionBookingUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "TDBIniFile.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <barrier>
#include <thread>

namespace {

// The periods of these tests lie in June 2026 unless a test builds its own dates, so day is 1 to
// 30. Hours alone are enough for most rows; seconds are there for the boundary cases.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute, second));
}

// Reads a single value, so the query must return its count in the first column. An empty QVariant
// would read as 0.
int count(TZConnection &db, const QString &sql, const QVariantList &values = {})
{
    return db.scalar(sql, values).toInt();
}

// A room belongs to a document through a row in receptiondocumentitem, so this number tells
// whether a booking was really written, whatever its outcome says.
int roomRows(TZConnection &db, qint64 document)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?"), {document});
}

// A started data module with a guest and room 12.
struct Hotel {
    // fx has to stay the first member: guest and room are initialized through it, and members are
    // initialized in the order they are declared.
    ReceptionFixture fx;
    qint64 guest;
    qint64 room;
    explicit Hotel(TZConnection &db)
        : fx(db), guest(fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"))), room(fx.addRoom(QStringLiteral("12")))
    {
    }
};

// Another desk in the middle of its own booking of a room, until released.
class HeldRoom {
public:
    // Returns only once the other desk has the lock or has failed, so a test can start its own
    // booking right after it. The thread opens its own connection, as the lock must belong to
    // another session to block the one under test. Check failure() before relying on the lock.
    HeldRoom(const QString &url, qint32 room)
        : m_thread([this, url, room] {
              // An exception that leaves a std::thread function ends the whole program, so it is
              // caught here and kept as text.
              try {
                  TZConnection c;
                  c.setUrl(url);
                  c.Connect();
                  TTransaction tx(c);
                  // The lock lasts as long as the transaction, which is why the loop below runs
                  // inside its scope. tx is declared after c and so ends before the connection
                  // does.
                  TBooking(c).LockRooms({room});
                  m_locked = true;
                  while (!m_release)
                      QThread::msleep(10);
              } catch (const std::exception &e) {
                  // The text is written before m_locked is set. The constructor waits for that
                  // atomic, so failure() can be read afterwards without a lock. m_locked is set on
                  // failure too, or the constructor would wait forever.
                  m_failure = QString::fromUtf8(e.what());
                  m_locked = true;
              }
          })
    {
        while (!m_locked)
            QThread::msleep(5);
    }
    // The release must come before the join, or the join would wait for a loop that never ends.
    // Without the join, destroying a running std::thread would terminate the program.
    ~HeldRoom()
    {
        m_release = true;
        m_thread.join();
    }
    QString failure() const { return m_failure; }

private:
    // m_thread is declared last on purpose: its function uses the flags and m_failure as soon as
    // it starts, so they must be initialized by then.
    std::atomic<bool> m_locked{false}, m_release{false};
    QString m_failure;
    std::thread m_thread;
};

} // namespace

class TestBooking : public QObject {
    Q_OBJECT
private slots:
    // Rows added in initTestCase_data are global in Qt Test: each test function runs once for each
    // backend, combined with its own rows.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void bookRoom_data();
    void bookRoom();
    void storeChecksEveryRoom();
    void numberAtStore_data();
    void numberAtStore();
    void copy_data();
    void copy();
    void busyAfterTheRetries_data();
    void busyAfterTheRetries();
    void twoDesksSeveralRoomsOppositeOrders();
    void datesAfter9999AreRefused_data();
    void datesAfter9999AreRefused();
};

void TestBooking::bookRoom_data()
{
    // Both ends count as occupied: a period is in the way when it starts at or before the other's
    // departure and ends at or after its arrival. With 10:00 to 12:00 held, a start at 12:00:00 is
    // taken and one at 12:00:01 is free.
    QTest::addColumn<QString>("otherType"); // of reservation 009/26 holding room 12 on 1 June 10:00 to 12:00
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("taken");
    QTest::newRow("touching at its departure") << "R" << at(1, 12) << at(1, 14) << true;
    QTest::newRow("a second after its departure") << "R" << at(1, 12, 0, 1) << at(1, 14) << false;
    QTest::newRow("ending at its arrival") << "R" << at(1, 8) << at(1, 10) << true;
    QTest::newRow("ending a second before") << "R" << at(1, 8) << at(1, 9, 59, 59) << false;
    QTest::newRow("inside it") << "R" << at(1, 10, 30) << at(1, 11) << true;
    QTest::newRow("around it") << "R" << at(1, 9) << at(1, 13) << true;
    QTest::newRow("another day") << "R" << at(2, 10) << at(2, 12) << false;
    // The same period as the held one, yet free: a reservation is checked against other
    // reservations and not against stays.
    QTest::newRow("a stay holds it, not a reservation") << "A" << at(1, 10) << at(1, 12) << false;
}

void TestBooking::bookRoom()
{
    QFETCH(QString, otherType);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, taken);
    OPEN_TEST_DATABASE(db);
    Hotel hotel(db.connection());
    ReceptionFixture &fx = hotel.fx;
    const qint64 guest = hotel.guest, room = hotel.room;
    fx.addDocument(otherType, "009/26", at(1, 10), at(1, 12), {room}, guest);
    // The document to book for starts without rooms, so the one row expected later can only come
    // from BookRoom.
    const qint64 doc = fx.addDocument("R", "010/26", from, to, {}, guest);

    TBookingOutcome outcome;
    DB_VERIFY(outcome = BookRoom(db.connection(), {qint32(doc), QStringLiteral("R"), from, to, qint32(room)}));

    QCOMPARE(bool(outcome), !taken);
    // A taken room is a final answer, not a reason to retry, so one attempt is expected in both
    // cases.
    QCOMPARE(outcome.Attempts, 1);
    QCOMPARE(roomRows(db.connection(), doc), taken ? 0 : 1);
    if (!taken) {
        QVERIFY(outcome.Conflicts.isEmpty());
        QCOMPARE(outcome.Message(), QString());
        return;
    }
    QCOMPARE(int(outcome.Kind), int(TBookingOutcome::TKind::RoomTaken));
    QCOMPARE(outcome.Conflicts.size(), 1);
    const TRoomConflict &c = outcome.Conflicts.at(0);
    QCOMPARE(c.Room, QStringLiteral("12"));
    QCOMPARE(c.DocumentNumber, QStringLiteral("009/26"));
    QCOMPARE(c.Arrival, at(1, 10));
    QCOMPARE(c.Departure, at(1, 12));
    // The message is the general error line followed by one line for each conflict, with the
    // visitor's name and the times written out to the minute.
    QCOMPARE(outcome.Message(), QString::fromUtf8(_ROOM_DATE_ERR)
                                    + QString::fromUtf8("\nSoba 12 je zauzeta: Rezervacija 009/26 (Petar Šobić), od 01.06.2026 10:00 "
                                                        "do 01.06.2026 12:00."));
}

// Apply checks every room of the document, says each one that is taken, and stores nothing then.
void TestBooking::storeChecksEveryRoom()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const qint64 jelena = fx.addVisitor(QStringLiteral("Jelena"), QStringLiteral("Đorđević"));
    const qint64 r12 = fx.addRoom(QStringLiteral("12")), r13 = fx.addRoom(QStringLiteral("13")), r14 = fx.addRoom(QStringLiteral("14"));
    fx.addDocument("R", "001/26", at(1, 14), at(3, 10), {r12}, guest);
    fx.addDocument("R", "002/26", at(2, 14), at(4, 10), {r14}, jelena);
    const qint64 doc = fx.addDocument("R", "003/26", at(10, 14), at(11, 10), {r12, r13, r14}, guest);

    TDocumentStore request;
    request.DocumentKey = qint32(doc);
    request.DocumentType = QStringLiteral("R");
    // The new period, 2 June 12:00 to 16:00, meets 001/26 in room 12, which runs until 3 June
    // 10:00, and 002/26 in room 14, which begins on 2 June at 14:00. Room 13 is free and must not
    // be reported.
    request.Arrival = at(2, 12); // moved onto both other reservations
    request.Departure = at(2, 16);
    request.Rooms = {qint32(r14), qint32(r13), qint32(r12)};
    int stores = 0;
    TBookingOutcome outcome;
    // The callback is what writes the document. It must run only when all rooms are free, so the
    // counter has to stay at 0 here.
    DB_VERIFY(outcome = StoreDocument(db.connection(), request, [&](const QString &) { ++stores; }));
    QCOMPARE(int(outcome.Kind), int(TBookingOutcome::TKind::RoomTaken));
    QCOMPARE(stores, 0);
    QStringList rooms;
    for (const TRoomConflict &c : outcome.Conflicts)
        rooms << c.Room + QLatin1Char(':') + c.DocumentNumber + QLatin1Char(':') + c.Visitor;
    // Sorted because the order of the conflicts is not part of what is tested; the rooms were
    // passed as 14, 13, 12.
    rooms.sort();
    QCOMPARE(rooms, (QStringList{QString::fromUtf8("12:001/26:Petar Šobić"), QString::fromUtf8("14:002/26:Jelena Đorđević")}));
    // Two line breaks mean one heading line and two conflict lines.
    QCOMPARE(outcome.Message().count(QLatin1Char('\n')), 2);

    // The same request with just the period changed is accepted, so the refusal above came from
    // the dates alone. stores was 0 until now and goes to 1.
    request.Arrival = at(20, 14);
    request.Departure = at(21, 10);
    DB_VERIFY(outcome = StoreDocument(db.connection(), request, [&](const QString &) { ++stores; }));
    QVERIFY(outcome);
    QCOMPARE(stores, 1);
}

void TestBooking::numberAtStore_data()
{
    QTest::addColumn<QString>("number");          // as it stands at the store
    QTest::addColumn<QString>("storedMeanwhile"); // by another desk, before the store
    QTest::addColumn<bool>("pastTheCheck");       // ... or once the engine checked it (a cluster's other node)
    QTest::addColumn<QStringList>("stored");      // every try, the last one stored
    QTest::addColumn<QString>("message");
    const QString changed = QString::fromUtf8("Broj je promenjen u 002/26 jer je 001/26 u međuvremenu zauzet.");
    QTest::newRow("the proposal, free") << "001/26" << "" << false << QStringList{"001/26"} << "";
    // A number that still equals the proposal may be replaced by the engine, and the clerk is then
    // told. 001/26 is found taken before the first try, so the callback only ever gets 002/26.
    QTest::newRow("the proposal, taken meanwhile: the next free one") << "001/26" << "001/26" << false << QStringList{"002/26"} << changed;
    QTest::newRow("the proposal, taken past the check: the booking runs again with the next")
        << "001/26" << "001/26" << true << QStringList{"001/26", "002/26"} << changed;
    // 001/26 is stored meanwhile here too, but it does not matter: the number differs from the
    // proposal, so it is kept as typed and no message is given.
    QTest::newRow("a number typed over it is the clerk's") << "A-17" << "001/26" << false << QStringList{"A-17"} << "";
}

void TestBooking::numberAtStore()
{
    QFETCH(QString, number);
    QFETCH(QString, storedMeanwhile);
    QFETCH(bool, pastTheCheck);
    QFETCH(QStringList, stored);
    QFETCH(QString, message);
    OPEN_TEST_DATABASE(db);
    if (pastTheCheck && !db.isMariaDB())
        QSKIP("one SQLite file has one writer: no other desk stores while the booking holds it");
    ReceptionFixture fx(db.connection());
    const qint64 guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const QString pattern = QStringLiteral("{g}{g}{g}/yy");
    // With no documents yet the counter begins at 1. The pattern writes it with three digits and
    // takes the year from the arrival: 001/26.
    const QString proposed = NextReceptionDocNum(db.connection(), pattern, QStringLiteral("R"), at(1, 14));
    QCOMPARE(proposed, QStringLiteral("001/26"));
    auto other = db.openSecond();
    // Stores through the second connection, outside the transaction of the engine. The row names
    // no rooms, so nothing but its number can clash.
    const auto storeMeanwhile = [&] {
        other->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                    "VALUES (?, 'R', ?, ?, ?)",
                    {storedMeanwhile, guest, at(5, 14), at(6, 10)});
    };
    if (!storedMeanwhile.isEmpty() && !pastTheCheck)
        DB_VERIFY(storeMeanwhile());
    // No document key and no rooms are set: this is a new document, and only its numbering is
    // under test.
    TDocumentStore request;
    request.DocumentType = QStringLiteral("R");
    request.Arrival = at(1, 14);
    request.Departure = at(2, 10);
    request.Posting = true;
    request.Number = number;
    // Number is what the form holds at the store, ProposedNumber what was offered before. The
    // engine needs both to tell an untouched proposal from a typed number.
    request.ProposedNumber = proposed;
    request.ProposedFrom = at(1, 14);
    request.NumberPattern = pattern;
    QStringList storedAs;
    TBookingOutcome outcome;
    DB_VERIFY(outcome = StoreDocument(db.connection(), request, [&](const QString &n) {
        // Recorded before the insert, so a try that fails is counted as well.
        storedAs << n;
        // Only on the first try, as a second insert of the same number would fail itself. The
        // insert below then meets 001/26 already stored, and the engine is expected to call again
        // with 002/26.
        if (pastTheCheck && storedAs.size() == 1) // a desk that does not wait for this one's numbering lock
            storeMeanwhile();
        db->exec("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                 "VALUES (?, 'R', ?, ?, ?)",
                 {n, guest, request.Arrival, request.Departure});
    }));
    QVERIFY(outcome);
    QCOMPARE(storedAs, stored);
    QCOMPARE(outcome.Number, stored.last());
    // One call of the callback for each attempt: 2 when the number was lost past the check,
    // otherwise 1.
    QCOMPARE(outcome.Attempts, int(stored.size()));
    QCOMPARE(outcome.NumberChanged(), !message.isEmpty());
    QCOMPARE(outcome.Message(), message);
    // As many distinct numbers as documents means that no number was stored twice.
    QCOMPARE(count(db.connection(), "SELECT COUNT(DISTINCT number) FROM receptiondocument"),
             count(db.connection(), "SELECT COUNT(*) FROM receptiondocument"));
}

void TestBooking::copy_data()
{
    // The reservation to copy runs from 2 June 14:00 to 4 June 10:00. A stay from day 2 or day 3
    // falls inside it, one from day 20 does not.
    QTest::addColumn<int>("stayFrom"); // a stay 050/26 in room 12 from this day 14:00 to the next day 10:00; 0: none
    QTest::addColumn<qint32>("source"); // 0: the reservation
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("number");
    using K = TBookingOutcome::TKind;
    // The copy becomes a stay, and stays are numbered apart from reservations, so it gets 001/26
    // although the reservation has that number too. The existing stay 050/26 does not push it to
    // 051/26.
    QTest::newRow("rooms free") << 20 << 0 << int(K::Stored) << "001/26";
    QTest::newRow("a stay holds room 12 then") << 2 << 0 << int(K::RoomTaken) << "";
    QTest::newRow("a stay arriving while the reservation runs") << 3 << 0 << int(K::RoomTaken) << "";
    QTest::newRow("no such document") << 0 << 12345 << int(K::NotFound) << "";
}

void TestBooking::copy()
{
    QFETCH(int, stayFrom);
    QFETCH(qint32, source);
    QFETCH(int, kind);
    QFETCH(QString, number);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const qint64 r12 = fx.addRoom(QStringLiteral("12")), r13 = fx.addRoom(QStringLiteral("13"));
    const qint64 reservation = fx.addDocument("R", "001/26", at(2, 14), at(4, 10), {r12, r13}, guest);
    if (stayFrom > 0)
        fx.addDocument("A", "050/26", at(stayFrom, 14), at(stayFrom + 1, 10), {r12}, guest);
    // Counted after the fixture rows are in, so that any difference later comes from the copy.
    const int before = count(db.connection(), "SELECT COUNT(*) FROM receptiondocument");

    TBookingOutcome outcome;
    // The list replaces fields of the copied document by name. Changing the type to A makes the
    // rooms be checked against stays, so the source reservation does not stand in the way of its
    // own copy.
    DB_VERIFY(outcome = CopyDocument(fx.dm(), source ? source : qint32(reservation), {QStringLiteral("receptiondocumenttype=A")}));

    QCOMPARE(int(outcome.Kind), kind);
    // An outcome converts to true only when something was stored. For a taken room and for an
    // unknown document the count must stay the same.
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocument"), before + (outcome ? 1 : 0));
    if (outcome) {
        QCOMPARE(outcome.Number, number);
        QCOMPARE(roomRows(db.connection(), outcome.DocumentKey), 2);
        QCOMPARE(db->scalar("SELECT number FROM receptiondocument WHERE receptiondocumentid = ? AND receptiondocumenttype = 'A'",
                            {outcome.DocumentKey})
                     .toString(),
                 number);
    }
    if (kind == int(TBookingOutcome::TKind::RoomTaken)) {
        // One conflict although two rooms are copied: the stay holds room 12 only. Room 13 must
        // not be booked on its own then.
        QCOMPARE(outcome.Conflicts.size(), 1);
        QCOMPARE(outcome.Conflicts.at(0).Room, QStringLiteral("12"));
        QCOMPARE(outcome.Conflicts.at(0).DocumentType, QStringLiteral("A"));
        QCOMPARE(outcome.Conflicts.at(0).DocumentNumber, QStringLiteral("050/26"));
        // Two rows of the reservation and one of the stay. A fourth would mean that part of the
        // copy was left behind.
        QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem"), 3);
    }
}

void TestBooking::busyAfterTheRetries_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("adding a room") << "book";
    QTest::newRow("storing a document") << "store";
    QTest::newRow("copying a document") << "copy";
}

// Another desk holds the room for longer than every attempt waits: the outcome says busy,
// after the last attempt, and nothing is stored.
void TestBooking::busyAfterTheRetries()
{
    QFETCH(QString, operation);
    OPEN_TEST_DATABASE(db);
    Hotel hotel(db.connection());
    ReceptionFixture &fx = hotel.fx;
    const qint64 guest = hotel.guest, room = hotel.room;
    const qint64 doc = fx.addDocument("R", "001/26", at(1, 14), at(2, 10), {}, guest);
    const qint64 reservation = fx.addDocument("R", "002/26", at(5, 14), at(6, 10), {room}, guest);
    // Shortens how long this session waits for a lock, to 1 second or 50 milliseconds, so that
    // several attempts in a row do not hold up the test. The other desk has its own connection and
    // is not affected.
    DB_VERIFY(db->exec(db.isMariaDB() ? "SET SESSION innodb_lock_wait_timeout = 1" : "PRAGMA busy_timeout = 50"));
    const int documents = count(db.connection(), "SELECT COUNT(*) FROM receptiondocument");
    const int rows = count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem");

    TBookingOutcome outcome;
    int stores = 0;
    {
        // The inner block sets how long the room is held: through the whole operation, and
        // released before the checks below query the tables.
        HeldRoom held(db.url(), qint32(room));
        QCOMPARE(held.failure(), QString());
        if (operation == QLatin1String("book")) {
            DB_VERIFY(outcome = BookRoom(db.connection(), {qint32(doc), QStringLiteral("R"), at(1, 14), at(2, 10), qint32(room)},
                                         [&] { ++stores; }));
        } else if (operation == QLatin1String("store")) {
            TDocumentStore request;
            // Moves the reservation to 7 June, which is free. The lock is then the only thing that
            // can stop the store, and the outcome cannot be a taken room.
            request.DocumentKey = qint32(reservation);
            request.DocumentType = QStringLiteral("R");
            request.Arrival = at(7, 14);
            request.Departure = at(8, 10);
            request.Rooms = {qint32(room)};
            request.Posting = true;
            request.Number = QStringLiteral("002/26");
            DB_VERIFY(outcome = StoreDocument(db.connection(), request, [&](const QString &) { ++stores; }));
        } else {
            DB_VERIFY(outcome = CopyDocument(fx.dm(), qint32(reservation), {QStringLiteral("receptiondocumenttype=A")}));
        }
    }
    QCOMPARE(int(outcome.Kind), int(TBookingOutcome::TKind::Busy));
    // A range and not a fixed number: the engine makes at least kBookingAttempts tries and never
    // more than kBookingMaxAttempts.
    QVERIFY2(outcome.Attempts >= kBookingAttempts && outcome.Attempts <= kBookingMaxAttempts, qPrintable(QString::number(outcome.Attempts)));
    QCOMPARE(outcome.Message(), QString::fromUtf8(_BOOKING_BUSY_ERR));
    // The rooms are locked before the callback runs, so a booking that never got its lock never
    // reaches it.
    QCOMPARE(stores, 0);
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocument"), documents);
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem"), rows);
    // Each failed attempt has to end its transaction, or the next use of this connection would run
    // inside it.
    QVERIFY(!db->InTransaction());
}

// Two desks, each with its own connection, book the same six rooms for the same period at the
// same moment, one naming them upwards, the other downwards. The locks are taken in key order,
// so neither waits for the other in a circle: every booking runs once, no deadlock is left for
// the retries to hide, and each period goes to one desk.
void TestBooking::twoDesksSeveralRoomsOppositeOrders()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    QList<qint32> upwards;
    for (int r = 1; r <= 6; ++r)
        upwards << qint32(fx.addRoom(QString::number(100 + r)));
    // The same keys in reverse. Locked as given, one desk could hold the first room and wait for
    // the last while the other did the opposite.
    QList<qint32> downwards(upwards.rbegin(), upwards.rend());
    constexpr int kRounds = 12;
    QList<qint64> docs[2];
    // Each round has its own period, from the day 1 + 2 * round to the next day, so rounds do not
    // meet: round 0 is 1 to 2 June, round 1 is 3 to 4 June, round 11 is 23 to 24 June. The
    // documents start without rooms.
    for (int desk = 0; desk < 2; ++desk)
        for (int round = 0; round < kRounds; ++round)
            docs[desk] << fx.addDocument("R", QStringLiteral("%1-%2").arg(desk).arg(round), at(1 + 2 * round, 14), at(2 + 2 * round, 10),
                                         {}, guest);

    // Lets both desks go at the same moment in every round. Without it one could run ahead and the
    // two would hardly ever compete.
    std::barrier start(2);
    // Each desk writes only to its own row of outcomes and its own entry of failures, and both are
    // read after the joins, so no mutex is needed.
    TBookingOutcome outcomes[2][kRounds];
    QString failures[2];
    // Runs on its own thread with its own connection. Checks are left to the main thread, since a
    // failed QCOMPARE merely returns from the function it is in; errors are handed over as text.
    auto desk = [&](int d) {
        try {
            TZConnection c;
            c.setUrl(db.url());
            c.Connect();
            for (int round = 0; round < kRounds; ++round) {
                TDocumentStore request;
                request.DocumentKey = qint32(docs[d][round]);
                request.DocumentType = QStringLiteral("R");
                request.Arrival = at(1 + 2 * round, 14);
                request.Departure = at(2 + 2 * round, 10);
                request.Rooms = d == 0 ? upwards : downwards;
                start.arrive_and_wait();
                // Writes the room rows on the same connection, and so inside the transaction that
                // holds the locks. The losing desk must not get here.
                outcomes[d][round] = StoreDocument(c, request, [&](const QString &) {
                    for (qint32 room : request.Rooms)
                        c.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                               {request.DocumentKey, room});
                });
            }
        } catch (const std::exception &e) {
            failures[d] = QString::fromUtf8(e.what());
            // A desk that fails leaves the barrier for good. Otherwise the other would wait for it
            // in the next round and the join would never return.
            start.arrive_and_drop();
        }
    };
    std::thread first(desk, 0), second(desk, 1);
    first.join();
    second.join();

    QCOMPARE(failures[0], QString());
    QCOMPARE(failures[1], QString());
    for (int round = 0; round < kRounds; ++round) {
        const TBookingOutcome &a = outcomes[0][round], &b = outcomes[1][round];
        QVERIFY2(a.Attempts == 1 && b.Attempts == 1, qPrintable(QStringLiteral("round %1: %2 and %3 attempts").arg(round).arg(a.Attempts).arg(b.Attempts)));
        // Exactly one of the two has to win: both true would be a double booking, both false would
        // leave the rooms unused.
        QVERIFY2(bool(a) != bool(b), qPrintable(QStringLiteral("round %1: one desk gets the rooms").arg(round)));
        const TBookingOutcome &lost = a ? b : a;
        QCOMPARE(int(lost.Kind), int(TBookingOutcome::TKind::RoomTaken));
        // The loser finds all six rooms taken by the winner and gets one conflict for each, not
        // just the first.
        QCOMPARE(lost.Conflicts.size(), 6);
        // Six rows for both documents together, so the winner wrote all its rooms and the loser
        // none.
        QCOMPARE(roomRows(db.connection(), docs[0][round]) + roomRows(db.connection(), docs[1][round]), 6);
    }
    // no room twice in one period
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem AS i JOIN receptiondocument AS d ON "
                                    "d.receptiondocumentid = i.receptiondocumentid JOIN receptiondocumentitem AS j ON "
                                    "j.receptionroomid = i.receptionroomid AND j.receptiondocumentitemid > i.receptiondocumentitemid "
                                    "JOIN receptiondocument AS e ON e.receptiondocumentid = j.receptiondocumentid WHERE "
                                    "e.arrivaldate <= d.departuredate AND e.departuredate >= d.arrivaldate"),
             0);
}

void TestBooking::datesAfter9999AreRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("the availability count") << "count";
    QTest::newRow("adding a room") << "book";
    QTest::newRow("a copy arriving then") << "copy";
    QTest::newRow("a day of a statement") << "day";
    QTest::newRow("the numbering") << "number";
}

void TestBooking::datesAfter9999AreRefused()
{
    QFETCH(QString, operation);
    OPEN_TEST_DATABASE(db);
    Hotel hotel(db.connection());
    ReceptionFixture &fx = hotel.fx;
    const qint64 guest = hotel.guest, room = hotel.room;
    const qint64 doc = fx.addDocument("R", "001/26", at(1, 14), at(2, 10), {room}, guest);
    // held in 9999 already: a later period, written as text, would sort before it and miss it
    fx.addDocument("R", "002/26", QDateTime(QDate(9999, 12, 30), QTime(14, 0)), QDateTime(QDate(9999, 12, 31), QTime(10, 0)), {room}, guest);
    // The first day that needs five digits for its year. As text "10000-01-01" sorts before
    // "9999-12-30", because the comparison starts with 1 against 9.
    const QDateTime late(QDate(10000, 1, 1), QTime(10, 0));
    const QDateTime later(QDate(10000, 1, 2), QTime(10, 0));
    const int rows = count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem");
    const int documents = count(db.connection(), "SELECT COUNT(*) FROM receptiondocument");
    // The period begins in June 2026 and only its end is too late, so the departure has to be
    // checked as well as the arrival.
    if (operation == QLatin1String("count"))
        QVERIFY_THROWS_EXCEPTION(EValidationError, CountRoomConflicts(db.connection(), 0, "R", at(1, 14), late, qint32(room)));
    else if (operation == QLatin1String("book"))
        QVERIFY_THROWS_EXCEPTION(EValidationError, BookRoom(db.connection(), {qint32(doc), QStringLiteral("R"), late, later, qint32(room)}));
    else if (operation == QLatin1String("copy"))
        QVERIFY_THROWS_EXCEPTION(EValidationError, CopyDocument(fx.dm(), qint32(doc), {QStringLiteral("receptiondocumenttype=A"),
                                                                                      QStringLiteral("departuredate=10000-01-02 10:00:00")}));
    else if (operation == QLatin1String("day"))
        QVERIFY_THROWS_EXCEPTION(EValidationError, StatementDay(late.date()));
    else
        QVERIFY_THROWS_EXCEPTION(EValidationError, NextReceptionDocNum(db.connection(), QStringLiteral("{g}{g}{g}/yy"), "R", late));
    // The refusal must come before anything is written: both tables keep the counts taken after
    // the fixture rows were added.
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocumentitem"), rows);
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM receptiondocument"), documents);
    // The exception must not leave a transaction open on the connection.
    QVERIFY(!db->InTransaction());
}

// Runs with a QCoreApplication and no GUI, so these tests need no display and must not create
// widgets.
QTEST_GUILESS_MAIN(TestBooking)
#include "tst_booking.moc"
