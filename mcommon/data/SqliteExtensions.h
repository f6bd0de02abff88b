#pragma once
// What SQLite needs to answer the module's MySQL-dialect statements as MariaDB does.

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct sqlite3;

// Case- and accent-insensitive form of a text, as MariaDB's utf8mb4_unicode_ci compares it,
// trailing blanks dropped (pad space).
QString foldForComparison(const QString &text);

// The order of UNICODE_CI: MariaDB's primary weights of the folded text (pad space), then, for
// texts the server weighs alike, their folded forms; 0 exactly when the folded forms are equal.
int collatedCompare(const QString &a, const QString &b);

// LIKE with % and _ and an optional escape character, each character compared by its folded
// weight; trailing blanks count, as they do in the server's LIKE. Linear in the text.
bool sqlLikeMatch(const QString &pattern, const QString &text, QChar escape = QChar());

// Where, under UNICODE_CI, every text lies that "LIKE typed%" (ESCAPE '\\', typed text escaped
// as SqlText::likePattern does) can match: above `from`, below `below`. The literal start of
// typed (before its first % or _) gives the range; none when nothing in it weighs above a
// blank or no text bounds it from above. Such a range lets SQLite read an index, which its
// like() never can.
struct CollatedRange {
    QString from;
    QString below;
};
std::optional<CollatedRange> collatedPrefixRange(const QString &typed);

// Registers on the connection: CONCAT (NULL when any argument is NULL), a Unicode-aware
// case-insensitive like(), and the collation UNICODE_CI used by every text column.
// The program calls it on its connections, the loadable extension on the loading client's.
bool registerSqliteExtensions(QSqlDatabase &db);
bool registerSqliteExtensions(sqlite3 *db);

// The sqlite3 handle under a QSQLITE connection, or null for another driver or a closed one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
