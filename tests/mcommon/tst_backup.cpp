// Backing up and restoring from the program: a consistent copy while another desk keeps
// writing, a restore that brings back exactly the copy and keeps what it replaced, refused
// copies that change nothing, and a MariaDB dump that the mariadb client restores.

#include "Clock.h"
#include "DatabaseBackup.h"
#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

// Everything a restore must bring back, table by table in key order.
QString allRows(TZConnection &connection)
{
    // Column 1 is the key, so two databases with equal rows give equal text whatever their storage
    // order. NULL is spelled out to keep it apart from an empty string. The settings table is left
    // out, so a changed schema version does not show here.
    QString out;
    for (const char *table : {"receptionvisitor", "receptionroom", "receptiondocument", "receptiondocumentitem"})
        out += queryRowsText(connection, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)), QStringLiteral("NULL"));
    return out;
}

// Numbers are the counter padded to five digits: first = 500 and count = 5 give 00500/26 to
// 00504/26. Visitor 1 must already exist. Callers choose ranges that are free or, to provoke a
// refusal, one that is taken.
void addDocuments(TZConnection &connection, int count, int first = 0)
{
    // One transaction for all rows: they become visible together at Commit(), and a refused insert
    // throws before it is reached.
    TTransaction t(connection);
    for (int i = first; i < first + count; ++i)
        connection.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, comment, "
                                       "arrivaldate, departuredate) VALUES (?, 'R', 1, ?, '2026-12-01 12:00:00', '2026-12-02 10:00:00')"),
                        {QStringLiteral("%1/26").arg(i, 5, 10, QLatin1Char('0')), QString(120, QLatin1Char('x'))});
    t.Commit();
}

// Expects a fresh database, because the rows refer to each other by the keys a new counter hands
// out: visitors 1 to 4, rooms 1 to 3 and documents 1 to 200. Visitors and rooms therefore come
// before the documents and items that name them. The names hold letters outside ASCII, so a copy
// that loses the encoding differs.
void fillFixture(TZConnection &connection)
{
    ensureSchema(connection);
    for (const char *name : {"Šobić", "Ilić", "Petrović", "Đorđević"})
        connection.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname, city) VALUES ('Ana', ?, 'Niš')"),
                        {QString::fromUtf8(name)});
    for (const char *room : {"A1", "ŠK-2", "10"})
        connection.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, ?)"), {QString::fromUtf8(room)});
    // Documents 1 to 200 carry the numbers 00000/26 to 00199/26; tests that add more start at 300
    // or above.
    addDocuments(connection, 200);
    connection.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (1, 1), (1, 2), (2, 3)"));
}

// mariadb --socket/--host --user for the connection, as the test server is reached.
QStringList clientArguments(TZConnection &connection)
{
    // The password is left out on purpose of these arguments; restoreDump() hands it over through
    // the environment.
    const QSqlDatabase db = connection.database();
    // The client accepts --no-defaults only as its first option. It keeps option files on the
    // machine from changing the login.
    QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4")};
    // The socket path is found only in the driver's option string; mid(12) cuts off the twelve
    // characters of "UNIX_SOCKET=".
    for (const QString &option : db.connectOptions().split(QLatin1Char(';')))
        if (option.startsWith(QLatin1String("UNIX_SOCKET=")))
            arguments << QStringLiteral("--socket=") + option.mid(12);
    if (!db.hostName().isEmpty())
        arguments << QStringLiteral("--host=") + db.hostName();
    // QSqlDatabase reports -1 when no port was set, and then the client's default applies.
    if (db.port() > 0)
        arguments << QStringLiteral("--port=") + QString::number(db.port());
    if (!db.userName().isEmpty())
        arguments << QStringLiteral("--user=") + db.userName();
    return arguments;
}

// Loads a dump into a fresh database with the real mariadb client; returns a connection to it.
std::unique_ptr<TZConnection> restoreDump(TZConnection &connection, const QString &dump, const QString &database)
{
    // A run that broke off may have left the database behind, and its rows would mix with the
    // dump's. The caller drops the new one when it is done.
    connection.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    connection.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(database));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!connection.password().isEmpty())
        env.insert(QStringLiteral("MYSQL_PWD"), connection.password());
    client.setProcessEnvironment(env);
    // Same as "mariadb < dump" in a shell, but without a shell that would have to quote the path.
    client.setStandardInputFile(dump);
    client.start(QStringLiteral("mariadb"), clientArguments(connection) << database);
    client.waitForFinished(120000);
    if (client.exitCode() != 0)
        throw EMError(QStringLiteral("mariadb < dump failed: ") + QString::fromLocal8Bit(client.readAllStandardError()));
    auto restored = std::make_unique<TZConnection>();
    const QString url = connection.url();
    const int slash = url.indexOf(QLatin1Char('/'), url.indexOf(QLatin1String("://")) + 3);
    const int question = url.indexOf(QLatin1Char('?'), slash);
    restored->setUrl(url.left(slash + 1) + database + (question < 0 ? QString() : url.mid(question)));
    restored->setPassword(connection.password());
    restored->Connect();
    return restored;
}

