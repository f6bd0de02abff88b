#include "TZConnection.h"

#include "VariantPeek.h"

#include "MErrors.h"
#include "MLog.h"
#include "PrivateFiles.h"
#include "SqlText.h"
#include "SqliteExtensions.h"
#include "TField.h"
#include "VariantPeek.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <arpa/inet.h>

#include <mysql.h>
#include <sqlite3.h>
// The session's TLS handle (certificateNames); these need mysql.h, and HAVE_TLS for its type.
#define HAVE_TLS 1
#include <ma_pvio.h>
#undef HAVE_TLS
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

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

QString tr(const char *text)
{
    return TZConnection::tr(text);
}

// Seconds from an environment setting, or the default when it is not set.
int secondsSetting(const char *variable, int fallback)
{
    const QString text = qEnvironmentVariable(variable).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600)
        throw EDatabaseError(tr("Podešavanje %1 mora biti broj sekundi od 1 do 3600.").arg(QLatin1String(variable)), {});
    return seconds;
}

bool isOneOf(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool isDelete(const QString &statement)
{
    return statement.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
}

// A cluster node that aborts a transaction while it reads a table's triggers for a new
// handle of the table keeps that handle, unreadable, for every session after it: each write
// to the table is then refused with this, until the triggers are made again.
bool triggersUnread(const QSqlError &error)
{
    return error.databaseText().contains(QLatin1String("has an error in its body"));
}

// What the database's refusal means, from its native code (and, on SQLite, its text: the
// driver reports the primary code only).
EDatabaseError::Kind kindOf(const QSqlError &error, TDialect dialect, const QString &statement)
{
    using K = EDatabaseError::Kind;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (dialect == TDialect::MySQL) {
        if (code == 1451)
            return K::StillReferenced;
        if (code == 1452)
            return K::MissingReference;
        if (isOneOf(code, {1062, 1586}))
            return K::Duplicate;
        // 1047: a cluster node that has left the cluster's primary component takes no work
        if (isOneOf(code, {1047, 2002, 2003, 2005, 2006, 2013, 2055}))
            return K::Unreachable;
        if (isOneOf(code, {1205, 1213}) || triggersUnread(error))
            return K::Busy;
        // the server's disk: a table or temporary file that cannot grow
        if (isOneOf(code, {1021, 1114}) || (isOneOf(code, {3, 1030}) && error.databaseText().contains(QLatin1String("No space left"))))
            return K::DiskFull;
        if (isOneOf(code, {1036, 1290, 1792}))
            return K::ReadOnly;
        return K::Other;
    }
    const QString text = error.databaseText();
    const int primary = code & 0xff;
    if (primary == 19 || text.contains(QLatin1String("constraint failed"))) {
        if (text.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive))
            return isDelete(statement) ? K::StillReferenced : K::MissingReference;
        if (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) || text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            return K::Duplicate;
        return K::Other;
    }
    if (isOneOf(primary, {5, 6}) || text.contains(QLatin1String("database is locked")))
        return K::Busy;
    if (primary == 13)
        return K::DiskFull;
    if (primary == 8)
        return K::ReadOnly;
    return K::Other;
}

// place: the file, or the database and its server, for the sentences that name where.
QString sentenceFor(EDatabaseError::Kind kind, TDialect dialect = TDialect::SQLite, const QString &place = {})
{
    using K = EDatabaseError::Kind;
    switch (kind) {
    case K::StillReferenced:
        return tr("Zapis se ne može obrisati jer ga još koristi neki dokument ili drugi zapis.");
    case K::MissingReference:
        return tr("Zapis upućuje na podatak koji više ne postoji; možda ga je obrisala druga radna stanica.");
    case K::Duplicate:
        return tr("Zapis sa tim brojem (ili drugom vrednošću koja mora biti jedinstvena) već postoji.");
    case K::Unreachable:
        return tr("Server baze nije dostupan ili je veza sa njim prekinuta, pa posao nije završen; pokušajte ponovo.");
    case K::Busy:
        return tr("Baza je zauzeta poslom druge radne stanice; pokušajte ponovo.");
    case K::DiskFull:
        if (dialect == TDialect::MySQL)
            return tr("Disk servera baze je pun (%1), pa podaci nisu upisani; oslobodite prostor na serveru i pokušajte ponovo.")
                .arg(place);
        return tr("Disk je pun, pa podaci nisu upisani u bazu \"%1\"; oslobodite prostor na tom disku i pokušajte ponovo.")
            .arg(place);
    case K::ReadOnly:
        if (dialect == TDialect::MySQL)
            return tr("Server baze (%1) sada dozvoljava samo čitanje, pa podaci nisu upisani.").arg(place);
        return tr("Datoteka baze \"%1\" ne može da se upiše (dozvoljeno je samo čitanje), pa podaci nisu upisani.").arg(place);
    case K::Other:
        break;
    }
    return tr("Baza nije izvršila traženu radnju.");
}

