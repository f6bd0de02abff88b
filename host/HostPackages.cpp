/*
 * Finds, checks, loads, starts and stops the packages. LoadAll walks the folders and calls Load
 * for each new file name; Load has refusal() read the file before any of its code runs, starts the
 * package and appends it to m_packages once it has a snap-in. The order of m_packages is the load
 * order, which FinalizeAll reverses. A package that fails to load or start comes back as a text,
 * not as an exception.
 */
#include "HostPackages.h"

#include "ErrorHandler.h"
#include "HostStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

#include <algorithm>

THostPackages::~THostPackages()
{
    FinalizeAll();
}

QStringList THostPackages::ModuleFolders()
{
    // With "/opt/a/:plug:/opt/b" the result is /opt/a, /opt/b and the install folder, in the order
    // in which LoadAll prefers them.
    QStringList folders;
    // A relative entry would load whatever the current folder holds.
    for (const QString &folder : qEnvironmentVariable("MORVANE_MODULE_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    folders << QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/morvane"));
    return folders;
}

QStringList THostPackages::LoadAll(const QStringList &folders, const std::shared_ptr<IConsole> &console)
{
    QStringList failures;
    // Starts from the packages already running, so a second LoadAll skips them but tries earlier
    // failures again.
    QStringList seen = Names();
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QStringList{QStringLiteral("*.so"), QStringLiteral("*.dll")},
                                                               QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            if (seen.contains(file.fileName()))
                continue;
            // Marked before the attempt: after a failure, a file of the same name in a later
            // folder is not tried.
            seen << file.fileName();
            const QString error = Load(file.absoluteFilePath(), console);
            if (!error.isEmpty())
                failures << QString::fromUtf8(_HOST_PACKAGE_FAILED).arg(file.fileName(), error);
        }
    }
    return failures;
}

namespace {

// Why the file at path may not be loaded, or empty. Everything here reads the file; nothing of
// the library runs before it says yes.
QString refusal(const QString &path)
{
    // the file, the folder it was found in, and where a link leads
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    for (const QFileInfo &checked : {file, QFileInfo(file.absolutePath()), QFileInfo(QFileInfo(path).absolutePath())})
        if (checked.exists() && checked.permission(QFileDevice::WriteOther))
            return QString::fromUtf8(_HOST_PACKAGE_WRITABLE).arg(QDir::toNativeSeparators(checked.absoluteFilePath()));
    // metaData() reads the JSON embedded in the file without loading the library; a file that is
    // no Qt plugin gives an empty object and is refused here too.
    const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
    if (metaData.value(QLatin1String("IID")).toString() != QLatin1String(kMorvanePackageIid))
        return QString::fromUtf8(_HOST_PACKAGE_NOT_MORVANE);
    return {};
}

} // namespace

QString THostPackages::Load(const QString &path, const std::shared_ptr<IConsole> &console)
{
    Package package;
    package.name = QFileInfo(path).fileName();
    if (const QString refused = refusal(path); !refused.isEmpty())
        return refused;
    package.library = std::make_unique<QLibrary>(QFileInfo(path).canonicalFilePath());
    if (!package.library->load())
        return package.library->errorString();
    const auto entry = [&](const char *name) { return package.library->resolve(name); };
    const auto initialize = reinterpret_cast<TPackageInitializeProc>(entry("Initialize"));
    const auto finalize = reinterpret_cast<TPackageFinalizeProc>(entry("Finalize"));
    const auto getFactory = reinterpret_cast<TGetSnapinFactoryProc>(entry("GetSnapinFactory"));
    // Nothing has been started yet, so a missing entry point returns without Finalize.
    for (const auto &[proc, name] : {std::pair<bool, const char *>{initialize != nullptr, "Initialize"},
                                     {finalize != nullptr, "Finalize"},
                                     {getFactory != nullptr, "GetSnapinFactory"}})
        if (!proc)
            return QString::fromUtf8(_HOST_PACKAGE_NO_ENTRY).arg(QLatin1String(name));

    QString error;
    try {
        package.finalize = finalize; // a start that fails half-way is stopped again
        initialize();
        package.factory = getFactory();
        // No factory and a factory that gives no snap-in end in the same message.
        if (package.factory)
            package.snapin = package.factory->CreateSnapin(console);
        if (!package.snapin)
            error = QString::fromUtf8(_HOST_PACKAGE_NO_SNAPIN);
    } catch (...) {
        error = ExceptionMessage(std::current_exception());
    }
    // The snap-in and the factory go before Finalize, because their destructors are the package's
    // code.
    if (!error.isEmpty()) {
        package.snapin.reset();
        package.factory.reset();
        Guard([&] { package.finalize(); });
        return error;
    }
    m_packages.push_back(std::move(package));
    return {};
}

QList<std::shared_ptr<ISnapin>> THostPackages::Snapins() const
{
    QList<std::shared_ptr<ISnapin>> snapins;
    for (const Package &p : m_packages)
        snapins << p.snapin;
    return snapins;
}

QStringList THostPackages::Names() const
{
    QStringList names;
    for (const Package &p : m_packages)
        names << p.name;
    return names;
}

void THostPackages::FinalizeAll()
{
    // The host lets go of every snap-in and factory before the first Finalize, so no package is
    // stopped while m_packages still holds an object of another. After loading A, B and C,
    // Finalize runs for C, B, A. The list ends up empty, so the destructor's call after an
    // explicit one does nothing.
    for (Package &p : m_packages) {
        p.snapin.reset();
        p.factory.reset();
    }
    for (auto p = m_packages.rbegin(); p != m_packages.rend(); ++p)
        Guard([&] { p->finalize(); });
    m_packages.clear(); // QLibrary objects go; the libraries stay loaded
}
