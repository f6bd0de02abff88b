/*
 * Moves the rows of an executed query into a TRowStore, or shows them one by one to a callback,
 * reading straight from the SQLite or MySQL client library where the query's native handle allows
 * it. fetchRows tries fetchSqlite, then fetchMysql, and leaves the rest to fetchRowsGeneric; a
 * path that declines does so before it has taken a row, so the next one starts at the beginning.
 * In FetchColumns, source[i] is a column of the result and kinds[i] the field kind its value must
 * get. Values that need more than parsing pass through fetchedValue, so the paths share one set of
 * conversions. forEachRowText picks its reader in a similar way, but stores nothing.
 */
#include "FetchRows.h"

#include "VariantPeek.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <mysql.h>
#include <sqlite3.h>

#include <charconv>
#include <limits>
#include <optional>

namespace {

// The variant's type name tells which library the handle belongs to, and callers pass nativeHandle
// the spellings they accept. Without a result the variant is invalid.
QVariant resultHandle(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    return result ? result->handle() : QVariant();
}

// The size is passed along, so text with a zero byte inside is not cut short there.
QString utf8(const char *text, qsizetype size)
{
    return QString::fromUtf8(text, size);
}

// ---------------------------------------------------------------- SQLite

QVariant sqliteValue(sqlite3_stmt *stmt, int column, TFieldKind kind)
{
    // SQLite types each value, not each column, so this is asked anew for every row. It must come
    // before sqlite3_column_text, which may convert the value, after which the reported type is
    // undefined.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qlonglong v = sqlite3_column_int64(stmt, column);
        // A 64-bit integer is already what LargeInt holds; other kinds go through fetchedValue, so
        // 5 in a Float field becomes 5.0.
        return kind == TFieldKind::LargeInt ? QVariant(v) : fetchedValue(QVariant(v), kind);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, column);
        return kind == TFieldKind::Float ? QVariant(v) : fetchedValue(QVariant(v), kind);
    }
    case SQLITE_BLOB: {
        // The pointer belongs to the statement and is valid only until the next step; QByteArray
        // copies the bytes.
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return fetchedValue(QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column))), kind);
    }
    default:
        break;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // Asked after sqlite3_column_text, so the size is that of the UTF-8 text just returned.
    const int size = sqlite3_column_bytes(stmt, column);
    switch (kind) {
    case TFieldKind::String:
        return utf8(text, size);
    case TFieldKind::DateTime:
        return parseDatabaseDateTime(text, size);
    case TFieldKind::Date:
        return parseDatabaseDate(text, size);
    default:
        return fetchedValue(QVariant(utf8(text, size)), kind);
    }
}

// Straight into the row where the value needs no conversion; else as sqliteValue makes it.
void putSqlite(TRowStore::Writer &w, sqlite3_stmt *stmt, int column, TFieldKind kind)
{
    // A case that returns has written the value without building a QVariant; a case that breaks
    // has written nothing and leaves the value to the last line. Either way the writer gets
    // exactly one call for each column.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        w.null();
        return;
    case SQLITE_INTEGER:
        if (kind == TFieldKind::LargeInt) {
            w.integer(sqlite3_column_int64(stmt, column));
            return;
        }
        break;
    case SQLITE_FLOAT:
        if (kind == TFieldKind::Float) {
            w.real(sqlite3_column_double(stmt, column));
            return;
        }
        break;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        if (kind == TFieldKind::String) {
            w.text(text, size);
            return;
        }
        if (kind == TFieldKind::Date) {
            const QDate day = parseDatabaseDate(text, size);
            // Text that does not parse as a date is not written here; it goes on to sqliteValue,
            // as does a date-time that fails below.
            if (day.isValid()) {
                w.date(day);
                return;
            }
        } else if (kind == TFieldKind::DateTime) {
            QDate day;
            QTime time;
            if (parseDatabaseDateTime(text, size, &day, &time)) {
                w.dateTime(day, time);
                return;
            }
        }
        break;
    }
    default:
        break;
    }
    w.variant(sqliteValue(stmt, column, kind));
}

