// Desks of several sites on one Galera cluster of three nodes (MORVANE_TEST_GALERA_URL, which
// scripts/test starts on 127.0.0.1): each desk a process of its own, on the node its site lists
// first, booking through the real editor and the booking engine at one moment. No room is held
// twice, no number repeats, a free room is never refused, "busy" stays rare, and a node killed
// in the middle loses no booking its desks were told was stored: they go on on another node.
//
// MORVANE_CLUSTER_ROUNDS runs each case that many times (default 1), for the figures.

#include "ApplicationLocale.h"
#include "CommonStrings.h"
#include "MErrors.h"
#include "TDBIniFile.h"
#include "RaceDesk.h"
#include "ReceptionFixture.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionSchema.h"
#include "documents/ReceptionDetailUnit.h"
#include "snapin/ReceptionResourceString.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// When this variable is set, main runs one desk instead of the test. Its value holds the DeskArgs
// fields joined by tabs.
const char *kDeskVariable = "MORVANE_CLUSTER_DESK";
constexpr int kSlots = 4;
// The URL must list exactly this many nodes, because desk d starts on node d % 3 and the kill case
// names its node by index.
constexpr int kNodes = 3;

// Slot s: 1+2s June 14:00 to 2+2s June 10:00: one month, no slot touching another.
QDateTime slotArrival(int slot)
{
    // Slot 3, for example, runs from 7 June 14:00 to 8 June 10:00. The 28 hours between slots
    // matter because the final overlap query compares with <=, so periods that merely touch would
    // count as a double booking.
    return QDateTime(QDate(2026, 6, 1 + 2 * slot), QTime(14, 0));
}
QDateTime slotDeparture(int slot)
{
    return QDateTime(QDate(2026, 6, 2 + 2 * slot), QTime(10, 0));
}
// A period of desk d's own in slot s's days: free for it whatever the others book.
QDateTime ownArrival(int desk, int slot)
{
    // Desks start 40 minutes apart and stay 30, so desk 15 in slot 0 has 1 June 10:00 to 10:30.
    // The ten minutes between neighbours keep the inclusive overlap test from matching two desks.
    return QDateTime(QDate(2026, 6, 1 + 2 * slot), QTime(0, 0)).addSecs(60 * 40 * desk);
}
QDateTime ownDeparture(int desk, int slot)
{
    return ownArrival(desk, slot).addSecs(60 * 30);
}

// The parent marks each seeded reservation with this text and the copying desk finds it again by
// the same text, so it has to be unique per slot.
QString reservationComment(int slot)
{
    return QStringLiteral("reservation of slot %1").arg(slot);
}

// Makes messages fit one report line: parse splits fields at semicolons and the parent splits
// lines at newlines, so neither may stay in the text. {"a;b", "c\nd"} becomes "a,b|c d".
QString oneLine(QStringList texts)
{
    return texts.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(','));
}

// ---------------------------------------------------------------- one desk (a child process)

struct DeskArgs {
    // The fields are filled by position from the tab-separated variable, so a new or moved field
    // needs the same change where the parent joins them and where main reads them.
    QString url;
    QString mode; // same, disjoint, copy
    int desk = 0;
    int desks = 0;
    // Milliseconds since the epoch, an absolute time, since the desks are separate processes and
    // share nothing but the clock.
    qint64 startAt = 0;
    int slotGap = 0; // ms between the bookings of two slots
};

// A line of the desk's report: "unit=<what> desk=<d> slot=<s> kind=<stored|taken|busy|error>
// number=<n> node=<i> text=<messages>".
struct Report {
    std::FILE *out = stdout;
    // A reference, so that each line asks for the node in use at that moment and shows a desk that
    // moved to another node.
    TZConnection &db;
    // The text is written as it comes: callers must pass it through oneLine first or the parent
    // cannot split the line.
    void line(const char *unit, int desk, int slot, const QString &kind, const QString &number, const QString &text)
    {
        std::fprintf(out, "unit=%s;desk=%d;slot=%d;kind=%s;number=%s;node=%d;text=%s\n", unit, desk, slot, qPrintable(kind),
                     qPrintable(number), db.node(), qPrintable(text));
        // Stdout is a pipe here and would be buffered in blocks. Flushing hands over each finished
        // unit even if the desk dies later.
        std::fflush(out);
    }
};

