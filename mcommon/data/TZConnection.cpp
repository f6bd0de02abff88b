#include "TZConnection.h"

#include "MErrors.h"
#include "SqliteExtensions.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrlQuery>

namespace {

QAtomicInt connectionCounter;

QString defaultLiteral(const QVariant &raw)
{
    if (raw.isNull())
        return {};
    return raw.toString().trimmed();
}

// A column default as the catalogue spells it: 'text', 12, 1.5, NULL or an expression.
// Only plain literals become row defaults; expressions are left to the database.
QVariant parseDefault(const QString &literal)
{
    if (literal.isEmpty() || literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (literal.size() >= 2 && literal.front() == QLatin1Char('\'') && literal.back() == QLatin1Char('\'')) {
        QString inner = literal.mid(1, literal.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return inner;
    }
    bool ok = false;
    const qlonglong asInt = literal.toLongLong(&ok);
    if (ok)
        return asInt;
    const double asDouble = literal.toDouble(&ok);
    if (ok)
        return asDouble;
    return {};
}

} // namespace

bool TTableInfo::hasColumn(const QString &name) const
{
    return !column(name).isEmpty();
}

QString TTableInfo::column(const QString &name) const
{
    for (const QString &c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

TZConnection::TZConnection(QObject *parent)
    : QObject(parent), m_name(QStringLiteral("morvane-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    m_password = qEnvironmentVariable("MORVANE_DB_PASSWORD");
}

TZConnection::~TZConnection()
{
    Disconnect();
    QSqlDatabase::removeDatabase(m_name);
}

void TZConnection::setUrl(const QString &url)
{
    if (Connected())
        throw EDataSetError(tr("Adresa baze se ne može menjati dok je veza otvorena."));
    m_url = url.trimmed();
}

QSqlDatabase TZConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool TZConnection::Connected() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void TZConnection::Connect()
{
    if (Connected())
        return;
    if (m_url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString path = m_url.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        if (path == QLatin1String(":memory:") || path.isEmpty())
            path = QStringLiteral(":memory:");
        openSqlite(path);
    } else if (m_url.startsWith(QLatin1String("mysql://"), Qt::CaseInsensitive)
               || m_url.startsWith(QLatin1String("mariadb://"), Qt::CaseInsensitive)) {
        openMySql(m_url.mid(m_url.indexOf(QLatin1String("://")) + 3));
    } else {
        throw EDatabaseError(tr("Nepoznata vrsta baze u adresi \"%1\".").arg(m_url), {});
    }
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    m_tables.clear();
    emit connectedChanged(true);
}

void TZConnection::openSqlite(const QString &path)
{
    m_dialect = TDialect::SQLite;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw EDatabaseError(tr("Baza \"%1\" ne može da se otvori: %2").arg(path, db.lastError().text()), {});
    if (!registerSqliteExtensions(db)) {
        db.close();
        throw EDatabaseError(tr("SQLite funkcije ne mogu da se registruju."), {});
    }
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    if (path != QLatin1String(":memory:"))
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

void TZConnection::openMySql(const QString &rest)
{
    // user@host:port/db?socket=/path  or  user@/db?socket=/path
    m_dialect = TDialect::MySQL;
    QString authority = rest.section(QLatin1Char('/'), 0, 0);
    QString pathAndQuery = rest.section(QLatin1Char('/'), 1);
    QString dbName = pathAndQuery.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(pathAndQuery.section(QLatin1Char('?'), 1));
    QString user;
    QString hostPort = authority;
    if (authority.contains(QLatin1Char('@'))) {
        user = authority.section(QLatin1Char('@'), 0, -2);
        hostPort = authority.section(QLatin1Char('@'), -1);
    }
    if (user.contains(QLatin1Char(':')))
        throw EDatabaseError(tr("Lozinka ne sme biti u adresi baze; zadaje se podešavanjem ili promenljivom MORVANE_DB_PASSWORD."), {});
    QString host = hostPort.section(QLatin1Char(':'), 0, 0);
    const int port = hostPort.section(QLatin1Char(':'), 1).toInt();
    if (dbName.isEmpty())
        throw EDatabaseError(tr("Adresa baze ne navodi ime baze."), {});

    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    db.setDatabaseName(QUrl::fromPercentEncoding(dbName.toUtf8()));
    db.setUserName(QUrl::fromPercentEncoding(user.toUtf8()));
    db.setPassword(m_password);
    QStringList options{QStringLiteral("CLIENT_FOUND_ROWS")}; // matched rows, not changed ones
    const QString socket = query.queryItemValue(QStringLiteral("socket"), QUrl::FullyDecoded);
    if (!socket.isEmpty())
        options << QStringLiteral("UNIX_SOCKET=%1").arg(socket);
    else {
        db.setHostName(host.isEmpty() ? QStringLiteral("localhost") : host);
        if (port > 0)
            db.setPort(port);
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString reason = db.lastError().databaseText().isEmpty() ? db.lastError().driverText()
                                                                       : db.lastError().databaseText();
        db.setPassword(QString());
        throw EDatabaseError(tr("Veza sa bazom nije uspela: %1").arg(reason), {});
    }
    db.setPassword(QString()); // keep the secret no longer than the handshake needs it
    exec(QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci"));
    exec(QStringLiteral("SET time_zone = SYSTEM"));
    // Backslash is an ordinary character, as on SQLite, so a quote doubled is the whole escape.
    exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES')"));
}

void TZConnection::Disconnect()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    const bool wasOpen = database().isOpen();
    {
        QSqlDatabase db = database();
        db.close();
    }
    m_transactionDepth = 0;
    m_tables.clear();
    if (wasOpen)
        emit connectedChanged(false);
}

void TZConnection::requireOpen() const
{
    if (!Connected())
        throw EDatabaseError(tr("Veza sa bazom nije otvorena."), {});
}

void TZConnection::fail(const QSqlError &error, const QString &statement) const
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = tr("Nepoznata greška baze.");
    throw EDatabaseError(text, statement, error.nativeErrorCode());
}

void TZConnection::execQuery(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    requireOpen();
    ++m_statements;
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        if (!query.prepare(sql))
            fail(query.lastError(), sql);
        for (const QVariant &v : values)
            query.addBindValue(toDatabase(v));
        ok = query.exec();
    }
    if (!ok)
        fail(query.lastError(), sql);
}

QSqlQuery TZConnection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    execQuery(query, sql, values);
    return query;
}

QVariant TZConnection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return {};
    return query.value(0);
}

qint64 TZConnection::lastInsertId()
{
    // QMYSQL's lastInsertId() after a prepared insert can come back empty; ask the server.
    const QVariant id = scalar(m_dialect == TDialect::MySQL ? QStringLiteral("SELECT LAST_INSERT_ID()")
                                                            : QStringLiteral("SELECT last_insert_rowid()"));
    return id.toLongLong();
}

void TZConnection::StartTransaction()
{
    if (m_transactionDepth++ > 0)
        return;
    m_rollbackOnly = false;
    try {
        exec(m_dialect == TDialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("START TRANSACTION"));
    } catch (...) {
        m_transactionDepth = 0;
        throw;
    }
}

void TZConnection::Commit()
{
    if (m_transactionDepth == 0)
        throw EDatabaseError(tr("Nema otvorene transakcije."), {});
    if (--m_transactionDepth > 0)
        return;
    if (m_rollbackOnly) {
        exec(QStringLiteral("ROLLBACK"));
        m_rollbackOnly = false;
        throw EDatabaseError(tr("Transakcija je poništena jer deo posla nije uspeo."), {});
    }
    exec(QStringLiteral("COMMIT"));
}

void TZConnection::Rollback()
{
    if (m_transactionDepth == 0)
        return;
    if (--m_transactionDepth > 0) {
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    if (Connected())
        exec(QStringLiteral("ROLLBACK"));
}

const TTableInfo &TZConnection::tableInfo(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd())
        return *it;

    TTableInfo info;
    info.name = table;
    if (m_dialect == TDialect::SQLite) {
        QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))));
        while (q.next()) {
            const QString name = q.value(1).toString();
            info.columns << name;
            if (q.value(5).toInt() == 1 && info.keyColumn.isEmpty())
                info.keyColumn = name;
            const QVariant def = parseDefault(defaultLiteral(q.value(4)));
            if (def.isValid())
                info.defaults.insert(name.toLower(), def);
        }
    } else {
        QSqlQuery q = exec(QStringLiteral("SELECT COLUMN_NAME, COLUMN_DEFAULT, COLUMN_KEY, EXTRA FROM information_schema.COLUMNS "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                           {table});
        QString primary;
        while (q.next()) {
            const QString name = q.value(0).toString();
            info.columns << name;
            if (q.value(3).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
                info.keyColumn = name;
            if (q.value(2).toString() == QLatin1String("PRI") && primary.isEmpty())
                primary = name;
            const QVariant def = parseDefault(defaultLiteral(q.value(1)));
            if (def.isValid())
                info.defaults.insert(name.toLower(), def);
        }
        if (info.keyColumn.isEmpty())
            info.keyColumn = primary;
    }
    if (info.columns.isEmpty())
        throw EDatabaseError(tr("Tabela \"%1\" ne postoji.").arg(table), {});
    return *m_tables.insert(key, info);
}

QString TZConnection::dateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TZConnection::dateText(const QDate &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant TZConnection::toDatabase(const QVariant &value)
{
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return dateText(value.toDate());
    default:
        return value;
    }
}

TTransaction::TTransaction(TZConnection &connection)
    : m_connection(connection)
{
    m_connection.StartTransaction();
}

TTransaction::~TTransaction()
{
    if (m_done)
        return;
    try {
        m_connection.Rollback();
    } catch (...) {
        // a failed rollback must not escape a destructor; the server discards the work anyway
    }
}

void TTransaction::Commit()
{
    m_done = true;
    m_connection.Commit();
}
