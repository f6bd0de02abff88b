#include "Schema.h"

#include "TZConnection.h"

#include <QStringList>

#include <utility>

namespace {

// One description of each table; the dialects differ only in how a type is spelled.
struct Column {
    const char *name;
    const char *type; // key, bigint, int, text:N, longtext, double, datetime, date
    const char *extra = "";
};

struct Table {
    const char *name;
    std::initializer_list<Column> columns;
    std::initializer_list<const char *> constraints;
};

const Table kTables[] = {
    {"user",
     {{"userid", "key"},
      {"username", "text:50"},
      {"firstname", "text:50"},
      {"lastname", "text:50"},
      {"passwordhash", "text:255"},
      {"active", "int", "NOT NULL DEFAULT 1"},
      {"role", "int", "NOT NULL DEFAULT 0"}},
     {}},
    {"settings",
     {{"section", "text:100", "NOT NULL"}, {"name", "text:100", "NOT NULL"}, {"value", "longtext"}},
     {"PRIMARY KEY (section, name)"}},
    {"receptionvisitor",
     {{"receptionvisitorid", "key"},
      {"firstname", "text:50", "NOT NULL"},
      {"lastname", "text:50", "NOT NULL"},
      {"organizationname", "text:100"},
      {"address", "text:200"},
      {"city", "text:50"},
      {"description", "text:200"},
      {"fax", "text:100"},
      {"phone", "text:100"},
      {"zip", "text:20"},
      {"personalcode", "text:30"},
      {"email", "text:100"},
      {"birthdate", "date"},
      {"birthcity", "text:50"},
      {"birthcountry", "text:50"},
      {"citizenship", "text:50"},
      {"traveldocumenttype", "text:30"},
      {"traveldocumentnumber", "text:30"},
      {"traveldocumentdate", "date"},
      {"approvedstaydate", "date"},
      {"rebatepercent", "double", "NOT NULL DEFAULT 0"},
      {"userid", "bigint"}},
     {}},
    {"receptionroom",
     {{"receptionroomid", "key"},
      {"floor", "int", "NOT NULL"},
      {"number", "text:30", "NOT NULL"},
      {"description", "text:255"},
      {"defaultcapacity", "int", "NOT NULL DEFAULT 1"},
      {"maxcapacity", "int", "NOT NULL DEFAULT 1"},
      {"roomsnumber", "int", "NOT NULL DEFAULT 1"}},
     {}},
    {"receptiondocument",
     {{"receptiondocumentid", "key"},
      {"number", "text:30", "NOT NULL"},
      {"comment", "text:255"},
      {"userid", "bigint"},
      {"receptiondocumenttype", "text:1", "NOT NULL"},
      {"receptionvisitorid", "bigint"},
      {"arrivaldate", "datetime", "NOT NULL"},
      {"departuredate", "datetime", "NOT NULL"}},
     // A guest with stays on record is history: the database refuses to delete them.
     {"FOREIGN KEY (receptionvisitorid) REFERENCES receptionvisitor (receptionvisitorid) ON DELETE RESTRICT"}},
    {"receptiondocumentitem",
     {{"receptiondocumentitemid", "key"}, {"receptiondocumentid", "bigint", "NOT NULL"}, {"receptionroomid", "bigint", "NOT NULL"}},
     // The list deletes a document's row alone; its rooms go with it rather than linger.
     {"FOREIGN KEY (receptiondocumentid) REFERENCES receptiondocument (receptiondocumentid) ON DELETE CASCADE",
      "FOREIGN KEY (receptionroomid) REFERENCES receptionroom (receptionroomid) ON DELETE RESTRICT"}},
    {"receptionroomattribute",
     {{"receptionroomattributeid", "key"},
      {"receptionroomid", "bigint", "NOT NULL"},
      {"roomattribute", "text:50", "NOT NULL"},
      {"roomattributevalue", "text:100", "NOT NULL"}},
     {"FOREIGN KEY (receptionroomid) REFERENCES receptionroom (receptionroomid) ON DELETE CASCADE"}},
    {"receptionroomprice",
     {{"receptionroompriceid", "key"},
      {"receptionroomid", "bigint", "NOT NULL"},
      {"personsnumber", "bigint", "NOT NULL"},
      {"price", "double", "NOT NULL"},
      {"taxid", "bigint"}},
     {"FOREIGN KEY (receptionroomid) REFERENCES receptionroom (receptionroomid) ON DELETE CASCADE"}},
    // Bookings between desks: a booking writes the row of each room it checks (and of the
    // document type it numbers) before it counts, so two desks booking one room take turns.
    // A write, not a locking read, so that it also holds across the nodes of a cluster.
    {"receptionroomlock",
     {{"receptionroomid", "bigint", "NOT NULL"}, {"lockcount", "bigint", "NOT NULL DEFAULT 0"}},
     {"PRIMARY KEY (receptionroomid)"}},
    {"receptionnumberlock",
     {{"receptiondocumenttype", "text:1", "NOT NULL"}, {"lockcount", "bigint", "NOT NULL DEFAULT 0"}},
     {"PRIMARY KEY (receptiondocumenttype)"}},
};

struct Index {
    const char *name;
    const char *table;
    const char *columns;
    bool unique;
};

const Index kIndexes[] = {
    {"ux_user_username", "user", "username", true},
    {"ux_receptionroom_number", "receptionroom", "number", true},
    // Validation gives the clerk the message; these close the race between two desks.
    {"ux_receptiondocument_type_number", "receptiondocument", "receptiondocumenttype, number", true},
    {"ix_receptiondocument_type_arrival", "receptiondocument", "receptiondocumenttype, arrivaldate", false},
    {"ix_receptiondocument_departure", "receptiondocument", "departuredate", false},
    // The list's day and week filters, the search panel and the schedule ask for an arrival or
    // a departure in a period: with one index on each, both databases read two index ranges
    // instead of every document.
    {"ix_receptiondocument_arrival", "receptiondocument", "arrivaldate", false},
    // The availability check starts from the documents of its type still there at its period's
    // start; the arrival in the index decides the rest without reading the rows.
    {"ix_receptiondocument_type_departure_arrival", "receptiondocument", "receptiondocumenttype, departuredate, arrivaldate", false},
    // A visitor's documents, by arrival: a search by names and an arrival from starts from the
    // visitors and reads only their documents since that day, not every stay they ever had.
    {"ix_receptiondocument_visitor_arrival", "receptiondocument", "receptionvisitorid, arrivaldate", false},
    // ... and then finds the room among each document's rows from the index alone.
    {"ix_receptiondocumentitem_document_room", "receptiondocumentitem", "receptiondocumentid, receptionroomid", false},
    // A room's rows: what refuses deleting a booked room (and MariaDB's foreign key) reads.
    {"ix_receptiondocumentitem_room_document", "receptiondocumentitem", "receptionroomid, receptiondocumentid", false},
    {"ix_receptionroomattribute_room", "receptionroomattribute", "receptionroomid", false},
    {"ix_receptionroomprice_room", "receptionroomprice", "receptionroomid", false},
    {"ix_receptionvisitor_lastname", "receptionvisitor", "lastname, firstname", false},
};

// Indexes an earlier version made that a wider one now covers.
const std::pair<const char *, const char *> kDroppedIndexes[] = {
    {"ix_receptiondocumentitem_document", "receptiondocumentitem"},
    {"ix_receptiondocument_visitor", "receptiondocument"},
};

QString typeText(const QString &type, TDialect dialect)
{
    const bool lite = dialect == TDialect::SQLite;
    if (type == QLatin1String("key"))
        return lite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                    : QStringLiteral("BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    if (type == QLatin1String("bigint"))
        return QStringLiteral("BIGINT");
    if (type == QLatin1String("int"))
        return QStringLiteral("INT");
    if (type == QLatin1String("double"))
        return QStringLiteral("DOUBLE");
    if (type == QLatin1String("datetime"))
        return QStringLiteral("DATETIME");
    if (type == QLatin1String("date"))
        return QStringLiteral("DATE");
    if (type == QLatin1String("longtext"))
        return lite ? QStringLiteral("TEXT COLLATE UNICODE_CI") : QStringLiteral("LONGTEXT");
    // text:N; SQLite compares text as MariaDB's unicode_ci does
    const QString size = type.section(QLatin1Char(':'), 1);
    return lite ? QStringLiteral("VARCHAR(%1) COLLATE UNICODE_CI").arg(size) : QStringLiteral("VARCHAR(%1)").arg(size);
}

QString createTable(const Table &t, TDialect dialect)
{
    QStringList parts;
    for (const Column &c : t.columns) {
        QString line = QStringLiteral("%1 %2").arg(QLatin1String(c.name), typeText(QLatin1String(c.type), dialect));
        if (*c.extra)
            line += QLatin1Char(' ') + QLatin1String(c.extra);
        parts << line;
    }
    for (const char *c : t.constraints)
        parts << QLatin1String(c);
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n)")
                      .arg(QLatin1String(t.name), parts.join(QStringLiteral(",\n  ")));
    if (dialect == TDialect::MySQL)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    return sql;
}

} // namespace

