// The package as the host meets it: loaded with QLibrary from the built file, started and
// stopped through its exports, the factory, GlobalConsole, and the snap-in with its viewer,
// navigator and options page.

#include "Dialogs.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "options/ReceptionOptionsTabUnit.h"
#include "snapin/ReceptionRegistration.h"
#include "snapin/ReceptionSnapin.h"
#include "Schema.h"
#include "TDBGrid.h"
#include "TDBIniFile.h"
#include "TestConsole.h"
#include "TestDatabase.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QLibrary>
#include <QtTest>

// Loads the built package as a library, resolves its exports once, and then lets each test start
// the package, take the snap-in from the factory and work through the viewer, navigator or options
// interface it supports. Loading alone leaves the globals empty, so a test must call start before
// it asks for a factory, and load a viewer with a console that offers a Security module before it
// expects a connection. Because the test also links the same library, it can read ReceptionDM,
// GlobalConsole and OptionTab directly to see what the calls did. Cleanup stops the package after
// each test.
class TstPackage : public QObject {
    Q_OBJECT

    QLibrary m_library{QStringLiteral(MORVANE_PACKAGE_FILE)};
    TPackageInitializeProc m_initialize = nullptr;
    TPackageFinalizeProc m_finalize = nullptr;
    TGetSnapinFactoryProc m_getFactory = nullptr;
    // Pairs each Finalize with one Initialize: a test may call stop itself, and the call in
    // cleanup then does nothing.
    bool m_started = false;

    void start()
    {
        m_initialize();
        m_started = true;
    }
    void stop()
    {
        if (m_started)
            m_finalize();
        m_started = false;
    }
    // Needs a started package, because the factory is null before start and would be dereferenced
    // here.
    std::shared_ptr<ISnapin> snapinFor(const std::shared_ptr<TestConsole> &console)
    {
        return m_getFactory()->CreateSnapin(console);
    }

    // A database for tests that need one, but not the backend's.
    static void openMemoryDatabase(TZConnection &db)
    {
        // An in-memory SQLite database belongs to its connection and vanishes when that closes, so
        // the schema has to be made after Connect and on this same connection.
        db.setUrl(QStringLiteral("sqlite::memory:"));
        db.Connect();
        ensureSchema(db);
    }

private slots:
    // Rows added here are global test data, so QtTest repeats every test function for each
    // backend, including those that never open the backend's database.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void initTestCase()
    {
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_initialize = reinterpret_cast<TPackageInitializeProc>(m_library.resolve("Initialize"));
        m_finalize = reinterpret_cast<TPackageFinalizeProc>(m_library.resolve("Finalize"));
        m_getFactory = reinterpret_cast<TGetSnapinFactoryProc>(m_library.resolve("GetSnapinFactory"));
        // resolve returns null for a symbol it can't find, so this check guards the calls through
        // these pointers in all later tests.
        QVERIFY(m_initialize && m_finalize && m_getFactory);
        // The file QLibrary loaded is the one this test links: its globals are the package's.
        QCOMPARE(reinterpret_cast<void *>(m_initialize), reinterpret_cast<void *>(&::Initialize));
        // Loading started nothing.
        QVERIFY(!ReceptionDM);
        QVERIFY(!m_getFactory());
        QVERIFY(!GlobalConsole);
        QVERIFY(!OptionTab);
    }
    // QtTest runs this even when a check has failed and left the test early, so a started package
    // does not leak into the next test.
    void cleanup()
    {
        stop();
        TDialogSeam::Reset();
    }

