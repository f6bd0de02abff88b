/*
 * Copies a live database into a file and puts such a file back in its place. BackupDatabase takes
 * SQLite through its backup API and a server through an external dump tool; both fill a .part file
 * that gets the target's name only at the end. RestoreSqliteDatabase checks and upgrades a staged
 * copy, saves the current database by the same backup routine, and only then disconnects and
 * overwrites the live file. Refusals travel as EMError, while StagedFile and RawDatabase release
 * files and handles on the way out.
 */
#include "DatabaseBackup.h"

#include "Clock.h"
#include "MErrors.h"
#include "PrivateFiles.h"
#include "Schema.h"
#include "SqliteExtensions.h"
#include "TZConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <sqlite3.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DatabaseBackup", text);
}

QString stamp()
{
    return Now().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// Removes a SQLite file with whatever journal SQLite left beside it.
void removeDatabaseFiles(const QString &path)
{
    // The empty suffix is the database file itself. The journals go too, because SQLite would look
    // for a -wal or -journal by name beside a new file put at the same path. Names that do not
    // exist are simply passed over.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// A plain sqlite3 handle of our own, with the program's functions, closed when it goes.
class RawDatabase {
public:
    RawDatabase(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        // SQLite usually hands back a handle even when opening fails; it holds the message and
        // still has to be closed. Without a handle the text comes from the result code. The
        // destructor does not run for a constructor that throws, so closing happens here.
        if (rc != SQLITE_OK) {
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw EMError(tr("Datoteka \"%1\" ne može da se otvori: %2").arg(QDir::toNativeSeparators(path), reason));
        }
        sqlite3_busy_timeout(m_db, 5000);
        registerSqliteExtensions(m_db);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;
    sqlite3 *handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

// First column of every row of sql; false with the reason when SQLite refuses it.
bool queryColumn(sqlite3 *db, const char *sql, QStringList &rows, QString &reason)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // rc carries the prepare error or the last step's result, so only a read that reached the end
    // counts as success. Rows are appended, which is why callers clear the list before using it
    // again, and a NULL column becomes an empty string.
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE)
        return true;
    reason = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

// The bytes 0x10 0x00 give 0x10 * 256 + 0 = 4096. Up to four bytes fit, and the caller must keep
// the range inside the array.
quint32 bigEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The whole check of a copy that is already a file of our own (never the clerk's original).
int checkCopy(const QString &path, const QString &shownName, bool hasWal)
{
    QFile file(path);
    QByteArray header;
    if (file.open(QIODevice::ReadOnly))
        header = file.read(100);
    // The literal includes its closing NUL, so all 16 bytes of the SQLite signature are compared.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        throw EMError(tr("Datoteka \"%1\" nije kopija baze: to nije SQLite baza.").arg(shownName));
    // The header's page count holds when its "valid for" counter matches the change counter.
    const qint64 pageSize = bigEndian(header, 16, 2) == 1 ? 65536 : bigEndian(header, 16, 2);
    const qint64 pages = bigEndian(header, 28, 4);
    // A stored page size of 1 means 65536, which two bytes cannot hold. With 4096-byte pages and a
    // count of 300, a file under 1,228,800 bytes is cut short. The test is skipped when a WAL came
    // along, since pages counted by the database may still be only in the WAL.
    if (!hasWal && bigEndian(header, 92, 4) == bigEndian(header, 24, 4) && file.size() < pages * pageSize)
        throw EMError(tr("Kopija \"%1\" je nepotpuna (datoteka je skraćena) i ne može da se vrati.").arg(shownName));
    // Closed before SQLite opens the same file: on POSIX, closing any descriptor of a file drops
    // the locks the process holds on it.
    file.close();

    RawDatabase db(path, SQLITE_OPEN_READWRITE);
    QStringList rows;
    QString reason;
    // A sound database answers with the single row "ok"; otherwise the first row names a problem.
    // value(0) is empty for an empty list, so no answer is a refusal too.
    if (!queryColumn(db.handle(), "PRAGMA integrity_check", rows, reason) || rows.value(0) != QLatin1String("ok"))
        throw EMError(tr("Kopija \"%1\" je oštećena i ne može da se vrati: %2")
                          .arg(shownName, reason.isEmpty() ? rows.value(0) : reason));
    rows.clear();
    if (!queryColumn(db.handle(),
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('settings', 'receptiondocument')",
                     rows, reason)
        || rows.size() != 2)
        throw EMError(tr("Datoteka \"%1\" nije kopija baze recepcije.").arg(shownName));
    rows.clear();
    if (!queryColumn(db.handle(), "SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'", rows, reason)
        || rows.isEmpty())
        throw EMError(tr("Datoteka \"%1\" nije kopija baze recepcije: nema oznaku verzije.").arg(shownName));
    bool ok = false;
    const int version = rows.front().toInt(&ok);
    if (!ok)
        throw EMError(tr("Datoteka \"%1\" nije kopija baze recepcije: neispravna oznaka verzije.").arg(shownName));
    // An older version is accepted and returned, and the restore uses the number to decide whether
    // to upgrade the copy.
    if (version > kSchemaVersion)
        throw EMError(tr("Kopija \"%1\" je iz novije verzije programa (verzija baze %2, ovaj program zna najviše %3). "
                         "Nadogradite program pa vratite kopiju.")
                          .arg(shownName)
                          .arg(version)
                          .arg(kSchemaVersion));
    return version;
}

// A private copy of the clerk's file (with its WAL, if one lies beside it) in folder, so
// checking and bringing it up to date never touch the original.
QString stageCopy(const QString &file, const QString &folder)
{
    const QString shownName = QDir::toNativeSeparators(file);
    const QFileInfo info(file);
    if (!info.isFile())
        throw EMError(tr("Datoteka \"%1\" ne postoji.").arg(shownName));
    QTemporaryFile staged(QDir(folder).filePath(QStringLiteral(".vracanje-XXXXXX.db")));
    // The temporary file serves to find a free name. It must not delete the path when it goes out
    // of scope, and it is removed below because QFile::copy refuses to overwrite an existing file.
    staged.setAutoRemove(false);
    if (!staged.open())
        throw EMError(tr("U folderu \"%1\" ne može da se napravi privremena datoteka: %2")
                          .arg(QDir::toNativeSeparators(folder), staged.errorString()));
    const QString path = staged.fileName();
    staged.close();
    QFile::remove(path);
    bool copied = QFile::copy(file, path) && MakeFilePrivate(path);
    // Committed changes may exist only in the WAL. SQLite finds it by name, so it has to be called
    // after the staged file, not after the original.
    if (copied && QFileInfo::exists(file + QStringLiteral("-wal")))
        copied = QFile::copy(file + QStringLiteral("-wal"), path + QStringLiteral("-wal")) && MakeFilePrivate(path + QStringLiteral("-wal"));
    if (!copied) {
        removeDatabaseFiles(path);
        throw EMError(tr("Datoteka \"%1\" ne može da se pročita.").arg(shownName));
    }
    return path;
}

// Owns the database file at path and deletes it with its journals at the end of the scope, also
// when an exception passes. A copy of this object would delete the same files again, so it is
// built in place. After a successful rename nothing is left under the name and the removal does
// nothing.
struct StagedFile {
    QString path;
    ~StagedFile()
    {
        if (!path.isEmpty())
            removeDatabaseFiles(path);
    }
};

void requireSqliteFile(TZConnection &connection, const QString &path)
{
    if (connection.dialect() != TDialect::SQLite || path.isEmpty())
        throw EMError(tr("Vraćanje iz kopije radi za bazu u datoteci; serversku bazu vraća administrator."));
}

bool backupSqlite(TZConnection &connection, const QString &target, const TBackupProgress &progress, int pagesPerStep)
{
    sqlite3 *source = sqliteHandle(connection.database());
    if (!connection.Connected() || !source)
        throw EMError(tr("Veza sa bazom nije otvorena."));
    // The BEGIN further down would fail inside an open transaction, and the closing ROLLBACK must
    // never meet the caller's unfinished work.
    if (connection.InTransaction())
        throw EMError(tr("Rezervna kopija ne može da se napravi usred nezavršenog posla; završite ga pa pokušajte ponovo."));

    const QString part = target + QStringLiteral(".part");
    // Clears what an interrupted earlier run may have left under this name.
    removeDatabaseFiles(part);
    StagedFile cleanup{part};
    if (!CreatePrivateFile(part))
        throw EMError(tr("Kopija ne može da se upiše u \"%1\".").arg(QDir::toNativeSeparators(target)));
    {
        // The enclosing block closes this handle before the file is renamed. BEGIN alone takes no
        // snapshot; the SELECT sent with it is the first read and fixes the moment being copied.
        RawDatabase copy(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // One read transaction on the source for the whole copy: in WAL mode the other
        // connections keep writing, and the copy stays one moment's snapshot instead of
        // starting over after each of their commits.
        if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EMError(tr("Rezervna kopija nije uspela: %1").arg(QString::fromUtf8(sqlite3_errmsg(source))));
        // Ends the read transaction on every way out of the block, so the connection is usable
        // again after a stop or an error.
        struct EndRead {
            sqlite3 *db;
            ~EndRead() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
        } endRead{source};

        sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source, "main");
        if (!backup)
            throw EMError(tr("Rezervna kopija nije uspela: %1").arg(copy.error()));
        int rc = SQLITE_OK;
        bool stopped = false;
        while (true) {
            // Zero or a negative pagesPerStep copies everything in one step. With 1000 pages and
            // 256 a step, progress hears 256, 512, 768 and 1000, and the fourth step returns
            // SQLITE_DONE. Busy and locked are worth another try after 20 ms; other errors end the
            // loop. Progress is asked during those waits as well, so a blocked copy can still be
            // stopped.
            rc = sqlite3_backup_step(backup, pagesPerStep > 0 ? pagesPerStep : -1);
            if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            const int total = sqlite3_backup_pagecount(backup);
            if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
                stopped = true;
                break;
            }
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_OK)
                sqlite3_sleep(20);
        }
        // Runs for a stopped or failed copy too, since it frees the backup object and lets both
        // databases go. On a stop, cleanup then deletes the .part file.
        const int finish = sqlite3_backup_finish(backup);
        if (stopped)
            return false;
        if (rc != SQLITE_DONE || finish != SQLITE_OK)
            throw EMError(tr("Rezervna kopija nije uspela: %1").arg(copy.error()));
        QStringList rows;
        QString reason;
        // quick_check leaves out the comparison of indexes with their tables, which makes it
        // faster than the integrity_check used before a restore.
        if (!queryColumn(copy.handle(), "PRAGMA quick_check", rows, reason) || rows.value(0) != QLatin1String("ok"))
            throw EMError(tr("Rezervna kopija nije uspela: provera kopije javlja \"%1\".").arg(reason.isEmpty() ? rows.value(0) : reason));
    }
    // QFile::rename does not replace an existing file, so the old target goes first, and only now
    // that the new copy has passed its check.
    removeDatabaseFiles(target);
    if (!QFile::rename(part, target))
        throw EMError(tr("Kopija ne može da se upiše u \"%1\".").arg(QDir::toNativeSeparators(target)));
    return true;
}

// An option file value, quoted so that any character of a password survives.
QByteArray optionValue(const QString &value)
{
    QByteArray out = value.toUtf8();
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled as well. The value a\b"c becomes "a\\b\"c".
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

QString findDumpTool()
{
    for (const char *name : {"mariadb-dump", "mysqldump"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool dumpMariaDb(TZConnection &connection, const QString &target, const TBackupProgress &progress)
{
    const QString tool = findDumpTool();
    if (tool.isEmpty())
        throw EMError(tr("Za rezervnu kopiju MariaDB baze potreban je alat mariadb-dump, a on nije instaliran. "
                         "Instalirajte paket mariadb-client (na Debianu: sudo apt install mariadb-client) "
                         "pa pokušajte ponovo."));
    QStringList arguments;
    // The password goes in an option file only we can read, never on the command line.
    QTemporaryDir secretFolder;
    if (!connection.password().isEmpty()) {
        QFile options(secretFolder.filePath(QStringLiteral("client.cnf")));
        // The permissions are narrowed before the password is written. secretFolder lives until
        // the function returns, so the file is there while the tool runs and is deleted
        // afterwards.
        if (!secretFolder.isValid() || !options.open(QIODevice::WriteOnly)
            || !options.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EMError(tr("Rezervna kopija nije uspela: privremena datoteka za prijavu ne može da se napravi."));
        options.write("[client]\npassword=" + optionValue(connection.password()) + '\n');
        options.close();
        // The tool accepts this option only as the first argument, so it is added before the
        // others.
        arguments << QStringLiteral("--defaults-extra-file=") + options.fileName();
    }
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // The tool writes into this file and keeps its mode.
    if (!CreatePrivateFile(part))
        throw EMError(tr("Kopija ne može da se upiše u \"%1\".").arg(QDir::toNativeSeparators(target)));
    arguments << QStringLiteral("--single-transaction") << QStringLiteral("--default-character-set=utf8mb4")
              << QStringLiteral("--routines") << QStringLiteral("--triggers")
              << QStringLiteral("--result-file=") + part;
    // The tool reaches the server as the connection does, TLS and its checks included.
    const TMariaDbAddress address = TMariaDbAddress::parse(connection.url());
    if (!address.user.isEmpty())
        arguments << QStringLiteral("--user=") + address.user;
    // A socket takes the place of host and port. Otherwise connection.node() picks the node, and
    // an index outside the list falls back to the first; the list must not be empty, because
    // first() is evaluated in either case.
    if (!address.socket.isEmpty())
        arguments << QStringLiteral("--socket=") + address.socket;
    else {
        // a cluster's node that the desk is on
        const TMariaDbAddress::Node &node = address.nodes.value(connection.node(), address.nodes.first());
        arguments << QStringLiteral("--host=") + (node.host.isEmpty() ? QStringLiteral("localhost") : node.host);
        if (node.port > 0)
            arguments << QStringLiteral("--port=") + QString::number(node.port);
    }
    using Tls = TMariaDbAddress::Tls;
    if (address.tls != Tls::Off)
        arguments << QStringLiteral("--ssl");
    if (!address.sslCa.isEmpty())
        arguments << QStringLiteral("--ssl-ca=") + address.sslCa;
    if (!address.sslCert.isEmpty())
        arguments << QStringLiteral("--ssl-cert=") + address.sslCert << QStringLiteral("--ssl-key=") + address.sslKey;
    if (address.tls == Tls::VerifyFull)
        arguments << QStringLiteral("--ssl-verify-server-cert");
    // The double dash ends the options, so a database name that begins with a dash is still read
    // as a name.
    arguments << QStringLiteral("--") << address.database;

    QProcess dump;
    // Error output stays on its own channel because it supplies the reason when the tool fails.
    // The dump itself goes to the result file, so standard output can be dropped.
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.setStandardInputFile(QProcess::nullDevice());
    dump.setStandardOutputFile(QProcess::nullDevice());
    dump.start(tool, arguments);
    if (!dump.waitForStarted()) {
        QFile::remove(part);
        throw EMError(tr("Alat \"%1\" ne može da se pokrene: %2").arg(tool, dump.errorString()));
    }
    while (!dump.waitForFinished(100)) {
        // waitForFinished also returns false for a process that has already ended, not just after
        // 100 ms, and without this test the loop could go on forever.
        if (dump.state() == QProcess::NotRunning)
            break;
        if (progress && !progress(QFileInfo(part).size(), 0)) {
            dump.kill();
            // Waits for the killed tool to be gone before its output file is removed.
            dump.waitForFinished();
            QFile::remove(part);
            return false;
        }
    }
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        QFile::remove(part);
        const QString reason = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        throw EMError(tr("Rezervna kopija nije uspela: %1").arg(reason.isEmpty() ? dump.errorString() : reason));
    }
    // The dump is complete here, so the answer to this last report is ignored.
    if (progress)
        progress(QFileInfo(part).size(), 0);
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw EMError(tr("Kopija ne može da se upiše u \"%1\".").arg(QDir::toNativeSeparators(target)));
    }
    return true;
}

} // namespace

QString SqliteDatabaseFile(TZConnection &connection)
{
    if (connection.dialect() != TDialect::SQLite)
        return {};
    const QString name = connection.database().databaseName();
    // An empty name is a temporary database for SQLite, and a file: name is a URI rather than a
    // path, so neither can be treated as a plain file.
    if (name.isEmpty() || name == QLatin1String(":memory:") || name.startsWith(QLatin1String("file:")))
        return {};
    return QFileInfo(name).absoluteFilePath();
}

bool BackupDatabase(TZConnection &connection, const QString &target, const TBackupProgress &progress, int pagesPerStep)
{
    if (target.trimmed().isEmpty())
        throw EMError(tr("Izaberite datoteku rezervne kopije."));
    const QString path = QFileInfo(target).absoluteFilePath();
    const QString live = SqliteDatabaseFile(connection);
    // Compared as files, not as text, so the file system's own rules on upper and lower case
    // apply.
    if (!live.isEmpty() && QFileInfo(path) == QFileInfo(live))
        throw EMError(tr("Kopija ne može da se upiše preko same baze."));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !MakePrivateFolder(folder))
        throw EMError(tr("Folder \"%1\" ne može da se napravi.").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    if (connection.dialect() == TDialect::SQLite)
        return backupSqlite(connection, path, progress, pagesPerStep);
    return dumpMariaDb(connection, path, progress);
}

QString DefaultBackupPath(TZConnection &connection, const QString &dataFolder)
{
    const QString file = SqliteDatabaseFile(connection);
    // /data/hotel.db leads to /data/backups/hotel-, the time stamp and .db. An in-memory database
    // has no file and falls through to the name "reception" in dataFolder.
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        return QDir(info.absolutePath()).filePath(QStringLiteral("backups/%1-%2.db").arg(info.completeBaseName(), stamp()));
    }
    const QString name = connection.dialect() == TDialect::MySQL ? connection.database().databaseName()
                                                                 : QStringLiteral("reception");
    return QDir(dataFolder).filePath(QStringLiteral("backups/%1-%2.%3")
                                         .arg(name, stamp(),
                                              connection.dialect() == TDialect::MySQL ? QStringLiteral("sql")
                                                                                      : QStringLiteral("db")));
}

int CheckSqliteBackup(const QString &file)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EMError(tr("Privremeni folder za proveru kopije ne može da se napravi."));
    // Declared after folder, so the staged files are deleted before the folder itself.
    StagedFile staged{stageCopy(file, folder.path())};
    return checkCopy(staged.path, QDir::toNativeSeparators(file), QFileInfo::exists(file + QStringLiteral("-wal")));
}

QString ReplacedDatabasePath(TZConnection &connection)
{
    const QFileInfo info(SqliteDatabaseFile(connection));
    const QString base = QStringLiteral("%1-zamenjena-%2").arg(info.completeBaseName(), stamp());
    QString path = info.dir().filePath(base + QStringLiteral(".db"));
    // The stamp counts whole seconds, so a second call within one can meet a taken name; it then
    // tries the endings -2, -3 and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = info.dir().filePath(QStringLiteral("%1-%2.db").arg(base).arg(n));
    return path;
}

QString RestoreSqliteDatabase(TZConnection &connection, const QString &file, const TBackupProgress &progress,
                              const QString &keepAs)
{
    const QString live = SqliteDatabaseFile(connection);
    requireSqliteFile(connection, live);
    const QString shownName = QDir::toNativeSeparators(file);
    if (QFileInfo(file) == QFileInfo(live))
        throw EMError(tr("Izabrana datoteka je sama baza koja je u upotrebi."));
    if (connection.InTransaction())
        throw EMError(tr("Kopija ne može da se vrati usred nezavršenog posla; završite ga pa pokušajte ponovo."));

    // Everything that can refuse the copy happens on a private copy, before the database is touched.
    StagedFile staged{stageCopy(file, QFileInfo(live).absolutePath())};
    const int version = checkCopy(staged.path, shownName, QFileInfo::exists(file + QStringLiteral("-wal")));
    // The upgrade runs over a connection of its own on the staged file. It is disconnected before
    // the second check, which treats the result as a database without a WAL, so the size test
    // applies again.
    if (version < kSchemaVersion) {
        TZConnection upgrade;
        upgrade.setUrl(QStringLiteral("sqlite://") + staged.path);
        upgrade.Connect();
        ensureSchema(upgrade);
        upgrade.Disconnect();
        checkCopy(staged.path, shownName, false);
    }

    // A WAL database takes a backup only of its own page size.
    const QString livePageSize = connection.scalar(QStringLiteral("PRAGMA page_size")).toString();
    {
        RawDatabase copy(staged.path, SQLITE_OPEN_READWRITE);
        QStringList rows;
        QString reason;
        if (queryColumn(copy.handle(), "PRAGMA page_size", rows, reason) && rows.value(0) != livePageSize) {
            // SQLite changes the page size of an existing database only during VACUUM and not in
            // WAL mode, so the journal mode is switched first. A copy with 1024-byte pages is
            // rebuilt with 4096 when the live file uses 4096.
            const QByteArray resize = "PRAGMA journal_mode = DELETE; PRAGMA page_size = " + livePageSize.toLatin1() + "; VACUUM;";
            if (sqlite3_exec(copy.handle(), resize.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw EMError(tr("Kopija \"%1\" ne može da se pripremi za vraćanje: %2").arg(shownName, copy.error()));
        }
    }

    const QString kept = keepAs.isEmpty() || QFileInfo::exists(keepAs) ? ReplacedDatabasePath(connection) : keepAs;
    // The current data is saved in full before the live file is touched, so a stop from progress
    // here costs nothing.
    if (!backupSqlite(connection, kept, progress, 256))
        throw EMError(tr("Vraćanje je prekinuto; baza je ostala nepromenjena."));

    // The program's own connection must not hold the file while it is overwritten. Errors from
    // here on are collected in failure instead of leaving the function, so that Connect() below
    // runs for either outcome.
    connection.Disconnect();
    QString failure;
    try {
        RawDatabase source(staged.path, SQLITE_OPEN_READWRITE);
        RawDatabase target(live, SQLITE_OPEN_READWRITE);
        // One step: the database changes from the old data to the copy's in one transaction.
        sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        // A busy database counts as a failure here, with no retry beyond the handle's five-second
        // wait. If the backup cannot start, both results become SQLITE_ERROR, and the reason is
        // read from the target, where SQLite records it.
        const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        const int finish = backup ? sqlite3_backup_finish(backup) : SQLITE_ERROR;
        if (rc != SQLITE_DONE || finish != SQLITE_OK)
            failure = target.error();
    } catch (const EMError &e) {
        failure = e.message();
    }
    connection.Connect(); // on the restored data, or on the old data when the copy failed
    if (!failure.isEmpty()) {
        // The live data did not change, so the saved copy would only duplicate it.
        QFile::remove(kept);
        throw EMError(tr("Vraćanje nije uspelo: %1. Baza je ostala nepromenjena.").arg(failure));
    }
    return kept;
}
