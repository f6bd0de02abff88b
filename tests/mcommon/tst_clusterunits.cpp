// Units of work on a Galera cluster of three nodes (MORVANE_TEST_GALERA_URL, which
// scripts/test starts): desks on every node bump one counter row, read, and log a row in one
// unit each, as a booking bumps its lock row, counts and stores. A node aborts a local
// transaction whose row another node's write reached first; each unit must then fail as a
// whole and run again, never go on with the rest of its statements outside any transaction.
// At the end the counter must equal the rows logged, on every node.

#include "MErrors.h"
#include "TZConnection.h"
#include "TestDatabase.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int kNodes = 3;

struct Tally {
    std::atomic<int> stored{0}, retried{0};
    QMutex mutex;
    QStringList failures;
    void fail(const QString &text)
    {
        QMutexLocker lock(&mutex);
        if (failures.size() < 10)
            failures << text;
    }
};

// One desk: its own connection (and thread, as Qt's connections ask), units one after another.
void desk(const QString &url, int id, int units, Tally &tally)
{
    TZConnection db;
    db.setUrl(url);
    try {
        db.Connect();
        for (int unit = 0; unit < units; ++unit) {
            for (int attempt = 1;; ++attempt) {
                try {
                    TTransaction tx(db, TIsolation::ReadCommitted);
                    // with bound values, as the booking's statements
                    db.exec(QStringLiteral("UPDATE unitcounter SET n = n + 1 WHERE id = ?"), {1});
                    db.scalar(QStringLiteral("SELECT SUM(n) FROM unitcounter WHERE id >= ?"), {0});
                    db.exec(QStringLiteral("INSERT INTO unitlog (desk, note) VALUES (?, ?)"), {id, QStringLiteral("it's unit %1?").arg(unit)});
                    tx.Commit();
                    ++tally.stored;
                    break;
                } catch (const EDatabaseError &e) {
                    if (e.kind() != EDatabaseError::Kind::Busy || attempt >= 200) {
                        tally.fail(QStringLiteral("desk %1: %2 | %3").arg(id).arg(e.message(), e.driverMessage()));
                        return;
                    }
                    ++tally.retried;
                    QThread::usleep(200 + QRandomGenerator::global()->bounded(3000));
                }
            }
        }
    } catch (const std::exception &e) {
        tally.fail(QStringLiteral("desk %1: %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

class TestClusterUnits : public QObject {
    Q_OBJECT
private slots:
    void abortedUnitRunsNothingMore();
};

void TestClusterUnits::abortedUnitRunsNothingMore()
{
    const QString url = qEnvironmentVariable("MORVANE_TEST_GALERA_URL");
    if (url.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("MORVANE_TEST_GALERA_URL is not set (scripts/test starts a cluster)");
        QSKIP("MORVANE_TEST_GALERA_URL is not set (scripts/test starts a cluster)");
    }
    const TMariaDbAddress cluster = TMariaDbAddress::parse(url);
    QCOMPARE(cluster.nodes.size(), kNodes);
    {
        TZConnection admin;
        admin.setUrl(url);
        DB_VERIFY(admin.Connect());
        DB_VERIFY(admin.exec(QStringLiteral("DROP TABLE IF EXISTS unitcounter")));
        DB_VERIFY(admin.exec(QStringLiteral("DROP TABLE IF EXISTS unitlog")));
        DB_VERIFY(admin.exec(QStringLiteral("CREATE TABLE unitcounter (id INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB")));
        DB_VERIFY(admin.exec(QStringLiteral("CREATE TABLE unitlog (id INT AUTO_INCREMENT PRIMARY KEY, desk INT NOT NULL, note VARCHAR(40)) ENGINE=InnoDB")));
        DB_VERIFY(admin.exec(QStringLiteral("INSERT INTO unitcounter VALUES (1, 0)")));
    }
    // Enough desks and units that nodes abort each other's units some hundred times.
    constexpr int kDesks = 12, kUnits = 60;
    Tally tally;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < kDesks; ++d) {
        threads.emplace_back(QThread::create(desk, clusterUrlFrom(cluster, cluster.database, d % kNodes), d, kUnits, std::ref(tally)));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(300000));
    QVERIFY2(tally.failures.isEmpty(), qPrintable(tally.failures.join(QLatin1Char('\n'))));
    QCOMPARE(tally.stored.load(), kDesks * kUnits);
    qInfo("%d units stored, %d attempts run again", tally.stored.load(), tally.retried.load());
    for (int node = 0; node < kNodes; ++node) {
        TZConnection check;
        check.setUrl(clusterUrlFrom(cluster, cluster.database, node));
        DB_VERIFY(check.Connect());
        int counted = 0, logged = 0;
        DB_VERIFY(counted = check.scalar(QStringLiteral("SELECT n FROM unitcounter WHERE id = 1")).toInt());
        DB_VERIFY(logged = check.scalar(QStringLiteral("SELECT COUNT(*) FROM unitlog")).toInt());
        QCOMPARE(logged, kDesks * kUnits);
        QVERIFY2(counted == logged, qPrintable(QStringLiteral("node %1: the counter says %2 units, the log holds %3: some unit's "
                                                              "statements ran after its transaction was gone")
                                                   .arg(node + 1)
                                                   .arg(counted)
                                                   .arg(logged)));
    }
}

QTEST_GUILESS_MAIN(TestClusterUnits)
#include "tst_clusterunits.moc"