    void unitTable()
    {
        const auto getTable = reinterpret_cast<TGetPackageInfoTableProc>(m_library.resolve("GetPackageInfoTable"));
        QVERIFY(getTable);
        const TPackageInfoTable *table = getTable();
        QStringList names, withRoutines;
        for (int i = 0; i < table->UnitCount; ++i) {
            names << QLatin1String(table->UnitInfo[i].Name);
            // One routine of the two is enough to be listed. names.last() is the unit just
            // appended, so the second list keeps table order.
            if (table->UnitInfo[i].Init || table->UnitInfo[i].FInit)
                withRoutines << names.last();
        }
        // List comparison is sensitive to order, so adding, removing or moving a unit in the table
        // means changing this list too.
        QCOMPARE(names, (QStringList{"ReceptionResourceString", "ReceptionDMUnit", "ReceptionOptionsTabUnit",
                                     "ReceptionNavigatorUnit", "ReceptionSnapin", "ReceptionRegistration",
                                     "ReceptionVisitorUnit", "ReceptionRoomAttributeUnit", "ReceptionRoomUnit",
                                     "ReceptionDetailUnit", "ReceptionScheduleUnit", "ReceptionOptionsUnit",
                                     "ReceptionViewerUnit"}));
        QCOMPARE(withRoutines, (QStringList{"ReceptionDMUnit", "ReceptionRegistration"}));
    }

    void factoryAndGlobalConsole()
    {
        start();
        QVERIFY(ReceptionDM);
        QVERIFY(!GlobalConsole); // until the first request
        // The factory getter is exported under a second, unit-qualified name; both must hand out
        // the same object.
        const auto qualified = reinterpret_cast<TGetSnapinFactoryProc>(m_library.resolve("ReceptionRegistration_GetSnapinFactory"));
        QVERIFY(qualified);
        const auto first = m_getFactory(), second = m_getFactory();
        QVERIFY(first);
        QCOMPARE(first.get(), second.get());
        QCOMPARE(qualified().get(), first.get());

        auto console1 = std::make_shared<TestConsole>(), console2 = std::make_shared<TestConsole>();
        const auto snapin = snapinFor(console1);
        QVERIFY(snapin);
        // The cast gives both sides the same pointer type, which QCOMPARE requires, and compares
        // the addresses of the IConsole part.
        QCOMPARE(GlobalConsole.get(), static_cast<IConsole *>(console1.get()));
        QCOMPARE(snapinFor(console1).get(), snapin.get());
        // Another console gets the snap-in made with the first, and becomes GlobalConsole.
        QCOMPARE(snapinFor(console2).get(), snapin.get());
        QCOMPARE(GlobalConsole.get(), static_cast<IConsole *>(console2.get()));
        // GlobalConsole follows the latest request, but the snap-in keeps the console it was
        // created with.
        QCOMPARE(std::dynamic_pointer_cast<TCustomSnapin>(snapin)->Console().get(), static_cast<IConsole *>(console1.get()));
    }

    void finalizeReleasesEverythingDataModuleLast()
    {
        start();
        auto console = std::make_shared<TestConsole>();
        // Only weak pointers are kept, so that the test itself keeps nothing alive; the shared
        // pointers used to get them die with their statements.
        std::weak_ptr<ISnapinFactory> factory = m_getFactory();
        std::weak_ptr<ISnapin> snapin = snapinFor(console);
        std::weak_ptr<IViewer> viewer = Supports<IViewer>(snapin.lock());
        QVERIFY(!factory.expired() && !snapin.expired() && !viewer.expired());

        QStringList gone; // what was already released when the data module went
        // Runs inside stop, while the data module is being destroyed. The lambda captures locals
        // by reference, which is fine because they are all still in scope then.
        connect(ReceptionDM, &QObject::destroyed, this, [&] {
            if (factory.expired())
                gone << "factory";
            if (snapin.expired() && viewer.expired())
                gone << "snapin";
            if (!GlobalConsole)
                gone << "console";
        });
        stop();
        // The order comes from the checks in the lambda, not from the order of release. A missing
        // name means that object was still alive when the data module went.
        QCOMPARE(gone, (QStringList{"factory", "snapin", "console"}));
        QVERIFY(!ReceptionDM);
        QVERIFY(!m_getFactory());
        QVERIFY(!GlobalConsole);
        // The one remaining reference is the local variable.
        QCOMPARE(console.use_count(), 1L); // nothing of the package holds the console any more
    }

