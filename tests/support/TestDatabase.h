#pragma once
// Every database test runs on SQLite and on MariaDB: a test class declares
//     void initTestCase_data() { TestDatabase::addBackends(); }
// and each test function opens a fresh, empty database for the current backend with
//     OPEN_TEST_DATABASE(db);
// MariaDB is reached through MORVANE_TEST_MARIADB_URL (scripts/test sets it). Without it the
// MariaDB rows skip, except under CI=true, where they fail.

#include "TZConnection.h"

#include <QString>
#include <QTest>

#include <ctime>
#include <memory>

class TestDatabase {
public:
    static void addBackends();
    static QString currentBackend(); // from the global data row

    explicit TestDatabase(const QString &backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool available() const { return m_connection != nullptr; }
    bool mustFail() const { return m_mustFail; }
    QString reason() const { return m_reason; }
    TZConnection &connection() { return *m_connection; }
    TZConnection *operator->() { return m_connection.get(); }
    QString backend() const { return m_backend; }
    bool isMariaDB() const { return m_backend == QLatin1String("mariadb"); }
    // A second connection to the same database: another desk.
    std::unique_ptr<TZConnection> openSecond() const;
    // The test database's URL, for a program that opens it itself.
    QString url() const { return m_url; }

private:
    QString m_backend;
    QString m_url;
    QString m_dropName;
    QString m_adminUrl;
    QString m_sqliteFile;
    std::unique_ptr<TZConnection> m_connection;
    bool m_mustFail = false;
    QString m_reason;
};

// A cluster's URL for database with its nodes listed from node first on: a site's desks name
// their own node first and the others after it.
QString clusterUrlFrom(const TMariaDbAddress &cluster, const QString &database, int first);

// The rows of a query as text: one line a row, columns joined by |, NULL as nullText.
QString queryRowsText(TZConnection &connection, const QString &sql, const QString &nullText = {});

class TZQuery;
// Opens list as a live list of the rooms (key, floor, number) on connection and types a new
// room into it, not yet posted.
void appendRoom(TZQuery &list, TZConnection &connection, int floor, const QString &number);

// Opens `var` for the backend of the current global data row, or skips/fails the test.
#define OPEN_TEST_DATABASE(var) OPEN_DATABASE_FOR(var, TestDatabase::currentBackend())
// Opens `var` for the backend named ("sqlite", "mariadb"), or skips/fails the test.
#define OPEN_DATABASE_FOR(var, backend)                                                            \
    TestDatabase var(backend);                                                                     \
    do {                                                                                           \
        if (!var.available()) {                                                                    \
            if (var.mustFail())                                                                    \
                QFAIL(qPrintable(var.reason()));                                                   \
            QSKIP(qPrintable(var.reason()));                                                       \
        }                                                                                          \
    } while (false)

// Runs a statement and fails the test with the driver's message when it throws.
#define DB_VERIFY(statement)                                                                       \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const std::exception &e_) {                                                       \
            QFAIL(e_.what());                                                                      \
        }                                                                                          \
    } while (false)

// The process's local time zone for one test; the one before comes back at the end.
class LocalTimeZone
{
public:
    explicit LocalTimeZone(const char *ianaId) : m_saved(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", ianaId);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray m_saved;
    bool m_wasSet;
};
