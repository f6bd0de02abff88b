#include "Schema.h"

#include "MErrors.h"
#include "MLog.h"
#include "TZConnection.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The shared layer's own tables.
constexpr TSchemaColumn kUserColumns[] = {{"userid", "key"},
                                          {"username", "text:50"},
                                          {"firstname", "text:50"},
                                          {"lastname", "text:50"},
                                          {"passwordhash", "text:255"},
                                          {"active", "int", "NOT NULL DEFAULT 1"},
                                          {"role", "int", "NOT NULL DEFAULT 0"}};
constexpr TSchemaColumn kSettingsColumns[] = {
    {"section", "text:100", "NOT NULL"}, {"name", "text:100", "NOT NULL"}, {"value", "longtext"}};
constexpr const char *kSettingsConstraints[] = {"PRIMARY KEY (section, name)"};
constexpr TSchemaTable kTables[] = {{"user", kUserColumns}, {"settings", kSettingsColumns, kSettingsConstraints}};
constexpr TSchemaIndex kIndexes[] = {{"ux_user_username", "user", "username", true}};
constexpr TModuleSchema kCommonSchema{"mcommon", kTables, kIndexes};

// The modules' parts, in the order they registered; the shared layer's comes first.
std::vector<const TModuleSchema *> &registered()
{
    static std::vector<const TModuleSchema *> schemas{&kCommonSchema};
    return schemas;
}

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
    // SQLite keeps dates as 'yyyy-MM-dd HH:mm:ss' text: declared TEXT, a comparison reads them
    // as they are (DATETIME and DATE give numeric affinity, which tries every value as a number).
    if (type == QLatin1String("datetime"))
        return lite ? QStringLiteral("TEXT") : QStringLiteral("DATETIME");
    if (type == QLatin1String("date"))
        return lite ? QStringLiteral("TEXT") : QStringLiteral("DATE");
    if (type == QLatin1String("longtext"))
        return lite ? QStringLiteral("TEXT COLLATE UNICODE_CI") : QStringLiteral("LONGTEXT");
    // text:N; SQLite compares text as MariaDB's unicode_ci does
    const QString size = type.section(QLatin1Char(':'), 1);
    return lite ? QStringLiteral("VARCHAR(%1) COLLATE UNICODE_CI").arg(size) : QStringLiteral("VARCHAR(%1)").arg(size);
}

QString createTable(const TSchemaTable &t, TDialect dialect, const char *name = nullptr)
{
    QStringList parts;
    for (const TSchemaColumn &c : t.columns) {
        QString line = QStringLiteral("%1 %2").arg(QLatin1String(c.name), typeText(QLatin1String(c.type), dialect));
        if (*c.extra)
            line += QLatin1Char(' ') + QLatin1String(c.extra);
        parts << line;
    }
    for (const char *c : t.constraints)
        parts << QLatin1String(c);
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n)")
                      .arg(QLatin1String(name ? name : t.name), parts.join(QStringLiteral(",\n  ")));
    if (dialect == TDialect::MySQL)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    return sql;
}

// The tables and indexes the database has, by lower-case name. On a Galera cluster every DDL
// statement, "IF NOT EXISTS" too, runs in total order on every node and aborts the other
// sites' transactions on its table: a desk that starts sends only the DDL of what is missing.
struct TExisting {
    QSet<QString> tables, indexes, triggers;
};

TExisting existing(TZConnection &connection)
{
    TExisting found;
    const bool sqlite = connection.dialect() == TDialect::SQLite;
    QSqlQuery q = connection.exec(sqlite ? QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')")
                                         : QStringLiteral("SELECT 'table', TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                                          "UNION ALL SELECT DISTINCT 'index', INDEX_NAME FROM information_schema.STATISTICS "
                                                          "WHERE TABLE_SCHEMA = DATABASE() "
                                                          "UNION ALL SELECT 'trigger', TRIGGER_NAME FROM information_schema.TRIGGERS "
                                                          "WHERE TRIGGER_SCHEMA = DATABASE()"));
    while (q.next()) {
        const QString type = q.value(0).toString();
        (type == QLatin1String("table") ? found.tables : type == QLatin1String("index") ? found.indexes : found.triggers)
            << q.value(1).toString().toLower();
    }
    return found;
}

bool isDate(const TSchemaColumn &c)
{
    return qstrcmp(c.type, "datetime") == 0 || qstrcmp(c.type, "date") == 0;
}

