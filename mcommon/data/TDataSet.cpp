/*
 * Keeps a table of rows in memory with a cursor over it, and lets one row at a time be edited in a
 * buffer apart from the stored rows. m_order maps visible positions to storage rows of m_store, so
 * sorting and deleting rearrange m_order while the stored rows stay where they are. Edited values
 * go through setCurrentValue into m_buffer, and Post hands them to InternalPost before they reach
 * the store. Moves, searches and sorts first call CheckBrowseMode, which posts or cancels an open
 * edit. Locate compares against texts cached by storage row, and the emit helpers hold signals
 * back while controls are disabled.
 */
#include "TDataSet.h"

#include <numeric>

#include "VariantPeek.h"

#include "MErrors.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace {

// Returns a negative, zero or positive number as a sorts before, with or after b. Two non-null
// texts come out as equal here, so callers must compare String fields by other means.
int compareValues(const QVariant &a, const QVariant &b, TFieldKind kind)
{
    // Nulls equal each other and sort before any value, which also makes a search for a null find
    // a null.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (kind) {
    case TFieldKind::String: // texts are sorted and located by their collation keys and folded copies
        break;
    case TFieldKind::Integer:
    case TFieldKind::LargeInt: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldKind::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldKind::DateTime:
    case TFieldKind::Date:
        // If either side is held as text, both are compared as text, since a text need not convert
        // to a date.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString().compare(b.toString());
        if (kind == TFieldKind::Date) {
            const QDate x = a.toDate(), y = b.toDate();
            return x < y ? -1 : (x > y ? 1 : 0);
        } else {
            // by the digits: a value kept inside a daylight-saving gap is no local moment
            const qint64 x = wallClockMs(a.toDateTime()), y = wallClockMs(b.toDateTime());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    return 0;
}

} // namespace

QString dataSetStateName(TDataSetState state)
{
    switch (state) {
    case TDataSetState::Inactive:
        return QStringLiteral("inactive");
    case TDataSetState::Browse:
        return QStringLiteral("browse");
    case TDataSetState::Edit:
        return QStringLiteral("edit");
    case TDataSetState::Insert:
        return QStringLiteral("insert");
    }
    return {};
}

namespace {
// One hook shared by all data sets. While it is null, flushPendingEdits does nothing.
TDataSet::PendingEditsFlusher g_flusher = nullptr;
}

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

void TDataSet::SetPendingEditsFlusher(PendingEditsFlusher flusher)
{
    g_flusher = flusher;
}

void TDataSet::flushPendingEdits()
{
    if (g_flusher)
        g_flusher(*this);
}

TDataSet::~TDataSet() = default;

// ---------------------------------------------------------------- fields

TField &TDataSet::AddField(const QString &name, TFieldKind kind, int size)
{
    // The store's columns and the edit buffer are sized from the field list, so the list must not
    // grow once rows are loaded.
    if (Active())
        throw EDataSetError(tr("Polje \"%1\" se ne može dodati otvorenom skupu podataka.").arg(name));
    // A field added by hand replaces the whole automatic list. The old TField objects are
    // destroyed here, so pointers to them go stale.
    if (m_autoFields)
        dropAutoFields();
    if (FindField(name))
        throw EDataSetError(tr("Polje \"%1\" već postoji.").arg(name));
    auto field = std::make_unique<TField>(this, name, kind, size);
    // The index is the place in m_fields, and it also serves as the column number in the store and
    // the slot in m_buffer.
    field->m_index = int(m_fields.size());
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

// The data set keeps ownership of the returned field. Because case is ignored, AddField refuses
// "IME" when "Ime" exists.
TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDataSetError(tr("%1: polje \"%2\" ne postoji.").arg(objectName(), name));
    return *f;
}

QList<TField *> TDataSet::Fields() const
{
    QList<TField *> out;
    out.reserve(qsizetype(m_fields.size()));
    for (const auto &f : m_fields)
        out << f.get();
    return out;
}

void TDataSet::dropAutoFields()
{
    if (m_autoFields) {
        m_fields.clear();
        m_autoFields = false;
    }
}

// ---------------------------------------------------------------- open and close

