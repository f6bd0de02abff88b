// The move of a file to a MariaDB server (the schema, every table in one transaction, the
// comparison of both sides) against the server's own bulk load: the `mariadb` client running
// LOAD DATA LOCAL INFILE of the same rows, written to files beforehand, in one transaction
// after the same schema. Both report rows per second. The move starts from a file, so only
// the sqlite rows run; each iteration gets an empty database beside MORVANE_BENCH_MARIADB_URL.

#include "BenchPairs.h"
#include "DatabaseMove.h"
#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Dropped and created again for every iteration of both halves, so nothing worth keeping may live
// under this name.
const QString kMoveDatabase = QStringLiteral("morvane_bench_move");

// Puts another database name into the benchmark URL and keeps its options: with the name new,
// host/old?x=1 becomes host/new?x=1.
QString serverUrl(const QString &database)
{
    const QString url = benchMariaDbUrl();
    // The search starts past the scheme's own two slashes, so it finds the one before the database
    // name. The URL must have that slash.
    const qsizetype slash = url.indexOf(QLatin1Char('/'), url.indexOf(QLatin1String("://")) + 3);
    const qsizetype question = url.indexOf(QLatin1Char('?'), slash);
    return url.left(slash + 1) + database + (question < 0 ? QString() : url.mid(question));
}

// A fresh, empty database for one iteration, and a connection to it.
std::unique_ptr<TZConnection> emptyTarget()
{
    // Connects through the configured URL, because the target database may not exist yet.
    TZConnection admin;
    admin.setUrl(benchMariaDbUrl());
    admin.Connect();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kMoveDatabase));
    admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(kMoveDatabase));
    // The caller owns the connection. Both loops hold it in a variable of the loop body, so it is
    // gone before the next iteration drops the database.
    auto target = std::make_unique<TZConnection>();
    target->setUrl(serverUrl(kMoveDatabase));
    target->Connect();
    return target;
}

// The row total that both halves base their rows per second on, over the tables SchemaTables
// lists.
qint64 rowsOf(TZConnection &db)
{
    qint64 rows = 0;
    for (const TSchemaTableLayout &table : SchemaTables())
        rows += db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toLongLong();
    return rows;
}

// On false the benchmark is already marked as skipped, and the caller must return without entering
// its loop.
bool startsOnAFile(benchmark::State &state, TZConnection &db)
{
    if (db.dialect() != TDialect::SQLite) {
        state.SkipWithError("the move starts from a file");
        return false;
    }
    if (benchMariaDbUrl().isEmpty()) {
        state.SkipWithError("MORVANE_BENCH_MARIADB_URL is not set");
        return false;
    }
    return true;
}