// Another desk: its own connection in its own thread, storing one document per transaction.
class Writer {
public:
    static constexpr int kMaxRows = 20000; // a copy that keeps starting over outlasts these
    // The thread starts inside the initialiser list and uses the other members at once, which is
    // why m_thread is declared last.
    explicit Writer(const QString &url, const QString &password)
        : m_thread([this, url, password] {
              // An exception that leaves a thread function ends the whole program, so it is kept
              // as text for the test to check.
              try {
                  // Opened inside the thread because a Qt database connection may only be used by
                  // the thread that created it.
                  TZConnection c;
                  c.setUrl(url);
                  c.setPassword(password);
                  c.Connect();
                  for (int i = 0; !m_stop && i < kMaxRows; ++i) {
                      c.exec(QStringLiteral("INSERT INTO receptiondocument (number, receptiondocumenttype, receptionvisitorid, "
                                            "arrivaldate, departuredate) VALUES (?, 'A', 1, '2026-12-01 12:00:00', '2026-12-02 10:00:00')"),
                             {QStringLiteral("w%1").arg(i)});
                      // The key is stored before the count goes up, so whoever sees count n also
                      // sees the key of the n-th document or a later one.
                      m_lastCommitted = c.lastInsertId();
                      ++m_count;
                  }
              } catch (const std::exception &e) {
                  m_error = QString::fromUtf8(e.what());
              }
              // Set after an error too, so that waitPast() gives up at once when no further
              // document can come.
              m_finished = true;
          })
    {
    }
    // A std::thread destroyed while still joinable terminates the program. A failed check returns
    // early from the test, so the join has to happen here as well.
    ~Writer() { stop(); }
    void stop()
    {
        m_stop = true;
        // The test stops the writer itself and the destructor stops it again; the second call
        // finds nothing to join.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits (bounded) until the writer has stored more than `count` documents.
    void waitPast(int count) const
    {
        // Gives up after 2000 rounds of one millisecond, about two seconds, without telling. A
        // caller that depends on the rows has to look at count() afterwards.
        for (int i = 0; i < 2000 && m_count <= count && !m_finished; ++i)
            QThread::msleep(1);
    }
    qint64 lastCommitted() const { return m_lastCommitted; }
    bool finished() const { return m_finished; }
    int count() const { return m_count; }
    // The text is written only before m_finished is set, so it is settled once finished() is true
    // or stop() has returned.
    QString error() const { return m_error; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_lastCommitted{0};
    std::atomic<int> m_count{0};
    QString m_error;
    // Last on purpose: members are built in this order, and the running thread must find the
    // flags, the counters and the error text ready.
    std::thread m_thread;
};

// Restoring from the program is for the embedded file; a dump is the server's backup.
#define EMBEDDED_FILE_ONLY()                                                                       \
    do {                                                                                           \
        if (TestDatabase::currentBackend() != QLatin1String("sqlite"))                             \
            QSKIP("for the embedded file");                                                        \
    } while (false)
// A macro and not a function, because QSKIP returns from the function it stands in, which must be
// the test itself.
#define SERVER_ONLY()                                                                              \
    do {                                                                                           \
        if (TestDatabase::currentBackend() != QLatin1String("mariadb"))                            \
            QSKIP("for a server database");                                                        \
    } while (false)

QString sqliteUrl(const QString &file)
{
    return QStringLiteral("sqlite://") + file;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // QtTest takes this as global data and runs each test once for every backend row. Tests meant
    // for one kind of database skip themselves on the other.
    void initTestCase_data() { TestDatabase::addBackends(); }

    void backupWhileAnotherDeskWrites();
    void defaultPathIsDatedInBackups();

    void restoreBringsBackTheCopyAndKeepsTheReplacedFile();
    void olderCopyIsBroughtUpToDate();
    void copyOfAnotherPageSizeIsRestored();
    void refusedCopyReplacesNothing_data();
    void refusedCopyReplacesNothing();

    void dumpRestoredWithTheClientReadsTheSame();
    void dumpWithoutToolsSaysWhatToDo();
    void dumpPasswordNeverOnTheCommandLine();
    void dumpLogsInWithTheConnectionsPassword();

    void filesArePrivateWhateverTheUmask();

private:
    // Shared by all tests and both backends, and removed with the test object. A file name used
    // twice meets what an earlier test left there.
    QTemporaryDir m_folder;
};

void TestBackup::backupWhileAnotherDeskWrites()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    const QString target = m_folder.filePath(QStringLiteral("concurrent-%1.%2").arg(db.backend(), db.isMariaDB() ? "sql" : "db"));

    Writer writer(db->url(), db->password());
    // Rows must already be arriving before the copy starts. The wait may run out, so the count is
    // checked on the next line.
    writer.waitPast(20);
    QVERIFY2(writer.count() > 20, qPrintable(writer.error()));
    // Everything up to this key was committed before the copy began, so the copy has to hold it.
    const qint64 committedBefore = writer.lastCommitted();
    int steps = 0;
    bool done = false;
    DB_VERIFY(done = BackupDatabase(
                  db.connection(), target,
                  [&](qint64, qint64) {
                      // Let the other desk store something between every two steps.
                      writer.waitPast(writer.count());
                      ++steps;
                      return true;
                  },
                  2));
    // Read before stop(), as is the flag below: the writer goes on storing until it is stopped,
    // and stopping it would set finished() in any case.
    const int writtenDuring = writer.count();
    const bool writerStillWriting = !writer.finished();
    writer.stop();
    QVERIFY(done);
    QVERIFY2(writer.error().isEmpty(), qPrintable(writer.error()));
    QVERIFY(writerStillWriting); // the copy did not wait for the other desk to stop
    // SQLite reports every step; a dump reports while it runs, which a small one may not outlast.
    QVERIFY(steps > (db.isMariaDB() ? 0 : 1));
    QVERIFY(QFileInfo(target).size() > 0);
    // The unfinished file carries this suffix; none may be left once the copy is complete.
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));

    std::unique_ptr<TZConnection> copy;
    if (db.isMariaDB()) {
        // A dump can only be judged by loading it, so it goes through the real client into a
        // second database. The SQLite copy is opened directly.
        DB_VERIFY(copy = restoreDump(db.connection(), target, db->database().databaseName() + QStringLiteral("_copy")));
    } else {
        copy = std::make_unique<TZConnection>();
        copy->setUrl(sqliteUrl(target));
        DB_VERIFY(copy->Connect());
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
    qint64 held = 0, highest = 0;
    // Keys run from 1 without gaps, the fixture taking 1 to 200 and the writer going on from 201.
    // If 225 was the last key before the copy, exactly 225 rows must be found up to it.
    DB_VERIFY(held = copy->scalar(QStringLiteral("SELECT count(*) FROM receptiondocument WHERE receptiondocumentid <= ?"), {committedBefore}).toLongLong());
    DB_VERIFY(highest = copy->scalar(QStringLiteral("SELECT max(receptiondocumentid) FROM receptiondocument")).toLongLong());
    QCOMPARE(held, committedBefore);
    // One moment's snapshot: no gaps, and not the rows stored after the copy ended.
    QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM receptiondocument")).toLongLong(), highest);
    // With 60 documents written by the end of the copy the highest key may be 260 at most; a
    // higher one would have been stored later.
    QVERIFY(highest < 200 + writtenDuring + 1);
    // The second database lies on the shared server, where the temporary folder's cleanup does not
    // reach it.
    if (db.isMariaDB())
        DB_VERIFY(db->exec(QStringLiteral("DROP DATABASE `%1`").arg(copy->database().databaseName())));
}

