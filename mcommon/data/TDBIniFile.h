#pragma once
// Settings kept in the database (table settings: section, name, value), so every desk that
// shares the database shares them.

#include <QString>

class TZConnection;

class TDBIniFile {
public:
    explicit TDBIniFile(TZConnection &connection) : m_connection(connection) {}
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);

private:
    TZConnection &m_connection;
};
