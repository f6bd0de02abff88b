/*
 * Answers exact locates on an in-memory table from hash indexes instead of a row scan. The first
 * Locate on a given key-field string builds an index that maps each key to its lowest storage row,
 * and m_indexes keeps it until RowsChanged drops them all. Locate turns the wanted values into the
 * same kind of key, looks up the storage row and moves to its current position. Requests the index
 * cannot answer go to TDataSet::Locate.
 */
#include "TClientDataSet.h"

#include "MErrors.h"

#include <algorithm>

TClientDataSet::TClientDataSet(QObject *parent) : TDataSet(parent) {}

void TClientDataSet::EmptyDataSet()
{
    // Reopening an in-memory table is emptying it; the fields stay.
    DisableControls();
    Close();
    Open();
    EnableControls();
}

QString TClientDataSet::keyOf(const std::vector<int> &fields, int storageRow) const
{
    // A null writes a marker, so it differs from an empty text, and the separator after each field
    // keeps ("ab", "c") apart from ("a", "bc").
    QString key;
    for (int f : fields) {
        const QVariant v = storedValue(storageRow, f);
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
        // Coercing to the field's type first gives the wanted value the same text form that keyOf
        // makes of a stored one.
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

quint64 TClientDataSet::packedKey(const qint32 *values, size_t count)
{
    // The first value ends in the high half: (2, 3) gives 2 * 2^32 + 3 = 8589934595. The quint32
    // cast keeps a negative second value from overwriting it by sign extension.
    quint64 key = 0;
    for (size_t i = 0; i < count; ++i)
        key = (key << 32) | quint32(values[i]);
    return key;
}

TClientDataSet::Index &TClientDataSet::indexFor(const QString &keyFields)
{
    // The string itself is the cache key, so "y;x" and "x;y" build separate indexes. The returned
    // reference points into m_indexes and must not be kept across another insertion.
    auto it = m_indexes.find(keyFields);
    if (it != m_indexes.end())
        return *it;
    Index index;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        index.fields.push_back(FieldByName(name.trimmed()).Index());
    // Two is the limit because two 32-bit integers fill the 64-bit key.
    index.packed = !index.fields.empty() && index.fields.size() <= 2
                   && std::all_of(index.fields.begin(), index.fields.end(),
                                  [this](int f) { return Field(f).Kind() == TFieldKind::Integer; });
    // Storage rows are in insertion order, so the first row seen for a key is the first inserted.
    for (int p = 0; p < RecordCount(); ++p) {
        const int row = storageRowAt(p);
        if (index.packed) {
            qint32 ints[2] = {};
            bool nulls = false;
            for (size_t i = 0; i < index.fields.size(); ++i) {
                const QVariant v = storedValue(row, index.fields[i]);
                nulls = nulls || v.isNull();
                ints[i] = v.toInt();
            }
            if (nulls)
                continue; // a locate for a null walks the rows instead
            const quint64 key = packedKey(ints, index.fields.size());
            auto found = index.firstRowPacked.find(key);
            // Positions need not follow storage order, so the lower row wins: if row 7 is met
            // before row 2 under one key, 2 replaces it.
            if (found == index.firstRowPacked.end() || *found > row)
                index.firstRowPacked.insert(key, row);
            continue;
        }
        const QString key = keyOf(index.fields, row);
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
    // Checked before either branch, since both read values by field number.
    if (qsizetype(index.fields.size()) != values.size())
        throw EDataSetError(QStringLiteral("Pretraga traži po jednu vrednost za svako polje (%1).").arg(keyFields));
    int storageRow = -1;
    if (index.packed) {
        qint32 ints[2] = {};
        for (size_t i = 0; i < index.fields.size(); ++i) {
            const QVariant &wanted = values.at(qsizetype(i));
            if (wanted.typeId() == QMetaType::Int) {
                ints[i] = wanted.toInt();
                continue;
            }
            bool good = true;
            const QVariant v = Field(index.fields[i]).coerce(wanted, &good);
            if (!good)
                return false;
            // Packed indexes leave out rows with a null key field, so only the base class can find
            // them.
            if (v.isNull())
                return TDataSet::Locate(keyFields, values, options);
            ints[i] = v.toInt();
        }
        const auto found = index.firstRowPacked.constFind(packedKey(ints, index.fields.size()));
        if (found == index.firstRowPacked.constEnd())
            return false;
        storageRow = *found;
    } else {
        bool ok = false;
        const QString key = keyOfWanted(index.fields, values, &ok);
        if (!ok)
            return false;
        const auto found = index.firstRow.constFind(key);
        if (found == index.firstRow.constEnd())
            return false;
        storageRow = *found;
    }
    // The index holds storage rows, which stay apart from positions; a negative position means no
    // match and leaves the current row alone.
    const int position = positionOfStorageRow(storageRow);
    if (position < 0)
        return false;
    moveToPosition(position);
    return true;
}
