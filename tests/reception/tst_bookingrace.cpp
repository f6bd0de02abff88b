// Several desks at once, each a process of its own with its own connection, on one MariaDB
// database and on one SQLite file: every desk numbers reservations of one type and month
// and books room 12 for the same periods, through the real editor. Exactly one desk gets
// each period, every other one is told the room is taken, no save fails and no number repeats.
//
// The test starts copies of its own executable as the desks (MORVANE_RACE_DESK set).

#include "ApplicationLocale.h"
#include "CommonStrings.h"
#include "MErrors.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDayListUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "RaceDesk.h"
#include "ReceptionFixture.h"
#include "snapin/ReceptionResourceString.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "TActionList.h"
#include "TDBIniFile.h"
#include "UiTestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <map>

namespace {

constexpr int kDesks = 4;
constexpr int kSlots = 6;
const char *kDeskVariable = "MORVANE_RACE_DESK";

// Slot s: 1+2s June 14:00 to 2+2s June 10:00, all in one month, none touching another.
QDateTime slotArrival(int slot)
{
    return QDateTime(QDate(2026, 6, 1 + 2 * slot), QTime(14, 0));
}
QDateTime slotDeparture(int slot)
{
    return QDateTime(QDate(2026, 6, 2 + 2 * slot), QTime(10, 0));
}

// The reservation desk d turns into a stay in the copy race, found by its comment.
QString copySourceComment(int desk, int slot)
{
    return QStringLiteral("desk %1 slot %2").arg(desk).arg(slot);
}

// ---------------------------------------------------------------- one desk (a child process)

struct DeskArgs {
    QString url;
    QString mode; // "add": the room is added to a stored document; "apply": dates changed, then Apply;
                  // "copy": reservations turned into stays
    int desk = 0;
    qint64 startAt = 0; // ms since the epoch: every desk begins at once
};

QString oneLine(const QStringList &texts)
{
    return texts.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int runDesk(const DeskArgs &args)
{
    std::FILE *out = stdout;
    TZConnection db;
    db.setUrl(args.url);
    db.Connect();
    RaceDesk desk(db);
    QStringList &errors = desk.errors, &warnings = desk.warnings;
    const qint64 visitor = db.scalar(QStringLiteral("SELECT MIN(receptionvisitorid) FROM receptionvisitor")).toLongLong();
    TReceptionDM &dm = *ReceptionDM;
    if (args.mode == QLatin1String("copy")) {
        // every desk turns its own reservations into stays at the same moment
        waitUntil(args.startAt);
        for (int slot = 0; slot < kSlots; ++slot) {
            const qint64 key = db.scalar(QStringLiteral("SELECT receptiondocumentid FROM receptiondocument WHERE "
                                                        "receptiondocumenttype = 'R' AND comment = ?"),
                                         {copySourceComment(args.desk, slot)})
                                   .toLongLong();
            QString result;
            try {
                const qint32 copy = dm.CopyReceptionDocument(qint32(key), {QStringLiteral("receptiondocumenttype=A")});
                result = copy > 0 ? QStringLiteral("copied") : QStringLiteral("nothing");
            } catch (const std::exception &e) {
                errors << QString::fromUtf8(e.what());
            }
            std::fprintf(out, "copy desk %d slot %d %s errors %s\n", args.desk, slot, qPrintable(result), qPrintable(oneLine(errors)));
            errors.clear();
        }
        std::fflush(out);
        return 0;
    }
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    documents.SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = -1")));
    documents.Open();

    // First every desk stores its documents, numbering them all in one month at once.
    waitUntil(args.startAt);
    QList<qint64> keys;
    for (int slot = 0; slot < kSlots; ++slot) {
        documents.Append();
        dm.ReceptionDocumentZQreceptiondocumenttype->SetValue(QStringLiteral("R"));
        dm.ReceptionDocumentZQreceptionvisitorid->SetValue(visitor);
        if (args.mode == QLatin1String("add")) {
            dm.ReceptionDocumentZQarrivaldate->SetValue(slotArrival(slot));
            dm.ReceptionDocumentZQdeparturedate->SetValue(slotDeparture(slot));
        } else { // a period of this desk's own, so that the room is free for it
            dm.ReceptionDocumentZQarrivaldate->SetValue(QDateTime(QDate(2026, 6, 20 + slot), QTime(12, args.desk)));
            dm.ReceptionDocumentZQdeparturedate->SetValue(QDateTime(QDate(2026, 6, 20 + slot), QTime(12, args.desk, 30)));
        }
        TReceptionDetailForm form(nullptr);
        form.CustomApply->trigger();
        if (args.mode == QLatin1String("apply"))
            form.AddRoomAction->trigger();
        std::fprintf(out, "stored desk %d number %s errors %s warnings %s\n", args.desk,
                     qPrintable(dm.ReceptionDocumentZQnumber->AsString()), qPrintable(oneLine(errors)), qPrintable(oneLine(warnings)));
        keys << dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
        errors.clear();
        warnings.clear();
    }
    // Then all of them book room 12 for the same periods at the same moment.
    waitUntil(args.startAt + 4000);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!documents.Locate(QStringLiteral("receptiondocumentid"), keys[slot])) {
            std::fprintf(out, "slot %d desk %d lost its document\n", slot, args.desk);
            continue;
        }
        TReceptionDetailForm form(nullptr);
        if (args.mode == QLatin1String("add")) {
            form.AddRoomAction->trigger();
        } else {
            documents.Edit();
            dm.ReceptionDocumentZQarrivaldate->SetValue(slotArrival(slot));
            dm.ReceptionDocumentZQdeparturedate->SetValue(slotDeparture(slot));
            form.CustomApply->trigger();
            documents.Cancel(); // a refused move is dropped; a stored one is left alone
        }
        std::fprintf(out, "slot %d desk %d %s warnings %s errors %s\n", slot, args.desk, warnings.isEmpty() ? "won" : "lost",
                     qPrintable(oneLine(warnings)), qPrintable(oneLine(errors)));
        errors.clear();
        warnings.clear();
    }
    std::fflush(out);
    return 0;
}

