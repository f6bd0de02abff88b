/*
 * Runs a database backup or restore from a modal dialog with a file name, a progress bar and a
 * Cancel button. OKButtonClick checks the file, asks for confirmation and starts the copy with
 * Progress as its callback. Progress moves the bar and lets waiting events through, so a click on
 * Cancel reaches reject, which sets m_stop, and Progress then returns false to the copy.
 * SetRunning brackets each run. The dialog is accepted only at the end of OKButtonClick's work,
 * and that is what the two functions at the bottom report as true.
 */
#include "TDatabaseBackupForm.h"

#include "CommonUiStrings.h"
#include "DatabaseBackup.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "MErrors.h"
#include "TZConnection.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *utf8)
{
    // The literals hold letters such as š and ž as UTF-8, so they are decoded explicitly.
    return QString::fromUtf8(utf8);
}

// The newest copy in backups/ beside the file, or that folder when there is none yet.
QString newestBackup(const QString &defaultPath)
{
    const QDir folder = QFileInfo(defaultPath).dir();
    // QDir::Time sorts the newest first, which makes front() the latest copy.
    const QStringList copies = folder.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Time);
    // A folder with its trailing slash is only a starting point for browsing; OKButtonClick
    // refuses it until a file is chosen.
    return copies.isEmpty() ? folder.path() + QLatin1Char('/') : folder.filePath(copies.front());
}

} // namespace

