#pragma once
// The product's logging categories. The host writes every category to stderr and to
// ${XDG_STATE_HOME:-~/.local/state}/morvane/morvane.log, each line with the logged-in user.
//
//     qCWarning(lcDb).noquote() << "statement" << LogStatementName(sql) << "failed";
//
// Never log a password, a bound value or other text a clerk typed about a guest: statements
// are logged by name, driver texts through LogDriverText.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDb)       // morvane.db: connections, statements, schema
Q_DECLARE_LOGGING_CATEGORY(lcBooking)  // morvane.booking: stored and refused bookings
Q_DECLARE_LOGGING_CATEGORY(lcSecurity) // morvane.security: logins, users, roles
Q_DECLARE_LOGGING_CATEGORY(lcHost)     // morvane.host: start, packages, backups, errors shown

// A statement's verb and first table ("INSERT receptionvisitor"), never its values.
QString LogStatementName(const QString &statement);
// A driver's text with the values it quotes elided ("Duplicate entry '…' for key 'x'").
QString LogDriverText(const QString &driverText);

// The user the log's lines name; the Security module sets it at login, empty after.
void SetLogUser(const QString &userName);
QString LogUser();