void TDataSet::Open()
{
    if (Active())
        return;
    // Runs before the column kinds are taken, so a handler can still add fields.
    if (BeforeOpen)
        BeforeOpen(*this);
    m_order.clear();
    m_store.setKinds(fieldKinds());
    m_positionsDirty = true;
    // Undo steps kept by Post and Delete remember this number. Raising it at open and close turns
    // the steps of an earlier open into no-ops, since their storage rows no longer mean the same
    // records.
    ++m_generation;
    try {
        InternalOpen();
    } catch (...) {
        // m_state is still as it was before the open, so dropping the rows read so far and the
        // automatic fields leaves the set closed before the exception goes on.
        m_store.clear();
        m_order.clear();
        dropAutoFields();
        throw;
    }
    if (m_store.fields() != FieldCount())
        m_store.setKinds(fieldKinds()); // fields made by the open, no rows read
    m_order.resize(size_t(m_store.rows()));
    // The rows start in the order they were read: three rows give 0, 1, 2.
    std::iota(m_order.begin(), m_order.end(), 0);
    m_state = TDataSetState::Browse;
    m_cursor = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    m_modified = false;
    if (!m_sortedFields.isEmpty())
        applySort();
    // applySort keeps the cursor on its record, here storage row 0, so it has to be put back on
    // the first row. If the rows read are C, A, B, storage row 0 ends up at position 2 and the set
    // would open there.
    m_cursor = m_order.empty() ? -1 : 0;
    rowsChanged();
    // Has to follow rowsChanged, which clears the text columns and would throw away the ones
    // filled here.
    prepareSearchedFields();
    if (m_disableCount > 0) {
        m_heldBack |= kHeldChange;
    } else {
        emit activeChanged(true);
        emit stateChanged(m_state);
        emit dataSetChanged();
    }
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// An open edit is dropped, not posted. BeforeClose still sees the rows and the buffer, so a
// handler that wants the edit kept can post it there.
void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    m_buffer.clear();
    m_fieldModified.clear();
    m_modified = false;
    ++m_generation;
    InternalClose();
    m_store.clear(); // keeps its blocks: a closed query is mostly reopened with as many rows
    m_order.clear();
    m_positionsDirty = true;
    m_state = TDataSetState::Inactive;
    m_cursor = -1;
    m_bof = m_eof = true;
    dropAutoFields();
    rowsChanged();
    if (m_disableCount > 0) {
        m_heldBack |= kHeldChange;
    } else {
        emit activeChanged(false);
        emit stateChanged(m_state);
        emit dataSetChanged();
    }
    if (AfterClose)
        AfterClose(*this);
}

// Gives the loader a store whose columns match the fields as they stand now, so the field list
// must be complete before this call.
TRowStore &TDataSet::beginLoad(int expectedRows)
{
    m_store.setKinds(fieldKinds());
    m_store.reserve(expectedRows);
    return m_store;
}

std::vector<TFieldKind> TDataSet::fieldKinds() const
{
    std::vector<TFieldKind> kinds;
    kinds.reserve(m_fields.size());
    for (const auto &f : m_fields)
        kinds.push_back(f->Kind());
    return kinds;
}

// Reads past the edit buffer: for a row being edited it gives the values from before the edit,
// which Post and Delete rely on.
std::vector<QVariant> TDataSet::storedRow(int storageRow) const
{
    std::vector<QVariant> values(stride());
    m_store.read(storageRow, values.data());
    return values;
}

// ---------------------------------------------------------------- cursor

void TDataSet::requireActive() const
{
    if (!Active())
        throw EDataSetError(tr("Skup podataka \"%1\" nije otvoren.").arg(objectName()));
}

void TDataSet::requireRow() const
{
    requireActive();
    if (m_cursor < 0)
        throw EDataSetError(tr("Skup podataka \"%1\" je prazan.").arg(objectName()));
}

int TDataSet::RecordCount() const
{
    // A row being inserted already has its place in m_order but is not counted until posted. With
    // five rows and an insert open, m_order holds six and the answer is five.
    return int(m_order.size()) - (m_state == TDataSetState::Insert ? 1 : 0);
}

bool TDataSet::IsEmpty() const
{
    // Unlike RecordCount, this sees an open insert, so a set whose first row is being entered is
    // not empty.
    return m_order.empty();
}

// The position must be a valid one, as it is not checked. An open edit is not touched either, so
// callers settle that beforehand.
void TDataSet::moveToPosition(int position)
{
    m_cursor = position;
    // Both flags are cleared on each move, which is why First and Last set theirs after the call.
    m_bof = m_eof = false;
    emitScrolled();
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    requireActive();
    CheckBrowseMode();
    if (m_order.empty()) {
        m_bof = m_eof = true;
        return;
    }
    moveToPosition(0);
    m_bof = true;
}

void TDataSet::Last()
{
    requireActive();
    CheckBrowseMode();
    if (m_order.empty()) {
        m_bof = m_eof = true;
        return;
    }
    moveToPosition(int(m_order.size()) - 1);
    m_eof = true;
}

