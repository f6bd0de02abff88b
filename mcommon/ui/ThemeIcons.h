#pragma once
// Pictures from the freedesktop icon theme installed on the machine, looked up by theme name.
// Where the theme has no such icon (or no theme is installed) the drawn fallback stands in, so
// a form never shows an empty button.

#include <QIcon>
#include <QString>

// The theme's icon of that name, or fallback.
QIcon ThemeIcon(const QString &name, const QIcon &fallback);

// True when the theme really gives a picture for the name.
bool HasThemeIcon(const QString &name);
