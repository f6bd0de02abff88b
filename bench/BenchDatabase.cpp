/*
 * Opens, makes and keeps the databases the benchmarks run on. A request goes through
 * benchDatabase() or regenerateBenchDatabase() to open(), which picks openSqlite() or
 * openMariaDb(); both compare the sizes recorded in the database with the ones asked for, and call
 * DataGenerator::fill() when these differ or a new copy is wanted. The finished connection goes
 * into one map for the whole process, keyed by backend and sizes, which owns it. References handed
 * out stay valid until closeBenchDatabases() or a regeneration of the same key destroys that
 * connection. A failed opening throws and adds nothing to the map.
 */
#include "BenchDatabase.h"

#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// The local static is built at the first call. Inserting into a std::map leaves its other entries
// in place, and the connections sit behind pointers, so a TZConnection & stays good while further
// databases are opened.
std::map<QString, std::unique_ptr<TZConnection>> &openDatabases()
{
    static std::map<QString, std::unique_ptr<TZConnection>> databases;
    return databases;
}

// Goes to stderr so that the notices stay out of the benchmark report, which Google Benchmark
// writes to stdout by default.
void say(const QString &text)
{
    std::fprintf(stderr, "morvane_bench: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void sayTimes(const QString &what, const BenchSizes &sizes, const GenerationTimes &t)
{
    say(QStringLiteral("generated %1 (%2 rooms, %3 visitors, %4 documents) in %5 s: schema %6 s, rooms %7 s, "
                       "visitors %8 s, documents and their rooms %9 s")
            .arg(what).arg(sizes.rooms).arg(sizes.visitors).arg(sizes.documents)
            .arg(t.total, 0, 'f', 1).arg(t.schema, 0, 'f', 2).arg(t.rooms, 0, 'f', 2)
            .arg(t.visitors, 0, 'f', 1).arg(t.documents, 0, 'f', 1));
}

std::unique_ptr<TZConnection> connect(const QString &url)
{
    auto c = std::make_unique<TZConnection>();
    c->setUrl(url);
    c->Connect();
    return c;
}

// SQLite keeps these files beside the database. One left from an old run could be taken for part
// of a new database with the same name, so they go together; QFile::remove() just returns false
// for a file that is not there.
void removeSqlite(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

QString sqlitePath(const BenchSizes &sizes)
{
    return QDir(benchDataDir()).filePath(QStringLiteral("bench-%1.db").arg(sizes.key()));
}

// Made under a temporary name and renamed when complete, so a stopped run leaves no file that
// looks finished.
std::unique_ptr<TZConnection> openSqlite(const BenchSizes &sizes, bool regenerate, GenerationTimes *times)
{
    const QString path = sqlitePath(sizes);
    if (!regenerate && QFile::exists(path)) {
        auto c = connect(QStringLiteral("sqlite://") + path);
        // A file without a settings table gives an empty string here, which never equals
        // recorded(), so it is made anew.
        if (DataGenerator::recordedSizes(*c) == sizes.recorded()) {
            say(QStringLiteral("reusing %1").arg(QDir::cleanPath(path)));
            ensureSchema(*c); // indexes added since it was made
            return c;
        }
        // Closes the file before it is deleted below; Windows refuses to delete a file that is
        // open.
        c.reset();
    }
    // Has to happen before the rename at the end, because QFile::rename() does not overwrite an
    // existing file.
    removeSqlite(path);
    if (!QDir().mkpath(benchDataDir()))
        throw EMError(QStringLiteral("cannot create %1").arg(benchDataDir()));
    const QString part = path + QStringLiteral(".part");
    // A run stopped during generation may have left its .part file behind.
    removeSqlite(part);
    {
        auto c = connect(QStringLiteral("sqlite://") + part);
        const GenerationTimes t = DataGenerator(sizes).fill(*c);
        sayTimes(QStringLiteral("sqlite %1").arg(QDir::cleanPath(path)), sizes, t);
        if (times)
            *times = t;
    } // closing checkpoints the WAL into the file
    if (!QFile::rename(part, path))
        throw EMError(QStringLiteral("cannot rename %1 to %2").arg(part, path));
    return connect(QStringLiteral("sqlite://") + path);
}

struct MariaDbUrl {
    QString base;   // mysql://user@host
    QString dbName; // the database named in the URL
    QString query;  // ?socket=... or empty
    QString withDatabase(const QString &name) const { return base + QLatin1Char('/') + name + query; }
};

MariaDbUrl splitUrl(const QString &url)
{
    const qsizetype slash = url.indexOf(QLatin1Char('/'), url.indexOf(QLatin1String("://")) + 3);
    if (slash < 0)
        throw EMError(QStringLiteral("MORVANE_BENCH_MARIADB_URL names no database: %1").arg(url));
    const qsizetype question = url.indexOf(QLatin1Char('?'), slash);
    MariaDbUrl u;
    u.base = url.left(slash);
    // A length of -1 makes mid() run to the end, for a URL without a query.
    u.dbName = url.mid(slash + 1, question < 0 ? -1 : question - slash - 1);
    u.query = question < 0 ? QString() : url.mid(question);
    return u;
}

void dropBenchTables(TZConnection &c)
{
    // children first: the foreign keys would refuse the parents
    for (const char *table : {"receptiondocumentitem", "receptiondocument", "receptionroomattribute",
                              "receptionroomprice", "receptionroom", "receptionvisitor", "receptionlongeststay", "user",
                              "settings"})
        c.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
}

// One database per size beside the URL's own (morvane_bench_r200_v...); where the user may not
// create databases, the URL's database itself, emptied whenever other sizes are asked for.
std::unique_ptr<TZConnection> openMariaDb(const BenchSizes &sizes, bool regenerate, GenerationTimes *times)
{
    const QString url = benchMariaDbUrl();
    const MariaDbUrl u = splitUrl(url);
    const QString name = u.dbName + QLatin1Char('_') + sizes.key();
    QString target = u.withDatabase(name);
    bool own = true;
    {
        auto admin = connect(url);
        try {
            // Changes nothing when the database is there already, so a kept one reaches the check
            // of its recorded sizes below.
            admin->exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
        } catch (const EDatabaseError &e) {
            say(QStringLiteral("cannot create database %1 (%2); using %3 itself").arg(name, e.driverMessage(), u.dbName));
            // From here on the URL's own database is used, which holds one set of sizes at a time.
            target = url;
            own = false;
        }
    }
    auto c = connect(target);
    if (!regenerate && DataGenerator::recordedSizes(*c) == sizes.recorded()) {
        say(QStringLiteral("reusing MariaDB database %1").arg(own ? name : u.dbName));
        ensureSchema(*c);
        return c;
    }
    // The connection inside the database is closed before the drop, which runs over a second one
    // opened on the URL's own database. Connecting again selects the new, empty database; a
    // connection kept across the drop would have no current database left.
    if (own) {
        c.reset();
        auto admin = connect(url);
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        admin->exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(name));
        c = connect(target);
    } else {
        // Only a database the bench filled before, or an empty one, is ever emptied.
        const bool empty = c->scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()")).toInt() == 0;
        if (!empty && DataGenerator::recordedSizes(*c).isEmpty())
            throw EMError(QStringLiteral("database %1 has tables that the bench did not make; give the bench an empty "
                                         "database or the right to create databases").arg(u.dbName));
        dropBenchTables(*c);
        // This connection lives on while its tables are dropped and made again, so what it
        // remembers about them has to go.
        c->forgetTableInfo();
    }
    const GenerationTimes t = DataGenerator(sizes).fill(*c);
    sayTimes(QStringLiteral("MariaDB database %1").arg(own ? name : u.dbName), sizes, t);
    if (times)
        *times = t;
    return c;
}

QString mapKey(BenchBackend backend, const BenchSizes &sizes)
{
    return backendName(backend) + QLatin1Char('/') + sizes.key();
}

std::unique_ptr<TZConnection> open(BenchBackend backend, const BenchSizes &sizes, bool regenerate, GenerationTimes *times)
{
    if (backend == BenchBackend::SQLite)
        return openSqlite(sizes, regenerate, times);
    if (benchMariaDbUrl().isEmpty())
        throw EMError(QStringLiteral("MORVANE_BENCH_MARIADB_URL is not set"));
    return openMariaDb(sizes, regenerate, times);
}

} // namespace

QString backendName(BenchBackend backend)
{
    return backend == BenchBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("mariadb");
}

QString benchMariaDbUrl()
{
    // A value of blanks alone counts as unset.
    return qEnvironmentVariable("MORVANE_BENCH_MARIADB_URL").trimmed();
}

QString benchDataDir()
{
    const QString dir = qEnvironmentVariable("MORVANE_BENCH_DATA_DIR");
    if (!dir.isEmpty())
        return dir;
    // With the program in build/bin this gives build/bench-data. It needs the QCoreApplication to
    // exist.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data"));
}

TZConnection &benchDatabase(BenchBackend backend, const BenchSizes &sizes)
{
    auto &databases = openDatabases();
    const QString key = mapKey(backend, sizes);
    auto it = databases.find(key);
    // open() finishes before emplace() is entered, so when it throws the map gets no entry and the
    // next call tries again.
    if (it == databases.end())
        it = databases.emplace(key, open(backend, sizes, false, nullptr)).first;
    return *it->second;
}

GenerationTimes regenerateBenchDatabase(BenchBackend backend, const BenchSizes &sizes)
{
    auto &databases = openDatabases();
    const QString key = mapKey(backend, sizes);
    // Closes the kept connection first, as its file or database is about to be deleted. References
    // got earlier from benchDatabase() for this key dangle from here on.
    databases.erase(key);
    GenerationTimes times;
    databases.emplace(key, open(backend, sizes, true, &times));
    return times;
}

void closeBenchDatabases()
{
    // Without this call the connections would close only when statics are destroyed, after main()
    // has returned.
    openDatabases().clear();
}
