#pragma once
// Where the program keeps its things, by the XDG rules: settings in
// $XDG_CONFIG_HOME/morvane/morvane.conf, the embedded database in $XDG_DATA_HOME/morvane/.

#include <QString>

namespace HostConfig {

QString DataFolder();
QString ConfigFile();
// sqlite://<data folder>/reception.db
QString DefaultDatabaseUrl();
// The database the config file names, or empty for the embedded default.
QString ConfiguredUrl();
// Stores url (empty: back to the default); throws EMError when the file cannot be written.
void SetConfiguredUrl(const QString &url);
// How long a statement may wait for the database server, in seconds (1 to 3600); the
// connection's default when the file says nothing or something else.
int ConfiguredStatementTimeout();
// Stores seconds (the default: the key goes); throws EMError when the file cannot be written.
void SetConfiguredStatementTimeout(int seconds);
// Why url cannot be used, or empty when it can. A password inside the URL is refused: it
// would end up on disk in the clear.
QString UrlProblem(const QString &url);

// The TLS settings of a MariaDB URL apart from the rest of it, as the options page shows them.
struct TUrlTls {
    QString base; // the URL without its ssl options
    QString mode; // empty, required, verify-ca or verify-full
    QString ca;
    QString cert;
    QString key;
};
TUrlTls SplitTls(const QString &url);
// base with the non-empty settings as its ssl options.
QString JoinTls(const TUrlTls &parts);

} // namespace HostConfig
