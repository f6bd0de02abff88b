#pragma once
// Benchmarks come in pairs: X measures the product's code, X_baseline the floor for the same
// work, with the same arguments, on the same generated database: the statement through the
// database's C API (fetchNative), a bare Qt dialog with the same widgets, the same statements
// in one transaction. A baseline must do the work: the pairs whose baseline was a SELECT 1
// round trip (call overhead only) now run their own statement through the C API. Each pair runs on
// SQLite and, when MORVANE_BENCH_MARIADB_URL is set, on MariaDB:
//     X/sqlite  X_baseline/sqlite  X/mariadb  X_baseline/mariadb
// and morvane_bench prints X / X_baseline after the run. A new pair, in its own bench_*.cpp:
//
//     static void myThing(benchmark::State &state, TZConnection &db) { for (auto _ : state) ...; }
//     static void myThingRaw(benchmark::State &state, TZConnection &db) { for (auto _ : state) ...; }
//     MORVANE_BENCH_PAIR(BM_MyThing, kStandardSizes, myThing, myThingRaw);
//
// Generation happens before the first timed loop that needs the database, never at start-up.
//
// A history pair runs the same body twice: X on kMillionDocuments, X_baseline on kStandardSizes.
// Both hotels take documents at the same rate and end in the same year; the bigger one only has
// more years behind it, so the ratio shows what the history costs:
//
//     MORVANE_HISTORY_PAIR(BM_MyCheck, myCheck);

#include "BenchDatabase.h"
#include "DataGenerator.h"

#include <QVariantList>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

class TZConnection;

// One hotel with 1,000 rooms and 100,000 guests that takes 50,000 documents a year, after two
// years (the database most pairs share) and after twenty (about 2M room rows): where counting,
// conflict and list statements show whether their cost follows the history or the period.
inline const BenchSizes kStandardSizes{.rooms = 1000, .visitors = 100000, .documents = 100000, .documentsPerYear = 50000};
inline const BenchSizes kMillionDocuments{.rooms = 1000, .visitors = 100000, .documents = 1000000, .documentsPerYear = 50000};
// The standard hotel with a register of a million guests: what a list of them costs.
inline const BenchSizes kMillionVisitors{.rooms = 1000, .visitors = 1000000, .documents = 100000, .documentsPerYear = 50000};

using BenchBody = std::function<void(benchmark::State &, TZConnection &)>;
// Extra settings for both members of a pair (Args, Iterations, ...); real time and
// milliseconds are already set.
using BenchConfigure = std::function<void(benchmark::internal::Benchmark *)>;
// The configure for pairs that take less than a millisecond.
inline void microseconds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond);
}

struct BenchPair {
    std::string name;
    BenchSizes sizes;
    BenchSizes baselineSizes;
    BenchBody measured;
    BenchBody baseline;
    BenchConfigure configure;
};

// Adds a pair to the list; registerBenchPairs() hands the list to Google Benchmark.
int addBenchPair(const std::string &name, const BenchSizes &sizes, BenchBody measured, BenchBody baseline,
                 BenchConfigure configure = {});
// The same body on the long history and, as the baseline, on the short one.
int addHistoryPair(const std::string &name, BenchBody body, BenchConfigure configure = {});

// Registers every pair for SQLite and, when MariaDB is reachable, for MariaDB. Returns false
// when MariaDB was left out.
bool registerBenchPairs();

// The optional last argument is a BenchConfigure.
#define MORVANE_BENCH_PAIR(name, sizes, measured, baseline, ...)                                   \
    static const int name##_pair = addBenchPair(#name, sizes, measured, baseline, ##__VA_ARGS__)

#define MORVANE_HISTORY_PAIR(name, body, ...)                                                       \
    static const int name##_pair = addHistoryPair(#name, body, ##__VA_ARGS__)

// Shared baselines (bench_visitors.cpp): a forward-only QSqlQuery over the statement reading
// every value of every row; fetchVisitorsRaw does it for "SELECT * FROM receptionvisitor".
// With values, the statement's ? places are bound to them.
void fetchRaw(benchmark::State &state, TZConnection &db, const QString &sql, const QVariantList &values = {});
void fetchVisitorsRaw(benchmark::State &state, TZConnection &db);
// The honest floor for reading a statement's rows: the database's own C API on the
// connection's handle, every value of every row touched (sqlite3_step and the column's text
// or number; mysql_use_result and mysql_fetch_row). Returns the rows of the last run.
qint64 fetchNative(benchmark::State &state, TZConnection &db, const QString &sql);

// Peak resident memory of the process: forgotten, then read (MB), for a "peak MB" counter.
void resetPeakMemory();
double peakMemoryMb();
