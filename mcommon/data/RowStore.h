#pragma once
// The rows of a dataset, held compactly: each row is one run of bytes in large blocks, with a
// bit a field for NULL, whole numbers and days as variable-length integers, texts as UTF-8
// after their length. A value becomes a QVariant only when it is read. A row with a value the
// compact form could not give back exactly (an invalid date, a date-time of another zone, a
// text with a lone surrogate) keeps its values as QVariants instead.

#include "TField.h"

#include <QByteArrayView>
#include <QVariant>

#include <memory>
#include <vector>

class TRowStore {
public:
    // Drops every row; the blocks are kept for the next rows.
    void setKinds(std::vector<TFieldKind> kinds);
    void clear();
    int fields() const { return int(m_kinds.size()); }
    int rows() const { return int(m_rows.size()); }
    void reserve(int rows) { m_rows.reserve(size_t(std::max(rows, 0))); }

    // Builds one row, a value a field in field order; finish() stores it.
    class Writer {
    public:
        explicit Writer(TRowStore &store);
        void null();
        void integer(qint64 value);
        void real(double value);
        void date(const QDate &day); // valid
        void dateTime(const QDate &day, const QTime &time); // valid; read back as a wall-clock value
        void text(const char *utf8, qsizetype size);
        void variant(const QVariant &value); // anything, converted to the field's kind already
        int finish();                        // the new storage row

    private:
        void beginCell();
        void goWide();
        TRowStore &m_store;
        int m_field = 0;
        std::vector<unsigned char> m_nulls;
        std::vector<char> m_cells;
        bool m_wide = false;
        std::vector<QVariant> m_values;
    };

    int append(const QVariant *values);
    int appendNull();
    void replace(int row, const QVariant *values);

    QVariant value(int row, int field) const;
    void read(int row, QVariant *out) const; // fields() values
    bool isNull(int row, int field) const;
    // The UTF-8 of a stored text; false for NULL and for a text kept as a QVariant.
    bool utf8(int row, int field, QByteArrayView *text) const;

private:
    const char *cell(int row, int field, bool *null) const; // null row pointer for a wide row
    QVariant decode(const char *cell, int field) const;
    static const char *skip(const char *cell, TFieldKind kind);
    const char *store(const unsigned char *nulls, const std::vector<char> &cells, qint64 wideIndex);
    void compactIfWorn();

    std::vector<TFieldKind> m_kinds;
    size_t m_nullBytes = 0;
    std::vector<const char *> m_rows;
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_block = 0; // the block being filled
    size_t m_used = 0;  // bytes used in it
    size_t m_stored = 0, m_unused = 0; // bytes of all rows; of rows written again since
    std::vector<std::vector<QVariant>> m_wide;

    // Where each field of the last row read starts: a walk over a row's fields reads it once.
    mutable int m_cachedRow = -1;
    mutable std::vector<const char *> m_cachedCells;
};
