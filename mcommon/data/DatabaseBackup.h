#pragma once
// Backing up and restoring the hotel's data from the program: SQLite's online backup for the
// embedded file, mariadb-dump for a server. Failures are EMError exceptions fit to show.

#include <QString>
#include <QtGlobal>

#include <functional>

class TZConnection;

// Called after each step of a copy: pages copied of the total for SQLite, bytes written and 0
// (size unknown ahead) for a dump. Returning false stops the copy; nothing is left behind.
using TBackupProgress = std::function<bool(qint64 done, qint64 total)>;

// A consistent copy of the connection's database in target, taken while this and other
// connections keep working: SQLite's online backup in steps of pagesPerStep pages, or
// mariadb-dump --single-transaction. The copy is written beside target and renamed once whole.
// Returns false when progress stopped it.
bool BackupDatabase(TZConnection &connection, const QString &target, const TBackupProgress &progress = {},
                    int pagesPerStep = 256);

// Where a backup goes unless the clerk chooses otherwise: a dated name in backups/ of the
// embedded file's folder, or of dataFolder for a server database (a dump, .sql).
QString DefaultBackupPath(TZConnection &connection, const QString &dataFolder);

// Checks that file is a whole copy of this program's SQLite database that this version can
// open; returns its schema version, or throws with the reason it is refused.
int CheckSqliteBackup(const QString &file);

// The dated name under which a restore keeps the embedded file it replaces.
QString ReplacedDatabasePath(TZConnection &connection);

// Makes the copy in file the connection's embedded database: the copy is checked, an older one
// brought up to date, the current database kept at keepAs (a ReplacedDatabasePath() the clerk was
// shown; a fresh one when empty or taken meanwhile), returned, and the connection reopened on the
// restored data. Throws, with nothing replaced, when it is refused.
QString RestoreSqliteDatabase(TZConnection &connection, const QString &file, const TBackupProgress &progress = {},
                              const QString &keepAs = {});

// The embedded file behind a SQLite connection; empty for a server or an in-memory database.
QString SqliteDatabaseFile(TZConnection &connection);
