/*
 * Validates fields before a post and builds the SQL that copies rows, lists a column's values and
 * tests uniqueness. The database helpers reach the server through connection(), so SetZConnection
 * has to come first. CopyDataSet and GetFieldValues look column names up in the table's
 * TTableInfo, while values travel as bound parameters whose order must follow the question marks
 * in the statement.
 */
#include "TCustomDM.h"

#include "MErrors.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

// "column=value" -> the table's spelling of column and the value text.
std::pair<QString, QString> columnValue(const QString &entry, const TTableInfo &table)
{
    // Only the first equals sign splits, so "Name=a=b" yields the value "a=b". The name is trimmed
    // but the value keeps its blanks; an entry without the sign is refused like an unknown column.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    const QString column = eq < 0 ? QString() : table.column(entry.left(eq).trimmed());
    if (column.isEmpty())
        throw EDataSetError(QStringLiteral("\"%1\" ne navodi kolonu tabele \"%2\".").arg(entry, table.name));
    return {column, entry.mid(eq + 1)};
}

} // namespace

TFieldValidation FieldValidation(TField &field, bool required, TFieldTest test, const QString &requiredMessage,
                                 const QString &invalidMessage)
{
    return TFieldValidation{&field, required, std::move(test), requiredMessage, invalidMessage};
}

void TValidator::Validate(TDataSet &dataSet) const
{
    // m_validations refers to the list given at construction, so that list must outlive the
    // validator, and entries added later are applied too.
    for (const TFieldValidation &v : m_validations) {
        if (!v.Field || v.Field->DataSet() != &dataSet)
            continue;
        // Null is settled here by Required alone; a Test runs only on a field that has a value.
        if (v.Field->IsNull()) {
            if (v.Required)
                throw EValidationError(QString(v.RequiredMessage).arg(v.Field->DisplayLabel()));
            continue;
        }
        if (v.Test && !v.Test(*v.Field))
            throw EValidationError(QString(v.InvalidMessage).arg(v.Field->DisplayLabel()));
    }
}

bool TestZeroLength(TField &field)
{
    // Passes when the text is not empty, so a single blank passes too.
    return !field.AsString().isEmpty();
}

bool TestDate(TField &field)
{
    return !field.IsNull() && field.AsDateTime().isValid();
}

bool TestID(TField &field)
{
    return !field.IsNull() && field.AsLargeInt() > 0;
}

TCustomDM::TCustomDM(QObject *parent) : QObject(parent) {}

TCustomDM::~TCustomDM() = default;

void TCustomDM::DataModuleCreate(QObject *)
{
    // These are virtual, which is why they run from Create and not from the constructor, where a
    // derived class's overrides would not yet be reached.
    CreateFieldValidations();
    CreateRelations();
}

TZConnection &TCustomDM::connection() const
{
    // The QPointer turns null when the connection object is destroyed, so this also catches a
    // connection that has gone away.
    if (!m_connection)
        throw EDatabaseError(tr("Modul podataka nema vezu sa bazom."), {});
    return *m_connection;
}

void TCustomDM::SetZConnection(TZConnection *connection)
{
    m_connection = connection;
    // Reaches the queries that are children, at any depth, at this moment; one created later needs
    // its connection set separately.
    for (TZQuery *q : findChildren<TZQuery *>())
        q->SetConnection(connection);
}

void TCustomDM::CommonBeforePost(TDataSet &dataSet)
{
    if (m_validator)
        m_validator->Validate(dataSet);
}

void TCustomDM::CommonBeforeDelete(TDataSet &)
{
    // No declared relations to check: the database's foreign keys refuse a row still referred to.
}

QHash<QString, QString> TCustomDM::ParseOverrides(const TTableInfo &table, const TStringArr &overrides) const
{
    QHash<QString, QString> replaced;
    for (const QString &o : overrides) {
        const auto [column, value] = columnValue(o, table);
        if (column == table.keyColumn)
            throw EDataSetError(tr("Ključ \"%1\" dodeljuje baza.").arg(column));
        // A column named twice keeps its last value.
        replaced.insert(column, value);
    }
    return replaced;
}

int TCustomDM::CopyDataSet(const QString &table, const QString &condition, const TStringArr &overrides, const QString &)
{
    TZConnection &conn = connection();
    const TTableInfo &info = conn.tableInfo(table);
    const auto [whereColumn, whereValue] = columnValue(condition, info);
    const QHash<QString, QString> replaced = ParseOverrides(info, overrides);
    QStringList targets, sources;
    QVariantList values;
    for (const QString &column : info.columns) {
        // Leaving the key out of both lists lets the database assign a new one.
        if (column == info.keyColumn)
            continue;
        targets << column;
        const auto it = replaced.constFind(column);
        if (it == replaced.constEnd()) {
            sources << column;
        } else {
            sources << QStringLiteral("?");
            values << *it;
        }
    }
    // Bound last because its question mark follows those in the select list. With columns ID,
    // Name, Qty, condition "ID=5" and override "Name=X", the statement selects ?, Qty where ID = ?
    // and binds X, then 5.
    values << whereValue;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = ?")
                            .arg(info.name, targets.join(QLatin1String(", ")), sources.join(QLatin1String(", ")), whereColumn);
    return conn.exec(sql, values).numRowsAffected();
}

qint32 TCustomDM::GetLastInsertID()
{
    return qint32(connection().lastInsertId());
}

void TCustomDM::GetFieldValues(const QString &column, const QString &table, QStringList &list, bool clearList,
                               const QString &condition, const QString &)
{
    TZConnection &conn = connection();
    const TTableInfo &info = conn.tableInfo(table);
    const QString name = info.column(column);
    // Thrown before list is touched, so an unknown column leaves its contents as they were.
    if (name.isEmpty())
        throw EDataSetError(tr("Tabela \"%1\" nema kolonu \"%2\".").arg(table, column));
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL").arg(name, info.name);
    // The parentheses keep an OR inside condition from undoing the null test. It is added after
    // the names are filled in, so a percent sign in it is not taken for a placeholder.
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(condition);
    sql += QStringLiteral(" ORDER BY %1").arg(name);
    // Without clearing, values are appended, and DISTINCT does not remove repeats of what the list
    // already held.
    if (clearList)
        list.clear();
    QSqlQuery q = conn.exec(sql);
    while (q.next())
        list << q.value(0).toString();
}

bool TCustomDM::TestUnique(TField &field, const QString &table, const QString &column, const QString &keyColumn,
                           const QString &condition, int)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);
    QVariantList values{field.Value()};
    // Leaves out the row being edited: with key 5, its own unchanged value is not counted. A new
    // row whose key is still null, or a dataset without that field, is compared with every row.
    if (TField *key = field.DataSet()->FindField(keyColumn); key && !key->IsNull()) {
        sql += QStringLiteral(" AND %1 <> ?").arg(keyColumn);
        values << key->Value();
    }
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(condition);
    return connection().scalar(sql, values).toLongLong() == 0;
}
