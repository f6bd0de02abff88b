// What each role may do in the module, on SQLite and MariaDB: the catalogues' delete buttons
// and the options action are disabled for a role below menadžer, and the code behind them
// refuses it too (a shortcut, a script), with the row kept and the refusal logged. The role
// comes from the Security module; without a logged-in user nothing of it is allowed.

#include "LogCollector.h"
#include "MErrors.h"
#include "ReceptionFixture.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"
#include "UserRoles.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "snapin/ReceptionSnapin.h"
#include "TActionList.h"
#include "TDBNavigator.h"

#include <QToolButton>
#include <QtTest>

namespace {

const QString kNeedsManager = QStringLiteral("Nemate pravo na ovu radnju: potrebna je uloga \"menadžer\".");

// A started data module whose user holds role (-1: nobody logged in), and no error box.
struct Desk {
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;
    Desk(TZConnection &db, int role) : fx(db)
    {
        if (role < 0)
            fx.security->currentUser.reset();
        else
            fx.security->currentUser->Role = TUserRole(role);
    }
};

QString deleteRefusal(TDataSet &rows)
{
    try {
        rows.Delete();
    } catch (const EMError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestRoles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }

    void roles_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("recepcioner") << int(TUserRole::Receptionist) << false;
        QTest::newRow("menadžer") << int(TUserRole::Manager) << true;
        QTest::newRow("administrator") << int(TUserRole::Administrator) << true;
        QTest::newRow("nobody logged in") << -1 << false;
    }

    void catalogueDeletes_data() { roles_data(); }
    void catalogueDeletes()
    {
        QFETCH(int, role);
        QFETCH(bool, allowed);
        OPEN_TEST_DATABASE(db);
        Desk desk(db.connection(), role);
        ReceptionFixture &fx = desk.fx;
        const qint64 room = fx.addRoom(QStringLiteral("12"));
        fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
        db->exec(QStringLiteral("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                                "VALUES (?, 'Pogled', 'more')"),
                 {room});
        LogCollector log;
        TDialogSeam::SetMessageAnswer(mrYes); // a room's delete asks first

        TReceptionRoomForm roomForm(nullptr);
        TReceptionVisitorForm visitorForm(nullptr);
        TReceptionRoomAttributeForm attributeForm(nullptr);
        TDataSet &rooms = *fx.dm().ReceptionRoomZQ;
        TDataSet &visitors = *fx.dm().ReceptionVisitorZQ;
        TDataSet &attributes = *fx.dm().ReceptionRoomAttributeZQ;
        for (TDataSet *rows : {&rooms, &visitors, &attributes})
            if (!rows->Active())
                rows->Open();
        QCOMPARE(attributes.RecordCount(), 1);

        struct Case {
            const char *name;
            TDBNavigator *navigator;
            TDataSet &rows;
            const char *table;
        };
        // Attributes first: a room still holding one is refused by the database.
        const Case cases[] = {
            {"attributes", attributeForm.ReceptionRoomAttributeDBN, attributes, "receptionroomattribute"},
            {"rooms", roomForm.ReceptionRoomDBN, rooms, "receptionroom"},
            {"visitors", visitorForm.ReceptionVisitorDBN, visitors, "receptionvisitor"},
        };
        for (const Case &c : cases)
            navigatorAndCode(c, allowed, db.connection());
        QCOMPARE(desk.errors.messages, QStringList());
        const QStringList refusals = log.lines("morvane.security");
        QCOMPARE(refusals.size(), allowed ? 0 : int(std::size(cases)));
        for (const QString &line : refusals)
            QCOMPARE(line, QStringLiteral("refused: the action needs the role menadžer"));
    }

    void options_data() { roles_data(); }
    void options()
    {
        QFETCH(int, role);
        QFETCH(bool, allowed);
        OPEN_TEST_DATABASE(db);
        Desk desk(db.connection(), role);
        TDialogSeam::SetMessageAnswer(mrOk);
        int shown = 0;
        TDialogSeam::SetModalHook([&shown](QDialog *dialog) {
            ++shown;
            dialog->reject();
        });

        TReceptionViewerForm list;
        list.ActionList->UpdateActions();
        QCOMPARE(list.ReceptionOptions->isEnabled(), allowed);
        // The code behind the action refuses as well, whoever calls it.
        QString refusal;
        try {
            list.ReceptionOptionsExecute();
        } catch (const EMError &e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, allowed ? QString() : kNeedsManager);
        QCOMPARE(shown, allowed ? 1 : 0);

        // The module's page of the host's options dialog.
        TReceptionSnapin snapin(desk.fx.console);
        TDialogSeam::Reset();
        TDialogSeam::SetMessageAnswer(mrOk);
        QCOMPARE(snapin.CheckValues(), allowed);
        QCOMPARE(TDialogSeam::Messages().size(), allowed ? 0 : 1);
        if (!allowed)
            QCOMPARE(TDialogSeam::Messages().first().text, kNeedsManager);
    }

private:
    void navigatorAndCode(const auto &c, bool allowed, TZConnection &db)
    {
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table));
        QVERIFY2(!c.rows.IsEmpty(), c.name);
        c.navigator->UpdateButtons();
        QVERIFY2(c.navigator->Button(nbDelete)->isEnabled() == allowed, c.name);
        QVERIFY2(c.navigator->Button(nbInsert)->isEnabled(), c.name); // adding stays the desk's work
        const int before = db.scalar(count).toInt();
        const QString refusal = deleteRefusal(c.rows);
        QCOMPARE(refusal, allowed ? QString() : kNeedsManager);
        QCOMPARE(db.scalar(count).toInt(), allowed ? before - 1 : before);
        QCOMPARE(c.rows.RecordCount(), allowed ? before - 1 : before);
    }
};

MORVANE_UI_TEST_MAIN(TestRoles)
#include "tst_roles.moc"