QString driverTextOf(const QSqlError &error)
{
    // SQLite says "not an error" where the failure was the driver's own.
    QString text = error.databaseText();
    if (text.isEmpty() || text == QLatin1String("not an error"))
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

// Whether the server certificate of the session's TLS names host. The driver checks the chain
// against ssl-ca, but the Qt 6.4 driver has no option for the host-name check, so it is made
// here, on the session's own certificate, before the session runs any statement.
bool certificateNames(MYSQL *mysql, const QString &host)
{
    const char *library = nullptr;
    if (mariadb_get_infov(mysql, MARIADB_TLS_LIBRARY, &library) != 0 || !library
        || qstrncmp(library, "OpenSSL", 7) != 0)
        return false; // a TLS library whose certificate this code cannot read
    MARIADB_PVIO *pvio = mysql->net.pvio;
    if (!pvio || !pvio->ctls || !pvio->ctls->ssl)
        return false;
    X509 *certificate = SSL_get1_peer_certificate(static_cast<SSL *>(pvio->ctls->ssl));
    if (!certificate)
        return false;
    const QByteArray name = host.toUtf8();
    in6_addr ip6{};
    in_addr ip4{};
    const bool literal = inet_pton(AF_INET, name.constData(), &ip4) == 1 || inet_pton(AF_INET6, name.constData(), &ip6) == 1;
    const int matched = literal ? X509_check_ip_asc(certificate, name.constData(), 0)
                                : X509_check_host(certificate, name.constData(), size_t(name.size()),
                                                  X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
    X509_free(certificate);
    return matched == 1;
}

// The scheme of a URL, never what follows it: user info and options stay out of messages.
QString schemeOf(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : url.left(colon);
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
    m_undo.clear(); // the datasets may be gone already
    Disconnect();
    QSqlDatabase::removeDatabase(m_name);
}

void TZConnection::setStatementTimeout(int seconds)
{
    if (seconds < 1 || seconds > 3600)
        throw EDatabaseError(tr("Vreme čekanja na server mora biti od 1 do 3600 sekundi."), {});
    m_statementTimeout = seconds;
}

int TZConnection::statementTimeout() const
{
    return secondsSetting("MORVANE_DB_TIMEOUT", m_statementTimeout);
}

void TZConnection::setUrl(const QString &url)
{
    if (Connected())
        throw EDataSetError(tr("Adresa baze se ne može menjati dok je veza otvorena."));
    m_url = url.trimmed();
    // A file moved to a server: the handle of the other driver goes, the next connect makes one.
    if (QSqlDatabase::contains(m_name)) {
        const bool lite = m_url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
        bool otherDriver = false;
        {
            const QSqlDatabase db = database();
            otherDriver = db.driverName() != (lite ? QLatin1String("QSQLITE") : QLatin1String("QMYSQL"));
        }
        if (otherDriver)
            QSqlDatabase::removeDatabase(m_name);
    }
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
    try {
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
            throw EDatabaseError(tr("Nepoznata vrsta baze \"%1\" u adresi baze.").arg(schemeOf(m_url)), {});
        }
    } catch (...) {
        // A connection that failed half-way (a read-only file, a refused session setting) is no connection.
        if (QSqlDatabase::contains(m_name))
            database().close();
        throw;
    }
    if (m_transactionDepth > 0)
        endUnitOfWork(false); // a unit of the lost session: it is gone with it
    m_lost = false;
    m_tables.clear();
    emit connectedChanged(true);
}

namespace {

constexpr int kSqliteBusyMs = 5000;

// SQLite's own handler sleeps in fixed steps of up to 100 ms, so a desk waiting for another's
// short booking sleeps far longer than the booking holds the file. These waits start at a
// tenth of a millisecond and grow to a few, each a random part of its step, so that desks
// woken together do not meet again; the whole wait still ends after kSqliteBusyMs.
int sqliteBusyWait(void *, int count)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point started;
    thread_local std::minstd_rand jitter(std::random_device{}());
    const Clock::time_point now = Clock::now();
    if (count == 0)
        started = now;
    else if (now - started >= std::chrono::milliseconds(kSqliteBusyMs))
        return 0;
    const int stepUs = std::min(100 << std::min(count, 5), 4000); // 0.1 ms doubling to 3.2, then 4
    std::this_thread::sleep_for(std::chrono::microseconds(stepUs / 2 + int(jitter() % unsigned(stepUs))));
    return 1;
}

} // namespace

