// A desk whose MariaDB server restarts, stops, dies or freezes under it, on a server of the
// test's own (FaultServer).

#include "FaultServer.h"
#include "MErrors.h"
#include "Schema.h"
#include "data/ReceptionSchema.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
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
    void crashBeforeCommitFailsTheUnitOfWork_data();
    void crashBeforeCommitFailsTheUnitOfWork();
    void frozenServerIsASentenceWithinTheTimeout();
    void readOnlyServerIsNamed();

private:
    bool control(const QString &command) { return m_server.control(command); }
    std::unique_ptr<TZConnection> openDesk() { return m_server.openDesk(); }
    int rooms(TZConnection &desk) { return desk.scalar("SELECT COUNT(*) FROM receptionroom").toInt(); }
    // Room 201 stored by a unit of work of its own: empty, or what the desk was told.
    QString storeRoom201(TZConnection &desk)
    {
        try {
            TTransaction tx(desk);
            desk.exec("INSERT INTO receptionroom (floor, number) VALUES (2, '201')");
            tx.Commit();
            return {};
        } catch (const EDatabaseError &e) {
            return e.message();
        }
    }
    // number|description of every room, by number, one a line
    QString queryRows(TZConnection &desk)
    {
        QSqlQuery q = desk.exec("SELECT number, description FROM receptionroom ORDER BY number");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return rows.join(QLatin1Char('\n'));
    }

    FaultServer m_server{QStringLiteral("morvane_fault")};
};

void TestServerRestart::initTestCase()
{
    RegisterReceptionSchema(); // the sample tables
    if (const QString problem = m_server.start(); !problem.isEmpty()) {
        if (FaultServer::mustFail())
            QFAIL(qPrintable(problem));
        QSKIP(qPrintable(problem));
    }
}

void TestServerRestart::cleanupTestCase()
{
    m_server.control("stop");
}

void TestServerRestart::init()
{
    auto admin = openDesk();
    admin->exec("DROP TABLE IF EXISTS receptionroomlock, receptionnumberperiodlock, receptionroomprice, receptionroomattribute, receptionlongeststay, "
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

void TestServerRestart::crashBeforeCommitFailsTheUnitOfWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("plain insert") << "insert";
    QTest::newRow("dataset append") << "append";
    QTest::newRow("dataset edit") << "edit";
    QTest::newRow("dataset delete") << "delete";
}

// The server dies (SIGKILL) and is back between the last statement of a unit of work and its
// COMMIT: the COMMIT must not reach the new session, where it would commit nothing and say so.
void TestServerRestart::crashBeforeCommitFailsTheUnitOfWork()
{
    QFETCH(QString, work);
    auto desk = openDesk();
    TZQuery list;
    list.SetConnection(desk.get());
    list.SetRequestLive(true);
    list.SetSQL("SELECT receptionroomid, floor, number, description FROM receptionroom");
    list.Open();
    QElapsedTimer clock;
    try {
        TTransaction tx(*desk);
        if (work == "insert")
            desk->exec("INSERT INTO receptionroom (floor, number) VALUES (2, '201')");
        if (work == "append") {
            list.Append();
            list.FieldByName("floor").SetValue(2);
            list.FieldByName("number").SetValue("201");
            list.Post();
        }
        if (work == "edit") {
            list.Edit();
            list.FieldByName("description").SetValue("typed");
            list.Post();
        }
        if (work == "delete")
            list.Delete();
        QVERIFY(control("crash"));
        clock.start();
        tx.Commit();
        QFAIL("a COMMIT on a session that was gone said it committed");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::Unreachable);
        QVERIFY2(e.message().startsWith("Server baze"), qPrintable(e.message()));
    }
    qInfo("%s: the failure was known %lld ms after the COMMIT was asked", qPrintable(work), clock.elapsed());
    QVERIFY(!desk->InTransaction());
    QCOMPARE(queryRows(*openDesk()), QStringLiteral("101|"));
    // the list as before the post
    QCOMPARE(list.State(), work == "append" ? TDataSetState::Insert : work == "edit" ? TDataSetState::Edit : TDataSetState::Browse);
    QCOMPARE(list.RecordCount(), 1);
    if (work == "append")
        QVERIFY(list.FieldByName("receptionroomid").IsNull());

    // The next unit of work, on the same connection object, reconnects and stores.
    if (list.Editing())
        DB_VERIFY(list.Post());
    else
        QCOMPARE(storeRoom201(*desk), QString());
    QCOMPARE(queryRows(*openDesk()), work == "edit" ? QStringLiteral("101|typed") : QStringLiteral("101|\n201|"));
}

// SIGSTOP: the server holds the socket open and answers nothing. The desk says so once the
// statement timeout has passed, not a minute later; the next unit of work after SIGCONT works.
void TestServerRestart::frozenServerIsASentenceWithinTheTimeout()
{
    const int timeout = 2;
    auto desk = m_server.openDesk(timeout);
    QVERIFY(control("freeze"));
    auto thaw = qScopeGuard([this] { control("thaw"); });
    QElapsedTimer clock;
    clock.start();
    const QString refused = storeRoom201(*desk);
    const qint64 waited = clock.elapsed();
    QVERIFY2(refused.startsWith("Server baze"), qPrintable(refused));
    qInfo("frozen server: the desk was told after %lld ms (timeout %d s)", waited, timeout);
    QVERIFY2(waited <= (timeout + 1) * 1000, qPrintable(QString::number(waited)));
    QThread::msleep(1000); // frozen for longer than the timeout
    thaw.dismiss();
    QVERIFY(control("thaw"));
    QCOMPARE(storeRoom201(*desk), QString());
    QCOMPARE(queryRows(*openDesk()), QStringLiteral("101|\n201|"));
}

// The server is made read-only (as a replica is) under a desk whose user may only write data.
void TestServerRestart::readOnlyServerIsNamed()
{
    auto admin = openDesk();
    admin->exec("CREATE USER IF NOT EXISTS 'desk'@'localhost'");
    admin->exec("GRANT SELECT, INSERT, UPDATE, DELETE ON morvane_fault.* TO 'desk'@'localhost'");
    TZConnection desk;
    desk.setUrl(m_server.url(QStringLiteral("desk")));
    try {
        desk.Connect();
    } catch (const EDatabaseError &e) {
        QFAIL(qPrintable(e.message() + " / " + e.details()));
    }
    admin->exec("SET GLOBAL read_only = ON");
    const auto writable = qScopeGuard([&] { admin->exec("SET GLOBAL read_only = OFF"); });
    TZQuery list;
    appendRoom(list, desk, 2, "201");
    try {
        list.Post();
        QFAIL("a read-only server took the row");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::ReadOnly);
        QVERIFY2(e.message().contains("samo čitanje") && e.message().contains("morvane_fault"), qPrintable(e.message()));
        QVERIFY2(e.details().contains("read-only"), qPrintable(e.details()));
    }
    QCOMPARE(list.State(), TDataSetState::Insert);
    QVERIFY(list.FieldByName("receptionroomid").IsNull());
    QCOMPARE(rooms(*admin), 1);
}

QTEST_GUILESS_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
