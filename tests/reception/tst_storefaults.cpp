// The document editor when the store fails for real: a MariaDB server killed (SIGKILL) and
// started again between a booking's last statement and its COMMIT, a frozen server (SIGSTOP),
// a SQLite file on a full disk and on a read-only mount. The screen shows only what the
// database holds: a refused Apply keeps the row in its editing state, with what the clerk
// typed and no key, and the next store on the same connection object works.
//
// Each fault is one the database meets: the server ones run on MariaDB (a server of the test's
// own), the file ones on SQLite on a small tmpfs, which the test mounts itself (it needs root;
// without it the SQLite cases skip and say so).

#include "data/ReceptionSchema.h"
#include "Clock.h"
#include "FaultServer.h"
#include "MErrors.h"
#include "ReceptionFixture.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QDateTime kNow(QDate(2026, 3, 11), QTime(9, 30));

TZQuery &documents()
{
    return *ReceptionDM->ReceptionDocumentZQ;
}

TZQuery &rooms()
{
    return *ReceptionDM->ReceptionDocumentItemZQ;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A 3 MiB tmpfs on a folder of the test's own, and what fills it; unmounted at the end.
class SmallDisk {
public:
    SmallDisk()
    {
        m_mounted = m_dir.isValid() && run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=3m", "tmpfs", m_dir.path()});
    }
    ~SmallDisk()
    {
        if (!m_readOnly.isEmpty())
            run(QStringLiteral("umount"), {"-l", m_readOnly});
        if (m_mounted)
            run(QStringLiteral("umount"), {"-l", m_dir.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Takes every byte left.
    bool fill()
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }
    void free() { QFile::remove(path(QStringLiteral("filler"))); }
    // The same files seen through a read-only mount; empty when it cannot be made.
    QString readOnlyView()
    {
        const QString target = m_view.path();
        if (!run(QStringLiteral("mount"), {"--bind", m_dir.path(), target}))
            return {};
        m_readOnly = target;
        if (!run(QStringLiteral("mount"), {"-o", "remount,bind,ro", target}))
            return {};
        return target;
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_view;
    QString m_readOnly;
    bool m_mounted = false;
};

// A started data module on a connection of the test's, with a guest and room 12, the list of
// every document open, message boxes answered and recorded.
struct Desk {
    ReceptionFixture fx;
    SeamScope seam;
    qint64 guest;
    qint64 room12;

    explicit Desk(TZConnection &db) : fx(db)
    {
        SetNow(kNow);
        guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
        room12 = fx.addRoom(QStringLiteral("12"));
        TDialogSeam::SetMessageAnswer([](const TMessageRequest &r) { return r.type == mtConfirmation ? int(mrYes) : int(mrOk); });
        documents().Close();
        documents().SetSQL(fx.dm().ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid > 0")));
        documents().Open();
    }
    ~Desk()
    {
        SetNow({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TReceptionDetailForm> show()
    {
        auto form = std::make_unique<TReceptionDetailForm>(nullptr);
        if (!showActive(*form))
            qWarning("the editor did not become the active window");
        return form;
    }
    // The editor on a new reservation of the list, as after "Dodaj", with the guest and a comment.
    std::unique_ptr<TReceptionDetailForm> add(const QString &comment)
    {
        documents().Append();
        fx.dm().ReceptionDocumentZQreceptiondocumenttype->SetValue(QStringLiteral("R"));
        auto form = show();
        fx.dm().ReceptionDocumentZQreceptionvisitorid->SetValue(guest);
        fx.dm().ReceptionDocumentZQcomment->SetValue(comment);
        return form;
    }
    // The editor on a stored document of the list, its comment changed.
    std::unique_ptr<TReceptionDetailForm> edit(qint64 document, const QString &comment)
    {
        if (!documents().Locate(QStringLiteral("receptiondocumentid"), document))
            qWarning("no document %lld in the list", document);
        auto form = show();
        documents().Edit();
        fx.dm().ReceptionDocumentZQcomment->SetValue(comment);
        return form;
    }

    QList<TMessageRequest> errors() const
    {
        QList<TMessageRequest> out;
        for (const TMessageRequest &r : TDialogSeam::Messages())
            if (r.type == mtError)
                out << r;
        return out;
    }
    // key|comment of every stored document, by key
    QString stored()
    {
        return queryRowsText(fx.db, QStringLiteral("SELECT receptiondocumentid, comment FROM receptiondocument ORDER BY 1"));
    }
    // The same, as the list shows it; a row being inserted or edited shows what is typed.
    QString shown()
    {
        QMap<qint64, QString> rows;
        const int key = fx.dm().ReceptionDocumentZQreceptiondocumentid->Index();
        const int comment = fx.dm().ReceptionDocumentZQcomment->Index();
        for (int i = 0; i < documents().RecordCount(); ++i)
            rows.insert(documents().rowValue(i, key).toLongLong(), documents().rowValue(i, comment).toString());
        QString out;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            out += QStringLiteral("%1|%2\n").arg(it.key()).arg(it.value());
        return out;
    }
};

// The room picker answers with the room of this number.
void pickRoom(const QString &number)
{
    TDialogSeam::SetModalHook([number](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form || !ReceptionDM->ReceptionRoomZQ->Locate(QStringLiteral("number"), number)) {
            dialog->reject();
            return;
        }
        form->OKButton->click();
    });
}

QString stateText(TDataSetState s)
{
    return dataSetStateName(s);
}

} // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void crashBeforeCommitKeepsTheEditorsRow_data();
    void crashBeforeCommitKeepsTheEditorsRow();
    void serverAwayWhileTheEditorOpens();
    void frozenServerIsAMessageWithinTheTimeout();
    void fullDiskRefusesTheApplyAndLeavesNoGhost();
    void readOnlyFileIsNamed();

private:
    void requireServer();
    std::unique_ptr<TZConnection> freshServerDesk(int statementTimeout = TZConnection::kDefaultStatementTimeout);

    FaultServer m_server{QStringLiteral("morvane_storefaults")};
    QString m_serverProblem;
};

void TestStoreFaults::initTestCase()
{
    RegisterReceptionSchema();
    m_serverProblem = m_server.start();
}

void TestStoreFaults::requireServer()
{
    if (m_serverProblem.isEmpty())
        return;
    if (FaultServer::mustFail())
        QFAIL(qPrintable(m_serverProblem));
    QSKIP(qPrintable(m_serverProblem));
}

std::unique_ptr<TZConnection> TestStoreFaults::freshServerDesk(int statementTimeout)
{
    auto admin = m_server.openDesk();
    admin->exec("DROP TABLE IF EXISTS receptionroomlock, receptionnumberperiodlock, receptionroomprice, receptionroomattribute, receptionlongeststay, "
                "receptiondocumentitem, receptiondocument, receptionroom, receptionvisitor, settings, user");
    return m_server.openDesk(statementTimeout);
}

void TestStoreFaults::crashBeforeCommitKeepsTheEditorsRow_data()
{
    QTest::addColumn<bool>("newDocument"); // else a room added to a stored one
    QTest::addColumn<bool>("forRoom");     // a new reservation stored with its room, as the finder begins one
    QTest::newRow("new document") << true << false;
    QTest::newRow("new reservation for a room") << true << true;
    QTest::newRow("room added") << false << false;
}

void TestStoreFaults::crashBeforeCommitKeepsTheEditorsRow()
{
    QFETCH(bool, newDocument);
    QFETCH(bool, forRoom);
    requireServer();
    auto db = freshServerDesk();
    Desk desk(*db);
    std::unique_ptr<TReceptionDetailForm> form;
    qint64 document = 0;
    if (newDocument) {
        form = desk.add(QStringLiteral("prvi"));
        if (forRoom)
            form->AddRoomWhenStored(qint32(desk.room12), QStringLiteral("12"));
    } else {
        document = desk.fx.addDocument("R", "001/26", kNow, kNow.addDays(2), {}, desk.guest);
        documents().Close();
        documents().Open();
        form = desk.edit(document, QStringLiteral("prvi"));
        form->ApplyButton->click();
        QCOMPARE(desk.errors().size(), 0);
        pickRoom(QStringLiteral("12"));
    }
    // The last statement of the booking is through; the server dies and is back before COMMIT.
    TZQuery &posted = newDocument && !forRoom ? documents() : rooms();
    bool crashed = false;
    posted.AfterPost = [&](TDataSet &) { crashed = m_server.control(QStringLiteral("crash")); };
    auto unhook = qScopeGuard([&] { posted.AfterPost = nullptr; });
    (newDocument ? form->ApplyButton : form->AddRoomButton)->click();
    unhook.dismiss();
    posted.AfterPost = nullptr;
    QVERIFY(crashed);

    QCOMPARE(desk.errors().size(), 1);
    QVERIFY2(desk.errors().at(0).text.startsWith(QStringLiteral("Server baze nije dostupan")), qPrintable(desk.errors().at(0).text));
    auto fresh = m_server.openDesk();
    if (newDocument) {
        QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Insert));
        QVERIFY(desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->IsNull());
        QCOMPARE(desk.fx.dm().ReceptionDocumentZQcomment->AsString(), QStringLiteral("prvi"));
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 0);
        QCOMPARE(documents().RecordCount(), 0);
        QCOMPARE(rooms().RecordCount(), 0); // the room row begun for it goes with it
        QCOMPARE(stateText(rooms().State()), stateText(TDataSetState::Browse));
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 0);
    } else {
        QCOMPARE(rooms().RecordCount(), 0);
        QCOMPARE(stateText(rooms().State()), stateText(TDataSetState::Browse));
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM receptiondocumentitem").toInt(), 0);
    }

    // The same desk, the same connection object: the next booking reconnects and stores.
    (newDocument ? form->ApplyButton : form->AddRoomButton)->click();
    QCOMPARE(desk.errors().size(), 1);
    if (newDocument) {
        QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Browse));
        document = desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
        QCOMPARE(desk.stored(), QStringLiteral("%1|prvi\n").arg(document));
        QCOMPARE(desk.shown(), desk.stored());
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ? AND receptionroomid = ?",
                               {document, desk.room12})
                     .toInt(),
                 forRoom ? 1 : 0);
        QCOMPARE(rooms().RecordCount(), forRoom ? 1 : 0);
    } else {
        QCOMPARE(rooms().RecordCount(), 1);
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ? AND receptionroomid = ?",
                               {document, desk.room12})
                     .toInt(),
                 1);
    }
}

