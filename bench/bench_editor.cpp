// The document editor and bookings between desks, on a million documents:
//
//     BM_OpenReceptionEditor   the editor made on a stored reservation with 50 rooms (its rooms
//                              reopened for the key), shown and painted once offscreen, then
//                              destroyed; against a bare QDialog with the same widgets (a tab
//                              page of labels, line edits and buttons, a one-column table of the
//                              same 50 room rows read by a forward-only QSqlQuery, the bottom
//                              buttons), shown, painted and destroyed the same way
//     BM_BookingRace           8 desks, each a thread with its own connection, try at the same
//                              moment to book 4 rooms for 10 periods each (every desk the same
//                              40 bookings): each attempt is the booking engine's BookRoom (lock
//                              the room, count its conflicts, store the room row); against the same
//                              check and store without the booking transaction, as the check
//                              alone would do it.
//                              Counters: attempts per second, rows stored, and double bookings
//                              (pairs of stored rows of one room whose periods overlap), which
//                              must be 0 for the booking and show what the plain way lets through.
//     BM_BookingRaceOneTransaction the same race against its floor: every desk's attempts, the
//                              same statements in the same order, in one transaction on one
//                              connection (what waiting for each other costs the desks)
//
// The rows these add (a reservation numbered BENCH-50, reservations numbered RACE-...) are
// made on first use; the race's room rows are removed after each round, its documents after the run.

#include "BenchDesk.h"
#include "BenchPairs.h"
#include "ErrorHandler.h"
#include "MErrors.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "TZConnection.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

const QString kFiftyRoomsNumber = QStringLiteral("BENCH-50");
constexpr int kEditorRooms = 50;

const QString kRoomsSql = QStringLiteral(
    "SELECT rdi.*, CONCAT(rr.number,'') AS ReceptionRoom FROM receptiondocumentitem AS rdi "
    "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid WHERE rdi.receptiondocumentid = ?");

// A reservation of 2031, after the generated years, holding rooms 1 to 50.
qint64 fiftyRoomDocument(TZConnection &db)
{
    const QVariant found = db.scalar(QStringLiteral("SELECT receptiondocumentid FROM receptiondocument WHERE "
                                                    "receptiondocumenttype = 'R' AND number = ?"),
                                     {kFiftyRoomsNumber});
    if (found.isValid())
        return found.toLongLong();
    TTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, "
                           "departuredate) VALUES (?, 'R', 1, '2031-01-10 14:00:00', '2031-01-17 10:00:00')"),
            {kFiftyRoomsNumber});
    const qint64 id = db.lastInsertId();
    for (int room = 1; room <= kEditorRooms; ++room)
        db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"), {id, room});
    tx.Commit();
    return id;
}

void openEditor(benchmark::State &state, TZConnection &db)
{
    const qint64 document = fiftyRoomDocument(db);
    BenchDesk desk(db);
    TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
    documents.SetSQL(ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(document)));
    documents.Open(); // the list's current row
    for (auto _ : state) {
        auto *form = new TReceptionDetailForm(nullptr);
        form->show();
        QPixmap painted = form->grab();
        benchmark::DoNotOptimize(painted);
        delete form;
        desk.throwIfFailed();
    }
    if (ReceptionDM->ReceptionDocumentItemZQ->RecordCount() != kEditorRooms)
        throw EMError(QStringLiteral("the editor showed %1 rooms").arg(ReceptionDM->ReceptionDocumentItemZQ->RecordCount()));
    state.SetItemsProcessed(state.iterations() * kEditorRooms);
}

