// Renders each form of the module with sample data to a PNG, offscreen:
//     build/bin/morvane_formshots [output folder]     (default: formshots/)
// The data lives in a throw-away SQLite database; nothing is written anywhere else.

#include "ApplicationLocale.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "HostApplication.h"
#include "HostConsole.h"
#include "HostOptions.h"
#include "HostPrintWizard.h"
#include "HostSecurity.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionSchema.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionNavigatorUnit.h"
#include "options/ReceptionOptionsTabUnit.h"
#include "options/ReceptionOptionsUnit.h"
#include "snapin/ReceptionRegistration.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "Schema.h"
#include "TActionList.h"
#include "TDatabaseBackupForm.h"
#include "TZConnection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {

// Everything is inserted in dependency order within one transaction: user, visitors, rooms, room
// attributes, then documents with their items. Later steps rely on the resulting ids, such as
// document 2 in the editor shot and room 1 in the refused delete.
void fillSampleData(TZConnection &db)
{
    ensureSchema(db);
    TTransaction tx(db);
    db.exec("INSERT INTO user (username, firstname, lastname) VALUES ('ana', 'Ana', 'Ilić')");
    const char *visitors[][4] = {{"Petar", "Šobić", "Beograd", "0101990710011"},
                                 {"Jelena", "Đorđević", "Novi Sad", "1205985805022"},
                                 {"Marko", "Ilić", "Niš", "2307978730033"},
                                 {"Ana", "Petrović", "Kragujevac", "0902001715044"}};
    int n = 0;
    for (const auto &v : visitors) {
        const QDate born(1978 + 7 * n, 12 - n, 28 - n);
        ++n;
        db.exec("INSERT INTO receptionvisitor (firstname, lastname, city, personalcode, birthdate, rebatepercent) "
                "VALUES (?, ?, ?, ?, ?, 0)",
                {QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2]), QString::fromUtf8(v[3]), born});
    }
    // Numbers are floor * 100 + n, giving 101 to 104 and 201 to 204; odd rooms get the first
    // description and even rooms the second. This n hides the visitor counter above.
    for (int floor = 1; floor <= 2; ++floor)
        for (int n = 1; n <= 4; ++n)
            db.exec("INSERT INTO receptionroom (floor, number, description, defaultcapacity, maxcapacity, roomsnumber) "
                    "VALUES (?, ?, ?, 2, 3, 1)",
                    {floor, QString::number(floor * 100 + n), n % 2 ? QStringLiteral("Pogled na more") : QStringLiteral("Mirna strana")});
    // INSERT from SELECT gives each room just created one attribute row, so the attribute form has
    // something to show whichever room is current.
    db.exec("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
            "SELECT receptionroomid, 'TV', 'da' FROM receptionroom");
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    for (int i = 0; i < 6; ++i) {
        const QDateTime arrival(monday.addDays(i), QTime(14, 0));
        // For i = 1 in a week whose Monday falls in 2026, this writes number 002/26, type R,
        // visitor 2, arriving Tuesday 14:00. Departure adds 1 + 1 % 3 = 2 days and takes off four
        // hours: Thursday 10:00.
        db.exec("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, receptionvisitorid, "
                "arrivaldate, departuredate) VALUES (?, ?, 1, ?, ?, ?, ?)",
                {QStringLiteral("%1/%2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(monday.year() % 100),
                 i == 2 ? QStringLiteral("Kasni dolazak") : QString(), i % 3 ? QStringLiteral("R") : QStringLiteral("A"),
                 1 + i % 4, arrival, arrival.addDays(1 + i % 3).addSecs(-4 * 3600)});
        // lastInsertId() has to be read here, straight after the document's insert, because the
        // item's own insert would move it on.
        db.exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)",
                {db.lastInsertId(), 1 + i % 8});
    }
    tx.Commit();
}