// The editor opens a new document while the server is down: one message, no rooms of the
// document opened before, and the Apply once it is back numbers and stores the document.
void TestStoreFaults::serverAwayWhileTheEditorOpens()
{
    requireServer();
    auto db = freshServerDesk();
    Desk desk(*db);
    const qint64 before = desk.fx.addDocument("R", "001/26", kNow, kNow.addDays(2), {desk.room12}, desk.guest);
    documents().Close();
    documents().Open();
    desk.edit(before, QStringLiteral("prvi")).reset(); // its room is what the editor read last
    documents().Cancel();
    QCOMPARE(rooms().RecordCount(), 1);

    documents().Append();
    desk.fx.dm().ReceptionDocumentZQreceptiondocumenttype->SetValue(QStringLiteral("R"));
    desk.fx.dm().ReceptionDocumentZQreceptionvisitorid->SetValue(desk.guest);
    desk.fx.dm().ReceptionDocumentZQcomment->SetValue(QStringLiteral("drugi"));
    QVERIFY(m_server.control(QStringLiteral("stop")));
    auto form = desk.show();
    QCOMPARE(desk.errors().size(), 1);
    QVERIFY2(desk.errors().at(0).text.startsWith(QStringLiteral("Server baze nije dostupan")), qPrintable(desk.errors().at(0).text));
    QCOMPARE(rooms().RecordCount(), 0);
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQnumber->AsString(), QString());

    QVERIFY(m_server.control(QStringLiteral("start"), {QStringLiteral("morvane_storefaults")}));
    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 1);
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Browse));
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQnumber->AsString(), QStringLiteral("002/26"));
    const qint64 added = desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    QCOMPARE(desk.stored(), QStringLiteral("%1|note 001/26\n%2|drugi\n").arg(before).arg(added));
    QCOMPARE(rooms().RecordCount(), 0);
}

