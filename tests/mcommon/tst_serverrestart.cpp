// A desk whose MariaDB server restarts or stops under it. The test runs a server of its own
// (scripts/lib/mariadb-control, passed in MORVANE_MARIADB_CONTROL), so the servers of the
// other tests are never disturbed.

#include "MErrors.h"
#include "Schema.h"
#include "data/ReceptionSchema.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void idleDeskCarriesOnAfterARestart();
    void workCutByARestartCommitsNothing();
    void stoppedServerIsASentenceUntilItIsBack();

private:
    bool control(const QString &command, const QStringList &more = {});
    std::unique_ptr<TZConnection> openDesk();
    int rooms(TZConnection &desk) { return desk.scalar("SELECT COUNT(*) FROM receptionroom").toInt(); }

    QTemporaryDir m_dir{QStringLiteral("/tmp/morvane-restart-XXXXXX")}; // short: it holds the socket
    QString m_control;
    bool m_started = false;
};

bool TestServerRestart::control(const QString &command, const QStringList &more)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(m_control, QStringList{command, m_dir.path()} + more);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::unique_ptr<TZConnection> TestServerRestart::openDesk()
{
    auto desk = std::make_unique<TZConnection>();
    desk->setUrl(QStringLiteral("mysql://root@/morvane_fault?socket=%1/mysqld.sock").arg(m_dir.path()));
    desk->Connect();
    return desk;
}

void TestServerRestart::initTestCase()
{
    RegisterReceptionSchema(); // the sample tables
    m_control = qEnvironmentVariable("MORVANE_MARIADB_CONTROL");
    if (m_control.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("MORVANE_MARIADB_CONTROL is not set (scripts/test sets it)");
        QSKIP("MORVANE_MARIADB_CONTROL is not set; scripts/test sets it");
    }
    QVERIFY(m_dir.isValid());
    QVERIFY(control("start", {"morvane_fault"}));
    m_started = true;
}

void TestServerRestart::cleanupTestCase()
{
    if (m_started)
        control("stop");
}

void TestServerRestart::init()
{
    auto admin = openDesk();
    admin->exec("DROP TABLE IF EXISTS receptionroomlock, receptionnumberlock, receptionroomprice, receptionroomattribute, "
                "receptiondocumentitem, receptiondocument, receptionroom, receptionvisitor, settings, user");
    ensureSchema(*admin);
    admin->exec("INSERT INTO receptionroom (floor, number) VALUES (1, '101')");
}

void TestServerRestart::idleDeskCarriesOnAfterARestart()
{
    auto desk = openDesk();
    TZQuery list;
    list.SetConnection(desk.get());
    list.SetSQL("SELECT * FROM receptionroom");
    list.Open();
    QCOMPARE(list.RecordCount(), 1);

    QVERIFY(control("restart"));

    // The next unit of work finds the old session gone and goes on with a new one.
    list.Close();
    try {
        list.Open();
    } catch (const EDatabaseError &e) {
        QFAIL(qPrintable(e.message() + " / " + e.details()));
    }
    QCOMPARE(list.RecordCount(), 1);
    QVERIFY(desk->Connected());
    // the session is set up again: matched rows, backslash as text, one statement at a time
    QCOMPARE(desk->exec("UPDATE receptionroom SET floor = floor").numRowsAffected(), 1);
    QCOMPARE(desk->scalar("SELECT 'a\\b'").toString().size(), 3);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk->exec("SELECT 1; DELETE FROM receptionroom"));
    QCOMPARE(rooms(*desk), 1);
}

void TestServerRestart::workCutByARestartCommitsNothing()
{
    auto desk = openDesk();
    try {
        TTransaction tx(*desk);
        desk->exec("INSERT INTO receptionroom (floor, number) VALUES (2, '201')");
        QVERIFY(control("restart"));
        desk->exec("INSERT INTO receptionroom (floor, number) VALUES (3, '301')");
        tx.Commit();
        QFAIL("the unit of work went on after its session was lost");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Unreachable);
        QVERIFY2(e.message().startsWith("Server baze"), qPrintable(e.message()));
    }
    QVERIFY(!desk->InTransaction());
    QCOMPARE(rooms(*desk), 1); // neither insert is there, and the desk works again
    desk->exec("INSERT INTO receptionroom (floor, number) VALUES (4, '401')");
    QCOMPARE(rooms(*openDesk()), 2);
}

void TestServerRestart::stoppedServerIsASentenceUntilItIsBack()
{
    auto desk = openDesk();
    QVERIFY(control("stop"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            rooms(*desk);
            QFAIL("a stopped server answered");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.kind(), EDatabaseError::Kind::Unreachable);
            QVERIFY(!e.details().isEmpty());
        }
        QVERIFY(!desk->Connected());
    }
    QVERIFY(control("start"));
    QCOMPARE(rooms(*desk), 1);
}

QTEST_GUILESS_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
