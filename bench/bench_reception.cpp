// Document numbering and the room conflict check on a million documents, each against a
// SELECT 1 round trip through the same path the measured code takes: a fresh TZQuery on the
// connection, opened, its one field read, closed.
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
#include "MErrors.h"
#include "ReceptionDMUnit.h"
#include "ReceptionRoomAvailabilityUnit.h"
#include "SqlText.h"
#include "TDBIniFile.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <map>
#include <set>

namespace {

// The generated documents run from 2020 to 2024: mid-2022 is the middle of the data.
const QDateTime kDocNumDate(QDate(2022, 7, 1), QTime(12, 0));
const QString kDocNumType = QStringLiteral("R");
const QString kYearPattern = QString::fromLatin1(kReceptionDocNumFmtDefault);
const QString kMonthPattern = QStringLiteral("{m}{m}/mm/yy");

constexpr qint32 kConflictDocument = 0; // a document not saved yet: no key of its own
constexpr qint32 kConflictRoom = 150;   // of 300
const QString kConflictType = QStringLiteral("A");
const QDateTime kConflictArrival(QDate(2022, 7, 1), QTime(14, 0));
const QDateTime kConflictDeparture(QDate(2022, 7, 8), QTime(10, 0));

const QString kSelectOne = QStringLiteral("SELECT 1 AS n");

// --- the statements as the module builds them, for EXPLAIN

QString docNumSql(const QDate &start, const QDate &end)
{
    return SqlText::format(
        QStringLiteral("SELECT COUNT(receptiondocumentid) AS receptiondocumentnumber FROM receptiondocument WHERE "
                       "receptiondocumenttype = '%s' AND arrivaldate >= '%s' AND arrivaldate < '%s'"),
        {kDocNumType, start.toString(QStringLiteral("yyyy-MM-dd")), end.toString(QStringLiteral("yyyy-MM-dd"))});
}

QString conflictSql()
{
    const QString a = kConflictArrival.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString d = kConflictDeparture.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return SqlText::format(
        QStringLiteral(
            "SELECT COUNT(rdi.receptiondocumentitemid) AS receptiondocumentitemnumber FROM receptiondocumentitem AS rdi "
            "LEFT JOIN receptiondocument AS rd ON rdi.receptiondocumentid = rd.receptiondocumentid WHERE "
            "rd.receptiondocumentid != %d AND rdi.receptionroomid = %d AND receptiondocumenttype = '%s' AND "
            "((arrivaldate <= '%s' AND departuredate >= '%s') OR (arrivaldate <= '%s' AND departuredate >= '%s') OR "
            "(arrivaldate >= '%s' AND departuredate <= '%s')) "),
        {QString::number(kConflictDocument), QString::number(kConflictRoom), kConflictType, a, a, d, d, a, d});
}

// --- plans

bool wholeTableRead(const QString &table)
{
    static const std::set<QString> watched = {QStringLiteral("receptiondocument"), QStringLiteral("receptiondocumentitem"),
                                              QStringLiteral("rd"), QStringLiteral("rdi")};
    return watched.count(table) > 0;
}

// SQLite's plan as its shell draws it: one line per step, children indented under parents.
QStringList sqlitePlan(TZConnection &db, const QString &sql)
{
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    std::map<int, int> depth;
    QStringList lines;
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        const auto parent = depth.find(q.value(1).toInt());
        const int level = parent == depth.end() ? 0 : parent->second + 1;
        depth[id] = level;
        const QString detail = q.value(3).toString();
        const QRegularExpressionMatch m = scan.match(detail);
        lines << QString(level * 2, QLatin1Char(' ')) + QStringLiteral("|--") + detail
                     + (m.hasMatch() && wholeTableRead(m.captured(1)) ? QStringLiteral("   <-- FULL SCAN") : QString());
    }
    return lines;
}

// MariaDB's EXPLAIN as a table; a full read is type ALL (rows) or index (the whole index).
QStringList mariadbPlan(TZConnection &db, const QString &sql)
{
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ") + sql);
    const QSqlRecord record = q.record();
    std::vector<QStringList> rows;
    QStringList header;
    for (int i = 0; i < record.count(); ++i)
        header << record.fieldName(i);
    rows.push_back(header);
    const int table = record.indexOf(QStringLiteral("table")), type = record.indexOf(QStringLiteral("type"));
    std::vector<bool> full{false};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < record.count(); ++i)
            row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        const QString t = q.value(type).toString();
        full.push_back(wholeTableRead(q.value(table).toString()) && (t == QLatin1String("ALL") || t == QLatin1String("index")));
        rows.push_back(row);
    }
    std::vector<qsizetype> width(size_t(record.count()), 0);
    for (const QStringList &row : rows)
        for (int i = 0; i < row.size(); ++i)
            width[size_t(i)] = std::max(width[size_t(i)], row[i].size());
    QStringList lines;
    for (size_t r = 0; r < rows.size(); ++r) {
        QString line;
        for (int i = 0; i < rows[r].size(); ++i)
            line += rows[r][i].leftJustified(width[size_t(i)] + 2);
        lines << line.trimmed() + (full[r] ? QStringLiteral("   <-- FULL SCAN") : QString());
    }
    return lines;
}

