#pragma once
// Reading SQL text the way the server does: quoted literals, quoted names and comments are not
// code, so a ':name' or a 'where' inside them means nothing.

#include <QString>
#include <QStringList>

namespace SqlText {

// For each character of sql: true when it is code (outside literals and comments).
QList<bool> codeMask(const QString &sql);

struct Parameters {
    QString positional;  // the statement with each :name replaced by ?
    QStringList order;   // parameter names in order of appearance (a name may repeat)
    QStringList names;   // distinct names, first appearance first
    QList<qsizetype> places; // where each ? of positional stands, in order
};
Parameters parseParameters(const QString &sql);

// The first table named after the top-level FROM, without quotes; empty when there is none.
QString firstTable(const QString &sql);

// The statement with its top-level WHERE condition replaced. What follows the condition
// (GROUP BY, HAVING, ORDER BY, LIMIT) is kept; an empty condition removes the WHERE clause.
QString changeCondition(const QString &sql, const QString &condition);

// A statement pattern with its %s and %d places filled in order. For values the program itself
// formats (its own dates, integer keys, type codes); text a user typed goes as a bound value.
QString format(const QString &pattern, const QStringList &values);

// Every LIKE the program writes ends with this ESCAPE clause (a backslash), so both databases
// read a pattern alike: the server's LIKE escapes with a backslash by default, SQLite's does not.
QString likeEscapeClause();
// Typed text as a pattern for that LIKE: '%' and '_' keep their meaning, a backslash is itself.
QString likePattern(const QString &typed);

// 'text' with each quote doubled: for values the program itself writes into SQL.
QString quoted(const QString &text);

} // namespace SqlText
