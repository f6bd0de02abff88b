/*
 * Collects values row after row and sends them as one INSERT each time a batch fills. add() and
 * flush() share m_values, and m_sql keeps the text of the statement prepared last for error
 * reports. Call flush() after the last row, because the destructor drops whatever is still
 * waiting.
 */
#include "BatchInsert.h"

#include "TZConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// The row limit is the smaller of the two caps, but at least one: 7 columns, maxValues 999 and
// rowsPerStatement 500 give min(500, 999 / 7) = 142 rows. columns must not be empty, since its
// size is the divisor.
TBatchInsert::TBatchInsert(TZConnection &connection, const QString &table, const QStringList &columns, int rowsPerStatement,
                           int maxValues)
    : m_connection(connection), m_table(table), m_columns(columns),
      m_rowsPerStatement(std::max(1, int(std::min<qsizetype>(rowsPerStatement, maxValues / columns.size()))))
{
    m_values.reserve(qsizetype(m_rowsPerStatement) * columns.size());
}

TBatchInsert::~TBatchInsert() = default;

bool TBatchInsert::add(QVariant value)
{
    m_values.push_back(std::move(value));
    if (m_values.size() < qsizetype(m_rowsPerStatement) * m_columns.size())
        return false;
    flush();
    return true;
}

void TBatchInsert::flush()
{
    if (m_values.isEmpty())
        return;
    // Counts whole rows, so the waiting values must end on a row boundary.
    const int rows = int(m_values.size() / m_columns.size());
    std::unique_ptr<QSqlQuery> partial;
    QSqlQuery *q = nullptr;
    if (rows == m_rowsPerStatement) {
        if (!m_full)
            m_full = prepare(rows);
        q = m_full.get();
    } else {
        partial = prepare(rows);
        q = partial.get();
    }
    for (qsizetype i = 0; i < m_values.size(); ++i)
        q->bindValue(int(i), m_values[i]);
    if (!q->exec())
        m_connection.raise(q->lastError(), m_sql);
    m_connection.requireStillInUnit(m_sql);
    m_values.clear();
}

std::unique_ptr<QSqlQuery> TBatchInsert::prepare(int rows)
{
    const QString one = QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(m_table, m_columns.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
    auto q = std::make_unique<QSqlQuery>(m_connection.database());
    if (!q->prepare(m_sql))
        m_connection.raise(q->lastError(), m_sql);
    return q;
}
