#pragma once
// "Datoteka" → "Premesti na server…" and `morvane --move-to-server URL`: a desk on the embedded
// file moves its data to an empty MariaDB database, so that more desks can share it. Only an
// administrator may; the file is kept as it was, read-only from then on for this desk.

#include "DatabaseMove.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class THostSecurityModule;

// Moves the database of security's connection (a SQLite file) to the server at url (its
// password: given, else MORVANE_DB_PASSWORD), points the config file at the server and makes
// the file read-only. The logged-in user must be an administrator. Throws EMError (the
// refusal, EMoveCancelled, the failure) with the desk still on the file. The connection itself
// stays on the file: the caller reconnects it (ReconnectToServer) once its users have let go.
void MoveToServer(THostSecurityModule &security, const QString &url, const QString &password, const TMoveProgress &progress);

// security's connection on url from now on, with the logged-in user read there again.
void ReconnectToServer(THostSecurityModule &security, const QString &url, const QString &password);

// The server's address, its TLS settings and the database's password.
class THostMoveForm : public QDialog {
    Q_OBJECT
public:
    explicit THostMoveForm(QWidget *parent = nullptr);

    QLineEdit *UrlE;
    QComboBox *SslModeCB;
    QLineEdit *SslCaE;
    QLineEdit *SslCertE;
    QLineEdit *SslKeyE;
    QLineEdit *PasswordE;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // The address with its TLS settings.
    QString Url() const;

private:
    void OKButtonClick();
};

// morvane --move-to-server URL, for the database databaseUrl names (empty: the configured
// one), with the packages of moduleFolders (empty: the installed ones) loaded for their tables.
// Logs in as MORVANE_USER with MORVANE_PASSWORD, else asks on the terminal; the server's
// password comes from MORVANE_DB_PASSWORD. Reports on stderr; 0 only once the copy is verified.
int RunMoveCommand(const QString &databaseUrl, const QString &serverUrl, const QStringList &moduleFolders = {});
