#pragma once
// An in-memory table: declared fields, rows appended and posted in memory. An exact Locate
// answers from a hash index, so a painter can look up every cell without scanning the rows.

#include "TDataSet.h"

#include <QHash>

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *parent = nullptr);

    void CreateDataSet() { Open(); }
    void EmptyDataSet();

    // Exact locate ("y;x"): the first match in insertion order becomes current.
    using TDataSet::Locate;
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0) override;

protected:
    void InternalOpen() override {}
    void RowsChanged() override { m_indexes.clear(); }

private:
    struct Index {
        std::vector<int> fields;
        // One or two integer fields (a cell's column and row) key by their packed values,
        // without building a text per lookup; any other key by its text.
        bool packed = false;
        QHash<quint64, int> firstRowPacked;
        QHash<QString, int> firstRow; // key -> storage row
    };
    static quint64 packedKey(const qint32 *values, size_t count);
    QString keyOf(const std::vector<int> &fields, int storageRow) const;
    QString keyOfWanted(const std::vector<int> &fields, const QVariantList &values, bool *ok) const;
    Index &indexFor(const QString &keyFields);

    QHash<QString, Index> m_indexes;
};
