// What a clerk's actions cost after twenty years at the desk against two years: each pair runs
// the same work on kMillionDocuments (X) and kStandardSizes (X_baseline), whose last years are
// alike. "Today" is Monday 2024-11-04, near the end of both histories.
//
//     BM_HistoryRoomConflicts     the availability count of one room for a week's stay
//     BM_HistoryApply50Rooms      the counts of an Apply: a document holding 50 rooms
//     BM_HistoryDocNum{Year,Month,Day}   numbering a reservation of 2024-07-01
//     BM_HistoryList{Today,Week}  the list's period filter on the documents statement
//     BM_HistorySearch{Number,Arrival,Visitor}   the search panel's statement for typical keys
//     BM_HistorySchedule          the schedule's statement for this week
// and, on the long history only, BM_DocNumYearCount: numbering against its COUNT run bare, and
// BM_Apply50Rooms: the booking engine's Apply of that 50-room stay (its own transaction: the
// room locks, the one grouped count, the commit) against the grouped count through the C API.
//
// The statements are run as the forms build them, fetched forward-only with every value read;
// their plans go to stderr the first time (FULL SCAN where the documents or their rooms are
// read whole).

#include "BenchDesk.h"
#include "Clock.h"
#include "BenchPairs.h"
#include "BenchReception.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionNavigatorUnit.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionSchema.h"
#include "documents/ReceptionRoomAvailabilityUnit.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "SqlText.h"
#include "TZConnection.h"
#include "TValueListEditor.h"
#include "TZQuery.h"

#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QDate kToday(2024, 11, 4);
const QDateTime kArrival(kToday, QTime(14, 0));
const QDateTime kDeparture(kToday.addDays(7), QTime(10, 0));
const QString kStay = QStringLiteral("A");
constexpr qint32 kRoom = 500; // of 1,000
constexpr int kApplyRooms = 50;

const QDateTime kDocNumDate(QDate(2024, 7, 1), QTime(12, 0));

// Both hotels' today: a check of this week starts from the documents around it.
struct HotelToday {
    HotelToday() { SetNow(QDateTime(kToday, QTime(9, 0))); }
    ~HotelToday() { SetNow({}); }
};

QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// --- the availability count

void roomConflicts(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    printPlanOnce(db, QStringLiteral("CountRoomConflicts (history)"), RoomConflictsSql(db, 0, kStay, kArrival, kDeparture, kRoom));
    int n = 0;
    for (auto _ : state) {
        n = CountRoomConflicts(db, 0, kStay, kArrival, kDeparture, kRoom);
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n) + " conflicts");
}

// A stay holding 50 rooms, stored for the run and rolled back after it: CheckRoomsDate counts
// each of its rooms, as Apply does.
void apply50Rooms(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    ReceptionDataModule dm(db);
    TTransaction t(db);
    const qint64 id = db.scalar(QStringLiteral("SELECT MAX(receptiondocumentid) + 1 FROM receptiondocument")).toLongLong();
    const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    db.exec(QStringLiteral("INSERT INTO receptiondocument (receptiondocumentid, number, userid, receptiondocumenttype, "
                           "receptionvisitorid, arrivaldate, departuredate) VALUES (?, ?, 1, ?, 1, ?, ?)"),
            {id, QStringLiteral("bench/24"), kStay, kArrival.toString(stamp), kDeparture.toString(stamp)});
    for (int i = 0; i < kApplyRooms; ++i)
        db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                {id, 1 + i * 20});
    TZQuery &doc = *ReceptionDM->ReceptionDocumentZQ;
    doc.SetSQL(ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(id)));
    doc.Open();
    TZQuery &rooms = *ReceptionDM->ReceptionDocumentItemZQ;
    rooms.ParamByName(QStringLiteral("idreceptiondocument")).SetValue(qint32(id));
    rooms.Open();
    if (rooms.RecordCount() != kApplyRooms)
        throw EMError(QStringLiteral("the bench document holds %1 rooms, not %2").arg(rooms.RecordCount()).arg(kApplyRooms));
    bool free = false;
    for (auto _ : state) {
        free = CheckRoomsDate();
        benchmark::DoNotOptimize(free);
    }
    rooms.Close();
    doc.Close();
    state.SetLabel(free ? "all free" : "some taken");
}

