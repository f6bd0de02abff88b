/*
 * Gives each test a database of its own and removes it afterwards. The constructor works out a
 * unique file or database name, creates the MariaDB database through a short-lived admin
 * connection, and then opens the test's connection. Failures do not leave the constructor as
 * database or standard exceptions; they become a reason and a flag that tell the caller to skip or
 * fail. The functions at the end build cluster URLs, turn query results into text and prepare a
 * pending room row.
 */
#include "TestDatabase.h"

#include "MErrors.h"
#include "TZQuery.h"
#include "data/ReceptionSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {
// Numbers the databases within this process; the process id in the MariaDB name keeps parallel
// test programs apart.
QAtomicInt counter;
const char *kUrlVariable = "MORVANE_TEST_MARIADB_URL";

QString tempFolder()
{
    // Created on first use and shared by all SQLite tests of the process; the folder is removed
    // when the process ends normally.
    static QTemporaryDir dir;
    return dir.path();
}
} // namespace

void TestDatabase::addBackends()
{
    // The suite's databases hold the module's tables: they are its sample data.
    RegisterReceptionSchema();
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("mariadb") << QStringLiteral("mariadb");
}

QString TestDatabase::currentBackend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

TestDatabase::TestDatabase(const QString &backend) : m_backend(backend)
{
    const int n = counter.fetchAndAddRelaxed(1);
    try {
        // Any name other than "sqlite" takes the MariaDB branch.
        if (backend == QLatin1String("sqlite")) {
            // A file, not :memory:, so a second desk can open the same database.
            m_sqliteFile = QDir(tempFolder()).filePath(QStringLiteral("test-%1.db").arg(n));
            m_url = QStringLiteral("sqlite://") + m_sqliteFile;
        } else {
            const QString base = qEnvironmentVariable(kUrlVariable);
            if (base.isEmpty()) {
                m_mustFail = qEnvironmentVariable("CI") == QLatin1String("true");
                m_reason = QStringLiteral("%1 is not set; MariaDB tests need a server (scripts/test starts one)")
                               .arg(QLatin1String(kUrlVariable));
                // Leaves m_connection null, so available() is false, and m_dropName empty, so the
                // destructor has nothing to drop.
                return;
            }
            // mysql://user@host/db?socket=...  ->  a fresh database beside db for this test
            const int slash = base.indexOf(QLatin1Char('/'), base.indexOf(QLatin1String("://")) + 3);
            const int question = base.indexOf(QLatin1Char('?'), slash);
            const QString dbName = base.mid(slash + 1, question < 0 ? -1 : question - slash - 1);
            // For example morvane_4711_0 for the first database of process 4711.
            m_dropName = QStringLiteral("%1_%2_%3").arg(dbName).arg(QCoreApplication::applicationPid()).arg(n);
            m_adminUrl = base;
            // Only the database name is replaced; the user, host and options such as the socket
            // are kept.
            m_url = base.left(slash + 1) + m_dropName + (question < 0 ? QString() : base.mid(question));
            TZConnection admin;
            // Connects to the base database, since the new one does not exist yet.
            admin.setUrl(m_adminUrl);
            admin.Connect();
            // Process ids are reused, so a run that was killed may have left a database of this
            // name.
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_dropName));
            admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(m_dropName));
        }
        m_connection = std::make_unique<TZConnection>();
        m_connection->setUrl(m_url);
        m_connection->Connect();
    } catch (const EDatabaseError &e) {
        m_connection.reset();
        // SQLite needs no server, so its failure always fails the test; a MariaDB failure does so
        // only under CI=true and otherwise skips.
        m_mustFail = backend != QLatin1String("mariadb") || qEnvironmentVariable("CI") == QLatin1String("true");
        m_reason = QStringLiteral("cannot open the %1 test database: %2 (%3)").arg(backend, e.message(), e.details());
    } catch (const std::exception &e) {
        m_connection.reset();
        m_mustFail = backend != QLatin1String("mariadb") || qEnvironmentVariable("CI") == QLatin1String("true");
        m_reason = QStringLiteral("cannot open the %1 test database: %2").arg(backend, QString::fromUtf8(e.what()));
    }
}

TestDatabase::~TestDatabase()
{
    // Closes the test's own connection before its database is dropped or its files are removed.
    m_connection.reset();
    // An exception leaving a destructor would end the process, so a failed drop is ignored.
    try {
        if (!m_dropName.isEmpty()) {
            TZConnection admin;
            admin.setUrl(m_adminUrl);
            admin.Connect();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_dropName));
        }
    } catch (...) {
    }
    if (!m_sqliteFile.isEmpty()) {
        QFile::remove(m_sqliteFile);
        // SQLite's write-ahead log and shared memory files, which can lie beside the database.
        QFile::remove(m_sqliteFile + QStringLiteral("-wal"));
        QFile::remove(m_sqliteFile + QStringLiteral("-shm"));
    }
}

std::unique_ptr<TZConnection> TestDatabase::openSecond() const
{
    // The caller owns this connection. Unlike in the constructor, errors from Connect reach the
    // caller.
    auto second = std::make_unique<TZConnection>();
    second->setUrl(m_url);
    second->Connect();
    return second;
}

QString clusterUrlFrom(const TMariaDbAddress &cluster, const QString &database, int first)
{
    QStringList nodes;
    for (int i = 0; i < cluster.nodes.size(); ++i) {
        // Wraps around the list: with nodes a, b, c and first 1 the order is b, c, a. first must
        // not be negative. Without nodes the loop never runs, so there is no division by zero.
        const TMariaDbAddress::Node &n = cluster.nodes.at((first + i) % cluster.nodes.size());
        // A port of 0 counts as not given and is left out.
        nodes << n.host + (n.port > 0 ? QStringLiteral(":%1").arg(n.port) : QString());
    }
    return QStringLiteral("mysql://%1@%2/%3").arg(cluster.user, nodes.join(QLatin1Char(',')), database);
}

QString queryRowsText(TZConnection &connection, const QString &sql, const QString &nullText)
{
    QSqlQuery q = connection.exec(sql);
    QString out;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << (q.value(i).isNull() ? nullText : q.value(i).toString());
        // Every row ends with a newline, the last one too: rows (1, NULL) and (2, x) with nullText
        // "-" give "1|-" and "2|x", each on its own line. No rows give an empty string.
        out += columns.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return out;
}

void appendRoom(TZQuery &list, TZConnection &connection, int floor, const QString &number)
{
    list.SetConnection(&connection);
    // Requested before Open, so that the list is opened as an editable one.
    list.SetRequestLive(true);
    list.SetSQL(QStringLiteral("SELECT receptionroomid, floor, number FROM receptionroom"));
    list.Open();
    list.Append();
    list.FieldByName(QStringLiteral("floor")).SetValue(floor);
    // No Post follows: the row stays pending in list, and the test decides whether to post or
    // cancel it.
    list.FieldByName(QStringLiteral("number")).SetValue(number);
}
