#include "ApplicationLocale.h"

#include "Fonts.h"

#include <QApplication>
#include <QLocale>

void SetupApplicationLocale()
{
    // Date pickers name months and days from it, and QCollator sorts by it.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    QApplication::setFont(formFont());
}