    void snapinDescribesTheModule()
    {
        start();
        auto console = std::make_shared<TestConsole>();
        const auto snapin = snapinFor(console);
        QCOMPARE(snapin->GetName(), QString("Recepcija"));
        QCOMPARE(snapin->GetDescription(), QString("Upravljanje recepcijom"));
        QCOMPARE(snapin->GetSnapinType(), 2023);
        QCOMPARE(snapin->GetDataSet(), static_cast<TDataSet *>(ReceptionDM->ReceptionDocumentZQ));
        QCOMPARE(snapin->GetImage().size(), QSize(16, 16));
        const auto tab = Supports<IOptionsTab>(snapin);
        QVERIFY(tab);
        QCOMPARE(tab->GetTabCaption(), QString("Recepcija"));

        // The snap-in hands out its viewer and navigator; asked again, they answer with themselves.
        const auto viewer = Supports<IViewer>(snapin);
        const auto navigator = Supports<INavigable>(snapin);
        QVERIFY(viewer && navigator);
        QCOMPARE(Supports<IViewer>(viewer).get(), viewer.get());
        QCOMPARE(Supports<INavigable>(navigator).get(), navigator.get());
        QCOMPARE(std::dynamic_pointer_cast<TCustomViewer>(viewer)->Tag(), 2023);
        // The forwarding goes one way: the snap-in leads to the navigator, but the navigator does
        // not lead on to the viewer.
        QVERIFY(!Supports<IViewer>(navigator));
    }

    void load()
    {
        OPEN_TEST_DATABASE(db);
        DB_VERIFY(ensureSchema(db.connection()));
        // Stored before the package starts, so the first successful Load has a known format to
        // find.
        DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{d}{d}/dd"));
        start();
        SeamScope seam;
        TDialogSeam::SetMessageAnswer(mrOk);
        auto console = std::make_shared<TestConsole>();
        const auto viewer = Supports<IViewer>(snapinFor(console));

        // No Security module: the error, once per call, and no options.
        viewer->Load(nullptr);
        viewer->Load(nullptr);
        QCOMPARE(TDialogSeam::Messages().size(), 2);
        QCOMPARE(TDialogSeam::Messages().first().text, QString("Modul \"Bezbednost\" nije učitan."));
        QCOMPARE(TDialogSeam::Messages().first().type, mtError);
        QVERIFY(!ReceptionDM->ZConnection());
        QVERIFY(ReceptionDM->DocNumFmt().isEmpty());

        // No connection yet: the Security module's, connected, and the options read.
        auto security = std::make_shared<TestSecurityModule>(&db.connection());
        console->modules << security;
        // Closed on purpose, so that the connected state checked below can only come from Load
        // going through the Security module.
        db->Disconnect();
        viewer->Load(nullptr);
        QCOMPARE(ReceptionDM->ZConnection(), &db.connection());
        QCOMPARE(security->connects, 1);
        QVERIFY(db->Connected());
        QCOMPARE(ReceptionDM->DocNumFmt(), QString("{d}{d}/dd"));

        // Connected: nothing is asked and nothing read again.
        DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{m}/mm"));
        // The counter is compared before and after Load, so an unchanged value means the console
        // was not even asked for a module.
        const int finds = console->findModuleCalls;
        viewer->Load(nullptr);
        QCOMPARE(console->findModuleCalls, finds);
        QCOMPARE(security->connects, 1);
        QCOMPARE(ReceptionDM->DocNumFmt(), QString("{d}{d}/dd"));

        // Present but dropped: reconnected through the Security module and read again.
        db->Disconnect();
        viewer->Load(nullptr);
        // The count goes from 1 to 2, and the format written during the previous step is picked up
        // only now.
        QCOMPARE(security->connects, 2);
        QCOMPARE(ReceptionDM->ZConnection(), &db.connection());
        QCOMPARE(ReceptionDM->DocNumFmt(), QString("{m}/mm"));
        // Still the two errors from the start: none of the later loads reported anything.
        QCOMPARE(TDialogSeam::Messages().size(), 2);
    }

