// The host program offscreen, driven as a clerk would: the first start, the login, the console
// with the Reception page, printing, the options dialog, failing packages and the exit. The
// package is loaded from the built file, as the program loads it.

#include "Clock.h"
#include "Dialogs.h"
#include "HostApplication.h"
#include "HostConfig.h"
#include "HostConsole.h"
#include "Schema.h"
#include "HostOptions.h"
#include "HostPackages.h"
#include "HostPrintWizard.h"
#include "HostSecurity.h"
#include "TActionList.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TestDatabase.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString packageDir()
{
    return QStringLiteral(MORVANE_PACKAGE_DIR);
}

// Types text key by key, letters such as "ć" included.
void type(QLineEdit *edit, const QString &text)
{
    edit->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Runs the hook for the form of that class, inside its modal loop.
template <class Form>
TDialogSeam::ModalHook on(std::function<void(Form &)> drive)
{
    return [drive](QDialog *dialog) {
        if (auto *form = qobject_cast<Form *>(dialog))
            drive(*form);
        else
            dialog->reject();
    };
}

QStringList messageTexts()
{
    QStringList texts;
    for (const TMessageRequest &m : TDialogSeam::Messages())
        texts << m.text;
    return texts;
}

} // namespace

class TstHost : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestDatabase> m_db; // the MariaDB database of the current test

    // The database the program will open: the embedded default on SQLite, a fresh one named
    // in the config file on MariaDB.
    bool prepareDatabase()
    {
        if (TestDatabase::currentBackend() == QLatin1String("sqlite"))
            return true;
        m_db = std::make_unique<TestDatabase>(QStringLiteral("mariadb"));
        if (!m_db->available())
            return false;
        HostConfig::SetConfiguredUrl(m_db->url());
        return true;
    }
    QString databaseUrl() const { return m_db ? m_db->url() : HostConfig::DefaultDatabaseUrl(); }

    THostOptions options() const
    {
        THostOptions o;
        o.moduleFolders = {packageDir()};
        return o;
    }

    void addUser(const QString &name, const QString &password)
    {
        THostSecurityModule security(databaseUrl());
        security.OpenDatabase();
        security.CreateUser(name, QStringLiteral("Ana"), QStringLiteral("Ilić"), password);
    }

    // A user exists and the program logs in as that user without a form.
    void scriptedLogin()
    {
        addUser("ana", "tajna");
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", "tajna");
    }

