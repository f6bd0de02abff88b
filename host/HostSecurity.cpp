/*
 * Opens the program's database, logs users in and manages their accounts, with passwords stored as
 * libsodium hashes. Login() drives a start: it connects, lets OpenDatabase() bring up the schema,
 * then shows the first-user form when the user table is empty and the login form otherwise. The
 * forms check what was typed and hand it to the module through callbacks; a callback that throws
 * or refuses leaves its form open. The logged-in user lives in m_user, which role checks read
 * instead of the database, so changes to that user's own row have to be copied there. LogIn() also
 * keeps the failure count and refusal text that the login form turns into a wait and a message.
 */
#include "HostSecurity.h"

#include "CommonStrings.h"
#include "CommonUiStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostConfig.h"
#include "HostStrings.h"
#include "MErrors.h"
#include "MLog.h"
#include "UserRoles.h"
#include "PrivateFiles.h"
#include "Schema.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <sodium.h>

#include <algorithm>

namespace {

void ensureSodium()
{
    // The static runs sodium_init() once, even with several threads, and keeps the outcome: after
    // a failure every later call throws too. A result of 1 means already initialised, hence the
    // test for >= 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EMError(QStringLiteral("libsodium ne može da se pokrene."));
}

// Wipes a password's bytes once they are no longer needed.
struct SecretBytes {
    // Don't copy this member. QByteArray shares its buffer, so with a second owner alive data()
    // would detach and the wipe would clear the fresh copy, leaving the password in the old one.
    QByteArray bytes;
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
};


} // namespace

// The cost here has to match the one in PasswordNeedsRehash(); if they differed, every login would
// find its hash outdated and write a new one.
QString HashPassword(const QString &password)
{
    return HashPassword(password, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

// The returned text carries the algorithm, a random salt and the cost beside the hash, so one
// column is enough to verify it later. The same password hashed twice gives two different texts;
// compare with VerifyPassword(), never by equality.
QString HashPassword(const QString &password, unsigned long long opsLimit, size_t memLimit)
{
    ensureSodium();
    SecretBytes secret(password);
    char hash[crypto_pwhash_STRBYTES];
    // A non-zero result usually means that the memory asked for by memLimit could not be had.
    if (crypto_pwhash_str(hash, secret.bytes.constData(), quint64(secret.bytes.size()), opsLimit, memLimit) != 0)
        throw EMError(txt(_HOST_HASH_FAILED));
    return QString::fromLatin1(hash);
}

// The cost is read from the stored text, so hashes made with other limits still verify. An empty
// stored hash matches no password.
bool VerifyPassword(const QString &password, const QString &hash)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty())
        return false;
    SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.bytes.constData(), quint64(secret.bytes.size())) == 0;
}

// Answers from the hash alone, but making the new one takes the plain password, which is why
// LogIn() asks right after a successful check.
bool PasswordNeedsRehash(const QString &hash)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    // 1: another cost; -1: not an Argon2id hash at all. Either way it is made anew.
    return crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}

// Returns an empty string when the password is acceptable, else the message for the first rule
// broken: missing, too short, then not repeated alike. The length is counted in UTF-16 units, not
// in UTF-8 bytes.
QString NewPasswordProblem(const QString &password, const QString &again)
{
    if (password.isEmpty())
        return txt(_HOST_PASSWORD_REQUIRED);
    if (password.size() < kMinPasswordLength)
        return txt(_HOST_PASSWORD_SHORT).arg(kMinPasswordLength);
    if (password != again)
        return txt(_HOST_PASSWORD_MISMATCH);
    return {};
}

namespace {

// For callers that hold no second entry: passing the password as its own repetition rules the
// mismatch out and leaves the other two rules.
void checkNewPassword(const QString &password)
{
    if (const QString problem = NewPasswordProblem(password, password); !problem.isEmpty())
        throw EValidationError(problem);
}

} // namespace

// ---------------------------------------------------------------- module

