// A desk's file moved to a MariaDB server: the program answers alike before and after, and a
// cancel, a failure or a refusal leaves none of the copied rows on the server.

#include "DataGenerator.h"
#include "DatabaseMove.h"
#include "FaultServer.h"
#include "Dialogs.h"
#include "HostApplication.h"
#include "HostConfig.h"
#include "HostConsole.h"
#include "HostMove.h"
#include "HostSecurity.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"
#include "UserRoles.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionSchema.h"
#include "documents/ReceptionRoomAvailabilityUnit.h"
#include "schedule/ReceptionScheduleUnit.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Plain char arrays, so they can go straight into qputenv(); elsewhere they are converted with
// fromUtf8(). Being ASCII, they read the same either way.
constexpr char kAdminPassword[] = "sefova lozinka";
constexpr char kClerkPassword[] = "anina lozinka";

// A generated hotel on a file, with the values a copy gets wrong: NULLs, accents, seconds, the
// lock tables, and an administrator "sef" and a clerk "ana".
struct FileHotel {
    // Declared before security, so the file exists before the session opens it and is removed only
    // after the session has closed.
    TestDatabase file{QStringLiteral("sqlite")};
    std::unique_ptr<THostSecurityModule> security;

    explicit FileHotel(const BenchSizes &sizes)
    {
        DataGenerator(sizes).fill(file.connection());
        TZConnection &db = file.connection();
        db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname, organizationname, birthdate, rebatepercent) "
                               "VALUES (?, ?, NULL, NULL, 12.5)"),
                {QStringLiteral("Đorđe"), QStringLiteral("Šćepanović 'Žuća'")});
        // lastInsertId() must follow the insert of the guest directly, because it ties this
        // document to that guest. The arrival is the last second before the clocks of Central
        // Europe went forward in 2024, a time that a conversion between time zones would shift.
        db.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, arrivaldate, "
                               "departuredate) VALUES ('Z-1', 'S', ?, '2024-03-31 01:59:59', '2024-04-01 10:00:07')"),
                {db.lastInsertId()});
        // The lock tables get rows of their own, since movesAHotelThatAnswersAlike() demands at
        // least one row in every table of the schema. The odd counts would show a copy that
        // started the counters anew.
        db.exec(QStringLiteral("INSERT INTO receptionroomlock (receptionroomid, lockcount) VALUES (1, 41), (2, 7)"));
        db.exec(QStringLiteral("INSERT INTO receptionnumberperiodlock (receptiondocumenttype, period, lockcount) VALUES ('R', '2026', 3), ('S', '2026-06', 5)"));
        security = std::make_unique<THostSecurityModule>(file.url());
        security->OpenDatabase();
        // The generated hotel has clerks already: sef is made an administrator as an administrator would.
        security->CreateUser(QStringLiteral("sef"), QStringLiteral("Šef"), QString(), QString::fromUtf8(kAdminPassword),
                             TUserRole::Administrator);
        db.exec(QStringLiteral("UPDATE user SET role = ? WHERE username = 'sef'"), {int(TUserRole::Administrator)});
        security->CreateUser(QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("Ilić"), QString::fromUtf8(kClerkPassword),
                             TUserRole::Receptionist);
    }
    void logIn(const QString &user)
    {
        // A refused login becomes an exception that carries the module's reason, so DB_VERIFY
        // around the call can report it.
        if (!security->LogIn(user, QString::fromUtf8(user == QLatin1String("sef") ? kAdminPassword : kClerkPassword)))
            throw EMError(security->LastRefusal());
    }
};

