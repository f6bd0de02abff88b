#pragma once
// Every form of the module and of the host, each made on sample data in a throw-away SQLite
// database, for the tools and tests that look at all of them (pictures, accessibility).
// Nothing is written outside a temporary folder.

#include "TZConnection.h"

#include <QList>
#include <QPalette>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;
class TDBGrid;
class THostApplication;

struct TFormShot {
    const char *name;
    std::function<QWidget *()> make; // a new top-level form, owned by the caller
};

class TFormCatalogue {
public:
    // Needs a QApplication. Starts the module's data module on the sample database.
    TFormCatalogue();
    ~TFormCatalogue();
    TFormCatalogue(const TFormCatalogue &) = delete;
    TFormCatalogue &operator=(const TFormCatalogue &) = delete;

    // The module's forms; call while the data module runs.
    QList<TFormShot> ModuleForms();
    // Stops the data module and starts the host on the sample database, logged in, with the
    // package loaded as the program loads it, its list showing this week. False if it fails.
    bool StartHost();
    // The console window, owned by the host; after StartHost.
    QWidget *Console();
    // The host's own windows; after StartHost.
    QList<TFormShot> HostForms();
    // The console's active grid (the list); after StartHost.
    TDBGrid *ActiveGrid();

    TZConnection &Database() { return m_db; }
    // A dark palette as a dark desktop sets it; set before the first form.
    static QPalette DarkPalette();
    QString DataFolder() const { return m_dataDir.path(); }

private:
    QTemporaryDir m_dataDir;
    TZConnection m_db;
    bool m_moduleRunning = false;
    std::unique_ptr<THostApplication> m_host;
};