void TZConnection::openSqlite(const QString &path)
{
    m_dialect = TDialect::SQLite;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    m_place = path;
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMs));
    const bool file = path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
    // SQLite gives its journals the database's mode, so a file made 0600 keeps them private too.
    if (file && !QFileInfo::exists(path))
        CreatePrivateFile(path);
    if (!db.open())
        throw EDatabaseError(tr("Baza \"%1\" ne može da se otvori.").arg(path), {}, driverTextOf(db.lastError()));
    if (file)
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            MakeFilePrivate(path + QLatin1String(suffix));
    if (!registerSqliteExtensions(db))
        throw EDatabaseError(tr("SQLite funkcije ne mogu da se registruju."), {});
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kSqliteBusyMs));
    if (path != QLatin1String(":memory:"))
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // After the pragma, which sets SQLite's own handler; a later busy_timeout pragma puts that back.
    if (sqlite3 *handle = sqliteHandle(db))
        sqlite3_busy_handler(handle, sqliteBusyWait, nullptr);
}

namespace {

// One "host:port" of a MariaDB URL: a name, 10.0.0.5 or [::1], the port optional.
TMariaDbAddress::Node parseNode(const QString &hostPort)
{
    TMariaDbAddress::Node address;
    QString portText;
    bool hasPort = false;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        const QString inside = close < 0 ? QString() : hostPort.mid(1, close - 1);
        const QString after = close < 0 ? QString() : hostPort.mid(close + 1);
        in6_addr ignored{};
        if (inside.isEmpty() || inet_pton(AF_INET6, inside.toLatin1().constData(), &ignored) != 1
            || (!after.isEmpty() && !after.startsWith(QLatin1Char(':'))))
            throw EDatabaseError(tr("Adresa servera \"%1\" nije ispravna IPv6 adresa u uglastim zagradama.").arg(hostPort), {});
        address.host = inside;
        hasPort = !after.isEmpty();
        portText = after.mid(1);
    } else {
        if (hostPort.count(QLatin1Char(':')) > 1)
            throw EDatabaseError(tr("IPv6 adresa servera piše se u uglastim zagradama, na primer [::1]:3306."), {});
        address.host = hostPort.section(QLatin1Char(':'), 0, 0);
        hasPort = hostPort.contains(QLatin1Char(':'));
        portText = hostPort.section(QLatin1Char(':'), 1);
    }
    if (hasPort) {
        bool ok = false;
        address.port = portText.toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535)
            throw EDatabaseError(tr("Port \"%1\" u adresi baze nije broj od 1 do 65535.").arg(portText), {});
    }
    return address;
}

} // namespace