// Starts the desks as processes of this executable, all beginning at one moment, and returns
// what they printed, a line each.
QStringList runDesks(const QString &url, const QString &mode)
{
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1000;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int d = 0; d < kDesks; ++d) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kDeskVariable), QStringList{url, mode, QString::number(d), QString::number(startAt)}.join('\t'));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        if (!p->waitForStarted())
            throw EMError(p->errorString());
        desks.push_back(std::move(p));
    }
    QStringList lines;
    for (auto &p : desks) {
        if (!p->waitForFinished(180000))
            throw EMError(QStringLiteral("a desk did not finish"));
        if (p->exitCode() != 0)
            throw EMError(QStringLiteral("a desk exited with %1").arg(p->exitCode()));
        lines << QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    return lines;
}

} // namespace

class TestBookingRace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    void race_data();
    void race();
    void anotherDeskHoldsTheRoom_data();
    void anotherDeskHoldsTheRoom();
    void copiesAtOnceNumberEveryStayOnce();
    void finderReservesTheRoomOrNothing_data();
    void finderReservesTheRoomOrNothing();
};

void TestBookingRace::race_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("adding the room") << "add";
    QTest::newRow("moving a booked room with Apply") << "apply";
}

void TestBookingRace::race()
{
    QFETCH(QString, mode);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const qint64 room = fx.addRoom(QStringLiteral("12"));
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{m}{m}{m}/mm/yy"));

    QStringList lines;
    DB_VERIFY(lines = runDesks(db.url(), mode));
    std::map<int, QStringList> winners;
    QStringList failures;
    int reports = 0;
    {
        for (const QString &line : lines) {
            const QStringList w = line.split(' ');
            const QString warnings = line.section(QStringLiteral(" warnings "), 1).section(QStringLiteral(" errors "), 0, 0);
            const QString errors = line.section(QStringLiteral(" errors "), 1).section(QStringLiteral(" warnings "), 0, 0);
            if (!errors.isEmpty())
                failures << line;
            if (w.value(0) == QLatin1String("stored")) {
                // a number another desk took meanwhile is said, naming the one stored
                if (!warnings.isEmpty() && !(warnings.startsWith(QStringLiteral("Broj je promenjen u %1 jer je ").arg(w.value(4)))
                                             && warnings.endsWith(QString::fromUtf8(" u međuvremenu zauzet."))))
                    failures << line;
                continue;
            }
            ++reports;
            // a loser is told once, in the clerk's words, with the reservation that holds the room
            const QString taken = QString::fromUtf8(_ROOM_DATE_ERR) + QStringLiteral(" Soba 12 je zauzeta: Rezervacija ");
            if (w.value(4) == QLatin1String("won"))
                winners[w.value(1).toInt()] << line;
            else if (w.value(4) != QLatin1String("lost") || !warnings.startsWith(taken) || warnings.count(QStringLiteral("Soba 12")) != 1)
                failures << line;
        }
    }
    QCOMPARE(failures, QStringList());
    QCOMPARE(reports, kDesks * kSlots);
    for (int slot = 0; slot < kSlots; ++slot)
        QVERIFY2(winners[slot].size() == 1, qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(winners[slot].join(" / "))));

    // The database agrees: one booking per period, every document saved, no number twice.
    for (int slot = 0; slot < kSlots; ++slot)
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem AS i JOIN receptiondocument AS d ON "
                            "d.receptiondocumentid = i.receptiondocumentid WHERE i.receptionroomid = ? AND "
                            "d.arrivaldate <= ? AND d.departuredate >= ?",
                            {room, slotDeparture(slot), slotArrival(slot)})
                     .toInt(),
                 1);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), kDesks * kSlots);
    QCOMPARE(db->scalar("SELECT COUNT(DISTINCT number) FROM receptiondocument").toInt(), kDesks * kSlots);
}

