#pragma once
// "Rezervna kopija" and "Vrati iz kopije": the file choice, the confirmation and a progress
// bar around the data side's backup and restore. Every window goes through the dialog seam.

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TZConnection;

class TDatabaseBackupForm : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Backup, Restore };
    TDatabaseBackupForm(TZConnection &connection, TMode mode, const QString &fileName, QWidget *parent = nullptr);

    QLabel *InfoLabel;
    QLineEdit *FileNameE;
    QPushButton *BrowseButton;
    QProgressBar *ProgressBar;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    void reject() override; // while a copy runs: stop it instead of closing

private:
    void BrowseButtonClick();
    void OKButtonClick();
    bool Progress(qint64 done, qint64 total);
    void SetRunning(bool running);

    TZConnection &m_connection;
    TMode m_mode;
    bool m_running = false;
    bool m_stop = false;
};

// Backs the database up into a file the clerk confirms (a dated name in backups/ by default);
// true when a copy was written.
bool BackupDatabaseDialog(TZConnection &connection, const QString &dataFolder);

// Restores the embedded database from a copy the clerk picks, after a confirmation; true when
// the data was replaced and the connection reopened, so the caller refreshes what it shows.
bool RestoreDatabaseDialog(TZConnection &connection, const QString &dataFolder);