TMariaDbAddress TMariaDbAddress::parse(const QString &url)
{
    QString rest = url.trimmed();
    for (const char *scheme : {"mysql://", "mariadb://"})
        if (rest.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            rest = rest.mid(qstrlen(scheme));
    TMariaDbAddress address;
    const QString authority = rest.section(QLatin1Char('/'), 0, 0);
    const QString pathAndQuery = rest.section(QLatin1Char('/'), 1);
    const QString dbName = pathAndQuery.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(pathAndQuery.section(QLatin1Char('?'), 1));
    QString user;
    QString hostPort = authority;
    if (authority.contains(QLatin1Char('@'))) {
        user = authority.section(QLatin1Char('@'), 0, -2);
        hostPort = authority.section(QLatin1Char('@'), -1);
    }
    const QString noPassword =
        tr("Lozinka ne sme biti u adresi baze; zadaje se podešavanjem ili promenljivom MORVANE_DB_PASSWORD.");
    if (user.contains(QLatin1Char(':')))
        throw EDatabaseError(noPassword, {});
    const auto pathOption = [](const QString &key, const QString &value) {
        if (!QDir::isAbsolutePath(value))
            throw EDatabaseError(tr("Opcija \"%1\" u adresi baze traži punu putanju datoteke (koja počinje sa /).").arg(key), {});
        // The driver takes its options as one "a=b;c=d" text and trims their spaces.
        if (value.contains(QLatin1Char(';')) || value.simplified() != value)
            throw EDatabaseError(tr("Putanja u opciji \"%1\" ne sme sadržati \";\" ni razmake na početku, na kraju ili dva zaredom.").arg(key), {});
        return value;
    };
    QStringList seen;
    for (const auto &[rawKey, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = rawKey.toLower();
        if (key.contains(QLatin1String("password")) || key == QLatin1String("pwd"))
            throw EDatabaseError(noPassword, {});
        if (seen.contains(key))
            throw EDatabaseError(tr("Opcija \"%1\" je u adresi baze navedena dvaput.").arg(rawKey), {});
        seen << key;
        if (key == QLatin1String("socket")) {
            address.socket = pathOption(rawKey, value);
        } else if (key == QLatin1String("ssl")) {
            const QString mode = value.toLower();
            if (mode == QLatin1String("required"))
                address.tls = Tls::Required;
            else if (mode == QLatin1String("verify-ca"))
                address.tls = Tls::VerifyCa;
            else if (mode == QLatin1String("verify-full"))
                address.tls = Tls::VerifyFull;
            else
                throw EDatabaseError(tr("Opcija \"ssl\" u adresi baze može biti required, verify-ca ili verify-full."), {});
        } else if (key == QLatin1String("ssl-ca")) {
            address.sslCa = pathOption(rawKey, value);
        } else if (key == QLatin1String("ssl-cert")) {
            address.sslCert = pathOption(rawKey, value);
        } else if (key == QLatin1String("ssl-key")) {
            address.sslKey = pathOption(rawKey, value);
        } else {
            throw EDatabaseError(tr("Adresa baze ima nepoznatu opciju \"%1\"; poznate su socket, ssl, ssl-ca, ssl-cert i ssl-key.").arg(rawKey), {});
        }
    }
    if (address.tls == Tls::Off && (!address.sslCa.isEmpty() || !address.sslCert.isEmpty() || !address.sslKey.isEmpty()))
        throw EDatabaseError(tr("Uz opcije ssl-ca, ssl-cert i ssl-key adresa baze navodi i ssl=required, verify-ca ili verify-full."), {});
    if ((address.tls == Tls::VerifyCa || address.tls == Tls::VerifyFull) && address.sslCa.isEmpty())
        throw EDatabaseError(tr("Za ssl=verify-ca i ssl=verify-full adresa baze navodi ssl-ca: sertifikat izdavača kojim se proverava server."), {});
    if (address.sslCert.isEmpty() != address.sslKey.isEmpty())
        throw EDatabaseError(tr("Opcije ssl-cert i ssl-key idu zajedno: sertifikat radne stanice i njegov ključ."), {});

    const QStringList listed = hostPort.split(QLatin1Char(','));
    if (listed.size() > 1 && !address.socket.isEmpty())
        throw EDatabaseError(tr("Adresa baze sa opcijom \"socket\" navodi samo jedan server."), {});
    for (const QString &one : listed) {
        if (listed.size() > 1 && one.trimmed().isEmpty())
            throw EDatabaseError(tr("Adresa baze navodi prazan server u spisku \"%1\".").arg(hostPort), {});
        address.nodes << parseNode(one);
    }
    address.host = address.nodes.first().host;
    address.port = address.nodes.first().port;
    if (dbName.isEmpty())
        throw EDatabaseError(tr("Adresa baze ne navodi ime baze."), {});
    address.database = QUrl::fromPercentEncoding(dbName.toUtf8());
    address.user = QUrl::fromPercentEncoding(user.toUtf8());
    return address;
}

void TZConnection::openMySql(const QString &url)
{
    m_dialect = TDialect::MySQL;
    const TMariaDbAddress address = TMariaDbAddress::parse(url);
    for (const auto &[key, file] : {std::pair<const char *, QString>{"ssl-ca", address.sslCa},
                                    {"ssl-cert", address.sslCert},
                                    {"ssl-key", address.sslKey}})
        if (!file.isEmpty() && !QFileInfo(file).isReadable())
            throw EDatabaseError(tr("Datoteka \"%1\" iz opcije \"%2\" adrese baze ne postoji ili ne može da se pročita.")
                                     .arg(file, QLatin1String(key)),
                                 {});
    const int connectTimeout = secondsSetting("MORVANE_DB_CONNECT_TIMEOUT", 10);
    const int ioTimeout = statementTimeout();

    // The nodes of a cluster in turn, from the one after a node that was lost: the first that
    // answers and takes part in the cluster's primary component. Any other refusal (a login, a
    // certificate) is the same on every node and ends the connect.
    const int count = int(address.nodes.size());
    for (int i = 0;; ++i) {
        const int node = (m_firstNode + i) % count;
        try {
            openMySqlNode(address, node, connectTimeout, ioTimeout);
            m_node = node;
            m_firstNode = node;
            return;
        } catch (const EDatabaseError &e) {
            if (e.kind() != EDatabaseError::Kind::Unreachable || i + 1 >= count)
                throw;
            if (QSqlDatabase::contains(m_name))
                database().close();
        }
    }
}

void TZConnection::openMySqlNode(const TMariaDbAddress &address, int node, int connectTimeout, int ioTimeout)
{
    const QString host = address.nodes.at(node).host.isEmpty() ? QStringLiteral("localhost") : address.nodes.at(node).host;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    db.setDatabaseName(address.database);
    m_place = QStringLiteral("%1, %2").arg(address.database, address.socket.isEmpty() ? host : address.socket);
    db.setUserName(address.user);
    db.setPassword(m_password);
    QStringList options{QStringLiteral("CLIENT_FOUND_ROWS"), // matched rows, not changed ones
                        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(connectTimeout),
                        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(ioTimeout),
                        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(ioTimeout)};
    if (!address.socket.isEmpty())
        options << QStringLiteral("UNIX_SOCKET=%1").arg(address.socket);
    else {
        db.setHostName(host);
        db.setPort(address.nodes.at(node).port > 0 ? address.nodes.at(node).port : -1); // -1: the default
    }
    using Tls = TMariaDbAddress::Tls;
    const bool verifying = address.tls == Tls::VerifyCa || address.tls == Tls::VerifyFull;
    // Any of the driver's SSL_ options makes the client insist on TLS; with a CA it checks the
    // server's certificate chain too. Alone, an empty cipher list keeps the library's own ciphers.
    if (!address.sslCa.isEmpty())
        options << QStringLiteral("SSL_CA=%1").arg(address.sslCa);
    if (!address.sslCert.isEmpty())
        options << QStringLiteral("SSL_CERT=%1").arg(address.sslCert) << QStringLiteral("SSL_KEY=%1").arg(address.sslKey);
    if (address.tls == Tls::Required && address.sslCa.isEmpty() && address.sslCert.isEmpty())
        options << QStringLiteral("SSL_CIPHER=");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    const bool opened = db.open();
    db.setPassword(QString()); // keep the secret in the handle no longer than the handshake needs it
    if (!opened) {
        const QSqlError error = db.lastError();
        const EDatabaseError::Kind kind = kindOf(error, m_dialect, {});
        QString sentence = kind == EDatabaseError::Kind::Unreachable ? sentenceFor(kind) : tr("Veza sa bazom nije uspela.");
        if (address.tls != Tls::Off && error.nativeErrorCode() == QLatin1String("2026")) // the TLS handshake failed
            sentence = verifying ? tr("Šifrovana veza sa serverom baze nije uspostavljena: server ne podržava TLS "
                                      "ili njegov sertifikat nije potpisao izdavač iz opcije ssl-ca. Veza je odbijena.")
                                 : tr("Šifrovana veza sa serverom baze nije uspostavljena: server možda ne podržava TLS.");
        throw EDatabaseError(sentence, {}, driverTextOf(error), kind);
    }
    MYSQL *mysql = nativeHandle<MYSQL *>(db.driver()->handle(), {"MYSQL*", "st_mysql*"});
    if (!mysql)
        throw EDatabaseError(tr("Veza sa bazom nije uspela."), {}, QStringLiteral("no MySQL handle"));
    // Before anything else is sent on the session.
    if (address.tls != Tls::Off && !mysql_get_ssl_cipher(mysql))
        throw EDatabaseError(tr("Veza sa serverom baze nije šifrovana, a adresa traži TLS. Veza je odbijena."), {});
    if (address.tls == Tls::VerifyFull && address.socket.isEmpty()) {
        if (!certificateNames(mysql, host))
            throw EDatabaseError(tr("Sertifikat servera baze nije izdat za \"%1\" (ssl=verify-full). Veza je odbijena.").arg(host), {});
    }
    // Qt turns stacked statements on for stored procedures; the module runs one statement at a time.
    if (mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
        throw EDatabaseError(tr("Veza sa bazom nije uspela."), {}, QString::fromUtf8(mysql_error(mysql)));
    exec(QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci"));
    exec(QStringLiteral("SET time_zone = SYSTEM"));
    // Backslash is an ordinary character, as on SQLite, so a quote doubled is the whole escape.
    exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES')"));
    // A row lock waited for ends as "busy" (retried) well before the read timeout drops the session.
    exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(std::max(1, ioTimeout / 2)));
    // On a node of a Galera cluster: one cut off from the others answers but cannot take work
    // (the next node, if listed), and every read waits until the node has applied what the
    // cluster committed before it, so a desk decides on what every site stored.
    QSqlQuery wsrep = exec(QStringLiteral("SHOW VARIABLES LIKE 'wsrep_on'"));
    if (wsrep.next() && wsrep.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0) {
        wsrep.finish();
        QSqlQuery ready = exec(QStringLiteral("SHOW STATUS LIKE 'wsrep_ready'"));
        if (ready.next() && ready.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Unreachable), {},
                                 QStringLiteral("%1: wsrep_ready is %2").arg(host, ready.value(1).toString()),
                                 EDatabaseError::Kind::Unreachable);
        ready.finish();
        exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    }
}

void TZConnection::Disconnect()
{
    m_lost = false;
    if (m_transactionDepth > 0)
        endUnitOfWork(false);
    if (!QSqlDatabase::contains(m_name))
        return;
    const bool wasOpen = database().isOpen();
    {
        QSqlDatabase db = database();
        db.close();
    }
    m_tables.clear();
    if (wasOpen)
        emit connectedChanged(false);
}

void TZConnection::requireOpen()
{
    if (Connected())
        return;
    if (!m_lost)
        throw EDatabaseError(tr("Veza sa bazom nije otvorena."), {});
    // A lost server is reconnected to before the next unit of work, never inside one: what an
    // open transaction did is gone with the old session.
    if (m_transactionDepth > 0)
        throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Unreachable), {}, {}, EDatabaseError::Kind::Unreachable);
    Connect();
}

