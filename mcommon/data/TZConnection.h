#pragma once
// One database connection: a QSqlDatabase plus its dialect. The whole product reaches the
// database through this class, so the differences between MariaDB and SQLite live here.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

enum class TDialect { MySQL, SQLite };

// A MariaDB database as its URL names it:
//     mysql://user@host:port/db?ssl=verify-full&ssl-ca=/path/ca.pem   (host: a name, 10.0.0.5 or [::1])
//     mysql://user@/db?socket=/path
// Options: socket, ssl (required: encrypted; verify-ca: and the server's certificate signed by
// ssl-ca; verify-full: and issued for host), ssl-ca, and ssl-cert with ssl-key for a client
// certificate: absolute paths of PEM files. Anything else, a password included, is refused.
struct TMariaDbAddress {
    enum class Tls { Off, Required, VerifyCa, VerifyFull };
    QString user;
    QString host; // without brackets; empty: localhost
    int port = 0; // 0: the default
    QString socket;
    QString database;
    Tls tls = Tls::Off;
    QString sslCa;
    QString sslCert;
    QString sslKey;

    // url with or without its mysql:// (mariadb://) scheme; throws EDatabaseError with the reason.
    static TMariaDbAddress parse(const QString &url);
};

// What a table looks like, read once per connection and kept: the live datasets and the
// copy operation need the column list, the key column and the column defaults.
struct TTableInfo {
    QString name;
    QStringList columns;              // in table order, as the database names them
    QString keyColumn;                // the auto-increment key
    QHash<QString, QVariant> defaults; // lower-case column name -> literal default, if any
    bool hasColumn(const QString &column) const;
    QString column(const QString &name) const; // the table's spelling of a column, or empty
};

class TZConnection : public QObject {
    Q_OBJECT
public:
    explicit TZConnection(QObject *parent = nullptr);
    ~TZConnection() override;

    // sqlite:///path/file.db, sqlite::memory:, or a MariaDB URL (TMariaDbAddress)
    // MariaDB's timeouts, in seconds: MORVANE_DB_CONNECT_TIMEOUT (10) and MORVANE_DB_TIMEOUT (60, each read and write).
    void setUrl(const QString &url);
    QString url() const { return m_url; }
    // The password never travels in the URL; it comes from a setting or MORVANE_DB_PASSWORD.
    void setPassword(const QString &password) { m_password = password; }
    // For a client tool that logs in as this connection does (a dump); never shown or logged.
    QString password() const { return m_password; }

    void Connect();
    void Disconnect();
    bool Connected() const;

    TDialect dialect() const { return m_dialect; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Runs one statement with positional or named bound values; throws EDatabaseError.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Prepares and runs a query object that the caller already holds; throws EDatabaseError.
    void execQuery(QSqlQuery &query, const QString &sql, const QVariantList &values);

    // Throws the EDatabaseError for a failure of a query this connection ran.
    [[noreturn]] void raise(const QSqlError &error, const QString &statement);

    // The key the database assigned to the last row inserted on this connection.
    qint64 lastInsertId();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_transactionDepth > 0; }

    // Statements run since the connection was made: lets a caller see work that was (not) done.
    quint64 statementsRun() const { return m_statements; }

    const TTableInfo &tableInfo(const QString &table);
    void forgetTableInfo() { m_tables.clear(); }

    // Values as the database stores them: date-times as 'yyyy-MM-dd HH:mm:ss' text on both.
    static QString dateTimeText(const QDateTime &value);
    static QString dateText(const QDate &value);
    static QVariant toDatabase(const QVariant &value);

signals:
    void connectedChanged(bool connected);

private:
    friend class TTransaction;
    void requireOpen();
    void openSqlite(const QString &path);
    void openMySql(const QString &rest);
    void prepareSqlite();
    void markLost();
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);

    QString m_url;
    QString m_password;
    QString m_name;
    TDialect m_dialect = TDialect::SQLite;
    int m_transactionDepth = 0;
    quint64 m_statements = 0;
    bool m_rollbackOnly = false;
    bool m_lost = false; // the server went away; the next unit of work reconnects
    QHash<QString, TTableInfo> m_tables;
};

// Scope guard for one unit of work. The outermost guard begins and ends the transaction;
// a guard opened inside another joins it. An exception that leaves any guard without Commit()
// rolls the whole transaction back.
class TTransaction {
public:
    explicit TTransaction(TZConnection &connection);
    ~TTransaction();
    void Commit();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

private:
    TZConnection &m_connection;
    bool m_done = false;
};