// A step forward leaves the beginning even when there is nowhere to go, and the other way round.
void TDataSet::Next()
{
    requireActive();
    CheckBrowseMode();
    // On the last row the cursor stays where it is and m_eof is set. With three rows, Next at
    // position 2 finds 2 + 1 < 3 false, so a loop that runs until the end stops without losing the
    // last record.
    if (m_cursor + 1 < int(m_order.size())) {
        moveToPosition(m_cursor + 1);
    } else {
        m_bof = m_order.empty();
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    requireActive();
    CheckBrowseMode();
    if (m_cursor > 0) {
        moveToPosition(m_cursor - 1);
    } else {
        m_eof = m_order.empty();
        m_bof = true;
    }
}

void TDataSet::MoveBy(int distance)
{
    // The flag rises only on the step that finds no further row. With three rows and the cursor at
    // 1, MoveBy(5) moves to 2, then sets m_eof on the second step and stops.
    for (; distance > 0 && !m_eof; --distance)
        Next();
    for (; distance < 0 && !m_bof; ++distance)
        Prior();
}

void TDataSet::SetRecNo(int recNo)
{
    requireActive();
    CheckBrowseMode();
    // Record numbers start at 1 and positions at 0. The range is tested after CheckBrowseMode,
    // because cancelling an insert removes a row.
    if (recNo < 1 || recNo > int(m_order.size()))
        throw EDataSetError(tr("Slog %1 ne postoji.").arg(recNo));
    moveToPosition(recNo - 1);
}

int TDataSet::positionOfStorageRow(int storageRow) const
{
    // The reverse of m_order is rebuilt only when asked for after a change, so code that changes
    // m_order must set m_positionsDirty. With three stored rows and m_order {2, 0}, the map
    // becomes {1, -1, 0}, where -1 marks a row no longer shown.
    if (m_positionsDirty) {
        m_positionOf.assign(size_t(m_store.rows()), -1);
        for (size_t p = 0; p < m_order.size(); ++p)
            m_positionOf[size_t(m_order[p])] = int(p);
        m_positionsDirty = false;
    }
    return storageRow >= 0 && storageRow < int(m_positionOf.size()) ? m_positionOf[size_t(storageRow)] : -1;
}

// One field's share of a search, worked out before the scan so that rowMatches has nothing left to
// convert for each row.
struct TDataSet::LocateKey {
    int index = 0;
    TFieldKind kind = TFieldKind::String;
    bool any = false;     // an empty partial text: matches every value, an empty field included
    bool wantNull = false;
    bool valid = true;    // a value that is no value of the field matches nothing
    QString text;         // String fields
    QVariant value;       // other fields, converted to the field's kind
    TextColumn *column = nullptr; // String fields: their texts, set once the rows stand still
    QString folded;                     // the text case-folded, for loCaseInsensitive
};

namespace {

// Borrows the text inside the variant without a copy, so the pointer is good only while that
// variant lives unchanged. Null means the variant holds some other type.
inline const QString *storedText(const QVariant &v)
{
    return variantHolds<QString>(v) ? static_cast<const QString *>(v.constData()) : nullptr;
}

// Each code point case-folded as Qt's case-insensitive comparison folds it, so that folded
// texts compared exactly answer as the originals compared without regard to case.
void appendFolded(std::vector<char16_t> &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined first, because its halves have no case of their own. A lone
        // surrogate goes through as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        // One code point folds to one code point: Š (U+0160) becomes š (U+0161), but ß does not
        // become ss.
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            out.push_back(QChar::highSurrogate(c));
            out.push_back(QChar::lowSurrogate(c));
        } else {
            out.push_back(char16_t(c));
        }
    }
}

} // namespace

// One kind of text (folded or as stored) of one field, by storage row, one after another in
// memory. Filled by the searches as they scan (a row is added when a scan first reaches it),
// so the first search costs a pass over the texts it reads, not a copy of the whole column
// first; a posted row replaces its text in place or at the end.
struct TDataSet::TextColumn {
    bool folded = false;
    // The texts stand end to end with no separator. "ANA" followed by "IVO" gives start {0, 3} and
    // length {3, 3}.
    std::vector<char16_t> chars;
    std::vector<quint32> start;
    std::vector<qint32> length; // -1: null
    // Grows with each replaced text, and worn() uses it to tell when the column is mostly
    // leftovers.
    size_t unused = 0;          // chars of replaced texts

    int rows() const { return int(start.size()); }
    bool null(int storageRow) const { return length[size_t(storageRow)] < 0; }
    QStringView text(int storageRow) const
    {
        const qint32 n = length[size_t(storageRow)];
        // A null and an empty text give the same empty view, so callers that care must ask null()
        // first.
        return n <= 0 ? QStringView() : QStringView(chars.data() + start[size_t(storageRow)], qsizetype(n));
    }
    void put(const QVariant &v, quint32 &from, qint32 &count)
    {
        if (variantIsNull(v)) {
            from = quint32(chars.size());
            count = -1;
            return;
        }
        const QString *stored = storedText(v);
        // Holds the converted text for as long as the reference below points to it.
        const QString converted = stored ? QString() : v.toString();
        const QString &have = stored ? *stored : converted;
        from = quint32(chars.size());
        if (folded)
            appendFolded(chars, have);
        else
            chars.insert(chars.end(), have.utf16(), have.utf16() + have.size());
        count = qint32(chars.size() - from);
    }
    // Straight from the stored UTF-8 when it is ASCII (most names are), else through QString.
    void put(const TRowStore &store, int row, int field, quint32 &from, qint32 &count)
    {
        QByteArrayView utf8;
        // When the store offers no UTF-8 for this row, the QVariant version at the end takes over,
        // and that one also records nulls.
        if (store.utf8(row, field, &utf8)) {
            from = quint32(chars.size());
            const size_t at = chars.size();
            // One UTF-16 unit per byte is exact for ASCII, so the text can be written straight
            // into place.
            chars.resize(at + size_t(utf8.size()));
            char16_t *out = chars.data() + at;
            bool ascii = true;
            for (char c : utf8) {
                const auto u = static_cast<unsigned char>(c);
                if (u >= 0x80) {
                    ascii = false;
                    break;
                }
                *out++ = folded && u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : char16_t(u);
            }
            if (ascii) {
                count = qint32(utf8.size());
                return;
            }
            // Takes back the room claimed above, partly written or not. For "Niš" four bytes are
            // claimed, the loop stops at the third, and all four units go before the text is added
            // again through QString.
            chars.resize(at);
        }
        put(store.value(row, field), from, count);
    }
    void append(const TRowStore &store, int row, int field)
    {
        quint32 from = 0;
        qint32 count = 0;
        put(store, row, field, from, count);
        start.push_back(from);
        length.push_back(count);
    }
    void replace(int storageRow, const TRowStore &store, int field)
    {
        // Must come before put, which overwrites the old length. A null counts as 0 and not as -1.
        // The new text goes to the end of chars even if it is shorter than the old one.
        unused += size_t(std::max<qint32>(length[size_t(storageRow)], 0));
        put(store, storageRow, field, start[size_t(storageRow)], length[size_t(storageRow)]);
    }
    // The 32-bit offsets and replaced texts stay bounded: past them the column is read anew.
    bool worn() const { return chars.size() > 0x7fffffffu || (unused > 4096 && unused > chars.size() / 2); }
};

