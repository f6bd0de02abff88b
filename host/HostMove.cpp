/*
 * Moves the embedded database to a MariaDB server, started from a dialog or from the command line.
 * MoveToServer checks the user, the source and the address before it connects, then hands both
 * connections to MoveDatabase together with the step that stores the new address. THostMoveForm
 * only collects the address and password; ReconnectToServer turns an open connection to the
 * server. RunMoveCommand does without both: it logs in, loads the packages, brings the schema up
 * and calls MoveToServer itself.
 */
#include "HostMove.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostConfig.h"
#include "HostConsole.h"
#include "HostPackages.h"
#include "HostPrintWizard.h"
#include "HostOptions.h"
#include "HostSecurity.h"
#include "HostStrings.h"
#include "MLog.h"
#include "UserRoles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QString filePath(const QString &url)
{
    return url.startsWith(QLatin1String("sqlite://"), Qt::CaseInsensitive) ? url.mid(9) : QString();
}

bool isServerUrl(const QString &url)
{
    return url.startsWith(QLatin1String("mysql://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("mariadb://"), Qt::CaseInsensitive);
}

// Nobody logged in counts as a refusal too. The attempt is logged before the exception leaves.
void requireAdministrator(THostSecurityModule &security)
{
    TUserDesc user;
    if (security.GetCurrentUser(user, 0) && RoleIncludes(user.Role, TUserRole::Administrator))
        return;
    qCWarning(lcSecurity).noquote() << "refused: move to a server";
    throw EMError(QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(TUserRole::Administrator)));
}

// One line from the terminal, the password without echo; empty at the end of the input.
QString askTerminal(const char *prompt, bool secret)
{
    // Prompts go to stderr, so they stay visible when stdout is redirected.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    // True only when the terminal's settings were really read, so the restore below never writes
    // back an empty structure. With input from a pipe tcgetattr fails and the line is read as it
    // comes.
    const bool hide = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char line[512];
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed either, so the line is ended here.
        std::fputs("\n", stderr);
    }
    // Only a newline is cut: "ana\n" gives "ana", and a last line without one stays whole.
    return read ? QString::fromLocal8Bit(line).chopped(QByteArrayView(line).endsWith('\n') ? 1 : 0) : QString();
}

} // namespace

// The cheap checks come first, so a wrong user, source or address is refused before a connection
// is opened. Refusals and failures leave as exceptions.
void MoveToServer(THostSecurityModule &security, const QString &url, const QString &password, const TMoveProgress &progress)
{
    requireAdministrator(security);
    TZConnection &source = *security.GetConnection();
    const QString file = filePath(source.url());
    if (file.isEmpty())
        throw EMError(txt(_HOST_MOVE_NOT_FILE).arg(source.url()));
    if (const QString problem = HostConfig::UrlProblem(url); !problem.isEmpty())
        throw EMError(problem);
    if (!isServerUrl(url))
        throw EMError(txt(_HOST_MOVE_NOT_SERVER));
    TMariaDbAddress::parse(url); // a bad option is named before anything is sent

    TZConnection target;
    target.setUrl(url);
    // An empty password means none was given, and the connection is left as it is.
    if (!password.isEmpty())
        target.setPassword(password);
    target.setStatementTimeout(HostConfig::ConfiguredStatementTimeout());
    target.Connect();
    // The closing step stores the new address first and then makes the file read-only. A failure
    // of the second is only logged, because the program is already set to use the server.
    MoveDatabase(source, target, progress, [&] {
        HostConfig::SetConfiguredUrl(url);
        // The file stays as the move found it; this desk writes to the server from now on.
        if (!QFile::setPermissions(file, QFileDevice::ReadOwner))
            qCWarning(lcHost).noquote() << "the moved file could not be made read-only:" << file;
        qCWarning(lcHost).noquote() << "database moved to" << url << "and verified; the file" << file
                                    << "is kept as it was, read-only for this desk";
    });
}

// The connection object stays the same, so code that holds a pointer to it carries on with the
// server. It is closed before its address changes, and the user is refreshed only once it is open
// again.
void ReconnectToServer(THostSecurityModule &security, const QString &url, const QString &password)
{
    TZConnection &connection = *security.GetConnection();
    connection.Disconnect();
    connection.setUrl(url);
    if (!password.isEmpty())
        connection.setPassword(password);
    connection.Connect();
    security.RefreshCurrentUser();
}

