// A desk that reaches MariaDB over TLS. The test runs a server of its own (scripts/lib/mariadb-
// control) on a TCP port of 127.0.0.1 that takes TCP connections only with TLS
// (require_secure_transport), with a CA, certificates and keys that openssl makes here.

#include "data/ReceptionSchema.h"
#include "DatabaseBackup.h"
#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether port can be bound on ::1: the machine has IPv6 loopback and the port is free there.
bool ipv6LoopbackFree(int port)
{
    // The socket call gives -1 where the system has no IPv6 support, and the check of fd below
    // then skips the bind and reports false.
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    // The socket is bound but never listens or connects, so closing it leaves the port free for
    // the server to take.
    const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to choose a free one;
    // getsockname then reads back which one it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the room available and writes the real length into it, so it
    // cannot be a constant.
    socklen_t size = sizeof address;
    // Stays 0 if any of the calls fails, and initTestCase checks for that.
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

// initTestCase makes the certificates, starts one server and creates its users; the tests then
// connect to it with different options, and cleanupTestCase stops it. The server is shared, so a
// test that restarts it with another certificate must put the usual one back before it can fail.
class TestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void serverRefusesAPlainConnection();
    void encryptedSessionConnects_data();
    void encryptedSessionConnects();
    void unprovenServerIsRefused_data();
    void unprovenServerIsRefused();
    void verifyFullRefusesACertificateForAnotherHost();
    void backupDumpsOverTls_data();
    void backupDumpsOverTls();
    void bookingTestPassesOverTls();

private:
    bool openssl(const QStringList &arguments);
    bool makeCertificate(const QString &name, const QString &subject, const QString &altNames);
    bool control(const QString &command, const QString &tlsFolder, const QStringList &more = {});
    QString url(const QString &user, const QString &options, const QString &host = QStringLiteral("127.0.0.1")) const;
    // An absolute path, because the database client and the child processes do not run in the pki
    // folder as openssl does.
    QString tls(const QString &file) const { return m_dir.filePath(QStringLiteral("pki/") + file); }
    // Gives back a connection that is already open. A refusal comes out as an EDatabaseError from
    // Connect, which the tests catch to read its message and details.
    std::unique_ptr<TZConnection> openAs(const QString &user, const QString &options,
                                         const QString &host = QStringLiteral("127.0.0.1"));

    // A Unix socket path is limited to about a hundred bytes, which a long temporary folder name
    // could exceed.
    QTemporaryDir m_dir{QStringLiteral("/tmp/morvane-tls-XXXXXX")}; // short: it holds the socket
    QString m_control;
    QString m_server; // the server's folder
    // Made anew for each run and shared by the accounts desk and certdesk.
    QString m_password;
    int m_port = 0;
    bool m_ipv6 = false; // the server listens on [::1] too
    bool m_started = false;
};

bool TestTls::openssl(const QStringList &arguments)
{
    QProcess p;
    // The calls name their files without a folder, so keys, requests and certificates are all read
    // and written in pki.
    p.setWorkingDirectory(m_dir.filePath(QStringLiteral("pki")));
    p.start(QStringLiteral("openssl"), arguments);
    // Covers a program that does not start, one that takes over a minute, a crash and an error
    // code; the warning then shows the arguments with openssl's own message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// name-key.pem and name-cert.pem, signed by ca.pem, for subject and the alternative names.
bool TestTls::makeCertificate(const QString &name, const QString &subject, const QString &altNames)
{
    QFile extensions(tls(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    // A server certificate needs the names that a client compares with the host it called. The
    // desk's certificate has none, so its file only states that it is not a CA.
    extensions.write(altNames.isEmpty() ? QByteArray("basicConstraints=CA:FALSE\n")
                                        : "subjectAltName=" + altNames.toUtf8() + '\n');
    extensions.close();
    // The request and key come first, then the CA signs the request; if the first step fails, the
    // second is not tried. With -nodes the key has no passphrase, so the server and the client can
    // load it unattended.
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", subject,
                    "-keyout", name + "-key.pem", "-out", name + ".csr"})
        && openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem", "-CAcreateserial",
                    "-days", "2", "-extfile", name + ".ext", "-out", name + "-cert.pem"});
}

