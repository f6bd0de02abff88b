// The key/value list: rows by key with their captions, the three editors typed into for real,
// the pick list, the ellipsis button, and the key hook seeing each key once.

#include "MErrors.h"
#include "TValueListEditor.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Search fields as a guest search sets them up.
struct GuestSearch {
    // window has to come before vle: members are initialized in this order, and vle takes &window
    // as its parent. As a child widget the list is deleted with the window, so nothing here
    // deletes it.
    QWidget window;
    TValueListEditor *vle = new TValueListEditor(&window);

    // The rows land at 0, 1 and 2 in the order they are inserted, and the tests count on these
    // numbers. The window is not shown here: a test that types calls showActive first.
    GuestSearch()
    {
        window.resize(400, 300);
        vle->resize(400, 300);
        vle->InsertRow(QStringLiteral("lastname"), QString());
        vle->InsertRow(QStringLiteral("country"), QString());
        vle->InsertRow(QStringLiteral("document"), QString());
        vle->ItemProps(QStringLiteral("lastname")).KeyDesc = QStringLiteral("Prezime");
        vle->ItemProps(QStringLiteral("country")).KeyDesc = QStringLiteral("Država");
        vle->ItemProps(QStringLiteral("country")).PickList = {QStringLiteral("Srbija"), QStringLiteral("Hrvatska"),
                                                               QStringLiteral("Slovenija")};
        vle->ItemProps(QStringLiteral("document")).KeyDesc = QStringLiteral("Isprava");
        vle->ItemProps(QStringLiteral("document")).EditStyle = esEllipsis;
    }

    // Makes the row current with its editor open; what has the focus then.
    QWidget *edit(const QString &key)
    {
        // Making the row current can already open its editor, so edit() is called only when none
        // is open. The focus widget is returned instead of an editor looked up by type, so a
        // test's keys go where a user's would. It is null when no window of the application is
        // active.
        vle->SetRow(vle->FindRow(key));
        if (!vle->EditorOpen())
            vle->edit(vle->currentIndex());
        return QApplication::focusWidget();
    }
};

QString caption(TValueListEditor &vle, int row)
{
    return vle.model()->index(row, 0).data().toString();
}

} // namespace

class TestValueListEditor : public QObject {
    Q_OBJECT
private slots:
    void rowsAreFoundByKeyAndShowTheirCaption();
    void typedValueReachesTheRow_data();
    void typedValueReachesTheRow();
    void pickListOffersItsItemsAndStillTakesTypedText();
    void pickListKeepsExactlyWhatIsTyped_data();
    void pickListKeepsExactlyWhatIsTyped();
    void ellipsisButtonRunsTheHandlerWhichCanSetTheValue();
    void keyHookSeesEachKeyOnceAndCanConsumeIt_data();
    void keyHookSeesEachKeyOnceAndCanConsumeIt();
};

