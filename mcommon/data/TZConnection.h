#pragma once
// One database connection: a QSqlDatabase plus its dialect. The whole product reaches the
// database through this class, so the differences between MariaDB and SQLite live here.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

class EDatabaseError;
struct st_mysql_res;

enum class TDialect { MySQL, SQLite };

// The isolation of one transaction; Default is the database's own.
enum class TIsolation { Default, ReadCommitted };
// A MariaDB database as its URL names it:
//     mysql://user@host:port/db?ssl=verify-full&ssl-ca=/path/ca.pem   (host: a name, 10.0.0.5 or [::1])
//     mysql://user@/db?socket=/path
//     mysql://user@host1:3306,host2:3306,host3/db     (the nodes of one cluster, tried in turn)
// Options: socket, ssl (required: encrypted; verify-ca: and the server's certificate signed by
// ssl-ca; verify-full: and issued for host), ssl-ca, and ssl-cert with ssl-key for a client
// certificate: absolute paths of PEM files. Anything else, a password included, is refused.
struct TMariaDbAddress {
    enum class Tls { Off, Required, VerifyCa, VerifyFull };
    struct Node {
        QString host; // without brackets; empty: localhost
        int port = 0; // 0: the default
    };
    QString user;
    QString host; // the first node's
    int port = 0;
    QList<Node> nodes; // every node listed, the first one included; one for a socket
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
    void setUrl(const QString &url);
    QString url() const { return m_url; }
    // The password never travels in the URL; it comes from a setting or MORVANE_DB_PASSWORD.
    void setPassword(const QString &password) { m_password = password; }
    // For a client tool that logs in as this connection does (a dump); never shown or logged.
    QString password() const { return m_password; }

    // How long a MariaDB statement may wait for the server, in seconds (each read and write):
    // 10 unless set; MORVANE_DB_TIMEOUT, when set, wins. Takes effect at the next connect.
    // MORVANE_DB_CONNECT_TIMEOUT (10) bounds the connect itself.
    static constexpr int kDefaultStatementTimeout = 10;
    void setStatementTimeout(int seconds);
    // The timeout the next connect uses; throws EDatabaseError for a bad MORVANE_DB_TIMEOUT.
    int statementTimeout() const;

    void Connect();
    void Disconnect();
    bool Connected() const;

    TDialect dialect() const { return m_dialect; }
    // The listed node of a MariaDB URL this connection is on (TMariaDbAddress::nodes), from 0.
    int node() const { return m_node; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Runs one statement with positional or named bound values; throws EDatabaseError.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Prepares and runs a query object that the caller already holds; throws EDatabaseError.
    void execQuery(QSqlQuery &query, const QString &sql, const QVariantList &values);

    // MariaDB: runs a statement without bound values on the client's own handle and gives read
    // its result unbuffered, the rows read as the server sends them (a large list is never held
    // twice, once by the client library and once by the dataset). False, with read not called,
    // when the statement returns no rows. Throws EDatabaseError, a failure part-way included.
    bool selectUnbuffered(const QString &sql, const std::function<void(st_mysql_res *result)> &read);

    // Throws the EDatabaseError for a failure of a query this connection ran.
    [[noreturn]] void raise(const QSqlError &error, const QString &statement);
    // After a statement of the open unit of work that went by the caller's own query: throws
    // (busy) when it came back outside the unit's transaction, which the server ended unsaid.
    void requireStillInUnit(const QString &statement);

    // What makes the schema's triggers again on a server that could not read them (a cluster
    // node can keep a table's triggers unreadable after it aborted a transaction that was
    // reading them): run outside any unit of work after such a refusal.
    static void SetTriggerRepair(std::function<void(TZConnection &)> repair);

    // The key the database assigned to the last row inserted on this connection.
    qint64 lastInsertId();

    // A unit of work. Nothing inside it is ever sent again on a new session: a connection lost
    // anywhere in it, COMMIT included, fails the whole unit. Only its first statement (the begin)
    // may find the server gone since the last unit and reconnect.
    void StartTransaction(TIsolation isolation = TIsolation::Default);
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_transactionDepth > 0; }
    // What a dataset already shows as stored by the open unit of work: undo runs, newest first,
    // when the unit does not commit (rolled back, refused at COMMIT, connection lost), so the
    // screen shows nothing the database does not hold. Dropped once the unit commits.
    void OnRollback(QObject *owner, std::function<void()> undo);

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
    void openMySqlNode(const TMariaDbAddress &address, int node, int connectTimeout, int ioTimeout);
    void prepareSqlite();
    void markLost();
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);
    // Runs a statement of the open unit of work itself (the rest of its begin, COMMIT, ROLLBACK):
    // never sent again on a new session.
    void execInUnit(const QString &sql);
    void rollbackQuietly();
    void endUnitOfWork(bool committed);
    void repairTriggers();
    EDatabaseError refusal(const QSqlError &error, const QString &statement) const;

    QString m_url;
    QString m_password;
    QString m_name;
    TDialect m_dialect = TDialect::SQLite;
    int m_transactionDepth = 0;
    quint64 m_statements = 0;
    bool m_rollbackOnly = false;
    bool m_unitAborted = false; // the server rolled the open unit's transaction back (1213)
    bool m_repairTriggers = false; // a table's triggers were unreadable: made again after the unit
    bool m_repairing = false;
    bool m_lost = false; // the server went away; the next unit of work reconnects
    int m_statementTimeout = kDefaultStatementTimeout;
    int m_node = 0;      // the node connected to
    int m_firstNode = 0; // where the next connect starts: the node after a lost one
    QString m_place; // the file, or the database and server, that messages name
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_undo;
    QHash<QString, TTableInfo> m_tables;
};

// Scope guard for one unit of work. The outermost guard begins and ends the transaction;
// a guard opened inside another joins it. An exception that leaves any guard without Commit()
// rolls the whole transaction back.
class TTransaction {
public:
    explicit TTransaction(TZConnection &connection, TIsolation isolation = TIsolation::Default);
    ~TTransaction();
    void Commit();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

private:
    TZConnection &m_connection;
    bool m_done = false;
};
