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
#include "TValueListEditor.h"
#include "TestDatabase.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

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

QStringList messageTexts()
{
    QStringList texts;
    for (const TMessageRequest &m : TDialogSeam::Messages())
        texts << m.text;
    return texts;
}

// The texts a window shows a clerk: its title, captions, labels, tool tips, list items and
// column titles, of every part that is shown.
QStringList shownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets{window};
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window))
            widgets << w;
    for (QWidget *w : std::as_const(widgets)) {
        texts << w->toolTip();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        if (auto *g = qobject_cast<QGroupBox *>(w))
            texts << g->title();
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto *h = qobject_cast<QHeaderView *>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i))
                    texts << h->model()->headerData(i, h->orientation()).toString();
        for (QAction *a : w->actions())
            if (a->isVisible())
                texts << a->text() << a->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Answers as the program's own Qt translation does and keeps what it had no text for: Qt then
// shows its English source.
class UntranslatedTexts : public QTranslator {
public:
    UntranslatedTexts() { QVERIFY(m_serbian.load(QStringLiteral(":/i18n/qt_sr_Latn.qm"))); }
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        const QString text = m_serbian.translate(context, source, disambiguation, n);
        if (text.isEmpty())
            m_missing.insert(withoutMnemonic(QString::fromUtf8(source)), QString::fromUtf8(context));
        return text;
    }
    bool isEmpty() const override { return false; }
    // Of the texts, those Qt shows in English, with their context.
    QStringList english(const QStringList &texts) const
    {
        QStringList found;
        for (const QString &t : texts)
            if (m_missing.contains(withoutMnemonic(t)))
                found << m_missing.value(withoutMnemonic(t)) + QStringLiteral(": ") + t;
        return found;
    }

private:
    QTranslator m_serbian;
    mutable QHash<QString, QString> m_missing;
};

