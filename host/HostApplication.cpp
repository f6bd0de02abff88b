/*
 * Runs the session from the choice of database to exit. Start builds the security module on the
 * address the constructor picked, gets past the login, then makes the print wizard, the console
 * and the window, and addPages loads the packages and gives the window their pages. A restore or a
 * move changes the data under a running console, so both take pages, modules and packages down in
 * the order Shutdown uses and then call addPages again. Load failures gather in m_failures, which
 * the caller of addPages shows.
 */
#include "HostApplication.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "HostConfig.h"
#include "HostConsole.h"
#include "HostMove.h"
#include "Schema.h"
#include "HostPackages.h"
#include "HostPrintWizard.h"
#include "HostSecurity.h"
#include "HostStrings.h"
#include "MErrors.h"
#include "MLog.h"
#include "UserRoles.h"
#include "TDatabaseBackupForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressDialog>

#include <QDir>
#include <QTextStream>

namespace {

// MORVANE_USER and MORVANE_PASSWORD log in without the form; nobody is there to answer a window.
bool scriptedLogin()
{
    // The user must not be empty, but the password only has to be set: an empty MORVANE_PASSWORD
    // still makes the login scripted and is tried as it stands.
    return !qEnvironmentVariableIsEmpty("MORVANE_USER") && qEnvironmentVariableIsSet("MORVANE_PASSWORD");
}

} // namespace

// The packages object exists from here on, so Shutdown and Packages() can use it without a null
// check even if Start was never called or failed.
THostApplication::THostApplication(THostOptions options) : m_options(std::move(options)), m_packages(std::make_unique<THostPackages>())
{
    m_url = m_options.databaseUrl;
    if (m_url.isEmpty())
        m_url = HostConfig::ConfiguredUrl();
    if (m_url.isEmpty())
        m_url = HostConfig::DefaultDatabaseUrl();
}

THostApplication::~THostApplication()
{
    Shutdown();
}

bool THostApplication::login()
{
    if (!scriptedLogin())
        return m_security->Login();
    // The same checks as the form.
    const QString user = qEnvironmentVariable("MORVANE_USER");
    const QString password = qEnvironmentVariable("MORVANE_PASSWORD");
    m_security->OpenDatabase();
    // A database with no users gets this one first, so a scripted start on a new file can log in
    // with the same pair. Once there are users, nothing is created and a wrong pair ends in the
    // throw below.
    if (!m_security->HasUsers())
        m_security->CreateUser(user, user, QString(), password);
    if (m_security->LogIn(user, password))
        return true;
    throw EMError(QString::fromUtf8(_HOST_SCRIPTED_LOGIN_FAILED));
}

bool THostApplication::Start()
{
    // A scripted start reports on stderr.
    const bool scripted = scriptedLogin();
    // The driver's reason stays under the box's details button, and in the log.
    const auto report = [scripted](const QString &text, const QString &details = {}) {
        if (scripted)
            QTextStream(stderr) << "morvane: " << text << Qt::endl;
        else
            MessageDlg(text, mtError, mbOK, 0, details);
    };
    m_cancelled = false;
    qCInfo(lcHost).noquote() << "start, database" << m_url;
    if (const QString problem = HostConfig::UrlProblem(m_url); !problem.isEmpty()) {
        qCCritical(lcHost).noquote() << "start failed:" << problem;
        report(problem);
        return false;
    }
    bool loggedIn = false;
    bool failed = false;
    try {
        m_security = std::make_shared<THostSecurityModule>(m_url);
        m_security->GetConnection()->setStatementTimeout(HostConfig::ConfiguredStatementTimeout());
        loggedIn = login();
    } catch (...) {
        failed = true;
        const std::exception_ptr error = std::current_exception();
        qCCritical(lcHost).noquote() << "start failed:" << ExceptionLogText(error);
        report(ExceptionMessage(error), ExceptionDetails(error));
    }
    if (!loggedIn) {
        // No login and no exception means the form was given up. A refused scripted login throws,
        // so it counts as a failed start and not as a cancelled one.
        m_cancelled = !failed;
        if (m_cancelled)
            qCInfo(lcHost) << "login cancelled";
        return false;
    }

    // The wizard asks for the clerk's name each time it needs it, through a weak pointer, so it
    // does not keep the security module alive. Without a module or a current user the name is
    // empty; a user with blank first and last names is shown by user name.
    m_printWizard = std::make_shared<THostPrintWizard>([security = std::weak_ptr<THostSecurityModule>(m_security)] {
        TUserDesc user;
        const auto module = security.lock();
        if (!module || !module->GetCurrentUser(user, 0))
            return QString();
        const QString name = (user.FirstName + QLatin1Char(' ') + user.LastName).trimmed();
        return name.isEmpty() ? user.UserName : name;
    });
    m_console = std::make_shared<THostConsole>(m_security, m_printWizard);
    m_window = std::make_unique<TConsoleWindow>(m_console);
    // The window owns the actions, so they go when it does. Each is tied to the administrator role
    // here, and its handler checks the role again with RequireRole.
    for (const auto &[caption, name, handler] :
         {std::tuple{_HOST_BACKUP, "BackupAction", &THostApplication::BackupActionExecute},
          std::tuple{_HOST_RESTORE, "RestoreAction", &THostApplication::RestoreActionExecute},
          std::tuple{_HOST_MOVE, "MoveAction", &THostApplication::MoveActionExecute}}) {
        auto *action = new QAction(QString::fromUtf8(caption), m_window.get());
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, action, Guarded([this, handler] { (this->*handler)(); }));
        m_window->AddFileMenuAction(action);
        m_window->AddRoleAction(action, TUserRole::Administrator);
    }
    m_window->show();
    addPages();
    // Packages that failed to load are reported but do not fail the start: the window is already
    // up and Start gives true.
    if (!m_failures.isEmpty())
        report(m_failures.join(QLatin1Char('\n')));
    return true;
}

