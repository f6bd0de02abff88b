// "Rezervna kopija" and "Vrati iz kopije" as a clerk meets them: the proposed file, the
// confirmation, the progress bar, and what a refusal or a "no" leaves behind.

#include "Clock.h"
#include "DatabaseBackup.h"
#include "Schema.h"
#include "TDatabaseBackupForm.h"
#include "TestDatabase.h"
#include "UiTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Ordering by id gives one predictable string: "Ilić,Petrović" shows that a row added later is
// still there, "Ilić" alone that a restore took it away.
QString visitors(TZConnection &connection)
{
    QSqlQuery q = connection.exec(QStringLiteral("SELECT lastname FROM receptionvisitor ORDER BY receptionvisitorid"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names.join(QLatin1Char(','));
}

// The last name arrives as UTF-8 bytes, so letters such as "š" and "ć" survive only through
// fromUtf8. The first name is fixed because visitors() reads last names only.
void addVisitor(TZConnection &connection, const char *lastname)
{
    connection.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Ana', ?)"), {QString::fromUtf8(lastname)});
}

// Runs f on the form once it is shown; f must leave it closed.
void onForm(const std::function<void(TDatabaseBackupForm &)> &f)
{
    // Call this before the dialog function, which blocks until the form closes. f is copied into
    // the hook, but what f captures by reference belongs to the test and must outlive that call. A
    // QVERIFY failing in here leaves only the lambda, and the test goes on.
    TDialogSeam::SetModalHook([f](QDialog *dialog) {
        auto *form = qobject_cast<TDatabaseBackupForm *>(dialog);
        QVERIFY(form);
        f(*form);
        // A form still open after f, as after a refused restore, is cancelled here so that the
        // dialog call can return.
        if (form->isVisible())
            form->CancelButton->click();
    });
}

} // namespace

class TestBackupForm : public QObject {
    Q_OBJECT
private slots:
    // These are global rows: QtTest runs each test once per row, and a test with its own _data
    // function once per combination.
    void initTestCase_data() { TestDatabase::addBackends(); }
    // The fixed clock makes dated names predictable: 13:05:00 on 18 December 2026 appears as
    // "2026-12-18-130500".
    void init() { SetNow(QDateTime(QDate(2026, 12, 18), QTime(13, 5, 0))); }
    // Runs after failed tests too, so a time set halfway through a test does not reach the next
    // one.
    void cleanup() { SetNow({}); }

    void backupProposesDatedFileAndSaysWhereItWent();
    void backupCancelledWritesNothing();
    void browseChoosesTheFile();
    void restoreAsksAndReplacesOnlyOnYes_data();
    void restoreAsksAndReplacesOnlyOnYes();
    void refusedCopyKeepsTheFormAndTheData();

private:
    // One folder serves the whole run, so tests that write a copy delete it at the end; the
    // restore test expects its own copy to be the newest.
    QTemporaryDir m_dataFolder;
};

void TestBackupForm::backupProposesDatedFileAndSaysWhereItWent()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(addVisitor(db.connection(), "Šobić"));
    SeamScope seam;
    ErrorCollector errors;
    TDialogSeam::SetMessageAnswer(mrOk);
    QString proposed;
    int progressMaximum = 0;
    onForm([&](TDatabaseBackupForm &form) {
        // The field shows native separators; turning them back to "/" lets the "/backups/" check
        // hold on Windows too.
        proposed = QDir::fromNativeSeparators(form.FileNameE->text());
        form.OKButton->click();
        // Read after the click has returned; a value above 0 shows that the bar moved.
        progressMaximum = form.ProgressBar->value();
    });
    QVERIFY(BackupDatabaseDialog(db.connection(), m_dataFolder.path()));
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QVERIFY2(proposed.contains(QLatin1String("/backups/")) && proposed.contains(QLatin1String("2026-12-18-130500")), qPrintable(proposed));
    QVERIFY(QFileInfo(proposed).size() > 0);
    QVERIFY(progressMaximum > 0);
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    QCOMPARE(TDialogSeam::Messages().front().type, mtInformation);
    QVERIFY(TDialogSeam::Messages().front().text.contains(QDir::toNativeSeparators(proposed)));
    QFile::remove(proposed);
}

void TestBackupForm::backupCancelledWritesNothing()
{
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    SeamScope seam;
    QString proposed;
    onForm([&](TDatabaseBackupForm &form) {
        proposed = QDir::fromNativeSeparators(form.FileNameE->text());
        form.CancelButton->click();
    });
    QVERIFY(!BackupDatabaseDialog(db.connection(), m_dataFolder.path()));
    // An empty path would pass the next check as well, so this proves that the form was shown and
    // proposed a file.
    QVERIFY(!proposed.isEmpty());
    QVERIFY(!QFileInfo::exists(proposed));
}

void TestBackupForm::browseChoosesTheFile()
{
    OPEN_TEST_DATABASE(db);
    SeamScope seam;
    ErrorCollector errors;
    const QString chosen = m_dataFolder.filePath(QStringLiteral("elsewhere/kopija"));
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    QString shown;
    // One hook serves two dialogs: clicking Browse opens the file dialog inside the form's own
    // hook call. onForm does not fit here, since its cast would fail on the file dialog.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            files->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(files)->accept();
            return;
        }
        auto *form = qobject_cast<TDatabaseBackupForm *>(dialog);
        QVERIFY(form);
        form->BrowseButton->click();
        shown = QDir::fromNativeSeparators(form->FileNameE->text());
        form->CancelButton->click();
    });
    QVERIFY(!BackupDatabaseDialog(db.connection(), m_dataFolder.path()));
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    // The dialog adds the suffix of the kind of copy.
    QCOMPARE(shown, chosen + (db.isMariaDB() ? QStringLiteral(".sql") : QStringLiteral(".db")));
}

