#pragma once
// One small exception hierarchy for the whole product. Every message is fit to show a user;
// the host's general error handler shows what() in an error box.

#include <QString>
#include <stdexcept>

class EMError : public std::runtime_error {
public:
    explicit EMError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A statement the database refused or could not run. Carries the driver's text and the statement.
class EDatabaseError : public EMError {
public:
    EDatabaseError(const QString &driverMessage, const QString &statement, const QString &nativeCode = {})
        : EMError(statement.isEmpty() ? driverMessage
                                      : driverMessage + QStringLiteral("\n\n") + statement),
          m_driverMessage(driverMessage), m_statement(statement), m_nativeCode(nativeCode) {}
    QString driverMessage() const { return m_driverMessage; }
    QString statement() const { return m_statement; }
    // The database's own error number ("1213", "5"), or empty: lets a caller retry a deadlock.
    QString nativeCode() const { return m_nativeCode; }

private:
    QString m_driverMessage;
    QString m_statement;
    QString m_nativeCode;
};

// Misuse of a dataset: a field set while browsing, an unknown field, a missing column on open.
class EDataSetError : public EMError {
public:
    using EMError::EMError;
};

// A value refused before it reaches the database: a required field left empty, a failed test,
// text that is no valid value for its field.
class EValidationError : public EMError {
public:
    using EMError::EMError;
};