void TZConnection::markLost()
{
    // The server went away: the handle is dead, whatever isOpen() says.
    if (m_lost)
        return;
    m_lost = true;
    ++m_firstNode; // a cluster's next node first (wrapped around at the connect)
    if (m_transactionDepth > 0)
        m_rollbackOnly = true;
    if (QSqlDatabase::contains(m_name))
        database().close();
    m_tables.clear();
    emit connectedChanged(false);
}

EDatabaseError TZConnection::refusal(const QSqlError &error, const QString &statement) const
{
    const EDatabaseError::Kind kind = kindOf(error, m_dialect, statement);
    return EDatabaseError(sentenceFor(kind, m_dialect, m_place), statement, driverTextOf(error), kind);
}

void TZConnection::raise(const QSqlError &error, const QString &statement)
{
    EDatabaseError refused = refusal(error, statement);
    if (m_dialect == TDialect::MySQL && isOneOf(error.nativeErrorCode().toInt(), {1047, 2006, 2013, 2055}))
        markLost();
    // A deadlock (and a cluster's abort of this transaction for another node's write) has
    // rolled the whole transaction back on the server: what the unit would send after it
    // would run outside any transaction, so the unit is over.
    if (m_dialect == TDialect::MySQL && m_transactionDepth > 0 && error.nativeErrorCode().toInt() == 1213)
        m_unitAborted = true;
    if (m_dialect == TDialect::MySQL && triggersUnread(error)) {
        // busy: the next attempt finds them readable, once they are made again outside any unit
        m_repairTriggers = true;
        if (m_transactionDepth == 0)
            repairTriggers();
    }
    throw refused;
}