std::optional<QSqlError> fetchSqlite(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows)
{
    sqlite3_stmt *stmt = nativeHandle<sqlite3_stmt *>(resultHandle(query), {"sqlite3_stmt*", "sqlite3_stmt *"});
    // Without forward-only, Qt's driver keeps fetched rows in a cache of its own, and stepping the
    // statement here would go past that cache.
    if (!stmt || !query.isForwardOnly())
        return std::nullopt;
    // Checked before the first next(), so the query is still unread if another path has to take
    // over.
    for (int column : columns.source)
        if (column < 0 || column >= sqlite3_column_count(stmt))
            return std::nullopt;
    // False means either no rows or a failure; lastError() tells them apart, being a no-error
    // value for an empty result.
    if (!query.next())
        return query.lastError();
    // A forward-only statement stands on the row next() returned; the rest is stepped here.
    const size_t n = columns.source.size();
    int rc = SQLITE_ROW;
    // Stores first and steps afterwards. Stepping first would lose the row that next() has already
    // fetched.
    while (rc == SQLITE_ROW) {
        TRowStore::Writer w(rows);
        for (size_t i = 0; i < n; ++i)
            putSqlite(w, stmt, columns.source[i], columns.kinds[i]);
        w.finish();
        rc = sqlite3_step(stmt);
    }
    if (rc == SQLITE_DONE)
        return QSqlError();
    // Rows stored before the failure stay in the store; the caller learns of the break only from
    // the returned error. The text is looked up under the name of Qt's own SQLite driver, so Qt's
    // translation applies.
    sqlite3 *db = sqlite3_db_handle(stmt);
    return QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                     QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError, QString::number(rc));
}

// ---------------------------------------------------------------- MariaDB

