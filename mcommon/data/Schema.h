#pragma once
// The database the product works on, for MariaDB and SQLite alike.

#include <QString>
#include <QStringList>

#include <vector>

class TZConnection;

constexpr int kSchemaVersion = 7; // 6: the users' role; 7: SQLite text indexes in the server's order

// Creates every table and index that is missing and records the schema version in the
// settings table. Safe to run again on a database that has them.
void ensureSchema(TZConnection &connection);

// A table as the schema declares it: its columns in order, each with its type (key, bigint,
// int, text:N, longtext, double, datetime, date).
struct TSchemaTableLayout {
    QString name;
    QStringList columns;
    QStringList types;
};
// Every table ensureSchema makes, the shared layer's and the modules', each table after the
// tables its foreign keys name.
std::vector<TSchemaTableLayout> SchemaTables();
