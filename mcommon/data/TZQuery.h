#pragma once
// A dataset over one SQL statement. With RequestLive on, posts, inserts and deletes go straight
// back to the first table of the FROM clause: only that table's columns, only changed ones on
// update, the row found by its key alone, the key the database assigned read back at once.

#include "TDataSet.h"
#include "SqlText.h"
#include "TZConnection.h"

#include <QPointer>

class TParam {
public:
    explicit TParam(const QString &name = {}) : m_name(name) {}
    QString Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }
    void SetAsInteger(qint32 value) { m_value = value; }
    void SetAsString(const QString &value) { m_value = value; }
    qint32 AsInteger() const { return m_value.toInt(); }
    QString AsString() const { return m_value.toString(); }
    void Clear() { m_value = QVariant(); }

private:
    QString m_name;
    QVariant m_value;
};

class TZQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TZQuery(QObject *parent = nullptr);

    void SetConnection(TZConnection *connection);
    TZConnection *Connection() const { return m_connection; }

    // The statement, replaced whole; parameter values of names that stay are kept.
    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    void SetSQL(const QStringList &lines) { SetSQL(lines.join(QLatin1Char('\n'))); }

    TParam &ParamByName(const QString &name); // throws EDataSetError for an unknown name
    QStringList ParamNames() const { return m_parsed.names; }

    // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, DDL); returns rows affected.
    int ExecSQL();

    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool live) { m_requestLive = live; }
    QString UpdateTable() const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost(bool inserting, std::vector<QVariant> &values, const std::vector<bool> &modified,
                      const QVariant *storedValues) override;
    void InternalDelete(const QVariant *storedValues) override;
    void InternalInitRecord(std::vector<QVariant> &values) override;
    void KeepUndo(std::function<void()> undo) override;
    void CheckCanModify() override;

private:
    TZConnection &connection() const;
    QVariantList boundValues() const;
    // The write-back table and which fields are its columns; read when first needed.
    struct LiveTable {
        QString table;
        int keyField = -1;
        std::vector<QString> columns; // per field: the table's column, or empty (computed)
    };
    const LiveTable &liveTable();
    QString quoteName(const QString &name) const;

    QPointer<TZConnection> m_connection;
    QString m_sql;
    SqlText::Parameters m_parsed;
    std::vector<TParam> m_params;
    bool m_requestLive = false;
    bool m_liveKnown = false;
    LiveTable m_live;
};
