#pragma once
// The rows of a dataset, held compactly: each row is one run of bytes in large blocks, with a
// bit a field for NULL, whole numbers and days as variable-length integers, texts as UTF-8
// after their length. A value becomes a QVariant only when it is read. A row with a value the
// compact form could not give back exactly (an invalid date, a date-time of another zone, a
// text with a lone surrogate) keeps its values as QVariants instead.

#include "TField.h"

#include <QByteArrayView>
#include <QVariant>

#include <algorithm>
#include <cstring>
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

    // Builds one row, a value a field in field order; finish() stores it. One at a time.
    class Writer {
    public:
        explicit Writer(TRowStore &store) : m_store(store)
        {
            std::fill(store.m_writeNulls.begin(), store.m_writeNulls.end(), 0);
        }
        void null()
        {
            if (Q_UNLIKELY(m_wide)) {
                m_values.emplace_back();
            } else {
                m_store.m_writeNulls[size_t(m_field) >> 3] |= static_cast<unsigned char>(1u << (m_field & 7));
            }
            ++m_field;
        }
        void integer(qint64 value)
        {
            const TFieldKind kind = m_store.m_kinds[size_t(m_field)];
            if (Q_UNLIKELY(m_wide || (kind != TFieldKind::LargeInt && (kind != TFieldKind::Integer || value != qint32(value))))) {
                slowInteger(value);
                return;
            }
            putVarint((quint64(value) << 1) ^ quint64(value >> 63));
            ++m_field;
        }
        void real(double value);
        void date(const QDate &day); // valid
        void dateTime(const QDate &day, const QTime &time); // valid; read back as a wall-clock value
        void text(const char *utf8, qsizetype size)
        {
            if (Q_UNLIKELY(m_wide || m_store.m_kinds[size_t(m_field)] != TFieldKind::String)) {
                slowText(utf8, size);
                return;
            }
            char *p = room(10 + size_t(size));
            const size_t head = writeVarint(p, quint64(size));
            if (size > 0)
                std::memcpy(p + head, utf8, size_t(size));
            m_len += head + size_t(size);
            ++m_field;
        }
        void variant(const QVariant &value); // anything, converted to the field's kind already
        int finish();                        // the new storage row

    private:
        static size_t writeVarint(char *p, quint64 v)
        {
            size_t n = 0;
            while (v >= 0x80) {
                p[n++] = char(v | 0x80);
                v >>= 7;
            }
            p[n++] = char(v);
            return n;
        }
        void putVarint(quint64 v) { m_len += writeVarint(room(10), v); }
        char *room(size_t bytes)
        {
            std::vector<char> &cells = m_store.m_writeCells;
            if (m_len + bytes > cells.size())
                cells.resize(std::max(cells.size() * 2, m_len + bytes));
            return cells.data() + m_len;
        }
        void slowInteger(qint64 value);
        void slowText(const char *utf8, qsizetype size);
        void goWide();
        TRowStore &m_store;
        int m_field = 0;
        size_t m_len = 0;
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
    const char *store(const unsigned char *nulls, const char *cells, size_t cellBytes, qint64 wideIndex);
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
    std::vector<unsigned char> m_writeNulls; // the row a Writer builds
    std::vector<char> m_writeCells;

    // Where each field of the last row read starts: a walk over a row's fields reads it once.
    // Keyed by the row's bytes, which stay where they are until clear() or a compaction.
    void cacheCells(const char *row) const;
    mutable const char *m_cachedRow = nullptr;
    mutable std::vector<const char *> m_cachedCells;
};