int runDesk(const DeskArgs &args)
{
    TZConnection db;
    db.setUrl(args.url);
    db.Connect();
    RaceDesk desk(db);
    QStringList &errors = desk.errors, &warnings = desk.warnings;
    Report report{stdout, db};
    // Errors outweigh the stored flag. Exactly one error with the busy text is "busy", while busy
    // together with another message is "error". Without errors, an unstored unit is "taken" if its
    // first warning begins with the room message; a unit that failed silently ends as "error" too.
    const auto kindOf = [&](bool stored) {
        if (!errors.isEmpty())
            return errors.size() == 1 && errors.first() == QString::fromUtf8(_BOOKING_BUSY_ERR) ? QStringLiteral("busy") : QStringLiteral("error");
        if (stored)
            return QStringLiteral("stored");
        return warnings.value(0).startsWith(QString::fromUtf8(_ROOM_DATE_ERR)) ? QStringLiteral("taken") : QStringLiteral("error");
    };
    // Reports a unit and then empties both message lists, so the next unit is judged by its own
    // messages alone. It has to run once after each unit, the failed ones included.
    const auto done = [&](const char *unit, int slot, bool stored, const QString &number) {
        report.line(unit, args.desk, slot, kindOf(stored), number, oneLine(errors + warnings));
        errors.clear();
        warnings.clear();
    };
    TReceptionDM &dm = *ReceptionDM;
    const qint64 visitor = db.scalar(QStringLiteral("SELECT MIN(receptionvisitorid) FROM receptionvisitor")).toLongLong();
    // In the copy race the first desk of every three turns the slots' reservations into stays
    // (each slot's by one desk), the others book new stays of room 12 for the same periods.
    const bool copier = args.mode == QLatin1String("copy") && args.desk % 3 == 0;
    // Rounds up: 8 desks give 3 copiers (desks 0, 3, 6) and 16 give 6. With 8, slot 3 goes to 3 %
    // 3 = 0, so desk 0 copies slots 0 and 3. With 16, the four slots go to desks 0, 3, 6 and 9,
    // and desks 12 and 15 have nothing to copy.
    const int copiers = (args.desks + 2) / 3;
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    // The desk needs an open dataset to append to, not the documents already there, so the
    // condition asks for a key that no stored document has.
    documents.SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = -1")));
    documents.Open();

    waitUntil(args.startAt);
    for (int slot = 0; slot < kSlots; ++slot) {
        // With a gap of 1200 ms slot 3 is due 3600 ms after the start, which leaves time to kill a
        // node between two slots. With a gap of 0 the desks run through the slots without pause.
        waitUntil(args.startAt + qint64(slot) * args.slotGap);
        if (copier) {
            if (slot % copiers != args.desk / 3)
                continue;
            // The type condition keeps the search on the reservation: a finished copy has type A
            // and cannot match even if it carried the same comment.
            const qint64 key = db.scalar(QStringLiteral("SELECT receptiondocumentid FROM receptiondocument WHERE "
                                                        "receptiondocumenttype = 'R' AND comment = ?"),
                                         {reservationComment(slot)})
                                   .toLongLong();
            qint32 copy = 0;
            try {
                copy = dm.CopyReceptionDocument(qint32(key), {QStringLiteral("receptiondocumenttype=A")});
                // A taken room comes back as a return value, not as a message. The warning is
                // added here so that kindOf sees "taken" and not a silent failure.
                if (copy == TReceptionDM::kRoomNotAvailable)
                    warnings << QString::fromUtf8(_ROOM_DATE_ERR);
            } catch (const std::exception &e) {
                // Keeping the error as text lets the desk go on with its next slot, and lets
                // kindOf recognise the busy message.
                errors << QString::fromUtf8(e.what());
            }
            const QString number = copy > 0 ? db.scalar(QStringLiteral("SELECT number FROM receptiondocument WHERE receptiondocumentid = ?"),
                                                        {copy}).toString()
                                            : QString();
            done("copy", slot, copy > 0, number);
            continue;
        }
        // A new document of the slot's period, stored with the number the editor proposes ...
        const bool own = args.mode == QLatin1String("disjoint");
        documents.Append();
        // New stays get the type of the copies, A, because the double booking query compares
        // documents of equal type only. With R they would not compete with the copies in that
        // check.
        dm.ReceptionDocumentZQreceptiondocumenttype->SetValue(args.mode == QLatin1String("copy") ? QStringLiteral("A") : QStringLiteral("R"));
        dm.ReceptionDocumentZQreceptionvisitorid->SetValue(visitor);
        dm.ReceptionDocumentZQarrivaldate->SetValue(own ? ownArrival(args.desk, slot) : slotArrival(slot));
        dm.ReceptionDocumentZQdeparturedate->SetValue(own ? ownDeparture(args.desk, slot) : slotDeparture(slot));
        TReceptionDetailForm form(nullptr);
        form.CustomApply->trigger();
        // Triggering an action returns no result, so success is read from the dataset: it has left
        // edit mode and the document has a key.
        const bool posted = documents.State() == TDataSetState::Browse && dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt() > 0;
        // a number another desk took meanwhile is said, and is no failure
        warnings.removeIf([](const QString &w) { return w.startsWith(QLatin1String("Broj je promenjen u ")); });
        done("apply", slot, posted, dm.ReceptionDocumentZQnumber->AsString());
        if (!posted) {
            // Drops the unsaved document, so that the next slot's Append starts clean. There is no
            // document to add a room to, so the room unit is left out and not reported.
            documents.Cancel();
            continue;
        }
        // ... then room 12 added to it.
        form.AddRoomAction->trigger();
        const bool booked = dm.ReceptionDocumentItemZQ->RecordCount() == 1 && dm.ReceptionDocumentItemZQ->State() == TDataSetState::Browse;
        // Any message spoils the success, even with an item row present. A refused room still
        // leaves the stored document behind, which is why "apply" and "room" are reported as
        // separate units.
        done("room", slot, booked && errors.isEmpty() && warnings.isEmpty(), dm.ReceptionDocumentZQnumber->AsString());
    }
    return 0;
}