// Brings values to one text form, because the two drivers may return the same column as different
// types. Both sides of a comparison have to go through it.
QString valueText(const QVariant &v)
{
    // Must come first: toString() of a null value is empty, and a NULL that arrived as an empty
    // string would go unnoticed.
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Fifteen significant digits drop the noise in the last bits of a double, while 12.5 stays
    // "12.5".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// The rows of a statement as text, sorted: the lists sort on the screen, not in the statement.
QStringList rowsOf(TZConnection &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = db.exec(sql, values);
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << valueText(q.value(i));
        rows << row.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order in which each database happens to
    // return its rows. Duplicates stay, so a row copied twice still shows.
    rows.sort();
    return rows;
}

// What the desk answers on db: numbering, availability, the list's period filter, a search and
// the schedule.
QStringList answers(TZConnection &db)
{
    QStringList out;
    // ReceptionDM is global, so it is set up here for one connection and taken down before the
    // function returns. The caller can then ask a second database the same questions.
    ReceptionDMUnit_Initialize();
    ReceptionDM->SetZConnection(&db);
    ReceptionDM->LoadOptions();
    // Two document types on three days give six numbers. The days fall into different years, the
    // last two on either side of a new year.
    for (const char *type : {"R", "S"})
        for (const QDate day : {QDate(2022, 6, 1), QDate(2024, 12, 31), QDate(2025, 1, 2)})
            out << QStringLiteral("number %1 %2: %3").arg(QLatin1String(type), day.toString(Qt::ISODate),
                                                         ReceptionDM->GetReceptionDocNum(QLatin1String(type), QDateTime(day, QTime(12, 0))));
    for (const char *type : {"R", "S"})
        for (qint32 room = 1; room <= 12; ++room) {
            // Each room is asked about another stay of five days: room 1 from 10 March 2024, room
            // 12 from 17 June. With two types this makes 24 lines.
            const QDateTime arrival(QDate(2024, 3, 1).addDays(room * 9), QTime(14, 0));
            out << QStringLiteral("conflicts %1 %2: %3")
                       .arg(QLatin1String(type))
                       .arg(room)
                       .arg(CountRoomConflicts(db, 0, QLatin1String(type), arrival, arrival.addDays(5), room));
        }
    // The three headings end in a colon and stand before their rows. movesAHotelThatAnswersAlike()
    // relies on this to see that none of the lists is empty.
    out << QStringLiteral("list:")
        << rowsOf(db, ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral(
                          "(rd.arrivaldate >= '2024-03-25 00:00:00' AND rd.arrivaldate <= '2024-04-07 23:59:59') OR "
                          "(rd.departuredate >= '2024-03-25 00:00:00' AND rd.departuredate <= '2024-04-07 23:59:59')")));
    // The lower-case "š%" has to be matched against names such as Šćepanović, so the result
    // depends on how each database compares accented letters regardless of case.
    out << QStringLiteral("search:")
        << rowsOf(db, ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral("rv.lastname LIKE :l AND rd.arrivaldate >= :a")),
                  {QStringLiteral("š%"), QStringLiteral("2023-01-01 00:00:00")});
    // An empty QTime makes QDateTime take midnight, so the range runs from the start of 25 March
    // to the start of 7 April.
    out << QStringLiteral("schedule:")
        << rowsOf(db, TReceptionScheduleForm::ScheduleSql(QDateTime(QDate(2024, 3, 25), QTime()), QDateTime(QDate(2024, 4, 7), QTime())));
    ReceptionDMUnit_Finalize();
    return out;
}

// DATABASE() limits the question to the database of this connection; a table of the same name in
// another one on the server does not count.
bool serverHolds(TZConnection &server, const QString &table)
{
    return server.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                                        "AND table_name = ?"),
                         {table})
               .toInt()
        > 0;
}

#define OPEN_SERVER(var) OPEN_DATABASE_FOR(var, QStringLiteral("mariadb"))

// Why the move was refused, or empty when it went through.
QString moveRefusal(FileHotel &hotel, const QString &url)
{
    try {
        // The last argument is the progress callback. Left empty, nobody can cancel, so the only
        // expected exception is a refusal.
        MoveToServer(*hotel.security, url, {}, {});
    } catch (const EMError &e) {
        return e.message();
    }
    return {};
}

// The fixed seeds belong to the expected numbers. FileHotel adds one guest and one document to
// what is generated, hence 6,001 guests here and 301 documents in the small hotel.
const BenchSizes kHotel{.rooms = 120, .visitors = 6000, .documents = 6000, .seed = 7, .documentsPerYear = 3000};
const BenchSizes kSmallHotel{.rooms = 10, .visitors = 300, .documents = 300, .seed = 8};

} // namespace

