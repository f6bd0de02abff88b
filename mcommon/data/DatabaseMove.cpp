/*
 * Copies a whole schema from one connection into a MySQL-dialect one, proves the copy with
 * checksums and undoes it when anything fails. MoveDatabase sets the order: checks that write
 * nothing, then ensureSchema, then copyTable for each table inside one target transaction, then
 * TableChecksum on both sides, and last the caller's switchOver. selectAll builds the SELECT for
 * both the copy and the checksums, so both see a value in the same spelling. The table names read
 * before the schema is made decide whether takeBack drops a table or only empties it.
 */
#include "DatabaseMove.h"

#include "BatchInsert.h"
#include "MLog.h"
#include "TZConnection.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// A multi-row INSERT per batch: one round trip for hundreds of rows, every value bound.
constexpr int kRowsPerInsert = 1000;
// A table of 16 columns reaches both figures together, 16 x 1000 = 16000; one of 40 columns
// reaches this one at 400 rows. MySQL takes at most 65535 placeholders in one prepared statement,
// so a count of rows alone would not bound a wide table.
constexpr int kValuesPerInsert = 16000;

// The type names whose values TableChecksum writes through toLongLong, so an int from one driver
// and a 64-bit value from the other give the same bytes.
bool isNumber(const QString &type)
{
    return type == QLatin1String("key") || type == QLatin1String("bigint") || type == QLatin1String("int");
}

// A column as both databases give it for the copy and the sums: date-times to the second in
// one spelling, whatever the file holds.
QString readExpression(TDialect dialect, const QString &column, const QString &type)
{
    // QString::arg replaces only a percent sign followed by a digit, so %Y and the rest reach the
    // database as they stand. The two functions spell minutes and seconds differently: %M and %S
    // in SQLite, %i and %s in MariaDB.
    if (type == QLatin1String("datetime"))
        return dialect == TDialect::SQLite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1)").arg(column)
                                           : QStringLiteral("DATE_FORMAT(%1, '%Y-%m-%d %H:%i:%s')").arg(column);
    if (type == QLatin1String("date"))
        return dialect == TDialect::SQLite ? QStringLiteral("date(%1)").arg(column)
                                           : QStringLiteral("DATE_FORMAT(%1, '%Y-%m-%d')").arg(column);
    return column;
}

// Names the columns in the layout's order instead of using an asterisk, so value(i) belongs to
// columns[i] and types[i] whatever the order inside either database. The two lists must be equally
// long.
QString selectAll(TDialect dialect, const TSchemaTableLayout &table)
{
    QStringList expressions;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        expressions << readExpression(dialect, table.columns[i], table.types[i]);
    // The two-argument arg fills both markers in one pass, so the inserted expressions are not
    // searched for markers again.
    return QStringLiteral("SELECT %1 FROM %2").arg(expressions.join(QStringLiteral(", ")), table.name);
}