// A SQLite table made before dates were declared TEXT.
bool hasNumericDates(TZConnection &connection, const TSchemaTable &t)
{
    if (std::none_of(t.columns.begin(), t.columns.end(), isDate))
        return false;
    QHash<QString, QString> declared;
    QSqlQuery q = connection.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
    while (q.next())
        declared.insert(q.value(1).toString().toLower(), q.value(2).toString());
    for (const TSchemaColumn &c : t.columns) {
        const auto found = declared.constFind(QLatin1String(c.name));
        if (isDate(c) && found != declared.constEnd() && found->compare(QLatin1String("TEXT"), Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// SQLite changes a column's declared type only by making the table again: a copy under the
// schema's declaration takes every row with its key, the original goes, the copy takes its
// name, and the table's indexes, triggers and AUTOINCREMENT counter come back as they were,
// all in one transaction. The foreign keys are off meanwhile, or dropping the documents
// would delete their rooms' rows.
void rebuildSqliteTable(TZConnection &connection, const TSchemaTable &t)
{
    const QString name = QLatin1String(t.name);
    const QByteArray copyName = QByteArray(t.name) + "_rebuilt";
    connection.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const auto keysBack = qScopeGuard([&connection] {
        try {
            connection.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const EDatabaseError &e) {
            qCWarning(lcDb).noquote() << "schema: foreign keys not turned on again:" << LogDriverText(e.driverMessage());
        }
    });
    if (connection.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0)
        return; // still on: left for a start outside any unit of work
    TTransaction tx(connection);
    QStringList kept;
    QSqlQuery q = connection.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                                                 "AND sql IS NOT NULL"),
                                  {name});
    while (q.next())
        kept << q.value(0).toString();
    const QVariant counter = connection.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});
    QStringList stored;
    q = connection.exec(QStringLiteral("PRAGMA table_info(%1)").arg(name));
    while (q.next())
        stored << q.value(1).toString().toLower();
    QStringList columns;
    for (const TSchemaColumn &c : t.columns)
        if (stored.removeAll(QLatin1String(c.name)) > 0)
            columns << QLatin1String(c.name);
    if (!stored.isEmpty()) {
        // a column the schema does not know would be lost: the table stays, numeric dates and all
        qCWarning(lcDb).noquote() << "schema: table" << name << "not made again, it has columns of its own:"
                                  << stored.join(QStringLiteral(", "));
        return;
    }
    const qint64 rows = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toLongLong();
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(copyName)));
    connection.exec(createTable(t, TDialect::SQLite, copyName.constData()));
    const QString list = columns.join(QStringLiteral(", "));
    connection.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(QLatin1String(copyName), list, name));
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(copyName))).toLongLong() != rows)
        throw EMError(QString::fromUtf8("Tabela \"%1\" ne bi zadržala sve redove; baza nije dovedena na novu verziju.").arg(name));
    connection.exec(QStringLiteral("DROP TABLE %1").arg(name));
    connection.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(copyName), name));
    for (const QString &sql : std::as_const(kept))
        connection.exec(sql);
    if (counter.isValid()) {
        connection.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {name});
        connection.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, counter});
    }
    tx.Commit();
    qCInfo(lcDb).noquote() << "schema: table" << name << "made again with its dates as text," << rows << "rows";
}

// A module's triggers where missing. A MariaDB user without the TRIGGER right (the grants of
// an earlier version) is refused: the module is told and does without them.
void ensureTriggers(TZConnection &connection, const TModuleSchema &schema, const TExisting &there)
{
    const bool sqlite = connection.dialect() == TDialect::SQLite;
    bool made = false;
    for (const TSchemaTrigger &t : schema.triggers) {
        if (there.triggers.contains(QString::fromLatin1(t.name).toLower()))
            continue;
        try {
            connection.exec(QString::fromUtf8(sqlite ? t.sqlite : t.mariadb));
            made = true;
        } catch (const EDatabaseError &e) {
            // Only a refused right ("TRIGGER command denied", the SUPER privilege binary logging
            // asks for) means doing without them; any other failure is a failure.
            const QString driver = e.driverMessage();
            if (sqlite || e.kind() != EDatabaseError::Kind::Other
                || !(driver.contains(QLatin1String("denied"), Qt::CaseInsensitive) || driver.contains(QLatin1String("privilege"), Qt::CaseInsensitive)))
                throw;
            qCWarning(lcDb).noquote() << "schema: trigger" << t.name << "refused, its rows are not kept (grant TRIGGER):"
                                      << LogDriverText(e.driverMessage());
            for (const TSchemaTrigger &other : schema.triggers)
                try {
                    connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(other.name)));
                } catch (const EDatabaseError &) {
                    // refused as well: none was made
                }
            if (schema.triggersMade)
                schema.triggersMade(connection, false);
            return;
        }
    }
    if (made && schema.triggersMade)
        schema.triggersMade(connection, true);
}

