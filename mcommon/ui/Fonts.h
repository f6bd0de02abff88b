#pragma once
// The forms' font: Tahoma 8 pt where it is installed, else a condensed sans serif of about
// Tahoma's width, so the forms' pixel widths still hold the texts. Families are a request
// list, so a machine without either still gets a readable font.

#include <QFont>
#include <QStringList>
#include <QWidget>

inline QFont formFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans"), QStringLiteral("Arial")});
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