// FNV-1a, then a finaliser that spreads the bits, so a sum of rows hides no swapped values.
quint64 rowHash(const QByteArray &bytes)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : bytes) {
        // Where char is signed, a byte above 127 would be sign-extended without the cast and
        // change the upper bits too, so the hash would depend on the platform.
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// Gives the names in lower case, so callers must lower theirs before they compare.
// information_schema and DATABASE() belong to the MySQL dialect; MoveDatabase checks the dialect
// before it gets here.
QStringList existingTables(TZConnection &target)
{
    QStringList names;
    QSqlQuery q = target.exec(
        QStringLiteral("SELECT LOWER(table_name) FROM information_schema.tables WHERE table_schema = DATABASE()"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Runs inside the transaction the caller has opened on target and commits nothing itself; a cancel
// leaves by exception and the caller undoes the rows. If batches go out at every 1000 rows, a
// table of 2500 reports 0, 1000, 2000 and 2500.
void copyTable(TZConnection &source, TZConnection &target, const TSchemaTableLayout &table, const TMoveProgress &progress)
{
    const qint64 total = source.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name)).toLongLong();
    qint64 done = 0;
    if (progress && !progress(table.name, done, total))
        throw EMoveCancelled(QString::fromUtf8(_CMN_MOVE_CANCELLED));
    QSqlQuery rows = source.exec(selectAll(source.dialect(), table));
    TBatchInsert insert(target, table.name, table.columns, kRowsPerInsert, kValuesPerInsert);
    qint64 read = 0;
    while (rows.next()) {
        ++read;
        bool sent = false;
        // Only the result for the row's last column survives the loop, so progress is reported at
        // whole rows.
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            sent = insert.add(rows.value(int(i)));
        if (!sent)
            continue;
        done = read;
        if (progress && !progress(table.name, done, total))
            throw EMoveCancelled(QString::fromUtf8(_CMN_MOVE_CANCELLED));
    }
    // Sends the rows still waiting in a partial batch. It has to come before the last report,
    // which counts them as copied.
    insert.flush();
    // read equals done when the last batch ended exactly on the last row, or when the table is
    // empty; the figure has then been reported already.
    if (progress && read != done && !progress(table.name, read, total))
        throw EMoveCancelled(QString::fromUtf8(_CMN_MOVE_CANCELLED));
}

// Takes back what the move put on the server; quiet, since the reason to tell is the failure.
void takeBack(TZConnection &target, const std::vector<TSchemaTableLayout> &tables, const QStringList &existed, bool committed)
{
    // The open unit must end before the drops below: a DDL statement in MariaDB commits
    // implicitly, so a DROP would make the half-finished copy permanent.
    try {
        if (target.InTransaction())
            target.Rollback();
    } catch (...) {
        // a lost server has discarded the unit itself
    }
    // A separate try, so that a failed rollback does not keep the tables from being cleaned up.
    try {
        if (!target.Connected())
            target.Connect();
        // Children first, for the foreign keys.
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            // A table that was there before the move stays. Its rows need deleting only after a
            // commit, since otherwise the rollback has removed them. The version row in settings
            // is spared here and ignored by MoveTargetRows, so what is left does not block another
            // attempt.
            if (!existed.contains(it->name.toLower()))
                target.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(it->name));
            else if (committed)
                target.exec(it->name == QLatin1String("settings")
                                ? QStringLiteral("DELETE FROM settings WHERE NOT (section = 'Schema' AND name = 'Version')")
                                : QStringLiteral("DELETE FROM %1").arg(it->name));
        }
        target.forgetTableInfo();
    } catch (const std::exception &e) {
        // Logged and not thrown on, so the handler in MoveDatabase goes on to throw the error that
        // stopped the move.
        qCWarning(lcDb).noquote() << "move: the server's tables could not be taken back:" << e.what();
    }
}

} // namespace

// The locale is fixed, so the digits are grouped the same way whatever the machine's settings:
// 12000 becomes 12.000.
QString MoveProgressText(const QString &table, qint64 done, qint64 total)
{
    const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    return QString::fromUtf8(_CMN_MOVE_PROGRESS).arg(table, serbian.toString(done), serbian.toString(total));
}

QStringList MoveTargetRows(TZConnection &target)
{
    const QStringList existing = existingTables(target);
    QStringList found;
    for (const TSchemaTableLayout &table : SchemaTables()) {
        // Tables marked schemaRows get rows from the schema itself, and MoveDatabase empties them
        // before it copies, so they do not count. A table not yet on the server is skipped because
        // counting its rows would fail.
        if (table.schemaRows || !existing.contains(table.name.toLower()))
            continue;
        const QString sql = table.name == QLatin1String("settings")
                                ? QStringLiteral("SELECT COUNT(*) FROM settings WHERE NOT (section = 'Schema' AND name = 'Version')")
                                : QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name);
        if (const qint64 rows = target.scalar(sql).toLongLong(); rows > 0)
            found << QStringLiteral("%1 (%2)").arg(table.name).arg(rows);
    }
    return found;
}

// Each row becomes a string of bytes, is hashed and added to the sum. Adding, unlike XOR, does not
// let two equal rows cancel each other out.
TTableChecksum TableChecksum(TZConnection &connection, const TSchemaTableLayout &table)
{
    TTableChecksum sum;
    QSqlQuery q = connection.exec(selectAll(connection.dialect(), table));
    QByteArray row;
    while (q.next()) {
        row.clear();
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            const QVariant v = q.value(int(i));
            const QString &type = table.types[i];
            // NULL has a byte of its own, so it differs from an empty string, which adds nothing.
            // For a double, 17 significant digits are enough to tell any two values apart.
            if (v.isNull())
                row += '\x01';
            else if (isNumber(type))
                row += QByteArray::number(v.toLongLong());
            else if (type == QLatin1String("double"))
                row += QByteArray::number(v.toDouble(), 'g', 17);
            else
                row += v.toString().toUtf8();
            // Ends each value, so that "ab", "c" and "a", "bc" do not give the same bytes. A row
            // of 7, NULL and an empty string becomes 37 1F 01 1F 1F in hex.
            row += '\x1f';
        }
        ++sum.rows;
        sum.sum += rowHash(row);
    }
    return sum;
}

