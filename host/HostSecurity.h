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

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Argon2id through libsodium, at its interactive cost unless given; throws EMError when out
// of memory.
QString HashPassword(const QString &password);
QString HashPassword(const QString &password, unsigned long long opsLimit, size_t memLimit);
bool VerifyPassword(const QString &password, const QString &hash);
// True when hash was made at another cost than HashPassword's; the login then hashes anew.
bool PasswordNeedsRehash(const QString &hash);

inline constexpr int kMinPasswordLength = 8;

// A row of the users table as the "Korisnici" form lists it.
struct THostUser {
    qint32 UserID = 0;
    QString UserName;
    QString FirstName;
    QString LastName;
    TUserRole Role = TUserRole::Receptionist;
    bool Active = true;
};

class THostSecurityModule : public TInterfacedObject, public ISecurityModule {
public:
    explicit THostSecurityModule(const QString &url);
    ~THostSecurityModule() override;

    TZConnection *GetConnection() override { return m_connection.get(); }
    // Opens the connection if it is closed; a failure is reported and gives false.
    bool Connect() override;
    // The logged-in user with the role read at login.
    bool GetCurrentUser(TUserDesc &user, int reserved) override;

    // A MariaDB URL with no MORVANE_DB_PASSWORD: the login asks for the database's password.
    bool NeedsDatabasePassword() const;
    // Connects with password (when given), creating the SQLite file, and brings the schema up
    // to date. Throws what the connection throws.
    void OpenDatabase(const QString &password = {});
    bool HasUsers();
    // Runs once the database is open and its schema up to date, before anyone logs in.
    std::function<void(TZConnection &connection)> OnDatabaseOpened;
    // Adds an active user; the password is stored only as its hash. The first user of a
    // database is an administrator whatever role is asked. Throws EValidationError for an
    // empty or taken name and a password shorter than kMinPasswordLength.
    void CreateUser(const QString &userName, const QString &firstName, const QString &lastName, const QString &password,
                    TUserRole role = TUserRole::Receptionist);
    // Logs in when the name and password match an enabled user. A refusal counts towards the
    // growing delay; LastRefusal() then says why. A hash of an older cost is made anew.
    bool LogIn(const QString &userName, const QString &password);
    QString LastRefusal() const { return m_refusal; }
    void LogOut();

    // What an administrator does in "Korisnici"; each refuses (EMError) anyone else. The last
    // enabled administrator can be neither disabled nor given another role.
    QList<THostUser> Users();
    void AddUser(const QString &userName, const QString &firstName, const QString &lastName, const QString &password,
                 TUserRole role);
    void UpdateUser(qint32 userId, const QString &firstName, const QString &lastName, TUserRole role);
    void ResetPassword(qint32 userId, const QString &password);
    void SetUserActive(qint32 userId, bool active);
    // Reads the logged-in user's names and role again (after a restore replaced the data); a
    // user the data no longer holds enabled keeps the session with the least role.
    void RefreshCurrentUser();
    // The logged-in user's own password: the old one must match.
    void ChangePassword(const QString &oldPassword, const QString &newPassword);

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
    void requireAdministrator() const;
    THostUser user(qint32 userId);
    // Throws when the change would leave no enabled administrator.
    void keepAnAdministrator(const THostUser &before, TUserRole role, bool active);

    std::unique_ptr<TZConnection> m_connection;
    std::optional<TUserDesc> m_user;
    int m_failures = 0;
    QString m_refusal;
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

// The first user, and a user an administrator adds or changes. With a role box (RoleCB) for
// the administrator; without the password rows when an existing user is changed.
class TFirstUserForm : public QDialog {
    Q_OBJECT
public:
    enum class TMode { First, Add, Change };
    explicit TFirstUserForm(QWidget *parent = nullptr, TMode mode = TMode::First);

    QLineEdit *UserNameE;
    QLineEdit *FirstNameE;
    QLineEdit *LastNameE;
    QLineEdit *PasswordE;      // null when changing
    QLineEdit *PasswordAgainE; // null when changing
    QComboBox *RoleCB;         // null for the first user, an administrator
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // Gets the checked values; throwing keeps the form open with what was typed.
    std::function<void(TFirstUserForm &form)> OnCreate;

    TUserRole Role() const;

private:
    void OKButtonClick();
    TMode m_mode;
};

// A new password twice; the old one too when the logged-in user changes their own.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    TPasswordForm(bool askOld, const QString &title, QWidget *parent = nullptr);

    QLineEdit *OldPasswordE; // null unless asked
    QLineEdit *PasswordE;
    QLineEdit *PasswordAgainE;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // Gets the checked values; throwing keeps the form open.
    std::function<void(TPasswordForm &form)> OnAccept;

private:
    void OKButtonClick();
};

// Checks a new password typed twice; the refusal's text, or empty.
QString NewPasswordProblem(const QString &password, const QString &again);