// Runs the control script on the server folder; the server takes TLS from tlsFolder
// (ca.pem, server-cert.pem, server-key.pem).
bool TestTls::control(const QString &command, const QString &tlsFolder, const QStringList &more)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts from the test's own environment, because a set environment replaces the inherited one
    // and the script would lose PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARIADB_PRIVATE_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("MARIADB_PRIVATE_TLS_DIR"), tlsFolder);
    env.insert(QStringLiteral("MARIADB_PRIVATE_IPV6"), m_ipv6 ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    // The command and the server folder come first and the extra arguments follow; start uses them
    // to pass the database name.
    p.start(m_control, QStringList{command, m_server} + more);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString TestTls::url(const QString &user, const QString &options, const QString &host) const
{
    return QStringLiteral("mysql://%1@%2:%3/morvane_tls%4")
        .arg(user, host)
        .arg(m_port)
        .arg(options.isEmpty() ? QString() : QLatin1Char('?') + options);
}

std::unique_ptr<TZConnection> TestTls::openAs(const QString &user, const QString &options, const QString &host)
{
    auto desk = std::make_unique<TZConnection>();
    desk->setUrl(url(user, options, host));
    // The password is set on the connection and is not part of the URL.
    desk->setPassword(m_password);
    desk->Connect();
    return desk;
}

void TestTls::initTestCase()
{
    RegisterReceptionSchema(); // the sample tables
    m_control = qEnvironmentVariable("MORVANE_MARIADB_CONTROL");
    const bool ci = qEnvironmentVariable("CI") == QLatin1String("true");
    // The same rule for both tools: on CI a missing one fails the run, elsewhere the skip covers
    // every test. Both checks come before m_started is set, so cleanupTestCase then has nothing to
    // stop.
    if (m_control.isEmpty()) {
        if (ci)
            QFAIL("MORVANE_MARIADB_CONTROL is not set (scripts/test sets it)");
        QSKIP("MORVANE_MARIADB_CONTROL is not set; scripts/test sets it");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        if (ci)
            QFAIL("openssl is not installed (scripts/install-deps installs it)");
        QSKIP("openssl is not installed");
    }
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("pki")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("other-host")));
    // the hotel's CA; a stranger's CA; the server's certificate for 127.0.0.1 and one for
    // another host, both from the hotel's CA; a desk's client certificate
    QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                     "-subj", "/CN=Morvane test CA", "-keyout", "ca-key.pem", "-out", "ca.pem"}));
    QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                     "-subj", "/CN=Some other CA", "-keyout", "stranger-key.pem", "-out", "stranger.pem"}));
    // Both loopback addresses are listed because verify-full is tried over each of them. The
    // second entry is the prefix IP: followed by ::1.
    QVERIFY(makeCertificate(QStringLiteral("server"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("IP:127.0.0.1,IP:::1")));
    QVERIFY(makeCertificate(QStringLiteral("elsewhere"), QStringLiteral("/CN=db.elsewhere.example"),
                            QStringLiteral("DNS:db.elsewhere.example")));
    // The subject has to agree exactly with the REQUIRE SUBJECT clause of the certdesk account
    // below.
    QVERIFY(makeCertificate(QStringLiteral("desk"), QStringLiteral("/CN=Recepcija 1"), QString()));
    // This folder uses the same file names as pki, so a restart that points at it changes the
    // server's certificate and nothing else. The CA file is the same one.
    const QString other = m_dir.filePath(QStringLiteral("other-host"));
    QVERIFY(QFile::copy(tls("ca.pem"), other + QStringLiteral("/ca.pem")));
    QVERIFY(QFile::copy(tls("elsewhere-cert.pem"), other + QStringLiteral("/server-cert.pem")));
    QVERIFY(QFile::copy(tls("elsewhere-key.pem"), other + QStringLiteral("/server-key.pem")));

    m_port = freePort();
    QVERIFY(m_port > 0);
    // Asked for the same port number, since the server uses one port for both addresses. This must
    // come before the start, because control passes the answer on to the script.
    m_ipv6 = ipv6LoopbackFree(m_port);
    m_server = m_dir.filePath(QStringLiteral("server"));
    m_started = true; // a start that fails half-way may still leave a server to stop
    QVERIFY(control(QStringLiteral("start"), m_dir.filePath(QStringLiteral("pki")), {QStringLiteral("morvane_tls")}));

    // Users come in over the socket, which the server counts as secure.
    m_password = QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral("Aa1!");
    TZConnection root;
    // No host or port, only the socket file in the server's folder; this is how root gets in
    // before any other account exists.
    root.setUrl(QStringLiteral("mysql://root@/morvane_tls?socket=%1/mysqld.sock").arg(m_server));
    DB_VERIFY(root.Connect());
    for (const QString &sql :
         {QStringLiteral("CREATE USER 'desk'@'127.0.0.1' IDENTIFIED BY '%1'").arg(m_password),
          QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO 'desk'@'127.0.0.1'"),
          QStringLiteral("CREATE USER 'desk'@'::1' IDENTIFIED BY '%1'").arg(m_password),
          QStringLiteral("GRANT ALL PRIVILEGES ON morvane_tls.* TO 'desk'@'::1'"),
          QStringLiteral("CREATE USER 'certdesk'@'127.0.0.1' IDENTIFIED BY '%1' REQUIRE SUBJECT '/CN=Recepcija 1'").arg(m_password),
          QStringLiteral("GRANT ALL PRIVILEGES ON morvane_tls.* TO 'certdesk'@'127.0.0.1'")})
        DB_VERIFY(root.exec(sql));
    TZConnection setup;
    setup.setUrl(QStringLiteral("mysql://root@/morvane_tls?socket=%1/mysqld.sock").arg(m_server));
    DB_VERIFY(setup.Connect());
    DB_VERIFY(ensureSchema(setup));
    // The one room that later tests look for, both in a query over TLS and in the text of the
    // dump.
    DB_VERIFY(setup.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, '101')")));
}

