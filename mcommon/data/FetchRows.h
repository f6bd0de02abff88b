#pragma once
// Reading a select's rows into a dataset. Opening a large list is mostly this loop, so it reads
// straight from the driver's own result where it knows it: an SQLite statement (UTF-8 text, no
// conversion to UTF-16 and back) and a MariaDB text-protocol result (numbers and dates parsed
// from the server's bytes). Any other result goes through QSqlQuery::value(). Both ways give the
// same values.

#include "RowStore.h"
#include "TField.h"

#include <QByteArrayView>
#include <QSqlError>
#include <QVariant>

#include <functional>
#include <vector>

class QSqlQuery;
struct st_mysql_res;
struct st_mysql_field;

struct FetchColumns {
    std::vector<int> source;       // per field: its column in the result
    std::vector<TFieldKind> kinds; // per field: the kind its value is converted to
};

// Reads every row of an executed forward-only select into rows, a value a field. Returns the
// database's error when reading failed part-way.
QSqlError fetchRows(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows);

// The same through QSqlQuery::value() alone, whatever the driver: the reference the fast readers
// must agree with.
QSqlError fetchRowsGeneric(QSqlQuery &query, const FetchColumns &columns, TRowStore &rows);

// Every row of a MariaDB text-protocol result, stored or read as the server sends it; the
// caller asks the connection whether reading stopped on an error.
void fetchMysqlRows(st_mysql_res *result, const FetchColumns &columns, TRowStore &rows);
// The kind of the field an open makes for a MariaDB column, as it makes it from Qt's record.
TFieldKind mysqlFieldKind(const st_mysql_field &field);

// Conversion of one value as Qt's driver returned it to a field's kind.
QVariant fetchedValue(QVariant &&value, TFieldKind kind);

// One row of a select as the database gives it: a value's UTF-8 text (a date-time as
// 'yyyy-MM-dd HH:mm:ss'), valid until the next row, or its integer.
class TRowText {
public:
    virtual ~TRowText() = default;
    virtual bool isNull(int column) const = 0;
    virtual QByteArrayView text(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
};

// Reads every row of an executed forward-only select once, handing each to row and keeping
// none: straight from the driver's result where fetchRows knows it, no QVariant per value.
// Returns the database's error when reading failed part-way.
QSqlError forEachRowText(QSqlQuery &query, const std::function<void(const TRowText &)> &row);
