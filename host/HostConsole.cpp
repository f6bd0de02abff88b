/*
 * Joins the loaded snap-ins to one main window. THostConsole answers requests for modules and for
 * the active grid, while TConsoleWindow gives each snap-in a row in the side list, a splitter page
 * and a menu. A row change leads to SetCurrentPage, which hides the old page and shows the new
 * one; a page takes in its frames on its first showing, not when it is added. RemovePages gives
 * the frames back to the viewers and navigators before the widgets around them are deleted.
 * UpdateStatus has to run after the user or the connection changes, since the labels and the
 * enabled actions are set there.
 */
#include "HostConsole.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostConfig.h"
#include "HostOptions.h"
#include "HostPrintWizard.h"
#include "HostSecurity.h"
#include "HostStrings.h"
#include "HostUsers.h"
#include "UserRoles.h"
#include "TDBGrid.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

// ---------------------------------------------------------------- console

THostConsole::THostConsole(std::shared_ptr<THostSecurityModule> security, std::shared_ptr<THostPrintWizard> printWizard)
    : m_security(std::move(security)), m_printWizard(std::move(printWizard))
{
}

// The print wizard is the one module known by name here, and it works on whatever grid is active
// at the moment of the call. An unknown name, or a console built without a print wizard, ends in
// the message and false.
bool THostConsole::RunModule(const QString &displayName, const QString &parameter)
{
    if (m_printWizard && displayName == QString::fromUtf8(_CMN_PRINT_WIZ_NAME))
        return m_printWizard->Run(GetActiveGrid(), parameter);
    MessageDlg(QString::fromUtf8(_CMN_NO_MODULE).arg(displayName), mtError, mbOK);
    return false;
}

// The first object that answers iid wins: security, then the print wizard, then the snap-ins in
// the order of their list. When nobody answers, module keeps the value the caller gave it, so the
// result has to be checked first.
bool THostConsole::FindModule(const QUuid &iid, std::shared_ptr<IInterface> &module)
{
    const QList<std::shared_ptr<IInterface>> siblings{m_security, m_printWizard};
    for (const auto &sibling : siblings)
        if (sibling)
            if (auto answer = sibling->queryInterface(iid)) {
                module = answer;
                return true;
            }
    for (const auto &snapin : std::as_const(m_snapins))
        if (auto answer = snapin->queryInterface(iid)) {
            module = answer;
            return true;
        }
    return false;
}

TDBGrid *THostConsole::GetActiveGrid()
{
    return m_activeGrid;
}

void THostConsole::SetActiveGrid(TDBGrid *grid)
{
    // Kept in a QPointer, so a grid deleted together with its frame reads as null later instead of
    // leaving a dangling pointer.
    m_activeGrid = grid;
}

// Lets go of the snap-ins so that their packages can be finalized afterwards. The security module
// and the print wizard stay, and Security() still works.
void THostConsole::ReleaseModules()
{
    m_snapins.clear();
    m_activeGrid = nullptr;
}

// ---------------------------------------------------------------- window