void TestBackup::defaultPathIsDatedInBackups()
{
    OPEN_TEST_DATABASE(db);
    // The fixed time makes the whole name predictable: 9:05:07 on 18 December 2026 becomes
    // 2026-12-18-090507, with the hour padded to two digits.
    SetNow(QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7)));
    const QString path = DefaultBackupPath(db.connection(), QStringLiteral("/data/morvane"));
    // Reset before the checks, since a failing one returns at once and would leave the fixed time
    // to later tests.
    SetNow({});
    if (db.isMariaDB()) {
        QCOMPARE(path, QStringLiteral("/data/morvane/backups/%1-2026-12-18-090507.sql").arg(db->database().databaseName()));
    } else {
        // For the embedded file the folder passed in plays no part: backups go beside the live
        // database. completeBaseName() drops only the last suffix, so dots within the name
        // survive.
        const QFileInfo live(SqliteDatabaseFile(db.connection()));
        QCOMPARE(path, live.dir().filePath(QStringLiteral("backups/%1-2026-12-18-090507.db").arg(live.completeBaseName())));
    }
}

void TestBackup::restoreBringsBackTheCopyAndKeepsTheReplacedFile()
{
    EMBEDDED_FILE_ONLY();
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    const QString copyFile = m_folder.filePath(QStringLiteral("restore-me.db"));
    QString backedUp, changed, kept;
    DB_VERIFY(BackupDatabase(db.connection(), copyFile));
    // Read after the backup, with nobody else writing, so it is exactly what the copy holds.
    DB_VERIFY(backedUp = allRows(db.connection()));

    // A deleted, a changed and some added rows: a restore that only put missing rows back, or only
    // overwrote existing ones, would be noticed. The result is also what the replaced file must
    // still contain.
    DB_VERIFY({
        db->exec(QStringLiteral("DELETE FROM receptiondocument WHERE receptiondocumentid = 1"));
        db->exec(QStringLiteral("UPDATE receptionvisitor SET lastname = 'Jovanović' WHERE receptionvisitorid = 2"));
        addDocuments(db.connection(), 5, 500);
        changed = allRows(db.connection());
    });
    // Another desk holds the file open throughout.
    std::unique_ptr<TZConnection> otherDesk;
    DB_VERIFY(otherDesk = db.openSecond());

    DB_VERIFY(kept = RestoreSqliteDatabase(db.connection(), copyFile));
    QVERIFY(db->Connected());
    QCOMPARE(allRows(db.connection()), backedUp);
    // The other connection was never reopened. On Unix, a file merely swapped under its name would
    // leave this desk reading the old one.
    QCOMPARE(allRows(*otherDesk), backedUp);
    // The returned path is the database that was replaced, marked in its name and left in the live
    // file's folder.
    QVERIFY2(kept.contains(QLatin1String("-zamenjena-")), qPrintable(kept));
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(SqliteDatabaseFile(db.connection())).absolutePath());
    {
        // The inner block closes this connection before the file is deleted at the end.
        TZConnection old;
        old.setUrl(sqliteUrl(kept));
        DB_VERIFY(old.Connect());
        QCOMPARE(allRows(old), changed);
    }
    // The restored database is in use again: a document with a number taken in the copy is refused.
    DB_VERIFY(addDocuments(db.connection(), 1, 300));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, addDocuments(db.connection(), 1, 0));
    QVERIFY(QFileInfo::exists(copyFile));
    // The working files begin with a dot, so they are listed only with QDir::Hidden.
    QVERIFY(QDir(QFileInfo(kept).absolutePath()).entryList({QStringLiteral(".vracanje-*")}, QDir::Files | QDir::Hidden).isEmpty());
    // It lies beside the live database and not in m_folder, so it is deleted by hand.
    QFile::remove(kept);
}