// SIGSTOP: the server keeps the session open and answers nothing.
void TestStoreFaults::frozenServerIsAMessageWithinTheTimeout()
{
    requireServer();
    const int timeout = 2;
    auto db = freshServerDesk(timeout);
    Desk desk(*db);
    auto form = desk.add(QStringLiteral("prvi"));
    QVERIFY(m_server.control(QStringLiteral("freeze")));
    auto thaw = qScopeGuard([&] { m_server.control(QStringLiteral("thaw")); });
    QElapsedTimer clock;
    clock.start();
    form->ApplyButton->click();
    const qint64 waited = clock.elapsed();
    qInfo("frozen server: the clerk was told after %lld ms (statement timeout %d s)", waited, timeout);
    QVERIFY2(waited <= (timeout + 1) * 1000, qPrintable(QString::number(waited)));
    QCOMPARE(desk.errors().size(), 1);
    QVERIFY2(desk.errors().at(0).text.startsWith(QStringLiteral("Server baze nije dostupan")), qPrintable(desk.errors().at(0).text));
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Insert));
    QThread::msleep(1000); // frozen for longer than the timeout
    thaw.dismiss();
    QVERIFY(m_server.control(QStringLiteral("thaw")));

    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 1);
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Browse));
    QCOMPARE(desk.stored(), QStringLiteral("%1|prvi\n").arg(desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt()));
}