// The editor's widgets on a plain dialog, its edits holding the document's values and its
// table the rooms read now.
QDialog *bareEditor(TZConnection &db, qint64 document, const QStringList &values, int &rows)
{
    auto *dialog = new QDialog;
    auto *layout = new QVBoxLayout(dialog);
    auto *tabs = new QTabWidget(dialog);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Opšte"));
    layout->addWidget(tabs, 1);
    const struct {
        const char *caption;
        QRect edit;
    } edits[] = {{"Broj*", {24, 36, 140, 21}},      {"Datum dolaska*", {24, 84, 140, 21}}, {"Datum odlaska*", {240, 84, 140, 21}},
                 {"Komentar", {24, 132, 380, 21}}, {"Posetilac*", {24, 180, 180, 21}},     {"Korisnik", {24, 368, 140, 21}}};
    int i = 0;
    for (const auto &e : edits) {
        auto *label = new QLabel(QString::fromUtf8(e.caption), page);
        label->move(e.edit.left(), e.edit.top() - 16);
        label->adjustSize();
        auto *edit = new QLineEdit(values.value(i++), page);
        edit->setGeometry(e.edit);
        label->setBuddy(edit);
    }
    for (const QRect &r : {QRect(168, 84, 21, 21), QRect(384, 84, 21, 21), QRect(208, 180, 21, 21)})
        (new QPushButton(QStringLiteral("..."), page))->setGeometry(r);
    (new QPushButton(QStringLiteral("Dodaj sobu"), page))->setGeometry(268, 220, 75, 25);
    (new QPushButton(QStringLiteral("Izbriši sobu"), page))->setGeometry(268, 248, 75, 25);
    auto *table = new QTableWidget(page);
    table->setGeometry(24, 220, 237, 121);
    table->setColumnCount(1);
    table->setColumnWidth(0, 200);
    table->setHorizontalHeaderLabels({QStringLiteral("Soba")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->setMinimumSize(428, 400);

    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    q.prepare(kRoomsSql);
    q.addBindValue(document);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text(), kRoomsSql);
    const int room = q.record().indexOf(QStringLiteral("ReceptionRoom"));
    rows = 0;
    while (q.next()) {
        table->setRowCount(rows + 1);
        table->setItem(rows++, 0, new QTableWidgetItem(q.value(room).toString()));
    }

    auto *bottom = new QWidget(dialog);
    bottom->setMinimumHeight(41);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    (new QPushButton(QStringLiteral("Kop&iraj"), bottom))->setGeometry(0, 8, 75, 25);
    buttons->addStretch(1);
    for (const char *caption : {"U redu", "Otkaži", "Primeni"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(caption), bottom));
    layout->addWidget(bottom);
    dialog->resize(dialog->sizeHint());
    return dialog;
}

void openEditorBare(benchmark::State &state, TZConnection &db)
{
    const qint64 document = fiftyRoomDocument(db);
    BenchDesk desk(db); // the same application state as the measured side
    QStringList values;
    {
        QSqlQuery q(db.database());
        q.prepare(QStringLiteral("SELECT number, arrivaldate, departuredate, comment, receptionvisitorid, userid FROM "
                                 "receptiondocument WHERE receptiondocumentid = ?"));
        q.addBindValue(document);
        if (!q.exec() || !q.next())
            throw EDatabaseError(q.lastError().text(), QStringLiteral("the document"));
        for (int c = 0; c < 6; ++c)
            values << q.value(c).toString();
    }
    int rows = 0;
    for (auto _ : state) {
        QDialog *dialog = bareEditor(db, document, values, rows);
        dialog->show();
        QPixmap painted = dialog->grab();
        benchmark::DoNotOptimize(painted);
        delete dialog;
    }
    if (rows != kEditorRooms)
        throw EMError(QStringLiteral("the query read %1 rooms").arg(rows));
    state.SetItemsProcessed(state.iterations() * kEditorRooms);
}

// ---------------------------------------------------------------- the race

constexpr int kRaceDesks = 8;
constexpr int kRaceRooms = 4;
constexpr int kRacePeriods = 10;

// Period p: 1 March 2031 + 2p days, 14:00, to 10:00 two days later; periods do not meet, so
// each room and period has exactly one rightful booking: 40 rows a round.
QDateTime raceArrival(int period)
{
    return QDateTime(QDate(2031, 3, 1).addDays(2 * period), QTime(14, 0));
}
QDateTime raceDeparture(int period)
{
    return QDateTime(QDate(2031, 3, 1).addDays(2 * period + 2), QTime(10, 0));
}

struct RaceDocument {
    qint64 id;
    int room;
    int period;
};

// Every desk's documents: one per (room, period), in the order the desks try them.
std::vector<std::vector<RaceDocument>> raceDocuments(TZConnection &db)
{
    std::vector<std::vector<RaceDocument>> desks(kRaceDesks);
    TTransaction tx(db);
    for (int d = 0; d < kRaceDesks; ++d)
        for (int room = 1; room <= kRaceRooms; ++room)
            for (int period = 0; period < kRacePeriods; ++period) {
                const QString number = QStringLiteral("RACE-%1-%2-%3").arg(d).arg(room).arg(period);
                QVariant id = db.scalar(QStringLiteral("SELECT receptiondocumentid FROM receptiondocument WHERE "
                                                       "receptiondocumenttype = 'R' AND number = ?"),
                                        {number});
                if (!id.isValid()) {
                    db.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, "
                                           "arrivaldate, departuredate) VALUES (?, 'R', 1, ?, ?)"),
                            {number, raceArrival(period), raceDeparture(period)});
                    id = db.lastInsertId();
                }
                desks[size_t(d)].push_back({id.toLongLong(), room, period});
            }
    tx.Commit();
    return desks;
}

