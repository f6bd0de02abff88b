#pragma once
// What SQLite needs to answer the module's MySQL-dialect statements as MariaDB does.

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Case- and accent-insensitive form of a text, as MariaDB's unicode_ci collation compares it.
QString foldForComparison(const QString &text);

// LIKE with % and _, an optional escape character, compared on folded text.
bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape = QChar());

// Registers on the connection: CONCAT (NULL when any argument is NULL), a Unicode-aware
// case-insensitive like(), and the collation UNICODE_CI used by every text column.
// The program calls it on its connections, the loadable extension on the loading client's.
bool registerSqliteExtensions(QSqlDatabase &db);
bool registerSqliteExtensions(sqlite3 *db);

// The sqlite3 handle under a QSQLITE connection, or null for another driver or a closed one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
