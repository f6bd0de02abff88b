// Users and roles of the host's Security module, on SQLite and MariaDB: what each role finds
// enabled in "Datoteka" and what the code behind refuses it anyway, the "Korisnici" form of an
// administrator, a disabled clerk kept out, password changes and resets, the last
// administrator kept, hashes of an older cost made anew, the upgrade of a database without
// roles, and what the log keeps of all this and of a start that fails.

#include "Dialogs.h"
#include "HostApplication.h"
#include "HostConfig.h"
#include "HostConsole.h"
#include "HostLog.h"
#include "HostOptions.h"
#include "HostSecurity.h"
#include "HostStrings.h"
#include "HostUsers.h"
#include "LogCollector.h"
#include "MLog.h"
#include "MErrors.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"
#include "UserRoles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

// Both passwords are longer than the eight characters the module asks for. The administrator's
// also has a non-ASCII letter, so a test that passes it through the environment must convert it
// with toUtf8().
const QString kAdminPassword = QStringLiteral("šef-lozinka");
const QString kClerkPassword = QStringLiteral("recepcija-1");

// Runs f and returns the message of the EMError it threw, or an empty string when it went through.
// Tests can then compare refusal and success in one QCOMPARE. An exception of another type is not
// caught here and reaches the test.
QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMError &e) {
        return e.message();
    }
    return {};
}

// The expected refusal is built from the program's own text constant and role caption, so
// rewording either leaves the tests valid. What they check is which role the refusal names.
QString needs(TUserRole role)
{
    return QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(role));
}

} // namespace

// One instance serves all tests. init() gives each run a fresh home folder, and on MariaDB a
// database too, so no test may count on users or settings left by another.
class TstHostUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Null on the SQLite rows, set on the MariaDB ones. Several tests use this pointer as the
    // switch between the two backends, so it must be reset before each run.
    std::unique_ptr<TestDatabase> m_db;

    // Read it only after init(), which decides between the server's address and the default file.
    QString databaseUrl() const { return m_db ? m_db->url() : HostConfig::DefaultDatabaseUrl(); }

    // An administrator "sef" (the first user) and, as sef adds them, users of the given roles.
    std::unique_ptr<THostSecurityModule> adminSession()
    {
        auto security = std::make_unique<THostSecurityModule>(databaseUrl());
        security->OpenDatabase();
        // Makes the helper repeatable within a test: the first call on an empty database creates
        // sef, later calls only log in. Each call returns a session of its own.
        if (!security->HasUsers())
            security->CreateUser(QStringLiteral("sef"), QStringLiteral("Mira"), QStringLiteral("Perić"), kAdminPassword,
                                 TUserRole::Receptionist); // the first one is an administrator anyway
        // QVERIFY returns from its function without a value, which a helper with a result cannot
        // do. A failed login therefore ends the whole program, because no test could go on without
        // its administrator.
        if (!security->LogIn(QStringLiteral("sef"), kAdminPassword))
            qFatal("the administrator cannot log in");
        return security;
    }
    void addUser(const QString &name, TUserRole role)
    {
        // The temporary session lives until the end of this statement, so it is closed before the
        // test opens its own. Each user added here is named Ana Ilić and has the clerk's password,
        // whatever the user name and role.
        adminSession()->AddUser(name, QStringLiteral("Ana"), QStringLiteral("Ilić"), kClerkPassword, role);
    }
    THostOptions options() const
    {
        // databaseUrl stays unset here. On MariaDB the host then finds the address that init()
        // stored in the configuration, and a test that needs another database sets the field
        // itself.
        THostOptions o;
        o.moduleFolders = {QStringLiteral(MORVANE_PACKAGE_DIR)};
        return o;
    }
    qint32 userId(TZConnection &db, const QString &name)
    {
        return db.scalar(QStringLiteral("SELECT userid FROM user WHERE username = ?"), {name}).toInt();
    }