// The race's documents, by key: the module's own integers, written into the statement.
QString raceKeys(const std::vector<std::vector<RaceDocument>> &desks)
{
    QStringList keys;
    for (const auto &desk : desks)
        for (const RaceDocument &doc : desk)
            keys << QString::number(doc.id);
    return keys.join(QLatin1Char(','));
}

void clearRaceRooms(TZConnection &db, const QString &keys)
{
    db.exec(QStringLiteral("DELETE FROM receptiondocumentitem WHERE receptiondocumentid IN (%1)").arg(keys));
}

int storedRaceRooms(TZConnection &db, const QString &keys)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid IN (%1)").arg(keys)).toInt();
}

// Pairs of stored rows of one room whose documents' periods touch or overlap.
int doubleBookings(TZConnection &db, const QString &keys)
{
    return db.scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM receptiondocumentitem AS i JOIN receptiondocument AS d ON "
                         "d.receptiondocumentid = i.receptiondocumentid JOIN receptiondocumentitem AS j ON "
                         "j.receptionroomid = i.receptionroomid AND j.receptiondocumentitemid > i.receptiondocumentitemid "
                         "JOIN receptiondocument AS e ON e.receptiondocumentid = j.receptiondocumentid WHERE "
                         "i.receptiondocumentid IN (%1) AND j.receptiondocumentid IN (%1) AND "
                         "e.arrivaldate <= d.departuredate AND e.departuredate >= d.arrivaldate")
                         .arg(keys))
        .toInt();
}

// A round's stored rows and double bookings, added up untimed; the rows go for the next round.
void countRound(benchmark::State &state, TZConnection &db, const QString &keys, qint64 &stored, qint64 &doubled)
{
    state.PauseTiming();
    stored += storedRaceRooms(db, keys);
    doubled += doubleBookings(db, keys);
    clearRaceRooms(db, keys);
    state.ResumeTiming();
}

// One attempt: check the room for the document's period, and store it when it is free; booked,
// by the booking engine, as the editor adds a room.
bool attempt(TZConnection &conn, const RaceDocument &doc, bool booked)
{
    // the decision only: who holds a refused room is the clerk's message, read after the booking
    if (booked)
        return bool(BookRoom(conn, {qint32(doc.id), QStringLiteral("R"), raceArrival(doc.period), raceDeparture(doc.period), doc.room, false}));
    if (CountRoomConflicts(conn, qint32(doc.id), QStringLiteral("R"), raceArrival(doc.period), raceDeparture(doc.period), doc.room) > 0)
        return false;
    conn.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
              {doc.id, doc.room});
    return true;
}