THostSecurityModule::THostSecurityModule(const QString &url) : m_connection(std::make_unique<TZConnection>())
{
    // Only the address is set here; nothing is opened until Connect(), Login() or OpenDatabase().
    m_connection->setUrl(url);
}

THostSecurityModule::~THostSecurityModule()
{
    // The log's user name is kept outside this object, so it would outlive the module if it were
    // not cleared.
    if (m_user)
        SetLogUser({});
}

// Unlike the private connect(), this one lets no connection error out: it goes to
// HandleException() and the caller sees false.
bool THostSecurityModule::Connect()
{
    try {
        m_connection->Connect();
    } catch (...) {
        HandleException(std::current_exception());
    }
    return m_connection->Connected();
}

// With nobody logged in, user is left untouched. Otherwise the caller gets a copy, which later
// role or name changes don't reach.
bool THostSecurityModule::GetCurrentUser(TUserDesc &user, int)
{
    if (!m_user)
        return false;
    user = *m_user;
    return true;
}

// Any address not starting with "sqlite:" counts as a server. The variable only has to exist: one
// set to an empty value also stops the question.
bool THostSecurityModule::NeedsDatabasePassword() const
{
    const QString url = m_connection->url();
    const bool server = !url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
    return server && !qEnvironmentVariableIsSet("MORVANE_DB_PASSWORD");
}

void THostSecurityModule::connect(const QString &password)
{
    // An open connection is kept as it is and the password given is ignored. Login() relies on
    // this when it connects first and calls OpenDatabase() afterwards.
    if (m_connection->Connected())
        return;
    const QString url = m_connection->url();
    if (url.startsWith(QLatin1String("sqlite://"), Qt::CaseInsensitive) && url != QLatin1String("sqlite://:memory:")) {
        // The first start makes the data folder; the program's own one is private even when an
        // older version made it.
        const QString folder = QFileInfo(url.mid(9)).absolutePath();
        // An existing folder elsewhere is not touched, as its permissions belong to whoever chose
        // it.
        if (!QFileInfo::exists(folder) || QFileInfo(folder) == QFileInfo(HostConfig::DataFolder()))
            MakePrivateFolder(folder);
    }
    // An empty password means none was given, so whatever the connection already holds stays.
    if (!password.isEmpty())
        m_connection->setPassword(password);
    m_connection->Connect();
}

// The order matters: the schema needs an open connection, and OnDatabaseOpened may count on the
// tables being there. An exception at any step skips the rest and reaches the caller.
void THostSecurityModule::OpenDatabase(const QString &password)
{
    connect(password);
    ensureSchema(*m_connection);
    if (OnDatabaseOpened)
        OnDatabaseOpened(*m_connection);
}

bool THostSecurityModule::HasUsers()
{
    return m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM user")).toInt() > 0;
}

// Makes no role check, because the first user is created before anybody can log in. Code acting
// for a logged-in user goes through AddUser(), which checks first.
void THostSecurityModule::CreateUser(const QString &userName, const QString &firstName, const QString &lastName,
                                     const QString &password, TUserRole role)
{
    const QString name = userName.trimmed();
    if (name.isEmpty())
        throw EValidationError(txt(_HOST_USER_REQUIRED));
    checkNewPassword(password);
    // In an empty table the role passed in is overridden and no name can be taken, so the
    // duplicate check is needed only in the other branch.
    if (!HasUsers())
        role = TUserRole::Administrator; // somebody must be able to add the others
    else if (m_connection->scalar(QStringLiteral("SELECT COUNT(*) FROM user WHERE username = ?"), {name}).toInt() > 0)
        throw EValidationError(txt(_HOST_USER_EXISTS).arg(name));
    m_connection->exec(
        QStringLiteral("INSERT INTO user (username, firstname, lastname, passwordhash, active, role) VALUES (?, ?, ?, ?, 1, ?)"),
        {name, firstName.trimmed(), lastName.trimmed(), HashPassword(password), int(role)});
    qCInfo(lcSecurity).noquote() << "user added:" << name << "role" << RoleCaption(role);
}

