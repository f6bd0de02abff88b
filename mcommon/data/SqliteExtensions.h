#pragma once
// What SQLite needs to answer the module's MySQL-dialect statements as MariaDB does.

#include <QSqlDatabase>
#include <QString>

// Case- and accent-insensitive form of a text, as MariaDB's unicode_ci collation compares it.
QString foldForComparison(const QString &text);

// LIKE with % and _, an optional escape character, compared on folded text.
bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape = QChar());

// Registers on the connection: CONCAT (NULL when any argument is NULL), a Unicode-aware
// case-insensitive like(), and the collation UNICODE_CI used by every text column.
bool registerSqliteExtensions(QSqlDatabase &db);