namespace {

// A value as a MariaDB literal, NULL as Qt's driver binds it (a null text, bytes or date too).
QString mysqlLiteral(MYSQL *mysql, const QVariant &value)
{
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull())
        || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull()))
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw EDatabaseError(tr("Vrednost se ne može upisati u bazu."), {},
                                 QStringLiteral("a number that is not finite"));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::QByteArray:
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    default: {
        // The client library escapes as the session reads texts (here NO_BACKSLASH_ESCAPES).
        const QByteArray text = value.toString().toUtf8();
        QByteArray escaped(text.size() * 2 + 1, Qt::Uninitialized);
        const unsigned long length = mysql_real_escape_string(mysql, escaped.data(), text.constData(), (unsigned long)text.size());
        return QLatin1Char('\'') + QString::fromUtf8(escaped.constData(), qsizetype(length)) + QLatin1Char('\'');
    }
    }
}

} // namespace

bool TZConnection::run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (m_dialect == TDialect::MySQL) {
        // MariaDB gets the values in the statement's text, never as a prepared statement: a
        // Galera node that aborts this transaction for another node's write while the next
        // statement is being prepared rolls it back without a word, and the statement then
        // runs, and commits, outside it. A :name stands for the next value, as Qt binds one.
        const SqlText::Parameters parsed = SqlText::parseParameters(sql);
        const QString &positional = parsed.positional;
        const QList<qsizetype> &at = parsed.places;
        if (at.size() != values.size())
            raise(QSqlError(QStringLiteral("Unable to bind values"),
                            QStringLiteral("%1 placeholders for %2 values").arg(at.size()).arg(values.size()), QSqlError::StatementError),
                  sql);
        MYSQL *mysql = nativeHandle<MYSQL *>(database().driver()->handle(), {"MYSQL*", "st_mysql*"});
        if (!mysql)
            throw EDatabaseError(tr("Veza sa bazom nije otvorena."), {});
        QString text;
        text.reserve(positional.size() + 16 * values.size());
        qsizetype from = 0;
        for (qsizetype i = 0; i < at.size(); ++i) {
            text += QStringView(positional).mid(from, at[i] - from);
            text += mysqlLiteral(mysql, toDatabase(values[i]));
            from = at[i] + 1;
        }
        text += QStringView(positional).mid(from);
        return query.exec(text);
    }
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(toDatabase(v));
    return query.exec();
}