// Pairs a picture's base file name with the factory for its widget; the caller owns what make
// returns.
struct Shot {
    const char *name;
    std::function<QWidget *()> make;
};

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetupApplicationLocale();
    const QString out = app.arguments().value(1, QStringLiteral("formshots"));
    QDir().mkpath(out);

    RegisterReceptionSchema();
    // Declared before db, so it is destroyed after it: the connection is gone before the folder
    // with the database file is removed.
    QTemporaryDir dataDir;
    TZConnection db;
    db.setUrl(QStringLiteral("sqlite://") + dataDir.filePath(QStringLiteral("sample.db")));
    db.Connect();
    fillSampleData(db);
    ReceptionDMUnit_Initialize();
    ReceptionDM->SetZConnection(&db);
    ReceptionDM->LoadOptions();

    // The order matters because the factories share the data module's queries. The document list
    // is pictured before document-editor narrows the document query to one row, and the room forms
    // before rooms-new-row leaves an unfinished row in the room query.
    const Shot shots[] = {
        {"document-list", [] {
             auto *list = new TReceptionViewerForm;
             list->resize(820, 300);
             list->ThisWeekActionExecute();
             return list;
         }},
        {"search-panel", [] { return new TReceptionNavigatorForm; }},
        {"rooms", [] { return new TReceptionRoomForm; }},
        {"room-attributes", [] { return new TReceptionRoomAttributeForm; }}, // of the rooms' current row
        {"visitors", [] { return new TReceptionVisitorForm; }},
        {"schedule", [] { return new TReceptionScheduleForm(nullptr); }}, // this week
        {"rooms-new-row", [] {
             auto *form = new TReceptionRoomForm;
             ReceptionDM->ReceptionRoomZQ->Append(); // the indicator's new-row mark
             return form;
         }},
        {"date-picker", [] {
             auto *picker = new TDatePickerForm(false);
             // A fixed date keeps the chosen month and day the same from run to run, unlike the
             // sample stays, which follow the current week.
             picker->SetValue(QDateTime(QDate(2024, 2, 10), QTime(0, 0)));
             return picker;
         }},
        {"options-dialog", [] { return new TOptionsForm; }},
        {"document-editor", [] { // the second sample document, a reservation
             TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
             documents.Close();
             documents.SetSQL(ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = 2")));
             documents.Open();
             return new TReceptionDetailForm(nullptr);
         }},
        {"options-page", [] { return new TReceptionOptionsTabFrame; }},
        {"backup", [&] {
             return new TDatabaseBackupForm(db, TDatabaseBackupForm::TMode::Backup, dataDir.filePath("backups/sample-2026-12-18-130500.db"));
         }},
        {"restore", [&] {
             return new TDatabaseBackupForm(db, TDatabaseBackupForm::TMode::Restore, dataDir.filePath("backups/sample-2026-12-18-130500.db"));
         }},
    };
    QTextStream log(stdout);
    // Shows the widget and lets pending events run, so that layout and first-show work is done
    // before grab() renders it. The file is named after the shot, for example rooms.png in the
    // output folder, and its path goes to standard output.
    const auto save = [&](QWidget *widget, const char *name) {
        widget->show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(QLatin1String(name) + QStringLiteral(".png"));
        widget->grab().save(file);
        log << file << '\n';
    };
    for (const Shot &shot : shots) {
        std::unique_ptr<QWidget> widget(shot.make());
        // The unique_ptr deletes the widget, so closing it must not delete it as well.
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        save(widget.get(), shot.name);
    }
    // Discards the row appended by rooms-new-row, which would otherwise still be pending in the
    // room query during the delete below and the finalize.
    ReceptionDM->ReceptionRoomZQ->Cancel();
    // The general error box of a database refusal (a room still in a document), details open.
    TDialogSeam::SetModalHook([&](QDialog *form) {
        // The button is found by its exact caption. If that text changes, nothing is clicked and
        // the picture shows the box with its details closed.
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Prikaži detalje..."))
                b->click();
        save(form, "database-error");
        // The hook has to end the dialog itself, as no user is there to answer it.
        form->reject();
    });
    // Room 1 belongs to the first sample document, since 1 + 0 % 8 = 1, so the database refuses
    // the delete and the hook receives the resulting error box.
    Guard([&] { db.exec(QStringLiteral("DELETE FROM receptionroom WHERE receptionroomid = 1")); });
    // Removes the hook so that later dialogs are not saved over database-error.png and rejected.
    TDialogSeam::Reset();
    ReceptionDMUnit_Finalize();

    // The host's windows, with the package loaded as the program loads it.
    qputenv("XDG_CONFIG_HOME", dataDir.filePath(QStringLiteral("config")).toUtf8());
    // The new name and hash must agree with the two MORVANE variables set below, and the row must
    // be changed before host.Start() runs.
    db.exec("UPDATE user SET username = 'recepcija', passwordhash = ? WHERE userid = 1", {HashPassword(QStringLiteral("formshots"))});
    qputenv("MORVANE_USER", "recepcija");
    qputenv("MORVANE_PASSWORD", "formshots");
    THostOptions hostOptions;
    hostOptions.databaseUrl = db.url();
    THostApplication host(hostOptions);
    // Pictures saved up to this point stay in the output folder; the exit code alone tells that
    // the host ones are missing.
    if (!host.Start())
        return 1;
    if (auto *week = host.Window()->ViewerFrame(0)->findChild<TAction *>(QStringLiteral("ThisWeekAction")))
        week->Execute(); // the list with rows in it
    // The console window belongs to the host, so it is saved directly and not put in a unique_ptr
    // like the widgets below.
    save(host.Window(), "console");
    const std::pair<const char *, std::function<QWidget *()>> hostShots[] = {
        {"login", [] { return new TLoginForm(true); }},
        {"first-user", [] { return new TFirstUserForm; }},
        {"print-wizard", [&] { return new TPrintWizardForm(host.Console()->GetActiveGrid(), QStringLiteral("Recepcija")); }},
        {"host-options", [&] { return new THostOptionsForm(host.Console()->Snapins()); }},
    };
    // Each form is destroyed at the end of its pass, so none that uses the host's grid or snap-ins
    // is left when Shutdown is called.
    for (const auto &[name, make] : hostShots) {
        std::unique_ptr<QWidget> widget(make());
        save(widget.get(), name);
    }
    host.Shutdown();
    return 0;
}
