#pragma once
// The run-time package loader: every library in the module folders that says it is a Morvane
// package (kMorvanePackageIid in its plugin metadata) and that not every user may change, it or
// its folder, is loaded with QLibrary, started (Initialize), asked for its snap-in factory and
// for the console's snap-in. A package that fails is reported by name with the loader's
// reason; the others still load. Stopping runs Finalize in reverse order. Libraries stay
// mapped until the process ends, since Qt may still hold pieces of them (meta-objects, styles).

#include "MSnapins.h"

#include <QLibrary>
#include <QStringList>

#include <memory>
#include <vector>

class THostPackages {
public:
    THostPackages() = default;
    ~THostPackages();
    THostPackages(const THostPackages &) = delete;
    THostPackages &operator=(const THostPackages &) = delete;

    // MORVANE_MODULE_PATH (absolute folders separated by ':'; relative ones are ignored), then
    // the install's and the build's module folder: lib/morvane beside the program's bin/.
    static QStringList ModuleFolders();

    // Loads each package once (by file name, the first folder wins). Returns one message per
    // package that failed.
    QStringList LoadAll(const QStringList &folders, const std::shared_ptr<IConsole> &console);
    // Empty on success, else why the package failed.
    QString Load(const QString &path, const std::shared_ptr<IConsole> &console);

    QList<std::shared_ptr<ISnapin>> Snapins() const;
    QStringList Names() const;
    // Releases the snap-ins and factories the host holds, then stops the packages, last
    // loaded first. The host has freed every frame of theirs before.
    void FinalizeAll();

private:
    struct Package {
        QString name;
        std::unique_ptr<QLibrary> library;
        TPackageFinalizeProc finalize = nullptr;
        std::shared_ptr<ISnapinFactory> factory;
        std::shared_ptr<ISnapin> snapin;
    };
    std::vector<Package> m_packages;
};