void TestValueListEditor::rowsAreFoundByKeyAndShowTheirCaption()
{
    GuestSearch s;
    TValueListEditor &vle = *s.vle;
    QCOMPARE(vle.RowCount(), 3);
    QCOMPARE(vle.Keys(1), QStringLiteral("country"));
    // A row past the end gives an empty key, not an exception.
    QCOMPARE(vle.Keys(5), QString());
    QCOMPARE(vle.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ključ"));
    QCOMPARE(vle.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vrednost"));

    // KeyDesc was assigned through a reference, with no later call that tells the list, so the
    // caption is polled until it shows instead of being compared once.
    QTRY_COMPARE(caption(vle, 0), QStringLiteral("Prezime"));
    vle.InsertRow(QStringLiteral("firstname"), QStringLiteral("Ana"));
    QCOMPARE(caption(vle, 3), QStringLiteral("firstname")); // no caption: the key
    QVERIFY(!(vle.model()->flags(vle.model()->index(0, 0)) & Qt::ItemIsEditable));

    vle.SetValues(QStringLiteral("Lastname"), QStringLiteral("Petrović")); // keys in any case
    vle.SetValues(QStringLiteral("room"), QStringLiteral("101"));          // a new key is a new row
    // "Lastname" found row 0, so only firstname (row 3) and room (row 4) are new, which makes the
    // 5 rows counted below.
    QCOMPARE(vle.Values(QStringLiteral("lastname")), QStringLiteral("Petrović"));
    QCOMPARE(vle.Values(QStringLiteral("room")), QStringLiteral("101"));
    QCOMPARE(vle.Values(QStringLiteral("missing")), QString());
    QCOMPARE(vle.InsertRow(QStringLiteral("room"), QStringLiteral("102")), 4); // same key, same row
    QCOMPARE(vle.RowCount(), 5);
    // ItemProps returns a reference, so it needs a real row and throws for an unknown key, where
    // Values just gave an empty string.
    QVERIFY_THROWS_EXCEPTION(EMError, vle.ItemProps(QStringLiteral("missing")));

    // References handed out earlier survive rows added since.
    TItemProp &room = vle.ItemProps(QStringLiteral("room"));
    // Fifty more rows would make a contiguous store of items reallocate and leave room dangling.
    // The caption of row 4 then shows that the write still reached the real row.
    for (int i = 0; i < 50; ++i)
        vle.InsertRow(QStringLiteral("extra%1").arg(i), QString());
    room.KeyDesc = QStringLiteral("Soba");
    QTRY_COMPARE(caption(vle, 4), QStringLiteral("Soba"));

    vle.SetRow(2);
    QCOMPARE(vle.Row(), 2);
    QCOMPARE(vle.currentIndex().column(), 1);
    // The list has to move the current cell from column 0 to column 1, since a caption cannot be
    // edited.
    vle.setCurrentIndex(vle.model()->index(0, 0)); // a click on a caption
    QCOMPARE(vle.Row(), 0);
    QCOMPARE(vle.currentIndex().column(), 1);
}

void TestValueListEditor::typedValueReachesTheRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("editor");
    QTest::newRow("simple") << QStringLiteral("lastname") << QStringLiteral("QLineEdit");
    QTest::newRow("pick list") << QStringLiteral("country") << QStringLiteral("QComboBox");
    QTest::newRow("ellipsis") << QStringLiteral("document") << QStringLiteral("QLineEdit");
}

void TestValueListEditor::typedValueReachesTheRow()
{
    QFETCH(QString, key);
    QFETCH(QString, editor);
    GuestSearch s;
    QVERIFY(showActive(s.window));
    QWidget *focus = s.edit(key); // a combo has the focus for its line edit
    QVERIFY(focus);
    QCOMPARE(focus->metaObject()->className(), editor.toLatin1());

    // After "Ma" the cursor is at 2, Left moves it to 1 and "r" goes in there: "Mra". An editor
    // that put the cursor back at the end would give "Mar".
    QTest::keyClicks(focus, QStringLiteral("Ma"));
    QTest::keyClick(focus, Qt::Key_Left);
    QTest::keyClicks(focus, QStringLiteral("r")); // typed where the cursor is, not at the end
    QTest::keyClick(focus, Qt::Key_Return);

    QTRY_COMPARE(s.vle->Values(key), QStringLiteral("Mra"));
}

void TestValueListEditor::pickListOffersItsItemsAndStillTakesTypedText()
{
    GuestSearch s;
    QVERIFY(showActive(s.window));
    s.edit(QStringLiteral("country"));
    auto *combo = s.vle->findChild<QComboBox *>(QStringLiteral("PickListEditor"));
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, s.vle->ItemProps(QStringLiteral("country")).PickList);

    // setCurrentIndex from code does not emit activated, so the test emits it. The value is
    // compared at once, without Enter: a pick has to reach the row by itself.
    combo->setCurrentIndex(1);
    emit combo->activated(1); // as a pick from the drop-down
    QCOMPARE(s.vle->Values(QStringLiteral("country")), QStringLiteral("Hrvatska"));

    s.vle->SetValues(QStringLiteral("country"), QStringLiteral("Crna Gora")); // not in the list
    // The open editor must follow a value set from code, or the Enter below would write "Hrvatska"
    // back over it.
    QCOMPARE(combo->currentText(), QStringLiteral("Crna Gora"));
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_VERIFY(!s.vle->EditorOpen());
    QCOMPARE(s.vle->Values(QStringLiteral("country")), QStringLiteral("Crna Gora"));
}

void TestValueListEditor::pickListKeepsExactlyWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    // An editable QComboBox by default completes inline and ignores case, so "S" or "Hrv" would
    // grow into a stored value and "srbija" could take the stored spelling. Each row fails if such
    // completion still acts when Enter commits.
    QTest::newRow("a letter that begins stored values") << "S";
    QTest::newRow("the beginning of one stored value") << "Hrv";
    QTest::newRow("a stored value in other letters' case") << "srbija";
}

void TestValueListEditor::pickListKeepsExactlyWhatIsTyped()
{
    QFETCH(QString, typed);
    GuestSearch s;
    QVERIFY(showActive(s.window));
    QWidget *editor = s.edit(QStringLiteral("country"));
    QVERIFY(editor);
    // The focus widget is asked for again at each key, in case a key moves the focus. toLatin1
    // limits the typed values to Latin-1 characters.
    for (const QChar c : typed)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!s.vle->EditorOpen());
    QCOMPARE(s.vle->Values(QStringLiteral("country")), typed);
}

