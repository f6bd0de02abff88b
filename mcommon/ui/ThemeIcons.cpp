#include "ThemeIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// The desktop's own theme wins; where it has no icon of a name (or, offscreen or on a bare
// session, there is no desktop theme), Breeze, when installed, is searched before hicolor.
// The palette at the first icon decides between Breeze and Breeze Dark.
void useInstalledTheme()
{
    static const bool once = [] {
        // Without a desktop platform Qt searches only its resources: add the XDG icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                           QStandardPaths::LocateDirectory))
            if (!paths.contains(dir))
                paths << dir;
        QIcon::setThemeSearchPaths(paths);
        // Under a dark palette (light text on a dark window) Breeze's dark variant, drawn to be
        // seen on it.
        const QPalette palette = QGuiApplication::palette();
        const bool dark = palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
        const QString fallback = dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
        for (const QString &path : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(QDir(path).filePath(fallback + QStringLiteral("/index.theme")))) {
                if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
                    QIcon::setThemeName(fallback);
                else
                    QIcon::setFallbackThemeName(fallback);
                break;
            }
        }
        return true;
    }();
    Q_UNUSED(once)
}

} // namespace

bool HasThemeIcon(const QString &name)
{
    return !ThemeIcon(name, QIcon()).isNull();
}

QIcon ThemeIcon(const QString &name, const QIcon &fallback)
{
    useInstalledTheme();
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return fallback;
    // A theme of SVG files without the SVG icon engine names icons it cannot draw.
    const QIcon icon = QIcon::fromTheme(name);
    return icon.pixmap(QSize(16, 16)).isNull() ? fallback : icon;
}