private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("MORVANE_USER");
        qunsetenv("MORVANE_PASSWORD");
        qunsetenv("MORVANE_DB_PASSWORD");
        TDialogSeam::Reset();
        TDialogSeam::SetMessageAnswer(mrOk);
        if (!prepareDatabase()) {
            if (m_db->mustFail())
                QFAIL(qPrintable(m_db->reason()));
            QSKIP(qPrintable(m_db->reason()));
        }
    }
    void cleanup()
    {
        TDialogSeam::Reset();
        m_db.reset();
        m_home.reset();
    }

    void firstStartCreatesTheDatabaseAndTheFirstUser()
    {
        bool refusalKeptText = false;
        TDialogSeam::SetModalHook(on<TFirstUserForm>([&](TFirstUserForm &f) {
            type(f.UserNameE, "ana");
            type(f.FirstNameE, "Ana");
            type(f.LastNameE, "Ilić");
            type(f.PasswordE, "tajna lozinka");
            type(f.PasswordAgainE, "tajna lozinkA");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            refusalKeptText = f.isVisible() && f.UserNameE->text() == "ana" && f.PasswordE->text() == "tajna lozinka";
            type(f.PasswordAgainE, "tajna lozinka");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        THostApplication host(options());
        QVERIFY(host.Start());
        QCOMPARE(messageTexts(), QStringList{"Lozinke se ne poklapaju."});
        QVERIFY(refusalKeptText);
        if (!m_db)
            QVERIFY(QFileInfo::exists(HostConfig::DataFolder() + "/reception.db"));

        TUserDesc user;
        QVERIFY(host.Security()->GetCurrentUser(user, 0));
        QCOMPARE(user.UserName, QString("ana"));
        QCOMPARE(user.LastName, QString("Ilić"));
        const QString hash = host.Security()->GetConnection()->scalar("SELECT passwordhash FROM user WHERE username = 'ana'").toString();
        QVERIFY2(hash.startsWith("$argon2id$"), qPrintable(hash));
        QVERIFY(!hash.contains("tajna"));

        TConsoleWindow *window = host.Window();
        QCOMPARE(window->PageCount(), 1);
        QCOMPARE(window->SnapinLV->item(0)->text(), QString("Recepcija"));
        QCOMPARE(window->UserLabel->text(), QString("Korisnik: Ana Ilić (ana)"));
        QVERIFY(window->DatabaseLabel->text().contains(databaseUrl()));
    }

    void wrongPasswordIsRefusedWithAGrowingDelay()
    {
        addUser("ana", "tajna");
        QList<int> delays;
        bool heldAfterRefusal = false;
        TDialogSeam::SetModalHook(on<TLoginForm>([&](TLoginForm &f) {
            QVERIFY(!f.DBPasswordE);
            for (const auto &[name, password] : {std::pair{"ana", "pogrešna"}, {"niko", "tajna"}}) {
                type(f.UserNameE, name);
                type(f.PasswordE, password);
                QTest::mouseClick(f.LoginButton, Qt::LeftButton);
                heldAfterRefusal = f.isVisible() && !f.LoginButton->isEnabled() && f.PasswordE->text().isEmpty();
                QTRY_VERIFY_WITH_TIMEOUT(f.LoginButton->isEnabled(), 10000);
            }
            // Enter where the wait left the focus logs in (it once landed on "Otkaži").
            type(f.UserNameE, "ana");
            type(f.PasswordE, "tajna");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }));
        THostApplication host(options());
        // The security module exists once Start runs; its delays are read as the form refuses.
        TDialogSeam::SetMessageAnswer([&](const TMessageRequest &) {
            delays << host.Security()->RetryDelayMs();
            return int(mrOk);
        });
        QVERIFY(host.Start());
        QVERIFY(heldAfterRefusal);
        QCOMPARE(messageTexts(), (QStringList{"Pogrešno korisničko ime ili lozinka.", "Pogrešno korisničko ime ili lozinka."}));
        QCOMPARE(delays.size(), 2);
        QVERIFY2(delays[0] > 0 && delays[1] > delays[0], qPrintable(QString("%1, %2").arg(delays[0]).arg(delays[1])));
        TUserDesc user;
        QVERIFY(host.Security()->GetCurrentUser(user, 0));
        QCOMPARE(user.UserName, QString("ana"));
        QCOMPARE(host.Security()->FailedLogins(), 0);
    }

    // A server account with a password and no MORVANE_DB_PASSWORD: the login asks for it, a
    // wrong one is the server's refusal, and the password is written nowhere.
    void databasePasswordIsAskedAtLogin()
    {
        if (!m_db)
            QSKIP("a server account has a password; the SQLite file has none");
        const QString account = QStringLiteral("desk%1").arg(QCoreApplication::applicationPid());
        const QString dbName = m_db->url().section('/', 3).section('?', 0, 0);
        DB_VERIFY(m_db->connection().exec(QString("DROP USER IF EXISTS '%1'@'localhost'").arg(account)));
        DB_VERIFY(m_db->connection().exec(QString("CREATE USER '%1'@'localhost' IDENTIFIED BY 'server-lozinka'").arg(account)));
        DB_VERIFY(m_db->connection().exec(QString("GRANT ALL ON `%1`.* TO '%2'@'localhost'").arg(dbName, account)));
        QString url = m_db->url();
        url.replace(QRegularExpression("^mysql://[^@]*@"), QString("mysql://%1@").arg(account));
        HostConfig::SetConfiguredUrl(url);

        bool asked = false;
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            if (auto *first = qobject_cast<TFirstUserForm *>(dialog)) {
                type(first->UserNameE, "ana");
                type(first->PasswordE, "tajna");
                type(first->PasswordAgainE, "tajna");
                QTest::mouseClick(first->OKButton, Qt::LeftButton);
                return;
            }
            auto &f = *qobject_cast<TLoginForm *>(dialog);
            asked = f.DBPasswordE != nullptr;
            if (!asked)
                return f.reject();
            type(f.DBPasswordE, "pogrešna");
            QTest::mouseClick(f.LoginButton, Qt::LeftButton);
            type(f.DBPasswordE, "server-lozinka");
            QTest::mouseClick(f.LoginButton, Qt::LeftButton); // an empty database: the first user next
        });
        THostApplication host(options());
        const bool started = host.Start();
        m_db->connection().exec(QString("DROP USER IF EXISTS '%1'@'localhost'").arg(account));
        QVERIFY(asked);
        QVERIFY(started);
        QCOMPARE(TDialogSeam::Messages().size(), 1); // the server refused the wrong password
        QCOMPARE(TDialogSeam::Messages().first().type, mtError);
        QFile config(HostConfig::ConfigFile());
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(!config.readAll().contains("server-lozinka"));
        TUserDesc user;
        QVERIFY(host.Security()->GetCurrentUser(user, 0));
    }

    void cancelledLoginStartsNothing()
    {
        addUser("ana", "tajna");
        TDialogSeam::SetModalHook([](QDialog *form) { form->reject(); });
        THostApplication host(options());
        QVERIFY(!host.Start());
        QVERIFY(!host.Window());
        QVERIFY(host.Packages().Snapins().isEmpty());
    }

    void consoleShowsTheReceptionPageAndPrintsIt()
    {
        scriptedLogin();
        THostOptions o = options();
        o.fillDemo = true;
        THostApplication host(o);
        QVERIFY(host.Start());
        TConsoleWindow *window = host.Window();
        QWidget *frame = window->ViewerFrame(0);
        QVERIFY(frame);
        QVERIFY(window->isAncestorOf(frame));
        auto *grid = frame->findChild<TDBGrid *>("DBG");
        QCOMPARE(host.Console()->GetActiveGrid(), grid);
        auto *today = frame->findChild<TAction *>("TodayAction");
        QVERIFY(today);
        // The page's actions are the console's menu too.
        QVERIFY(window->PageMenu(0)->menuAction()->isVisible());
        QCOMPARE(window->PageMenu(0)->title(), QString("Recepcija"));
        QVERIFY(window->PageMenu(0)->actions().contains(today));
        QVERIFY(today->Execute());
        const int expected = host.Security()->GetConnection()->scalar(
            "SELECT COUNT(*) FROM receptiondocument WHERE (arrivaldate >= ? AND arrivaldate <= ?) OR (departuredate >= ? AND departuredate <= ?)",
            {Today().startOfDay(), QDateTime(Today(), QTime(23, 59, 59)), Today().startOfDay(), QDateTime(Today(), QTime(23, 59, 59))})
            .toInt();
        QVERIFY(expected > 0);
        QCOMPARE(grid->model()->rowCount(), expected);

        const QString pdf = m_home->filePath("lista.pdf");
        const QString csv = m_home->filePath("lista.csv");
        QString title;
        int previewPages = 0;
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog)) {
                QTRY_VERIFY(preview->findChild<QPrintPreviewWidget *>()->pageCount() > 0);
                previewPages = preview->findChild<QPrintPreviewWidget *>()->pageCount();
                preview->reject();
                return;
            }
            auto &f = *qobject_cast<TPrintWizardForm *>(dialog);
            title = f.TitleE->text();
            QTest::mouseClick(f.PreviewButton, Qt::LeftButton); // the preview draws the pages, then is closed
            type(f.FileE, pdf);
            QTest::mouseClick(f.PdfButton, Qt::LeftButton);
            type(f.FileE, m_home->filePath("lista")); // no suffix: the export adds its own
            QTest::mouseClick(f.CsvButton, Qt::LeftButton);
            QTest::mouseClick(f.CloseButton, Qt::LeftButton);
        });
        window->findChild<QAction *>("PrintAction")->trigger();
        QCOMPARE(title, QString("Recepcija"));
        QVERIFY(previewPages > 0);
        QCOMPARE(messageTexts(), (QStringList{QString("Sačuvano u \"%1\".").arg(pdf), QString("Sačuvano u \"%1\".").arg(csv)}));
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QVERIFY(pdfFile.read(5) == "%PDF-");
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = csvFile.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), grid->model()->rowCount() + 1);

        // A module the console does not have is an error, not a silent no.
        TDialogSeam::Reset();
        TDialogSeam::SetMessageAnswer(mrOk);
        QVERIFY(!host.Console()->RunModule("Knjigovodstvo", {}));
        QCOMPARE(messageTexts(), QStringList{"Modul \"Knjigovodstvo\" nije učitan."});
    }

    // "Dodaj" / "Rezervacija" on the console's page, through the real editor: a guest from the
    // visitor picker, the departure from the date picker, Apply, a room from the room picker,
    // OK. The row carries the logged-in user from the host's Security module and is stored on
    // the host's connection.
    void reservationAddedFromTheConsoleIsStored()
    {
        scriptedLogin();
        {
            THostSecurityModule setup(databaseUrl());
            setup.OnDatabaseOpened = [](TZConnection &c) { FillDemoData(c); };
            setup.OpenDatabase();
            // A room nobody holds, so the availability check lets it in.
            setup.GetConnection()->exec("INSERT INTO receptionroom (floor, number, defaultcapacity, maxcapacity, roomsnumber) "
                                        "VALUES (9, '999', 2, 2, 1)");
        }
        THostApplication host(options());
        QVERIFY(host.Start());
        TZConnection &db = *host.Security()->GetConnection();
        const qint64 ana = db.scalar("SELECT userid FROM user WHERE username = 'ana'").toLongLong();
        const qint64 room = db.scalar("SELECT receptionroomid FROM receptionroom WHERE number = '999'").toLongLong();
        TDataSet *documents = host.Packages().Snapins().value(0)->GetDataSet();
        QVERIFY(documents);
        auto *add = host.Window()->ViewerFrame(0)->findChild<TAction *>("ReservationAdd");
        QVERIFY(add);

        QStringList shown;
        QVariant userOfNewRow;
        const QDateTime departure(Today().addDays(2), QTime(10, 0));
        TDialogSeam::SetPickerAnswer(departure);
        const auto click = [](QDialog *dialog, const char *name) {
            auto *button = dialog->findChild<QPushButton *>(name);
            QVERIFY2(button, name);
            QVERIFY2(button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            const QString cls = dialog->metaObject()->className();
            shown << cls;
            if (cls == QLatin1String("TReceptionVisitorForm")) { // its current row
                click(dialog, "OKButton");
            } else if (cls == QLatin1String("TReceptionRoomForm")) {
                QVERIFY(dialog->findChild<TDBGrid *>()->DataSet()->Locate("number", "999"));
                click(dialog, "OKButton");
            } else if (cls == QLatin1String("TReceptionDetailForm")) {
                userOfNewRow = documents->FieldByName("userid").Value();
                click(dialog, "PartnerButton");
                click(dialog, "DepartureDateButton");
                click(dialog, "ApplyButton");
                click(dialog, "AddRoomButton");
                click(dialog, "OKButton");
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(add->Execute());
        QCOMPARE(shown, (QStringList{"TReceptionDetailForm", "TReceptionVisitorForm", "TReceptionRoomForm"}));
        QCOMPARE(messageTexts(), QStringList{});
        QCOMPARE(userOfNewRow.toLongLong(), ana);
        QSqlQuery stored = db.exec("SELECT receptiondocumentid, receptiondocumenttype, userid, receptionvisitorid, departuredate, number "
                                   "FROM receptiondocument ORDER BY receptiondocumentid DESC LIMIT 1");
        QVERIFY(stored.next());
        QCOMPARE(stored.value(1).toString(), QString("R"));
        QCOMPARE(stored.value(2).toLongLong(), ana);
        QVERIFY(stored.value(3).toLongLong() > 0);
        QCOMPARE(stored.value(4).toDateTime(), departure);
        QVERIFY(!stored.value(5).toString().isEmpty());
        QCOMPARE(db.scalar("SELECT receptionroomid FROM receptiondocumentitem WHERE receptiondocumentid = ?", {stored.value(0)})
                     .toLongLong(),
                 room);
    }

    void exitFinalizesThePackage()
    {
        scriptedLogin();
        THostApplication host(options());
        QVERIFY(host.Start());
        QLibrary package(QStringLiteral(MORVANE_PACKAGE_FILE));
        QVERIFY(package.load()); // the one the program loaded
        const auto getFactory = reinterpret_cast<TGetSnapinFactoryProc>(package.resolve("GetSnapinFactory"));
        QVERIFY(getFactory && getFactory());
        std::weak_ptr<ISnapin> snapin = host.Packages().Snapins().value(0);
        QPointer<QWidget> frame = host.Window()->ViewerFrame(0);
        QVERIFY(frame);

        host.Window()->close();
        host.Shutdown();
        QVERIFY(!frame);
        QVERIFY(snapin.expired());
        QVERIFY(!getFactory());
        QVERIFY(!host.Security());
    }

    void failingPackageIsReportedByName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // empty: a copy of another library
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a library") << "libpokvaren.so" << QByteArray("nije biblioteka\n") << "";
        QTest::newRow("no entries") << "libdrugi.so" << QByteArray() << "nema ulaz \"Initialize\"";
    }
    void failingPackageIsReportedByName()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        addUser("ana", "tajna");
        TDialogSeam::SetModalHook(on<TLoginForm>([](TLoginForm &f) {
            type(f.UserNameE, "ana");
            type(f.PasswordE, "tajna");
            QTest::mouseClick(f.LoginButton, Qt::LeftButton);
        }));
        QTemporaryDir modules;
        QVERIFY(QFile::link(QStringLiteral(MORVANE_PACKAGE_FILE), modules.filePath("libreception.so")));
        if (content.isEmpty()) {
            QVERIFY(QFile::copy(QStringLiteral(MORVANE_OTHER_LIBRARY), modules.filePath(file)));
        } else {
            QFile f(modules.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        THostOptions o = options();
        o.moduleFolders = {modules.path()};
        THostApplication host(o);
        QVERIFY(host.Start());
        QCOMPARE(host.PackageFailures().size(), 1);
        const QString failure = host.PackageFailures().first();
        QVERIFY2(failure.startsWith(QString("Paket \"%1\" nije učitan: ").arg(file)), qPrintable(failure));
        QVERIFY2(failure.size() > QString("Paket \"%1\" nije učitan: ").arg(file).size() + 3, qPrintable(failure));
        if (!reason.isEmpty())
            QVERIFY2(failure.endsWith(reason), qPrintable(failure));
        QCOMPARE(messageTexts(), QStringList{failure});
        QCOMPARE(host.Window()->PageCount(), 1); // the good package still loaded
    }

    void csvCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << "Šobić" << QByteArray("Šobić");
        QTest::newRow("decimal comma") << "1.234,50" << QByteArray("1.234,50");
        QTest::newRow("separator") << "Beograd; Zemun" << QByteArray("\"Beograd; Zemun\"");
        QTest::newRow("quote") << "hotel \"Sava\"" << QByteArray("\"hotel \"\"Sava\"\"\"");
        QTest::newRow("line break") << "kasni\ndolazak" << QByteArray("\"kasni\ndolazak\"");
    }
    void csvCells()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, written);
        const TGridTable table{"Lista", {"Broj", "Napomena"}, {{"1", cell}}};
        QCOMPARE(GridTableCsv(table), QByteArray("\xEF\xBB\xBF" "Broj;Napomena\r\n1;") + written + "\r\n");
    }

    void optionsDialogStoresOnlyAcceptedValues()
    {
        scriptedLogin();
        THostApplication host(options());
        QVERIFY(host.Start());
        QStringList tabs;
        QPointer<QWidget> moduleFrame;
        bool refusedStayedOpen = false;
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            for (int i = 0; i < f.PageControl->count(); ++i)
                tabs << f.PageControl->tabText(i);
            moduleFrame = f.PageControl->widget(1);
            for (const char *bad : {"ftp://server/hotel", "mysql://ana:tajna@server/hotel"}) {
                type(f.DatabaseUrlE, bad);
                QTest::mouseClick(f.OKButton, Qt::LeftButton);
            }
            refusedStayedOpen = f.isVisible();
            type(f.DatabaseUrlE, "mysql://ana@server:3306/hotel");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QCOMPARE(tabs, (QStringList{"Baza podataka", "Recepcija"}));
        QVERIFY(refusedStayedOpen);
        QCOMPARE(messageTexts(), (QStringList{"Adresa baze mora početi sa \"sqlite://\" ili \"mysql://\".",
                                               "Lozinka ne sme biti u adresi baze; zadaje se pri prijavi ili u MORVANE_DB_PASSWORD."}));
        QCOMPARE(HostConfig::ConfiguredUrl(), QString("mysql://ana@server:3306/hotel"));
        QVERIFY(!moduleFrame); // handed back to the snap-in, which freed it

        // Cancel stores nothing.
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            type(f.DatabaseUrlE, "sqlite:///tmp/druga.db");
            QTest::mouseClick(f.CancelButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QCOMPARE(HostConfig::ConfiguredUrl(), QString("mysql://ana@server:3306/hotel"));
    }
};

MORVANE_UI_TEST_MAIN(TstHost)
#include "tst_host.moc"