void TestTls::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase has failed, so the flag tells whether there can be
    // a server to stop.
    if (m_started)
        control(QStringLiteral("stop"), m_dir.filePath(QStringLiteral("pki")));
}

void TestTls::serverRefusesAPlainConnection()
{
    // The same user and password get in with TLS (encryptedSessionConnects); MariaDB answers a
    // plain connection under require_secure_transport with "Access denied".
    try {
        openAs(QStringLiteral("desk"), QString());
        QFAIL("the server took a connection without TLS");
    } catch (const EDatabaseError &e) {
        // A server that is down also throws here, so the details have to show that it answered and
        // refused.
        QVERIFY2(e.details().contains(QLatin1String("Access denied")), qPrintable(e.details()));
    }
}

void TestTls::encryptedSessionConnects_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options"); // CA= / CERT= / KEY= stand for the made files
    QTest::addColumn<QString>("host");
    const QString v4 = QStringLiteral("127.0.0.1");
    QTest::newRow("required, no CA") << "desk" << "ssl=required" << v4;
    QTest::newRow("required with a CA") << "desk" << "ssl=required&ssl-ca=CA" << v4;
    QTest::newRow("verify-ca") << "desk" << "ssl=verify-ca&ssl-ca=CA" << v4;
    QTest::newRow("verify-full") << "desk" << "ssl=verify-full&ssl-ca=CA" << v4;
    QTest::newRow("client certificate") << "certdesk" << "ssl=verify-full&ssl-ca=CA&ssl-cert=CERT&ssl-key=KEY" << v4;
    // The only row that uses IPv6; the brackets serve the URL and also mark the row for the skip
    // in the test.
    QTest::newRow("IPv6 loopback, verify-full") << "desk" << "ssl=verify-full&ssl-ca=CA" << "[::1]";
}