TConsoleWindow::TConsoleWindow(std::shared_ptr<THostConsole> console, QWidget *parent)
    : QMainWindow(parent), m_console(std::move(console))
{
    setObjectName(QStringLiteral("ConsoleWindow"));
    setWindowTitle(QString::fromUtf8(_HOST_APP_NAME));
    applyFormFont(this);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("ConsoleSplitter"));
    SnapinLV = new QListWidget(splitter);
    SnapinLV->setObjectName(QStringLiteral("SnapinLV"));
    SnapinLV->setAccessibleName(QStringLiteral("Moduli"));
    SnapinLV->setIconSize(QSize(16, 16));
    SnapinLV->setMaximumWidth(200);
    PagesSW = new QStackedWidget(splitter);
    PagesSW->setObjectName(QStringLiteral("PagesSW"));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({120, 1160});
    setCentralWidget(splitter);
    // The list is still empty here. The first call comes when AddSnapinPage selects row 0.
    GuardedConnect(SnapinLV, &QListWidget::currentRowChanged, this, &TConsoleWindow::SetCurrentPage);

    FileMenu = menuBar()->addMenu(QString::fromUtf8(_HOST_FILE_MENU));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    QAction *print = FileMenu->addAction(QString::fromUtf8(_HOST_PRINT));
    print->setObjectName(QStringLiteral("PrintAction"));
    print->setShortcut(QKeySequence::Print);
    GuardedConnect(print, &QAction::triggered, this, &TConsoleWindow::PrintActionExecute);
    QAction *options = FileMenu->addAction(QString::fromUtf8(_HOST_OPTIONS));
    options->setObjectName(QStringLiteral("OptionsAction"));
    GuardedConnect(options, &QAction::triggered, this, &TConsoleWindow::OptionsActionExecute);
    AddRoleAction(options, TUserRole::Manager);
    QAction *users = FileMenu->addAction(QString::fromUtf8(_HOST_USERS));
    users->setObjectName(QStringLiteral("UsersAction"));
    GuardedConnect(users, &QAction::triggered, this, &TConsoleWindow::UsersActionExecute);
    AddRoleAction(users, TUserRole::Administrator);
    QAction *password = FileMenu->addAction(QString::fromUtf8(_HOST_CHANGE_PASSWORD));
    password->setObjectName(QStringLiteral("ChangePasswordAction"));
    GuardedConnect(password, &QAction::triggered, this, &TConsoleWindow::ChangePasswordActionExecute);
    // Kept as a member because AddFileMenuAction inserts in front of it.
    m_exitSeparator = FileMenu->addSeparator();
    QAction *exit = FileMenu->addAction(QString::fromUtf8(_HOST_EXIT));
    exit->setObjectName(QStringLiteral("ExitAction"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    UserLabel = new QLabel(this);
    UserLabel->setObjectName(QStringLiteral("UserLabel"));
    DatabaseLabel = new QLabel(this);
    DatabaseLabel->setObjectName(QStringLiteral("DatabaseLabel"));
    statusBar()->addWidget(UserLabel);
    statusBar()->addPermanentWidget(DatabaseLabel);
    // Needs both labels and the role actions above to exist already.
    UpdateStatus();
    resize(1280, 760); // the list's eight columns and the search panel side by side
    // On the application object the filter sees the events of all its widgets, which is how it
    // gets a key before the focused editor does.
    qApp->installEventFilter(this);
}

TConsoleWindow::~TConsoleWindow()
{
    // Taken off first, so no key event reaches eventFilter while the pages are going.
    qApp->removeEventFilter(this);
    RemovePages();
}

// The position in m_pages, the row in SnapinLV and the index in PagesSW are one and the same
// number, so the three must grow together. A snap-in without a viewer or navigator leaves that
// pointer null, and the other methods test for it.
void TConsoleWindow::AddSnapinPage(const std::shared_ptr<ISnapin> &snapin)
{
    Page page;
    page.snapin = snapin;
    page.viewer = Supports<IViewer>(snapin);
    page.navigator = Supports<INavigable>(snapin);
    page.splitter = new QSplitter(PagesSW);
    page.splitter->setObjectName(QStringLiteral("PageSplitter"));
    PagesSW->addWidget(page.splitter);
    page.menu = new QMenu(snapin->GetName(), this);
    page.menu->setObjectName(QStringLiteral("PageMenu"));
    // The menu stays hidden until showPage finds something in it.
    menuBar()->addMenu(page.menu)->setVisible(false);

    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(snapin->GetImage())), snapin->GetName(), SnapinLV);
    item->setToolTip(snapin->GetDescription());
    // The page has to be in m_pages before the row is selected: the selection runs SetCurrentPage
    // at once, and that ignores an index beyond the list.
    m_pages << page;
    if (m_pages.size() == 1)
        SnapinLV->setCurrentRow(0); // shows it
}

void TConsoleWindow::SetCurrentPage(int index)
{
    // The list reports row -1 when nothing is selected; that leaves the current page as it is.
    if (index == m_current || index < 0 || index >= m_pages.size())
        return;
    if (m_current >= 0)
        hidePage(m_pages[m_current]);
    // Set before the row is changed. setCurrentRow calls this method again through the signal, and
    // the second call then returns at the first test instead of showing the page twice.
    m_current = index;
    if (SnapinLV->currentRow() != index)
        SnapinLV->setCurrentRow(index);
    PagesSW->setCurrentIndex(index);
    showPage(m_pages[index]);
}