bool isIntegerType(enum_field_types t)
{
    switch (t) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

// DECIMAL counts as real, so such a value is read as a double and is as exact as a double can be.
bool isRealType(enum_field_types t)
{
    return t == MYSQL_TYPE_FLOAT || t == MYSQL_TYPE_DOUBLE || t == MYSQL_TYPE_DECIMAL || t == MYSQL_TYPE_NEWDECIMAL;
}

bool isDateTimeType(enum_field_types t)
{
    return t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP || t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_NEWDATE;
}

// Defined by exclusion, so BLOB, ENUM, JSON and the like count as text. BIT is kept out because
// the server sends it as raw bytes, not as characters.
bool isTextType(enum_field_types t)
{
    return !isIntegerType(t) && !isRealType(t) && !isDateTimeType(t) && t != MYSQL_TYPE_TIME && t != MYSQL_TYPE_BIT;
}

// True only if the whole text is one number in the range of T. from_chars ignores the locale and
// skips no spaces. Read as an integer, "12.5" stops at the point and gives false, with 12 already
// in out, so callers may use out only after true.
template <typename T>
bool parseNumber(const char *text, unsigned long size, T *out)
{
    const auto [end, ec] = std::from_chars(text, text + size, *out);
    return ec == std::errc() && end == text + size;
}

// A value as Qt's driver makes it from the server's text, for the pairs of column type and field
// kind that have no short way below.
QVariant driverValue(const char *text, unsigned long size, enum_field_types type, bool isUnsigned)
{
    const QString value = utf8(text, qsizetype(size));
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        // The sign flag decides the parser: 4294967295 in an unsigned INT fits toUInt, while toInt
        // would fail and give 0.
        return isUnsigned ? QVariant(value.toUInt()) : QVariant(value.toInt());
    case MYSQL_TYPE_YEAR:
        return value.toInt();
    case MYSQL_TYPE_LONGLONG:
        // The same for 64 bits: 18446744073709551615 fits only the unsigned form.
        return isUnsigned ? QVariant(value.toULongLong()) : QVariant(value.toLongLong());
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return value.toDouble();
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QDate::fromString(value, Qt::ISODate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QDateTime::fromString(value, Qt::ISODate);
    case MYSQL_TYPE_TIME: // a duration, not a time of day: the driver keeps its text
    default:
        return value;
    }
}

// The server's text of one value, converted to the field's kind.
QVariant mysqlValue(const char *text, unsigned long size, enum_field_types type, bool isUnsigned, TFieldKind kind)
{
    // A case returns when column type and field kind agree and the text parses; each break leads
    // to the last line, which builds the driver's value and converts that.
    switch (kind) {
    case TFieldKind::String:
        if (isTextType(type))
            return utf8(text, qsizetype(size));
        break;
    case TFieldKind::LargeInt:
    case TFieldKind::Integer:
        if (isIntegerType(type)) {
            qlonglong v = 0;
            if (parseNumber(text, size, &v)) {
                if (kind == TFieldKind::LargeInt)
                    return v;
                // An Integer field holds an int, and a column may hold more: 3000000000 from an
                // unsigned INT parses as 64 bits but fails this test and takes the longer way.
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    return int(v);
            }
        }
        break;
    case TFieldKind::Float:
        if (isRealType(type)) {
            double v = 0;
            if (parseNumber(text, size, &v))
                return v;
        }
        break;
    case TFieldKind::DateTime:
        if (isDateTimeType(type))
            return parseDatabaseDateTime(text, qsizetype(size));
        break;
    case TFieldKind::Date:
        if (isDateTimeType(type))
            return parseDatabaseDate(text, qsizetype(size));
        break;
    }
    return fetchedValue(driverValue(text, size, type, isUnsigned), kind);
}

// How a column's text goes into a field, chosen once for the result: straight into the row
// where it needs no more than parsing, else as mysqlValue makes it.
enum class TMysqlPut : unsigned char { Text, Integer, LargeInt, Real, DateTime, Date, Converted };

// Depends only on the column's type and the field's kind, which stay the same for the whole
// result, so fetchMysqlRows calls it once for each column and not for each value. Converted stands
// for the pairs that mysqlValue has to work out.
TMysqlPut mysqlPut(enum_field_types type, TFieldKind kind)
{
    switch (kind) {
    case TFieldKind::String:
        return isTextType(type) ? TMysqlPut::Text : TMysqlPut::Converted;
    case TFieldKind::LargeInt:
        return isIntegerType(type) ? TMysqlPut::LargeInt : TMysqlPut::Converted;
    case TFieldKind::Integer:
        return isIntegerType(type) ? TMysqlPut::Integer : TMysqlPut::Converted;
    case TFieldKind::Float:
        return isRealType(type) ? TMysqlPut::Real : TMysqlPut::Converted;
    case TFieldKind::DateTime:
        return isDateTimeType(type) ? TMysqlPut::DateTime : TMysqlPut::Converted;
    case TFieldKind::Date:
        return isDateTimeType(type) ? TMysqlPut::Date : TMysqlPut::Converted;
    }
    return TMysqlPut::Converted;
}

void putMysql(TRowStore::Writer &w, const char *text, unsigned long size, TMysqlPut put, enum_field_types type,
              bool isUnsigned, TFieldKind kind)
{
    // The client library gives SQL NULL as a null pointer; an empty string is a valid pointer with
    // length 0 and is written as text.
    if (!text) {
        w.null();
        return;
    }
    // As in putSqlite, a return means the value is written and a break means it is not. A value
    // that fails to parse therefore still reaches mysqlValue, even if its column was given a
    // direct way.
    switch (put) {
    case TMysqlPut::Text:
        w.text(text, qsizetype(size));
        return;
    case TMysqlPut::LargeInt:
    case TMysqlPut::Integer: {
        qlonglong v = 0;
        // Both integer kinds are written with the same call, so the range of int has to be tested
        // first for Integer: 2147483647 passes, 2147483648 does not.
        if (parseNumber(text, size, &v)
            && (put == TMysqlPut::LargeInt || (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))) {
            w.integer(v);
            return;
        }
        break;
    }
    case TMysqlPut::Real: {
        double v = 0;
        if (parseNumber(text, size, &v)) {
            w.real(v);
            return;
        }
        break;
    }
    case TMysqlPut::DateTime: {
        QDate day;
        QTime time;
        if (parseDatabaseDateTime(text, qsizetype(size), &day, &time)) {
            w.dateTime(day, time);
            return;
        }
        break;
    }
    case TMysqlPut::Date: {
        const QDate day = parseDatabaseDate(text, qsizetype(size));
        if (day.isValid()) {
            w.date(day);
            return;
        }
        break;
    }
    case TMysqlPut::Converted:
        break;
    }
    w.variant(mysqlValue(text, size, type, isUnsigned, kind));
}

std::optional<QSqlError> fetchMysql(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows)
{
    // Two spellings are accepted, since the type name of the handle may be that of the typedef or
    // that of the struct.
    MYSQL_RES *result = nativeHandle<MYSQL_RES *>(resultHandle(query), {"MYSQL_RES*", "st_mysql_res*"});
    // Only a stored text-protocol result holds the rows: a prepared statement's handle is its
    // metadata, which has none (and says so in its row count).
    if (!result || query.size() <= 0 || mysql_num_rows(result) != my_ulonglong(query.size()))
        return std::nullopt;
    // At least one row is present from here on; a result of size 0 was left to fetchRowsGeneric,
    // whose first next() returns false. The index check comes before any row is taken, so
    // declining still leaves the result unread.
    const unsigned int fieldCount = mysql_num_fields(result);
    for (int column : columns.source)
        if (column < 0 || unsigned(column) >= fieldCount)
            return std::nullopt;
    fetchMysqlRows(result, columns, rows);
    // The rows of a stored result are already in the client's memory, so fetching them has no
    // server error to report.
    return QSqlError();
}

} // namespace