void moveToServer(benchmark::State &state, TZConnection &db)
{
    if (!startsOnAFile(state, db))
        return;
    // Counted outside the loop, so the counting isn't timed.
    const qint64 rows = rowsOf(db);
    for (auto _ : state) {
        // Dropping and creating the database is setup that both halves leave out of their time.
        state.PauseTiming();
        auto target = emptyTarget();
        state.ResumeTiming();
        MoveDatabase(db, *target);
    }
    // kIsRate divides the total by the measured time: 1,000 rows over 2 iterations in 4 seconds
    // give 500 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// LOAD DATA's text: tab between values, \N for NULL, backslash escapes.
QByteArray loadText(const QVariant &v)
{
    // Tested first, because a null variant turns into an empty string, which LOAD DATA would store
    // as a value instead of NULL.
    if (v.isNull())
        return "\\N";
    QByteArray text = v.toString().toUtf8();
    // The backslash goes first; done later, it would double the backslashes just added for tabs
    // and newlines.
    text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n");
    return text;
}

// Writes the tables to text files and builds one script before the loop, so that only the schema
// and the client's run are timed.
void loadDataRaw(benchmark::State &state, TZConnection &db)
{
    if (!startsOnAFile(state, db))
        return;
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        state.SkipWithError("the mariadb client is not installed");
        return;
    }
    // Holds the data files and the client's option file. It must outlive the loop, since its
    // destructor deletes them.
    QTemporaryDir dir;
    QString script = QStringLiteral("START TRANSACTION;\n");
    for (const TSchemaTableLayout &table : SchemaTables()) {
        const QString path = dir.filePath(table.name + QStringLiteral(".tsv"));
        // Closed at the end of each pass, which flushes the rows before the client reads the file.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw EMError(QStringLiteral("cannot write %1").arg(path));
        // The columns are named in the same order here and in LOAD DATA, so the table's own column
        // order doesn't matter.
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(table.columns.join(QLatin1Char(',')), table.name));
        QByteArray line;
        while (q.next()) {
            line.clear();
            for (qsizetype i = 0; i < table.columns.size(); ++i) {
                // A tab goes before each value but the first: three columns get two tabs, and no
                // empty extra field at the end.
                if (i)
                    line += '\t';
                line += loadText(q.value(int(i)));
            }
            line += '\n';
            out.write(line);
        }
        // The DELETE clears whatever ensureSchema leaves in the table. LOCAL makes the client read
        // the file, so the path need only exist on this machine.
        script += QStringLiteral("DELETE FROM %1;\nLOAD DATA LOCAL INFILE '%2' INTO TABLE %1 CHARACTER SET utf8mb4 (%3);\n")
                      .arg(table.name, path, table.columns.join(QLatin1Char(',')));
    }
    script += QStringLiteral("COMMIT;\n");
    const TMariaDbAddress address = TMariaDbAddress::parse(serverUrl(kMoveDatabase));
    QStringList arguments;
    // A password goes in a private option file, never on the command line.
    if (const QString password = qEnvironmentVariable("MORVANE_DB_PASSWORD"); !password.isEmpty()) {
        QFile options(dir.filePath(QStringLiteral("client.cnf")));
        // The permissions are narrowed while the file is still empty, before the password is
        // written.
        if (!options.open(QIODevice::WriteOnly) || !options.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EMError(QStringLiteral("cannot write the client's option file"));
        options.write("[client]\npassword=\"" + password.toUtf8() + "\"\n");
        // The client accepts this option only as its first argument, so it is added before the
        // others.
        arguments << QStringLiteral("--defaults-extra-file=") + options.fileName();
    }
    arguments << QStringLiteral("--local-infile=1") << QStringLiteral("--user=") + address.user;
    // A socket takes precedence over host and port; without either, localhost and 3306 are used.
    if (!address.socket.isEmpty())
        arguments << QStringLiteral("--socket=") + address.socket;
    else
        arguments << QStringLiteral("--host=") + (address.host.isEmpty() ? QStringLiteral("localhost") : address.host)
                  << QStringLiteral("--port=%1").arg(address.port > 0 ? address.port : 3306);
    arguments << kMoveDatabase;
    const qint64 rows = rowsOf(db);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = emptyTarget();
        state.ResumeTiming();
        // Timed on purpose, as the move it is compared with creates the schema too.
        ensureSchema(*target);
        QProcess mariadb;
        mariadb.start(client, arguments);
        mariadb.write(script.toUtf8());
        // End of input is what makes the client finish; with the channel open it would wait for
        // more until the timeout.
        mariadb.closeWriteChannel();
        // Reading a script, the client stops at the first SQL error with a non-zero code, so a
        // partial load isn't counted as a result. The limit is ten minutes.
        if (!mariadb.waitForFinished(600000) || mariadb.exitCode() != 0)
            throw EMError(QStringLiteral("mariadb: %1").arg(QString::fromUtf8(mariadb.readAllStandardError())));
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// Two fixed iterations, because each one loads a whole database and the library would otherwise
// choose the count itself.
MORVANE_BENCH_PAIR(BM_MoveToServer, kStandardSizes, moveToServer, loadDataRaw,
                   [](benchmark::internal::Benchmark *b) { b->Iterations(2); });