void TestBackup::olderCopyIsBroughtUpToDate()
{
    EMBEDDED_FILE_ONLY();
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    const QString copyFile = m_folder.filePath(QStringLiteral("older.db"));
    DB_VERIFY(BackupDatabase(db.connection(), copyFile));
    {
        TZConnection older;
        older.setUrl(sqliteUrl(copyFile));
        DB_VERIFY(older.Connect());
        // Ages the copy in two ways: the version mark goes back to 0 and an index disappears. The
        // restore has to mend both, not just raise the number.
        DB_VERIFY(older.exec(QStringLiteral("UPDATE settings SET value = '0' WHERE section = 'Schema' AND name = 'Version'")));
        DB_VERIFY(older.exec(QStringLiteral("DROP INDEX ix_receptionvisitor_lastname")));
    }
    // The check returns the version stored in the copy; an old one is accepted, unlike a newer
    // one.
    QCOMPARE(CheckSqliteBackup(copyFile), 0);
    QString kept;
    DB_VERIFY(kept = RestoreSqliteDatabase(db.connection(), copyFile));
    QCOMPARE(db->scalar(QStringLiteral("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'")).toInt(), kSchemaVersion);
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ix_receptionvisitor_lastname'")).toInt(), 1);
    // The clerk's copy itself stays as it was.
    QCOMPARE(CheckSqliteBackup(copyFile), 0);
    QFile::remove(kept);
}