void TZConnection::requireStillInUnit(const QString &sql)
{
    if (m_dialect != TDialect::MySQL || m_transactionDepth == 0)
        return;
    MYSQL *mysql = nativeHandle<MYSQL *>(database().driver()->handle(), {"MYSQL*", "st_mysql*"});
    unsigned int status = SERVER_STATUS_IN_TRANS;
    if (!mysql || mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0 || (status & SERVER_STATUS_IN_TRANS))
        return;
    // The server ended the unit's transaction and did not say so: nothing more of the unit
    // may run, or it would run, and commit, on its own.
    m_unitAborted = true;
    qCWarning(lcDb).noquote() << "the server ended the unit's transaction without an error, after" << LogStatementName(sql);
    throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Busy), sql, QStringLiteral("the transaction was rolled back by the server"),
                         EDatabaseError::Kind::Busy);
}

void TZConnection::execQuery(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    requireOpen();
    if (m_unitAborted && m_transactionDepth > 0)
        throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Busy), sql, QStringLiteral("the transaction was rolled back by the server"),
                             EDatabaseError::Kind::Busy);
    ++m_statements;
    if (run(query, sql, values)) {
        requireStillInUnit(sql);
        return;
    }
    const QSqlError error = query.lastError();
    // "Gone away" (2006) means the request could not be sent: a server restarted since the last
    // unit of work never saw it. Outside a unit of work (or as its first statement, the begin)
    // it goes once more, on a new session; inside one the unit has failed.
    if (m_dialect == TDialect::MySQL && m_transactionDepth == 0 && error.nativeErrorCode().toInt() == 2006) {
        markLost();
        Connect();
        const bool forwardOnly = query.isForwardOnly();
        query = QSqlQuery(database());
        query.setForwardOnly(forwardOnly);
        if (run(query, sql, values))
            return;
        raise(query.lastError(), sql);
    }
    raise(error, sql);
}

bool TZConnection::selectUnbuffered(const QString &sql, const std::function<void(st_mysql_res *)> &read)
{
    requireOpen();
    if (m_unitAborted && m_transactionDepth > 0)
        throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Busy), sql, QStringLiteral("the transaction was rolled back by the server"),
                             EDatabaseError::Kind::Busy);
    const auto handle = [this] {
        MYSQL *mysql = nativeHandle<MYSQL *>(database().driver()->handle(), {"MYSQL*", "st_mysql*"});
        if (!mysql)
            throw EDatabaseError(tr("Veza sa bazom nije otvorena."), {});
        return mysql;
    };
    const auto failure = [](MYSQL *mysql, const char *what) {
        return QSqlError(QCoreApplication::translate("QMYSQLResult", what), QString::fromUtf8(mysql_error(mysql)),
                         QSqlError::StatementError, QString::number(mysql_errno(mysql)));
    };
    const QByteArray text = sql.toUtf8();
    ++m_statements;
    MYSQL *mysql = handle();
    if (mysql_real_query(mysql, text.constData(), (unsigned long)text.size()) != 0) {
        const QSqlError error = failure(mysql, "Unable to execute query");
        // as execQuery: a request that never reached a restarted server goes once more
        if (m_transactionDepth > 0 || mysql_errno(mysql) != 2006)
            raise(error, sql);
        markLost();
        Connect();
        mysql = handle();
        if (mysql_real_query(mysql, text.constData(), (unsigned long)text.size()) != 0)
            raise(failure(mysql, "Unable to execute query"), sql);
    }
    MYSQL_RES *result = mysql_use_result(mysql);
    if (!result) {
        if (mysql_errno(mysql) != 0)
            raise(failure(mysql, "Unable to store result"), sql);
        return false; // no rows: an UPDATE and the like
    }
    {
        // Freeing reads and drops whatever rows are left, so the session is ready for the next one.
        const auto free = qScopeGuard([result] { mysql_free_result(result); });
        read(result);
        if (mysql_errno(mysql) != 0)
            raise(failure(mysql, "Unable to fetch data"), sql);
    }
    requireStillInUnit(sql); // the status comes with the end of the rows
    return true;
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

