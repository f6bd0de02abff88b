#pragma once
// The forms' font: Tahoma 8 pt where it is installed, the nearest sans serif elsewhere.
// Families are a request list, so a machine without Tahoma still gets a readable font.

#include <QFont>
#include <QStringList>
#include <QWidget>

inline QFont formFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

// Children that set no font of their own inherit it.
inline void applyFormFont(QWidget *widget)
{
    if (widget)
        widget->setFont(formFont());
}