class TstMove : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void initTestCase() { RegisterReceptionSchema(); } // the hotel's tables, as the package's start registers them
    void init()
    {
        // With a new home no address is configured, which is why the tests can expect an empty
        // ConfiguredUrl() after a move that did not happen.
        m_home = std::make_unique<QTemporaryDir>();
        useHome(*m_home);
    }
    void cleanup() { m_home.reset(); }

    void movesAHotelThatAnswersAlike()
    {
        // Asked for before the large hotel is generated, so a machine without a server loses no
        // time on it.
        OPEN_SERVER(server);
        FileHotel hotel(kHotel);
        DB_VERIFY(hotel.logIn(QStringLiteral("sef")));
        TZConnection &file = hotel.file.connection();
        // Must be taken before the move; it is the standard for the server's answers.
        const QStringList before = answers(file);
        // Each list has rows to compare.
        for (const char *part : {"list:", "search:", "schedule:"}) {
            // If the line after a heading is itself a heading, or there is none, that list is
            // empty and comparing it would prove nothing.
            const qsizetype at = before.indexOf(QLatin1String(part));
            QVERIFY2(at + 1 < before.size() && !before[at + 1].endsWith(QLatin1Char(':')), part);
        }
        qDebug() << "answers:" << before.size();
        QStringList shown;
        // The callback returns true to go on; a false would cancel the move.
        DB_VERIFY(MoveToServer(*hotel.security, server.url(), {}, [&](const QString &table, qint64 done, qint64 total) {
            shown << MoveProgressText(table, done, total);
            return true;
        }));
        // The 6,000 generated guests and the one FileHotel inserted, written with a point between
        // thousands.
        QVERIFY(shown.contains(QStringLiteral("Premeštanje: receptionvisitor 6.001 / 6.001")));
        QCOMPARE(HostConfig::ConfiguredUrl(), server.url());
        QCOMPARE(QFileInfo(file.url().mid(9)).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        TZConnection &moved = server.connection();
        // This connection was opened before the move made the tables, so whatever it remembers
        // about them has to be read again.
        moved.forgetTableInfo();
        QCOMPARE(answers(moved), before);
        for (const TSchemaTableLayout &table : SchemaTables()) {
            // Equal checksums alone would also fit a table that is empty on both sides; the row
            // count in the next check rules that out.
            QCOMPARE(TableChecksum(moved, table), TableChecksum(file, table));
            QVERIFY2(TableChecksum(moved, table).rows > 0, qPrintable(table.name));
        }
        // Spelled out besides the checksum: the quotes and accents survive and both NULLs stay
        // NULL.
        QCOMPARE(rowsOf(moved, QStringLiteral("SELECT firstname, lastname, organizationname, birthdate, rebatepercent FROM "
                                              "receptionvisitor WHERE lastname = ?"),
                        {QStringLiteral("Šćepanović 'Žuća'")}),
                 QStringList{QStringLiteral("Đorđe|Šćepanović 'Žuća'|NULL|NULL|12.5")});
        QCOMPARE(rowsOf(moved, QStringLiteral("SELECT arrivaldate, departuredate FROM receptiondocument WHERE number = 'Z-1'")),
                 QStringList{QStringLiteral("2024-03-31 01:59:59|2024-04-01 10:00:07")});
        // The keys go on where the file's ended, and the desk's own connection is on the server.
        const qint64 last = moved.scalar(QStringLiteral("SELECT MAX(receptionvisitorid) FROM receptionvisitor")).toLongLong();
        moved.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Nova', 'Gošća')"));
        // The move copies rows with their old keys, so the server's counter has to stand behind
        // the highest one. Otherwise the next new guest would clash with an existing key.
        QCOMPARE(moved.lastInsertId(), last + 1);
        // MoveToServer() copies and stores the address, while the session stays on the file until
        // this call. The login survives the change: the current user is still an administrator.
        DB_VERIFY(ReconnectToServer(*hotel.security, server.url(), {}));
        QCOMPARE(hotel.security->GetConnection()->dialect(), TDialect::MySQL);
        TUserDesc user;
        QVERIFY(hotel.security->GetCurrentUser(user, 0));
        QCOMPARE(user.Role, TUserRole::Administrator);
    }

    // Cancelled or failed half-way through the guests: the server ends as it began.
    void cancelOrFailureLeavesNothing_data()
    {
        QTest::addColumn<bool>("schemaBefore");
        QTest::addColumn<bool>("stopServer");
        QTest::newRow("cancelled, empty database") << false << false;
        QTest::newRow("cancelled, empty tables") << true << false;
        QTest::newRow("server stopped") << false << true;
    }
    void cancelOrFailureLeavesNothing()
    {
        QFETCH(bool, schemaBefore);
        QFETCH(bool, stopServer);
        // Only one of the two is created. The shared server must not be stopped under other tests,
        // so the row that stops one starts a server of its own.
        std::unique_ptr<TestDatabase> shared;
        std::unique_ptr<FaultServer> own;
        QString url;
        if (stopServer) {
            own = std::make_unique<FaultServer>(QStringLiteral("hotel"));
            if (const QString problem = own->start(); !problem.isEmpty()) {
                if (FaultServer::mustFail())
                    QFAIL(qPrintable(problem));
                QSKIP(qPrintable(problem));
            }
            url = own->url();
        } else {
            shared = std::make_unique<TestDatabase>(QStringLiteral("mariadb"));
            if (!shared->available()) { // as OPEN_DATABASE_FOR, for a database that outlives this block
                if (shared->mustFail())
                    QFAIL(qPrintable(shared->reason()));
                QSKIP(qPrintable(shared->reason()));
            }
            url = shared->url();
            if (schemaBefore)
                DB_VERIFY(ensureSchema(shared->connection()));
        }
        FileHotel hotel(kSmallHotel);
        DB_VERIFY(hotel.logIn(QStringLiteral("sef")));
        const QStringList before = answers(hotel.file.connection());
        // Lets the stop go out only once, although the callback is called again for later rows.
        bool stopped = false;
        try {
            MoveToServer(*hotel.security, url, {}, [&](const QString &table, qint64 done, qint64 total) {
                // Acts only among the guests and only from the middle on. With 301 guests, half is
                // 150, so some rows have been copied when the interruption comes. The check for 0
                // keeps a tiny table from ending the move before its first row.
                if (table != QLatin1String("receptionvisitor") || done < total / 2 || done == 0)
                    return true;
                if (!stopServer)
                    return false;
                if (!stopped)
                    stopped = own->control(QStringLiteral("stop"));
                // The callback goes on as if nothing had happened, so the move has to notice the
                // lost server by itself.
                return true;
            });
            QFAIL("the move went through");
        } catch (const EMoveCancelled &e) {
            QVERIFY(!stopServer);
            QCOMPARE(e.message(), QString::fromUtf8(_CMN_MOVE_CANCELLED));
        } catch (const EMError &e) {
            QVERIFY2(stopServer, qPrintable(e.message()));
            // Even with the server gone, the message has to tell the user that no copied row
            // remains there.
            QVERIFY2(e.message().contains(QStringLiteral("nijedan preneti red")), qPrintable(e.message()));
        }
        if (stopServer) {
            QVERIFY(stopped);
            // The server is started again, as otherwise its tables could not be looked at.
            QVERIFY(own->control(QStringLiteral("start"), {QStringLiteral("hotel")}));
        }
        QCOMPARE(HostConfig::ConfiguredUrl(), QString());
        // The counterpart of the successful move: here the file must still be writable, as the
        // desk goes on working with it.
        QVERIFY(QFileInfo(hotel.file.url().mid(9)).isWritable());
        QCOMPARE(answers(hotel.file.connection()), before);

        // A new connection sees only what was committed, and in the stopped row the earlier ones
        // ended with the server.
        TZConnection server;
        server.setUrl(url);
        DB_VERIFY(server.Connect());
        QCOMPARE(MoveTargetRows(server), QStringList());
        // After a cancel the tables exist only if they did before. After a stopped server this is
        // not demanded, only that the tables left behind hold no copied rows.
        if (!stopServer) // what the move made it takes back; what was there stays
            for (const TSchemaTableLayout &table : SchemaTables())
                QCOMPARE(serverHolds(server, table.name), schemaBefore);
        // settings and the tables marked schemaRows are left out, because making the schema fills
        // them by itself.
        for (const TSchemaTableLayout &table : SchemaTables())
            if (table.name != QLatin1String("settings") && !table.schemaRows && serverHolds(server, table.name))
                QCOMPARE(server.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toInt(), 0);
    }

    void refusesATargetWithRows()
    {
        OPEN_SERVER(server);
        DB_VERIFY(ensureSchema(server.connection()));
        DB_VERIFY(server->exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, '101'), (1, '102')")));
        FileHotel hotel(kSmallHotel);
        DB_VERIFY(hotel.logIn(QStringLiteral("sef")));
        // The refusal names the table with its row count: the two rooms inserted above give
        // "receptionroom (2)".
        QCOMPARE(moveRefusal(hotel, server.url()), QString::fromUtf8(_CMN_MOVE_TARGET_NOT_EMPTY).arg(QStringLiteral("receptionroom (2)")));
        // The two rooms are still there and no guest has arrived, so the refusal came before
        // anything was written.
        QCOMPARE(server->scalar(QStringLiteral("SELECT COUNT(*) FROM receptionroom")).toInt(), 2);
        QCOMPARE(server->scalar(QStringLiteral("SELECT COUNT(*) FROM receptionvisitor")).toInt(), 0);
        QCOMPARE(HostConfig::ConfiguredUrl(), QString());
    }

    // A table of a module that is not loaded would stay behind: nothing moves.
    void refusesAFileWithATableNobodyDeclares()
    {
        OPEN_SERVER(server);
        FileHotel hotel(kSmallHotel);
        DB_VERIFY(hotel.logIn(QStringLiteral("sef")));
        DB_VERIFY(hotel.file->exec(QStringLiteral("CREATE TABLE minibar (minibarid INTEGER PRIMARY KEY, item TEXT)")));
        QCOMPARE(moveRefusal(hotel, server.url()), QString::fromUtf8(_CMN_MOVE_UNKNOWN_TABLES).arg(QStringLiteral("minibar")));
        // Without even the settings table, the server was refused before the schema was made on
        // it.
        QVERIFY(!serverHolds(server.connection(), QStringLiteral("settings")));
        QCOMPARE(HostConfig::ConfiguredUrl(), QString());
    }

    void refusesAClerk()
    {
        OPEN_SERVER(server);
        FileHotel hotel(kSmallHotel);
        DB_VERIFY(hotel.logIn(QStringLiteral("ana")));
        QCOMPARE(moveRefusal(hotel, server.url()), QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(TUserRole::Administrator)));
        // The role is checked first: a clerk's attempt leaves the server without any table.
        QVERIFY(!serverHolds(server.connection(), QStringLiteral("receptionvisitor")));
    }

    // "Datoteka" → "Premesti na server…": the desk goes on on the server, or stays on the file
    // when the clerk cancels in the progress window.
    void fromTheMenu_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("moved") << false;
        QTest::newRow("cancelled") << true;
    }
    void fromTheMenu()
    {
        QFETCH(bool, cancel);
        OPEN_SERVER(server);
        FileHotel hotel(kSmallHotel);
        const QString file = hotel.file.url();
        // The hotel was only needed to fill the file. Its session is closed, so the host below is
        // the one working on it.
        hotel.security.reset();
        // cleanup() of this class does not touch the dialog seam, so the hooks, which refer to
        // local variables, are tied to this scope.
        SeamScope seam;
        ErrorCollector errors;
        TDialogSeam::SetMessageAnswer(mrOk);
        // The hook is installed before the host exists. It uses the pointer only when the move
        // form opens, and by then it has been set just before trigger().
        THostApplication *running = nullptr;
        TDialogSeam::SetModalHook(on<THostMoveForm>([&](THostMoveForm &form) {
            form.UrlE->setText(server.url());
            form.OKButton->click();
            // The timer is started while the form is still closing and fires as soon as events are
            // handled again, which happens while the copy shows its progress. Bound to the window,
            // it is dropped if the window goes first.
            if (cancel) // the clerk's click, once the progress window is up
                QTimer::singleShot(0, running->Window(), [&] {
                    if (auto *progress = running->Window()->findChild<QProgressDialog *>(QStringLiteral("MoveProgress")))
                        progress->cancel();
                });
        }));
        qputenv("MORVANE_USER", "sef");
        qputenv("MORVANE_PASSWORD", kAdminPassword);
        THostOptions options;
        options.databaseUrl = file;
        options.moduleFolders = {QStringLiteral(MORVANE_PACKAGE_DIR)};
        THostApplication host(options);
        QVERIFY(host.Start());
        // Taken before the move, so that the check after it can show the same number of pages open
        // on the server.
        const int pages = host.Window()->PageCount();
        QVERIFY(pages > 0);
        auto *move = host.Window()->findChild<QAction *>(QStringLiteral("MoveAction"));
        QVERIFY(move && move->isEnabled());
        running = &host;
        move->trigger();
        if (cancel) {
            // The cancel reaches the clerk as a single message, and the connection, the stored
            // address and the server are as before.
            QCOMPARE(errors.messages, QStringList{QString::fromUtf8(_CMN_MOVE_CANCELLED)});
            QCOMPARE(host.Security()->GetConnection()->url(), file);
            QCOMPARE(HostConfig::ConfiguredUrl(), QString());
            QCOMPARE(MoveTargetRows(server.connection()), QStringList());
            return;
        }
        QCOMPARE(errors.messages, QStringList());
        // The running host has changed its connection, its own address and the stored one, all
        // without a new start.
        QCOMPARE(host.Security()->GetConnection()->url(), server.url());
        QCOMPARE(host.Security()->GetConnection()->dialect(), TDialect::MySQL);
        QCOMPARE(host.DatabaseUrl(), server.url());
        QCOMPARE(host.Window()->PageCount(), pages);
        QCOMPARE(HostConfig::ConfiguredUrl(), server.url());
        const QList<TMessageRequest> told = TDialogSeam::Messages();
        QVERIFY(!told.isEmpty());
        QVERIFY2(told.last().text.startsWith(QStringLiteral("Baza je premeštena na server i proverena")), qPrintable(told.last().text));
        QVERIFY(!MoveTargetRows(server.connection()).isEmpty());
        host.Shutdown();
    }

    // morvane --move-to-server: 0 only after a verified copy.
    void commandLine_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("administrator") << "sef" << 0 << "proverena";
        QTest::newRow("clerk") << "ana" << 1 << "Nemate pravo";
        QTest::newRow("wrong password") << "sef-pogresno" << 1 << "";
        QTest::newRow("no login") << "" << 3 << "MORVANE_USER";
    }
    void commandLine()
    {
        QFETCH(QString, user);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        OPEN_SERVER(server);
        FileHotel hotel(kSmallHotel);
        const QString file = hotel.file.url();
        // Closed here so that the program started below works on the file alone.
        hotel.security.reset();
        QProcess morvane;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!user.isEmpty()) {
            const bool wrong = user.endsWith(QLatin1String("-pogresno"));
            // The suffix "-pogresno" has nine characters, so "sef-pogresno" becomes sef with a
            // wrong password: the name is known and only the password can be the reason for the
            // refusal.
            const QString name = wrong ? user.chopped(9) : user;
            env.insert(QStringLiteral("MORVANE_USER"), name);
            env.insert(QStringLiteral("MORVANE_PASSWORD"), wrong ? QStringLiteral("nije ta lozinka")
                                                                 : QString::fromUtf8(name == QLatin1String("sef") ? kAdminPassword : kClerkPassword));
        }
        morvane.setProcessEnvironment(env);
        // With no input to read, the program cannot sit waiting for an answer at a prompt.
        morvane.setStandardInputFile(QProcess::nullDevice());
        morvane.start(QStringLiteral(MORVANE_BINARY), {QStringLiteral("--database"), file, QStringLiteral("--modules"), QStringLiteral(MORVANE_PACKAGE_DIR),
                                                    QStringLiteral("--move-to-server"), server.url()});
        // Two minutes instead of Qt's default of thirty seconds, since the start, the copy and its
        // verification all happen in this time.
        QVERIFY(morvane.waitForFinished(120000));
        const QString err = QString::fromUtf8(morvane.readAllStandardError());
        QVERIFY2(morvane.exitCode() == exitCode, qPrintable(err));
        QVERIFY2(err.contains(says), qPrintable(err));
        const QStringList rows = MoveTargetRows(server.connection());
        if (exitCode == 0) {
            // The 300 generated documents and Z-1 from FileHotel.
            QVERIFY(err.contains(QStringLiteral("Premeštanje: receptiondocument 301 / 301")));
            // The other process stores the address and this one reads it back, which works only
            // because both use the same home folder.
            QCOMPARE(HostConfig::ConfiguredUrl(), server.url());
            QVERIFY(!rows.isEmpty());
        } else {
            // Whatever the reason for the refusal, neither the configuration nor the server may
            // show a trace of the attempt.
            QCOMPARE(HostConfig::ConfiguredUrl(), QString());
            QCOMPARE(rows, QStringList());
        }
    }
};

MORVANE_UI_TEST_MAIN(TstMove)
#include "tst_move.moc"