struct DeskLine {
    QString unit, kind, number, text;
    int desk = 0, slot = 0, node = 0;
};

DeskLine parse(const QString &line)
{
    DeskLine d;
    for (const QString &part : line.split(QLatin1Char(';'))) {
        // The value is everything after the first equals sign, so "text=a=b" keeps "a=b". Unknown
        // keys are ignored and fields that are absent stay empty or 0.
        const QString key = part.section(QLatin1Char('='), 0, 0), value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("unit"))
            d.unit = value;
        else if (key == QLatin1String("kind"))
            d.kind = value;
        else if (key == QLatin1String("number"))
            d.number = value;
        else if (key == QLatin1String("text"))
            d.text = value;
        else if (key == QLatin1String("desk"))
            d.desk = value.toInt();
        else if (key == QLatin1String("slot"))
            d.slot = value.toInt();
        else if (key == QLatin1String("node"))
            d.node = value.toInt();
    }
    return d;
}

// The cluster a test runs on, or why there is none.
struct Cluster {
    TMariaDbAddress address;
    QString url, reason;
    bool ok = false;
    Cluster()
    {
        url = qEnvironmentVariable("MORVANE_TEST_GALERA_URL");
        if (url.isEmpty()) {
            reason = QStringLiteral("MORVANE_TEST_GALERA_URL is not set (scripts/test starts a cluster)");
            return;
        }
        try {
            address = TMariaDbAddress::parse(url);
        } catch (const std::exception &e) {
            reason = QString::fromUtf8(e.what());
            return;
        }
        // Another count is refused even if larger, since the desks' nodes and the node to kill are
        // worked out for exactly three.
        ok = address.nodes.size() == kNodes;
        if (!ok)
            reason = QStringLiteral("MORVANE_TEST_GALERA_URL lists %1 nodes, not %2").arg(address.nodes.size()).arg(kNodes);
    }
    // scripts/lib/galera.sh kill|rejoin DIR N
    bool control(const QString &command, int node) const
    {
        const QString script = qEnvironmentVariable("MORVANE_GALERA_CONTROL"), dir = qEnvironmentVariable("MORVANE_GALERA_DIR");
        if (script.isEmpty() || dir.isEmpty())
            return false;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // Nodes count from 0 here and from 1 in the script, so node 1 is passed as "2".
        p.start(QStringLiteral("bash"), {script, command, dir, QString::number(node + 1)});
        // True only if the script ended by itself within three minutes with exit code 0. A
        // timeout, a crash and an error code all count as failure.
        return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

struct Figures {
    // The counts add up over the rounds of one data row, so the limits at the end apply to the
    // sum.
    int units = 0, busy = 0, taken = 0, falseRefusals = 0, errors = 0, doubleBookings = 0, duplicateNumbers = 0, lost = 0;
    QString summary(const QString &name, int rounds) const
    {
        // Each arg call fills the lowest marker still left, so the calls must stay in the order of
        // the numbers. The share of busy units guards against dividing by zero when nothing was
        // reported.
        return QStringLiteral("%1, %2 round(s): %3 units, %4 busy (%5 %), %6 taken, %7 false refusals, %8 errors, "
                              "%9 double bookings, %10 duplicate numbers, %11 stored but missing")
            .arg(name)
            .arg(rounds)
            .arg(units)
            .arg(busy)
            .arg(units ? 100.0 * busy / units : 0.0, 0, 'f', 2)
            .arg(taken)
            .arg(falseRefusals)
            .arg(errors)
            .arg(doubleBookings)
            .arg(duplicateNumbers)
            .arg(lost);
    }
};

} // namespace

class TestClusterRace : public QObject {
    Q_OBJECT
private slots:
    void race_data();
    void race();
};

void TestClusterRace::race_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("desks");
    QTest::addColumn<bool>("killNode");
    for (int desks : {8, 16}) {
        QTest::addRow("same periods, %d desks", desks) << "same" << desks << false;
        QTest::addRow("periods of their own, %d desks", desks) << "disjoint" << desks << false;
        QTest::addRow("copies racing new stays, %d desks", desks) << "copy" << desks << false;
    }
    // last: it takes a node down and waits for it to join again
    QTest::addRow("a node killed in the race, 16 desks") << "disjoint" << 16 << true;
}

