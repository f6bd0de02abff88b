// Several sites on one Galera cluster against the same desks on one server:
//
//     BM_SiteBookings/mariadb            8 desks, each a thread with its own connection, its
//                                        site's node of a 3-node cluster first in its URL
//                                        (MORVANE_BENCH_GALERA_URL), store 10 reservations each
//                                        at once through the booking engine: numbered as the
//                                        editor proposes, one room of 20 for one of 10 periods
//                                        (desks meet on rooms and numbers), checked and stored
//     BM_SiteBookings_baseline/mariadb   the same desks and bookings on one server
//                                        (MORVANE_BENCH_MARIADB_URL)
//
// Counters: bookings stored per second, rooms refused as taken, and the bookings refused busy
// after the retries (the goal: well under 1 %). Each pair runs in a small database of its own
// (morvane_bench_sites), emptied after every round.

#include "BenchPairs.h"
#include "MErrors.h"
#include "Schema.h"
#include "TDBIniFile.h"
#include "TZConnection.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionSchema.h"

#include <QDateTime>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

constexpr int kSiteDesks = 8;
constexpr int kSiteBookings = 10;
constexpr int kSiteRooms = 20;
const QString kSitesDatabase = QStringLiteral("morvane_bench_sites");
const QString kSitesPattern = QStringLiteral("{m}{m}{m}/mm/yy");

QDateTime siteArrival(int period)
{
    return QDateTime(QDate(2032, 5, 1).addDays(3 * period), QTime(14, 0));
}

// url with its database replaced and, for a cluster, its nodes listed from node first on.
QString siteUrl(const QString &url, int first)
{
    const TMariaDbAddress a = TMariaDbAddress::parse(url);
    if (!a.socket.isEmpty())
        return QStringLiteral("mysql://%1@/%2?socket=%3").arg(a.user, kSitesDatabase, a.socket);
    QStringList nodes;
    for (int i = 0; i < a.nodes.size(); ++i) {
        const TMariaDbAddress::Node &n = a.nodes.at((first + i) % a.nodes.size());
        nodes << n.host + (n.port > 0 ? QStringLiteral(":%1").arg(n.port) : QString());
    }
    return QStringLiteral("mysql://%1@%2/%3").arg(a.user, nodes.join(QLatin1Char(',')), kSitesDatabase);
}

// A fresh database with the module's tables, the rooms and one guest; numbering by month.
void prepareSites(const QString &url)
{
    TZConnection admin;
    admin.setUrl(url);
    admin.Connect();
    admin.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(kSitesDatabase));
    TZConnection db;
    db.setUrl(siteUrl(url, 0));
    db.Connect();
    RegisterReceptionSchema();
    ensureSchema(db);
    db.exec(QStringLiteral("DELETE FROM receptiondocument"));
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptionroom")).toInt() < kSiteRooms)
        for (int r = 1; r <= kSiteRooms; ++r)
            db.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, ?)"), {QStringLiteral("S%1").arg(r)});
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptionvisitor")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Petar', 'Šobić')"));
    TDBIniFile(db).WriteString("Reception", "ReceptionDocNumFmt", kSitesPattern);
}

struct SiteCounts {
    std::atomic<int> stored{0}, taken{0}, busy{0}, failed{0};
    QString failure;
};