void TestBookingRace::anotherDeskHoldsTheRoom_data()
{
    QTest::addColumn<bool>("releasedSoon");
    QTest::newRow("released soon: the booking waits its turn") << true;
    QTest::newRow("held throughout: the clerk is told, nothing is added") << false;
}

void TestBookingRace::anotherDeskHoldsTheRoom()
{
    QFETCH(bool, releasedSoon);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    SeamScope seam;
    TDialogSeam::SetMessageAnswer(int(mrOk));
    const qint64 visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const qint64 room = fx.addRoom(QStringLiteral("12"));
    const qint64 doc = fx.addDocument("R", "001/26", QDateTime(QDate(2026, 6, 1), QTime(14, 0)),
                                      QDateTime(QDate(2026, 6, 2), QTime(10, 0)), {}, visitor);
    // Short waits for this desk, so that every attempt ends soon.
    DB_VERIFY(db->exec(db.isMariaDB() ? "SET SESSION innodb_lock_wait_timeout = 1" : "PRAGMA busy_timeout = 100"));
    const int holdMs = db.isMariaDB() ? 1500 : 300;

    std::atomic<bool> locked{false}, release{false};
    QString otherFailure;
    std::thread other([&] {
        try {
            TZConnection c; // another desk, in the middle of its own booking of room 12
            c.setUrl(db->url());
            c.Connect();
            TTransaction tx(c);
            TBooking(c).LockRooms({qint32(room)});
            locked = true;
            QElapsedTimer held;
            held.start();
            while (!release && !(releasedSoon && held.elapsed() >= holdMs))
                QThread::msleep(10);
            tx.Commit();
        } catch (const std::exception &e) {
            otherFailure = QString::fromUtf8(e.what());
            locked = true;
        }
    });
    while (!locked)
        QThread::msleep(5);
    TZQuery &documents = *fx.dm().ReceptionDocumentZQ;
    documents.SetSQL(fx.dm().ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(doc)));
    documents.Open();
    TReceptionDetailForm form(nullptr);
    TDialogSeam::SetModalHook([](QDialog *dialog) {
        auto *picker = qobject_cast<TReceptionRoomForm *>(dialog);
        if (picker && ReceptionDM->ReceptionRoomZQ->Locate(QStringLiteral("number"), QStringLiteral("12")))
            picker->OKButton->click();
        else
            dialog->reject();
    });

    form.AddRoomButton->click();
    release = true;
    other.join();

    QCOMPARE(otherFailure, QString());
    const int stored = db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {doc}).toInt();
    QCOMPARE(stored, releasedSoon ? 1 : 0);
    QCOMPARE(fx.dm().ReceptionDocumentItemZQ->RecordCount(), stored);
    QCOMPARE(dataSetStateName(fx.dm().ReceptionDocumentItemZQ->State()), dataSetStateName(TDataSetState::Browse));
    QCOMPARE(errors.messages, releasedSoon ? QStringList() : QStringList{QString::fromUtf8(_BOOKING_BUSY_ERR)});
    QCOMPARE(TDialogSeam::Messages().size(), 0); // not a room taken: the room is free once the other desk is done
}