void TestClusterRace::race()
{
    QFETCH(QString, mode);
    QFETCH(int, desks);
    QFETCH(bool, killNode);
    const Cluster cluster;
    if (!cluster.ok) {
        // In CI a missing cluster is a failure, since a skipped test would look like a passed one.
        // Elsewhere the test is skipped.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(cluster.reason));
        QSKIP(qPrintable(cluster.reason));
    }
    if (killNode && qEnvironmentVariableIsEmpty("MORVANE_GALERA_DIR"))
        QSKIP("MORVANE_GALERA_CONTROL and MORVANE_GALERA_DIR name no cluster of this run to kill a node of");
    // An unset or unreadable variable gives 0, which becomes one round.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("MORVANE_CLUSTER_ROUNDS"));
    const QString database = QStringLiteral("morvane_cluster_race");
    Figures f;
    QStringList unexpected;
    for (int round = 0; round < rounds; ++round) {
        TZConnection admin;
        admin.setUrl(cluster.url);
        DB_VERIFY(admin.Connect());
        // The name is the same in each round, so what the last round left is dropped and the
        // checks at the end count this round's rows alone.
        DB_VERIFY(admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database)));
        DB_VERIFY(admin.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database)));
        TZConnection db;
        db.setUrl(clusterUrlFrom(cluster.address, database, 0));
        DB_VERIFY(db.Connect());
        qint64 room = 0;
        {
            ReceptionFixture fx(db);
            const qint64 visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
            room = fx.addRoom(QStringLiteral("12"));
            fx.addRoom(QStringLiteral("14"));
            // The seeded reservations below carry numbers of this shape, such as 001/06/26, so
            // they belong to the same series as the numbers the desks are given.
            DB_VERIFY(TDBIniFile(db).WriteString("Reception", "ReceptionDocNumFmt", "{m}{m}{m}/mm/yy"));
            if (mode == QLatin1String("copy"))
                for (int slot = 0; slot < kSlots; ++slot) {
                    // The slot number is padded to three digits: slot 2 gets 003/06/26. Each
                    // reservation holds room 12 for its slot, ready for one desk to copy.
                    const qint64 key = fx.addDocument("R", QStringLiteral("%1/06/26").arg(slot + 1, 3, 10, QLatin1Char('0')), slotArrival(slot),
                                                      slotDeparture(slot), {room}, visitor);
                    DB_VERIFY(db.exec(QStringLiteral("UPDATE receptiondocument SET comment = ? WHERE receptiondocumentid = ?"),
                                      {reservationComment(slot), key}));
                }
        }

        // The desks, their sites' nodes taken in turn.
        const int slotGap = killNode ? 1200 : 0;
        // The 2.5 seconds let the processes start and connect first, so that the bookings and not
        // the start-up times meet.
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2500;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int d = 0; d < desks; ++d) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kDeskVariable), QStringList{clusterUrlFrom(cluster.address, database, d % kNodes), mode, QString::number(d),
                                                                 QString::number(desks), QString::number(startAt), QString::number(slotGap)}
                                                         .join(QLatin1Char('\t')));
            p->setProcessEnvironment(env);
            // Stderr goes straight to the test's own output, while stdout stays in the pipe to be
            // read as the report.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The desk is this same program started without arguments; the variable set above is
            // what tells it its role.
            p->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            processes.push_back(std::move(p));
        }
        const int killed = 1; // the second node: the desks 1, 4, 7, ... are on it
        bool down = false;
        // Runs on leaving the round, also when a check fails on the way, so the next round or test
        // finds three nodes again. The QVERIFY inside leaves only the lambda, but still records
        // the failure.
        auto rejoin = qScopeGuard([&] {
            if (down)
                QVERIFY(cluster.control(QStringLiteral("rejoin"), killed));
        });
        if (killNode) {
            // With a gap of 1200 ms this is 1800 ms after the start, midway between slot 1 at 1200
            // and slot 2 at 2400. Two slots are still to come for the desks that lose their node.
            waitUntil(startAt + slotGap + slotGap / 2);
            QVERIFY(down = cluster.control(QStringLiteral("kill"), killed));
        }
        QList<DeskLine> lines;
        for (auto &p : processes) {
            // The desks work at the same time, so waiting for them one after another costs little
            // more than the slowest. The limit applies to each wait.
            QVERIFY2(p->waitForFinished(240000), "a desk did not finish");
            // A desk ends with 1 when an exception escapes its run, so its missing lines cannot
            // pass for a quiet success.
            QCOMPARE(p->exitCode(), 0);
            for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                lines << parse(line);
        }

        // What the desks were told.
        QHash<int, int> storedPerSlot; // the stays or bookings of room 12 that won a slot
        QSet<int> lastNodeOfKilledDesks;
        for (const DeskLine &l : lines) {
            ++f.units;
            if (l.kind == QLatin1String("busy"))
                ++f.busy;
            else if (l.kind == QLatin1String("taken")) {
                ++f.taken;
                // In this mode no two desks share a period, so a refusal means a free room was
                // denied. In the other modes losing a slot is the normal outcome.
                if (mode == QLatin1String("disjoint"))
                    ++f.falseRefusals;
            } else if (l.kind == QLatin1String("error")) {
                // a desk on the killed node loses the unit it was in: said, and not stored
                const bool lostWithItsNode = killNode && l.desk % kNodes == killed
                                             && l.text.contains(QLatin1String("Server baze nije dostupan"));
                const QString said = QStringLiteral("desk %1 slot %2 %3: %4").arg(l.desk).arg(l.slot).arg(l.unit, l.text);
                // This loss is expected and goes to the log, but it still counts as a unit. The
                // same message from a desk on another node is an error.
                if (lostWithItsNode) {
                    qInfo().noquote() << "lost with its node:" << said;
                } else {
                    ++f.errors;
                    unexpected << said;
                }
            } else if (l.unit != QLatin1String("apply")) {
                // Storing a document alone holds no room, so "apply" is left out and the counter
                // takes the "room" and "copy" units.
                ++storedPerSlot[l.slot];
            }
            // Slot 3 is due well after the kill, so its lines show where these desks ended up,
            // whatever became of the unit itself.
            if (killNode && l.desk % kNodes == killed && l.slot == kSlots - 1)
                lastNodeOfKilledDesks << l.node;
        }
        // Periods of their own are left out because several desks may rightly hold room 12 within
        // one slot's days. A slot that nobody won is not reported here.
        if (mode != QLatin1String("disjoint"))
            for (int slot = 0; slot < kSlots; ++slot)
                if (storedPerSlot.value(slot) > 1)
                    unexpected << QStringLiteral("round %1: slot %2 stored %3 times").arg(round).arg(slot).arg(storedPerSlot.value(slot));
        // The emptiness test is needed because a set without entries would also contain no 0 and
        // pass.
        if (killNode) // the killed node's desks went on on another node
            QVERIFY2(!lastNodeOfKilledDesks.isEmpty() && !lastNodeOfKilledDesks.contains(0),
                     "the desks of the killed node did not reconnect to another node");

        // What the cluster holds: every booking said to be stored, none twice.
        TZConnection check;
        // After a kill the check reads from node 2, which is neither the killed one nor the first.
        // Otherwise it starts with node 0.
        check.setUrl(clusterUrlFrom(cluster.address, database, killNode ? killed + 1 : 0));
        DB_VERIFY(check.Connect());
        QVariant n;
        // Counts pairs of items, each pair once through the larger key of b: three overlapping
        // documents give 3. Both must have the same type, so a reservation and the stay copied
        // from it do not clash, and rows of the same document are not compared.
        DB_VERIFY(n = check.scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM receptiondocumentitem AS a JOIN receptiondocument AS da ON da.receptiondocumentid = a.receptiondocumentid "
                      "JOIN receptiondocumentitem AS b ON b.receptionroomid = a.receptionroomid AND b.receptiondocumentitemid > a.receptiondocumentitemid "
                      "JOIN receptiondocument AS db ON db.receptiondocumentid = b.receptiondocumentid "
                      "WHERE da.receptiondocumenttype = db.receptiondocumenttype AND da.receptiondocumentid <> db.receptiondocumentid "
                      "AND da.arrivaldate <= db.departuredate AND db.arrivaldate <= da.departuredate")));
        f.doubleBookings += n.toInt();
        if (n.toInt() > 0) // what the failure shows: the room's lock count and who holds it
            unexpected << QStringLiteral("round %1: room locks %2; room rows %3")
                              .arg(round)
                              .arg(queryRowsText(check, QStringLiteral("SELECT receptionroomid, lockcount FROM receptionroomlock")),
                                   queryRowsText(check, QStringLiteral(
                                       "SELECT d.receptiondocumentid, d.number, d.arrivaldate, i.receptiondocumentitemid, i.receptionroomid "
                                       "FROM receptiondocumentitem AS i JOIN receptiondocument AS d ON d.receptiondocumentid = i.receptiondocumentid "
                                       "ORDER BY d.arrivaldate, i.receptiondocumentitemid")));
        // Five documents with one number used twice give 5 - 4 = 1. The type is part of the pair,
        // so a reservation and a stay may share a number. A null number is skipped by the distinct
        // count and would show up here as well.
        DB_VERIFY(n = check.scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT receptiondocumenttype, number) FROM receptiondocument")));
        f.duplicateNumbers += n.toInt();
        for (const DeskLine &l : lines) {
            if (l.kind != QLatin1String("stored"))
                continue;
            // In the copy race both the copies and the new stays have type A. Looking for R would
            // find the seeded reservations or nothing.
            const QString type = l.unit == QLatin1String("copy") || mode == QLatin1String("copy") ? QStringLiteral("A") : QStringLiteral("R");
            // A stored "apply" promises the document alone, since its room may have been refused
            // later. The other units must also find the item row through the join.
            const QString sql = l.unit == QLatin1String("apply")
                                    ? QStringLiteral("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = ? AND number = ?")
                                    : QStringLiteral("SELECT COUNT(*) FROM receptiondocument AS d JOIN receptiondocumentitem AS i ON "
                                                     "i.receptiondocumentid = d.receptiondocumentid WHERE d.receptiondocumenttype = ? AND d.number = ?");
            DB_VERIFY(n = check.scalar(sql, {type, l.number}));
            // Two rows for one number count here as well as none, since either way the desk's
            // booking cannot be matched to a single row.
            if (n.toInt() != 1)
                ++f.lost;
        }
    }
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // Printed before the checks, so the figures are there for a failed run too.
    qInfo().noquote() << f.summary(name, rounds);
    // Comes first because it names the desk, slot and message, while the counts below give just a
    // number.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(f.doubleBookings, 0);
    QCOMPARE(f.duplicateNumbers, 0);
    QCOMPARE(f.lost, 0);
    QCOMPARE(f.falseRefusals, 0);
    QCOMPARE(f.errors, 0);
    // One round of 16 desks gives up to 128 units, two for each desk and slot: one busy unit
    // passes (100 < 128), two do not. With 8 desks there are at most 64, so a single busy one
    // already fails.
    if (!killNode) // a node's loss stalls the others' commits for seconds: only said
        QVERIFY2(f.busy * 100 < f.units, qPrintable(f.summary(name, rounds))); // under 1 %
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SetupApplicationLocale();
    RegisterReceptionSchema(); // the cluster's database holds the module's tables
    if (qEnvironmentVariableIsSet(kDeskVariable)) {
        // A desk's report is its stdout; its log would bury a failure in CI's output.
        QLoggingCategory::setFilterRules(QStringLiteral("morvane.*.info=false"));
        // Stdout belongs to the report, so messages from warnings upward go to stderr and the rest
        // is dropped.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("This plugin does not support")))
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        // Fields are read with value(), which gives an empty string for one that is absent instead
        // of going out of range; as a number that becomes 0.
        const QStringList a = qEnvironmentVariable(kDeskVariable).split(QLatin1Char('\t'));
        try {
            return runDesk(DeskArgs{a.value(0), a.value(1), a.value(2).toInt(), a.value(3).toInt(), a.value(4).toLongLong(), a.value(5).toInt()});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "desk failed: %s\n", e.what());
            return 1;
        }
    }
    TestClusterRace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clusterrace.moc"
