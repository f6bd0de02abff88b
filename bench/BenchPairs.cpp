/*
 * Collects the benchmark pairs and hands them to Google Benchmark. The macros call addBenchPair()
 * or addHistoryPair() during static initialisation, so registerBenchPairs() has to run after that,
 * from main(); it turns each pair into two benchmarks per backend. A database is opened when a
 * benchmark runs, and an exception there ends that benchmark with an error while the others go on.
 */
#include "BenchPairs.h"

#include <algorithm>
#include <exception>

namespace {

// Pairs are added by static initialisers of other source files, whose order is not fixed; a local
// static is ready for whichever comes first.
std::vector<BenchPair> &pairs()
{
    static std::vector<BenchPair> list;
    return list;
}

void registerOne(const std::string &name, BenchBackend backend, const BenchSizes &sizes, const BenchBody &body,
                 const BenchConfigure &configure)
{
    // The lambda keeps copies of sizes and body, as it runs long after registerOne() has returned.
    auto *b = benchmark::RegisterBenchmark(
        (name + '/' + backendName(backend).toStdString()).c_str(),
        [backend, sizes, body](benchmark::State &state) {
            TZConnection *db = nullptr;
            try {
                db = &benchDatabase(backend, sizes);
            } catch (const std::exception &e) {
                state.SkipWithError(e.what());
                return;
            }
            try {
                body(state, *db);
            } catch (const std::exception &e) {
                state.SkipWithError(e.what());
            }
        });
    b->UseRealTime()->Unit(benchmark::kMillisecond);
    // With --benchmark_repetitions: on a busy machine the fastest run is the steadiest figure.
    b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    // Runs last, so a pair can replace the defaults set above, such as the unit.
    if (configure)
        configure(b);
}

} // namespace

int addBenchPair(const std::string &name, const BenchSizes &sizes, BenchBody measured, BenchBody baseline,
                 BenchConfigure configure)
{
    pairs().push_back(BenchPair{name, sizes, sizes, std::move(measured), std::move(baseline), std::move(configure)});
    return int(pairs().size());
}

int addHistoryPair(const std::string &name, BenchBody body, BenchConfigure configure)
{
    pairs().push_back(BenchPair{name, kMillionDocuments, kStandardSizes, body, body, std::move(configure)});
    return int(pairs().size());
}

bool registerBenchPairs()
{
    const bool mariadb = !benchMariaDbUrl().isEmpty();
    for (const BenchPair &p : pairs()) {
        for (BenchBackend backend : {BenchBackend::SQLite, BenchBackend::MariaDB}) {
            if (backend == BenchBackend::MariaDB && !mariadb)
                continue;
            registerOne(p.name, backend, p.sizes, p.measured, p.configure);
            registerOne(p.name + "_baseline", backend, p.baselineSizes, p.baseline, p.configure);
        }
    }
    return mariadb;
}
