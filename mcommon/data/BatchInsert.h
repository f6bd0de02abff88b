#pragma once
// Rows of one table sent as multi-row INSERTs with every value bound: one round trip for
// hundreds of rows. The statement for a full batch is prepared once and reused; only the last,
// shorter batch prepares its own.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QSqlQuery;
class TZConnection;

class TBatchInsert {
public:
    // At most rowsPerStatement rows and maxValues bound values a statement.
    TBatchInsert(TZConnection &connection, const QString &table, const QStringList &columns, int rowsPerStatement,
                 int maxValues);
    ~TBatchInsert();
    TBatchInsert(const TBatchInsert &) = delete;
    TBatchInsert &operator=(const TBatchInsert &) = delete;

    // The next value, row after row; true when it completed a batch, which then went out.
    bool add(QVariant value);
    // Sends what is left; throws EDatabaseError as the connection words it.
    void flush();

private:
    std::unique_ptr<QSqlQuery> prepare(int rows);

    TZConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QVariantList m_values;
    QString m_sql;
    std::unique_ptr<QSqlQuery> m_full;
};