// Reservations and stays are numbered apart, so each copy meets a stay of its number and is
// numbered anew: desks doing it at once still give every stay a number of its own.
void TestBookingRace::copiesAtOnceNumberEveryStayOnce()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const qint64 visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{m}{m}{m}/mm/yy"));
    for (int d = 0; d < kDesks; ++d)
        for (int slot = 0; slot < kSlots; ++slot) {
            const QString number = QStringLiteral("%1/06/26").arg(d * kSlots + slot + 1, 3, 10, QLatin1Char('0'));
            const qint64 key = fx.addDocument("R", number, slotArrival(slot), slotDeparture(slot), {}, visitor);
            DB_VERIFY(db->exec("UPDATE receptiondocument SET comment = ? WHERE receptiondocumentid = ?", {copySourceComment(d, slot), key}));
            fx.addDocument("A", number, slotArrival(slot), slotDeparture(slot), {}, visitor);
        }
    QStringList lines;
    DB_VERIFY(lines = runDesks(db.url(), QStringLiteral("copy")));
    QCOMPARE(lines.size(), kDesks * kSlots);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QLatin1String(" copied errors ")) && line.endsWith(QLatin1String(" errors ")), qPrintable(line));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = 'A'").toInt(), 2 * kDesks * kSlots);
    QCOMPARE(db->scalar("SELECT COUNT(DISTINCT number) FROM receptiondocument WHERE receptiondocumenttype = 'A'").toInt(),
             2 * kDesks * kSlots);
}

void TestBookingRace::finderReservesTheRoomOrNothing_data()
{
    QTest::addColumn<bool>("overlapping"); // the other desk's booking of room 12 against this desk's period
    QTest::newRow("the other desk takes the room for the period: nothing is stored") << true;
    QTest::newRow("the other desk books it for another period: both are stored") << false;
}

