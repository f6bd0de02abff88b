#include "HostSecurity.h"

#include "CommonStrings.h"
#include "CommonUiStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostConfig.h"
#include "HostStrings.h"
#include "MErrors.h"
#include "PrivateFiles.h"
#include "Schema.h"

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
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EMError(QStringLiteral("libsodium ne može da se pokrene."));
}

// Wipes a password's bytes once they are no longer needed.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
};


} // namespace

QString HashPassword(const QString &password)
{
    ensureSodium();
    SecretBytes secret(password);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, secret.bytes.constData(), quint64(secret.bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw EMError(txt(_HOST_HASH_FAILED));
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString &password, const QString &hash)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty())
        return false;
    SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.bytes.constData(), quint64(secret.bytes.size())) == 0;
}

// ---------------------------------------------------------------- module

THostSecurityModule::THostSecurityModule(const QString &url) : m_connection(std::make_unique<TZConnection>())
{
    m_connection->setUrl(url);
}

THostSecurityModule::~THostSecurityModule() = default;

bool THostSecurityModule::Connect()
{
    try {
        m_connection->Connect();
    } catch (...) {
        HandleException(std::current_exception());
    }
    return m_connection->Connected();
}

bool THostSecurityModule::GetCurrentUser(TUserDesc &user, int)
{
    if (!m_user)
        return false;
    user = *m_user;
    return true;
}

bool THostSecurityModule::NeedsDatabasePassword() const
{
    const QString url = m_connection->url();
    const bool server = !url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
    return server && !qEnvironmentVariableIsSet("MORVANE_DB_PASSWORD");
}

void THostSecurityModule::connect(const QString &password)
{
    if (m_connection->Connected())
        return;
    const QString url = m_connection->url();
    if (url.startsWith(QLatin1String("sqlite://"), Qt::CaseInsensitive) && url != QLatin1String("sqlite://:memory:")) {
        // The first start makes the data folder; the program's own one is private even when an
        // older version made it.
        const QString folder = QFileInfo(url.mid(9)).absolutePath();
        if (!QFileInfo::exists(folder) || QFileInfo(folder) == QFileInfo(HostConfig::DataFolder()))
            MakePrivateFolder(folder);
    }
    if (!password.isEmpty())
        m_connection->setPassword(password);
    m_connection->Connect();
}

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

void THostSecurityModule::CreateUser(const QString &userName, const QString &firstName, const QString &lastName,
                                     const QString &password)
{
    if (userName.trimmed().isEmpty())
        throw EValidationError(txt(_HOST_USER_REQUIRED));
    if (password.isEmpty())
        throw EValidationError(txt(_HOST_PASSWORD_REQUIRED));
    m_connection->exec(QStringLiteral("INSERT INTO user (username, firstname, lastname, passwordhash, active) VALUES (?, ?, ?, ?, 1)"),
                       {userName.trimmed(), firstName.trimmed(), lastName.trimmed(), HashPassword(password)});
}

bool THostSecurityModule::LogIn(const QString &userName, const QString &password)
{
    QSqlQuery q = m_connection->exec(
        QStringLiteral("SELECT userid, username, firstname, lastname, passwordhash FROM user WHERE username = ? AND active <> 0"),
        {userName.trimmed()});
    bool ok = false;
    TUserDesc user;
    if (q.next()) {
        user.UserID = q.value(0).toInt();
        user.UserName = q.value(1).toString();
        user.FirstName = q.value(2).toString();
        user.LastName = q.value(3).toString();
        ok = VerifyPassword(password, q.value(4).toString());
    } else {
        // An unknown name costs as much as a wrong password, so the answer's time tells nothing:
        // check against some stored hash and ignore the result.
        const QString other = m_connection->scalar(QStringLiteral("SELECT MAX(passwordhash) FROM user")).toString();
        if (!other.isEmpty())
            VerifyPassword(password, other);
    }
    if (!ok) {
        ++m_failures;
        return false;
    }
    m_failures = 0;
    m_user = user;
    return true;
}

int THostSecurityModule::RetryDelayMs() const
{
    if (m_failures <= 0)
        return 0;
    return std::min(1000 << std::min(m_failures - 1, 5), 30000);
}

bool THostSecurityModule::RunFirstUser()
{
    auto *form = new TFirstUserForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OnCreate = [this](TFirstUserForm &f) {
        CreateUser(f.UserNameE->text(), f.FirstNameE->text(), f.LastNameE->text(), f.PasswordE->text());
        if (!LogIn(f.UserNameE->text(), f.PasswordE->text()))
            throw EMError(txt(_HOST_LOGIN_WRONG));
    };
    return ShowModal(form) == mrOk && m_user.has_value();
}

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
        if (f.DBPasswordE && !m_connection->Connected()) {
            OpenDatabase(f.DBPasswordE->text());
            f.DBPasswordE->clear();
            f.DBPasswordE->setEnabled(false);
            if (!HasUsers())
                return RunFirstUser();
        }
        if (LogIn(f.UserNameE->text(), f.PasswordE->text()))
            return true;
        f.PasswordE->clear();
        f.HoldFor(RetryDelayMs());
        MessageDlg(txt(_HOST_LOGIN_WRONG), mtWarning, mbOK);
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

} // namespace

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
    CancelButton->setAutoDefault(false);
    layout->addWidget(buttons);
    GuardedConnect(LoginButton, &QPushButton::clicked, this, &TLoginForm::LoginButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
}

void TLoginForm::LoginButtonClick()
{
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
    MessageLabel->setText(txt(_HOST_LOGIN_WAIT).arg((ms + 999) / 1000));
    QTimer::singleShot(ms, this, [this] {
        LoginButton->setEnabled(true);
        LoginButton->setDefault(true);
        MessageLabel->clear();
    });
}

TFirstUserForm::TFirstUserForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstUserForm"));
    setWindowTitle(txt(_HOST_FIRST_USER_TITLE));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(txt(_HOST_FIRST_USER_NOTE), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    UserNameE = addEdit(fields, this, "UserNameE", _HOST_LOGIN_USER, false);
    FirstNameE = addEdit(fields, this, "FirstNameE", _HOST_FIRST_NAME, false);
    LastNameE = addEdit(fields, this, "LastNameE", _HOST_LAST_NAME, false);
    PasswordE = addEdit(fields, this, "PasswordE", _HOST_LOGIN_PASSWORD, true);
    PasswordAgainE = addEdit(fields, this, "PasswordAgainE", _HOST_PASSWORD_AGAIN, true);
    auto *buttons = new QDialogButtonBox(this);
    OKButton = addButton(buttons, "OKButton", txt(_CMN_UI_OK), QDialogButtonBox::AcceptRole);
    OKButton->setDefault(true);
    CancelButton = addButton(buttons, "CancelButton", txt(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    GuardedConnect(OKButton, &QPushButton::clicked, this, &TFirstUserForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(360);
}

void TFirstUserForm::OKButtonClick()
{
    // Refusals are warnings; the form keeps everything typed.
    const auto refuse = [](const char *text) { MessageDlg(txt(text), mtWarning, mbOK); };
    if (UserNameE->text().trimmed().isEmpty())
        return refuse(_HOST_USER_REQUIRED);
    if (PasswordE->text().isEmpty())
        return refuse(_HOST_PASSWORD_REQUIRED);
    if (PasswordE->text() != PasswordAgainE->text())
        return refuse(_HOST_PASSWORD_MISMATCH);
    if (OnCreate)
        OnCreate(*this);
    accept();
}