// Looks the name up, verifies the password, then refuses or starts the session. The session fields
// are set only at the end, so a refusal or a database error leaves an earlier m_user in place.
bool THostSecurityModule::LogIn(const QString &userName, const QString &password)
{
    // Set before the lookup so that an unknown name and a wrong password give the same text. It is
    // replaced for a disabled account and cleared on success.
    m_refusal = txt(_HOST_LOGIN_WRONG);
    const QString name = userName.trimmed();
    QSqlQuery q = m_connection->exec(
        QStringLiteral("SELECT userid, username, firstname, lastname, passwordhash, active, role FROM user WHERE username = ?"),
        {name});
    bool ok = false;
    bool disabled = false;
    TUserDesc user;
    QString hash;
    if (q.next()) {
        user.UserID = q.value(0).toInt();
        user.UserName = q.value(1).toString();
        user.FirstName = q.value(2).toString();
        user.LastName = q.value(3).toString();
        hash = q.value(4).toString();
        disabled = q.value(5).toInt() == 0;
        // A role number the program doesn't know becomes Receptionist instead of failing the
        // login.
        user.Role = RoleFromNumber(q.value(6).toInt()).value_or(TUserRole::Receptionist);
        ok = VerifyPassword(password, hash);
    } else {
        // An unknown name costs as much as a wrong password, so the answer's time tells nothing:
        // check against some stored hash and ignore the result.
        const QString other = m_connection->scalar(QStringLiteral("SELECT MAX(passwordhash) FROM user")).toString();
        // With no users MAX gives NULL, which reads as an empty string, and there is nothing to
        // check against.
        if (!other.isEmpty())
            VerifyPassword(password, other);
    }
    // Only who knows the password learns that the account is disabled.
    if (ok && disabled) {
        ok = false;
        m_refusal = txt(_HOST_LOGIN_DISABLED).arg(user.UserName);
    }
    if (!ok) {
        // Failures are counted for the module, not per name, so trying another name doesn't
        // shorten the wait from RetryDelayMs().
        ++m_failures;
        qCWarning(lcSecurity).noquote() << QStringLiteral("login refused: %1%2").arg(name, disabled ? QStringLiteral(" (disabled)") : QString());
        return false;
    }
    // The plain password is at hand only during a login, so this is where an outdated hash can be
    // replaced. Refused logins have returned by now and change nothing in the table.
    if (PasswordNeedsRehash(hash)) {
        m_connection->exec(QStringLiteral("UPDATE user SET passwordhash = ? WHERE userid = ?"), {HashPassword(password), user.UserID});
        qCInfo(lcSecurity).noquote() << "password hashed anew at today's cost:" << user.UserName;
    }
    m_failures = 0;
    m_refusal.clear();
    m_user = user;
    SetLogUser(user.UserName);
    qCInfo(lcSecurity).noquote() << "login:" << user.UserName << "role" << RoleCaption(user.Role);
    return true;
}

void THostSecurityModule::LogOut()
{
    // Logged before the reset, while the name is still known. Calling this with nobody logged in
    // does no harm.
    if (m_user)
        qCInfo(lcSecurity).noquote() << "logout:" << m_user->UserName;
    m_user.reset();
    SetLogUser({});
}

// Tests the role held in m_user, not the stored one; UpdateUser() and RefreshCurrentUser() keep
// the two in step. Throws when nobody is logged in.
void THostSecurityModule::requireAdministrator() const
{
    if (m_user && RoleIncludes(m_user->Role, TUserRole::Administrator))
        return;
    qCWarning(lcSecurity) << "refused: managing users needs an administrator";
    throw EMError(QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(TUserRole::Administrator)));
}

QList<THostUser> THostSecurityModule::Users()
{
    requireAdministrator();
    QList<THostUser> users;
    QSqlQuery q = m_connection->exec(
        QStringLiteral("SELECT userid, username, firstname, lastname, role, active FROM user ORDER BY username"));
    while (q.next())
        users << THostUser{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           RoleFromNumber(q.value(4).toInt()).value_or(TUserRole::Receptionist), q.value(5).toInt() != 0};
    return users;
}