THostMoveForm::THostMoveForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HostMoveForm"));
    setWindowTitle(txt(_HOST_MOVE_TITLE));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(txt(_HOST_MOVE_NOTE), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    UrlE = new QLineEdit(this);
    UrlE->setObjectName(QStringLiteral("UrlE"));
    UrlE->setPlaceholderText(QStringLiteral("mysql://reception@dbserver:3306/hotel"));
    form->addRow(txt(_HOST_MOVE_URL), UrlE);
    // The empty argument starts the TLS rows without settings; Url() puts them together with the
    // address.
    const THostTlsRows tlsRows = AddTlsRows(form, this, {});
    SslModeCB = tlsRows.mode;
    SslCaE = tlsRows.ca;
    SslCertE = tlsRows.cert;
    SslKeyE = tlsRows.key;
    PasswordE = new QLineEdit(this);
    PasswordE->setObjectName(QStringLiteral("PasswordE"));
    PasswordE->setEchoMode(QLineEdit::Password);
    form->addRow(txt(_HOST_MOVE_PASSWORD), PasswordE);

    auto *buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(txt(_HOST_MOVE_START), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(txt(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    // Goes through OKButtonClick instead of straight to accept, so a bad address leaves the dialog
    // open with what was typed.
    GuardedConnect(OKButton, &QPushButton::clicked, this, &THostMoveForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 320);
}

QString THostMoveForm::Url() const
{
    // The values fill TUrlTls by position: base, mode, ca, cert, key. A change in the order of its
    // fields has to be followed here.
    return HostConfig::JoinTls({UrlE->text().trimmed(), SslModeCB->currentData().toString(), SslCaE->text(), SslCertE->text(),
                                SslKeyE->text()});
}

// Makes the same address checks as MoveToServer, but early enough for the user to correct the
// entry. MoveToServer keeps its own because the command line has no form.
void THostMoveForm::OKButtonClick()
{
    QString problem = HostConfig::UrlProblem(Url());
    if (problem.isEmpty() && !isServerUrl(Url()))
        problem = txt(_HOST_MOVE_NOT_SERVER);
    if (!problem.isEmpty()) {
        MessageDlg(problem, mtWarning, mbOK);
        return;
    }
    accept();
}

// Returns 0 when the move is done, 1 when it failed or the login was refused, and 3 when no login
// was given. The source is the argument, else the configured database, else the embedded default.
int RunMoveCommand(const QString &databaseUrl, const QString &serverUrl, const QStringList &moduleFolders)
{
    QTextStream err(stderr);
    QString source = databaseUrl;
    if (source.isEmpty())
        source = HostConfig::ConfiguredUrl();
    if (source.isEmpty())
        source = HostConfig::DefaultDatabaseUrl();
    THostPackages packages;
    std::shared_ptr<THostConsole> console;
    // Declared after packages and console, so it runs before either is destroyed, on each way out.
    // The console lets go of the snap-ins before their packages are finalized; it is still null if
    // the login did not succeed.
    const auto stop = qScopeGuard([&] {
        if (console)
            console->ReleaseModules();
        packages.FinalizeAll();
    });
    try {
        const auto module = std::make_shared<THostSecurityModule>(source);
        THostSecurityModule &security = *module;
        security.GetConnection()->setStatementTimeout(HostConfig::ConfiguredStatementTimeout());
        // Tested before the login, so nobody types a password for a source that cannot be moved.
        if (filePath(source).isEmpty())
            throw EMError(txt(_HOST_MOVE_NOT_FILE).arg(source));
        QString user = qEnvironmentVariable("MORVANE_USER");
        QString password = qEnvironmentVariable("MORVANE_PASSWORD");
        // The password counts as given when the variable is set, even to nothing, so an account
        // with an empty password works. If either part is missing, both are asked for.
        if (user.isEmpty() || !qEnvironmentVariableIsSet("MORVANE_PASSWORD")) {
            // Without a terminal there is nobody to ask, so a script gets an error instead of
            // waiting.
            if (!isatty(STDIN_FILENO)) {
                err << "morvane: " << txt(_HOST_MOVE_NO_LOGIN) << Qt::endl;
                return 3;
            }
            user = askTerminal(_HOST_MOVE_LOGIN_USER, false);
            password = askTerminal(_HOST_MOVE_LOGIN_PASSWORD, true);
            if (user.isEmpty())
                return 3;
        }
        security.OpenDatabase();
        if (!security.LogIn(user, password)) {
            err << "morvane: " << security.LastRefusal() << Qt::endl;
            return 1;
        }
        // The packages register their tables as the program's start does: the move takes what they declare.
        console = std::make_shared<THostConsole>(module, std::make_shared<THostPrintWizard>());
        for (const QString &failure : packages.LoadAll(moduleFolders.isEmpty() ? THostPackages::ModuleFolders() : moduleFolders, console))
            err << "morvane: " << failure << Qt::endl;
        // Has to follow LoadAll, so that the tables the packages registered are known by then.
        ensureSchema(*security.GetConnection());
        qint64 shown = -1;
        MoveToServer(security, serverUrl, {}, [&](const QString &table, qint64 done, qint64 total) {
            // A line a table, and one every 10,000 rows of the big ones.
            if (done == total || done / 10000 != shown / 10000 || done == 0) {
                err << MoveProgressText(table, done, total) << Qt::endl;
                shown = done;
            }
            return true;
        });
        security.GetConnection()->Disconnect();
        err << txt(_HOST_MOVE_DONE).arg(serverUrl, filePath(source)) << Qt::endl;
        return 0;
    } catch (...) {
        // One exception gives two texts: the log text for the log file and the message for the
        // terminal.
        const std::exception_ptr error = std::current_exception();
        qCCritical(lcHost).noquote() << "move to a server failed:" << ExceptionLogText(error);
        err << "morvane: " << ExceptionMessage(error) << Qt::endl;
        return 1;
    }
}