void TestBackupForm::restoreAsksAndReplacesOnlyOnYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(mrYes);
    QTest::newRow("no") << int(mrNo);
}

void TestBackupForm::restoreAsksAndReplacesOnlyOnYes()
{
    QFETCH(int, answer);
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(addVisitor(db.connection(), "Ilić"));
    SeamScope seam;
    ErrorCollector errors;
    // On MariaDB the restore ends with one message and returns false, with no form hook needed.
    // The answer plays no part, so both rows check the same thing here.
    if (db.isMariaDB()) {
        TDialogSeam::SetMessageAnswer(mrOk);
        QVERIFY(!RestoreDatabaseDialog(db.connection(), m_dataFolder.path()));
        QCOMPARE(TDialogSeam::Messages().size(), 1);
        QVERIFY(TDialogSeam::Messages().front().text.contains(QLatin1String("mariadb")));
        return;
    }
    // The copy is taken between the two inserts: it holds only Ilić, while the live data has Ilić
    // and Petrović, so the names tell which one is in use.
    const QString copy = DefaultBackupPath(db.connection(), m_dataFolder.path());
    DB_VERIFY(BackupDatabase(db.connection(), copy));
    DB_VERIFY(addVisitor(db.connection(), "Petrović"));
    const QString live = SqliteDatabaseFile(db.connection());

    // The clerk reads the question for a while: the kept file is still the one it named.
    SetNow(QDateTime(QDate(2026, 12, 18), QTime(14, 32, 1)));
    // The clock moves from 14:32:01 to 14:32:09 while the question is open. A name worked out
    // again after the answer would differ from the one in the question, and the check on the kept
    // file would fail.
    TDialogSeam::SetMessageAnswer([answer](const TMessageRequest &request) {
        if (request.type == mtConfirmation)
            SetNow(QDateTime(QDate(2026, 12, 18), QTime(14, 32, 9)));
        return request.type == mtConfirmation ? answer : int(mrOk);
    });
    QString offered;
    onForm([&](TDatabaseBackupForm &form) {
        offered = QDir::fromNativeSeparators(form.FileNameE->text());
        form.OKButton->click();
    });
    const bool restored = RestoreDatabaseDialog(db.connection(), m_dataFolder.path());
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QCOMPARE(offered, copy); // the newest copy in backups/
    QVERIFY(!TDialogSeam::Messages().isEmpty());
    const TMessageRequest confirmation = TDialogSeam::Messages().front();
    QCOMPARE(confirmation.type, mtConfirmation);
    const QStringList keptFiles = QFileInfo(live).dir().entryList({QStringLiteral("*-zamenjena-*.db")}, QDir::Files);
    if (answer == mrYes) {
        QVERIFY(restored);
        QCOMPARE(visitors(db.connection()), QStringLiteral("Ilić"));
        QCOMPARE(keptFiles.size(), 1);
        QVERIFY(confirmation.text.contains(keptFiles.front()));
        // A kept file left behind would be counted by a later row using the same folder.
        QFile::remove(QFileInfo(live).dir().filePath(keptFiles.front()));
    } else {
        QVERIFY(!restored);
        QCOMPARE(visitors(db.connection()), QStringLiteral("Ilić,Petrović"));
        QVERIFY(keptFiles.isEmpty());
    }
    QFile::remove(copy);
}

void TestBackupForm::refusedCopyKeepsTheFormAndTheData()
{
    if (TestDatabase::currentBackend() != QLatin1String("sqlite"))
        QSKIP("restoring from the program is for the embedded file");
    OPEN_TEST_DATABASE(db);
    DB_VERIFY(ensureSchema(db.connection()));
    DB_VERIFY(addVisitor(db.connection(), "Ilić"));
    const QString foreign = m_dataFolder.filePath(QStringLiteral("beleske.db"));
    {
        // The inner scope closes the file, so its text is on disk before the restore reads it.
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("nije baza\n");
    }
    SeamScope seam;
    ErrorCollector errors;
    // Yes is the risky answer: if the program did ask, nothing here would hold the restore back.
    TDialogSeam::SetMessageAnswer(mrYes);
    bool stillOpen = false;
    onForm([&](TDatabaseBackupForm &form) {
        form.FileNameE->setText(QDir::toNativeSeparators(foreign));
        form.OKButton->click();
        // Must be read inside the hook, because onForm cancels the form straight afterwards.
        stillOpen = form.isVisible() && form.OKButton->isEnabled();
    });
    QVERIFY(!RestoreDatabaseDialog(db.connection(), m_dataFolder.path()));
    QVERIFY(stillOpen);
    QCOMPARE(errors.messages.size(), 1);
    QVERIFY2(errors.messages.front().contains(QLatin1String("nije SQLite baza")), qPrintable(errors.messages.front()));
    QVERIFY(TDialogSeam::Messages().isEmpty()); // nothing was asked about a copy that cannot be used
    QCOMPARE(visitors(db.connection()), QStringLiteral("Ilić"));
}

// The forms are widgets and need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestBackupForm)
#include "tst_backupform.moc"