void TZConnection::StartTransaction(TIsolation isolation)
{
    if (m_transactionDepth > 0) {
        ++m_transactionDepth; // joins the open unit of work, whatever isolation it asks
        return;
    }
    requireOpen(); // a lost server is reconnected to here, before the work begins
    m_rollbackOnly = false;
    m_undo.clear();
    QStringList begin;
    if (m_dialect == TDialect::SQLite)
        begin << QStringLiteral("BEGIN IMMEDIATE");
    else {
        if (isolation == TIsolation::ReadCommitted)
            begin << QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"); // this transaction only
        begin << QStringLiteral("START TRANSACTION");
    }
    // The first statement may still go again on a new session (execQuery); once it is through,
    // the unit is open and the rest of the begin belongs to it.
    exec(begin.takeFirst());
    m_transactionDepth = 1;
    try {
        for (const QString &statement : std::as_const(begin))
            execInUnit(statement);
    } catch (...) {
        endUnitOfWork(false);
        throw;
    }
}

void TZConnection::execInUnit(const QString &sql)
{
    requireOpen();
    ++m_statements;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        raise(query.lastError(), sql);
}

void TZConnection::rollbackQuietly()
{
    if (!Connected())
        return; // the server discards a lost session's work itself
    try {
        execInUnit(QStringLiteral("ROLLBACK"));
    } catch (const EDatabaseError &) {
        // SQLite may have rolled back already (a full disk); a lost server discards it anyway
    }
}

void TZConnection::endUnitOfWork(bool committed)
{
    m_transactionDepth = 0;
    m_rollbackOnly = false;
    m_unitAborted = false;
    auto undo = std::exchange(m_undo, {});
    if (committed)
        return;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        if (it->first) {
            try {
                it->second();
            } catch (...) {
                // taking back what a screen shows must not hide why the unit failed
            }
        }
    if (m_repairTriggers)
        repairTriggers();
}

namespace {
std::function<void(TZConnection &)> &triggerRepair()
{
    static std::function<void(TZConnection &)> repair;
    return repair;
}
} // namespace

void TZConnection::SetTriggerRepair(std::function<void(TZConnection &)> repair)
{
    triggerRepair() = std::move(repair);
}

void TZConnection::repairTriggers()
{
    m_repairTriggers = false;
    if (m_repairing || !triggerRepair() || !Connected())
        return;
    m_repairing = true;
    const auto done = qScopeGuard([this] { m_repairing = false; });
    qCWarning(lcDb).noquote() << "the server could not read a table's triggers; they are made again";
    try {
        triggerRepair()(*this);
    } catch (const std::exception &e) {
        qCWarning(lcDb).noquote() << "the triggers were not made again:" << e.what();
    }
}

void TZConnection::OnRollback(QObject *owner, std::function<void()> undo)
{
    if (m_transactionDepth > 0)
        m_undo.emplace_back(owner, std::move(undo));
}

void TZConnection::Commit()
{
    if (m_transactionDepth == 0)
        throw EDatabaseError(tr("Nema otvorene transakcije."), {});
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        return;
    }
    // The depth stays up while COMMIT is sent: a COMMIT that meets a lost session is a failed
    // unit of work, never a COMMIT of an empty new one.
    if (m_lost) {
        endUnitOfWork(false);
        throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Unreachable), {}, {}, EDatabaseError::Kind::Unreachable);
    }
    if (m_unitAborted) {
        rollbackQuietly();
        endUnitOfWork(false);
        throw EDatabaseError(sentenceFor(EDatabaseError::Kind::Busy), QStringLiteral("COMMIT"),
                             QStringLiteral("the transaction was rolled back by the server"), EDatabaseError::Kind::Busy);
    }
    if (m_rollbackOnly) {
        rollbackQuietly();
        endUnitOfWork(false);
        throw EDatabaseError(tr("Transakcija je poništena jer deo posla nije uspeo."), {});
    }
    try {
        execInUnit(QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackQuietly(); // a refused COMMIT can leave the transaction open (SQLite)
        endUnitOfWork(false);
        throw;
    }
    endUnitOfWork(true);
}

void TZConnection::Rollback()
{
    if (m_transactionDepth == 0)
        return;
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        m_rollbackOnly = true;
        return;
    }
    rollbackQuietly();
    endUnitOfWork(false);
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
    return wallClock(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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

TTransaction::TTransaction(TZConnection &connection, TIsolation isolation)
    : m_connection(connection)
{
    m_connection.StartTransaction(isolation);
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
