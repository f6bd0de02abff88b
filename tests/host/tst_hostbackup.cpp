// "Rezervna kopija" and "Vrati iz kopije" in the program's "Datoteka" menu: the whole flow on
// the embedded file, with the package loaded as the program loads it.

#include "DatabaseBackup.h"
#include "HostApplication.h"
#include "HostConsole.h"
#include "TActionList.h"
#include "TDatabaseBackupForm.h"
#include "TZConnection.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int visitorCount(TZConnection &connection)
{
    // Counts afresh on each call, so the same query can be compared before the backup and after
    // the restore.
    return connection.scalar(QStringLiteral("SELECT count(*) FROM receptionvisitor")).toInt();
}

} // namespace

class TestHostBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupThenRestoreFromTheMenu();

private:
    // Holds the data and config folders for the run; QTemporaryDir removes them when the test
    // object is destroyed.
    QTemporaryDir m_home;
};

void TestHostBackup::initTestCase()
{
    // The variables are set before any THostApplication exists, so whatever it reads from the
    // environment already points into the temporary folder.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("MORVANE_USER", "ana");
    qputenv("MORVANE_PASSWORD", "lozinka-za-test");
}

void TestHostBackup::backupThenRestoreFromTheMenu()
{
    SeamScope seam;
    ErrorCollector errors;
    THostOptions options;
    options.databaseUrl = QStringLiteral("sqlite://") + m_home.filePath(QStringLiteral("data/reception.db"));
    options.fillDemo = true;
    options.moduleFolders = {QStringLiteral(MORVANE_PACKAGE_DIR)};
    THostApplication host(options);
    TDialogSeam::SetMessageAnswer([](const TMessageRequest &request) {
        return request.type == mtConfirmation ? int(mrYes) : int(mrOk);
    });
    QVERIFY(host.Start());
    QCOMPARE(host.Window()->PageCount(), 1);
    TZConnection &db = *host.Window()->Connection();
    const int visitors = visitorCount(db);
    // A filled table is needed here: with zero visitors, an empty database after the restore would
    // pass the later count comparison.
    QVERIFY(visitors > 0);

    QAction *backup = host.Window()->findChild<QAction *>(QStringLiteral("BackupAction"));
    QAction *restore = host.Window()->findChild<QAction *>(QStringLiteral("RestoreAction"));
    QVERIFY(backup && restore);
    QVERIFY(host.Window()->FileMenu->actions().contains(backup));
    QVERIFY(host.Window()->FileMenu->actions().contains(restore));

    // Each form: note the file it proposes and take it.
    QString proposed;
    // The hook captures proposed by reference and serves both menu actions, so each form
    // overwrites the path left by the one before.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TDatabaseBackupForm *>(dialog);
        // A failed QVERIFY leaves only this lambda, not the test; proposed then stays empty and
        // the path checks after the trigger fail.
        QVERIFY(form);
        proposed = QDir::fromNativeSeparators(form->FileNameE->text());
        form->OKButton->click();
    });
    backup->trigger();
    // Kept apart because the restore form writes its own path into proposed.
    const QString copy = proposed;
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QVERIFY(copy.startsWith(m_home.filePath(QStringLiteral("data/backups/"))));
    QVERIFY(QFileInfo(copy).size() > 0);

    // Added after the copy was made, so the live count is visitors + 1 until the restore brings it
    // back to visitors.
    db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES ('Posle', 'Kopije')"));
    // Cleared so that a restore which opens no form can't pass on the backup's path.
    proposed.clear();
    restore->trigger();
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QCOMPARE(proposed, copy); // the newest copy
    QVERIFY(db.Connected());
    QCOMPARE(visitorCount(db), visitors);
    // The package started again on the restored data: its page is back.
    QCOMPARE(host.Window()->PageCount(), 1);
    QVERIFY(host.Window()->ViewerFrame(0));
    QCOMPARE(host.Window()->SnapinLV->count(), 1);
    // The page made anew has the focus, so the list's keys work at once.
    TConsoleWindow *window = host.Window();
    // QApplication::focusWidget() is null while no window of the program is active, so activation
    // must come before the focus checks.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(window->PagesSW->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    auto *today = window->ViewerFrame(0)->findChild<TAction *>(QStringLiteral("TodayAction"));
    QVERIFY(today);
    int todayRuns = 0;
    QObject::connect(today, &QAction::triggered, today, [&todayRuns] { ++todayRuns; });
    // The key goes to the focused widget, not to the action, so this covers the shortcut's route
    // too; exactly one run is expected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(todayRuns, 1);
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    // entryList doesn't descend into subfolders, so the copy in data/backups isn't counted.
    QCOMPARE(QDir(m_home.filePath(QStringLiteral("data"))).entryList({QStringLiteral("reception-zamenjena-*.db")}).size(), 1);
    host.Shutdown();
}

MORVANE_UI_TEST_MAIN(TestHostBackup)
#include "tst_hostbackup.moc"