TDataSet::TextColumn &TDataSet::textColumn(int fieldIndex, bool folded) const
{
    // Each field has two possible columns: field 3 uses key 6 for its texts as stored and 7 for
    // the folded ones. rowChanged gets the field back by halving the key.
    std::unique_ptr<TextColumn> &column = m_textColumns[2 * fieldIndex + (folded ? 1 : 0)];
    if (!column) {
        column = std::make_unique<TextColumn>();
        column->folded = folded;
    }
    return *column;
}

void TDataSet::extendTextColumn(TextColumn &column, int fieldIndex, int storageRow) const
{
    // Storage rows are added without gaps, since the row number is the index. With four rows
    // present, reaching row 9 reads rows 4 to 9, including any that were deleted from view.
    for (int row = column.rows(); row <= storageRow; ++row)
        column.append(m_store, row, fieldIndex);
}

// Names text fields, separated by semicolons, whose folded texts are read in advance, at once if
// the set is open and at each later open.
void TDataSet::SetSearchedFields(const QString &fieldNames)
{
    m_searchedFields = fieldNames;
    if (Active())
        prepareSearchedFields();
}

void TDataSet::prepareSearchedFields()
{
    // Unknown names and fields that are not text are skipped silently. A full column lets Locate
    // take its tight loop. Only folded texts are prepared, so a case-sensitive search still fills
    // its own column as it scans.
    for (const QString &name : m_searchedFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const TField *f = FindField(name.trimmed()); f && f->Kind() == TFieldKind::String)
            extendTextColumn(textColumn(f->Index(), true), f->Index(), m_store.rows() - 1);
}

// For rows read anew or dropped: storage row numbers now stand for other records, so none of the
// cached texts can stay. rowChanged and orderChanged are the cheaper notices, for one replaced row
// and for a changed order.
void TDataSet::rowsChanged()
{
    m_textColumns.clear();
    RowsChanged();
}

// Call it after the store has the new values, since the text is read back from there.
void TDataSet::rowChanged(int storageRow)
{
    for (auto it = m_textColumns.begin(); it != m_textColumns.end();) {
        TextColumn &column = *it->second;
        // A row the column has not reached yet needs no work, as a later scan will read its new
        // text.
        if (storageRow < column.rows())
            column.replace(storageRow, m_store, it->first / 2);
        // A dropped column is filled again by later searches. With 5,000 unused of 9,000 units it
        // goes, being over 4,096 and over half; with 5,000 of 20,000 it stays.
        it = column.worn() ? m_textColumns.erase(it) : std::next(it);
    }
    RowsChanged();
}

void TDataSet::orderChanged()
{
    RowsChanged(); // the texts by storage row stay as they are
}

namespace {

bool matches(QStringView have, QStringView wanted, bool partial)
{
    // Partial means a match at the start: "Beo" finds "Beograd" but not "Novi Beograd". Testing
    // the size first keeps the comparison from reading past the shorter text.
    if (partial)
        return have.size() >= wanted.size()
            && std::equal(wanted.begin(), wanted.end(), have.begin()); // no call: most rows fail at once
    return have.size() == wanted.size() && std::equal(wanted.begin(), wanted.end(), have.begin());
}

} // namespace

// True when all keys hold for the row at this position. It may extend a text column as it goes, so
// pointers into a column that is not full can go stale across the call.
bool TDataSet::rowMatches(int position, const std::vector<LocateKey> &keys, TLocateOptions options) const
{
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const LocateKey &k : keys) {
        if (k.any)
            continue;
        if (!k.valid)
            return false;
        if (k.column) {
            const int row = m_order[size_t(position)];
            if (row >= k.column->rows())
                extendTextColumn(*k.column, k.index, row);
            // Settles nulls both ways: a search for a null passes over empty texts, and a search
            // for an empty text passes over nulls.
            if (k.column->null(row) != k.wantNull)
                return false;
            if (k.wantNull)
                continue;
            if (!matches(k.column->text(row), cs == Qt::CaseInsensitive ? QStringView(k.folded) : QStringView(k.text),
                         options & loPartialKey))
                return false;
            continue;
        }
        const QVariant &stored = valueAt(position, k.index);
        if (variantIsNull(stored) != k.wantNull)
            return false;
        // Options have no effect here: numbers and dates must be equal even under loPartialKey.
        if (!k.wantNull && compareValues(stored, k.value, k.kind) != 0)
            return false;
    }
    return true;
}