TDatabaseBackupForm::TDatabaseBackupForm(TZConnection &connection, TMode mode, const QString &fileName, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_mode(mode)
{
    const bool backup = mode == TMode::Backup;
    setObjectName(backup ? QStringLiteral("DatabaseBackupForm") : QStringLiteral("DatabaseRestoreForm"));
    setWindowTitle(backup ? text("Rezervna kopija") : text("Vrati iz kopije"));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    InfoLabel = new QLabel(backup ? text("Kopija baze biće sačuvana u datoteku:")
                                  : text("Baza će biti zamenjena kopijom iz datoteke:"),
                           this);
    layout->addWidget(InfoLabel);
    auto *row = new QHBoxLayout;
    // Shown with the platform's separators; OKButtonClick turns them back before using the path.
    FileNameE = new QLineEdit(QDir::toNativeSeparators(fileName), this);
    FileNameE->setObjectName(QStringLiteral("FileNameE"));
    InfoLabel->setBuddy(FileNameE);
    FileNameE->setMinimumWidth(460);
    BrowseButton = new QPushButton(text("Izaberi..."), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    row->addWidget(FileNameE, 1);
    row->addWidget(BrowseButton);
    layout->addLayout(row);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false); // no "0%" before anything runs
    layout->addWidget(ProgressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(text(_CMN_UI_OK), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(text(_CMN_UI_CANCEL), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    GuardedConnect(BrowseButton, &QPushButton::clicked, this, &TDatabaseBackupForm::BrowseButtonClick);
    // Not connected to accept: OKButtonClick decides when to close, so a refused file or a stopped
    // backup leaves the dialog open for another try.
    GuardedConnect(OKButton, &QPushButton::clicked, this, &TDatabaseBackupForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TDatabaseBackupForm::reject);
}

// Cancel, Escape and the window's close button all arrive here. During a copy the dialog must
// stay, because Progress still uses its widgets, so the wish is only noted in m_stop and the copy
// learns of it from Progress. With nothing running the dialog closes as usual.
void TDatabaseBackupForm::reject()
{
    if (m_running) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

void TDatabaseBackupForm::BrowseButtonClick()
{
    const bool backup = m_mode == TMode::Backup;
    const bool dump = m_connection.dialect() == TDialect::MySQL;
    QFileDialog dialog(this, windowTitle(), FileNameE->text());
    dialog.setOption(QFileDialog::DontUseNativeDialog); // a real dialog the seam can drive
    dialog.setAcceptMode(backup ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(backup ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({dump ? text("Kopija MariaDB baze (*.sql)") : text("Kopija baze (*.db)"), text("Sve datoteke (*)")});
    // Added to a name typed without an extension, so it matches the filter for this kind of
    // database.
    dialog.setDefaultSuffix(dump ? QStringLiteral("sql") : QStringLiteral("db"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked once, in OKButtonClick
    if (!FileNameE->text().isEmpty())
        dialog.selectFile(FileNameE->text());
    QString chosen;
    if (ShowModal(&dialog, [&](QDialog &) { chosen = dialog.selectedFiles().value(0); }) == mrOk && !chosen.isEmpty())
        FileNameE->setText(QDir::toNativeSeparators(chosen));
}

bool TDatabaseBackupForm::Progress(qint64 done, qint64 total)
{
    if (total > 0) {
        ProgressBar->setRange(0, 1000);
        // Multiplied before dividing, in 64 bits: 3 of 8 gives 375 of 1000, while dividing first
        // would give 0 until the very end.
        ProgressBar->setValue(int(done * 1000 / total));
    } else {
        ProgressBar->setRange(0, 0); // a dump's size is not known ahead
    }
    // The desk stays alive while the copy runs; this window is modal, so only Cancel reaches us.
    QApplication::processEvents();
    // Read after processEvents, so a Cancel handled in that call stops the copy at this step and
    // not at the next.
    return !m_stop;
}

void TDatabaseBackupForm::SetRunning(bool running)
{
    m_running = running;
    // Cleared for each run, or a Cancel from an earlier one would stop the next at its first
    // progress call.
    m_stop = false;
    OKButton->setEnabled(!running);
    BrowseButton->setEnabled(!running);
    FileNameE->setReadOnly(running);
    ProgressBar->setTextVisible(true);
    // Ends the busy display that a 0 to 0 range gives, and replaces the 0 to 1000 range used while
    // copying.
    if (!running)
        ProgressBar->setRange(0, 100);
}

void TDatabaseBackupForm::OKButtonClick()
{
    const QString file = QDir::fromNativeSeparators(FileNameE->text().trimmed());
    // The folder test matters for a restore with no earlier copy, where the field starts out
    // holding just the folder.
    if (file.isEmpty() || QFileInfo(file).isDir()) {
        MessageDlg(text("Izaberite datoteku kopije."), mtWarning, mbOK);
        return;
    }
    const auto progress = [this](qint64 done, qint64 total) { return Progress(done, total); };
    struct Running {
        TDatabaseBackupForm *form;
        // Runs on an exception too, so a failed copy does not leave the form locked with OK
        // disabled and reject refusing to close.
        ~Running() { form->SetRunning(false); }
    };
    if (m_mode == TMode::Backup) {
        if (QFileInfo::exists(file)
            && MessageDlg(text("Datoteka \"%1\" već postoji. Zameniti je?").arg(QDir::toNativeSeparators(file)),
                          mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        bool done = false;
        {
            SetRunning(true);
            Running running{this};
            done = BackupDatabase(m_connection, file, progress);
        }
        if (!done)
            return; // stopped: nothing written, the clerk may choose again
        // Set after the block, when SetRunning(false) has put the range back to 0 to 100; the full
        // bar is then 100. Set earlier, a value of 1000 would fall outside the new range and reset
        // the bar.
        ProgressBar->setValue(ProgressBar->maximum());
        MessageDlg(text("Rezervna kopija je sačuvana u \"%1\".").arg(QDir::toNativeSeparators(file)), mtInformation, mbOK);
        accept();
        return;
    }

    CheckSqliteBackup(file); // a refused copy stops here, before anything is asked or touched
    // Worked out once, before the question, and handed on to the restore, so that both use the
    // same name.
    const QString kept = ReplacedDatabasePath(m_connection);
    if (MessageDlg(text("Trenutni podaci biće zamenjeni podacima iz kopije \"%1\".\n"
                        "Sadašnja baza biće sačuvana kao \"%2\".\n\nDa li da nastavim?")
                       .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(kept)),
                   mtConfirmation, mbYes | mbNo)
        != mrYes)
        return;
    QString keptAs;
    {
        SetRunning(true);
        Running running{this};
        keptAs = RestoreSqliteDatabase(m_connection, file, progress, kept); // the name the clerk was shown
    }
    ProgressBar->setValue(ProgressBar->maximum());
    MessageDlg(text("Podaci su vraćeni iz kopije. Prethodna baza sačuvana je kao \"%1\".").arg(QDir::toNativeSeparators(keptAs)),
               mtInformation, mbOK);
    accept();
}

bool BackupDatabaseDialog(TZConnection &connection, const QString &dataFolder)
{
    TDatabaseBackupForm form(connection, TDatabaseBackupForm::TMode::Backup, DefaultBackupPath(connection, dataFolder),
                             QApplication::activeWindow());
    return ShowModal(&form) == mrOk;
}

bool RestoreDatabaseDialog(TZConnection &connection, const QString &dataFolder)
{
    // An empty path means there is no SQLite file to replace, so the user gets instructions for a
    // server database and the result is false without the form being shown.
    if (SqliteDatabaseFile(connection).isEmpty()) {
        MessageDlg(text("Bazu na serveru vraća administrator: kopiju (.sql) učitava klijentom mariadb, "
                        "na primer: mariadb ime_baze < kopija.sql"),
                   mtInformation, mbOK);
        return false;
    }
    TDatabaseBackupForm form(connection, TDatabaseBackupForm::TMode::Restore,
                             newestBackup(DefaultBackupPath(connection, dataFolder)), QApplication::activeWindow());
    return ShowModal(&form) == mrOk;
}