// Gives the value the C++ type of its field kind. One that has that type already is moved through
// without conversion, and any kind of null comes out as an invalid QVariant, whatever type the
// driver gave it.
QVariant fetchedValue(QVariant &&v, TFieldKind kind)
{
    if (variantIsNull(v))
        return {};
    switch (kind) {
    case TFieldKind::String:
        return variantHolds<QString>(v) ? std::move(v) : QVariant(v.toString());
    case TFieldKind::Integer:
        return variantHolds<int>(v) ? std::move(v) : QVariant(v.toInt());
    case TFieldKind::LargeInt:
        return variantHolds<qlonglong>(v) ? std::move(v) : QVariant(v.toLongLong());
    case TFieldKind::Float:
        return variantHolds<double>(v) ? std::move(v) : QVariant(v.toDouble());
    default:
        break;
    }
    // Only the date kinds and kinds not named above get here; they depend on which type the driver
    // delivered.
    const int type = v.typeId();
    switch (kind) {
    case TFieldKind::DateTime:
        if (type == QMetaType::QDateTime) {
            const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
            return dt.isValid() ? std::move(v) : QVariant(wallClock(dt));
        }
        // A date without a time becomes midnight: 2024-03-05 gives 2024-03-05 00:00:00.
        if (type == QMetaType::QDate)
            return wallClock(v.toDate(), QTime(0, 0));
        return parseDatabaseDateTime(v.toString());
    case TFieldKind::Date:
        if (type == QMetaType::QDate)
            return std::move(v);
        // The time of day is dropped: 2024-03-05 14:30 gives 2024-03-05.
        if (type == QMetaType::QDateTime)
            return v.toDateTime().date();
        return parseDatabaseDate(v.toString());
    default:
        break;
    }
    return std::move(v);
}

// Needs nothing from the driver beyond QSqlQuery, at the price of a QVariant for each value. The
// query must stand before its first row, because the loop begins with next().
QSqlError fetchRowsGeneric(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows)
{
    const size_t n = columns.source.size();
    while (query.next()) {
        TRowStore::Writer w(rows);
        for (size_t i = 0; i < n; ++i)
            w.variant(fetchedValue(query.value(columns.source[i]), columns.kinds[i]));
        w.finish();
    }
    // The loop ends in the same way after the last row and after a failure; only the error
    // returned here tells which it was.
    return query.lastError();
}

// The tests ask whether a path took the query, not whether it succeeded: an empty optional means
// "not mine", while a filled one ends the search even when it holds an error.
QSqlError fetchRows(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows)
{
    if (std::optional<QSqlError> done = fetchSqlite(query, columns, rows))
        return *done;
    if (std::optional<QSqlError> done = fetchMysql(query, columns, rows))
        return *done;
    return fetchRowsGeneric(query, columns, rows);
}

// Reads from the result's current row to its end and does not free it. The column indices are not
// checked here: fetchMysql does that before its call, and any other caller must do the same.
void fetchMysqlRows(st_mysql_res *result, const FetchColumns &columns, TRowStore &rows)
{
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    const size_t n = columns.source.size();
    std::vector<enum_field_types> types(n);
    std::vector<char> isUnsigned(n);
    std::vector<TMysqlPut> puts(n);
    // Type, sign and way of writing are settled once here, so the loop over the rows only looks
    // them up.
    for (size_t i = 0; i < n; ++i) {
        types[i] = fields[columns.source[i]].type;
        isUnsigned[i] = (fields[columns.source[i]].flags & UNSIGNED_FLAG) != 0;
        puts[i] = mysqlPut(types[i], columns.kinds[i]);
    }
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths belong to the row just fetched, so they are asked for again after each
        // fetch. They are needed because a value may contain zero bytes.
        const unsigned long *lengths = mysql_fetch_lengths(result);
        TRowStore::Writer w(rows);
        for (size_t i = 0; i < n; ++i) {
            const int column = columns.source[i];
            putMysql(w, row[column], lengths[column], puts[i], types[i], isUnsigned[i] != 0, columns.kinds[i]);
        }
        w.finish();
    }
}

// Types not listed become String. TIME is one of them, which agrees with driverValue keeping its
// text.
TFieldKind mysqlFieldKind(const st_mysql_field &field)
{
    // as Qt's driver types the column, then as a dataset makes a field of that type
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return TFieldKind::Integer;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        return TFieldKind::LargeInt;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return TFieldKind::Float;
    case MYSQL_TYPE_DATE:
        return TFieldKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return TFieldKind::DateTime;
    default:
        return TFieldKind::String;
    }
}

