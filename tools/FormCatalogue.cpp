/*
 * Fills a throw-away SQLite database with reception data dated around the current week and hands
 * out factories that build forms on it. The constructor starts the reception data module on that
 * database, and the factories from ModuleForms work on the module's shared queries through
 * ReceptionDM, so state that one form leaves in a query is still there for the next. StartHost
 * ends that phase: it finalizes the data module and starts a host application on the same
 * database. Console, ActiveGrid and HostForms reach through that host, so they need a successful
 * StartHost.
 */
#include "FormCatalogue.h"

#include "Dialogs.h"
#include "HostApplication.h"
#include "HostConsole.h"
#include "HostMove.h"
#include "HostOptions.h"
#include "HostPrintWizard.h"
#include "HostSecurity.h"
#include "HostUsers.h"
#include "data/ReceptionSchema.h"
#include "Schema.h"
#include "TActionList.h"
#include "TDatabaseBackupForm.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionDayBoardUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "documents/ReceptionNavigatorUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "options/ReceptionOptionsTabUnit.h"
#include "options/ReceptionOptionsUnit.h"
#include "schedule/ReceptionScheduleUnit.h"

#include <QTabWidget>

namespace {

// Rows refer to each other by literal id: documents use userid 1, visitors 1 to 4 and rooms 1 to
// 6. That needs an empty database whose ids count up from 1, with users, visitors and rooms
// inserted before the documents.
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
        // Each pass goes seven years forward and one month and one day back: n = 0 gives 28
        // December 1978, n = 3 gives 25 September 1999.
        const QDate born(1978 + 7 * n, 12 - n, 28 - n);
        ++n;
        db.exec("INSERT INTO receptionvisitor (firstname, lastname, city, personalcode, birthdate, rebatepercent) "
                "VALUES (?, ?, ?, ?, ?, 0)",
                {QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2]), QString::fromUtf8(v[3]), born});
    }
    for (int floor = 1; floor <= 2; ++floor)
        for (int n = 1; n <= 4; ++n)
            db.exec("INSERT INTO receptionroom (floor, number, description, defaultcapacity, maxcapacity, roomsnumber) "
                    "VALUES (?, ?, ?, 2, 3, 1)",
                    {floor, QString::number(floor * 100 + n), n % 2 ? QStringLiteral("Pogled na more") : QStringLiteral("Mirna strana")});
    db.exec("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
            "SELECT receptionroomid, 'TV', 'da' FROM receptionroom");
    // dayOfWeek() is 1 for Monday and 7 for Sunday, so a Wednesday adds 1 - 3 = -2 days and a
    // Sunday -6, landing on Monday of the current week.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    // Stays arrive Monday to Saturday at 14:00 and leave at 10:00 after one to three nights. The
    // day-board factories count on this: i = 2 (Wednesday to Saturday) and i = 3 (Thursday to
    // Friday) both cover Thursday night, and i = 3 departs on Friday.
    for (int i = 0; i < 6; ++i) {
        const QDateTime arrival(monday.addDays(i), QTime(14, 0));
        db.exec("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, receptionvisitorid, "
                "arrivaldate, departuredate) VALUES (?, ?, 1, ?, ?, ?, ?)",
                {QStringLiteral("%1/%2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(monday.year() % 100),
                 i == 2 ? QStringLiteral("Kasni dolazak") : QString(), i % 3 ? QStringLiteral("R") : QStringLiteral("A"),
                 1 + i % 4, arrival, arrival.addDays(1 + i % 3).addSecs(-4 * 3600)});
        db.exec("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)",
                {db.lastInsertId(), 1 + i % 8});
    }
    tx.Commit();
}

} // namespace

