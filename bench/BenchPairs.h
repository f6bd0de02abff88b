#pragma once
// Benchmarks come in pairs: X measures the product's code, X_baseline the plain Qt way of doing
// the same work, with the same arguments, on the same generated database. Each pair runs on
// SQLite and, when MORVANE_BENCH_MARIADB_URL is set, on MariaDB:
//     X/sqlite  X_baseline/sqlite  X/mariadb  X_baseline/mariadb
// and morvane_bench prints X / X_baseline after the run. A new pair, in its own bench_*.cpp:
//
//     static void myThing(benchmark::State &state, TZConnection &db) { for (auto _ : state) ...; }
//     static void myThingRaw(benchmark::State &state, TZConnection &db) { for (auto _ : state) ...; }
//     MORVANE_BENCH_PAIR(BM_MyThing, kStandardSizes, myThing, myThingRaw);
//
// Generation happens before the first timed loop that needs the database, never at start-up.

#include "BenchDatabase.h"
#include "DataGenerator.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

class QString;
class TZConnection;

// The database most pairs share: generated once, then reused from the cache.
inline const BenchSizes kStandardSizes{.rooms = 200, .visitors = 100000, .documents = 200000};
// A desk after years of work: where counting and conflict queries show whether they use indexes.
inline const BenchSizes kMillionDocuments{.rooms = 300, .visitors = 100000, .documents = 1000000};

using BenchBody = std::function<void(benchmark::State &, TZConnection &)>;
// Extra settings for both members of a pair (Args, Iterations, ...); real time and
// milliseconds are already set.
using BenchConfigure = std::function<void(benchmark::internal::Benchmark *)>;

struct BenchPair {
    std::string name;
    BenchSizes sizes;
    BenchBody measured;
    BenchBody baseline;
    BenchConfigure configure;
};

// Adds a pair to the list; registerBenchPairs() hands the list to Google Benchmark.
int addBenchPair(const std::string &name, const BenchSizes &sizes, BenchBody measured, BenchBody baseline,
                 BenchConfigure configure = {});

// Registers every pair for SQLite and, when MariaDB is reachable, for MariaDB. Returns false
// when MariaDB was left out.
bool registerBenchPairs();

// The optional last argument is a BenchConfigure.
#define MORVANE_BENCH_PAIR(name, sizes, measured, baseline, ...)                                   \
    static const int name##_pair = addBenchPair(#name, sizes, measured, baseline, ##__VA_ARGS__)

// Shared baselines (bench_visitors.cpp): a forward-only QSqlQuery over the statement reading
// every value of every row; fetchVisitorsRaw does it for "SELECT * FROM receptionvisitor".
void fetchRaw(benchmark::State &state, TZConnection &db, const QString &sql);
void fetchVisitorsRaw(benchmark::State &state, TZConnection &db);