    void loadKeepsAConnectionItDidNotGetFromTheSecurityModule()
    {
        start();
        TZConnection own, lent;
        own.setUrl(QStringLiteral("sqlite::memory:"));
        lent.setUrl(QStringLiteral("sqlite::memory:"));
        // Set before Load, so the data module already has a connection, though a closed one.
        ReceptionDM->SetZConnection(&own); // not connected
        auto console = std::make_shared<TestConsole>();
        auto security = std::make_shared<TestSecurityModule>(&lent);
        console->modules << security;
        const auto viewer = Supports<IViewer>(snapinFor(console));
        // Reading the options from a closed connection fails, and that reaches the host.
        QVERIFY_THROWS_EXCEPTION(EMError, viewer->Load(nullptr));
        QCOMPARE(ReceptionDM->ZConnection(), &own);
        // The Security module was still asked to connect once, but its connection did not replace
        // the one already set; own stays closed and reading the options from it throws.
        QCOMPARE(security->connects, 1);
    }

    void showSetsAndHideClearsTheActiveGrid()
    {
        TZConnection db;
        DB_VERIFY(openMemoryDatabase(db));
        start();
        SeamScope seam;
        auto console = std::make_shared<TestConsole>();
        console->modules << std::make_shared<TestSecurityModule>(&db);
        const auto snapin = snapinFor(console);
        const auto viewer = Supports<IViewer>(snapin);
        const auto navigator = Supports<INavigable>(snapin);
        viewer->Load(snapin);
        QVERIFY(!viewer->GetActionList()); // no frame yet
        viewer->Show();
        QPointer<QWidget> frame = viewer->GetFrame();
        QVERIFY(frame);
        QVERIFY(viewer->GetActionList());
        auto *grid = frame->findChild<TDBGrid *>(QStringLiteral("DBG"));
        QVERIFY(grid);
        QCOMPARE(console->GetActiveGrid(), grid);
        // Makes a foreign grid active, so the null check after Hide shows that the viewer clears
        // the active grid whichever one it is.
        TDBGrid other;
        console->SetActiveGrid(&other);
        viewer->Hide();
        QVERIFY(!console->GetActiveGrid());
        QVERIFY(frame->isHidden());

        QPointer<QWidget> panel = navigator->GetFrame();
        QVERIFY(panel);
        QCOMPARE(panel->metaObject()->className(), "TReceptionNavigatorForm");
        viewer->FreeFrame();
        navigator->FreeFrame();
        // Both frames must be gone as soon as FreeFrame returns, as no events are processed in
        // between.
        QVERIFY(!frame && !panel);
    }

    void optionsPage()
    {
        TZConnection db;
        DB_VERIFY(openMemoryDatabase(db));
        start();
        auto console = std::make_shared<TestConsole>();
        auto security = std::make_shared<TestSecurityModule>(&db);
        security->currentUser = TUserDesc{1, QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("Ilić"), TUserRole::Manager};
        console->modules << security;
        const auto tab = Supports<IOptionsTab>(snapinFor(console));
        QPointer<QWidget> frame = tab->CreateFrame();
        QVERIFY(frame);
        // The page handed to the host is the same object that the global OptionTab points to, seen
        // as a plain QWidget.
        QCOMPARE(frame.data(), static_cast<QWidget *>(OptionTab));
        // The page comes without a parent, so no parent widget will delete it; DestroyFrame below
        // is what ends its life.
        QVERIFY(!frame->parent());
        // Making the page loaded the viewer: the data module now works on the lent connection.
        QCOMPARE(ReceptionDM->ZConnection(), &db);
        QVERIFY(tab->CheckValues());
        tab->Update();
        tab->DestroyFrame();
        // The page is deleted at once, not through a later event, and the global is cleared with
        // it, so it does not dangle.
        QVERIFY(!frame);
        QVERIFY(!OptionTab);
    }
};

MORVANE_UI_TEST_MAIN(TstPackage)
#include "tst_package.moc"