// One reservation, as the editor stores it: the number it proposed, the room, the period.
void book(TZConnection &conn, qint64 visitor, const QList<qint32> &rooms, int desk, int k, SiteCounts &counts)
{
    const int period = (desk + k) % 10;
    const QDateTime arrival = siteArrival(period), departure = arrival.addDays(2).addSecs(-4 * 3600);
    const qint32 room = rooms.at((desk * 7 + k * 3) % rooms.size());
    TDocumentStore request;
    request.DocumentType = QStringLiteral("R");
    request.Arrival = arrival;
    request.Departure = departure;
    request.Rooms = {room};
    request.Posting = true;
    request.ProposedNumber = request.Number = NextReceptionDocNum(conn, kSitesPattern, request.DocumentType, arrival);
    request.ProposedFrom = arrival;
    request.NumberPattern = kSitesPattern;
    const TBookingOutcome outcome = StoreDocument(conn, request, [&](const QString &number) {
        conn.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, departuredate) "
                                 "VALUES (?, 'R', ?, ?, ?)"),
                  {number, visitor, arrival, departure});
        conn.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (LAST_INSERT_ID(), ?)"), {room});
    });
    switch (outcome.Kind) {
    case TBookingOutcome::TKind::Stored:
        ++counts.stored;
        break;
    case TBookingOutcome::TKind::RoomTaken:
        ++counts.taken;
        break;
    default:
        ++counts.busy;
        break;
    }
}

void siteBookings(benchmark::State &state, const QString &url)
{
    prepareSites(url);
    SiteCounts counts;
    std::atomic<bool> stop{false};
    std::barrier start(kSiteDesks + 1), done(kSiteDesks + 1);
    std::vector<std::thread> desks;
    for (int d = 0; d < kSiteDesks; ++d)
        desks.emplace_back([&, d] {
            TZConnection conn; // a desk of its own, on its site's node
            QList<qint32> rooms;
            qint64 visitor = 0;
            try {
                conn.setUrl(siteUrl(url, d));
                conn.Connect();
                QSqlQuery q = conn.exec(QStringLiteral("SELECT receptionroomid FROM receptionroom ORDER BY receptionroomid"));
                while (q.next())
                    rooms << q.value(0).toInt();
                visitor = conn.scalar(QStringLiteral("SELECT MIN(receptionvisitorid) FROM receptionvisitor")).toLongLong();
            } catch (const std::exception &e) {
                if (counts.failed++ == 0)
                    counts.failure = QString::fromUtf8(e.what());
            }
            for (;;) {
                start.arrive_and_wait();
                if (stop)
                    break;
                for (int k = 0; k < kSiteBookings && !rooms.isEmpty(); ++k)
                    try {
                        book(conn, visitor, rooms, d, k, counts);
                    } catch (const std::exception &e) {
                        if (counts.failed++ == 0)
                            counts.failure = QString::fromUtf8(e.what());
                    }
                done.arrive_and_wait();
            }
        });
    TZConnection db;
    db.setUrl(siteUrl(url, 0));
    db.Connect();
    for (auto _ : state) {
        start.arrive_and_wait();
        done.arrive_and_wait();
        state.PauseTiming();
        db.exec(QStringLiteral("DELETE FROM receptiondocument"));
        state.ResumeTiming();
    }
    stop = true;
    start.arrive_and_wait();
    for (std::thread &t : desks)
        t.join();
    if (counts.failed > 0) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 bookings failed, the first with: %2").arg(counts.failed.load()).arg(counts.failure)));
        return;
    }
    const double tried = double(kSiteDesks * kSiteBookings) * double(state.iterations());
    state.counters["stored/s"] = benchmark::Counter(counts.stored, benchmark::Counter::kIsRate);
    state.counters["taken"] = benchmark::Counter(counts.taken / double(state.iterations()));
    state.counters["busy%"] = benchmark::Counter(100.0 * counts.busy / tried);
}

const int kSitesRegistered = [] {
    const QString cluster = qEnvironmentVariable("MORVANE_BENCH_GALERA_URL").trimmed();
    const QString server = qEnvironmentVariable("MORVANE_BENCH_MARIADB_URL").trimmed();
    if (cluster.isEmpty() || server.isEmpty())
        return 0;
    for (const auto &[name, url] : {std::pair<const char *, QString>{"BM_SiteBookings/mariadb", cluster},
                                    {"BM_SiteBookings_baseline/mariadb", server}})
        benchmark::RegisterBenchmark(name, [url](benchmark::State &state) { siteBookings(state, url); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    return 2;
}();

} // namespace
