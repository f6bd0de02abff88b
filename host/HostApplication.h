#pragma once
// The program from start to exit: the database and the login, the packages, the console.

#include <QString>
#include <QStringList>

#include <memory>

class THostConsole;
class THostPackages;
class THostPrintWizard;
class THostSecurityModule;
class TConsoleWindow;

struct THostOptions {
    QString databaseUrl;      // empty: the config file's, else the embedded default
    bool fillDemo = false;    // fill an empty database with the demo hotel
    QStringList moduleFolders; // empty: THostPackages::ModuleFolders()
};

class THostApplication {
public:
    explicit THostApplication(THostOptions options);
    ~THostApplication();

    // Opens the database (creating it), logs in and shows the console with the packages'
    // pages. Login is scripted when MORVANE_USER and MORVANE_PASSWORD are set (the password
    // is still checked), else asked in the login form. False when the clerk gave up or the
    // start failed; the reason has been shown.
    bool Start();
    // After a Start that gave false: true when the clerk gave up at the login, false when the
    // start failed.
    bool LoginCancelled() const { return m_cancelled; }
    // Frees the pages, stops the packages, closes the database. Safe to call twice.
    void Shutdown();

    QString DatabaseUrl() const { return m_url; }
    THostSecurityModule *Security() const { return m_security.get(); }
    TConsoleWindow *Window() const { return m_window.get(); }
    const std::shared_ptr<THostConsole> &Console() const { return m_console; }
    THostPackages &Packages() const { return *m_packages; }
    // Messages of the packages that failed to load.
    QStringList PackageFailures() const { return m_failures; }

    // "Rezervna kopija" and "Vrati iz kopije" of the "Datoteka" menu, for administrators. After a
    // restore the packages start again on the restored data, as after a new start.
    void BackupActionExecute();
    void RestoreActionExecute();
    // "Premesti na server…": the embedded file's data to a MariaDB server, for administrators.
    // Once the copy is verified the packages start again on the server.
    void MoveActionExecute();

private:
    bool login();
    void addPages();

    THostOptions m_options;
    QString m_url;
    std::shared_ptr<THostSecurityModule> m_security;
    std::shared_ptr<THostPrintWizard> m_printWizard;
    std::shared_ptr<THostConsole> m_console;
    std::unique_ptr<THostPackages> m_packages;
    std::unique_ptr<TConsoleWindow> m_window;
    QStringList m_failures;
    bool m_cancelled = false;
};
