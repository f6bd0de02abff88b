/*
 * Finds the program's data and settings on disk and takes database addresses apart. The address
 * and statement timeout are read from the INI file at each call, with nothing cached, so a saved
 * value is seen by the next read. UrlProblem checks an address before it is used, while SplitTls
 * and JoinTls turn its TLS options into separate fields and back.
 */
#include "HostConfig.h"

#include "HostStrings.h"
#include "MErrors.h"
#include "TZConnection.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrlQuery>

namespace {
const char kUrlKey[] = "Database/Url";
const char kTimeoutKey[] = "Database/Timeout";
}

namespace HostConfig {

QString DataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("morvane"));
}

QString ConfigFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("morvane/morvane.conf"));
}

QString DefaultDatabaseUrl()
{
    return QStringLiteral("sqlite://") + QDir(DataFolder()).filePath(QStringLiteral("reception.db"));
}

QString ConfiguredUrl()
{
    const QSettings settings(ConfigFile(), QSettings::IniFormat);
    return settings.value(QLatin1String(kUrlKey)).toString().trimmed();
}

void SetConfiguredUrl(const QString &url)
{
    QSettings settings(ConfigFile(), QSettings::IniFormat);
    if (url.trimmed().isEmpty())
        settings.remove(QLatin1String(kUrlKey));
    else
        settings.setValue(QLatin1String(kUrlKey), url.trimmed());
    // Writing now, not when the object is destroyed, lets the status below show a failed save.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw EMError(QString::fromUtf8(_HOST_OPTIONS_SAVE_FAILED).arg(ConfigFile()));
}

int ConfiguredStatementTimeout()
{
    const QSettings settings(ConfigFile(), QSettings::IniFormat);
    bool ok = false;
    const int seconds = settings.value(QLatin1String(kTimeoutKey)).toInt(&ok);
    // Text that is no number, or a value outside 1 to 3600, falls back to the default: "0", "abc"
    // and "7200" all do.
    return ok && seconds >= 1 && seconds <= 3600 ? seconds : TZConnection::kDefaultStatementTimeout;
}

void SetConfiguredStatementTimeout(int seconds)
{
    QSettings settings(ConfigFile(), QSettings::IniFormat);
    // The default is stored as no key at all. Pass 1 to 3600, since the reader ignores other
    // values.
    if (seconds == TZConnection::kDefaultStatementTimeout)
        settings.remove(QLatin1String(kTimeoutKey));
    else
        settings.setValue(QLatin1String(kTimeoutKey), seconds);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw EMError(QString::fromUtf8(_HOST_OPTIONS_SAVE_FAILED).arg(ConfigFile()));
}

QString UrlProblem(const QString &url)
{
    const QString u = url.trimmed();
    // An empty address is no problem: it means the configured or default one.
    if (u.isEmpty())
        return {};
    const bool sqlite = u.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
    const bool mysql = u.startsWith(QLatin1String("mysql://"), Qt::CaseInsensitive)
        || u.startsWith(QLatin1String("mariadb://"), Qt::CaseInsensitive);
    if (!sqlite && !mysql)
        return QString::fromUtf8(_HOST_OPTIONS_BAD_URL);
    if (mysql) {
        const QString authority = u.mid(u.indexOf(QLatin1String("://")) + 3).section(QLatin1Char('/'), 0, 0);
        if (authority.contains(QLatin1Char('@')) && authority.section(QLatin1Char('@'), 0, 0).contains(QLatin1Char(':')))
            return QString::fromUtf8(_HOST_OPTIONS_PASSWORD_IN_URL);
        // the host, port, options and TLS settings as the connection will read them
        try {
            TMariaDbAddress::parse(u);
        } catch (const EDatabaseError &e) {
            return e.message();
        }
    }
    return {};
}

namespace {
// The order is shared with the arrays in SplitTls and JoinTls, which match by index; change all
// three together.
const char *const kTlsKeys[] = {"ssl", "ssl-ca", "ssl-cert", "ssl-key"};

// A query value as the URL carries it: a path keeps its slashes readable.
QString encoded(const QString &value)
{
    // Characters such as "&" are escaped, so a value cannot end its own query item: "/etc/my
    // ca.pem" becomes "/etc/my%20ca.pem".
    return QString::fromUtf8(QUrl::toPercentEncoding(value, "/"));
}
}

TUrlTls SplitTls(const QString &url)
{
    TUrlTls parts;
    const QString u = url.trimmed();
    const qsizetype question = u.indexOf(QLatin1Char('?'));
    // An embedded address is kept whole, even with a "?" in it.
    if (question < 0 || u.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        parts.base = u;
        return parts;
    }
    QString *const fields[] = {&parts.mode, &parts.ca, &parts.cert, &parts.key};
    QUrlQuery rest;
    for (const auto &[key, value] : QUrlQuery(u.mid(question + 1)).queryItems(QUrl::FullyDecoded)) {
        bool tls = false;
        for (int i = 0; i < 4; ++i)
            if (key.compare(QLatin1String(kTlsKeys[i]), Qt::CaseInsensitive) == 0) {
                *fields[i] = i == 0 ? value.toLower() : value;
                tls = true;
            }
        if (!tls)
            rest.addQueryItem(key, encoded(value));
    }
    parts.base = u.left(question);
    if (!rest.isEmpty())
        parts.base += QLatin1Char('?') + rest.toString(QUrl::FullyEncoded);
    return parts;
}

QString JoinTls(const TUrlTls &parts)
{
    QUrlQuery tls;
    const QString values[] = {parts.mode, parts.ca.trimmed(), parts.cert.trimmed(), parts.key.trimmed()};
    for (int i = 0; i < 4; ++i)
        if (!values[i].isEmpty())
            tls.addQueryItem(QLatin1String(kTlsKeys[i]), encoded(values[i]));
    const QString base = parts.base.trimmed();
    if (tls.isEmpty())
        return base;
    return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + tls.toString(QUrl::FullyEncoded);
}

} // namespace HostConfig
