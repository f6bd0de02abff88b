/*
 * Encodes rows into bytes and decodes them again. A Writer gathers one row in scratch buffers that
 * the store owns, so two Writers at once would mix their rows; finish() passes the result to
 * store(), which copies it into a block and returns the pointer kept in m_rows. A value without a
 * compact form makes goWide() turn the whole row into QVariants, and the block then holds just an
 * index into m_wide. Readers tell the two forms apart by the first byte. replace() leaves dead
 * bytes behind, which compactIfWorn() reclaims.
 */
#include "RowStore.h"

#include "VariantPeek.h"

#include <climits>
#include <cstring>

namespace {

// Also the least number of dead bytes at which compactIfWorn() starts to move rows.
constexpr size_t kBlockSize = size_t(1) << 20;
// The first byte of a stored row: after kCompact come the null bits and the cells, after kWide a
// varint index into m_wide.
constexpr char kCompact = 0, kWide = 1;
constexpr qint64 kMsPerDay = 86400000;

// Folds the sign into the lowest bit, so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3.
inline quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

inline qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// A full 64-bit value takes ten bytes, the room Writer::putVarint asks for.
inline void putVarint(std::vector<char> &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// There is no end check, so p must stand at a varint written in full. The result points just after
// it: at the next cell or, for a text, at its first byte.
inline const char *getVarint(const char *p, quint64 *v)
{
    quint64 result = 0;
    int shift = 0;
    unsigned char c;
    do {
        c = static_cast<unsigned char>(*p++);
        result |= quint64(c & 0x7f) << shift;
        shift += 7;
    } while (c & 0x80);
    *v = result;
    return p;
}

inline const char *skipVarint(const char *p)
{
    while (static_cast<unsigned char>(*p++) & 0x80) {
    }
    return p;
}

// A text the UTF-8 form gives back unchanged: no surrogate without its partner.
bool survivesUtf8(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c >= 0xDC00 || i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF)
            return false;
        // The partner was checked together with c; met on its own it would look like a stray low
        // surrogate.
        ++i;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- writer

void TRowStore::Writer::slowInteger(qint64 value)
{
    const TFieldKind kind = m_store.m_kinds[size_t(m_field)];
    // An Integer field given 3000000000 fails the qint32 test and goes to variant(), which makes
    // the row wide. A value that passes is here only because the row is wide already, so it can
    // simply be appended.
    if (kind != TFieldKind::LargeInt && (kind != TFieldKind::Integer || value != qint32(value))) {
        variant(QVariant(qlonglong(value))); // kept as it came: the reader converts first
        return;
    }
    m_values.emplace_back(kind == TFieldKind::Integer ? QVariant(qint32(value)) : QVariant(qlonglong(value)));
    ++m_field;
}

void TRowStore::Writer::slowText(const char *utf8, qsizetype size)
{
    if (m_store.m_kinds[size_t(m_field)] != TFieldKind::String) {
        variant(QVariant(QString::fromUtf8(utf8, size)));
        return;
    }
    m_values.emplace_back(QString::fromUtf8(utf8, size));
    ++m_field;
}

void TRowStore::Writer::real(double value)
{
    if (m_store.m_kinds[size_t(m_field)] != TFieldKind::Float) {
        variant(QVariant(value));
        return;
    }
    if (m_wide) {
        m_values.emplace_back(value);
    } else {
        // Cells start at any byte, so a double is copied rather than written through a double
        // pointer that might be misaligned.
        std::memcpy(room(sizeof value), &value, sizeof value);
        m_len += sizeof value;
    }
    ++m_field;
}

void TRowStore::Writer::date(const QDate &day)
{
    // variant() checks the day again before it calls back here, so an invalid one ends in a wide
    // row instead of the two methods calling each other without end.
    if (m_store.m_kinds[size_t(m_field)] != TFieldKind::Date || !day.isValid()) {
        variant(QVariant(day));
        return;
    }
    if (m_wide)
        m_values.emplace_back(day);
    else
        putVarint(zigzag(day.toJulianDay()));
    ++m_field;
}

void TRowStore::Writer::dateTime(const QDate &day, const QTime &time)
{
    if (m_store.m_kinds[size_t(m_field)] != TFieldKind::DateTime || !day.isValid() || !time.isValid()) {
        variant(QVariant(wallClock(day, time)));
        return;
    }
    if (m_wide) {
        m_values.emplace_back(wallClock(day, time));
    } else {
        // the digits, and whether they are read back as UTC rather than as the desk's wall clock
        putVarint(zigzag(day.toJulianDay() * kMsPerDay + time.msecsSinceStartOfDay()) << 1);
    }
    ++m_field;
}

void TRowStore::Writer::variant(const QVariant &value)
{
    if (variantIsNull(value)) {
        null();
        return;
    }
    // The compact form takes only the exact type of the field's kind. A qlonglong in an Integer
    // field, however small, is not converted but makes the row wide, so that it is read back with
    // the type it came with.
    if (!m_wide) {
        const TFieldKind kind = m_store.m_kinds[size_t(m_field)];
        switch (kind) {
        case TFieldKind::Integer:
            if (variantHolds<int>(value)) {
                putVarint(zigzag(*static_cast<const int *>(value.constData())));
                ++m_field;
                return;
            }
            break;
        case TFieldKind::LargeInt:
            if (variantHolds<qlonglong>(value)) {
                putVarint(zigzag(*static_cast<const qlonglong *>(value.constData())));
                ++m_field;
                return;
            }
            break;
        case TFieldKind::Float:
            if (variantHolds<double>(value)) {
                real(*static_cast<const double *>(value.constData()));
                return;
            }
            break;
        case TFieldKind::Date:
            if (variantHolds<QDate>(value)) {
                const QDate &day = *static_cast<const QDate *>(value.constData());
                if (day.isValid()) {
                    date(day);
                    return;
                }
            }
            break;
        case TFieldKind::DateTime:
            if (variantHolds<QDateTime>(value)) {
                const QDateTime &dt = *static_cast<const QDateTime *>(value.constData());
                const QDate day = dt.date();
                const QTime time = dt.time();
                if (dt.isValid() && dt.timeSpec() == Qt::UTC) {
                    // The lowest bit marks UTC. dateTime() leaves it 0, and decode() takes it off
                    // before it undoes the zigzag.
                    putVarint((zigzag(day.toJulianDay() * kMsPerDay + time.msecsSinceStartOfDay()) << 1) | 1);
                    ++m_field;
                    return;
                }
                // a local time read back from its digits names the same moment (not so in an
                // hour that the clock goes through twice)
                if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && QDateTime(day, time) == dt) {
                    dateTime(day, time);
                    return;
                }
            }
            break;
        case TFieldKind::String:
            if (variantHolds<QString>(value)) {
                const QString &s = *static_cast<const QString *>(value.constData());
                // A null QString would come back from its bytes as an empty one that is not null,
                // so it stays a QVariant.
                if (!s.isNull() && survivesUtf8(s)) {
                    const QByteArray bytes = s.toUtf8();
                    text(bytes.constData(), bytes.size());
                    return;
                }
            }
            break;
        }
        goWide();
    }
    m_values.push_back(value);
    ++m_field;
}

// Must run before the unfit value is written, while the scratch buffers hold exactly the first
// m_field fields. If the third field does not fit, m_field is 2 and two values are recovered, NULL
// ones as empty QVariants, so that m_values stays in step with the field numbers. The later fields
// are then appended there.
void TRowStore::Writer::goWide()
{
    // What was written so far is read back from a row of its own making.
    std::vector<char> row;
    row.push_back(kCompact);
    row.insert(row.end(), m_store.m_writeNulls.begin(), m_store.m_writeNulls.end());
    row.insert(row.end(), m_store.m_writeCells.data(), m_store.m_writeCells.data() + m_len);
    m_values.clear();
    const char *p = row.data() + 1 + m_store.m_nullBytes;
    for (int f = 0; f < m_field; ++f) {
        if (m_store.m_writeNulls[size_t(f) / 8] & (1u << (f % 8))) {
            m_values.emplace_back();
            continue;
        }
        m_values.push_back(m_store.decode(p, f));
        p = skip(p, m_store.m_kinds[size_t(f)]);
    }
    m_wide = true;
}

int TRowStore::Writer::finish()
{
    Q_ASSERT(m_field == m_store.fields());
    qint64 wide = -1;
    if (m_wide) {
        // The index is taken before the values are added, so it names the entry they are about to
        // get. store() ignores the scratch cells of a wide row.
        wide = qint64(m_store.m_wide.size());
        m_store.m_wide.push_back(std::move(m_values));
    }
    m_store.m_rows.push_back(m_store.store(m_store.m_writeNulls.data(), m_store.m_writeCells.data(), m_len, wide));
    return m_store.rows() - 1;
}

// ---------------------------------------------------------------- store

void TRowStore::setKinds(std::vector<TFieldKind> kinds)
{
    m_kinds = std::move(kinds);
    // One bit a field, rounded up to whole bytes: 8 fields take one byte, 9 take two.
    m_nullBytes = (m_kinds.size() + 7) / 8;
    m_writeNulls.assign(m_nullBytes, 0);
    // Rows written under the old kinds could not be decoded under the new ones, so they go.
    clear();
}

void TRowStore::clear()
{
    m_rows.clear();
    m_wide.clear();
    m_block = 0;
    m_used = 0;
    m_stored = m_unused = 0;
    // New rows reuse the same addresses. A remembered pointer could match a different row and give
    // the cell positions of the old one.
    m_cachedRow = nullptr;
}

const char *TRowStore::store(const unsigned char *nulls, const char *cells, size_t cellBytes, qint64 wideIndex)
{
    std::vector<char> wideHead;
    if (wideIndex >= 0)
        putVarint(wideHead, quint64(wideIndex));
    const size_t size = wideIndex >= 0 ? 1 + wideHead.size() : 1 + m_nullBytes + cellBytes;
    // A row never spans two blocks; if it does not fit, the rest of the current block stays empty.
    // The next block, perhaps kept by clear(), is used if it is large enough, otherwise a new one
    // is inserted before it. A row over 1 MiB gets a block of its own size. Inserting moves the
    // Block entries but not their char arrays, so the pointers in m_rows stay good.
    if (m_blocks.empty() || m_used + size > m_blocks[m_block].size) {
        const size_t next = m_blocks.empty() ? 0 : m_block + 1;
        if (next >= m_blocks.size() || m_blocks[next].size < size) {
            Block block;
            block.size = std::max(kBlockSize, size);
            block.data.reset(new char[block.size]);
            m_blocks.insert(m_blocks.begin() + qsizetype(next), std::move(block));
        }
        m_block = next;
        m_used = 0;
    }
    char *p = m_blocks[m_block].data.get() + m_used;
    m_used += size;
    m_stored += size;
    if (wideIndex >= 0) {
        p[0] = kWide;
        std::memcpy(p + 1, wideHead.data(), wideHead.size());
    } else {
        p[0] = kCompact;
        std::memcpy(p + 1, nulls, m_nullBytes);
        if (cellBytes > 0)
            std::memcpy(p + 1 + m_nullBytes, cells, cellBytes);
    }
    return p;
}

int TRowStore::append(const QVariant *values)
{
    Writer w(*this);
    for (int f = 0; f < fields(); ++f)
        w.variant(values[f]);
    return w.finish();
}

int TRowStore::appendNull()
{
    Writer w(*this);
    for (int f = 0; f < fields(); ++f)
        w.null();
    return w.finish();
}

void TRowStore::replace(int row, const QVariant *values)
{
    const char *old = m_rows.at(size_t(row));
    // the old row's size, for the count of bytes no row uses
    size_t oldSize = 1;
    if (old[0] == kWide) {
        // Counts the tag and the index only. The QVariants themselves stay in m_wide until clear()
        // or a compaction.
        oldSize = size_t(skipVarint(old + 1) - old);
    } else {
        const char *p = old + 1 + m_nullBytes;
        for (int f = 0; f < fields(); ++f)
            if (!(static_cast<unsigned char>(old[1 + f / 8]) & (1u << (f % 8))))
                p = skip(p, m_kinds[size_t(f)]);
        oldSize = size_t(p - old);
    }
    append(values);
    // append() put the new version last. Its pointer takes over the old slot and the last slot
    // goes, so the row numbers do not change.
    m_rows[size_t(row)] = m_rows.back();
    m_rows.pop_back();
    m_unused += oldSize;
    m_cachedRow = nullptr;
    compactIfWorn();
}

void TRowStore::compactIfWorn()
{
    // Both bounds must be reached. m_stored counts live and dead bytes alike: with 6 MiB stored
    // the rows move once 3 MiB are dead, while with 1.5 MiB stored they wait for a full 1 MiB.
    if (m_unused < kBlockSize || m_unused < m_stored / 2)
        return;
    // Rows written again leave their old bytes behind; past half the store the rows move.
    std::vector<Block> blocks = std::move(m_blocks);
    // These pointers lead into the old blocks, which the local vector keeps alive until the loop
    // has copied every row.
    std::vector<const char *> rows = std::move(m_rows);
    std::vector<std::vector<QVariant>> wide = std::move(m_wide);
    m_blocks.clear();
    m_wide.clear();
    m_rows.clear();
    m_rows.reserve(rows.size());
    m_block = m_used = 0;
    m_stored = m_unused = 0;
    std::vector<QVariant> values(m_kinds.size());
    for (const char *row : rows) {
        if (row[0] == kWide) {
            quint64 index = 0;
            getVarint(row + 1, &index);
            // Wide rows are numbered afresh, and the new index must be read before the values are
            // pushed. Entries that no row names any more stay in the old vector and go with it.
            m_rows.push_back(store(nullptr, nullptr, 0, qint64(m_wide.size())));
            m_wide.push_back(std::move(wide[size_t(index)]));
            continue;
        }
        const char *p = row + 1 + m_nullBytes;
        for (int f = 0; f < fields(); ++f)
            if (!(static_cast<unsigned char>(row[1 + f / 8]) & (1u << (f % 8))))
                p = skip(p, m_kinds[size_t(f)]);
        // The null bits and the cells lie side by side, so they are copied as they are, without
        // decoding.
        m_rows.push_back(store(reinterpret_cast<const unsigned char *>(row + 1), row + 1 + m_nullBytes, size_t(p - (row + 1 + m_nullBytes)), -1));
    }
    m_cachedRow = nullptr;
}

// ---------------------------------------------------------------- reading

const char *TRowStore::skip(const char *p, TFieldKind kind)
{
    // Call it only for a field that is not NULL: a NULL has no bytes, and skipping it would
    // swallow the next field's cell.
    switch (kind) {
    case TFieldKind::Integer:
    case TFieldKind::LargeInt:
    case TFieldKind::Date:
    case TFieldKind::DateTime:
        return skipVarint(p);
    case TFieldKind::Float:
        return p + sizeof(double);
    case TFieldKind::String: {
        quint64 size = 0;
        p = getVarint(p, &size);
        return p + size;
    }
    }
    return p;
}

QVariant TRowStore::decode(const char *p, int field) const
{
    const TFieldKind kind = m_kinds[size_t(field)];
    switch (kind) {
    case TFieldKind::Integer: {
        quint64 v = 0;
        getVarint(p, &v);
        return QVariant(qint32(unzigzag(v)));
    }
    case TFieldKind::LargeInt: {
        quint64 v = 0;
        getVarint(p, &v);
        return QVariant(qlonglong(unzigzag(v)));
    }
    case TFieldKind::Float: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return QVariant(d);
    }
    case TFieldKind::Date: {
        quint64 v = 0;
        getVarint(p, &v);
        return QVariant(QDate::fromJulianDay(unzigzag(v)));
    }
    case TFieldKind::DateTime: {
        quint64 v = 0;
        getVarint(p, &v);
        const bool utc = v & 1;
        qint64 ms = unzigzag(v >> 1);
        qint64 day = ms / kMsPerDay;
        ms %= kMsPerDay;
        // Division rounds toward zero, so a moment before day 0 needs a borrow: -1 ms gives day 0
        // and -1, corrected to day -1 and 86399999.
        if (ms < 0) {
            ms += kMsPerDay;
            --day;
        }
        const QDate d = QDate::fromJulianDay(day);
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(ms));
        return utc ? QVariant(QDateTime(d, t, Qt::UTC)) : QVariant(wallClock(d, t));
    }
    case TFieldKind::String: {
        qsizetype size = static_cast<unsigned char>(*p);
        if (size < 0x80) {
            ++p;
        } else {
            quint64 length = 0;
            p = getVarint(p, &length);
            size = qsizetype(length);
        }
        return QVariant(QString::fromUtf8(p, size));
    }
    }
    return {};
}