QPalette TFormCatalogue::DarkPalette()
{
    QPalette p;
    const QColor window(0x31, 0x36, 0x3b), base(0x23, 0x26, 0x29), text(0xef, 0xf0, 0xf1);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    // Light, Midlight, Mid and Dark step down in brightness, with the button colour between
    // Midlight and Mid, so bevels keep a lit and a shaded edge.
    p.setColor(QPalette::Light, QColor(0x40, 0x46, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x40, 0x45));
    p.setColor(QPalette::Mid, QColor(0x26, 0x29, 0x2c));
    p.setColor(QPalette::Dark, QColor(0x1b, 0x1e, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    // setColor without a colour group writes all groups, so these disabled greys must come after
    // the plain calls for the same roles or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x71, 0x75));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x71, 0x75));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x71, 0x75));
    return p;
}

TFormCatalogue::TFormCatalogue()
{
    RegisterReceptionSchema();
    m_db.setUrl(QStringLiteral("sqlite://") + m_dataDir.filePath(QStringLiteral("sample.db")));
    m_db.Connect();
    fillSampleData(m_db);
    ReceptionDMUnit_Initialize();
    // Tells the destructor that a finalize is still due; StartHost clears it once it has done that
    // itself.
    m_moduleRunning = true;
    ReceptionDM->SetZConnection(&m_db);
    ReceptionDM->LoadOptions();
}

TFormCatalogue::~TFormCatalogue()
{
    // m_host is set before Start is tried, so Shutdown also runs after a StartHost that returned
    // false. Members then go in reverse order of declaration: host, connection, and last the
    // folder holding the database file.
    if (m_host)
        m_host->Shutdown();
    if (m_moduleRunning)
        ReceptionDMUnit_Finalize();
}

QList<TFormShot> TFormCatalogue::ModuleForms()
{
    const QString copy = m_dataDir.filePath(QStringLiteral("backups/sample-2026-12-18-130500.db"));
    // No form is built until its make is called. The backup and restore entries capture this to
    // reach m_db, so the list must not outlive the catalogue.
    return {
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
             // The unfinished row stays in the shared room query after this form is gone;
             // StartHost cancels it.
             ReceptionDM->ReceptionRoomZQ->Append(); // the indicator's new-row mark
             return form;
         }},
        {"date-picker", [] {
             auto *picker = new TDatePickerForm(false);
             picker->SetValue(QDateTime(QDate(2024, 2, 10), QTime(0, 0)));
             return picker;
         }},
        {"options-dialog", [] { return new TOptionsForm; }},
        {"document-editor", [] { // the second sample document, a reservation
             TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
             documents.Close();
             // The shared document query stays narrowed to document 2 afterwards, until something
             // sets its SQL again.
             documents.SetSQL(ReceptionDM->ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = 2")));
             documents.Open();
             return new TReceptionDetailForm(nullptr);
         }},
        {"options-page", [] { return new TReceptionOptionsTabFrame; }},
        {"day-board-arrivals", [] { return new TReceptionDayBoardForm(nullptr); }}, // today
        {"day-board-in-house", [] { // the night of this week's Thursday, when a sample stay is in
             auto *board = new TReceptionDayBoardForm(nullptr);
             // Thursday is day 4: a Monday adds 3 days, a Sunday goes back 3.
             board->SetDay(QDate::currentDate().addDays(4 - QDate::currentDate().dayOfWeek()));
             board->DayTabs->setCurrentIndex(1);
             return board;
         }},
        {"day-board-departures", [] { // this week's Friday
             auto *board = new TReceptionDayBoardForm(nullptr);
             board->SetDay(QDate::currentDate().addDays(5 - QDate::currentDate().dayOfWeek()));
             board->DayTabs->setCurrentIndex(2);
             return board;
         }},
        {"free-rooms", [] { // tonight
             auto *finder = new TReceptionFreeRoomsForm(nullptr);
             finder->SetPeriod(QDateTime(QDate::currentDate(), QTime(14, 0)), QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)));
             return finder;
         }},
        {"backup", [this, copy] { return new TDatabaseBackupForm(m_db, TDatabaseBackupForm::TMode::Backup, copy); }},
        {"restore", [this, copy] { return new TDatabaseBackupForm(m_db, TDatabaseBackupForm::TMode::Restore, copy); }},
    };
}

bool TFormCatalogue::StartHost()
{
    // Drops a row left in insert or edit state, such as the one from rooms-new-row, before the
    // data module is finalized.
    if (ReceptionDM->ReceptionRoomZQ->State() != TDataSetState::Browse)
        ReceptionDM->ReceptionRoomZQ->Cancel();
    ReceptionDMUnit_Finalize();
    m_moduleRunning = false;
    // The environment is set before the host is constructed, so that folders looked up through XDG
    // variables fall inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", m_dataDir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dataDir.filePath(QStringLiteral("data")).toUtf8()); // the exports folder
    // The name and the hashed text must match MORVANE_USER and MORVANE_PASSWORD below, or the
    // host's login would not fit this row.
    m_db.exec("UPDATE user SET username = 'recepcija', role = 2, passwordhash = ? WHERE userid = 1", {HashPassword(QStringLiteral("formshots"))});
    qputenv("MORVANE_USER", "recepcija");
    qputenv("MORVANE_PASSWORD", "formshots");
    THostOptions options;
    options.databaseUrl = m_db.url();
    m_host = std::make_unique<THostApplication>(options);
    if (!m_host->Start())
        return false;
    // findChild gives null when the action is absent; the list is then left as it is and the start
    // still counts as successful.
    if (auto *week = m_host->Window()->ViewerFrame(0)->findChild<TAction *>(QStringLiteral("ThisWeekAction")))
        week->Execute(); // the list with rows in it
    return true;
}

QWidget *TFormCatalogue::Console()
{
    return m_host->Window();
}

TDBGrid *TFormCatalogue::ActiveGrid()
{
    return m_host->Console()->GetActiveGrid();
}

QList<TFormShot> TFormCatalogue::HostForms()
{
    // The factories that use m_host look up the grid, snap-ins and security object when make runs,
    // so they see the console's state at that moment.
    return {
        {"login", [] { return new TLoginForm(true); }},
        {"first-user", [] { return new TFirstUserForm; }},
        {"print-wizard", [this] { return new TPrintWizardForm(m_host->Console()->GetActiveGrid(), QStringLiteral("Recepcija")); }},
        {"host-options", [this] { return new THostOptionsForm(m_host->Console()->Snapins(), nullptr, m_host->Console().get()); }},
        {"users", [this] { return new THostUsersForm(*m_host->Security()); }},
        {"user", [] { return new TFirstUserForm(nullptr, TFirstUserForm::TMode::Add); }},
        {"change-password", [] { return new TPasswordForm(true, QStringLiteral("Promena lozinke")); }},
        {"move-to-server", [] { return new THostMoveForm; }},
    };
}
