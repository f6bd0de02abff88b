/*
 * Runs one SQL statement as a dataset: the text is split into a positional form and its
 * parameters, values are bound in placeholder order, and the rows are read in full while opening.
 * MySQL statements without parameters are streamed from the client library; the others go through
 * QSqlQuery. Both paths settle the field list first, then map each field to a result column by
 * name. Edits go back as generated statements on the first table named in the SQL, using a cached
 * match of fields to table columns. Setting the SQL or the connection closes an active dataset and
 * drops that match.
 */
#include "TZQuery.h"

#include "FetchRows.h"

#include "MErrors.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <mysql.h>

namespace {

TFieldKind kindOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return TFieldKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Long is 32 or 64 bits wide depending on the platform, so it takes the wider kind.
        return TFieldKind::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldKind::Float;
    case QMetaType::QDateTime:
        return TFieldKind::DateTime;
    case QMetaType::QDate:
        return TFieldKind::Date;
    default:
        // Types not listed above, times and byte arrays among them, are held as text.
        return TFieldKind::String;
    }
}

} // namespace

TZQuery::TZQuery(QObject *parent) : TDataSet(parent) {}

void TZQuery::SetConnection(TZConnection *connection)
{
    if (Active())
        Close();
    m_connection = connection;
    // The field-to-column match was read through the previous connection, whose table may look
    // different.
    m_liveKnown = false;
}

TZConnection &TZQuery::connection() const
{
    // InternalInitRecord and KeepUndo test the pointer themselves and do nothing without a
    // connection; callers of this method get an exception instead.
    if (!m_connection)
        throw EDataSetError(tr("Upit \"%1\" nema vezu sa bazom.").arg(objectName()));
    return *m_connection;
}

void TZQuery::SetSQL(const QString &sql)
{
    if (Active())
        Close();
    m_sql = sql;
    m_parsed = SqlText::parseParameters(sql);
    std::vector<TParam> params;
    // Values survive a change of SQL by name, whatever the case: going from parameters id = 5 and
    // day to ID and town keeps 5 under ID and leaves town unset.
    for (const QString &name : m_parsed.names) {
        TParam p(name);
        for (const TParam &old : m_params)
            if (old.Name().compare(name, Qt::CaseInsensitive) == 0)
                p.SetValue(old.Value());
        params.push_back(p);
    }
    m_params = std::move(params);
    m_liveKnown = false;
}

// The reference points into m_params, which SetSQL replaces, so it must not be kept across a
// change of SQL.
TParam &TZQuery::ParamByName(const QString &name)
{
    for (TParam &p : m_params)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw EDataSetError(tr("Upit \"%1\" nema parametar \"%2\".").arg(objectName(), name));
}

QVariantList TZQuery::boundValues() const
{
    QVariantList values;
    values.reserve(m_parsed.order.size());
    // Follows the placeholders, not the parameter list: with the order id, day, id and the values
    // 5 and 7 this gives 5, 7, 5.
    for (const QString &name : m_parsed.order)
        for (const TParam &p : m_params)
            if (p.Name().compare(name, Qt::CaseInsensitive) == 0) {
                // an unset parameter binds as NULL, never as the text of its name
                values << (p.Value().isValid() ? p.Value() : QVariant(QMetaType(QMetaType::QString)));
                // One value per placeholder: a second match would shift every value after it.
                break;
            }
    return values;
}

QString TZQuery::UpdateTable() const
{
    return SqlText::firstTable(m_sql);
}

int TZQuery::ExecSQL()
{
    QSqlQuery q(connection().database());
    connection().execQuery(q, m_parsed.positional, boundValues());
    // Qt gives -1 here when the driver cannot tell the count.
    return q.numRowsAffected();
}

