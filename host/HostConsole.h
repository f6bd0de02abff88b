#pragma once
// The console: the host's side of IConsole (its own modules, the active grid) and the main
// window with one page per snap-in.
//
// For tools that add to the program: TConsoleWindow::AddFileMenuAction() puts an action into
// the "Datoteka" menu above "Izlaz"; Connection() reaches the Security module's connection
// (HostConfig::DataFolder() is the folder of the embedded database).

#include "MSnapins.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QStackedWidget;
class TDBGrid;
class THostSecurityModule;
class THostPrintWizard;
class TZConnection;

class THostConsole : public TInterfacedObject, public IConsole {
public:
    THostConsole(std::shared_ptr<THostSecurityModule> security, std::shared_ptr<THostPrintWizard> printWizard);

    bool RunModule(const QString &displayName, const QString &parameter) override;
    TDBGrid *GetActiveGrid() override;
    bool FindModule(const QUuid &iid, std::shared_ptr<IInterface> &module) override;
    void SetActiveGrid(TDBGrid *grid) override;

    THostSecurityModule *Security() const { return m_security.get(); }
    // The loaded snap-ins are siblings too: FindModule asks them after the host's own modules.
    void SetSnapins(const QList<std::shared_ptr<ISnapin>> &snapins) { m_snapins = snapins; }
    const QList<std::shared_ptr<ISnapin>> &Snapins() const { return m_snapins; }
    void ReleaseModules();

protected:
    bool Implements(const QUuid &iid) const override { return iid == IConsole::IID; }

private:
    std::shared_ptr<THostSecurityModule> m_security;
    std::shared_ptr<THostPrintWizard> m_printWizard;
    QList<std::shared_ptr<ISnapin>> m_snapins;
    QPointer<TDBGrid> m_activeGrid;
};

class TConsoleWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TConsoleWindow(std::shared_ptr<THostConsole> console, QWidget *parent = nullptr);
    ~TConsoleWindow() override;

    QListWidget *SnapinLV;   // the side list: icon and name of each snap-in
    QStackedWidget *PagesSW; // one page per snap-in
    QMenu *FileMenu;
    QLabel *UserLabel;
    QLabel *DatabaseLabel;

    // One page for the snap-in; the first page added becomes the current one.
    void AddSnapinPage(const std::shared_ptr<ISnapin> &snapin);
    int PageCount() const { return int(m_pages.size()); }
    void SetCurrentPage(int index);
    int CurrentPage() const { return m_current; }
    // The viewer's frame of a page (null until the page was shown).
    QWidget *ViewerFrame(int index) const;
    QMenu *PageMenu(int index) const;
    // Hides the pages and frees every frame; the console then holds no package widget.
    void RemovePages();

    void AddFileMenuAction(QAction *action);
    // The action is enabled only for a user who holds role; its code refuses the others too.
    void AddRoleAction(QAction *action, TUserRole role);
    TZConnection *Connection() const;
    // The status bar and which actions the logged-in user's role enables.
    void UpdateStatus();

    void PrintActionExecute();
    void OptionsActionExecute();   // menadžer; the database address only for an administrator
    void UsersActionExecute();     // administrator
    void ChangePasswordActionExecute();

signals:
    // Once, after the window painted itself for the first time.
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    // The current page's shortcuts win over a text editor's own keys (Ctrl+Z, Ctrl+Del) while
    // the focus is inside the page.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Page {
        std::shared_ptr<ISnapin> snapin;
        std::shared_ptr<IViewer> viewer;
        std::shared_ptr<INavigable> navigator;
        QSplitter *splitter = nullptr;
        QMenu *menu = nullptr;
        bool embedded = false;
    };
    void showPage(Page &page);
    void hidePage(Page &page);

    std::shared_ptr<THostConsole> m_console;
    QList<Page> m_pages;
    int m_current = -1;
    QAction *m_exitSeparator = nullptr;
    QList<QPair<QPointer<QAction>, TUserRole>> m_roleActions;
    bool m_painted = false;
};