// The WAL cannot grow, so SQLite refuses the COMMIT after the insert and its key went through.
void TestStoreFaults::fullDiskRefusesTheApplyAndLeavesNoGhost()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("cannot mount a 3 MiB tmpfs here (mount -t tmpfs needs root): the full disk is not tried");
    const QString file = disk.path(QStringLiteral("reception.db"));
    TZConnection db;
    db.setUrl(QStringLiteral("sqlite://") + file);
    DB_VERIFY(db.Connect());
    Desk desk(db);
    auto form = desk.add(QStringLiteral("prvi"));
    form->ApplyButton->click();
    const qint64 first = desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    QVERIFY(first > 0);
    form.reset();

    // A new document, refused at COMMIT
    form = desk.add(QStringLiteral("drugi"));
    QVERIFY(disk.fill());
    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 1);
    const TMessageRequest refusal = desk.errors().at(0);
    QVERIFY2(refusal.text.contains(QStringLiteral("Disk je pun")) && refusal.text.contains(file), qPrintable(refusal.text));
    QVERIFY2(refusal.details.contains(QStringLiteral("database or disk is full")), qPrintable(refusal.details));
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Insert));
    QVERIFY(desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->IsNull()); // no key read back
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQcomment->AsString(), QStringLiteral("drugi"));
    QCOMPARE(documents().RecordCount(), 1);

    // Room again: the same document is stored, as a row of its own.
    disk.free();
    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 1);
    const qint64 second = desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    QVERIFY(second > 0 && second != first);
    QCOMPARE(desk.stored(), QStringLiteral("%1|prvi\n%2|drugi\n").arg(first).arg(second));
    QCOMPARE(desk.shown(), desk.stored());
    form.reset();

    // An edit refused at COMMIT keeps what was typed; stored later it changes only its own row.
    form = desk.edit(second, QStringLiteral("drugi, izmenjen"));
    QVERIFY(disk.fill());
    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 2);
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Edit));
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQcomment->AsString(), QStringLiteral("drugi, izmenjen"));
    QCOMPARE(desk.stored(), QStringLiteral("%1|prvi\n%2|drugi\n").arg(first).arg(second));
    disk.free();
    form->ApplyButton->click();
    QCOMPARE(desk.errors().size(), 2);
    QCOMPARE(desk.stored(), QStringLiteral("%1|prvi\n%2|drugi, izmenjen\n").arg(first).arg(second));
    QCOMPARE(desk.shown(), desk.stored());
}

// A second desk that sees the file through a read-only mount.
void TestStoreFaults::readOnlyFileIsNamed()
{
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("cannot mount a tmpfs here (mount needs root): the read-only file is not tried");
    TZConnection writer;
    writer.setUrl(QStringLiteral("sqlite://") + disk.path(QStringLiteral("reception.db")));
    DB_VERIFY(writer.Connect());
    DB_VERIFY(ensureSchema(writer));
    const QString view = disk.readOnlyView();
    if (view.isEmpty())
        QSKIP("cannot make a read-only bind mount here: the read-only file is not tried");
    const QString file = QDir(view).filePath(QStringLiteral("reception.db"));
    TZConnection reader;
    reader.setUrl(QStringLiteral("sqlite://") + file);
    DB_VERIFY(reader.Connect());
    TZQuery list;
    DB_VERIFY(appendRoom(list, reader, 1, "101"));
    try {
        list.Post();
        QFAIL("a read-only file took the row");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.kind(), EDatabaseError::Kind::ReadOnly);
        QVERIFY2(e.message().contains(file) && e.message().contains(QStringLiteral("ne može da se upiše")), qPrintable(e.message()));
        QVERIFY2(e.details().contains(QStringLiteral("readonly")), qPrintable(e.details()));
    }
    QCOMPARE(stateText(list.State()), stateText(TDataSetState::Insert));
    QVERIFY(list.FieldByName("receptionroomid").IsNull());
    QCOMPARE(writer.scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 0);
}

MORVANE_UI_TEST_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