void TZQuery::InternalOpen()
{
    TZConnection &conn = connection();
    // selectUnbuffered takes no bound values, so a statement with parameters uses the QSqlQuery
    // path below.
    if (conn.dialect() == TDialect::MySQL && m_parsed.order.isEmpty()) {
        // Qt's driver keeps a whole result in the client library before the first row, and
        // hands each value over as a QVariant: a large list is read here as it arrives.
        const bool rows = conn.selectUnbuffered(m_parsed.positional, [this](st_mysql_res *result) {
            const unsigned count = mysql_num_fields(result);
            const MYSQL_FIELD *columns = mysql_fetch_fields(result);
            // Declared fields stay as they are; automatic ones are rebuilt at each open from the
            // columns that actually came back.
            if (!hasDeclaredFields()) {
                dropAutoFields();
                for (unsigned i = 0; i < count; ++i) {
                    const QString name = QString::fromUtf8(columns[i].name);
                    if (FindField(name))
                        continue; // rd.* next to a column of the same name: the first one wins
                    const int length = int(columns[i].length); // as Qt's record gives it
                    // A length too large for an int turns negative and is passed as 0: 4294967295
                    // becomes -1, then 0.
                    AddField(name, mysqlFieldKind(columns[i]), length > 0 ? length : 0);
                }
                markAutoFields();
            }
            FetchColumns fetch;
            // The first column of a matching name is taken: a result of id, name, id gives the
            // fields id and name with sources 0 and 1. Columns without a field are left unread.
            for (int i = 0; i < FieldCount(); ++i) {
                int column = -1;
                for (unsigned c = 0; c < count && column < 0; ++c)
                    if (Field(i).FieldName().compare(QString::fromUtf8(columns[c].name), Qt::CaseInsensitive) == 0)
                        column = int(c);
                if (column < 0)
                    throw EDataSetError(tr("Upit \"%1\" ne vraća kolonu polja \"%2\".").arg(objectName(), Field(i).FieldName()));
                fetch.source.push_back(column);
                fetch.kinds.push_back(Field(i).Kind());
            }
            // Loading starts only once every field has its column. An unbuffered result has no row
            // count until its last row is read, hence the fixed 64.
            fetchMysqlRows(result, fetch, beginLoad(64));
        });
        if (!rows)
            throw EDataSetError(tr("Upit \"%1\" ne vraća redove.").arg(objectName()));
        return;
    }
    QSqlQuery q(conn.database());
    // Has to be set before the statement runs; it lets the driver drop rows already passed instead
    // of caching them.
    q.setForwardOnly(true);
    conn.execQuery(q, m_parsed.positional, boundValues());
    // This asks about the kind of statement, not the number of rows: a SELECT that finds nothing
    // passes and opens empty.
    if (!q.isSelect())
        throw EDataSetError(tr("Upit \"%1\" ne vraća redove.").arg(objectName()));

    const QSqlRecord record = q.record();
    if (!hasDeclaredFields()) {
        dropAutoFields();
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            QString name = f.name();
            if (FindField(name))
                continue; // rd.* next to a column of the same name: the first one wins
            AddField(name, kindOf(f), f.length() > 0 ? f.length() : 0);
        }
        markAutoFields();
    }
    FetchColumns columns;
    for (int i = 0; i < FieldCount(); ++i) {
        const int column = record.indexOf(Field(i).FieldName());
        if (column < 0)
            throw EDataSetError(tr("Upit \"%1\" ne vraća kolonu polja \"%2\".").arg(objectName(), Field(i).FieldName()));
        columns.source.push_back(column);
        columns.kinds.push_back(Field(i).Kind());
    }
    const int size = q.size();
    // SQLite reports a size of -1, so 64 is used; a reported 500 is used as it is. A failure
    // between rows comes back as the returned error, and without the check below a cut-off list
    // would pass for a complete one.
    const QSqlError error = fetchRows(q, columns, beginLoad(size > 0 ? size : 64));
    if (error.isValid())
        conn.raise(error, m_sql);
}

// Nothing to release: the rows were read in full at open and the query object was local to it.
void TZQuery::InternalClose() {}

void TZQuery::CheckCanModify()
{
    if (!m_requestLive)
        throw EDataSetError(tr("Upit \"%1\" je samo za čitanje.").arg(objectName()));
}