// Searches from the first row for a record where each named field has the value at the same place
// in the list. A hit moves the cursor there. A miss returns false and does not move it, though an
// open edit has been posted or cancelled by then.
bool TDataSet::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    requireActive();
    std::vector<TField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    if (fields.empty() || qsizetype(fields.size()) != values.size())
        throw EDataSetError(tr("Pretraga traži po jednu vrednost za svako polje (%1).").arg(keyFields));
    std::vector<LocateKey> keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField &f = *fields[i];
        const QVariant &wanted = values.at(qsizetype(i));
        LocateKey k;
        k.index = f.Index();
        k.kind = f.Kind();
        if (f.Kind() == TFieldKind::String) {
            k.text = wanted.toString();
            k.any = (options & loPartialKey) && k.text.isEmpty();
        }
        // Under loPartialKey a null wanted for a text field turns into an empty text, so it
        // matches all rows. Without that option it finds the nulls.
        k.wantNull = !k.any && wanted.isNull();
        // A value that cannot be converted clears valid, and rowMatches then refuses each row, so
        // the search ends in false and not in an exception.
        if (!k.any && !k.wantNull && f.Kind() != TFieldKind::String)
            k.value = f.coerce(wanted, &k.valid);
        keys.push_back(std::move(k));
    }
    CheckBrowseMode(); // a post here changes the rows: the texts are taken after it
    for (LocateKey &k : keys)
        if (k.kind == TFieldKind::String && !k.any) {
            // The pointer holds during the scan, because the column sits behind a unique_ptr and
            // the loops below only add to columns.
            k.column = &textColumn(k.index, options & loCaseInsensitive);
            std::vector<char16_t> folded;
            // Folding the wanted text the same way as the column lets both be compared unit by
            // unit.
            appendFolded(folded, k.text);
            k.folded = QString(reinterpret_cast<const QChar *>(folded.data()), qsizetype(folded.size()));
        }
    // The first key that restricts anything is tried here, in the loop itself: most rows fail it.
    const LocateKey *lead = nullptr;
    // Keys for nulls or for fields other than text cannot lead. If no key can, the second loop
    // below leaves the whole test to rowMatches.
    for (const LocateKey &k : keys)
        if (k.column && !k.wantNull && k.valid) {
            lead = &k;
            break;
        }
    const bool folded = options & loCaseInsensitive, partial = options & loPartialKey;
    QStringView wanted;
    // Views the text inside keys, so keys must not change from here on.
    if (lead)
        wanted = folded ? QStringView(lead->folded) : QStringView(lead->text);
    if (lead && lead->column->rows() == m_store.rows()) {
        // Every text is in the column already (a searched field): a tight loop over it, as
        // most rows fail at the length or the first character.
        const TextColumn &column = *lead->column;
        // These raw pointers stay valid through the loop: the column already has all storage rows,
        // so rowMatches has nothing to append to it.
        const qint32 *lengths = column.length.data();
        const quint32 *starts = column.start.data();
        const char16_t *chars = column.chars.data();
        const int *order = m_order.data();
        const int n = int(m_order.size());
        const qint32 want = qint32(wanted.size());
        const char16_t *w = wanted.utf16();
        for (int p = 0; p < n; ++p) {
            const int row = order[p];
            const qint32 length = lengths[row];
            // A null has length -1 and drops out here in both modes, even when an empty text is
            // wanted. For a wanted length of 3, a text of 5 passes only as a partial match.
            if (partial ? length < want : length != want)
                continue;
            const char16_t *have = chars + starts[row];
            // The test for want > 0 is needed because an exact search for an empty text has no
            // first character to read.
            if (want > 0 && (have[0] != w[0] || !std::equal(w + 1, w + want, have + 1)))
                continue;
            // The lead key fits; this checks the other keys as well.
            if (rowMatches(p, keys, options)) {
                moveToPosition(p);
                return true;
            }
        }
        return false;
    }
    for (int p = 0; p < int(m_order.size()); ++p) {
        if (lead) {
            TextColumn &column = *lead->column;
            const int row = m_order[size_t(p)];
            if (row >= column.rows()) {
                // Not read yet: its text is added as it is compared.
                const size_t first = size_t(column.rows());
                // Unsorted rows mostly come in storage order, so the next row is simply appended.
                // In a sorted set the scan can jump ahead, and the rows in between have to be read
                // too.
                if (size_t(row) == first)
                    column.append(m_store, int(first), lead->index);
                else
                    extendTextColumn(column, lead->index, row);
            }
            const qint32 length = column.length[size_t(row)];
            // As in the loop above, the -1 of a null fails both tests.
            if (partial ? length < qint32(wanted.size()) : length != qint32(wanted.size()))
                continue;
            if (!std::equal(wanted.begin(), wanted.end(), column.chars.data() + column.start[size_t(row)]))
                continue;
        }
        if (rowMatches(p, keys, options)) {
            moveToPosition(p);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- values

QVariant TDataSet::currentValue(int fieldIndex) const
{
    // every field read comes here: the row's value straight from the store
    const int row = m_readRow >= 0 ? m_readRow : m_cursor;
    // m_readRow, set by ActiveRecordScope, goes before the cursor. When there is no such row, the
    // answer is an invalid QVariant and no exception.
    if (row < 0 || row >= int(m_order.size()))
        return {};
    // The row under edit is read from the buffer, because the store has its old values, or nulls
    // for a new row, until Post.
    if (row == m_cursor && Editing())
        return m_buffer[size_t(fieldIndex)];
    return m_store.value(m_order[size_t(row)], fieldIndex);
}

QVariant TDataSet::rowValue(int position, int fieldIndex) const
{
    if (position < 0 || position >= int(m_order.size()))
        return {};
    return valueAt(position, fieldIndex);
}

// Does not check the position, unlike rowValue, so it suits loops that already run within m_order.
QVariant TDataSet::valueAt(int position, int fieldIndex) const
{
    if (position == m_cursor && Editing())
        return m_buffer[size_t(fieldIndex)];
    return m_store.value(m_order[size_t(position)], fieldIndex);
}

void TDataSet::setCurrentValue(int fieldIndex, const QVariant &value)
{
    if (!Editing())
        throw EDataSetError(tr("Skup podataka \"%1\" nije u režimu izmene ili unosa.").arg(objectName()));
    // Under an ActiveRecordScope for another row, the value would land in the current row's
    // buffer, so the write is refused.
    if (m_readRow >= 0 && m_readRow != m_cursor)
        throw EDataSetError(tr("Menja se samo tekući slog."));
    // The new value is not compared with the old one: setting the same value again still marks the
    // row as changed, and CheckBrowseMode will then post it.
    m_buffer[size_t(fieldIndex)] = value;
    m_fieldModified[size_t(fieldIndex)] = true;
    m_modified = true;
    emitRecordChanged(m_fields[size_t(fieldIndex)].get());
}

// Makes field reads come from another row while the scope lives, with no cursor move and no
// signals. The former row is kept, so scopes can be nested. A negative position means the cursor
// row.
TDataSet::ActiveRecordScope::ActiveRecordScope(const TDataSet &dataSet, int position)
    : m_dataSet(dataSet), m_previous(dataSet.m_readRow)
{
    m_dataSet.m_readRow = position;
}

TDataSet::ActiveRecordScope::~ActiveRecordScope()
{
    m_dataSet.m_readRow = m_previous;
}

// ---------------------------------------------------------------- editing

void TDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emitState();
}

// Does nothing if an edit or insert is already open, and starts a new row when the set is empty.
void TDataSet::Edit()
{
    requireActive();
    if (Editing())
        return;
    if (m_order.empty()) {
        Append();
        return;
    }
    CheckCanModify();
    if (BeforeEdit)
        BeforeEdit(*this);
    // Remembered by storage row, not position, so Post writes to the right row whatever the order.
    m_editStorageRow = m_order[size_t(m_cursor)];
    // The edit works on a copy, so Cancel only has to drop the buffer.
    m_buffer = storedRow(m_editStorageRow);
    m_fieldModified.assign(stride(), false);
    m_modified = false;
    setState(TDataSetState::Edit);
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Append()
{
    requireActive();
    CheckBrowseMode();
    beginInsert(int(m_order.size()));
}

void TDataSet::Insert()
{
    requireActive();
    CheckBrowseMode();
    // The new row takes the cursor's position and pushes the current row down by one.
    beginInsert(m_cursor < 0 ? 0 : m_cursor);
}

void TDataSet::beginInsert(int position)
{
    CheckCanModify();
    if (BeforeInsert)
        BeforeInsert(*this);
    m_buffer.assign(stride(), QVariant());
    m_fieldModified.assign(stride(), false);
    InternalInitRecord(m_buffer);
    // The new row gets its storage row at once, filled with nulls, while its values live in
    // m_buffer. Cancelling takes it out of m_order only, and the storage row stays behind unused.
    m_editStorageRow = m_store.appendNull();
    m_order.insert(m_order.begin() + position, m_editStorageRow);
    m_positionsDirty = true;
    m_cursor = position;
    m_bof = m_eof = false;
    // Set before the signals below, so that a listener reading the new row gets the buffer and not
    // the nulls in the store.
    m_state = TDataSetState::Insert;
    emitRowInserted(position);
    emitState();
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // the append fails as a whole: no half-made row stays behind
        m_modified = false;
        Cancel();
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes, so leaving the row without typing
    // anything cancels it instead of posting it.
    m_modified = false;
    emitRecordChanged(nullptr);
    if (AfterInsert)
        AfterInsert(*this);
    emitScrolled();
    if (AfterScroll)
        AfterScroll(*this);
}

// What Post keeps in order to bring the edit back. For an insert, stored stays empty, as there are
// no earlier values.
struct TDataSet::Unposted {
    TDataSetState state;
    std::vector<QVariant> buffer;
    std::vector<bool> fieldModified;
    bool modified;
    int storageRow;
    std::vector<QVariant> stored; // an edited row's values before the post
    quint64 generation;
};

void TDataSet::Post()
{
    requireActive();
    if (!Editing())
        throw EDataSetError(tr("Skup podataka \"%1\" nije u režimu izmene ili unosa.").arg(objectName()));
    flushPendingEdits(); // may refuse typed text: then nothing is posted
    // Comes before the check of required fields, so a handler can still fill them in.
    if (BeforePost)
        BeforePost(*this);
    for (const auto &f : m_fields) {
        if (!f->Required())
            continue;
        const QVariant &v = m_buffer[size_t(f->Index())];
        // An empty text counts as missing, but a text of spaces or a number 0 passes.
        if (v.isNull() || (f->Kind() == TFieldKind::String && v.toString().isEmpty()))
            throw EValidationError(tr("Polje \"%1\" mora imati vrednost.").arg(f->DisplayLabel()));
    }
    const bool inserting = m_state == TDataSetState::Insert;
    // The row as it is now: a store that refuses it, at once or when its unit of work fails
    // later, gives it back like this, with no key read back.
    Unposted before{m_state, m_buffer, m_fieldModified, m_modified, m_editStorageRow, {}, m_generation};
    if (!inserting) {
        before.stored = storedRow(m_editStorageRow);
    }
    try {
        InternalPost(inserting, m_buffer, m_fieldModified, inserting ? nullptr : before.stored.data());
    } catch (...) {
        // The buffer returns to what it was before InternalPost and the state is still Edit or
        // Insert, so the values can be corrected and posted again.
        m_buffer = before.buffer;
        emitRecordChanged(nullptr);
        throw;
    }
    // The store takes the row only after InternalPost succeeded, and before rowChanged, which
    // reads the new texts from it.
    m_store.replace(m_editStorageRow, m_buffer.data());
    m_buffer.clear();
    m_fieldModified.clear();
    m_modified = false;
    m_state = TDataSetState::Browse;
    rowChanged(m_editStorageRow);
    emitState();
    emitRecordChanged(nullptr);
    // The closure takes over the snapshot by move, since nothing below needs it.
    KeepUndo([this, before = std::move(before)] { restoreUnposted(before); });
    if (AfterPost)
        AfterPost(*this);
}

// Ends an edit or insert without posting and tells whether a new row was removed, which Cancel
// uses to choose its signal.
bool TDataSet::leaveEditing()
{
    if (!Editing())
        return false;
    const bool inserting = m_state == TDataSetState::Insert;
    m_buffer.clear();
    m_fieldModified.clear();
    m_modified = false;
    // Set before the row is taken out: RecordCount subtracts one in the Insert state and would
    // come out one short when rowRemoved is sent.
    m_state = TDataSetState::Browse;
    if (inserting) {
        // Kept aside because removePosition moves m_cursor.
        const int position = m_cursor;
        removePosition(position);
        emitRowRemoved(position);
    }
    emitState();
    return inserting;
}

void TDataSet::restoreUnposted(const Unposted &before)
{
    if (!Active() || m_generation != before.generation)
        return; // read again since: the rows came from the database
    // Drops any edit opened since then. It comes before the position is looked up, as removing a
    // new row shifts the rows after it.
    leaveEditing();
    const int position = positionOfStorageRow(before.storageRow);
    if (position < 0)
        return; // deleted since, by the same unit of work: its own undo came first
    // An edited row gets its old values back in the store. An inserted one needs none, as it is
    // read from the buffer while in the Insert state.
    if (before.state == TDataSetState::Edit)
        m_store.replace(before.storageRow, before.stored.data());
    m_buffer = before.buffer;
    m_fieldModified = before.fieldModified;
    m_modified = before.modified;
    m_editStorageRow = before.storageRow;
    m_state = before.state;
    rowChanged(before.storageRow);
    emitState();
    // moveToPosition leaves the edit just put back alone, whereas SetRecNo would go through
    // CheckBrowseMode and post or cancel it.
    if (m_cursor != position)
        moveToPosition(position);
    m_bof = m_eof = false;
    emitRecordChanged(nullptr);
}

// Delete takes a row out of m_order but leaves its values in the store, so bringing it back means
// putting its number in again. Nothing happens if the row is already shown.
void TDataSet::restoreDeleted(int storageRow, int position, quint64 generation)
{
    if (!Active() || m_generation != generation || positionOfStorageRow(storageRow) >= 0)
        return;
    leaveEditing();
    // The list may be shorter than at the time of the delete: position 7 with five rows left
    // becomes 5, the end.
    position = std::clamp(position, 0, int(m_order.size()));
    m_order.insert(m_order.begin() + position, storageRow);
    m_positionsDirty = true;
    orderChanged();
    emitRowInserted(position);
    moveToPosition(position);
}

void TDataSet::removePosition(int position)
{
    m_order.erase(m_order.begin() + position);
    m_positionsDirty = true;
    // The following row slides into the gap and becomes current. Removing position 2 of three rows
    // gives min(2, 1) = 1, the new last row, and removing the only row gives -1.
    m_cursor = std::min(position, int(m_order.size()) - 1);
    m_bof = m_eof = m_order.empty();
}

void TDataSet::Cancel()
{
    if (!Editing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    if (leaveEditing())
        emitScrolled();
    else
        emitRecordChanged(nullptr);
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::Delete()
{
    requireActive();
    // A row never posted has nothing to delete in the backing store, so cancelling it is enough
    // and the delete handlers do not run.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    requireRow();
    CheckCanModify();
    if (m_state == TDataSetState::Edit)
        Cancel();
    if (BeforeDelete)
        BeforeDelete(*this);
    // Runs before the row leaves m_order, so an exception here keeps it in view. The values live
    // in a temporary that ends with this statement, so the pointer must not be kept.
    InternalDelete(storedRow(m_order[size_t(m_cursor)]).data());
    const int position = m_cursor;
    const int storageRow = m_order[size_t(position)];
    removePosition(position);
    orderChanged();
    emitRowRemoved(position);
    KeepUndo([this, storageRow, position, generation = m_generation] { restoreDeleted(storageRow, position, generation); });
    if (AfterDelete)
        AfterDelete(*this);
    emitScrolled();
    if (AfterScroll)
        AfterScroll(*this);
}

// Settles an open edit before the cursor, the order or the search moves on. If Post throws, the
// caller stops there too, and the row stays under edit.
void TDataSet::CheckBrowseMode()
{
    if (!Editing())
        return;
    flushPendingEdits(); // text still being typed makes the row a changed one
    if (m_modified)
        Post();
    else
        Cancel();
}

// ---------------------------------------------------------------- sort

void TDataSet::SetSortedFields(const QString &order)
{
    // Kept even while closed, and applied at the next open. The form is "Grad, Ime DESC", and an
    // empty text brings back storage order.
    m_sortedFields = order.trimmed();
    if (Active()) {
        CheckBrowseMode();
        applySort();
        emitDataSetChanged();
    }
}

void TDataSet::applySort()
{
    // Values are fetched for all storage rows, including those deleted from view, so the numbers
    // in m_order index these lists directly.
    struct Key {
        int index;
        TFieldKind kind;
        bool descending;
        std::vector<QCollatorSortKey> text; // a text key's collation keys, by storage row
        std::vector<bool> null;             // a text key's NULLs, by storage row
        std::vector<QVariant> values;       // any other key's values, by storage row
    };
    std::vector<Key> keys;
    for (const QString &part : m_sortedFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const TField &f = FieldByName(words.value(0));
        const QString dir = words.value(1).toUpper();
        // A part is a field name with an optional direction, and none means ascending. "Grad desc"
        // is accepted in any case, and a third word is an error.
        if (words.size() > 2 || (!dir.isEmpty() && dir != QLatin1String("ASC") && dir != QLatin1String("DESC")))
            throw EDataSetError(tr("Neispravan redosled sortiranja: \"%1\".").arg(part.trimmed()));
        keys.push_back({f.Index(), f.Kind(), dir == QLatin1String("DESC"), {}, {}, {}});
    }
    // Remembers the record under the cursor by storage row, since its position is about to change.
    const int current = m_cursor >= 0 ? m_order[size_t(m_cursor)] : -1;
    const int storedRows = m_store.rows();
    // Text as the clerk reads it: the locale's letter order (Serbian: č, ć, đ, š, ž in their
    // places), case aside, and numbers within texts by their value. Each text is turned into
    // its collation key once, not at every comparison.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    for (Key &k : keys) {
        if (k.kind != TFieldKind::String) {
            k.values.reserve(size_t(storedRows));
            for (int r = 0; r < storedRows; ++r)
                k.values.push_back(m_store.value(r, k.index));
            continue;
        }
        k.text.reserve(size_t(storedRows));
        k.null.reserve(size_t(storedRows));
        for (int r = 0; r < storedRows; ++r) {
            const QVariant v = m_store.value(r, k.index);
            // A null also gets a collation key, made from an empty text, so that both lists keep
            // one entry per storage row.
            k.null.push_back(v.isNull());
            k.text.push_back(collator.sortKey(v.toString()));
        }
    }
    if (keys.empty()) {
        // With no keys, ascending storage numbers give the order in which the rows were read,
        // followed by those added later.
        std::sort(m_order.begin(), m_order.end());
    } else {
        // Stable, so ties keep their present order: sorting by name and afterwards by city leaves
        // the names in order within each city.
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (const Key &k : keys) {
                int c;
                if (k.text.empty()) {
                    c = compareValues(k.values[size_t(a)], k.values[size_t(b)], k.kind);
                } else {
                    const bool x = k.null[size_t(a)], y = k.null[size_t(b)];
                    c = x || y ? (x == y ? 0 : (x ? -1 : 1)) : k.text[size_t(a)].compare(k.text[size_t(b)]);
                }
                // Descending reverses the whole result, nulls included, so they come last.
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Must be set before the lookup below, which would otherwise answer from the old order.
    m_positionsDirty = true;
    if (current >= 0)
        m_cursor = positionOfStorageRow(current);
}

// ---------------------------------------------------------------- notifications

void TDataSet::DisableControls()
{
    // Calls nest: signals come back when EnableControls has been called as many times.
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_heldBack) {
        // Only the cursor moved (a search): the rows stand, and a view need not read them anew.
        const bool moved = m_heldBack == kHeldMove;
        // Cleared before the signal, so a slot that itself disables and enables controls does not
        // send it again.
        m_heldBack = 0;
        if (moved)
            emit scrolled();
        else
            emit dataSetChanged();
    }
}

// While controls are disabled, the particular signal and its arguments are lost and only a mark
// remains. The do-while makes the macro a single statement.
#define MORVANE_NOTIFY(call)                                                                       \
    do {                                                                                           \
        if (m_disableCount > 0)                                                                    \
            m_heldBack |= kHeldChange;                                                             \
        else                                                                                       \
            emit call;                                                                             \
    } while (false)

// Uses its own mark, so a loop of Next calls with controls disabled ends in one scrolled signal
// and not in a full refresh.
void TDataSet::emitScrolled()
{
    if (m_disableCount > 0)
        m_heldBack |= kHeldMove;
    else
        emit scrolled();
}
void TDataSet::emitDataSetChanged() { MORVANE_NOTIFY(dataSetChanged()); }
void TDataSet::emitRecordChanged(TField *field) { MORVANE_NOTIFY(recordChanged(field)); }
void TDataSet::emitRowInserted(int position) { MORVANE_NOTIFY(rowInserted(position)); }
void TDataSet::emitRowRemoved(int position) { MORVANE_NOTIFY(rowRemoved(position)); }
void TDataSet::emitState() { MORVANE_NOTIFY(stateChanged(m_state)); }

#undef MORVANE_NOTIFY