void ensureSchema(TZConnection &connection)
{
    for (const Table &t : kTables)
        connection.exec(createTable(t, connection.dialect()));
    // Before version 6 users had no role and every user could do everything: they stay
    // administrators, the column's default (recepcioner) is for the users added later.
    connection.forgetTableInfo();
    if (!connection.tableInfo(QStringLiteral("user")).hasColumn(QStringLiteral("role"))) {
        connection.exec(QStringLiteral("ALTER TABLE user ADD COLUMN role INT NOT NULL DEFAULT 0"));
        connection.exec(QStringLiteral("UPDATE user SET role = 2"));
    }
    for (const Index &i : kIndexes)
        connection.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                            .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name),
                                 QLatin1String(i.table), QLatin1String(i.columns)));
    for (const auto &[name, table] : kDroppedIndexes)
        connection.exec(connection.dialect() == TDialect::SQLite
                            ? QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name))
                            : QStringLiteral("DROP INDEX IF EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(table)));
    const QVariantList key{QStringLiteral("Schema"), QStringLiteral("Version")};
    const QVariant stored = connection.scalar(QStringLiteral("SELECT value FROM settings WHERE section = ? AND name = ?"), key);
    if (!stored.isValid())
        connection.exec(QStringLiteral("INSERT INTO settings (section, name, value) VALUES (?, ?, ?)"),
                        key + QVariantList{QString::number(kSchemaVersion)});
    else if (stored.toInt() < kSchemaVersion) {
        // Before version 4 the settings value held 64 KB on MariaDB (TEXT), unlimited on SQLite.
        if (stored.toInt() < 4 && connection.dialect() == TDialect::MySQL)
            connection.exec(QStringLiteral("ALTER TABLE settings MODIFY value LONGTEXT"));
        // Before version 7 a SQLite file may hold text indexes sorted by an earlier UNICODE_CI
        // (before 5 case only, no accents; before 7 folded text by code point, Đ after Z): a
        // search through them misses rows, a unique key lets a double in. Sorted again by
        // today's collation, they answer as the tables do.
        if (stored.toInt() < 7 && connection.dialect() == TDialect::SQLite)
            connection.exec(QStringLiteral("REINDEX UNICODE_CI"));
        connection.exec(QStringLiteral("UPDATE settings SET value = ? WHERE section = ? AND name = ?"),
                        QVariantList{QString::number(kSchemaVersion)} + key);
    }
    connection.forgetTableInfo();
}

std::vector<TSchemaTableLayout> SchemaTables()
{
    std::vector<TSchemaTableLayout> tables;
    for (const Table &t : kTables) {
        TSchemaTableLayout layout{QLatin1String(t.name), {}, {}};
        for (const Column &c : t.columns) {
            layout.columns << QLatin1String(c.name);
            layout.types << QLatin1String(c.type);
        }
        tables.push_back(std::move(layout));
    }
    return tables;
}