// Load, Show and ShowNavigator run at each showing; embedding the frames and filling the menu
// happen once, guarded by page.embedded.
void TConsoleWindow::showPage(Page &page)
{
    if (page.viewer) {
        page.viewer->Load(page.snapin);
        QWidget *frame = page.viewer->GetFrame();
        if (frame && !page.embedded) {
            // Index 0 keeps the viewer on the left, and its stretch of 1 gives it the extra width
            // when the window grows; the navigator, with stretch 0, keeps its own.
            page.splitter->insertWidget(0, frame);
            page.splitter->setStretchFactor(0, 1);
        }
    }
    if (page.navigator && !page.embedded)
        if (QWidget *frame = page.navigator->GetFrame()) {
            page.splitter->addWidget(frame);
            page.splitter->setStretchFactor(page.splitter->indexOf(frame), 0);
        }
    if (!page.embedded) {
        page.embedded = true;
        // Sizes apply to the widgets already in the splitter, so this has to follow both
        // insertions.
        page.splitter->setSizes({900, 240});
        if (page.viewer)
            if (TActionList *actions = page.viewer->GetActionList())
                for (TAction *action : actions->Actions()) {
                    page.menu->addAction(action);
                    // the list's shortcuts work anywhere in the page, the search panel too
                    page.splitter->addAction(action);
                }
    }
    if (page.viewer)
        page.viewer->Show();
    if (page.navigator)
        page.navigator->ShowNavigator();
    // A page without actions shows no empty title in the menu bar.
    page.menu->menuAction()->setVisible(!page.menu->isEmpty());
    // A page shown (after the login, a restore, a switch) has the focus, so its keys work at once.
    if (QWidget *frame = page.viewer ? page.viewer->GetFrame() : nullptr)
        if (!page.splitter->isAncestorOf(focusWidget()))
            frame->setFocus(Qt::OtherFocusReason);
}

// The frames stay in the splitter, so a page shown again only needs Load and Show.
void TConsoleWindow::hidePage(Page &page)
{
    page.menu->menuAction()->setVisible(false);
    if (page.viewer)
        page.viewer->Hide();
    if (page.navigator)
        page.navigator->HideNavigator();
}

// Null for an index out of range, for a snap-in without a viewer and for a page not shown yet; the
// last case keeps GetFrame from being called before Load.
QWidget *TConsoleWindow::ViewerFrame(int index) const
{
    if (index < 0 || index >= m_pages.size() || !m_pages[index].viewer || !m_pages[index].embedded)
        return nullptr;
    return m_pages[index].viewer->GetFrame();
}

QMenu *TConsoleWindow::PageMenu(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].menu : nullptr;
}

// Works in two passes: the viewers and navigators free their frames while the splitters still
// stand, and only then do the splitters go. Deleting a splitter first would delete the frames as
// its children, behind the back of the package that made them.
void TConsoleWindow::RemovePages()
{
    if (m_current >= 0 && m_current < m_pages.size())
        Guard([&] { hidePage(m_pages[m_current]); });
    for (Page &page : m_pages) {
        // The actions come from the viewer's list, so they leave the menu before FreeFrame.
        page.menu->clear();
        // The package made the frames; its viewer and navigator free them.
        Guard([&] {
            if (page.viewer)
                page.viewer->FreeFrame();
            if (page.navigator)
                page.navigator->FreeFrame();
        });
    }
    // The list entries, page holders and menus go too, so pages can be added again.
    for (Page &page : m_pages) {
        delete page.splitter;
        delete page.menu;
    }
    m_pages.clear();
    m_current = -1;
    {
        // Emptying the list changes its current row; the blocker keeps that from calling
        // SetCurrentPage.
        const QSignalBlocker blocker(SnapinLV);
        SnapinLV->clear();
    }
    if (m_console)
        m_console->SetActiveGrid(nullptr);
}

// Each new action lands directly above the separator, thus below the ones added earlier.
void TConsoleWindow::AddFileMenuAction(QAction *action)
{
    FileMenu->insertAction(m_exitSeparator, action);
}

// The action is remembered so that UpdateStatus can set it again for another user. The QPointer
// turns null when the action is deleted, and UpdateStatus then skips it.
void TConsoleWindow::AddRoleAction(QAction *action, TUserRole role)
{
    m_roleActions << qMakePair(QPointer<QAction>(action), role);
    action->setEnabled(CurrentUserMay(m_console.get(), role));
}