void TestBackup::copyOfAnotherPageSizeIsRestored()
{
    EMBEDDED_FILE_ONLY();
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    const QString copyFile = m_folder.filePath(QStringLiteral("pages-8192.db"));
    QString backedUp, kept;
    DB_VERIFY(BackupDatabase(db.connection(), copyFile));
    DB_VERIFY(backedUp = allRows(db.connection()));
    {
        // As another tool may have written it.
        TZConnection other;
        other.setUrl(sqliteUrl(copyFile));
        DB_VERIFY(other.Connect());
        // The order matters: SQLite cannot change the page size in WAL mode, so that is left
        // first, and the new size takes effect only when VACUUM rewrites the file.
        DB_VERIFY(other.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        DB_VERIFY(other.exec(QStringLiteral("PRAGMA page_size = 8192")));
        DB_VERIFY(other.exec(QStringLiteral("VACUUM")));
        // SQLite ignores a page size it cannot apply without an error, so this makes sure the copy
        // really differs.
        QCOMPARE(other.scalar(QStringLiteral("PRAGMA page_size")).toInt(), 8192);
    }
    // Gives the restore something to undo; without these rows the comparison would pass even if
    // nothing had been restored.
    DB_VERIFY(addDocuments(db.connection(), 3, 700));
    DB_VERIFY(kept = RestoreSqliteDatabase(db.connection(), copyFile));
    QCOMPARE(allRows(db.connection()), backedUp);
    QFile::remove(kept);
}

void TestBackup::refusedCopyReplacesNothing_data()
{
    // Each row names a way to spoil a good backup and a piece of the message the clerk must see.
    // The pieces differ by cause, except that a text file and an empty one are both simply no
    // SQLite database.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << "truncated" << "nepotpuna";
    QTest::newRow("damaged page") << "damaged" << "oštećena";
    QTest::newRow("text file") << "text" << "nije SQLite baza";
    QTest::newRow("empty file") << "empty" << "nije SQLite baza";
    QTest::newRow("another program's database") << "foreign" << "nije kopija baze recepcije";
    QTest::newRow("no version mark") << "unversioned" << "nema oznaku verzije";
    QTest::newRow("newer version") << "newer" << "novije verzije programa";
    QTest::newRow("missing file") << "missing" << "ne postoji";
}

void TestBackup::refusedCopyReplacesNothing()
{
    EMBEDDED_FILE_ONLY();
    QFETCH(QString, kind);
    QFETCH(QString, message);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    const QString bad = m_folder.filePath(QStringLiteral("bad-%1.db").arg(kind));
    QFile::remove(bad);
    // Starts from a real backup, so that each case is refused for its own defect only.
    DB_VERIFY(BackupDatabase(db.connection(), bad));
    QFile file(bad);
    const QByteArray whole = [&] { file.open(QIODevice::ReadOnly); const QByteArray b = file.readAll(); file.close(); return b; }();
    // A QVERIFY that fails in here leaves only the lambda; the test function itself goes on.
    const auto write = [&](const QByteArray &bytes) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
    };
    if (kind == QLatin1String("truncated")) {
        write(whole.left(whole.size() / 2));
    } else if (kind == QLatin1String("damaged")) {
        QByteArray broken = whole;
        // Overwrites bytes 4096 to 8191. The SQLite header lies in the first 100 bytes and stays
        // intact, so the file still passes for a database and the damage shows only when its
        // contents are checked.
        broken.replace(4096, 4096, QByteArray(4096, '\xff'));
        write(broken);
    } else if (kind == QLatin1String("text")) {
        write("Ovo nije baza.\n");
    } else if (kind == QLatin1String("empty")) {
        write({});
    } else if (kind == QLatin1String("missing")) {
        QFile::remove(bad);
    } else {
        // With the file gone, Connect() starts a new, empty database, which then gets a table that
        // has nothing to do with the reception.
        if (kind == QLatin1String("foreign"))
            QFile::remove(bad);
        // Lives only in this branch, so the connection is closed before the file's bytes are
        // recorded below.
        TZConnection other;
        other.setUrl(sqliteUrl(bad));
        DB_VERIFY(other.Connect());
        if (kind == QLatin1String("foreign"))
            DB_VERIFY(other.exec(QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)")));
        else if (kind == QLatin1String("unversioned"))
            DB_VERIFY(other.exec(QStringLiteral("DELETE FROM settings")));
        else
            DB_VERIFY(other.exec(QStringLiteral("UPDATE settings SET value = ? WHERE section = 'Schema' AND name = 'Version'"),
                                 {QString::number(kSchemaVersion + 1)}));
    }

    QString before;
    DB_VERIFY(before = allRows(db.connection()));
    const QDir folder = QFileInfo(SqliteDatabaseFile(db.connection())).dir();
    // Hidden files are included, so a forgotten working file or a replaced database would show up
    // in the comparison after the refusal.
    const QStringList filesBefore = folder.entryList(QDir::Files | QDir::Hidden);
    // Taken after the spoiling, so the final comparison shows whether checking and restoring left
    // the file alone. A missing file gives an empty array and is not compared.
    const QByteArray badBytes = [&] { QFile f(bad); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();

    try {
        CheckSqliteBackup(bad);
        QFAIL("the check took the copy");
    } catch (const EMError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Tried separately from the check: the restore must refuse for the same reason by itself, even
    // if a caller skips the check.
    try {
        RestoreSqliteDatabase(db.connection(), bad);
        QFAIL("the restore took the copy");
    } catch (const EMError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(db->Connected());
    QCOMPARE(allRows(db.connection()), before);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), filesBefore);
    if (kind != QLatin1String("missing")) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), badBytes);
    }
}

