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

// A statement the database refused or could not run. The message is one sentence for the
// clerk; the driver's own text and the statement are details, shown only on request.
class EDatabaseError : public EMError {
public:
    enum class Kind { Other, StillReferenced, MissingReference, Duplicate, Unreachable, Busy, DiskFull, ReadOnly };

    EDatabaseError(const QString &message, const QString &statement, const QString &driverText = {},
                   Kind kind = Kind::Other)
        : EMError(message), m_driverMessage(driverText), m_statement(statement), m_kind(kind) {}
    QString driverMessage() const { return m_driverMessage; }
    QString statement() const { return m_statement; }
    Kind kind() const { return m_kind; }
    // The driver's text and the statement, for a details box.
    QString details() const
    {
        if (m_driverMessage.isEmpty() || m_statement.isEmpty())
            return m_driverMessage + m_statement;
        return m_driverMessage + QStringLiteral("\n\n") + m_statement;
    }

private:
    QString m_driverMessage;
    QString m_statement;
    Kind m_kind;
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

// The clerk answered no: what was asked about does not happen, and nothing is reported.
class EAbort : public EMError {
public:
    EAbort() : EMError(QString()) {}
};