void TestTls::encryptedSessionConnects()
{
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(QString, host);
    if (host.startsWith(QLatin1Char('[')) && !m_ipv6)
        QSKIP("this machine has no IPv6 loopback (or the port is taken there)");
    // The match is case-sensitive, so in ssl-ca=CA only the value is replaced and the option name
    // stays. Options without a placeholder pass through unchanged.
    options.replace(QLatin1String("CA"), tls("ca.pem"))
        .replace(QLatin1String("CERT"), tls("desk-cert.pem"))
        .replace(QLatin1String("KEY"), tls("desk-key.pem"));
    std::unique_ptr<TZConnection> desk;
    try {
        desk = openAs(user, options, host);
    } catch (const EDatabaseError &e) {
        QFAIL(qPrintable(e.message() + QLatin1String(" / ") + e.details()));
    }
    // The answer has the variable's name in column 0 and its value in column 1. On a plain
    // connection the value is empty, so a successful login alone is not taken as proof of
    // encryption.
    QSqlQuery status = desk->exec(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'"));
    QVERIFY(status.next());
    QVERIFY2(!status.value(1).toString().isEmpty(), "the session is not encrypted");
    QCOMPARE(desk->scalar(QStringLiteral("SELECT number FROM receptionroom")).toString(), QString("101"));
}

void TestTls::unprovenServerIsRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("message");
    const QString stranger = tls("stranger.pem");
    QTest::newRow("verify-ca, another CA") << "desk" << "ssl=verify-ca&ssl-ca=" + stranger << "nije potpisao izdavač iz opcije ssl-ca";
    QTest::newRow("verify-full, another CA") << "desk" << "ssl=verify-full&ssl-ca=" + stranger << "nije potpisao izdavač iz opcije ssl-ca";
    // Here the server's certificate is in order and it is the server that refuses: the account
    // demands a client certificate and none is given. The general connection message is therefore
    // expected, not the one about the issuer.
    QTest::newRow("no client certificate") << "certdesk" << "ssl=verify-full&ssl-ca=" + tls("ca.pem") << "Veza sa bazom nije uspela";
}

void TestTls::unprovenServerIsRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(QString, message);
    try {
        openAs(user, options);
        QFAIL("connected");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message() + QLatin1String(" / ") + e.details()));
        // The text may be shown to a user or logged, so neither part may repeat the password that
        // was tried.
        QVERIFY(!e.message().contains(m_password) && !e.details().contains(m_password));
    }
}

void TestTls::verifyFullRefusesACertificateForAnotherHost()
{
    // The server comes back on the same port with the certificate for db.elsewhere.example, signed
    // by the CA that the desk knows.
    QVERIFY(control(QStringLiteral("restart"), m_dir.filePath(QStringLiteral("other-host"))));
    const QString ca = QStringLiteral("&ssl-ca=") + tls("ca.pem");
    // Results are collected here and checked only after the second restart. A failed check leaves
    // the function at once, and the tests that follow would then meet the wrong certificate. If
    // the connection succeeds, refusal stays empty and the comparison below fails.
    QString refusal;
    try {
        openAs(QStringLiteral("desk"), QStringLiteral("ssl=verify-full") + ca);
    } catch (const EDatabaseError &e) {
        refusal = e.message();
    }
    bool chainAccepted = false;
    try {
        // The temporary connection closes at the end of this statement, before the server is
        // restarted.
        chainAccepted = openAs(QStringLiteral("desk"), QStringLiteral("ssl=verify-ca") + ca)->Connected();
    } catch (const EDatabaseError &) {
    }
    QVERIFY(control(QStringLiteral("restart"), m_dir.filePath(QStringLiteral("pki"))));
    QCOMPARE(refusal, QString("Sertifikat servera baze nije izdat za \"127.0.0.1\" (ssl=verify-full). Veza je odbijena."));
    QVERIFY(chainAccepted); // the same CA signed it: only the name is wrong
}

