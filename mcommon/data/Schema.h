#pragma once
// The database the product works on, for MariaDB and SQLite alike.

class TZConnection;

constexpr int kSchemaVersion = 7; // 6: the users' role; 7: SQLite text indexes in the server's order

// Creates every table and index that is missing and records the schema version in the
// settings table. Safe to run again on a database that has them.
void ensureSchema(TZConnection &connection);