private slots:
    // This is the global data of Qt Test: each test function runs once per backend, and one with
    // rows of its own once per pair. The three roles of roleInTheConsole over two backends make
    // six runs.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void init()
    {
        m_db.reset(); // a row skipped in init() never reaches cleanup()
        // The new home must be in place before anything reads the configuration, the default
        // database or the log folder.
        m_home = std::make_unique<QTemporaryDir>();
        useHome(*m_home);
        TDialogSeam::Reset();
        // A message box a test did not expect is answered with OK instead of waiting for a click.
        // Tests that care about the text install their own answer over this one.
        TDialogSeam::SetMessageAnswer(mrOk);
        if (TestDatabase::currentBackend() == QLatin1String("mariadb")) {
            m_db = std::make_unique<TestDatabase>(QStringLiteral("mariadb"));
            // A server that cannot be reached is a skip on a machine without one, but a failure
            // where mustFail() says it is required. Both macros return from init(), so the address
            // below is stored only for a usable database.
            if (!m_db->available()) {
                if (m_db->mustFail())
                    QFAIL(qPrintable(m_db->reason()));
                QSKIP(qPrintable(m_db->reason()));
            }
            HostConfig::SetConfiguredUrl(m_db->url());
        }
    }
    // The hooks and answers the tests install capture their local variables by reference. They are
    // dropped first, since those variables are gone once the test function has returned.
    void cleanup()
    {
        TDialogSeam::Reset();
        m_db.reset();
        m_home.reset();
    }

    void roleInTheConsole_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("recepcioner") << int(TUserRole::Receptionist);
        QTest::newRow("menadžer") << int(TUserRole::Manager);
        QTest::newRow("administrator") << int(TUserRole::Administrator);
    }
    // Each action of "Datoteka" is enabled exactly for the roles its code lets through.
    void roleInTheConsole()
    {
        QFETCH(int, role);
        const auto held = TUserRole(role);
        addUser(QStringLiteral("ana"), held);
        // The host takes its login from these two variables, so no login form appears.
        // GetCurrentUser() below confirms that it is ana who came in, with the role of this row.
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", kClerkPassword.toUtf8());
        // Declared before the host, so it also collects errors raised during Start() and outlives
        // the host at the end of the test.
        ErrorCollector errors;
        THostApplication host(options());
        QVERIFY(host.Start());
        TUserDesc user;
        QVERIFY(host.Security()->GetCurrentUser(user, 0));
        QCOMPARE(int(user.Role), role);
        TConsoleWindow *window = host.Window();

        // An action by its object name, the lowest role that may use it, and the code behind it.
        // An empty function means that only the enabled state is compared in the loop.
        struct Entry {
            const char *action;
            TUserRole needed;
            std::function<void()> code;
        };
        // Code that is let through opens a modal form, which would block the test. Rejecting every
        // form at once lets the call return with nothing changed.
        TDialogSeam::SetModalHook([](QDialog *dialog) { dialog->reject(); });
        // MoveAction has no code here because its outcome also depends on the kind of database, so
        // it is called separately after the loop.
        const Entry entries[] = {
            {"OptionsAction", TUserRole::Manager, [&] { window->OptionsActionExecute(); }},
            {"UsersAction", TUserRole::Administrator, [&] { window->UsersActionExecute(); }},
            {"BackupAction", TUserRole::Administrator, [&] { host.BackupActionExecute(); }},
            {"RestoreAction", TUserRole::Administrator, [&] { host.RestoreActionExecute(); }},
            {"MoveAction", TUserRole::Administrator, {}},
            {"ChangePasswordAction", TUserRole::Receptionist, [&] { window->ChangePasswordActionExecute(); }},
            {"PrintAction", TUserRole::Receptionist, {}},
        };
        for (const Entry &e : entries) {
            auto *action = window->findChild<QAction *>(QLatin1String(e.action));
            QVERIFY2(action, e.action);
            // Roles include the ones below them. A menadžer should find OptionsAction,
            // ChangePasswordAction and PrintAction enabled and the other four disabled.
            const bool allowed = RoleIncludes(held, e.needed);
            QVERIFY2(action->isEnabled() == allowed, e.action);
            QVERIFY2(window->FileMenu->actions().contains(action), e.action);
            // The code is called directly, because a disabled action would not trigger it. This
            // shows that the refusal does not rest on the menu alone: a recepcioner calling
            // UsersActionExecute() must still get the text that names the administrator.
            if (e.code)
                QCOMPARE(refusal(e.code), allowed ? QString() : needs(e.needed));
        }
        // The Security module itself refuses its users' management to anyone else.
        const bool administrator = held == TUserRole::Administrator;
        // Only a file moves to a server.
        QCOMPARE(refusal([&] { host.MoveActionExecute(); }),
                 !administrator ? needs(TUserRole::Administrator)
                 : m_db         ? QString::fromUtf8(_HOST_MOVE_NOT_FILE).arg(host.DatabaseUrl())
                                : QString());
        QCOMPARE(refusal([&] { host.Security()->Users(); }), administrator ? QString() : needs(TUserRole::Administrator));
        // For an administrator this really adds the user "novi"; for the other roles the exception
        // comes first. The empty first and last names are accepted.
        QCOMPARE(refusal([&] {
                     host.Security()->AddUser(QStringLiteral("novi"), {}, {}, kClerkPassword, TUserRole::Administrator);
                 }),
                 administrator ? QString() : needs(TUserRole::Administrator));
        // The refusals above were caught by refusal(), so nothing may have reached the program's
        // own error display.
        QCOMPARE(errors.messages, QStringList());
    }

    // A menadžer opens the options but cannot change the database's address.
    void managerCannotChangeTheDatabaseAddress()
    {
        addUser(QStringLiteral("ana"), TUserRole::Manager);
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", kClerkPassword.toUtf8());
        ErrorCollector errors;
        THostApplication host(options());
        QVERIFY(host.Start());
        const QString before = HostConfig::ConfiguredUrl();
        // A QVERIFY inside the hook would return only from the lambda and leave the form open. The
        // findings are carried out in these flags and checked after the form has closed.
        bool readOnly = false;
        bool stayedOpen = false;
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            readOnly = f.DatabaseUrlE->isReadOnly();
            f.DatabaseUrlE->setText(QStringLiteral("sqlite:///tmp/druga.db")); // past the read-only edit
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            // The click is handled before mouseClick() returns, so the form's visibility at this
            // point tells whether OK was refused. The reject() that follows is what ends the modal
            // call.
            stayedOpen = f.isVisible();
            f.reject();
        }));
        host.Window()->OptionsActionExecute();
        QVERIFY(readOnly);
        QVERIFY(stayedOpen);
        // Exactly one message is expected: the refusal that names the administrator, raised by OK
        // although the edit itself was read-only.
        QCOMPARE(errors.messages, QStringList{needs(TUserRole::Administrator)});
        QCOMPARE(HostConfig::ConfiguredUrl(), before);
    }

    // OK on a page the manager did not touch passes, whatever order the stored address's
    // options were written in.
    void managerKeepsAStoredTlsAddress()
    {
        addUser(QStringLiteral("ana"), TUserRole::Manager);
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", kClerkPassword.toUtf8());
        ErrorCollector errors;
        THostApplication host(options());
        QVERIFY(host.Start());
        // ssl-ca stands before ssl on purpose. An address rebuilt from the form's fields could
        // list them the other way round, and comparing plain text would then take an untouched
        // page for a change.
        const QString stored = QStringLiteral("mysql://recepcija@dbserver:3306/hotel?ssl-ca=/etc/morvane/ca.pem&ssl=verify-full");
        // Stored after Start(), so the running host keeps its own database and this address serves
        // only as what the options page shows.
        HostConfig::SetConfiguredUrl(stored);
        bool closed = false;
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            closed = !f.isVisible();
            // If OK was refused, the form is closed here so that the test fails at QVERIFY(closed)
            // instead of hanging in the modal loop.
            if (!closed)
                f.reject();
        }));
        host.Window()->OptionsActionExecute();
        QCOMPARE(errors.messages, QStringList());
        QVERIFY(closed);
        QCOMPARE(HostConfig::ConfiguredUrl(), stored);
    }

    // The administrator adds a clerk in "Korisnici", gives her another role, disables her.
    void administratorAddsAClerk()
    {
        // No addUser() comes before this, so the database has no users and the host makes its
        // first one from these variables. That is why the rows at the end show sef with the user
        // name as first name and no last name, not Mira Perić.
        qputenv("MORVANE_USER", "sef");
        qputenv("MORVANE_PASSWORD", kAdminPassword.toUtf8());
        ErrorCollector errors;
        // The order of these two counts: the host's log is installed after the collector and so
        // receives each line first. The other way round, the collector would see lines without the
        // "[sef]" prefix.
        LogCollector log;
        const THostLog hostLog; // names the user in each line, then hands it on to the collector
        THostApplication host(options());
        QVERIFY(host.Start());
        TZConnection &db = *host.Security()->GetConnection();
        QCOMPARE(db.scalar("SELECT role FROM user WHERE username = 'sef'").toInt(), int(TUserRole::Administrator));

        QStringList refusals;
        TDialogSeam::SetMessageAnswer([&](const TMessageRequest &r) {
            refusals << r.text;
            return int(mrOk);
        });
        // The outer hook drives the users form and, before each click that opens the inner form,
        // installs a new hook for it. Each of those clicks returns only when the inner form has
        // closed, so the grid can be checked right after it.
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            auto *users = qobject_cast<THostUsersForm *>(dialog);
            if (!users)
                return dialog->reject();
            TDialogSeam::SetModalHook(on<TFirstUserForm>([&](TFirstUserForm &f) {
                QVERIFY(f.RoleCB);
                f.UserNameE->setText(QStringLiteral("marko"));
                f.FirstNameE->setText(QStringLiteral("Marko"));
                f.LastNameE->setText(QStringLiteral("Đokić"));
                // Six characters against a minimum of eight: OK must show the refusal and leave
                // the form open, so the same form can then be filled in properly.
                f.PasswordE->setText(QStringLiteral("kratka"));
                f.PasswordAgainE->setText(QStringLiteral("kratka"));
                QTest::mouseClick(f.OKButton, Qt::LeftButton); // too short: stays open
                QVERIFY(f.isVisible());
                f.PasswordE->setText(kClerkPassword);
                f.PasswordAgainE->setText(kClerkPassword);
                f.RoleCB->setCurrentIndex(f.RoleCB->findText(QStringLiteral("recepcioner")));
                QTest::mouseClick(f.OKButton, Qt::LeftButton);
            }));
            QTest::mouseClick(users->AddButton, Qt::LeftButton);
            // Two rows are sef and the new marko. The new user must also be the selected one,
            // because the edit and disable buttons below act on the current row and the test
            // selects none itself.
            QCOMPARE(users->UsersGrid->rowCount(), 2);
            QCOMPARE(users->CurrentUser()->UserName, QString("marko"));

            TDialogSeam::SetModalHook(on<TFirstUserForm>([&](TFirstUserForm &f) {
                // When an existing user is edited, the user name is fixed and the password edits
                // are not created at all. Passwords go through ChangePassword() and
                // ResetPassword() instead.
                QVERIFY(f.UserNameE->isReadOnly());
                QVERIFY(!f.PasswordE);
                QCOMPARE(f.Role(), TUserRole::Receptionist);
                f.RoleCB->setCurrentIndex(f.RoleCB->findText(QStringLiteral("menadžer")));
                QTest::mouseClick(f.OKButton, Qt::LeftButton);
            }));
            QTest::mouseClick(users->EditButton, Qt::LeftButton);
            // Column 3 shows the role and column 4 the state. The current row is asked for again
            // each time, so the check follows the selection after the grid has changed.
            QCOMPARE(users->UsersGrid->item(users->UsersGrid->currentRow(), 3)->text(), QString("menadžer"));
            QCOMPARE(users->ActiveButton->text(), QString("&Onemogući"));
            QTest::mouseClick(users->ActiveButton, Qt::LeftButton);
            QCOMPARE(users->UsersGrid->item(users->UsersGrid->currentRow(), 4)->text(), QString("onemogućen"));
            // The button offers the opposite of the row's state, so its caption must turn over
            // once marko is disabled.
            QCOMPARE(users->ActiveButton->text(), QString("O&mogući"));
            users->accept();
        });
        host.Window()->findChild<QAction *>("UsersAction")->trigger();
        QCOMPARE(refusals, QStringList{"Lozinka mora imati najmanje 8 znakova."});
        QCOMPARE(errors.messages, QStringList());
        // marko ends with role 1, the menadžer given in the second form, and active 0. A role 0 or
        // an active 1 here would mean the grid showed a change that never reached the database.
        QCOMPARE(queryRowsText(db, "SELECT username, firstname, lastname, role, active FROM user ORDER BY userid"),
                 QString("sef|sef||2|1\nmarko|Marko|Đokić|1|0\n"));
        const QString hash = db.scalar("SELECT passwordhash FROM user WHERE username = 'marko'").toString();
        // The prefix shows that an Argon2id hash is stored and not the password itself.
        QVERIFY(hash.startsWith("$argon2id$"));
        // Every change is logged with the administrator who made it; no password anywhere.
        const QStringList lines = log.lines("morvane.security");
        for (const char *expected : {"[sef] user added: marko role recepcioner", "[sef] user changed: marko role menadžer",
                                     "[sef] user disabled: marko"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), qPrintable(lines.join('\n')));
        // This looks through the lines of every category, not only those of morvane.security.
        QVERIFY(!log.all().join('\n').contains(kClerkPassword));
    }

    void disabledUserIsRefusedAtLogin()
    {
        addUser(QStringLiteral("marko"), TUserRole::Receptionist);
        {
            // The inner block closes the administrator's session before the host starts.
            auto admin = adminSession();
            admin->SetUserActive(userId(*admin->GetConnection(), "marko"), false);
        }
        LogCollector log;
        QStringList shown;
        TDialogSeam::SetMessageAnswer([&](const TMessageRequest &r) {
            shown << r.text;
            return int(mrOk);
        });
        bool held = false;
        // The refused login must leave the form open for another try. Rejecting it afterwards is
        // what makes Start() return false with LoginCancelled() set, which tells it from a start
        // that failed.
        TDialogSeam::SetModalHook(on<TLoginForm>([&](TLoginForm &f) {
            f.UserNameE->setText(QStringLiteral("marko"));
            f.PasswordE->setText(kClerkPassword);
            QTest::mouseClick(f.LoginButton, Qt::LeftButton);
            held = f.isVisible();
            f.reject();
        }));
        THostApplication host(options());
        QVERIFY(!host.Start());
        QVERIFY(held);
        QVERIFY(host.LoginCancelled());
        // The password was right here, so the message may say that the account is disabled. The
        // wrong password further down gets only the general text.
        QCOMPARE(shown, QStringList{"Korisnik \"marko\" je onemogućen; obratite se administratoru."});
        QVERIFY(log.lines("morvane.security").contains("login refused: marko (disabled)"));

        // A wrong password of a disabled user tells nothing about the account.
        THostSecurityModule security(databaseUrl());
        security.OpenDatabase();
        QVERIFY(!security.LogIn("marko", "nije-njegova"));
        // LogIn() reports a refusal by returning false and leaves the reason in LastRefusal(); it
        // does not throw.
        QCOMPARE(security.LastRefusal(), QString("Pogrešno korisničko ime ili lozinka."));
        // Enabled again, the same clerk logs in; the documents kept the name all along.
        {
            auto admin = adminSession();
            admin->SetUserActive(userId(*admin->GetConnection(), "marko"), true);
        }
        // This session was opened while marko was still disabled, so LogIn() has to read the state
        // from the database anew.
        QVERIFY(security.LogIn("marko", kClerkPassword));
    }

    void passwordChangeAndReset()
    {
        addUser(QStringLiteral("ana"), TUserRole::Receptionist);
        THostSecurityModule ana(databaseUrl());
        ana.OpenDatabase();
        QVERIFY(ana.LogIn("ana", kClerkPassword));
        struct Try {
            QString oldPassword, newPassword, refused;
        };
        // The order matters. The first two tries must change nothing, since the third still gives
        // kClerkPassword as the old password; once the third goes through, that password is no
        // longer valid.
        const Try tries[] = {
            {"pogrešna-stara", "nova-lozinka", "Stara lozinka nije tačna."},
            {kClerkPassword, "kratka", "Lozinka mora imati najmanje 8 znakova."},
            {kClerkPassword, "nova-lozinka", ""},
        };
        for (const Try &t : tries)
            QCOMPARE(refusal([&] { ana.ChangePassword(t.oldPassword, t.newPassword); }), t.refused);
        QVERIFY(!ana.LogIn("ana", kClerkPassword));
        QVERIFY(ana.LogIn("ana", "nova-lozinka"));

        // Through "Promeni lozinku...": a mismatch keeps the form open.
        QStringList shown;
        TDialogSeam::SetMessageAnswer([&](const TMessageRequest &r) {
            shown << r.text;
            return int(mrOk);
        });
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", "nova-lozinka");
        ErrorCollector errors;
        THostApplication host(options());
        QVERIFY(host.Start());
        TDialogSeam::SetModalHook(on<TPasswordForm>([&](TPasswordForm &f) {
            QVERIFY(f.OldPasswordE);
            f.OldPasswordE->setText("nova-lozinka");
            f.PasswordE->setText("treća-lozinka");
            // Differs from the new password only in the case of the last letter, so the two
            // entries must be compared exactly.
            f.PasswordAgainE->setText("treća-lozinkA");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            QVERIFY(f.isVisible());
            f.PasswordAgainE->setText("treća-lozinka");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("ChangePasswordAction")->trigger();
        QCOMPARE(shown, (QStringList{"Lozinke se ne poklapaju.", "Lozinka je promenjena."}));
        QCOMPARE(errors.messages, QStringList());
        QVERIFY(ana.LogIn("ana", "treća-lozinka"));

        // The administrator gives a forgotten password anew; a clerk cannot.
        const qint32 id = userId(*ana.GetConnection(), "ana");
        // Refused even for her own account: without the old password, only an administrator may
        // set a new one.
        QCOMPARE(refusal([&] { ana.ResetPassword(id, "ana-sama-sebi"); }), needs(TUserRole::Administrator));
        adminSession()->ResetPassword(id, "zaboravljena-1");
        QVERIFY(!ana.LogIn("ana", "treća-lozinka"));
        QVERIFY(ana.LogIn("ana", "zaboravljena-1"));
    }

    void lastAdministratorIsKept()
    {
        auto admin = adminSession();
        TZConnection &db = *admin->GetConnection();
        const qint32 sef = userId(db, "sef");
        const QString last = QStringLiteral("Ovo je poslednji omogućeni administrator: ne može se onemogućiti niti dobiti drugu ulogu.");
        // An administrator can be lost in two ways, by being disabled or by getting another role.
        // Both must end in the same refusal.
        QCOMPARE(refusal([&] { admin->SetUserActive(sef, false); }), last);
        QCOMPARE(refusal([&] { admin->UpdateUser(sef, "Mira", "Perić", TUserRole::Manager); }), last);
        // A disabled administrator does not count.
        admin->AddUser("drugi", {}, {}, kClerkPassword, TUserRole::Administrator);
        admin->SetUserActive(userId(db, "drugi"), false);
        QCOMPARE(refusal([&] { admin->SetUserActive(sef, false); }), last);
        // Now two administrators are enabled, so sef can step down: drugi keeps role 2 and sef
        // goes to role 1.
        admin->SetUserActive(userId(db, "drugi"), true);
        QCOMPARE(refusal([&] { admin->UpdateUser(sef, "Mira", "Perić", TUserRole::Manager); }), QString());
        QCOMPARE(queryRowsText(db, "SELECT username, role, active FROM user ORDER BY userid"), QString("sef|1|1\ndrugi|2|1\n"));
        // Its own demotion took effect at once.
        QCOMPARE(refusal([&] { admin->Users(); }), needs(TUserRole::Administrator));
    }

    void olderHashIsMadeAnewAtLogin()
    {
        addUser(QStringLiteral("ana"), TUserRole::Receptionist);
        THostSecurityModule security(databaseUrl());
        security.OpenDatabase();
        TZConnection &db = *security.GetConnection();
        // Hashed at libsodium's lowest cost and written straight into the table, since the
        // module's own methods would store a hash of the current cost.
        const QString cheap = HashPassword(kClerkPassword, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        QVERIFY(PasswordNeedsRehash(cheap));
        db.exec("UPDATE user SET passwordhash = ? WHERE username = 'ana'", {cheap});
        QVERIFY(security.LogIn("ana", kClerkPassword));
        const QString stored = db.scalar("SELECT passwordhash FROM user WHERE username = 'ana'").toString();
        // The login is the moment when the password is known in plain text, so only then can a new
        // hash be made. It must differ from the old one, need no further renewal and still match
        // the same password.
        QVERIFY(stored != cheap);
        QVERIFY(!PasswordNeedsRehash(stored));
        QVERIFY(VerifyPassword(kClerkPassword, stored));
    }

    // After a restore the copy's users count: their roles, and no right for a user it lacks.
    void restoredDataDecidesTheRole()
    {
        addUser(QStringLiteral("ana"), TUserRole::Manager);
        THostSecurityModule ana(databaseUrl());
        ana.OpenDatabase();
        QVERIFY(ana.LogIn("ana", kClerkPassword));
        TZConnection &db = *ana.GetConnection();
        TUserDesc user;
        for (const auto &[change, role] : {std::pair{"UPDATE user SET role = 2, lastname = 'Ilić-Perić' WHERE username = 'ana'",
                                                     TUserRole::Administrator},
                                           {"UPDATE user SET active = 0 WHERE username = 'ana'", TUserRole::Receptionist}}) {
            // Plain SQL changes the rows behind the session's back, as a restored copy would. The
            // session learns of it only through RefreshCurrentUser().
            db.exec(QString::fromUtf8(change));
            ana.RefreshCurrentUser();
            QVERIFY(ana.GetCurrentUser(user, 0));
            // In the second step the table still says role 2, but active is 0. The session must
            // fall to Receptionist, the lowest role, and GetCurrentUser() still succeeds.
            QCOMPARE(user.Role, role);
        }
        QCOMPARE(user.LastName, QString("Ilić-Perić"));
    }

    // A database of the version before roles: its users may do everything, and still may.
    void upgradeMakesEarlierUsersAdministrators()
    {
        std::unique_ptr<TestDatabase> sqlite;
        TZConnection *db = nullptr;
        if (m_db) {
            db = &m_db->connection();
        } else {
            // On the SQLite rows m_db is null, so the test makes a database of its own. The plain
            // pointer db only refers to one of the two and owns nothing.
            sqlite = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
            db = &sqlite->connection();
        }
        // The full current schema is made first, then only the user table and the stored version
        // are set back. The upgrade therefore finds all its other tables.
        ensureSchema(*db);
        // As version 5 left it.
        db->exec("DROP TABLE user");
        db->exec(db->dialect() == TDialect::SQLite
                     ? "CREATE TABLE user (userid INTEGER PRIMARY KEY AUTOINCREMENT, username VARCHAR(50) COLLATE UNICODE_CI, "
                       "firstname VARCHAR(50), lastname VARCHAR(50), passwordhash VARCHAR(255), active INT NOT NULL DEFAULT 1)"
                     : "CREATE TABLE user (userid BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, username VARCHAR(50), "
                       "firstname VARCHAR(50), lastname VARCHAR(50), passwordhash VARCHAR(255), active INT NOT NULL DEFAULT 1) "
                       "DEFAULT CHARSET=utf8mb4");
        db->exec("INSERT INTO user (username, active) VALUES ('ana', 1), ('stari', 0)");
        db->exec("UPDATE settings SET value = '5' WHERE section = 'Schema' AND name = 'Version'");
        // The connection remembers the tables it has seen. Without this, the next ensureSchema()
        // could rely on the columns of the dropped table and take the role column for present.
        db->forgetTableInfo();
        ensureSchema(*db);
        // Both users get role 2, the disabled one too, but the upgrade leaves active as it was:
        // stari stays at 0.
        QCOMPARE(queryRowsText(*db, "SELECT username, role, active FROM user ORDER BY userid"), QString("ana|2|1\nstari|2|0\n"));
        QCOMPARE(db->scalar("SELECT value FROM settings WHERE section = 'Schema' AND name = 'Version'").toInt(), kSchemaVersion);
        // Users added later start as recepcioner.
        db->exec("INSERT INTO user (username) VALUES ('novi')");
        QCOMPARE(db->scalar("SELECT role FROM user WHERE username = 'novi'").toInt(), int(TUserRole::Receptionist));
        ensureSchema(*db); // once is enough: nobody is promoted again
        QCOMPARE(db->scalar("SELECT role FROM user WHERE username = 'novi'").toInt(), int(TUserRole::Receptionist));
    }

    // A start that fails keeps the driver's reason under the box's details and in the log file.
    void failedStartIsLogged()
    {
        // Two addresses that cannot open: a local port where no server is expected to answer, and
        // a file inside a "folder" that is itself a plain file.
        const QString url = m_db ? QStringLiteral("mysql://nobody@127.0.0.1:1/hotel")
                                 : QStringLiteral("sqlite://") + m_home->filePath("nije-fascikla/reception.db");
        if (!m_db) {
            QFile blocker(m_home->filePath("nije-fascikla")); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        qputenv("MORVANE_DB_CONNECT_TIMEOUT", "2");
        qputenv("MORVANE_DB_PASSWORD", "nije-bitna"); // else the login would ask for it
        // Runs on every way out of the test, including the early return of a failed QVERIFY, so
        // the later tests do not inherit these variables.
        const auto restore = qScopeGuard([] {
            qunsetenv("MORVANE_DB_CONNECT_TIMEOUT");
            qunsetenv("MORVANE_DB_PASSWORD");
        });
        const THostLog hostLog;
        THostOptions o = options();
        o.databaseUrl = url;
        THostApplication host(o);
        QVERIFY(!host.Start());
        // A failed start and a cancelled login both make Start() return false; only
        // LoginCancelled() tells them apart.
        QVERIFY(!host.LoginCancelled());
        QCOMPARE(TDialogSeam::Messages().size(), 1);
        const TMessageRequest box = TDialogSeam::Messages().first();
        QCOMPARE(box.type, mtError);
        QVERIFY2(!box.details.isEmpty(), qPrintable(box.text));

        // The file is read while hostLog still exists, so each line must have reached it without
        // waiting for the log to be closed.
        QFile file(THostLog::FilePath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("critical morvane.host: start failed: ") + box.text), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(" | driver: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("info morvane.host: start, database ") + url), qPrintable(text));
    }

    // A few MB at most: the file is rotated, three older ones kept, all for the owner only.
    void logFileIsRotated()
    {
        if (m_db)
            QSKIP("the log file is the same for both databases");
        // THostLog hands each line on to the handler installed before it. This empty one swallows
        // the megabytes that would otherwise end up in the test's output. At the end hostLog goes
        // first, then the guard puts the earlier handler back.
        const QtMessageHandler quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        const auto restore = qScopeGuard([quiet] { qInstallMessageHandler(quiet); });
        const THostLog hostLog; // the lines go to the file only
        const QString block(20000, QLatin1Char('x'));
        // Writes about five times the size limit in lines of over 20,000 bytes. Four files can
        // hold only four times the limit, so the oldest lines have to be dropped.
        for (int i = 0; i < 5 * kLogFileBytes / block.size(); ++i)
            qCInfo(lcHost).noquote() << i << block;
        const QDir folder(THostLog::Folder());
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{"morvane.log", "morvane.log.1", "morvane.log.2", "morvane.log.3"}));
        // In QFileDevice's permission flags the two lowest hex digits are those of the group and
        // of others. The mask keeps these and leaves out the bits of the owner and the current
        // user.
        const auto groupAndOthers = [](const QFileInfo &info) { return int(info.permissions() & 0x00ff); };
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
            QVERIFY2(file.size() <= kLogFileBytes, qPrintable(file.fileName()));
            QCOMPARE(groupAndOthers(file), 0);
        }
        QCOMPARE(groupAndOthers(QFileInfo(folder.path())), 0);
    }
};

MORVANE_UI_TEST_MAIN(TstHostUsers)
#include "tst_hostusers.moc"
