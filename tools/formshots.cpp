// Renders each form of the module with sample data to a PNG, offscreen:
//     build/bin/morvane_formshots [--dark] [output folder]     (default: formshots/)
// --dark: under a dark palette, as a dark desktop sets it.
// The data lives in a throw-away SQLite database; nothing is written anywhere else.

#include "ApplicationLocale.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "FormCatalogue.h"
#include "HostPrintWizard.h"
#include "TDBGrid.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "TZQuery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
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
    // The first pages are looked at as pictures: pdftoppm -png -r 80 -f 1 -l 1 document-list.pdf
    const auto pdf = [&](TDBGrid *grid, const QString &title, const char *name) {
        TGridTable table = GridTable(grid, title);
        table.printedBy = QStringLiteral("Ana Ilić");
        const QString file = QDir(out).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
        WriteGridPdf(table, file);
        log << file << '\n';
    };
    {
        TReceptionViewerForm list;
        list.ThisWeekActionExecute();
        pdf(list.DBG, QStringLiteral("Recepcija"), "document-list");
        TReceptionVisitorForm visitors;
        pdf(visitors.ReceptionVisitorDBG, QStringLiteral("Posetioci"), "visitors");
    }
    {
        // A month of a thousand rooms, as maximised on a screen 1280 pixels wide.
        TZConnection &db = catalogue.Database();
        TTransaction tx(db);
        for (int floor = 3; floor <= 12; ++floor)
            for (int n = 1; n <= 100 - (floor == 3 ? 8 : 0); ++n)
                db.exec("INSERT INTO receptionroom (floor, number, roomsnumber) VALUES (?, ?, 1)", {floor, QString::number(floor * 100 + n)});
        tx.Commit();
        if (ReceptionDM->ReceptionRoomZQ->State() != TDataSetState::Browse)
            ReceptionDM->ReceptionRoomZQ->Cancel();
        ReceptionDM->ReceptionRoomZQ->Close();
        ReceptionDM->ReceptionRoomZQ->Open();
        TReceptionScheduleForm month(nullptr);
        month.resize(1280, 960);
        const QDate today = QDate::currentDate();
        month.FromDateEdit->setText(QDate(today.year(), today.month(), 1).toString(QStringLiteral("dd.MM.yyyy")));
        month.ToDateEdit->setText(QDate(today.year(), today.month(), today.daysInMonth()).toString(QStringLiteral("dd.MM.yyyy")));
        month.show();
        month.ShowButtonClick();
        save(&month, "schedule-month");
    }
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
    // Qt's own windows, in Serbian, as the Print wizard opens them.
    {
        TPrintWizardForm wizard(catalogue.ActiveGrid(), QStringLiteral("Recepcija"));
        TDialogSeam::SetModalHook([&](QDialog *form) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(form)) {
                preview->resize(900, 700);
                QApplication::processEvents();
                save(preview, "print-preview");
            } else if (qobject_cast<QPrintDialog *>(form)) {
                for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
                    if (b->text().contains(QStringLiteral(">>")))
                        b->click(); // its options too
                save(form, "print-dialog");
            } else if (qobject_cast<QFileDialog *>(form)) {
                save(form, "file-dialog");
            }
            form->reject();
        });
        wizard.PreviewButtonClick();
        wizard.PrintButtonClick();
        wizard.BrowseButtonClick();
        TDialogSeam::Reset();
    }
    return 0;
}