void race(benchmark::State &state, TZConnection &db, bool booked)
{
    const auto documents = raceDocuments(db);
    const QString keys = raceKeys(documents);
    clearRaceRooms(db, keys);
    const QString url = db.url();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    QString failure;
    std::barrier start(kRaceDesks + 1), done(kRaceDesks + 1);
    std::vector<std::thread> desks;
    for (int d = 0; d < kRaceDesks; ++d)
        desks.emplace_back([&, d] {
            TZConnection conn; // a desk of its own
            try {
                conn.setUrl(url);
                conn.Connect();
            } catch (const std::exception &e) {
                if (failures++ == 0)
                    failure = QString::fromUtf8(e.what());
            }
            for (;;) {
                start.arrive_and_wait();
                if (stop)
                    break;
                for (const RaceDocument &doc : documents[size_t(d)])
                    try {
                        attempt(conn, doc, booked);
                    } catch (const std::exception &e) {
                        if (failures++ == 0)
                            failure = QString::fromUtf8(e.what());
                    }
                done.arrive_and_wait();
            }
        });
    qint64 stored = 0, doubled = 0;
    for (auto _ : state) {
        start.arrive_and_wait();
        done.arrive_and_wait();
        countRound(state, db, keys, stored, doubled);
    }
    stop = true;
    start.arrive_and_wait();
    for (std::thread &t : desks)
        t.join();
    if (failures > 0)
        throw EMError(QStringLiteral("%1 attempts failed, the first with: %2").arg(failures.load()).arg(failure));
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double attempts = double(kRaceDesks * kRaceRooms * kRacePeriods) * double(state.iterations());
    state.counters["attempts/s"] = benchmark::Counter(attempts, benchmark::Counter::kIsRate);
    state.counters["stored/round"] = double(stored) / rounds;
    state.counters["double/round"] = double(doubled) / rounds;
    state.SetLabel(std::to_string(kRaceDesks) + " desks, " + std::to_string(doubled) + " double bookings");
    db.exec(QStringLiteral("DELETE FROM receptiondocument WHERE receptiondocumentid IN (%1)").arg(keys));
}

void bookingRace(benchmark::State &state, TZConnection &db)
{
    race(state, db, true);
}

void bookingRaceUnlocked(benchmark::State &state, TZConnection &db)
{
    race(state, db, false);
}

// The floor of the race: every desk's attempts, the same bookings in the same order (lock the
// room, count, store when free), one after another on one connection in one transaction.
void raceInOneTransaction(benchmark::State &state, TZConnection &db)
{
    const auto documents = raceDocuments(db);
    const QString keys = raceKeys(documents);
    clearRaceRooms(db, keys);
    qint64 stored = 0, doubled = 0;
    for (auto _ : state) {
        TTransaction tx(db);
        for (const auto &desk : documents)
            for (const RaceDocument &doc : desk) // joins the transaction: the same statements, no retries
                BookRoom(db, {qint32(doc.id), QStringLiteral("R"), raceArrival(doc.period), raceDeparture(doc.period), doc.room, false});
        tx.Commit();
        countRound(state, db, keys, stored, doubled);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["stored/round"] = double(stored) / rounds;
    state.counters["double/round"] = double(doubled) / rounds;
    state.SetLabel("one transaction, " + std::to_string(doubled) + " double bookings");
    db.exec(QStringLiteral("DELETE FROM receptiondocument WHERE receptiondocumentid IN (%1)").arg(keys));
}

void rounds(benchmark::internal::Benchmark *b)
{
    b->Iterations(5);
}

} // namespace

MORVANE_BENCH_PAIR(BM_OpenReceptionEditor, kMillionDocuments, openEditor, openEditorBare, microseconds);
MORVANE_BENCH_PAIR(BM_BookingRace, kMillionDocuments, bookingRace, bookingRaceUnlocked, rounds);
MORVANE_BENCH_PAIR(BM_BookingRaceOneTransaction, kMillionDocuments, bookingRace, raceInOneTransaction, rounds);