// Once per statement and backend, whichever member of the pair runs first.
void printPlanOnce(TZConnection &db, const QString &what, const QString &sql, qint64 functionCount)
{
    static std::set<QString> printed;
    const bool lite = db.dialect() == TDialect::SQLite;
    const QString key = what + (lite ? QStringLiteral("/sqlite") : QStringLiteral("/mariadb"));
    if (!printed.insert(key).second)
        return;
    const QStringList plan = lite ? sqlitePlan(db, sql) : mariadbPlan(db, sql);
    const qint64 count = db.scalar(sql).toLongLong();
    std::fprintf(stderr, "morvane_bench: plan of %s on %s\n  %s\n  %s\n", qPrintable(what),
                 lite ? "sqlite" : "mariadb", qPrintable(sql), qPrintable(plan.join(QStringLiteral("\n  "))));
    if (count == functionCount)
        std::fprintf(stderr, "  counts %lld, as the function does\n", count);
    else
        std::fprintf(stderr, "  WARNING: this statement counts %lld, the function %lld: the copy here no longer "
                             "matches the module's statement\n", count, functionCount);
    std::fflush(stderr);
}

// --- the data module, made for one benchmark run and freed after it

class ReceptionDataModule {
public:
    ReceptionDataModule(TZConnection &db, const QString &pattern) : m_db(db)
    {
        ReceptionDMUnit_Initialize();
        ReceptionDM->SetZConnection(&db);
        // The pattern goes through the settings table, as a desk's own would; removed after.
        TDBIniFile(db).WriteString(QLatin1String(kReceptionSection), QLatin1String(kReceptionDocNumFmtKey), pattern);
        ReceptionDM->LoadOptions();
        if (ReceptionDM->DocNumFmt() != pattern)
            throw EMError(QStringLiteral("the data module read the pattern %1, not %2").arg(ReceptionDM->DocNumFmt(), pattern));
    }
    ~ReceptionDataModule()
    {
        try {
            m_db.exec(QStringLiteral("DELETE FROM settings WHERE section = ? AND name = ?"),
                      {QLatin1String(kReceptionSection), QLatin1String(kReceptionDocNumFmtKey)});
        } catch (...) {
        }
        ReceptionDMUnit_Finalize();
    }
    ReceptionDataModule(const ReceptionDataModule &) = delete;
    ReceptionDataModule &operator=(const ReceptionDataModule &) = delete;

private:
    TZConnection &m_db;
};

// The count a number was made from: its leading digits, less one.
qint64 countBehind(const QString &number)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+"));
    return digits.match(number).captured().toLongLong() - 1;
}

void selectOne(benchmark::State &state, TZConnection &db)
{
    for (auto _ : state) {
        TZQuery q;
        q.SetConnection(&db);
        q.SetSQL(kSelectOne);
        q.Open();
        q.First();
        int n = q.FieldByName(QStringLiteral("n")).AsInteger();
        q.Close();
        benchmark::DoNotOptimize(n);
    }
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
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum %1").arg(kYearPattern), docNumSql(QDate(2022, 1, 1), QDate(2023, 1, 1)),
                  countBehind(ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate)));
    selectOne(state, db);
}

void docNumMonthBaseline(benchmark::State &state, TZConnection &db)
{
    ReceptionDataModule dm(db, kMonthPattern);
    printPlanOnce(db, QStringLiteral("GetReceptionDocNum %1").arg(kMonthPattern), docNumSql(QDate(2022, 7, 1), QDate(2022, 8, 1)),
                  countBehind(ReceptionDM->GetReceptionDocNum(kDocNumType, kDocNumDate)));
    selectOne(state, db);
}

// --- room conflicts

int conflicts(TZConnection &db)
{
    return CountRoomConflicts(db, kConflictDocument, kConflictType, kConflictArrival, kConflictDeparture, kConflictRoom);
}

void roomConflicts(benchmark::State &state, TZConnection &db)
{
    int n = conflicts(db);
    printPlanOnce(db, QStringLiteral("CountRoomConflicts"), conflictSql(), n);
    for (auto _ : state) {
        n = conflicts(db);
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n) + " conflicts");
}

void roomConflictsBaseline(benchmark::State &state, TZConnection &db)
{
    printPlanOnce(db, QStringLiteral("CountRoomConflicts"), conflictSql(), conflicts(db));
    selectOne(state, db);
}

void microseconds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

MORVANE_BENCH_PAIR(BM_GetReceptionDocNum, kMillionDocuments, docNumYear, docNumYearBaseline, microseconds);
MORVANE_BENCH_PAIR(BM_GetReceptionDocNumMonth, kMillionDocuments, docNumMonth, docNumMonthBaseline, microseconds);
MORVANE_BENCH_PAIR(BM_CountRoomConflicts, kMillionDocuments, roomConflicts, roomConflictsBaseline, microseconds);