// The finder lists room 12 free; before "Rezerviši" is stored, another desk (a connection of its
// own) is in the middle of booking room 12. The reservation and its room are one booking: it
// waits for the other desk, then either both are stored or nothing is, and the clerk is told who
// holds the room.
void TestBookingRace::finderReservesTheRoomOrNothing()
{
    QFETCH(bool, overlapping);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    SeamScope seam;
    QStringList warnings;
    TDialogSeam::SetMessageAnswer([&warnings](const TMessageRequest &r) {
        if (r.type == mtConfirmation) // the save question after a refusal: the reservation is dropped
            return int(mrNo);
        warnings << r.text;
        return int(mrOk);
    });
    const qint64 visitor = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
    const qint64 room = fx.addRoom(QStringLiteral("12"));
    const QDateTime from(QDate(2026, 6, 19), QTime(14, 0)), to(QDate(2026, 6, 21), QTime(10, 0));
    const QDateTime otherFrom = overlapping ? from.addDays(1) : from.addDays(6), otherTo = overlapping ? to.addDays(1) : to.addDays(6);
    const qint64 other = fx.addDocument("R", "077/26", otherFrom, otherTo, {}, visitor);

    TReceptionFreeRoomsForm finder(nullptr);
    finder.SetPeriod(from, to);
    QCOMPARE(finder.FreeRoomsZQ->RecordCount(), 1);

    std::atomic<bool> locked{false}, storing{false};
    QString otherFailure;
    TBookingOutcome otherOutcome;
    std::thread otherDesk([&] {
        try {
            TZConnection c;
            c.setUrl(db->url());
            c.Connect();
            otherOutcome = BookRoom(c, {qint32(other), QStringLiteral("R"), otherFrom, otherTo, qint32(room)}, [&] {
                c.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"), {other, room});
                locked = true;
                // Held until this desk has pressed OK and a little longer, so that its store meets
                // the booking under way.
                QElapsedTimer held;
                held.start();
                while (!storing && held.elapsed() < 10000)
                    QThread::msleep(5);
                QThread::msleep(300);
            });
        } catch (const std::exception &e) {
            otherFailure = QString::fromUtf8(e.what());
            locked = true;
        }
    });
    while (!locked)
        QThread::msleep(5);
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *editor = qobject_cast<TReceptionDetailForm *>(dialog)) {
            editor->PartnerButton->click();
            storing = true;
            editor->OKButton->click();
        } else if (auto *visitors = qobject_cast<TReceptionVisitorForm *>(dialog)) {
            visitors->OKButton->click();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    finder.ReserveButton->click();
    otherDesk.join();

    QCOMPARE(otherFailure, QString());
    QVERIFY(bool(otherOutcome));
    QCOMPARE(errors.messages, QStringList());
    const QString mine = QStringLiteral("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumentid != ?");
    const QString mineWithTheRoom =
        QStringLiteral("SELECT COUNT(*) FROM receptiondocument AS rd JOIN receptiondocumentitem AS rdi ON "
                       "rdi.receptiondocumentid = rd.receptiondocumentid WHERE rd.receptiondocumentid != ? AND rdi.receptionroomid = ? "
                       "AND rd.arrivaldate = ? AND rd.departuredate = ?");
    if (overlapping) {
        QCOMPARE(db->scalar(mine, {other}).toInt(), 0); // no reservation without its room
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first(), QString::fromUtf8(_ROOM_DATE_ERR)
                                       + QString::fromUtf8("\nSoba 12 je zauzeta: Rezervacija 077/26 (Petar Šobić), od 20.06.2026 14:00 "
                                                           "do 22.06.2026 10:00."));
        QCOMPARE(dataSetStateName(fx.dm().ReceptionDocumentZQ->State()), dataSetStateName(TDataSetState::Browse));
        QCOMPARE(fx.dm().ReceptionDocumentItemZQ->RecordCount(), 0);
    } else {
        QCOMPARE(warnings, QStringList());
        QCOMPARE(db->scalar(mine, {other}).toInt(), 1);
        QCOMPARE(db->scalar(mineWithTheRoom, {other, room, from, to}).toInt(), 1);
    }
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {other}).toInt(), 1);
    QCOMPARE(finder.FreeRoomsZQ->RecordCount(), 0); // found again: taken either way
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SetupApplicationLocale(); // the desks too run as the program does
    if (qEnvironmentVariableIsSet(kDeskVariable)) {
        const QStringList a = qEnvironmentVariable(kDeskVariable).split('\t');
        try {
            return runDesk(DeskArgs{a.value(0), a.value(1), a.value(2).toInt(), a.value(3).toLongLong()});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "desk failed: %s\n", e.what());
            return 1;
        }
    }
    TestBookingRace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookingrace.moc"
