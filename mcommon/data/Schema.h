#pragma once
// The database the product works on, for MariaDB and SQLite alike. The shared layer keeps its
// own tables (users, settings) and the version of the whole; each module registers its part
// (tables, indexes, indexes an earlier version made, demo rows) when it starts, so a module
// never edits the shared layer to get a table.

#include <span>

#include <QString>
#include <QStringList>

#include <vector>

class TZConnection;

// 6: the users' role; 7: SQLite text indexes in the server's order; 8: SQLite dates as text,
// the modules' triggers
constexpr int kSchemaVersion = 8;

// One description of each table; the dialects differ only in how a type is spelled.
struct TSchemaColumn {
    const char *name;
    const char *type; // key, bigint, int, text:N, longtext, double, datetime, date
    const char *extra = "";
};

struct TSchemaTable {
    const char *name;
    std::span<const TSchemaColumn> columns;
    std::span<const char *const> constraints = {};
    // The schema writes this table's rows itself (a new database has them): they are no
    // user's data, and a move replaces them with the source's.
    bool schemaRows = false;
};

struct TSchemaIndex {
    const char *name;
    const char *table;
    const char *columns;
    bool unique;
};

// An index an earlier version made that a wider one now covers: dropped where it is found.
struct TSchemaDroppedIndex {
    const char *name;
    const char *table;
};

// A trigger that keeps a module's derived rows up to date whatever stores the rows it watches
// (the forms, a copy, a move, an import): the whole CREATE TRIGGER IF NOT EXISTS statement in
// each dialect.
struct TSchemaTrigger {
    const char *name;
    const char *table;
    const char *sqlite;
    const char *mariadb;
};

// A module's part of the database.
struct TModuleSchema {
    const char *name;
    std::span<const TSchemaTable> tables;
    std::span<const TSchemaIndex> indexes;
    std::span<const TSchemaDroppedIndex> droppedIndexes = {};
    // Fills a database that holds none of the module's rows with a sample; true when it did.
    bool (*fillDemo)(TZConnection &connection) = nullptr;
    std::span<const TSchemaTrigger> triggers = {};
    // After ensureSchema made any of the triggers (true): brings their rows up to date with the
    // rows stored before them. When the server refused one (false: MariaDB without the TRIGGER
    // right), the module is to stop relying on them.
    void (*triggersMade)(TZConnection &connection, bool made) = nullptr;
};

// The module's part from now on, in this process; registering a name again replaces it. The
// schema must outlive the program's use of databases (a module's constant data does).
void RegisterSchema(const TModuleSchema &schema);

// Creates every table, index and trigger that is missing, the shared layer's and every
// registered module's, drops what they no longer need, rebuilds a SQLite table whose date
// columns an earlier version declared with numeric affinity, and records the schema version
// in the settings table, upgrading a stored file of an earlier version. Safe to run again on a
// database that has them: a module registered later gets its tables by a second run. Not
// inside a unit of work (a rebuild turns SQLite's foreign keys off around its own).
void ensureSchema(TZConnection &connection);

// Each registered module's demo rows, in one database; true when any module filled its part.
bool FillDemoData(TZConnection &connection);

// A table as the schema declares it: its columns in order, each with its type (key, bigint,
// int, text:N, longtext, double, datetime, date).
struct TSchemaTableLayout {
    QString name;
    QStringList columns;
    QStringList types;
    bool schemaRows = false;
};
// Every table ensureSchema makes, the shared layer's and the modules', each table after the
// tables its foreign keys name.
std::vector<TSchemaTableLayout> SchemaTables();