const char *TRowStore::cell(int row, int field, bool *null) const
{
    const char *r = m_rows[size_t(row)];
    // A wide row has no cells, so it gives nullptr with null false, whatever the field holds. For
    // a NULL field the pointer returned is not a cell and must not be decoded.
    if (r[0] == kWide) {
        *null = false;
        return nullptr;
    }
    *null = static_cast<unsigned char>(r[1 + field / 8]) & (1u << (field % 8));
    if (*null)
        return r;
    if (m_cachedRow != r)
        cacheCells(r);
    return m_cachedCells[size_t(field)];
}

// Walks the row once and notes where each cell starts, so that reading n fields one by one does
// not take n walks from the front. The const readers write this cache, so threads sharing a store
// would race even when they only read.
void TRowStore::cacheCells(const char *r) const
{
    const int n = fields();
    m_cachedCells.resize(size_t(n));
    const char **out = m_cachedCells.data();
    const TFieldKind *kinds = m_kinds.data();
    const auto *nulls = reinterpret_cast<const unsigned char *>(r + 1);
    const char *p = r + 1 + m_nullBytes;
    for (int f = 0; f < n; ++f) {
        // A NULL field gets the start of the next cell, which is not its own; cell() and value()
        // test the null bit before they use the entry.
        out[f] = p;
        if (nulls[f >> 3] & (1u << (f & 7)))
            continue;
        switch (kinds[f]) {
        case TFieldKind::Float:
            p += sizeof(double);
            break;
        case TFieldKind::String: {
            const auto length = static_cast<unsigned char>(*p);
            if (length < 0x80) { // most texts are shorter than 128 bytes
                p += 1 + length;
            } else {
                quint64 size = 0;
                p = getVarint(p, &size);
                p += size;
            }
            break;
        }
        default:
            p = skipVarint(p);
            break;
        }
    }
    m_cachedRow = r;
}