// The dump tool reaches the server with the connection's settings, or the server refuses it.
void TestTls::backupDumpsOverTls_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    const QString ca = QStringLiteral("&ssl-ca=") + tls("ca.pem");
    QTest::newRow("required") << "desk" << "ssl=required";
    QTest::newRow("verify-full") << "desk" << "ssl=verify-full" + ca;
    // This account cannot log in without its certificate, so the row passes only if the dump tool
    // is given the certificate and key as well.
    QTest::newRow("client certificate") << "certdesk"
                                        << "ssl=verify-ca" + ca + "&ssl-cert=" + tls("desk-cert.pem") + "&ssl-key=" + tls("desk-key.pem");
}

void TestTls::backupDumpsOverTls()
{
    QFETCH(QString, user);
    QFETCH(QString, options);
    // A failure even away from CI, unlike the checks in initTestCase.
    if (QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty())
        QFAIL("mariadb-dump is not installed (scripts/install-deps installs mariadb-client)");
    std::unique_ptr<TZConnection> desk;
    DB_VERIFY(desk = openAs(user, options));
    // The row's name becomes the file name, with spaces turned into hyphens: client certificate
    // gives kopije/client-certificate.sql. Each row so writes a file of its own, in a folder this
    // test does not create.
    const QString target = m_dir.filePath(QStringLiteral("kopije/%1.sql").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    DB_VERIFY(QVERIFY(BackupDatabase(*desk, target)));
    QFile dump(target);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    // The table definition and the room number together show that the dump holds both structure
    // and rows.
    QVERIFY(text.contains("CREATE TABLE `receptionroom`"));
    QVERIFY(text.contains("'101'"));
    // In Qt's permission flags the last two hex digits are group and others, so the mask 0x0077
    // leaves the owner's bits out of the comparison.
    QCOMPARE(QFileInfo(target).permissions() & 0x0077, QFileDevice::Permissions()); // nothing for group, others
}

// The suite's booking test, with its MariaDB rows on this server over TLS (CI=true: they fail
// rather than skip when the server cannot be reached).
void TestTls::bookingTestPassesOverTls()
{
    QProcess booking;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_TEST_MARIADB_URL"),
               url(QStringLiteral("desk"), QStringLiteral("ssl=verify-full&ssl-ca=") + tls("ca.pem")));
    // Handed over in the environment, since url leaves the password out.
    env.insert(QStringLiteral("MORVANE_DB_PASSWORD"), m_password);
    env.insert(QStringLiteral("CI"), QStringLiteral("true"));
    // Lets the child process run on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    booking.setProcessEnvironment(env);
    // One stream keeps messages and results together, so the output shown on failure has both.
    booking.setProcessChannelMode(QProcess::MergedChannels);
    booking.start(QStringLiteral(MORVANE_BOOKING_TEST), {QStringLiteral("-silent")});
    // A little under the five minutes that Qt Test allows a test function by default, so a hanging
    // child is reported here first.
    QVERIFY(booking.waitForFinished(280000));
    const QString output = QString::fromUtf8(booking.readAll());
    QVERIFY2(booking.exitStatus() == QProcess::NormalExit && booking.exitCode() == 0, qPrintable(output));
    // Qt Test exits with 0 even when rows were skipped, and a skipped MariaDB row would mean that
    // TLS was not tried, so the totals are checked too.
    QVERIFY2(output.contains(QLatin1String("0 failed, 0 skipped")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