// Going through Users() brings its administrator check along. UpdateUser(), ResetPassword() and
// SetUserActive() have no check of their own, so a direct query here would open them to every
// role.
THostUser THostSecurityModule::user(qint32 userId)
{
    for (const THostUser &u : Users())
        if (u.UserID == userId)
            return u;
    throw EMError(txt(_HOST_USER_MISSING));
}

// Takes the stored user and the role and state about to be written; call it before the UPDATE.
// With two active administrators, demoting one finds 1 other and passes; demoting the second finds
// 0 and throws. Disabled administrators don't count.
void THostSecurityModule::keepAnAdministrator(const THostUser &before, TUserRole role, bool active)
{
    const bool wasAdministrator = before.Active && before.Role == TUserRole::Administrator;
    if (!wasAdministrator || (active && role == TUserRole::Administrator))
        return;
    const int others = m_connection
                           ->scalar(QStringLiteral("SELECT COUNT(*) FROM user WHERE active <> 0 AND role = ? AND userid <> ?"),
                                    {int(TUserRole::Administrator), before.UserID})
                           .toInt();
    if (others == 0)
        throw EValidationError(txt(_HOST_LAST_ADMINISTRATOR));
}

void THostSecurityModule::AddUser(const QString &userName, const QString &firstName, const QString &lastName,
                                  const QString &password, TUserRole role)
{
    requireAdministrator();
    CreateUser(userName, firstName, lastName, password, role);
}

void THostSecurityModule::UpdateUser(qint32 userId, const QString &firstName, const QString &lastName, TUserRole role)
{
    const THostUser before = user(userId);
    // The active state isn't changed here, so the stored one is passed on and only the role can
    // trip the rule.
    keepAnAdministrator(before, role, before.Active);
    m_connection->exec(QStringLiteral("UPDATE user SET firstname = ?, lastname = ?, role = ? WHERE userid = ?"),
                       {firstName.trimmed(), lastName.trimmed(), int(role), userId});
    qCInfo(lcSecurity).noquote() << "user changed:" << before.UserName << "role" << RoleCaption(role);
    // Administrators may edit themselves; without this copy the session would go on with the old
    // name and role.
    if (m_user && m_user->UserID == userId) {
        m_user->FirstName = firstName.trimmed();
        m_user->LastName = lastName.trimmed();
        m_user->Role = role;
    }
}

// No old password is asked for; the administrator check inside user() stands in its place, and it
// comes before the new password is looked at.
void THostSecurityModule::ResetPassword(qint32 userId, const QString &password)
{
    const THostUser target = user(userId);
    checkNewPassword(password);
    m_connection->exec(QStringLiteral("UPDATE user SET passwordhash = ? WHERE userid = ?"), {HashPassword(password), userId});
    qCInfo(lcSecurity).noquote() << "password reset:" << target.UserName;
}

// The row is kept and only flagged; LogIn() refuses a user whose flag is 0. Enabling never trips
// the last-administrator rule unless the role changes, which it doesn't here.
void THostSecurityModule::SetUserActive(qint32 userId, bool active)
{
    const THostUser before = user(userId);
    keepAnAdministrator(before, before.Role, active);
    m_connection->exec(QStringLiteral("UPDATE user SET active = ? WHERE userid = ?"), {active ? 1 : 0, userId});
    qCInfo(lcSecurity).noquote() << (active ? "user enabled:" : "user disabled:") << before.UserName;
}

// Rereads the session's user after the data underneath was replaced. The session isn't ended when
// the user is gone or disabled: m_user stays set, but with the Receptionist role, so administrator
// rights don't carry over.
void THostSecurityModule::RefreshCurrentUser()
{
    if (!m_user)
        return;
    QSqlQuery q = m_connection->exec(QStringLiteral("SELECT firstname, lastname, role FROM user WHERE userid = ? AND active <> 0"),
                                     {m_user->UserID});
    if (q.next()) {
        m_user->FirstName = q.value(0).toString();
        m_user->LastName = q.value(1).toString();
        m_user->Role = RoleFromNumber(q.value(2).toInt()).value_or(TUserRole::Receptionist);
    } else {
        m_user->Role = TUserRole::Receptionist;
        qCWarning(lcSecurity).noquote() << "the restored data has no enabled user" << m_user->UserName
                                        << "- the session goes on as recepcioner";
    }
}

