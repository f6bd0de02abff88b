// morvane_bench: Google Benchmark's flags, plus
//     --generate=ROOMS,VISITORS,DOCUMENTS   makes those databases anew, prints the times, exits
// After the run, each pair's ratio X / X_baseline (real time; with --benchmark_repetitions the
// medians) is printed under the table. Some pairs print their statements' query plans to
// stderr when they first run (see bench_reception.cpp).

#include "BenchDatabase.h"
#include "BenchPairs.h"
#include "data/ReceptionSchema.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Prints the usual console table and gathers one time per benchmark name on the way. ReportRuns
// fills m_times and m_order as results arrive, and Finalize matches the names into pairs once the
// last run is in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // A failed run has no time worth averaging. When all runs of one half fail, its name
            // never enters m_times and the pair gets no ratio line.
            if (run.error_occurred)
                continue;
            // With repetitions the median, else the mean of the runs.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Other aggregates, such as the mean and the deviation, would distort the sums.
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            // run_name leaves out the aggregate's suffix, so a median lands in the same entry as
            // the repetitions it was taken from.
            const std::string name = run.run_name.str();
            auto [it, added] = m_times.try_emplace(name);
            if (added)
                m_order.push_back(name);
            Time &t = median ? it->second.median : it->second.each;
            // The adjusted time is in the run's own unit. Dividing by the multiplier gives seconds
            // and 1e3 makes them milliseconds: 250 us becomes 250 / 1e6 * 1e3 = 0.25.
            t.sum += run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            ++t.count;
        }
    }

    void Finalize() override
    {
        std::ostream &out = GetOutputStream();
        bool header = false;
        for (const std::string &baseline : m_order) {
            const auto at = baseline.find("_baseline");
            if (at == std::string::npos)
                continue;
            // 9 is the length of "_baseline". Text after the suffix is kept, so BM_X_baseline/1
            // looks for BM_X/1 and a pair is matched within the same variant.
            const std::string measured = baseline.substr(0, at) + baseline.substr(at + 9);
            const auto m = m_times.find(measured);
            if (m == m_times.end())
                continue;
            if (!header) {
                out << "\nRatios X / X_baseline (real time per iteration; the median when repeated):\n";
                header = true;
            }
            // The lookup of the baseline can't add an entry, because m_order holds only names
            // already in m_times. Times of 3 ms and 2 ms print a ratio of 1.50x; a zero baseline
            // prints 0.00x instead of dividing by it.
            const double x = m->second.ms(), b = m_times[baseline].ms();
            char line[512];
            std::snprintf(line, sizeof line, "  %-50s %s  baseline %s  ratio %5.2fx\n", measured.c_str(),
                          duration(x).c_str(), duration(b).c_str(), b > 0 ? x / b : 0.0);
            out << line;
        }
        out.flush();
    }

private:
    // Calls of a few microseconds would read 0.00 ms.
    static std::string duration(double ms)
    {
        char text[32];
        // 0.25 ms is printed as 250.00 us.
        if (ms < 1)
            std::snprintf(text, sizeof text, "%10.2f us", ms * 1e3);
        else
            std::snprintf(text, sizeof text, "%10.2f ms", ms);
        return text;
    }

    struct Time {
        double sum = 0; // milliseconds
        int count = 0;
    };
    // Medians are summed apart from single runs, since with repetitions both kinds arrive under
    // one name.
    struct Times {
        Time each, median;
        double ms() const
        {
            // One median is enough to set the single runs aside. With nothing counted the result
            // is 0, which Finalize's division checks for.
            const Time &t = median.count ? median : each;
            return t.count ? t.sum / t.count : 0;
        }
    };
    std::map<std::string, Times> m_times;
    // The map sorts by name; this list keeps the order in which the benchmarks ran.
    std::vector<std::string> m_order;
};

// The return value is the exit code of the program: 2 for malformed sizes, 1 when a backend
// failed, 0 otherwise.
int generateOnly(const char *sizesText)
{
    const QStringList parts = QString::fromLocal8Bit(sizesText).split(QLatin1Char(','));
    BenchSizes sizes;
    bool ok = parts.size() == 3;
    // Each toInt overwrites ok, so a later part is read only while the earlier ones were good.
    // Otherwise "200,x,1000" would end with ok true from its last number.
    if (ok) {
        sizes.rooms = parts[0].toInt(&ok);
        if (ok)
            sizes.visitors = parts[1].toInt(&ok);
        if (ok)
            sizes.documents = parts[2].toInt(&ok);
    }
    if (!ok) {
        std::fprintf(stderr, "morvane_bench: --generate wants ROOMS,VISITORS,DOCUMENTS, e.g. --generate=200,100000,1000000\n");
        return 2;
    }
    int status = 0;
    for (BenchBackend backend : {BenchBackend::SQLite, BenchBackend::MariaDB}) {
        // A server that isn't configured is skipped with a message and leaves the exit code alone.
        if (backend == BenchBackend::MariaDB && benchMariaDbUrl().isEmpty()) {
            std::fprintf(stderr, "morvane_bench: MORVANE_BENCH_MARIADB_URL is not set; MariaDB not generated\n");
            continue;
        }
        // Caught per backend, so a failure on SQLite still lets MariaDB be generated.
        try {
            regenerateBenchDatabase(backend, sizes);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "morvane_bench: %s: %s\n", qPrintable(backendName(backend)), e.what());
            status = 1;
        }
    }
    closeBenchDatabases();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // The form pairs need widgets; offscreen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to this count, so it must be a variable that lives as long as
    // app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv); // plugin paths and applicationDirPath(); no arguments for Qt
    RegisterReceptionSchema(); // the benchmark hotels are the module's tables

    const char *generate = nullptr;
    bool consoleFormat = true;
    std::vector<char *> args;
    // Takes out --generate, which the library would reject as unrecognized. The format flag is
    // only looked at and still passed on, and argv[0] stays first as Initialize expects. If
    // --generate is repeated, the last one counts.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--generate=", 11) == 0) {
            generate = argv[i] + 11;
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
            consoleFormat = false;
        args.push_back(argv[i]);
    }
    if (generate)
        return generateOnly(generate);

    // Counted before the closing null is added, so the null ends the array as in a normal argv but
    // isn't taken for an argument.
    int benchArgc = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data()))
        return 1;

    if (!registerBenchPairs())
        std::fprintf(stderr, "morvane_bench: MORVANE_BENCH_MARIADB_URL is not set: SQLite only "
                             "(scripts/bench starts a MariaDB server and sets it)\n");
    std::fprintf(stderr, "morvane_bench: generated SQLite databases are kept in %s\n", qPrintable(benchDataDir()));

    // The ratio lines would break JSON or CSV output, so for those formats the library picks its
    // own reporter.
    if (consoleFormat) {
        RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                     : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    closeBenchDatabases();
    return 0;
}