void THostApplication::addPages()
{
    const QStringList folders = m_options.moduleFolders.isEmpty() ? THostPackages::ModuleFolders() : m_options.moduleFolders;
    // The assignment drops the failures of an earlier load, so after a restore or a move the list
    // speaks only of the new one.
    m_failures = m_packages->LoadAll(folders, m_console);
    // The packages registered their tables when they started: the database gets them before
    // any page opens, and the demo hotel its rows.
    Guard([&] {
        if (TZConnection *connection = m_security->GetConnection(); connection && connection->Connected()) {
            ensureSchema(*connection);
            if (m_options.fillDemo)
                FillDemoData(*connection);
        }
    });
    m_console->SetSnapins(m_packages->Snapins());
    Guard([&] {
        for (const auto &snapin : m_packages->Snapins())
            m_window->AddSnapinPage(snapin);
    });
    m_window->UpdateStatus();
    // The separator carries its own quotes: folders a and b are joined as a", "b.
    if (m_packages->Snapins().isEmpty())
        m_failures << QString::fromUtf8(_HOST_NO_PACKAGES).arg(folders.join(QStringLiteral("\", \"")));
}

void THostApplication::BackupActionExecute()
{
    RequireRole(m_console.get(), TUserRole::Administrator);
    if (TZConnection *connection = m_window->Connection()) {
        qCInfo(lcHost) << "backup asked";
        if (BackupDatabaseDialog(*connection, HostConfig::DataFolder()))
            qCInfo(lcHost) << "backup written";
    }
}

void THostApplication::RestoreActionExecute()
{
    RequireRole(m_console.get(), TUserRole::Administrator);
    TZConnection *connection = m_window->Connection();
    if (connection)
        qCInfo(lcHost) << "restore asked";
    // A missing connection and a dialog that gave false both leave here, before any page or
    // package is touched.
    if (!connection || !RestoreDatabaseDialog(*connection, HostConfig::DataFolder()))
        return;
    qCWarning(lcHost) << "database restored from a backup";
    m_security->RefreshCurrentUser(); // the copy's users, with their roles, are the ones now
    // The packages' datasets hold rows of the data just replaced: stop them and start again.
    m_window->RemovePages();
    m_console->ReleaseModules();
    m_packages->FinalizeAll();
    addPages();
    if (!m_failures.isEmpty())
        MessageDlg(m_failures.join(QLatin1Char('\n')), mtError, mbOK);
}

void THostApplication::MoveActionExecute()
{
    RequireRole(m_console.get(), TUserRole::Administrator);
    TZConnection *connection = m_window->Connection();
    if (!connection)
        return;
    // Only an embedded database can be moved; a console already on a server gets an error naming
    // its address.
    if (!connection->url().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        throw EMError(txt(_HOST_MOVE_NOT_FILE).arg(connection->url()));
    QString url;
    QString password;
    auto *form = new THostMoveForm(m_window.get());
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The form deletes itself on closing, so its address and password are copied out in this
    // callback, while it still exists.
    if (ShowModal(form, [&](QDialog &) {
            url = form->Url();
            password = form->PasswordE->text();
        }) != mrOk)
        return;
    qCInfo(lcHost).noquote() << "move to" << url << "asked";

    // The range 0 to 0 shows a busy bar until the first progress call brings a total. Auto close
    // and auto reset are off because reaching the maximum would otherwise reset and hide the
    // dialog.
    QProgressDialog progress(txt(_HOST_MOVE_CONNECTING), txt(_CMN_CAPTION_CANCEL), 0, 0, m_window.get());
    progress.setObjectName(QStringLiteral("MoveProgress"));
    progress.setWindowTitle(txt(_HOST_MOVE_TITLE));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    QCoreApplication::processEvents();
    // The copy reports on this thread, so the callback runs the event loop itself to repaint the
    // dialog and notice Cancel; it returns false once Cancel was pressed. If the move throws, the
    // function ends here with pages and packages still running on the file.
    MoveToServer(*m_security, url, password, [&progress](const QString &table, qint64 done, qint64 total) {
        progress.setLabelText(MoveProgressText(table, done, total));
        // QProgressDialog counts in int, so larger 64-bit counts are capped at INT_MAX.
        progress.setMaximum(int(std::min<qint64>(total, INT_MAX)));
        progress.setValue(int(std::min<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    const QString file = connection->url().mid(9);
    // The packages' datasets hold the file's rows: they start again on the server.
    m_window->RemovePages();
    m_console->ReleaseModules();
    m_packages->FinalizeAll();
    ReconnectToServer(*m_security, url, password);
    m_url = url;
    addPages();
    MessageDlg(txt(_HOST_MOVE_DONE).arg(url, file), mtInformation, mbOK);
    if (!m_failures.isEmpty())
        MessageDlg(m_failures.join(QLatin1Char('\n')), mtError, mbOK);
}

// Users go before what they use: pages, modules, packages, then the window before the console it
// was given, and the connection last. The null checks let it run after a failed start, and again
// from the destructor.
void THostApplication::Shutdown()
{
    if (m_window)
        m_window->RemovePages();
    if (m_console)
        m_console->ReleaseModules();
    m_packages->FinalizeAll();
    m_window.reset();
    m_console.reset();
    m_printWizard.reset();
    if (m_security)
        m_security->GetConnection()->Disconnect();
    m_security.reset();
}