// A stay of 50 rooms stored for one run (committed, so that each Apply is a transaction of
// its own) and removed after it.
class FiftyRoomStay {
public:
    explicit FiftyRoomStay(TZConnection &db) : m_db(db)
    {
        m_db.exec(QStringLiteral("DELETE FROM receptiondocument WHERE number = 'bench-apply/24'"));
        TTransaction t(db);
        const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        db.exec(QStringLiteral("INSERT INTO receptiondocument (number, userid, receptiondocumenttype, receptionvisitorid, "
                               "arrivaldate, departuredate) VALUES ('bench-apply/24', 1, ?, 1, ?, ?)"),
                {kStay, kArrival.toString(stamp), kDeparture.toString(stamp)});
        id = qint32(db.lastInsertId());
        for (int i = 0; i < kApplyRooms; ++i) {
            db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                    {id, 1 + i * 20});
            rooms << 1 + i * 20;
        }
        t.Commit();
    }
    ~FiftyRoomStay()
    {
        try {
            m_db.exec(QStringLiteral("DELETE FROM receptiondocument WHERE receptiondocumentid = ?"), {id});
        } catch (...) {
        }
    }
    qint32 id = 0;
    QList<qint32> rooms;

private:
    TZConnection &m_db;
};

void applyFiftyRooms(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    FiftyRoomStay stay(db);
    TBookingOutcome outcome;
    for (auto _ : state) {
        TDocumentStore request;
        request.DocumentKey = stay.id;
        request.DocumentType = kStay;
        request.Arrival = kArrival;
        request.Departure = kDeparture;
        request.Rooms = stay.rooms;
        request.Describe = false;
        outcome = StoreDocument(db, request, [](const QString &) {});
    }
    state.SetLabel(outcome ? "stored" : "refused");
}

void groupedCountNative(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    FiftyRoomStay stay(db);
    const QString sql = RoomsConflictsSql(db, stay.id, kStay, kArrival, kDeparture, stay.rooms);
    printPlanOnce(db, QStringLiteral("CountRoomsConflicts, 50 rooms"), sql);
    fetchNative(state, db, sql);
}

// --- numbering

void docNum(benchmark::State &state, TZConnection &db, const QString &pattern)
{
    ReceptionDataModule dm(db, pattern);
    QString number;
    for (auto _ : state) {
        number = ReceptionDM->GetReceptionDocNum(QStringLiteral("R"), kDocNumDate);
        benchmark::DoNotOptimize(number);
    }
    state.SetLabel(number.toStdString());
}

QString docNumSql(const QDate &start, const QDate &end)
{
    return SqlText::format(
        QStringLiteral("SELECT COUNT(receptiondocumentid) AS receptiondocumentnumber FROM receptiondocument WHERE "
                       "receptiondocumenttype = '%s' AND arrivaldate >= '%s' AND arrivaldate < '%s'"),
        {QStringLiteral("R"), day(start), day(end)});
}

void docNumYear(benchmark::State &state, TZConnection &db)
{
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum per year (history)"), docNumSql(QDate(2024, 1, 1), QDate(2025, 1, 1)));
    docNum(state, db, QStringLiteral("{g}{g}{g}/yy"));
}

void docNumMonth(benchmark::State &state, TZConnection &db)
{
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum per month (history)"), docNumSql(QDate(2024, 7, 1), QDate(2024, 8, 1)));
    docNum(state, db, QStringLiteral("{m}{m}/mm/yy"));
}

void docNumDay(benchmark::State &state, TZConnection &db)
{
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum per day (history)"), docNumSql(QDate(2024, 7, 1), QDate(2024, 7, 2)));
    docNum(state, db, QStringLiteral("{d}{d}/dd.mm.yy"));
}

// The year's COUNT bare: one forward-only QSqlQuery, its one value read.
void docNumYearCountRaw(benchmark::State &state, TZConnection &db)
{
    const QString sql = docNumSql(QDate(2024, 1, 1), QDate(2025, 1, 1));
    qint64 n = 0;
    for (auto _ : state) {
        QSqlQuery q(db.database());
        q.setForwardOnly(true);
        if (!q.exec(sql) || !q.next())
            throw EDatabaseError(q.lastError().text(), sql);
        n = q.value(0).toLongLong();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n + 1));
}

// --- the list, the search panel and the schedule: their statements, fetched whole

void fetchAll(benchmark::State &state, TZConnection &db, const QString &what, const QString &sql,
              const QVariantList &values = {})
{
    printPlanOnce(db, what, sql, values);
    db.exec(sql, values); // the first run reads the pages in; the rest show the steady cost
    fetchRaw(state, db, sql, values);
}

QString documentsWhere(TZConnection &db, const QString &condition)
{
    ReceptionDataModule dm(db);
    return ReceptionDM->ReceptionChangeSQLCondition(condition);
}