QString TZQuery::quoteName(const QString &name) const
{
    // The driver applies its own dialect's quoting, backticks for MySQL and double quotes for
    // SQLite, so reserved words work as names.
    return connection().database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

const TZQuery::LiveTable &TZQuery::liveTable()
{
    if (m_liveKnown)
        return m_live;
    const QString table = SqlText::firstTable(m_sql);
    if (table.isEmpty())
        throw EDataSetError(tr("Upit \"%1\" ne navodi tabelu za upis.").arg(objectName()));
    const TTableInfo &info = connection().tableInfo(table);
    m_live = LiveTable{};
    m_live.table = info.name;
    m_live.columns.resize(size_t(FieldCount()));
    // Entry i belongs to Field(i), and an empty entry means the table has no such column. For id,
    // name and a computed total on a table keyed by id, the entries are id, name and empty, with
    // keyField 0.
    for (int i = 0; i < FieldCount(); ++i) {
        m_live.columns[size_t(i)] = info.column(Field(i).FieldName());
        if (!info.keyColumn.isEmpty() && Field(i).FieldName().compare(info.keyColumn, Qt::CaseInsensitive) == 0)
            m_live.keyField = i;
    }
    // Set last, so a failure above leaves the match unknown and the next call tries again.
    m_liveKnown = true;
    return m_live;
}

void TZQuery::InternalInitRecord(std::vector<QVariant> &values)
{
    if (!m_requestLive || !m_connection)
        return;
    const LiveTable &live = liveTable();
    const TTableInfo &info = connection().tableInfo(live.table);
    for (int i = 0; i < FieldCount(); ++i) {
        const QString &column = live.columns[size_t(i)];
        // The key stays null, which is how InternalPost knows that the database is to assign it.
        if (column.isEmpty() || i == live.keyField)
            continue;
        const auto def = info.defaults.constFind(column.toLower());
        if (def != info.defaults.constEnd())
            values[size_t(i)] = Field(i).coerce(*def);
    }
}

void TZQuery::InternalPost(bool inserting, std::vector<QVariant> &values, const std::vector<bool> &modified,
                           const QVariant *storedValues)
{
    TZConnection &conn = connection();
    const LiveTable &live = liveTable();
    const QString table = quoteName(live.table);
    QStringList names;
    QVariantList bound;
    for (int i = 0; i < FieldCount(); ++i) {
        const QString &column = live.columns[size_t(i)];
        if (column.isEmpty())
            continue; // computed: shown, never written
        // An insert leaves out a null nobody touched, so the database applies its own default, but
        // writes a null that was set on purpose. Defaults filled in by InternalInitRecord are not
        // null and are written even if unmodified. An update writes modified columns only, never
        // the key.
        if (inserting) {
            if (i == live.keyField && values[size_t(i)].isNull())
                continue; // the database assigns the key
            if (values[size_t(i)].isNull() && !modified[size_t(i)])
                continue;
        } else if (!modified[size_t(i)] || i == live.keyField) {
            continue;
        }
        names << quoteName(column);
        bound << values[size_t(i)];
    }

    if (inserting) {
        QString sql;
        // With no column to write, each dialect has its own form for a row made of defaults.
        if (names.isEmpty())
            sql = conn.dialect() == TDialect::SQLite ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                                     : QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1String(", ")),
                           QStringList(names.size(), QStringLiteral("?")).join(QLatin1String(", ")));
        // The row and its key are one unit of work: a key asked on another session would be wrong.
        TTransaction unit(conn);
        conn.exec(sql, bound);
        // The assigned key goes back into the record, where later updates and deletes need it to
        // find the row.
        if (live.keyField >= 0 && values[size_t(live.keyField)].isNull())
            values[size_t(live.keyField)] = Field(live.keyField).coerce(conn.lastInsertId());
        // Inside a unit the caller already opened, this only joins it: the row is final when the
        // outermost guard commits.
        unit.Commit();
        return;
    }

    if (names.isEmpty())
        return; // nothing changed: nothing to write
    if (live.keyField < 0)
        throw EDataSetError(tr("Tabela \"%1\" nema ključ; slog se ne može upisati.").arg(live.table));
    QStringList sets;
    for (const QString &n : names)
        sets << n + QStringLiteral(" = ?");
    // Bound last because the WHERE placeholder follows those of SET. The stored key is used, so
    // the row is found even if the key field was edited on screen.
    bound << storedValues[live.keyField];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(table, sets.join(QLatin1String(", ")), quoteName(live.columns[size_t(live.keyField)]));
    QSqlQuery q = conn.exec(sql, bound);
    // Only an exact 0 means the row is gone; an unknown count of -1 passes.
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(tr("Slog više ne postoji u bazi; verovatno ga je obrisao drugi korisnik."), sql, {},
                             EDatabaseError::Kind::MissingReference);
}

// With no unit open the undo is discarded, as there is no pending transaction left that could take
// the write back.
void TZQuery::KeepUndo(std::function<void()> undo)
{
    // Written inside a unit of work that is still open: shown as stored only once it commits.
    if (m_connection && m_connection->InTransaction())
        m_connection->OnRollback(this, std::move(undo));
}

void TZQuery::InternalDelete(const QVariant *storedValues)
{
    TZConnection &conn = connection();
    const LiveTable &live = liveTable();
    if (live.keyField < 0)
        throw EDataSetError(tr("Tabela \"%1\" nema ključ; slog se ne može obrisati.").arg(live.table));
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                            .arg(quoteName(live.table), quoteName(live.columns[size_t(live.keyField)]));
    // The affected count is not looked at, so deleting a row that is already gone succeeds, unlike
    // an update.
    conn.exec(sql, {storedValues[live.keyField]});
}