void TestBackup::dumpRestoredWithTheClientReadsTheSame()
{
    SERVER_ONLY();
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    // Quotes of both kinds, a backslash, a leap day and a fraction: values that come back changed
    // if the dump or the client quotes or rounds them differently.
    DB_VERIFY(db->exec(QStringLiteral("UPDATE receptionvisitor SET description = 'back\\\\slash ''quote'' \"double\"', birthdate = '1980-02-29', "
                                      "rebatepercent = 12.5 WHERE receptionvisitorid = 1")));
    const QString dump = m_folder.filePath(QStringLiteral("server.sql"));
    bool done = false;
    DB_VERIFY(done = BackupDatabase(db.connection(), dump));
    QVERIFY(done);
    std::unique_ptr<TZConnection> restored;
    DB_VERIFY(restored = restoreDump(db.connection(), dump, db->database().databaseName() + QStringLiteral("_restored")));

    // Read as the module reads: through its datasets, searches and joins.
    const QStringList queries{
        QStringLiteral("SELECT * FROM receptionvisitor ORDER BY receptionvisitorid"),
        QStringLiteral("SELECT * FROM receptionroom ORDER BY number"),
        QStringLiteral("SELECT lastname FROM receptionvisitor WHERE lastname LIKE 'šo%' OR lastname = 'DORDEVIC'"),
        QStringLiteral("SELECT DISTINCT rd.*, CONCAT(rv.firstname,' ',rv.lastname) AS visitorname FROM receptiondocument AS rd "
                       "LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid ORDER BY rd.receptiondocumentid"),
        QStringLiteral("SELECT rdi.*, CONCAT(rr.number,'') AS ReceptionRoom FROM receptiondocumentitem AS rdi "
                       "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid ORDER BY 1"),
        QStringLiteral("SELECT * FROM settings ORDER BY section, name"),
    };
    for (const QString &sql : queries) {
        // Puts a result into one text, fields split by a bar and rows by a line break, so three
        // fields give "a|b|c" and a new line. The same code reads both databases, so a difference
        // can come only from the data.
        const auto read = [&](TZConnection &c) {
            TZQuery q;
            q.SetConnection(&c);
            q.SetSQL(sql);
            q.Open();
            QString out;
            for (q.First(); !q.Eof(); q.Next())
                for (int i = 0; i < q.FieldCount(); ++i)
                    out += q.Field(i).AsString() + (i + 1 < q.FieldCount() ? QLatin1Char('|') : QLatin1Char('\n'));
            return out;
        };
        QString original, copy;
        DB_VERIFY(original = read(db.connection()));
        DB_VERIFY(copy = read(*restored));
        // Two empty results would be equal too and prove nothing, so each query must find
        // something.
        QVERIFY2(!original.isEmpty(), qPrintable(sql));
        QCOMPARE(copy, original);
    }
    // The restored database keeps its unique keys and key counters.
    DB_VERIFY(restored->exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, 'B7')")));
    // The fixture made three rooms, so a counter carried over correctly gives 4 to the next one.
    QCOMPARE(restored->lastInsertId(), qint64(4));
    // Differs from the fixture's "A1" only in case. The refusal shows that both the unique key and
    // the case-insensitive collation came through.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, restored->exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (1, 'a1')")));
    DB_VERIFY(db->exec(QStringLiteral("DROP DATABASE `%1`").arg(restored->database().databaseName())));
}