void THostSecurityModule::ChangePassword(const QString &oldPassword, const QString &newPassword)
{
    if (!m_user)
        throw EMError(txt(_HOST_USER_MISSING));
    const QString hash =
        m_connection->scalar(QStringLiteral("SELECT passwordhash FROM user WHERE userid = ?"), {m_user->UserID}).toString();
    // If the user's row is gone the hash is empty, which verifies as false, so the change is
    // refused as a wrong old password.
    if (!VerifyPassword(oldPassword, hash)) {
        qCWarning(lcSecurity).noquote() << "password change refused: wrong old password for" << m_user->UserName;
        throw EValidationError(txt(_HOST_OLD_PASSWORD_WRONG));
    }
    checkNewPassword(newPassword);
    m_connection->exec(QStringLiteral("UPDATE user SET passwordhash = ? WHERE userid = ?"), {HashPassword(newPassword), m_user->UserID});
    qCInfo(lcSecurity).noquote() << "password changed:" << m_user->UserName;
}

int THostSecurityModule::RetryDelayMs() const
{
    if (m_failures <= 0)
        return 0;
    // Doubles from one second: 1 failure gives 1000 ms, 2 give 2000, 5 give 16000. The sixth gives
    // 1000 << 5 = 32000, cut to 30000. Capping the shift at 5 keeps a long run of failures from
    // overflowing the int.
    return std::min(1000 << std::min(m_failures - 1, 5), 30000);
}

// Creates the administrator and logs in with the same entries, so the first start needs no second
// form. A refusal thrown in the callback keeps the form open with its fields filled.
bool THostSecurityModule::RunFirstUser()
{
    auto *form = new TFirstUserForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OnCreate = [this](TFirstUserForm &f) {
        CreateUser(f.UserNameE->text(), f.FirstNameE->text(), f.LastNameE->text(), f.PasswordE->text(),
                   TUserRole::Administrator);
        if (!LogIn(f.UserNameE->text(), f.PasswordE->text()))
            throw EMError(LastRefusal());
    };
    return ShowModal(form) == mrOk && m_user.has_value();
}

// Returns true only with a user logged in. The database password is asked on the login form
// itself, so in that case opening the database and looking for users wait for the form's callback.
bool THostSecurityModule::Login()
{
    bool askDatabasePassword = NeedsDatabasePassword();
    if (askDatabasePassword) {
        // A server that lets this account in without a password (a local socket) asks nothing.
        // Only the connect is tried: a failure after it is the database's and is reported.
        try {
            connect();
            askDatabasePassword = false;
        } catch (const EMError &) {
        }
    }
    if (!askDatabasePassword) {
        OpenDatabase();
        if (!HasUsers())
            return RunFirstUser();
    }
    auto *form = new TLoginForm(askDatabasePassword);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OnLogin = [this](TLoginForm &f) {
        // Runs until the connection is open. A failed connect throws before the field is cleared
        // and disabled, so the password can be corrected; later attempts skip this and check only
        // the user.
        if (f.DBPasswordE && !m_connection->Connected()) {
            OpenDatabase(f.DBPasswordE->text());
            f.DBPasswordE->clear();
            f.DBPasswordE->setEnabled(false);
            // The first-user form opens on top of this one. Its success has already set m_user, so
            // true closes the login form without another LogIn().
            if (!HasUsers())
                return RunFirstUser();
        }
        if (LogIn(f.UserNameE->text(), f.PasswordE->text()))
            return true;
        f.PasswordE->clear();
        // The hold starts before the message because MessageDlg() waits for an answer: the button
        // is then already disabled, and time spent reading counts towards the wait.
        f.HoldFor(RetryDelayMs());
        MessageDlg(LastRefusal(), mtWarning, mbOK);
        return false;
    };
    return ShowModal(form) == mrOk && m_user.has_value();
}