namespace {

// Holds no values, only the statement, so one object serves all rows: each step changes what it
// reads. A view from text() is valid only until the next step.
class TSqliteRowText final : public TRowText {
public:
    explicit TSqliteRowText(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QByteArrayView text(int column) const override
    {
        // Text first, then its size, for the same reason as in sqliteValue. For NULL the pointer
        // is null and the size 0, which makes an empty view.
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
    }
    // SQLite converts where the value is no integer: NULL gives 0, and text gives the number it
    // begins with.
    qint64 integer(int column) const override { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt;
};

// forEachRowText sets row and lengths before each callback; both must come from the same fetch, or
// text() would cut values at the wrong place. The views point into the result's own memory.
class TMysqlRowText final : public TRowText {
public:
    MYSQL_ROW row = nullptr;
    const unsigned long *lengths = nullptr;
    bool isNull(int column) const override { return !row[column]; }
    QByteArrayView text(int column) const override
    {
        return row[column] ? QByteArrayView(row[column], qsizetype(lengths[column])) : QByteArrayView();
    }
    qint64 integer(int column) const override
    {
        qint64 v = 0;
        // Gives 0 for NULL and for text that is not wholly an integer, such as 12.5; isNull()
        // tells a NULL from a real 0.
        return row[column] && parseNumber(row[column], lengths[column], &v) ? v : 0;
    }
};

// Any other driver: the values as Qt gives them, a date-time in the database's spelling.
class TQueryRowText final : public TRowText {
public:
    explicit TQueryRowText(const QSqlQuery &query) : m_query(query) {}
    // Must run after each successful next(). It replaces the values of the row before, so views
    // taken from that row are no longer valid.
    void load()
    {
        m_values.clear();
        const int n = m_query.record().count();
        for (int i = 0; i < n; ++i) {
            const QVariant v = m_query.value(i);
            // All three forms are made at once, since the callback may ask for any of them. The
            // general toString() of a QDateTime has a different spelling, hence the explicit
            // format.
            m_values.push_back({v.isNull(), v.typeId() == QMetaType::QDateTime
                                                ? wallClock(v.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                                                : v.toString().toUtf8(),
                                v.toLongLong()});
        }
    }
    bool isNull(int column) const override { return m_values[size_t(column)].null; }
    QByteArrayView text(int column) const override { return m_values[size_t(column)].text; }
    qint64 integer(int column) const override { return m_values[size_t(column)].integer; }

private:
    struct Value {
        bool null;
        QByteArray text;
        qint64 integer;
    };
    // A reference, so the query must outlive this object, and record() and value() follow the
    // query's current row.
    const QSqlQuery &m_query;
    std::vector<Value> m_values;
};

} // namespace

// The object passed to the callback describes the current row only, so whatever is to be kept must
// be copied before the callback returns. Column indices are not checked here; the callback has to
// stay within the result's columns.
QSqlError forEachRowText(QSqlQuery &query, const std::function<void(const TRowText &)> &row)
{
    if (sqlite3_stmt *stmt = nativeHandle<sqlite3_stmt *>(resultHandle(query), {"sqlite3_stmt*", "sqlite3_stmt *"});
        stmt && query.isForwardOnly()) {
        if (!query.next())
            return query.lastError();
        // the statement stands on the row next() returned; the rest is stepped here
        const TSqliteRowText values(stmt);
        int rc = SQLITE_ROW;
        // The callback sees the row before the statement is stepped, because the step makes the
        // row's text invalid.
        while (rc == SQLITE_ROW) {
            row(values);
            rc = sqlite3_step(stmt);
        }
        if (rc == SQLITE_DONE)
            return QSqlError();
        return QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                         QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))), QSqlError::StatementError, QString::number(rc));
    }
    MYSQL_RES *result = nativeHandle<MYSQL_RES *>(resultHandle(query), {"MYSQL_RES*", "st_mysql_res*"});
    // A size of 0 is accepted, and the loop then runs no times. Qt reports -1 when it does not
    // know the size; such a query goes on to the reader below.
    if (result && query.size() >= 0 && mysql_num_rows(result) == my_ulonglong(query.size())) {
        TMysqlRowText values;
        while ((values.row = mysql_fetch_row(result))) {
            values.lengths = mysql_fetch_lengths(result);
            row(values);
        }
        return QSqlError();
    }
    // Both native ways have declined without taking a row, so next() here starts at the first one.
    TQueryRowText values(query);
    while (query.next()) {
        values.load();
        row(values);
    }
    return query.lastError();
}