// FilterByPeriod's condition
QString periodCondition(const QDate &from, const QDate &to)
{
    return SqlText::format(QStringLiteral("(rd.arrivaldate >= '%s 00:00:00' AND rd.arrivaldate <= '%s 23:59:59') OR "
                                          "(rd.departuredate >= '%s 00:00:00' AND rd.departuredate <= '%s 23:59:59')"),
                           {day(from), day(to), day(from), day(to)});
}

void listToday(benchmark::State &state, TZConnection &db)
{
    fetchAll(state, db, QStringLiteral("the list's filter Danas"), documentsWhere(db, periodCondition(kToday, kToday)));
}

void listWeek(benchmark::State &state, TZConnection &db)
{
    fetchAll(state, db, QStringLiteral("the list's filter Ove nedelje"),
             documentsWhere(db, periodCondition(kToday, kToday.addDays(6))));
}

// The search panel's statement for the filled keys, as its Find runs it, with its values bound
void searchPanel(benchmark::State &state, TZConnection &db, const QString &what,
                 const std::initializer_list<std::pair<const char *, QString>> &keys)
{
    QString sql;
    QVariantList values;
    {
        BenchDesk desk(db);
        TReceptionNavigatorForm panel;
        for (const auto &[key, value] : keys)
            panel.SearchVLE->SetValues(QLatin1String(key), value);
        panel.FindButton->click();
        desk.throwIfFailed();
        TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
        const SqlText::Parameters parsed = SqlText::parseParameters(documents.SQL());
        for (const QString &name : parsed.order)
            values << documents.ParamByName(name).Value();
        sql = parsed.positional;
    }
    fetchAll(state, db, what, sql, values);
}

void searchNumber(benchmark::State &state, TZConnection &db)
{
    searchPanel(state, db, QStringLiteral("the search panel: Tip and Broj"),
                {{"receptiondocumenttype", QStringLiteral("Rezervacija")}, {"number", QStringLiteral("00123/24")}});
}

void searchArrival(benchmark::State &state, TZConnection &db)
{
    searchPanel(state, db, QStringLiteral("the search panel: Tip and arrival from, to"),
                {{"receptiondocumenttype", QStringLiteral("Smeštaj")},
                 {"arrivaldatefrom", day(kToday)},
                 {"arrivaldateto", day(kToday.addDays(6))}});
}

void searchVisitor(benchmark::State &state, TZConnection &db)
{
    searchPanel(state, db, QStringLiteral("the search panel: arrival from, visitor's names"),
                {{"arrivaldatefrom", day(kToday.addDays(-30))},
                 {"visitorfirstname", QStringLiteral("Petar")},
                 {"visitorlastname", QStringLiteral("Ilić")}});
}

// The statement the schedule runs for this week.
void schedule(benchmark::State &state, TZConnection &db)
{
    fetchAll(state, db, QStringLiteral("the schedule"),
             TReceptionScheduleForm::ScheduleSql(QDateTime(kToday, QTime(0, 0)), QDateTime(kToday.addDays(6), QTime(0, 0)),
                                                 ReceptionLongestStay(db)));
}

} // namespace

MORVANE_HISTORY_PAIR(BM_HistoryRoomConflicts, roomConflicts, microseconds);
MORVANE_HISTORY_PAIR(BM_HistoryApply50Rooms, apply50Rooms);
MORVANE_HISTORY_PAIR(BM_HistoryDocNumYear, docNumYear, microseconds);
MORVANE_HISTORY_PAIR(BM_HistoryDocNumMonth, docNumMonth, microseconds);
MORVANE_HISTORY_PAIR(BM_HistoryDocNumDay, docNumDay, microseconds);
MORVANE_BENCH_PAIR(BM_DocNumYearCount, kMillionDocuments, docNumYear, docNumYearCountRaw, microseconds);
MORVANE_BENCH_PAIR(BM_Apply50Rooms, kMillionDocuments, applyFiftyRooms, groupedCountNative, microseconds);
MORVANE_HISTORY_PAIR(BM_HistoryListToday, listToday);
MORVANE_HISTORY_PAIR(BM_HistoryListWeek, listWeek);
MORVANE_HISTORY_PAIR(BM_HistorySearchNumber, searchNumber);
MORVANE_HISTORY_PAIR(BM_HistorySearchArrival, searchArrival);
MORVANE_HISTORY_PAIR(BM_HistorySearchVisitor, searchVisitor);
MORVANE_HISTORY_PAIR(BM_HistorySchedule, schedule);
