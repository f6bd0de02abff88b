// Renders each form of the module with sample data to a PNG, offscreen:
//     build/bin/morvane_formshots [--dark] [output folder]     (default: formshots/)
// --dark: under a dark palette, as a dark desktop sets it.
// The data lives in a throw-away SQLite database; nothing is written anywhere else.

#include "ApplicationLocale.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "FormCatalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetupApplicationLocale();
    QStringList arguments = app.arguments().mid(1);
    if (arguments.removeAll(QStringLiteral("--dark")))
        QApplication::setPalette(TFormCatalogue::DarkPalette());
    const QString out = arguments.value(0, QStringLiteral("formshots"));
    QDir().mkpath(out);

    TFormCatalogue catalogue;
    QTextStream log(stdout);
    const auto save = [&](QWidget *widget, const char *name) {
        widget->show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(QLatin1String(name) + QStringLiteral(".png"));
        widget->grab().save(file);
        log << file << '\n';
    };
    const auto saveAll = [&](const QList<TFormShot> &shots) {
        for (const TFormShot &shot : shots) {
            std::unique_ptr<QWidget> widget(shot.make());
            widget->setAttribute(Qt::WA_DeleteOnClose, false);
            save(widget.get(), shot.name);
        }
    };
    saveAll(catalogue.ModuleForms());
    // The general error box of a database refusal (a room still in a document), details open.
    TDialogSeam::SetModalHook([&](QDialog *form) {
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Prikaži detalje..."))
                b->click();
        save(form, "database-error");
        form->reject();
    });
    Guard([&] { catalogue.Database().exec(QStringLiteral("DELETE FROM receptionroom WHERE receptionroomid = 1")); });
    TDialogSeam::Reset();

    // The host's windows, with the package loaded as the program loads it.
    if (!catalogue.StartHost())
        return 1;
    save(catalogue.Console(), "console");
    saveAll(catalogue.HostForms());
    return 0;
}