// ---------------------------------------------------------------- forms

namespace {

QLineEdit *addEdit(QFormLayout *layout, QWidget *parent, const char *name, const char *caption, bool secret)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    // Captions are UTF-8 text. This form of addRow() sets no buddy, so the label is tied to its
    // field by hand, which makes a mnemonic in the caption move the focus.
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(edit);
    layout->addRow(label, edit);
    return edit;
}

QPushButton *addButton(QDialogButtonBox *box, const char *name, const QString &caption, QDialogButtonBox::ButtonRole role)
{
    auto *button = box->addButton(caption, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

// "U redu" (the default button) and "Otkaži", which rejects the form.
void addOKCancel(QDialog *form, QVBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel)
{
    // Only cancelling is connected here. The OK button is left to the form, which has to check its
    // fields before it may accept.
    auto *buttons = new QDialogButtonBox(form);
    ok = addButton(buttons, "OKButton", txt(_CMN_UI_OK), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    cancel = addButton(buttons, "CancelButton", txt(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
}

} // namespace

// DBPasswordE stays null unless the database password is asked for; test it before use, as Login()
// does.
TLoginForm::TLoginForm(bool askDatabasePassword, QWidget *parent) : QDialog(parent), DBPasswordE(nullptr)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(txt(_HOST_LOGIN_TITLE));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    UserNameE = addEdit(fields, this, "UserNameE", _HOST_LOGIN_USER, false);
    PasswordE = addEdit(fields, this, "PasswordE", _HOST_LOGIN_PASSWORD, true);
    if (askDatabasePassword)
        DBPasswordE = addEdit(fields, this, "DBPasswordE", _HOST_LOGIN_DB_PASSWORD, true);
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    layout->addWidget(MessageLabel);
    auto *buttons = new QDialogButtonBox(this);
    LoginButton = addButton(buttons, "LoginButton", txt(_HOST_LOGIN_BUTTON), QDialogButtonBox::AcceptRole);
    LoginButton->setDefault(true);
    CancelButton = addButton(buttons, "CancelButton", txt(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    // A button with auto-default takes over as the default when it gets the focus; switched off,
    // Enter in the fields keeps meaning login.
    CancelButton->setAutoDefault(false);
    layout->addWidget(buttons);
    GuardedConnect(LoginButton, &QPushButton::clicked, this, &TLoginForm::LoginButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
}

void TLoginForm::LoginButtonClick()
{
    // A disabled button sends no clicks, so this stops direct calls of the method during a hold.
    if (!LoginButton->isEnabled())
        return;
    if (OnLogin && OnLogin(*this))
        accept();
}

void TLoginForm::HoldFor(int ms)
{
    if (ms <= 0)
        return;
    // The focus stays in the password, so Enter never lands on "Otkaži" while the login waits.
    PasswordE->setFocus();
    LoginButton->setEnabled(false);
    // Rounded up to whole seconds: 1000 ms shows 1, 1500 ms shows 2, and no wait is shown as 0.
    MessageLabel->setText(txt(_HOST_LOGIN_WAIT).arg((ms + 999) / 1000));
    // Passing the form as context drops the timer if the form is destroyed first, so the lambda
    // never touches deleted widgets.
    QTimer::singleShot(ms, this, [this] {
        LoginButton->setEnabled(true);
        LoginButton->setDefault(true);
        MessageLabel->clear();
    });
}

// One form serves three modes. First shows a note and no role box, Change locks the user name and
// has no password fields, and the remaining mode has both passwords and role. Fields left out stay
// null.
TFirstUserForm::TFirstUserForm(QWidget *parent, TMode mode)
    : QDialog(parent), PasswordE(nullptr), PasswordAgainE(nullptr), RoleCB(nullptr), m_mode(mode)
{
    setObjectName(mode == TMode::First ? QStringLiteral("FirstUserForm") : QStringLiteral("UserForm"));
    setWindowTitle(txt(mode == TMode::First ? _HOST_FIRST_USER_TITLE : _HOST_USER_TITLE));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    if (mode == TMode::First) {
        auto *note = new QLabel(txt(_HOST_FIRST_USER_NOTE), this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    UserNameE = addEdit(fields, this, "UserNameE", _HOST_LOGIN_USER, false);
    UserNameE->setReadOnly(mode == TMode::Change); // documents name users by their key; the login stays
    FirstNameE = addEdit(fields, this, "FirstNameE", _HOST_FIRST_NAME, false);
    LastNameE = addEdit(fields, this, "LastNameE", _HOST_LAST_NAME, false);
    if (mode != TMode::Change) {
        PasswordE = addEdit(fields, this, "PasswordE", _HOST_LOGIN_PASSWORD, true);
        PasswordAgainE = addEdit(fields, this, "PasswordAgainE", _HOST_PASSWORD_AGAIN, true);
    }
    if (mode != TMode::First) {
        RoleCB = new QComboBox(this);
        RoleCB->setObjectName(QStringLiteral("RoleCB"));
        // The role's number travels as item data, so Role() doesn't depend on the captions or
        // their order.
        for (TUserRole role : {TUserRole::Receptionist, TUserRole::Manager, TUserRole::Administrator})
            RoleCB->addItem(RoleCaption(role), int(role));
        auto *label = new QLabel(txt(_HOST_USER_ROLE), this);
        label->setBuddy(RoleCB);
        fields->addRow(label, RoleCB);
    }
    addOKCancel(this, layout, OKButton, CancelButton);
    GuardedConnect(OKButton, &QPushButton::clicked, this, &TFirstUserForm::OKButtonClick);
    setMinimumWidth(360);
}

TUserRole TFirstUserForm::Role() const
{
    // Without a role box this is the first user, who has to be an administrator; CreateUser()
    // enforces the same.
    if (!RoleCB)
        return TUserRole::Administrator;
    return RoleFromNumber(RoleCB->currentData().toInt()).value_or(TUserRole::Receptionist);
}

void TFirstUserForm::OKButtonClick()
{
    // Refusals are warnings; the form keeps everything typed.
    const auto refuse = [](const QString &text) { MessageDlg(text, mtWarning, mbOK); };
    if (UserNameE->text().trimmed().isEmpty())
        return refuse(txt(_HOST_USER_REQUIRED));
    // Null when changing a user, whose password is not edited on this form.
    if (PasswordE)
        if (const QString problem = NewPasswordProblem(PasswordE->text(), PasswordAgainE->text()); !problem.isEmpty())
            return refuse(problem);
    // If the callback throws, accept() is not reached and the form stays open.
    if (OnCreate)
        OnCreate(*this);
    accept();
}

// OldPasswordE is null when askOld is false, so a handler must test it or know how the form was
// made.
TPasswordForm::TPasswordForm(bool askOld, const QString &title, QWidget *parent) : QDialog(parent), OldPasswordE(nullptr)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(title);
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    if (askOld)
        OldPasswordE = addEdit(fields, this, "OldPasswordE", _HOST_OLD_PASSWORD, true);
    PasswordE = addEdit(fields, this, "PasswordE", _HOST_NEW_PASSWORD, true);
    PasswordAgainE = addEdit(fields, this, "PasswordAgainE", _HOST_PASSWORD_AGAIN, true);
    addOKCancel(this, layout, OKButton, CancelButton);
    GuardedConnect(OKButton, &QPushButton::clicked, this, &TPasswordForm::OKButtonClick);
    setMinimumWidth(340);
}

// Checks the new password and its repetition only. Verifying the old one is left to OnAccept,
// which refuses by throwing and so keeps the form open.
void TPasswordForm::OKButtonClick()
{
    if (const QString problem = NewPasswordProblem(PasswordE->text(), PasswordAgainE->text()); !problem.isEmpty()) {
        MessageDlg(problem, mtWarning, mbOK);
        return;
    }
    if (OnAccept)
        OnAccept(*this);
    accept();
}