// Lines of the text of a PDF's page, by pdftotext.
QString pdfPageText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdfinfo's answer for a PDF: "Pages" and "Page size" ("842 x 595 pts (A4)").
QHash<QString, QString> pdfInfo(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    QHash<QString, QString> info;
    if (!p.waitForFinished(30000))
        return info;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const int colon = line.indexOf(QLatin1Char(':')); colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    return info;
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

    // Nothing for the group or others.
    static bool notForOthers(const QString &path)
    {
        return QFileInfo::exists(path) && (QFileInfo(path).permissions() & 0x0077) == 0;
    }

    THostOptions options() const
    {
        THostOptions o;
        o.moduleFolders = {packageDir()};
        return o;
    }

    // With a demo hotel in the database the program opens.
    THostOptions demoOptions() const
    {
        THostOptions o = options();
        o.fillDemo = true;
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
        addUser("ana", "tajna lozinka");
        qputenv("MORVANE_USER", "ana");
        qputenv("MORVANE_PASSWORD", "tajna lozinka");
    }

private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    // The usual umask, which leaves new files readable by everyone: the program's stay private.
    void initTestCase() { ::umask(022); }
    void init()
    {
        m_db.reset(); // a row skipped in init() never reaches cleanup()
        m_home = std::make_unique<QTemporaryDir>();
        useHome(*m_home);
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
        if (!m_db) {
            QVERIFY(QFileInfo::exists(HostConfig::DataFolder() + "/reception.db"));
            QVERIFY(notForOthers(HostConfig::DataFolder()));
            for (const char *suffix : {"", "-wal", "-shm"})
                QVERIFY2(notForOthers(HostConfig::DataFolder() + "/reception.db" + suffix), suffix);
        }

        TUserDesc user;
        QVERIFY(host.Security()->GetCurrentUser(user, 0));
        QCOMPARE(user.UserName, QString("ana"));
        QCOMPARE(user.LastName, QString("Ilić"));
        QCOMPARE(user.Role, TUserRole::Administrator); // the first user adds the others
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
        addUser("ana", "tajna lozinka");
        QList<int> delays;
        bool heldAfterRefusal = false;
        TDialogSeam::SetModalHook(on<TLoginForm>([&](TLoginForm &f) {
            QVERIFY(!f.DBPasswordE);
            for (const auto &[name, password] : {std::pair{"ana", "pogrešna"}, {"niko", "tajna lozinka"}}) {
                type(f.UserNameE, name);
                type(f.PasswordE, password);
                QTest::mouseClick(f.LoginButton, Qt::LeftButton);
                heldAfterRefusal = f.isVisible() && !f.LoginButton->isEnabled() && f.PasswordE->text().isEmpty();
                QTRY_VERIFY_WITH_TIMEOUT(f.LoginButton->isEnabled(), 10000);
            }
            // Enter where the wait left the focus logs in (it once landed on "Otkaži").
            type(f.UserNameE, "ana");
            type(f.PasswordE, "tajna lozinka");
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
                type(first->PasswordE, "tajna lozinka");
                type(first->PasswordAgainE, "tajna lozinka");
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
        addUser("ana", "tajna lozinka");
        TDialogSeam::SetModalHook([](QDialog *form) { form->reject(); });
        THostApplication host(options());
        QVERIFY(!host.Start());
        QVERIFY(host.LoginCancelled()); // the program ends with 3, not as a failed start
        QVERIFY(!host.Window());
        QVERIFY(host.Packages().Snapins().isEmpty());
    }

    void consoleShowsTheReceptionPageAndPrintsIt()
    {
        scriptedLogin();
        THostApplication host(demoOptions());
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
        QVERIFY(notForOthers(pdf));
        QVERIFY(notForOthers(csv));
        QCOMPARE(bytes.count("\r\n"), grid->model()->rowCount() + 1);

        // A module the console does not have is an error, not a silent no.
        TDialogSeam::Reset();
        TDialogSeam::SetMessageAnswer(mrOk);
        QVERIFY(!host.Console()->RunModule("Knjigovodstvo", {}));
        QCOMPARE(messageTexts(), QStringList{"Modul \"Knjigovodstvo\" nije učitan."});
    }

    // The list and the visitors, each through the Print wizard as a clerk prints it: the preview,
    // the PDF and the printer take the same A4 pages turned the same way; every page is headed
    // by the title, the list's filter, the date and the user, and numbered at its foot; the
    // CSV and the PDF carry the list's columns and no empty picture column.
    void printoutsAgreeAndAreHeaded_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("orientation");
        QTest::newRow("document list") << "list" << "Recepcija"
                                       << QString("Dolasci i odlasci %1").arg(Today().toString("dd.MM.yyyy")) << "Portrait";
        QTest::newRow("visitors") << "visitors" << "Posetioci" << QString() << "Landscape";
    }
    void printoutsAgreeAndAreHeaded()
    {
        QFETCH(QString, what);
        QFETCH(QString, title);
        QFETCH(QString, note);
        QFETCH(QString, orientation);
        for (const char *tool : {"pdfinfo", "pdftotext"}) // poppler-utils, from scripts/install-deps
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
        scriptedLogin();
        THostOptions o = options();
        o.fillDemo = true;
        THostApplication host(o);
        QVERIFY(host.Start());
        TZConnection &db = *host.Security()->GetConnection();
        // Enough of today's arrivals for several pages.
        const qint64 guest = db.scalar("SELECT MIN(receptionvisitorid) FROM receptionvisitor").toLongLong();
        for (int i = 0; i < 120; ++i)
            db.exec("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, receptionvisitorid, "
                    "arrivaldate, departuredate) VALUES (?, 'grupa', 1, 'R', ?, ?, ?)",
                    {QString("G%1/26").arg(i, 3, 10, QChar('0')), guest, QDateTime(Today(), QTime(14, 0)),
                     QDateTime(Today().addDays(2), QTime(10, 0))});
        QWidget *frame = host.Window()->ViewerFrame(0);
        QVERIFY(frame->findChild<TAction *>("TodayAction")->Execute());

        const QString pdf = m_home->filePath("ispis.pdf");
        const QString csv = m_home->filePath("ispis.csv");
        int previewPages = 0;
        QString previewOrientation;
        int gridRows = -1;
        QStringList gridTitles;
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog)) {
                auto *pages = preview->findChild<QPrintPreviewWidget *>();
                QTRY_VERIFY(pages->pageCount() > 0);
                previewPages = pages->pageCount();
                previewOrientation = pages->orientation() == QPageLayout::Landscape ? "Landscape" : "Portrait";
            } else if (auto *f = qobject_cast<TPrintWizardForm *>(dialog)) {
                QCOMPARE(f->TitleE->text(), title);
                TDBGrid *grid = host.Console()->GetActiveGrid();
                gridRows = grid->model()->rowCount();
                for (int c = 0; c < grid->ColumnCount(); ++c)
                    if (grid->Column(c).Field())
                        gridTitles << grid->model()->headerData(c, Qt::Horizontal).toString();
                QTest::mouseClick(f->PreviewButton, Qt::LeftButton);
                type(f->FileE, pdf);
                QTest::mouseClick(f->PdfButton, Qt::LeftButton);
                type(f->FileE, csv);
                QTest::mouseClick(f->CsvButton, Qt::LeftButton);
            } else if (auto *visitors = dialog->findChild<QPushButton *>("PrintButton")) {
                QTest::mouseClick(visitors, Qt::LeftButton);
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        if (what == "list")
            host.Window()->findChild<QAction *>("PrintAction")->trigger();
        else
            QVERIFY(frame->findChild<TAction *>("VisitorAction")->Execute());
        QCOMPARE(messageTexts(), (QStringList{QString("Sačuvano u \"%1\".").arg(pdf), QString("Sačuvano u \"%1\".").arg(csv)}));

        const QHash<QString, QString> info = pdfInfo(pdf);
        const int pages = info.value("Pages").toInt();
        QVERIFY2(pages > 1, qPrintable(info.value("Pages")));
        QCOMPARE(previewPages, pages);
        QCOMPARE(previewOrientation, orientation);
        QCOMPARE(info.value("Page size"), orientation == "Landscape" ? QString("842 x 595 pts (A4)") : QString("595 x 842 pts (A4)"));
        const QString user = "Ana Ilić";
        const QString day = Today().toString("dd.MM.yyyy");
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfPageText(pdf, page);
            QStringList lines;
            for (const QString &line : text.split('\n'))
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
            QVERIFY2(!lines.isEmpty() && lines.first() == title, qPrintable(text.left(200)));
            if (!note.isEmpty())
                QVERIFY2(text.contains(note), qPrintable(text.left(300)));
            QVERIFY2(text.contains(QString("Štampano %1").arg(day)) && text.contains(user), qPrintable(text.left(300)));
            QVERIFY2(text.contains(gridTitles.first()), qPrintable(text.left(300))); // the column titles again
            QCOMPARE(lines.last(), QString("Strana %1 od %2").arg(page).arg(pages));
        }

        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QStringList csvLines = QString::fromUtf8(csvFile.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(csvLines.size(), gridRows + 1);
        QCOMPARE(csvLines.first(), gridTitles.join(';'));
        if (what == "list") // the type in words, where the list shows its picture
            QVERIFY2(csvLines.at(1).startsWith("Rezervacija;") || csvLines.at(1).startsWith("Smeštaj;"), qPrintable(csvLines.at(1)));
    }

    // Qt's own windows that printing opens speak Serbian, tool tips included: the preview, the
    // print dialog with its options, the file dialog, which opens among the exports.
    void qtWindowsSpeakSerbian()
    {
        UntranslatedTexts untranslated;
        QCoreApplication::installTranslator(&untranslated);
        const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&untranslated); });
        scriptedLogin();
        THostOptions o = options();
        o.fillDemo = true;
        THostApplication host(o);
        QVERIFY(host.Start());
        QVERIFY(host.Window()->ViewerFrame(0)->findChild<TAction *>("ThisWeekAction")->Execute());

        QHash<QString, QStringList> shown; // by window
        QString fileDialogFolder;
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog)) {
                QTRY_VERIFY(preview->findChild<QPrintPreviewWidget *>()->pageCount() > 0);
                shown["preview"] = shownTexts(preview);
            } else if (qobject_cast<QPrintDialog *>(dialog)) {
                shown["print"] = shownTexts(dialog);
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    if (b->text().contains(">>"))
                        b->click(); // the options
                QApplication::processEvents();
                shown["print"] += shownTexts(dialog);
            } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                fileDialogFolder = files->directory().absolutePath();
                files->setViewMode(QFileDialog::Detail);
                QApplication::processEvents();
                shown["file"] = shownTexts(files);
            } else if (auto *f = qobject_cast<TPrintWizardForm *>(dialog)) {
                QTest::mouseClick(f->PreviewButton, Qt::LeftButton);
                QTest::mouseClick(f->PrintButton, Qt::LeftButton);
                QTest::mouseClick(f->BrowseButton, Qt::LeftButton);
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        host.Window()->findChild<QAction *>("PrintAction")->trigger();

        for (const char *window : {"preview", "print", "file"}) {
            QVERIFY2(!shown.value(window).isEmpty(), window);
            const QStringList english = untranslated.english(shown.value(window));
            QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(window, english.join(QStringLiteral("; ")))));
        }
        // What a clerk reads there.
        QVERIFY(shown["preview"].contains("Sledeća strana"));
        QVERIFY(shown["preview"].contains("Položeno"));
        QVERIFY(shown["print"].contains("Š&tampaj"));
        QVERIFY(shown["print"].contains("Otkaži"));
        QVERIFY(shown["print"].contains("Sve strane") || shown["print"].contains("Primeraka:"));
        QVERIFY(shown["file"].contains("&Ime datoteke:"));
        QVERIFY(shown["file"].contains("Veličina"));
        QCOMPARE(fileDialogFolder, QDir(HostConfig::DataFolder()).filePath("exports"));
        QVERIFY(fileDialogFolder != QDir::currentPath());
        QCOMPARE(QFile::permissions(fileDialogFolder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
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

    void listShortcutsWorkAnywhereInThePage_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("right after the login") << "login";
        QTest::newRow("the search panel") << "panel";
        QTest::newRow("a search value being typed") << "value";
    }
    // The list's keys, pressed where the focus is: first as the login leaves it, then in the
    // search panel, then in its text editor, whose own Ctrl+Z and Ctrl+Del give way. Each runs
    // its action once; inside a window one of them opened, none runs.
    void listShortcutsWorkAnywhereInThePage()
    {
        QFETCH(QString, where);
        scriptedLogin();
        THostApplication host(demoOptions());
        QVERIFY(host.Start());
        TConsoleWindow *window = host.Window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *page = window->PagesSW->currentWidget();
        QVERIFY2(page->isAncestorOf(QApplication::focusWidget()), "the login leaves the focus in the page");
        QCOMPARE(QApplication::focusWidget(), window->ViewerFrame(0)->findChild<TDBGrid *>("DBG"));
        auto *panel = page->findChild<TValueListEditor *>("SearchVLE");
        QVERIFY(panel);

        const QStringList names{"TodayAction", "ThisWeekAction", "RoomAction", "ReceptionOptions", "CustomEdit",
                                "CustomDelete", "CustomAdd"};
        QHash<QString, int> runs;
        for (const QString &name : names) {
            auto *action = window->ViewerFrame(0)->findChild<TAction *>(name);
            QVERIFY2(action, qPrintable(name));
            QObject::connect(action, &QAction::triggered, action, [&runs, name] { ++runs[name]; });
        }
        QStringList opened;
        int runsInsideAWindow = 0;
        TDialogSeam::SetMessageAnswer([](const TMessageRequest &r) { return r.type == mtConfirmation ? int(mrNo) : int(mrOk); });
        int depth = 0; // a window opened from inside one would be a fault: it is closed at once
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            opened << dialog->metaObject()->className();
            if (++depth == 1) {
                const int before = runs.value("TodayAction") + runs.value("RoomAction");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
                runsInsideAWindow += runs.value("TodayAction") + runs.value("RoomAction") - before;
            }
            --depth;
            dialog->reject();
        });
        const auto focusThere = [&] {
            // the console is active again once a window it opened has closed
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            if (where == "panel") {
                panel->setFocus();
            } else if (where == "value") {
                panel->setFocus();
                panel->SetRow(panel->FindRow("number"));
                if (!panel->EditorOpen())
                    panel->edit(panel->currentIndex());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
                QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            }
            QVERIFY(page->isAncestorOf(QApplication::focusWidget()));
        };
        const struct {
            const char *action;
            QKeyCombination keys;
        } presses[] = {
            {"TodayAction", Qt::CTRL | Qt::Key_D},     {"ThisWeekAction", Qt::CTRL | Qt::Key_N},
            {"RoomAction", Qt::CTRL | Qt::Key_Z},      {"ReceptionOptions", Qt::CTRL | Qt::Key_O},
            {"CustomEdit", Qt::CTRL | Qt::Key_Return}, {"CustomDelete", Qt::CTRL | Qt::Key_Delete},
            {"CustomAdd", Qt::CTRL | Qt::Key_Insert}, // last: its menu pops up over the page
        };
        for (const auto &press : presses) {
            focusThere();
            QTest::keyClick(QApplication::focusWidget(), press.keys.key(), press.keys.keyboardModifiers());
            QVERIFY2(runs.value(press.action) == 1, press.action);
        }
        QTRY_VERIFY(QApplication::activePopupWidget());
        QApplication::activePopupWidget()->close();

        int total = 0;
        for (const QString &name : names)
            total += runs.value(name);
        QCOMPARE(total, int(std::size(presses)));
        QCOMPARE(opened, (QStringList{"TReceptionRoomForm", "TOptionsForm", "TReceptionDetailForm"}));
        QCOMPARE(runsInsideAWindow, 0);
        QCOMPARE(messageTexts().size(), 1); // "Izbrisati …?", answered Ne
        QVERIFY(messageTexts().first().startsWith("Izbrisati "));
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
        QTest::addColumn<QByteArray>("content"); // empty: a copy of the library named by copyOf
        QTest::addColumn<QString>("copyOf");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("writableByAll"); // the file, or its own folder when "folder"
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("link"); // a link to copyOf instead of a copy
        const QString notMorvane = "nije Morvane paket";
        const QString writable = "može da menja svaki korisnik računara";
        QTest::newRow("not a library") << "libpokvaren.so" << QByteArray("nije biblioteka\n") << "" << notMorvane << false << false << false;
        QTest::newRow("another library") << "libdrugi.so" << QByteArray() << MORVANE_OTHER_LIBRARY << notMorvane << false << false << false;
        QTest::newRow("code that runs when mapped") << "libtudji.so" << QByteArray() << MORVANE_NOT_PACKAGE << notMorvane << false << false << false;
        QTest::newRow("file writable by all") << "libotvoren.so" << QByteArray() << MORVANE_PACKAGE_FILE << writable << true << false << false;
        QTest::newRow("folder writable by all") << "libotvoren.so" << QByteArray() << MORVANE_PACKAGE_FILE << writable << true << true << false;
        QTest::newRow("link in a folder writable by all") << "libotvoren.so" << QByteArray() << MORVANE_PACKAGE_FILE << writable << true << true << true;
    }
    void failingPackageIsReportedByName()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, copyOf);
        QFETCH(QString, reason);
        QFETCH(bool, writableByAll);
        QFETCH(bool, folder);
        QFETCH(bool, link);
        addUser("ana", "tajna lozinka");
        TDialogSeam::SetModalHook(on<TLoginForm>([](TLoginForm &f) {
            type(f.UserNameE, "ana");
            type(f.PasswordE, "tajna lozinka");
            QTest::mouseClick(f.LoginButton, Qt::LeftButton);
        }));
        QTemporaryDir modules;
        QTemporaryDir others; // a second module folder, for the one whose folder anyone may change
        QVERIFY(QFile::link(QStringLiteral(MORVANE_PACKAGE_FILE), modules.filePath("libreception.so")));
        const QString path = (folder ? QDir(others.path()) : QDir(modules.path())).filePath(file);
        if (link) {
            QVERIFY(QFile::link(copyOf, path));
        } else if (content.isEmpty()) {
            QVERIFY(QFile::copy(copyOf, path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                         | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (writableByAll)
            QVERIFY(QFile::setPermissions(folder ? others.path() : path, all));
        const QString mark = m_home->filePath("ucitano");
        qputenv("MORVANE_TEST_LOADED_MARK", QFile::encodeName(mark));
        THostOptions o = options();
        o.moduleFolders = {modules.path(), others.path()};
        THostApplication host(o);
        QVERIFY(host.Start());
        qunsetenv("MORVANE_TEST_LOADED_MARK");
        QCOMPARE(host.PackageFailures().size(), 1);
        const QString failure = host.PackageFailures().first();
        QVERIFY2(failure.startsWith(QString("Paket \"%1\" nije učitan: ").arg(file)), qPrintable(failure));
        QVERIFY2(failure.endsWith(reason), qPrintable(failure));
        QCOMPARE(messageTexts(), QStringList{failure});
        QCOMPARE(host.Window()->PageCount(), 1); // the good package still loaded
        QVERIFY2(!QFileInfo::exists(mark), "the refused library's code ran");
    }

    // A relative entry would load whatever folder the program was started in.
    void relativeModuleFoldersAreIgnored()
    {
        qputenv("MORVANE_MODULE_PATH", "moduli::/opt/morvane/moduli:./drugi");
        const QStringList folders = THostPackages::ModuleFolders();
        qunsetenv("MORVANE_MODULE_PATH");
        QCOMPARE(folders.value(0), QString("/opt/morvane/moduli"));
        for (const QString &f : folders)
            QVERIFY2(QDir::isAbsolutePath(f), qPrintable(f));
        QCOMPARE(folders.size(), 2); // and the program's own lib/morvane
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
        // what a spreadsheet would run as a formula is written as text
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("plus") << "+381 11 123" << QByteArray("'+381 11 123");
        QTest::newRow("minus command") << "-2+3+cmd|' /C calc'!A0" << QByteArray("'-2+3+cmd|' /C calc'!A0");
        QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
        QTest::newRow("negative number") << "-1.234,50" << QByteArray("-1.234,50");
        QTest::newRow("sign alone") << "-" << QByteArray("'-");
        QTest::newRow("inside") << "a=b" << QByteArray("a=b");
    }
    void csvCells()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, written);
        TGridTable table;
        table.title = "Lista";
        table.headers = QStringList{"Broj", "Napomena"};
        table.rows = {{"1", cell}};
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
            for (const char *bad : {"ftp://server/hotel", "mysql://ana:tajna@server/hotel", "mysql://ana@server/hotel?ssl=da"}) {
                type(f.DatabaseUrlE, bad);
                QTest::mouseClick(f.OKButton, Qt::LeftButton);
            }
            refusedStayedOpen = f.isVisible();
            type(f.DatabaseUrlE, "mysql://ana@server:3306/hotel");
            QCOMPARE(f.DatabaseTimeoutE->value(), 10);
            f.DatabaseTimeoutE->setValue(25);
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QCOMPARE(tabs, (QStringList{"Baza podataka", "Recepcija"}));
        QVERIFY(refusedStayedOpen);
        QCOMPARE(messageTexts(), (QStringList{"Adresa baze mora početi sa \"sqlite://\" ili \"mysql://\".",
                                               "Lozinka ne sme biti u adresi baze; zadaje se pri prijavi ili u MORVANE_DB_PASSWORD.",
                                               "Opcija \"ssl\" u adresi baze može biti required, verify-ca ili verify-full."}));
        QCOMPARE(HostConfig::ConfiguredUrl(), QString("mysql://ana@server:3306/hotel"));
        QCOMPARE(HostConfig::ConfiguredStatementTimeout(), 25);
        QVERIFY(!moduleFrame); // handed back to the snap-in, which freed it

        // Cancel stores nothing.
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            type(f.DatabaseUrlE, "sqlite:///tmp/druga.db");
            f.DatabaseTimeoutE->setValue(40);
            QTest::mouseClick(f.CancelButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QCOMPARE(HostConfig::ConfiguredUrl(), QString("mysql://ana@server:3306/hotel"));
        QCOMPARE(HostConfig::ConfiguredStatementTimeout(), 25);
    }

    // The stored timeout is the connection's at the next start; MORVANE_DB_TIMEOUT still wins.
    void storedStatementTimeoutReachesTheConnection()
    {
        scriptedLogin();
        HostConfig::SetConfiguredStatementTimeout(25);
        {
            THostApplication host(options());
            QVERIFY(host.Start());
            QCOMPARE(host.Window()->Connection()->statementTimeout(), 25);
        }
        qputenv("MORVANE_DB_TIMEOUT", "40");
        const auto unset = qScopeGuard([] { qunsetenv("MORVANE_DB_TIMEOUT"); });
        THostApplication host(options());
        QVERIFY(host.Start());
        QCOMPARE(host.Window()->Connection()->statementTimeout(), 40);
    }

    // What the page shows apart and joins again is the address the connection reads.
    void tlsSettingsSplitAndJoin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ca");
        QTest::newRow("none") << "mysql://ana@db/hotel" << "mysql://ana@db/hotel" << "";
        QTest::newRow("socket stays in the address") << "mysql://ana@/hotel?socket=/run/m.sock&ssl=required"
                                                     << "mysql://ana@/hotel?socket=/run/m.sock" << "";
        QTest::newRow("characters a URL escapes") << "mysql://ana@db/hotel?ssl=verify-ca&ssl-ca=/c/a%26b%25%23c.pem"
                                                  << "mysql://ana@db/hotel" << "/c/a&b%#c.pem";
        QTest::newRow("embedded file") << "sqlite:///tmp/a.db" << "sqlite:///tmp/a.db" << "";
    }
    void tlsSettingsSplitAndJoin()
    {
        QFETCH(QString, url);
        QFETCH(QString, base);
        QFETCH(QString, ca);
        const HostConfig::TUrlTls parts = HostConfig::SplitTls(url);
        QCOMPARE(parts.base, base);
        QCOMPARE(parts.ca, ca);
        const QString joined = HostConfig::JoinTls(parts);
        if (url.startsWith("mysql:")) {
            TMariaDbAddress before, after;
            DB_VERIFY(before = TMariaDbAddress::parse(url));
            DB_VERIFY(after = TMariaDbAddress::parse(joined));
            QCOMPARE(after.socket, before.socket);
            QCOMPARE(after.sslCa, before.sslCa);
            QCOMPARE(int(after.tls), int(before.tls));
        } else {
            QCOMPARE(joined, url);
        }
    }

    // The page's TLS fields become the address's ssl options and are read back from them;
    // what the connection would refuse is refused on OK, the dialog kept open.
    void optionsPageTakesTheTlsSettings()
    {
        scriptedLogin();
        THostApplication host(options());
        QVERIFY(host.Start());
        const auto chooseMode = [](THostOptionsForm &f, const char *mode) {
            f.SslModeCB->setCurrentIndex(f.SslModeCB->findData(QString::fromLatin1(mode)));
        };
        bool refusedStayedOpen = false;
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            type(f.DatabaseUrlE, "sqlite:///tmp/druga.db");
            chooseMode(f, "required");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            type(f.DatabaseUrlE, "mysql://ana@[2001:db8::5]:3306/hotel");
            chooseMode(f, "verify-full");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            type(f.SslCaE, "ca.pem");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
            refusedStayedOpen = f.isVisible();
            type(f.SslCaE, "/etc/morvane/hotel ca.pem");
            type(f.SslCertE, "/etc/morvane/desk.pem");
            type(f.SslKeyE, "/etc/morvane/desk.key");
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QVERIFY(refusedStayedOpen);
        QCOMPARE(messageTexts(),
                 (QStringList{"Šifrovana veza (TLS) zadaje se samo za MariaDB bazu (adresa mysql://…).",
                              "Za ssl=verify-ca i ssl=verify-full adresa baze navodi ssl-ca: sertifikat izdavača kojim se proverava server.",
                              "Opcija \"ssl-ca\" u adresi baze traži punu putanju datoteke (koja počinje sa /)."}));
        const QString stored = HostConfig::ConfiguredUrl();
        QCOMPARE(stored, QString("mysql://ana@[2001:db8::5]:3306/hotel?ssl=verify-full&ssl-ca=/etc/morvane/hotel%20ca.pem"
                                 "&ssl-cert=/etc/morvane/desk.pem&ssl-key=/etc/morvane/desk.key"));
        TMariaDbAddress read;
        DB_VERIFY(read = TMariaDbAddress::parse(stored));
        QCOMPARE(read.sslCa, QString("/etc/morvane/hotel ca.pem"));
        QCOMPARE(read.host, QString("2001:db8::5"));

        // Opened again, the page shows them apart from the address; switched off, they go.
        QString shownUrl, shownMode, shownCa;
        TDialogSeam::SetModalHook(on<THostOptionsForm>([&](THostOptionsForm &f) {
            shownUrl = f.DatabaseUrlE->text();
            shownMode = f.SslModeCB->currentData().toString();
            shownCa = f.SslCaE->text();
            chooseMode(f, "");
            for (QLineEdit *e : {f.SslCaE, f.SslCertE, f.SslKeyE})
                e->clear();
            QTest::mouseClick(f.OKButton, Qt::LeftButton);
        }));
        host.Window()->findChild<QAction *>("OptionsAction")->trigger();
        QCOMPARE(shownUrl, QString("mysql://ana@[2001:db8::5]:3306/hotel"));
        QCOMPARE(shownMode, QString("verify-full"));
        QCOMPARE(shownCa, QString("/etc/morvane/hotel ca.pem"));
        QCOMPARE(HostConfig::ConfiguredUrl(), QString("mysql://ana@[2001:db8::5]:3306/hotel"));
    }
};

MORVANE_UI_TEST_MAIN(TstHost)
#include "tst_host.moc"
