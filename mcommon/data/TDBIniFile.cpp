/*
 * Reads and writes one text setting at a time, found by its section and name, and wraps each write
 * in a transaction.
 */
#include "TDBIniFile.h"

#include "TZConnection.h"

QString TDBIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QVariant v = m_connection.scalar(QStringLiteral("SELECT value FROM settings WHERE section = ? AND name = ?"),
                                           {section, key});
    // An invalid result and a NULL value both give the default.
    return v.isValid() && !v.isNull() ? v.toString() : defaultValue;
}

void TDBIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    TTransaction tx(m_connection);
    const QVariantList where{section, key};
    // Counting inside the same transaction as the change picks UPDATE for a pair already stored
    // and INSERT for a new one.
    if (m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE section = ? AND name = ?"), where).toInt() > 0)
        m_connection.exec(QStringLiteral("UPDATE settings SET value = ? WHERE section = ? AND name = ?"), QVariantList{value} + where);
    else
        m_connection.exec(QStringLiteral("INSERT INTO settings (section, name, value) VALUES (?, ?, ?)"), where + QVariantList{value});
    tx.Commit();
}
