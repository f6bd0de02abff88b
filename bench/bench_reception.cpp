// Document numbering and the room conflict check on a million documents, each against its own
// statement run through the database's C API (the cost of the count itself; these pairs once
// had a SELECT 1 round trip as the baseline, which measured only the call path).
//
//     BM_GetReceptionDocNum           a reservation of 2022-07-01, pattern {g}{g}{g}/yy (count per year)
//     BM_GetReceptionDocNumMonth      the same with pattern {m}{m}/mm/yy (count per month)
//     BM_CountRoomConflicts           room 150, a stay of 2022-07-01 14:00 to 2022-07-08 10:00
//
// Query plans: the first time one of these pairs runs on a backend, the plan of its statement
// is printed to stderr (EXPLAIN QUERY PLAN on SQLite, EXPLAIN on MariaDB), with FULL SCAN
// marked where the documents or their rooms are read whole. The statements are copied here for
// EXPLAIN; each copy's count is checked against the function's answer, so a copy that no longer
// matches the module's statement is reported as such.

#include "BenchPairs.h"
#include "BenchReception.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionBookingUnit.h"
#include "SqlText.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <cstdio>
#include <set>

namespace {

// The generated documents run from 2020 to 2024: mid-2022 is the middle of the data.
const QDateTime kDocNumDate(QDate(2022, 7, 1), QTime(12, 0));
const QString kDocNumType = QStringLiteral("R");
const QString kYearPattern = QString::fromLatin1(kReceptionDocNumFmtDefault);
const QString kMonthPattern = QStringLiteral("{m}{m}/mm/yy");

constexpr qint32 kConflictDocument = 0; // a document not saved yet: no key of its own
constexpr qint32 kConflictRoom = 150;   // of 1,000
const QString kConflictType = QStringLiteral("A");
const QDateTime kConflictArrival(QDate(2022, 7, 1), QTime(14, 0));
const QDateTime kConflictDeparture(QDate(2022, 7, 8), QTime(10, 0));

// --- the statements as the module builds them, for EXPLAIN

QString docNumSql(const QDate &start, const QDate &end)
{
    return SqlText::format(
        QStringLiteral("SELECT COUNT(receptiondocumentid) AS receptiondocumentnumber FROM receptiondocument WHERE "
                       "receptiondocumenttype = '%s' AND arrivaldate >= '%s' AND arrivaldate < '%s'"),
        {kDocNumType, start.toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd"))});
}

QString conflictSql(TZConnection &db)
{
    return RoomConflictsSql(db, kConflictDocument, kConflictType, kConflictArrival, kConflictDeparture, kConflictRoom);
}

// The plan, once; and whether the copy here still counts what the function does.
void printPlanOnce(TZConnection &db, const QString &what, const QString &sql, qint64 functionCount)
{
    static std::set<QString> checked;
    printPlanOnce(db, what, sql, QVariantList{});
    if (!checked.insert(what + (db.dialect() == TDialect::SQLite ? QStringLiteral("/sqlite") : QStringLiteral("/mariadb"))).second)
        return;
    const qint64 count = db.scalar(sql).toLongLong();
    if (count == functionCount)
        std::fprintf(stderr, "  counts %lld, as the function does\n", count);
    else
        std::fprintf(stderr, "  WARNING: this statement counts %lld, the function %lld: the copy here no longer "
                             "matches the module's statement\n", count, functionCount);
    std::fflush(stderr);
}

// The count a number was made from: its leading digits, less one.
qint64 countBehind(const QString &number)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+"));
    return digits.match(number).captured().toLongLong() - 1;
}

// --- numbering

void docNum(benchmark::State &state, TZConnection &db, const QString &pattern, const QDate &start, const QDate &end)
{
    ReceptionDataModule dm(db, pattern);
    QString number = ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate);
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum %1").arg(pattern), docNumSql(start, end), countBehind(number));
    for (auto _ : state) {
        number = ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate);
        benchmark::DoNotOptimize(number);
    }
    state.SetLabel(number.toStdString());
}

void docNumYear(benchmark::State &state, TZConnection &db)
{
    docNum(state, db, kYearPattern, QDate(2022, 1, 1), QDate(2023, 1, 1));
}

void docNumMonth(benchmark::State &state, TZConnection &db)
{
    docNum(state, db, kMonthPattern, QDate(2022, 7, 1), QDate(2022, 8, 1));
}

void docNumYearBaseline(benchmark::State &state, TZConnection &db)
{
    ReceptionDataModule dm(db, kYearPattern);
    const QString sql = docNumSql(QDate(2022, 1, 1), QDate(2023, 1, 1));
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum %1").arg(kYearPattern), sql,
                  countBehind(ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate)));
    fetchNative(state, db, sql);
}

void docNumMonthBaseline(benchmark::State &state, TZConnection &db)
{
    ReceptionDataModule dm(db, kMonthPattern);
    const QString sql = docNumSql(QDate(2022, 7, 1), QDate(2022, 8, 1));
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum %1").arg(kMonthPattern), sql,
                  countBehind(ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate)));
    fetchNative(state, db, sql);
}

// --- room conflicts

int conflicts(TZConnection &db)
{
    return CountRoomConflicts(db, kConflictDocument, kConflictType, kConflictArrival, kConflictDeparture, kConflictRoom);
}

void roomConflicts(benchmark::State &state, TZConnection &db)
{
    int n = conflicts(db);
    printPlanOnce(db, QStringLiteral("CountRoomConflicts"), conflictSql(db), n);
    for (auto _ : state) {
        n = conflicts(db);
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n) + " conflicts");
}

void roomConflictsBaseline(benchmark::State &state, TZConnection &db)
{
    const QString sql = conflictSql(db);
    printPlanOnce(db, QStringLiteral("CountRoomConflicts"), sql, conflicts(db));
    fetchNative(state, db, sql);
}

} // namespace

MORVANE_BENCH_PAIR(BM_GetReceptionDocNum, kMillionDocuments, docNumYear, docNumYearBaseline, microseconds);
MORVANE_BENCH_PAIR(BM_GetReceptionDocNumMonth, kMillionDocuments, docNumMonth, docNumMonthBaseline, microseconds);
MORVANE_BENCH_PAIR(BM_CountRoomConflicts, kMillionDocuments, roomConflicts, roomConflictsBaseline, microseconds);
