#include "TClientDataSet.h"

#include "MErrors.h"

TClientDataSet::TClientDataSet(QObject *parent) : TDataSet(parent) {}

void TClientDataSet::EmptyDataSet()
{
    // Reopening an in-memory table is emptying it; the fields stay.
    DisableControls();
    Close();
    Open();
    EnableControls();
}

QString TClientDataSet::keyOf(const std::vector<int> &fields, const QVariant *values) const
{
    QString key;
    for (int f : fields) {
        const QVariant &v = values[f];
        key += v.isNull() ? QStringLiteral("\x01") : v.toString();
        key += QChar(0x1F);
    }
    return key;
}

QString TClientDataSet::keyOfWanted(const std::vector<int> &fields, const QVariantList &values, bool *ok) const
{
    QString key;
    for (size_t i = 0; i < fields.size(); ++i) {
        bool good = true;
        const QVariant v = Field(fields[i]).coerce(values.at(qsizetype(i)), &good);
        if (!good) {
            *ok = false;
            return {};
        }
        key += v.isNull() ? QStringLiteral("\x01") : v.toString();
        key += QChar(0x1F);
    }
    *ok = true;
    return key;
}

TClientDataSet::Index &TClientDataSet::indexFor(const QString &keyFields)
{
    auto it = m_indexes.find(keyFields);
    if (it != m_indexes.end())
        return *it;
    Index index;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        index.fields.push_back(FieldByName(name.trimmed()).Index());
    // Storage rows are in insertion order, so the first row seen for a key is the first inserted.
    for (int p = 0; p < RecordCount(); ++p) {
        const int row = storageRowAt(p);
        const QString key = keyOf(index.fields, storedRow(row));
        auto found = index.firstRow.find(key);
        if (found == index.firstRow.end() || *found > row)
            index.firstRow.insert(key, row);
    }
    return *m_indexes.insert(keyFields, std::move(index));
}

bool TClientDataSet::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    if (options != 0 || !Active() || Editing())
        return TDataSet::Locate(keyFields, values, options);
    Index &index = indexFor(keyFields);
    if (qsizetype(index.fields.size()) != values.size())
        throw EDataSetError(QStringLiteral("Pretraga traži po jednu vrednost za svako polje (%1).").arg(keyFields));
    bool ok = false;
    const QString key = keyOfWanted(index.fields, values, &ok);
    if (!ok)
        return false;
    const auto found = index.firstRow.constFind(key);
    if (found == index.firstRow.constEnd())
        return false;
    const int position = positionOfStorageRow(*found);
    if (position < 0)
        return false;
    moveToPosition(position);
    return true;
}