// A server that could not read a table's triggers keeps them unreadable, in its open handles
// of the table, until a DDL statement on the table drops those handles. CREATE OR REPLACE of
// each trigger as it stands is that statement: on a cluster it reaches every node, and where
// it fails (the node whose handles are unreadable says so once more) it has dropped them all
// the same. MariaDB only: SQLite reads a trigger with the statement that fires it.
void remakeTriggers(TZConnection &connection)
{
    if (connection.dialect() != TDialect::MySQL)
        return;
    const QLatin1String create("CREATE TRIGGER IF NOT EXISTS ");
    for (const TModuleSchema *schema : registered())
        for (const TSchemaTrigger &t : schema->triggers) {
            const QString sql = QString::fromUtf8(t.mariadb);
            if (!sql.startsWith(create))
                continue;
            try {
                connection.exec(QStringLiteral("CREATE OR REPLACE TRIGGER ") + sql.mid(create.size()));
            } catch (const EDatabaseError &e) {
                qCWarning(lcDb).noquote() << "schema: trigger" << t.name << "not made again:" << LogDriverText(e.driverMessage());
            }
        }
}

} // namespace

void RegisterSchema(const TModuleSchema &schema)
{
    TZConnection::SetTriggerRepair(remakeTriggers);
    auto &schemas = registered();
    for (const TModuleSchema *&known : schemas)
        if (QLatin1String(known->name) == QLatin1String(schema.name)) {
            known = &schema;
            return;
        }
    schemas.push_back(&schema);
}

void ensureSchema(TZConnection &connection)
{
    const TExisting there = existing(connection);
    const auto has = [](const QSet<QString> &names, const char *name) { return names.contains(QString::fromLatin1(name).toLower()); };
    for (const TModuleSchema *schema : registered()) {
        for (const TSchemaTable &t : schema->tables) {
            if (!has(there.tables, t.name))
                connection.exec(createTable(t, connection.dialect()));
            else if (connection.dialect() == TDialect::SQLite && !connection.InTransaction() && hasNumericDates(connection, t))
                rebuildSqliteTable(connection, t);
        }
        for (const TSchemaIndex &i : schema->indexes)
            if (!has(there.indexes, i.name))
                connection.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                                    .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name),
                                         QLatin1String(i.table), QLatin1String(i.columns)));
        for (const auto &[name, table] : schema->droppedIndexes)
            if (has(there.indexes, name))
                connection.exec(connection.dialect() == TDialect::SQLite
                                ? QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name))
                                : QStringLiteral("DROP INDEX IF EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(table)));
        ensureTriggers(connection, *schema, there);
    }
    const QVariantList key{QStringLiteral("Schema"), QStringLiteral("Version")};
    const QVariant stored = connection.scalar(QStringLiteral("SELECT value FROM settings WHERE section = ? AND name = ?"), key);
    if (!stored.isValid())
        connection.exec(QStringLiteral("INSERT INTO settings (section, name, value) VALUES (?, ?, ?)"),
                        key + QVariantList{QString::number(kSchemaVersion)});
    else if (stored.toInt() < kSchemaVersion) {
        // Before version 4 the settings value held 64 KB on MariaDB (TEXT), unlimited on SQLite.
        if (stored.toInt() < 4 && connection.dialect() == TDialect::MySQL)
            connection.exec(QStringLiteral("ALTER TABLE settings MODIFY value LONGTEXT"));
        // Before version 6 users had no role and every user could do everything: they stay
        // administrators, the column's default (recepcioner) is for the users added later.
        // Keyed on the version, which is raised only below: a stop between the two statements
        // (the ALTER commits at once on MariaDB) leaves the step to run again.
        if (stored.toInt() < 6) {
            connection.forgetTableInfo();
            if (!connection.tableInfo(QStringLiteral("user")).hasColumn(QStringLiteral("role")))
                connection.exec(QStringLiteral("ALTER TABLE user ADD COLUMN role INT NOT NULL DEFAULT 0"));
            connection.exec(QStringLiteral("UPDATE user SET role = 2"));
        }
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

bool FillDemoData(TZConnection &connection)
{
    bool filled = false;
    for (const TModuleSchema *schema : registered())
        if (schema->fillDemo && schema->fillDemo(connection))
            filled = true;
    return filled;
}

std::vector<TSchemaTableLayout> SchemaTables()
{
    std::vector<TSchemaTableLayout> tables;
    for (const TModuleSchema *schema : registered())
        for (const TSchemaTable &t : schema->tables) {
            TSchemaTableLayout layout{QLatin1String(t.name), {}, {}, t.schemaRows};
            for (const TSchemaColumn &c : t.columns) {
                layout.columns << QLatin1String(c.name);
                layout.types << QLatin1String(c.type);
            }
            tables.push_back(std::move(layout));
        }
    return tables;
}
