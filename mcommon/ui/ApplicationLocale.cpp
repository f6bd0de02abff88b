#include "ApplicationLocale.h"

#include "Fonts.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

void SetupApplicationLocale()
{
    // Date pickers name months and days from it, and QCollator sorts by it.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    QApplication::setFont(formFont());
    // Qt's own texts: the print and file dialogs, the preview, the standard buttons.
    auto *qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QStringLiteral(":/i18n/qt_sr_Latn.qm")))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}
