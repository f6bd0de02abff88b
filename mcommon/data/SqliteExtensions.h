#pragma once
// What SQLite needs to answer the module's MySQL-dialect statements as MariaDB does.

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Case- and accent-insensitive form of a text, as MariaDB's utf8mb4_unicode_ci compares it,
// trailing blanks dropped (pad space).
QString foldForComparison(const QString &text);

// LIKE with % and _ and an optional escape character, each character compared by its folded
// weight; trailing blanks count, as they do in the server's LIKE. Linear in the text.
bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape = QChar());

// Registers on the connection: CONCAT (NULL when any argument is NULL), a Unicode-aware
// case-insensitive like(), and the collation UNICODE_CI used by every text column.
// The program calls it on its connections, the loadable extension on the loading client's.
bool registerSqliteExtensions(QSqlDatabase &db);
bool registerSqliteExtensions(sqlite3 *db);

// The sqlite3 handle under a QSQLITE connection, or null for another driver or a closed one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
