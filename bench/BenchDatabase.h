#pragma once
// The generated databases the benchmarks run on, one per backend and size. Each is made once
// and kept: a SQLite file under build/bench-data/, a MariaDB database beside the one of
// MORVANE_BENCH_MARIADB_URL. Both record their sizes (settings: "Bench", "Sizes").

#include "DataGenerator.h"

#include <QString>

class TZConnection;

enum class BenchBackend { SQLite, MariaDB };

QString backendName(BenchBackend backend);

// MORVANE_BENCH_MARIADB_URL, or empty: then the MariaDB benchmarks are not registered.
QString benchMariaDbUrl();

// Where the SQLite files are kept: MORVANE_BENCH_DATA_DIR, else bench-data/ beside bin/.
QString benchDataDir();

// An open connection to the database of these sizes, generated when missing or different.
// Kept open until closeBenchDatabases(), so every benchmark after the first finds it ready.
TZConnection &benchDatabase(BenchBackend backend, const BenchSizes &sizes);

// Generates the database anew even when one is kept, and prints how long each table took.
GenerationTimes regenerateBenchDatabase(BenchBackend backend, const BenchSizes &sizes);

void closeBenchDatabases();
