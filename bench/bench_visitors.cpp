// Opening and walking the guest register: the dataset against a plain forward-only QSqlQuery
// (BM_OpenWalkVisitors) and against the database's C API (BM_OpenWalkVisitorsNative, on
// 100,000 visitors, and BM_OpenWalkVisitors1M on 1,000,000; counter "peak MB" is the process's
// peak resident memory over the runs, "bytes/row" what each row added to it). The walk reads
// every value as a QVariant, so each text becomes a QString, which the bare C API loop never
// makes. Two pairs split that cost:
//   BM_OpenVisitorsNative          open, and the cursor over every row without reading a value:
//                                  the dataset's own reading and keeping of the rows, against
//                                  the same bare loop, which touches every value as the open reads it
//   BM_OpenWalkVisitorsAsQStrings  the walk against a C API loop that makes the same values (a
//                                  QString of each text, a number of each number), what any
//                                  reader that hands Qt its values pays

#include "BenchPairs.h"
#include "MErrors.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include "SqliteExtensions.h"
#include "VariantPeek.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <charconv>

#include <mysql.h>
#include <sqlite3.h>

namespace {

const QString kSelectVisitors = QStringLiteral("SELECT * FROM receptionvisitor");

// The fields as ReceptionVisitorZQ declares them (reception/data/ReceptionDMUnit.cpp).
void declareVisitorFields(TDataSet &d)
{
    d.AddField(QStringLiteral("receptionvisitorid"), TFieldKind::LargeInt);
    d.AddField(QStringLiteral("firstname"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("lastname"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("organizationname"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("address"), TFieldKind::String, 200);
    d.AddField(QStringLiteral("city"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("description"), TFieldKind::String, 200);
    d.AddField(QStringLiteral("fax"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("phone"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("zip"), TFieldKind::String, 20);
    d.AddField(QStringLiteral("personalcode"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("email"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("birthdate"), TFieldKind::Date);
    d.AddField(QStringLiteral("birthcity"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("birthcountry"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("citizenship"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("traveldocumenttype"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("traveldocumentnumber"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("traveldocumentdate"), TFieldKind::Date);
    d.AddField(QStringLiteral("approvedstaydate"), TFieldKind::Date);
    d.AddField(QStringLiteral("rebatepercent"), TFieldKind::Float);
    d.AddField(QStringLiteral("userid"), TFieldKind::LargeInt);
}

void reportRows(benchmark::State &state, qint64 rows)
{
    state.SetItemsProcessed(rows);
    state.counters["rows"] = benchmark::Counter(double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

void openWalkVisitors(benchmark::State &state, TZConnection &db)
{
    resetPeakMemory();
    const double before = peakMemoryMb();
    TZQuery q;
    q.SetConnection(&db);
    q.SetSQL(kSelectVisitors);
    declareVisitorFields(q);
    const QList<TField *> fields = q.Fields();
    qint64 rows = 0;
    for (auto _ : state) {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            for (TField *f : fields) {
                QVariant v = f->Value();
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
        q.Close();
    }
    reportRows(state, rows);
    state.counters["peak MB"] = peakMemoryMb();
    const double perRow = state.iterations() > 0 ? double(rows) / double(state.iterations()) : 0;
    if (perRow > 0)
        state.counters["bytes/row"] = (peakMemoryMb() - before) * 1048576.0 / perRow;
}

// Open, and the cursor over every row: what the register's open costs before a value is shown.
void openVisitors(benchmark::State &state, TZConnection &db)
{
    TZQuery q;
    q.SetConnection(&db);
    q.SetSQL(kSelectVisitors);
    declareVisitorFields(q);
    qint64 rows = 0;
    for (auto _ : state) {
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            ++rows;
        q.Close();
    }
    reportRows(state, rows);
}

} // namespace

// The floor for reading a statement's rows: a forward-only fetch reading every value.
void fetchRaw(benchmark::State &state, TZConnection &db, const QString &sql, const QVariantList &values)
{
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db.database());
        q.setForwardOnly(true);
        bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                q.bindValue(int(i), values[i]);
            ok = q.exec();
        }
        if (!ok)
            throw EDatabaseError(q.lastError().text(), sql);
        const int columns = q.record().count();
        while (q.next()) {
            for (int i = 0; i < columns; ++i) {
                QVariant v = q.value(i);
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
    }
    state.SetItemsProcessed(rows);
    state.counters["rows"] = double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

namespace {

// Strings: each text is also made a QString, as a reader that hands Qt its values must.
template <bool Strings>
qint64 fetchNativeRows(benchmark::State &state, TZConnection &db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    qint64 rows = 0, lastRows = 0;
    if (db.dialect() == TDialect::SQLite) {
        sqlite3 *handle = sqliteHandle(db.database());
        if (!handle)
            throw EMError(QStringLiteral("no SQLite handle"));
        for (auto _ : state) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
                throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)), sql);
            const int columns = sqlite3_column_count(stmt);
            lastRows = 0;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    const int type = sqlite3_column_type(stmt, c);
                    if (type == SQLITE_INTEGER) {
                        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                    } else if constexpr (Strings) {
                        if (type == SQLITE_FLOAT) {
                            benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                        } else if (type != SQLITE_NULL) {
                            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                            QString s = QString::fromUtf8(p, sqlite3_column_bytes(stmt, c));
                            benchmark::DoNotOptimize(s);
                        }
                    } else {
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    }
                }
                ++lastRows;
            }
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE)
                throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)), sql);
            rows += lastRows;
        }
    } else {
        MYSQL *mysql = nativeHandle<MYSQL *>(db.database().driver()->handle(), {"MYSQL*", "st_mysql*"});
        if (!mysql)
            throw EMError(QStringLiteral("no MariaDB handle"));
        for (auto _ : state) {
            if (mysql_real_query(mysql, text.constData(), (unsigned long)text.size()) != 0)
                throw EDatabaseError(QString::fromUtf8(mysql_error(mysql)), sql);
            MYSQL_RES *result = mysql_use_result(mysql);
            if (!result)
                throw EDatabaseError(QString::fromUtf8(mysql_error(mysql)), sql);
            const unsigned columns = mysql_num_fields(result);
            const MYSQL_FIELD *fields = mysql_fetch_fields(result);
            lastRows = 0;
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const unsigned long *lengths = mysql_fetch_lengths(result);
                for (unsigned c = 0; c < columns; ++c) {
                    if constexpr (Strings) {
                        if (row[c] && !IS_NUM(fields[c].type)) {
                            QString s = QString::fromUtf8(row[c], qsizetype(lengths[c]));
                            benchmark::DoNotOptimize(s);
                            continue;
                        }
                        if (row[c]) { // the server sends numbers as text
                            const char *end = row[c] + lengths[c];
                            if (fields[c].type == MYSQL_TYPE_DOUBLE || fields[c].type == MYSQL_TYPE_FLOAT
                                || fields[c].type == MYSQL_TYPE_DECIMAL || fields[c].type == MYSQL_TYPE_NEWDECIMAL) {
                                double d = 0;
                                std::from_chars(row[c], end, d);
                                benchmark::DoNotOptimize(d);
                            } else {
                                qint64 i = 0;
                                std::from_chars(row[c], end, i);
                                benchmark::DoNotOptimize(i);
                            }
                            continue;
                        }
                    }
                    benchmark::DoNotOptimize(row[c] ? row[c][0] + char(lengths[c]) : 0);
                }
                ++lastRows;
            }
            mysql_free_result(result);
            rows += lastRows;
        }
    }
    state.SetItemsProcessed(rows);
    state.counters["rows"] = double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    return lastRows;
}

} // namespace

qint64 fetchNative(benchmark::State &state, TZConnection &db, const QString &sql)
{
    return fetchNativeRows<false>(state, db, sql);
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from what is resident now
}

double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The floor for anything that shows the visitors.
void fetchVisitorsRaw(benchmark::State &state, TZConnection &db)
{
    fetchRaw(state, db, QStringLiteral("SELECT * FROM receptionvisitor"));
}

namespace {

// The C API loop, each text made a QString (UTF-16) and each number read as one.
void fetchVisitorsNativeAsQStrings(benchmark::State &state, TZConnection &db)
{
    fetchNativeRows<true>(state, db, QStringLiteral("SELECT * FROM receptionvisitor"));
}

void fetchVisitorsNative(benchmark::State &state, TZConnection &db)
{
    resetPeakMemory();
    fetchNative(state, db, QStringLiteral("SELECT * FROM receptionvisitor"));
    state.counters["peak MB"] = peakMemoryMb();
}

void fewRuns(benchmark::internal::Benchmark *b)
{
    b->Iterations(2);
}

} // namespace

MORVANE_BENCH_PAIR(BM_OpenWalkVisitors, kStandardSizes, openWalkVisitors, fetchVisitorsRaw);
MORVANE_BENCH_PAIR(BM_OpenWalkVisitorsNative, kStandardSizes, openWalkVisitors, fetchVisitorsNative);
MORVANE_BENCH_PAIR(BM_OpenVisitorsNative, kStandardSizes, openVisitors, fetchVisitorsNative);
MORVANE_BENCH_PAIR(BM_OpenWalkVisitorsAsQStrings, kStandardSizes, openWalkVisitors, fetchVisitorsNativeAsQStrings);
MORVANE_BENCH_PAIR(BM_OpenWalkVisitors1M, kMillionVisitors, openWalkVisitors, fetchVisitorsNative, fewRuns);