QVariant TRowStore::value(int row, int field) const
{
    const char *r = m_rows[size_t(row)];
    const auto f = unsigned(field);
    if (Q_UNLIKELY(r[0] == kWide)) {
        quint64 index = 0;
        getVarint(r + 1, &index);
        return m_wide[size_t(index)][f];
    }
    if (static_cast<unsigned char>(r[1 + (f >> 3)]) & (1u << (f & 7)))
        return {};
    if (m_cachedRow != r)
        cacheCells(r);
    return decode(m_cachedCells[f], field);
}

void TRowStore::read(int row, QVariant *out) const
{
    const char *r = m_rows[size_t(row)];
    if (r[0] == kWide) {
        quint64 index = 0;
        getVarint(r + 1, &index);
        std::copy(m_wide[size_t(index)].begin(), m_wide[size_t(index)].end(), out);
        return;
    }
    // Reads in field order without the cache. decode() does not tell where a cell ends, so skip()
    // moves on, and only past fields that are not NULL.
    const char *p = r + 1 + m_nullBytes;
    for (int f = 0; f < fields(); ++f) {
        if (static_cast<unsigned char>(r[1 + f / 8]) & (1u << (f % 8))) {
            out[f] = QVariant();
            continue;
        }
        out[f] = decode(p, f);
        p = skip(p, m_kinds[size_t(f)]);
    }
}

bool TRowStore::isNull(int row, int field) const
{
    const char *r = m_rows[size_t(row)];
    if (r[0] == kWide) {
        quint64 index = 0;
        getVarint(r + 1, &index);
        // Wide rows carry no null bits; the kept value itself is asked.
        return variantIsNull(m_wide[size_t(index)][size_t(field)]);
    }
    return static_cast<unsigned char>(r[1 + field / 8]) & (1u << (field % 8));
}

// The view points into the store's block and is not a copy. It holds while rows are appended, but
// not past clear(), setKinds() or a replace() that sets off a compaction. After false the caller
// has to use value(), since a wide row's text may well be there.
bool TRowStore::utf8(int row, int field, QByteArrayView *text) const
{
    if (m_kinds[size_t(field)] != TFieldKind::String)
        return false;
    bool null = false;
    const char *p = cell(row, field, &null);
    if (null || !p)
        return false;
    quint64 size = 0;
    p = getVarint(p, &size);
    *text = QByteArrayView(p, qsizetype(size));
    return true;
}