// The checks before the try block write nothing, so a refusal is thrown with its own text and
// takeBack does not run. The dialect comes first because MoveTargetRows depends on it.
void MoveDatabase(TZConnection &source, TZConnection &target, const TMoveProgress &progress,
                  const std::function<void()> &switchOver)
{
    if (target.dialect() != TDialect::MySQL)
        throw EMError(QString::fromUtf8(_CMN_MOVE_NOT_MARIADB));
    if (const QStringList found = MoveTargetRows(target); !found.isEmpty())
        throw EMError(QString::fromUtf8(_CMN_MOVE_TARGET_NOT_EMPTY).arg(found.join(QStringLiteral(", "))));
    const std::vector<TSchemaTableLayout> tables = SchemaTables();
    // A table no registered schema declares would stay behind on the file: nothing moves then.
    if (source.dialect() == TDialect::SQLite) {
        QStringList unknown;
        // The pattern leaves out SQLite's own tables, such as sqlite_sequence.
        QSqlQuery q = source.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
        while (q.next())
            if (std::none_of(tables.begin(), tables.end(), [&](const TSchemaTableLayout &t) {
                    return t.name.compare(q.value(0).toString(), Qt::CaseInsensitive) == 0;
                }))
                unknown << q.value(0).toString();
        if (!unknown.isEmpty())
            throw EMError(QString::fromUtf8(_CMN_MOVE_UNKNOWN_TABLES).arg(unknown.join(QStringLiteral(", "))));
    }
    // Must be read before ensureSchema. Afterwards the new tables would be listed too, and
    // takeBack would keep them instead of dropping them.
    const QStringList existed = existingTables(target);
    qCInfo(lcDb).noquote() << "move to" << target.url() << "started";

    bool committed = false;
    QElapsedTimer clock;
    clock.start();
    try {
        // MariaDB commits each DDL statement by itself: the tables first, then the rows in one unit.
        ensureSchema(target);
        // One snapshot of the file for the whole copy, and no desk writes into it meanwhile.
        TTransaction reading(source);
        {
            TTransaction copy(target);
            // The server's schema wrote its version; the file's settings bring the file's.
            target.exec(QStringLiteral("DELETE FROM settings"));
            for (const TSchemaTableLayout &table : tables) {
                // ensureSchema has put rows of its own into these tables; left there, they would
                // mix with the source's rows or clash with their keys.
                if (table.schemaRows)
                    target.exec(QStringLiteral("DELETE FROM %1").arg(table.name));
                copyTable(source, target, table, progress);
            }
            copy.Commit();
            // Set only once Commit has returned: from here a rollback no longer removes the rows,
            // and takeBack has to delete them.
            committed = true;
        }
        qCInfo(lcDb).noquote() << "move: copied and committed in" << clock.elapsed() << "ms";
        // The copy is read back from the server after its commit, while the reading transaction on
        // the source is still open.
        for (const TSchemaTableLayout &table : tables) {
            const TTableChecksum there = TableChecksum(target, table);
            const TTableChecksum here = TableChecksum(source, table);
            if (!(there == here))
                throw EMError(QString::fromUtf8(_CMN_MOVE_DIFFERS).arg(table.name).arg(here.rows).arg(there.rows));
        }
        // Inside the try, so an exception from it also takes back the rows, although they are
        // committed and verified by now.
        if (switchOver)
            switchOver();
    } catch (const EMoveCancelled &) {
        // EMoveCancelled derives from EMError, so its handler must stand before that one. It is
        // thrown on unchanged, which lets the caller tell a cancel from a failure.
        qCWarning(lcDb).noquote() << "move to" << target.url() << "cancelled";
        takeBack(target, tables, existed, committed);
        throw;
    } catch (const EDatabaseError &e) {
        qCWarning(lcDb).noquote() << "move to" << target.url() << "failed:" << e.message()
                                  << LogStatementName(e.statement()) << LogDriverText(e.driverMessage());
        takeBack(target, tables, existed, committed);
        // Only the message is wrapped; statement, driver text and kind are carried over for
        // callers that look at them.
        throw EDatabaseError(QString::fromUtf8(_CMN_MOVE_FAILED).arg(e.message()), e.statement(), e.driverMessage(), e.kind());
    } catch (const EMError &e) {
        qCWarning(lcDb).noquote() << "move to" << target.url() << "failed:" << e.message();
        takeBack(target, tables, existed, committed);
        throw EMError(QString::fromUtf8(_CMN_MOVE_FAILED).arg(e.message()));
    } catch (...) {
        // Whatever else stops it (the switch-over, memory), the server keeps none of the rows.
        qCWarning(lcDb).noquote() << "move to" << target.url() << "failed";
        takeBack(target, tables, existed, committed);
        throw;
    }
    qCInfo(lcDb).noquote() << "move to" << target.url() << "verified; in all" << clock.elapsed() << "ms";
}