void TestValueListEditor::ellipsisButtonRunsTheHandlerWhichCanSetTheValue()
{
    ErrorCollector errors;
    GuestSearch s;
    QVERIFY(showActive(s.window));
    QStringList seen;
    // The handler reads before it writes, so seen tells whether the typed text had reached the row
    // by the time of the click.
    s.vle->OnEditButtonClick = [&] {
        seen << s.vle->Keys(s.vle->Row()) + QLatin1Char('=') + s.vle->Values(QStringLiteral("document"));
        s.vle->SetValues(QStringLiteral("document"), QStringLiteral("Pasoš 123"));
    };
    QWidget *focus = s.edit(QStringLiteral("document"));
    QTest::keyClicks(focus, QStringLiteral("Lic"));
    auto *button = focus->findChild<QToolButton *>();
    QVERIFY(button);

    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(seen, QStringList{QStringLiteral("document=Lic")}); // the handler sees what is typed
    QCOMPARE(qobject_cast<QLineEdit *>(focus)->text(), QStringLiteral("Pasoš 123"));
    QTest::keyClick(focus, Qt::Key_Return); // closing the editor does not bring back "Lic"
    QTRY_VERIFY(!s.vle->EditorOpen());
    QCOMPARE(s.vle->Values(QStringLiteral("document")), QStringLiteral("Pasoš 123"));

    // An exception must not travel through Qt's event handling, so its text is expected in
    // errors.messages. That this is the only message also shows that the first click raised none.
    s.vle->OnEditButtonClick = [] { throw EMError(QStringLiteral("Čitač isprava nije priključen.")); };
    focus = s.edit(QStringLiteral("document"));
    QTest::mouseClick(focus->findChild<QToolButton *>(), Qt::LeftButton);
    QCOMPARE(errors.messages, QStringList{QStringLiteral("Čitač isprava nije priključen.")});
}

void TestValueListEditor::keyHookSeesEachKeyOnceAndCanConsumeIt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("simple editor") << QStringLiteral("lastname") << true;
    QTest::newRow("pick list editor") << QStringLiteral("country") << true;
    QTest::newRow("ellipsis editor") << QStringLiteral("document") << true;
    QTest::newRow("no editor: the key opens one") << QStringLiteral("lastname") << false;
}

void TestValueListEditor::keyHookSeesEachKeyOnceAndCanConsumeIt()
{
    QFETCH(QString, key);
    QFETCH(bool, editorOpen);
    GuestSearch s;
    QVERIFY(showActive(s.window));
    QList<int> keys;
    QString valueAtEnter;
    // k is a reference, and setting it to 0 consumes the key. The value is read inside the hook,
    // so it shows what the row holds at that moment and not after Enter has done its work.
    s.vle->OnKeyDown = [&](int &k, Qt::KeyboardModifiers) {
        keys << k;
        if (k == Qt::Key_Return) {
            valueAtEnter = s.vle->Values(key);
            k = 0;
        }
    };
    QWidget *target = s.edit(key);
    if (!editorOpen) {
        QTest::keyClick(target, Qt::Key_Escape); // closes the editor the row opened
        QVERIFY(!s.vle->EditorOpen());
        // Drops whatever the hook recorded while the editor was being closed, so that keys holds
        // just the three typed below.
        keys.clear();
        target = s.vle;
    }

    // The character overload sends the text "A", while Qt::Key_B without Shift sends "b", hence
    // the expected "Ab". With no editor open, the "A" must both open one and become its first
    // letter.
    QTest::keyClick(target, 'A');
    target = QApplication::focusWidget(); // the editor, opened by the key if need be
    QTest::keyClick(target, Qt::Key_B);
    QTest::keyClick(target, Qt::Key_Return);

    // A key the editor does not accept travels on to its parent, so a hook reached from both would
    // list it twice. Comparing the whole list rules that out.
    QCOMPARE(keys, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Return}));
    QCOMPARE(valueAtEnter, QStringLiteral("Ab")); // in the row before the hook ran
    // Gives a close of the editor that was merely queued its chance to run before the check.
    QCoreApplication::processEvents();
    QVERIFY(s.vle->EditorOpen()); // the consumed Enter closed nothing
}

MORVANE_UI_TEST_MAIN(TestValueListEditor)
#include "tst_valuelisteditor.moc"