// Null without a console or a security module, so callers must test it.
TZConnection *TConsoleWindow::Connection() const
{
    return m_console && m_console->Security() ? m_console->Security()->GetConnection() : nullptr;
}


void TConsoleWindow::UpdateStatus()
{
    TUserDesc user;
    if (m_console && m_console->Security() && m_console->Security()->GetCurrentUser(user, 0)) {
        // First name Ana, last name Ilić and user name ana give "Ana Ilić (ana)". With both names
        // empty the trimmed text is empty and the user name stands alone.
        const QString name = (user.FirstName + QLatin1Char(' ') + user.LastName).trimmed();
        UserLabel->setText(QString::fromUtf8(_HOST_STATUS_USER)
                               .arg(name.isEmpty() ? user.UserName : QStringLiteral("%1 (%2)").arg(name, user.UserName)));
    } else {
        UserLabel->clear();
    }
    for (const auto &[action, role] : std::as_const(m_roleActions))
        if (action)
            action->setEnabled(CurrentUserMay(m_console.get(), role));
    TZConnection *connection = Connection();
    DatabaseLabel->setText(connection ? QString::fromUtf8(_HOST_STATUS_DATABASE).arg(connection->url()) : QString());
}

void TConsoleWindow::PrintActionExecute()
{
    // Before any page is current the title is empty and the parameter is just "title:".
    const QString title = m_current >= 0 ? m_pages[m_current].snapin->GetName() : QString();
    m_console->RunModule(QString::fromUtf8(_CMN_PRINT_WIZ_NAME), QStringLiteral("title:") + title);
}

void TConsoleWindow::OptionsActionExecute()
{
    // Checked again although the action is disabled for others: its state dates from the last
    // UpdateStatus, and this method is public.
    RequireRole(m_console.get(), TUserRole::Manager);
    auto *form = new THostOptionsForm(m_console->Snapins(), this, m_console.get());
    // The form deletes itself on closing, so nothing may touch it after ShowModal.
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(form);
}

void TConsoleWindow::UsersActionExecute()
{
    RequireRole(m_console.get(), TUserRole::Administrator);
    auto *form = new THostUsersForm(*m_console->Security(), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(form);
    UpdateStatus(); // the administrator may have changed their own name or role
}

void TConsoleWindow::ChangePasswordActionExecute()
{
    THostSecurityModule *security = m_console->Security();
    auto *form = new TPasswordForm(true, QString::fromUtf8(_HOST_PASSWORD_TITLE), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Runs while the form is still open, so the password fields can be read. After ShowModal only
    // the returned result is used.
    form->OnAccept = [security](TPasswordForm &f) { security->ChangePassword(f.OldPasswordE->text(), f.PasswordE->text()); };
    if (ShowModal(form) == mrOk)
        MessageDlg(QString::fromUtf8(_HOST_PASSWORD_CHANGED), mtInformation, mbOK);
}

// Handles two events of one key press. ShortcutOverride asks whether the focused widget wants the
// key; answering for the widget, without accepting, lets Qt go on to the page's shortcut. Shortcut
// is the activation itself, swallowed here while a modal window is open.
bool TConsoleWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::Shortcut) || m_current < 0 || m_current >= m_pages.size())
        return false;
    const Page &page = m_pages[m_current];
    if (type == QEvent::Shortcut) {
        // While a modal window is open the page's keys do nothing, even where the window
        // system left the keyboard with the console.
        auto *action = qobject_cast<QAction *>(watched);
        return action && QApplication::activeModalWidget() && page.splitter->actions().contains(action);
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !page.splitter->isAncestorOf(widget)) // a modal window is no part of the page
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is removed so that both sets of keys match: Ctrl with the keypad's Del
    // compares equal to a shortcut of Ctrl+Del.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    // A disabled or hidden action does not claim its key, so the editor keeps its own use of it.
    for (QAction *action : page.splitter->actions())
        if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(pressed)) {
            event->ignore(); // not the editor's: the shortcut map takes it
            return true;
        }
    return false;
}

bool TConsoleWindow::event(QEvent *event)
{
    // The base class handles the event first, so the flag is set only once the window's own paint
    // is done.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After the whole first paint, children included.
        QTimer::singleShot(0, this, &TConsoleWindow::firstPainted);
    }
    return result;
}
