/*
 * Shows how the database will run a statement, and prepares the data module for a benchmark.
 * queryPlan() chooses the reader for the connection's dialect; both readers return text lines and
 * put kFullScan at the end of a line that reads a watched table whole, which is what
 * planHasFullScan() looks for. printPlanOnce() writes such a plan to stderr. ReceptionDataModule
 * sets up the global ReceptionDM and shuts it down again, so one object has to end before the next
 * begins.
 */
#include "BenchReception.h"

#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "TDBIniFile.h"
#include "TZConnection.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

const QString kFullScan = QStringLiteral("   <-- FULL SCAN");

// Plans name a table by its alias when the statement gives one, so rd and rdi stand beside the
// full names. Reads of other tables are not marked.
bool wholeTableRead(const QString &table)
{
    static const std::set<QString> watched = {QStringLiteral("receptiondocument"), QStringLiteral("receptiondocumentitem"),
                                              QStringLiteral("rd"), QStringLiteral("rdi")};
    return watched.count(table) > 0;
}

// SQLite's plan as its shell draws it: one line per step, children indented under parents.
QStringList sqlitePlan(TZConnection &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    // Holds the level of each step by its id. A parent that is not in the map, as for the top
    // steps, gives level 0: rows with id 2, parent 0 and id 5, parent 2 are drawn at levels 0 and
    // 1.
    std::map<int, int> depth;
    QStringList lines;
    static const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        const auto parent = depth.find(q.value(1).toInt());
        const int level = parent == depth.end() ? 0 : parent->second + 1;
        depth[id] = level;
        const QString detail = q.value(3).toString();
        // SCAN also stands for walking a whole index, and those lines match as well; SEARCH, which
        // looks up a part, does not.
        const QRegularExpressionMatch m = scan.match(detail);
        lines << QString(level * 2, QLatin1Char(' ')) + QStringLiteral("|--") + detail
                     + (m.hasMatch() && wholeTableRead(m.captured(1)) ? kFullScan : QString());
    }
    return lines;
}

// MariaDB's EXPLAIN as a table; a full read is type ALL (rows) or index (the whole index).
QStringList mariadbPlan(TZConnection &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ") + sql, values);
    const QSqlRecord record = q.record();
    std::vector<QStringList> rows;
    QStringList header;
    for (int i = 0; i < record.count(); ++i)
        header << record.fieldName(i);
    rows.push_back(header);
    const int table = record.indexOf(QStringLiteral("table")), type = record.indexOf(QStringLiteral("type"));
    // Entry 0 belongs to the header row, so that full and rows share their indexes.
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
        // Trimmed before the mark is added, as planHasFullScan() expects the mark at the very end.
        lines << line.trimmed() + (full[r] ? kFullScan : QString());
    }
    return lines;
}

} // namespace

QStringList queryPlan(TZConnection &db, const QString &sql, const QVariantList &values)
{
    return db.dialect() == TDialect::SQLite ? sqlitePlan(db, sql, values) : mariadbPlan(db, sql, values);
}

bool planHasFullScan(const QStringList &plan)
{
    for (const QString &line : plan)
        if (line.endsWith(kFullScan))
            return true;
    return false;
}

void printPlanOnce(TZConnection &db, const QString &what, const QString &sql, const QVariantList &values)
{
    static std::set<QString> printed;
    const char *backend = db.dialect() == TDialect::SQLite ? "sqlite" : "mariadb";
    // Google Benchmark may call a body several times while it looks for the iteration count, so
    // repeats return here. The key leaves out sql: a second statement under the same name is not
    // printed.
    if (!printed.insert(what + QLatin1Char('/') + QLatin1String(backend)).second)
        return;
    QStringList bound;
    for (const QVariant &v : values)
        bound << v.toString();
    std::fprintf(stderr, "morvane_bench: plan of %s on %s\n  %s\n%s  %s\n", qPrintable(what), backend, qPrintable(sql),
                 bound.isEmpty() ? "" : qPrintable(QStringLiteral("  bound: ") + bound.join(QStringLiteral(" | ")) + QLatin1Char('\n')),
                 qPrintable(queryPlan(db, sql, values).join(QStringLiteral("\n  "))));
    std::fflush(stderr);
}

ReceptionDataModule::ReceptionDataModule(TZConnection &db, const QString &pattern) : m_db(db), m_pattern(!pattern.isEmpty())
{
    ReceptionDMUnit_Initialize();
    ReceptionDM->SetZConnection(&db);
    if (!m_pattern)
        return;
    TDBIniFile(db).WriteString(QLatin1String(kReceptionSection), QLatin1String(kReceptionDocNumFmtKey), pattern);
    ReceptionDM->LoadOptions();
    // Stops the benchmark if the pattern did not arrive, rather than time another number format.
    if (ReceptionDM->DocNumFmt() != pattern)
        throw EMError(QStringLiteral("the data module read the pattern %1, not %2").arg(ReceptionDM->DocNumFmt(), pattern));
}

ReceptionDataModule::~ReceptionDataModule()
{
    // The bench database is kept for later runs, so the setting must not stay in it. Exceptions
    // are swallowed because one leaving a destructor ends the program.
    if (m_pattern) {
        try {
            m_db.exec(QStringLiteral("DELETE FROM settings WHERE section = ? AND name = ?"),
                      {QLatin1String(kReceptionSection), QLatin1String(kReceptionDocNumFmtKey)});
        } catch (...) {
        }
    }
    ReceptionDMUnit_Finalize();
}
