/*
 * Turns a caught exception into a log line and a message for the user. The text functions rethrow
 * the pointer they are given and let the first matching catch choose the wording, so the order of
 * the catch blocks matters. HandleException logs first and then calls the installed handler or,
 * when that is empty, the error box. HandleExceptionLater queues the same call on the application
 * object. The handler and the pending flag are shared by the whole process.
 */
#include "ErrorHandler.h"

#include "CommonUiStrings.h"
#include "Dialogs.h"
#include "MErrors.h"
#include "MLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QtGlobal>

namespace {

// A static inside the function is built on first use, so a handler can be installed even while
// other globals are still being constructed.
TGeneralErrorHandler &installedHandler()
{
    static TGeneralErrorHandler handler;
    return handler;
}

void showErrorBox(const QString &message, const QString &details)
{
    MessageDlg(message, mtError, mbOK, 0, details);
}

// True from the queueing of a report until its HandleException has returned, so also while the box
// is open.
bool reportPending = false;

// The pointer must not be null, because rethrowing a null one is undefined; both callers test it
// first.
bool isAbort(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void SetGeneralErrorHandler(TGeneralErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

QString ExceptionDetails(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        return e.details();
    } catch (...) {
        return {};
    }
}

QString ExceptionMessage(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const EMError &e) {
        // Must stay ahead of std::exception, or the text would come from what() instead of
        // message().
        return e.message();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? QString::fromUtf8(_CMN_UI_UNKNOWN_ERROR) : text;
    } catch (...) {
        return QString::fromUtf8(_CMN_UI_UNKNOWN_ERROR);
    }
}

QString ExceptionLogText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError &e) {
        QString text = e.message();
        // Either part is left out when empty, so the line can be the message alone, or the message
        // followed by " | driver: …" and " | statement: …".
        if (!e.driverMessage().isEmpty())
            text += QStringLiteral(" | driver: ") + LogDriverText(e.driverMessage());
        if (!e.statement().isEmpty())
            text += QStringLiteral(" | statement: ") + LogStatementName(e.statement());
        return text;
    } catch (const EValidationError &e) {
        // "\"12.13.1990\" nije ispravna vrednost…" names what was typed: the quotes stay, empty.
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
        // replace() edits in place, hence the copy of the message.
        return QStringLiteral("refused value: ") + QString(e.message()).replace(quoted, QStringLiteral("\"…\""));
    } catch (...) {
        return ExceptionMessage(error);
    }
}

void HandleException(std::exception_ptr error) noexcept
{
    if (error && isAbort(error))
        return;
    // Logging has its own try, so a failure in it does not keep the message from being shown.
    try {
        bool database = false;
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const EDatabaseError &) {
            database = true;
        } catch (...) {
        }
        if (database)
            qCWarning(lcDb).noquote() << "error shown:" << ExceptionLogText(error);
        else
            qCWarning(lcHost).noquote() << "error shown:" << ExceptionLogText(error);
    } catch (...) {
    }
    try {
        const QString message = ExceptionMessage(error);
        // A copy: the handler may install another one while it runs.
        const TGeneralErrorHandler handler = installedHandler();
        if (handler)
            handler(message);
        else
            showErrorBox(message, ExceptionDetails(error));
    } catch (...) {
        // Nothing to report to any more; the text stays out of the log on purpose.
        qWarning("The general error handler failed while reporting an error.");
    }
}

void HandleExceptionLater(std::exception_ptr error) noexcept
{
    if (error && isAbort(error))
        return;
    // Without an application object there is no event loop to queue on, and the failure is
    // dropped.
    if (reportPending || !QCoreApplication::instance())
        return;
    try {
        reportPending = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [error] {
                // Failures while the box is open are the same failure again: not queued.
                HandleException(error);
                // Reached even when the handler throws, since HandleException lets nothing out.
                reportPending = false;
            },
            Qt::QueuedConnection);
    } catch (...) {
        // If queueing failed, the lambda will not run to clear the flag, and later reports would
        // be blocked.
        reportPending = false;
    }
}