void TestBackup::dumpWithoutToolsSaysWhatToDo()
{
    SERVER_ONLY();
    OPEN_TEST_DATABASE(db);
    const QString target = m_folder.filePath(QStringLiteral("no-tools.sql"));
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole search path hides every dump tool that may be installed.
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    QString message;
    try {
        BackupDatabase(db.connection(), target);
    } catch (const EMError &e) {
        message = e.message();
    }
    // Put back before the checks, because a failing one returns and would leave the later tests
    // without their tools. If nothing was thrown, the message is empty and the first check fails.
    qputenv("PATH", path);
    QVERIFY2(message.contains(QLatin1String("mariadb-dump")) && message.contains(QLatin1String("mariadb-client")), qPrintable(message));
    // Neither the target nor its unfinished form may be there, since either could be taken for a
    // backup.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
}

void TestBackup::dumpPasswordNeverOnTheCommandLine()
{
    SERVER_ONLY();
    OPEN_TEST_DATABASE(db);
    // A stand-in mariadb-dump that records what it was given.
    QTemporaryDir bin;
    // Common start of four file names: .args, .env, .mode and .cnf, which the script fills and the
    // checks below read.
    const QString log = bin.filePath(QStringLiteral("log"));
    QFile script(bin.filePath(QStringLiteral("mariadb-dump")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Mode and content of the option file are noted while the tool runs, since the file need not
    // outlive the call. "${a#*=}" cuts an argument after its first equals sign, leaving the path.
    // Writing one line to the result file makes the run look like a successful dump.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > '%1.args'\n"
                                "env > '%1.env'\n"
                                "for a; do case $a in\n"
                                "  --defaults-extra-file=*) f=${a#*=}; stat -c %a \"$f\" > '%1.mode'; cat \"$f\" > '%1.cnf';;\n"
                                "  --result-file=*) r=${a#*=};;\n"
                                "esac; done\n"
                                "echo '-- dump' > \"$r\"\n")
                     .arg(log)
                     .toUtf8());
    // Closed before it is run: this writes out the buffer, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The value is Taj"na\lo zinka: a quote, a backslash and a space, each of which an option file
    // would misread if left bare.
    const QString secret = QStringLiteral("Taj\"na\\lo zinka");
    const QString previousPassword = db->password();
    db->setPassword(secret);
    const QByteArray path = qgetenv("PATH");
    // The script's folder goes in front so that it is found first; the rest stays because the
    // script itself needs env, stat and cat.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    const QString target = m_folder.filePath(QStringLiteral("password.sql"));
    bool done = false;
    try {
        done = BackupDatabase(db.connection(), target);
    } catch (const EMError &e) {
        // QFAIL returns from the test, so the path has to be put back before it.
        qputenv("PATH", path);
        QFAIL(qPrintable(e.message()));
    }
    qputenv("PATH", path);
    db->setPassword(previousPassword);
    QVERIFY(done);
    const auto read = [](const QString &file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    const QString arguments = read(log + QStringLiteral(".args"));
    QVERIFY(arguments.contains(QLatin1String("--single-transaction")));
    QVERIFY(arguments.contains(db->database().databaseName()));
    // Only the letters before the first special character are searched, so the password is found
    // even if it was escaped in some way.
    QVERIFY2(!arguments.contains(QLatin1String("Taj")), qPrintable(arguments));
    QVERIFY(!read(log + QStringLiteral(".env")).contains(QLatin1String("Taj")));
    // Owner may read and write, nobody else anything.
    QCOMPARE(read(log + QStringLiteral(".mode")).trimmed(), QStringLiteral("600"));
    // Within the quotes the quote becomes \" and the backslash \\, while the space stays as it is.
    QCOMPARE(read(log + QStringLiteral(".cnf")), QStringLiteral("[client]\npassword=\"Taj\\\"na\\\\lo zinka\"\n"));
    QCOMPARE(read(target), QStringLiteral("-- dump\n"));
}

void TestBackup::dumpLogsInWithTheConnectionsPassword()
{
    SERVER_ONLY();
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    // Quotes, a backslash and a space: what the option file must carry unchanged to the real tool.
    const QString secret = QStringLiteral("Ta\"j'na\\ lo zinka");
    // Built from the test database's name, which ties the account to the database it is granted.
    const QString user = QStringLiteral("bk_") + db->database().databaseName();
    try {
        db->exec(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'").arg(user, QString(secret).replace("'", "''")));
        db->exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'localhost'").arg(db->database().databaseName(), user));
    } catch (const EDatabaseError &e) {
        QSKIP(qPrintable(QStringLiteral("the test server's user may not create users: ") + e.message()));
    }
    const QString url = db->url();
    const int scheme = url.indexOf(QLatin1String("://")) + 3;
    TZConnection clerk;
    clerk.setUrl(url.left(scheme) + user + url.mid(url.indexOf(QLatin1Char('@'), scheme)));
    clerk.setPassword(secret);
    const QString target = m_folder.filePath(QStringLiteral("clerk.sql"));
    bool done = false;
    QString failure;
    // Any failure is only noted here, so that the account is dropped before the first check can
    // end the test.
    try {
        clerk.Connect();
        done = BackupDatabase(clerk, target);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    clerk.Disconnect();
    DB_VERIFY(db->exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user)));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(done);
    QFile dump(target);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    QVERIFY(text.contains(QLatin1String("CREATE TABLE `receptionvisitor`")));
    QVERIFY(text.contains(QStringLiteral("Šobić")));
    // The password's ending has no special characters, so it would be found in the dump however
    // the rest was escaped.
    QVERIFY(!text.contains(QLatin1String("lo zinka")));
}

namespace {

// The umask for one test; the one before comes back at the end.
class Umask {
public:
    // umask() sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so files made by the libraries follow it too.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    // A copy would put the mask back a second time, possibly too early.
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_saved;
};

// There, and nothing for the group or others.
bool notForOthers(const QString &path)
{
    // In Qt's permission bits 0x0070 stands for the group and 0x0007 for others; the owner's bits
    // lie above the mask. A file of mode 644 leaves 0x0044 and fails. A missing file fails as
    // well, so a wrong path cannot pass.
    return QFileInfo::exists(path) && (QFileInfo(path).permissions() & 0x0077) == 0;
}

} // namespace

// Under the usual umask 022 new files are readable by every user of the machine; the database,
// its journals and backups hold guest data and password hashes.
void TestBackup::filesArePrivateWhateverTheUmask()
{
    // Comes before the database is opened, so the files are created under this mask.
    const Umask umask(022);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(fillFixture(db.connection()));
    if (!db.isMariaDB()) {
        const QString live = SqliteDatabaseFile(db.connection());
        // The empty suffix is the database itself; the other two are the files SQLite keeps beside
        // it in WAL mode while a connection is open.
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY2(notForOthers(live + QLatin1String(suffix)), suffix);
        // without WAL, the rollback journal of a unit of work
        DB_VERIFY(db->exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        // In this mode the journal exists only while a transaction is writing, so it has to be
        // looked at between the insert and Commit().
        DB_VERIFY({
            TTransaction tx(db.connection());
            addDocuments(db.connection(), 1, 900);
            QVERIFY(notForOthers(live + QStringLiteral("-journal")));
            tx.Commit();
        });
        // a file an older version made readable by all is closed to them once opened
        const QString older = m_folder.filePath(QStringLiteral("older.db"));
        QFile file(older);
        // An empty file is enough, as SQLite opens it as a database without tables.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Sets mode 644 outright, so the result does not depend on the mask.
        QVERIFY(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ReadOther));
        TZConnection opened;
        opened.setUrl(sqliteUrl(older));
        DB_VERIFY(opened.Connect());
        QVERIFY(notForOthers(older));
    }
    // Neither folder level exists yet, so the backup has to create them, and the last one must be
    // closed to others like the file in it.
    const QString folder = m_folder.filePath(QStringLiteral("private-%1/backups").arg(db.backend()));
    const QString target = folder + (db.isMariaDB() ? QStringLiteral("/copy.sql") : QStringLiteral("/copy.db"));
    DB_VERIFY(QVERIFY(BackupDatabase(db.connection(), target)));
    QVERIFY(notForOthers(target));
    QVERIFY(notForOthers(folder));
    // Without the execute bit the owner could not enter the folder, so taking away too much is
    // caught as well.
    QVERIFY(QFileInfo(folder).permissions() & QFileDevice::ExeOwner);
}

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
