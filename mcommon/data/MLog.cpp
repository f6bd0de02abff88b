#include "MLog.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcDb, "morvane.db")
Q_LOGGING_CATEGORY(lcBooking, "morvane.booking")
Q_LOGGING_CATEGORY(lcSecurity, "morvane.security")
Q_LOGGING_CATEGORY(lcHost, "morvane.host")

namespace {

QString &logUser()
{
    static QString user;
    return user;
}

} // namespace

void SetLogUser(const QString &userName)
{
    logUser() = userName;
}

QString LogUser()
{
    return logUser();
}

QString LogStatementName(const QString &statement)
{
    static const QRegularExpression verb(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression table(
        QStringLiteral("\\b(?:FROM|INTO|UPDATE|TABLE|EXISTS|JOIN|ON)\\s+(?!(?:IF|NOT)\\b)[`\"]?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch v = verb.match(statement);
    if (!v.hasMatch())
        return {};
    QString name = v.captured(1).toUpper();
    // The table after the verb: "UPDATE user SET" names it at once, a SELECT after its FROM.
    const QRegularExpressionMatch t = table.match(statement, name == QLatin1String("UPDATE") ? 0 : v.capturedEnd());
    if (t.hasMatch())
        name += QLatin1Char(' ') + t.captured(1);
    return name;
}

QString LogDriverText(const QString &driverText)
{
    // MariaDB quotes the offending value after "entry" and "value"; SQLite names only columns.
    static const QRegularExpression value(QStringLiteral("\\b(entry|value:?)\\s+'(?:[^']|'')*'"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString text = driverText;
    text.replace(value, QStringLiteral("\\1 '…'"));
    return text;
}
