#pragma once
// The Security module: owns the database connection the modules borrow, creates the database
// on the first start together with the first user, and logs the clerk in against the `user`
// table. Passwords are kept only as Argon2id hashes (libsodium).

#include "MInterfaces.h"
#include "TZConnection.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Argon2id through libsodium, at its interactive cost; throws EMError when out of memory.
QString HashPassword(const QString &password);
bool VerifyPassword(const QString &password, const QString &hash);

class THostSecurityModule : public TInterfacedObject, public ISecurityModule {
public:
    explicit THostSecurityModule(const QString &url);
    ~THostSecurityModule() override;

    TZConnection *GetConnection() override { return m_connection.get(); }
    // Opens the connection if it is closed; a failure is reported and gives false.
    bool Connect() override;
    bool GetCurrentUser(TUserDesc &user, int reserved) override;

    // A MariaDB URL with no MORVANE_DB_PASSWORD: the login asks for the database's password.
    bool NeedsDatabasePassword() const;
    // Connects with password (when given), creating the SQLite file, and brings the schema up
    // to date. Throws what the connection throws.
    void OpenDatabase(const QString &password = {});
    bool HasUsers();
    // Runs once the database is open and its schema up to date, before anyone logs in.
    std::function<void(TZConnection &connection)> OnDatabaseOpened;
    // Adds an active user; the password is stored only as its hash. Throws EMError for an
    // empty name or password.
    void CreateUser(const QString &userName, const QString &firstName, const QString &lastName, const QString &password);
    // Logs in when the name and password match an active user. A refusal counts towards the
    // growing delay.
    bool LogIn(const QString &userName, const QString &password);
    void LogOut() { m_user.reset(); }

    // Asks for the first user on an empty database, else shows the login form, until the clerk
    // logs in (true) or gives up (false).
    bool Login();

    int FailedLogins() const { return m_failures; }
    // How long the login form waits after the latest refusal: 1 s, doubling up to 30 s.
    int RetryDelayMs() const;

protected:
    bool Implements(const QUuid &iid) const override { return iid == ISecurityModule::IID; }

private:
    void connect(const QString &password = {}); // unless connected; makes the SQLite file's folder
    bool RunFirstUser();

    std::unique_ptr<TZConnection> m_connection;
    std::optional<TUserDesc> m_user;
    int m_failures = 0;
};

// User name and password (and the database's password where it is asked). OnLogin decides;
// the form stays open after a refusal and holds the login button for the delay.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(bool askDatabasePassword, QWidget *parent = nullptr);

    QLineEdit *UserNameE;
    QLineEdit *PasswordE;
    QLineEdit *DBPasswordE; // null unless asked
    QLabel *MessageLabel;
    QPushButton *LoginButton;
    QPushButton *CancelButton;

    std::function<bool(TLoginForm &form)> OnLogin;
    // Refuses logins for ms milliseconds, showing how long.
    void HoldFor(int ms);

private:
    void LoginButtonClick();
};

class TFirstUserForm : public QDialog {
    Q_OBJECT
public:
    explicit TFirstUserForm(QWidget *parent = nullptr);

    QLineEdit *UserNameE;
    QLineEdit *FirstNameE;
    QLineEdit *LastNameE;
    QLineEdit *PasswordE;
    QLineEdit *PasswordAgainE;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // Gets the checked values; throwing keeps the form open with what was typed.
    std::function<void(TFirstUserForm &form)> OnCreate;

private:
    void OKButtonClick();
};
