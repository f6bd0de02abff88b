// The rooms catalogue and the room picker as the front desk uses them, on SQLite and MariaDB:
// what GetRoom hands back for each way of ending it, the rooms dataset keeping its row between
// forms, the attributes of the current room with pick lists from every room, printing through
// the console, one arrow key per wheel notch however many forms listen, and every form freeing
// itself when it closes.

#include "CommonStrings.h"
#include "GridSorter.h"
#include "ReceptionFixture.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

namespace {

const QString kWizard = QString::fromUtf8(_CMN_PRINT_WIZ_NAME);

// The rooms dataset of the data module behind the global ReceptionDM, so it may be called only
// while a Desk is alive. The tests read it to see which row and state the forms left behind.
TZQuery &rooms()
{
    return *ReceptionDM->ReceptionRoomZQ;
}

QString currentRoom()
{
    return ReceptionDM->ReceptionRoomZQnumber->AsString();
}

// A started data module with the given rooms, in that order, and no error box.
struct Desk {
    // Members are built in this order and destroyed in reverse, so the fixture exists before the
    // error collector and the seam and outlives them. The destructor's body runs before any of
    // them goes, which is why pending form deletions are carried out there.
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;
    QHash<QString, qint64> keys; // room number → key

    // The default rooms 11, 12 and 13 show as grid rows 0, 1 and 2, and the tests count on it:
    // clickRow(grid, 1) means room 12. An empty list gives an empty table.
    explicit Desk(TZConnection &db, const QStringList &numbers = {QStringLiteral("11"), QStringLiteral("12"),
                                                                   QStringLiteral("13")})
        : fx(db)
    {
        for (const QString &number : numbers)
            keys.insert(number, fx.addRoom(number));
    }
    // The room must be one this Desk made: for another number keys.value() gives 0, which is no
    // room's key.
    void addAttribute(const QString &room, const QString &name, const QString &value)
    {
        fx.db.exec(QStringLiteral("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                                  "VALUES (?, ?, ?)"),
                   {keys.value(room), name, value});
    }
    // Forms closed during the test are gone before the data module is.
    ~Desk() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Column 1 holds the room number in the rooms grid. The point is in viewport coordinates, which
// suits mouse events sent to the viewport, and the row must be in view for a click to land on it.
QPoint cellCenter(TDBGrid *grid, int row)
{
    return grid->visualRect(grid->Model()->index(row, 1)).center();
}

// A scroll area takes its mouse events on the viewport, so a click sent to the grid widget itself
// would not select a row.
void clickRow(TDBGrid *grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, row));
}

void doubleClickRow(TDBGrid *grid, int row)
{
    const QPoint at = cellCenter(grid, row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

void pressKey(QDialog *form, Qt::Key key)
{
    // Where the user's key goes: the focused control, which passes what it does not want on.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, key);
}

// Reads the display text from top to bottom in the order the model presents, so a test can check
// sorting as well as content. An empty grid gives an empty list.
QStringList shownValues(TDBGrid *grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid->Model()->rowCount(); ++row)
        values << grid->Model()->index(row, column).data().toString();
    return values;
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Counts the arrow key presses that reach a widget itself.
class ArrowCounter : public QObject {
public:
    // The filter sits on the widget itself, so a key counts when it is delivered to that widget,
    // whether it was typed or made from a wheel turn.
    explicit ArrowCounter(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~ArrowCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int presses = 0;

protected:
    // Returning false lets each event go on to the widget, so counting does not change what the
    // grid does with the key.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                ++presses;
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

// One notch as the window system delivers it: to the form's window, over the grid.
void wheelNotch(QDialog *form, TDBGrid *grid, int delta)
{
    // The event goes to the window, so the point must be in the form's coordinates. It is taken
    // from the middle of row 0, which must therefore exist.
    const QPointF local = grid->viewport()->mapTo(form, QPointF(cellCenter(grid, 0)));
    // Only the angle delta is set; the pixel delta stays null. Qt counts in eighths of a degree,
    // so 120 is one usual notch of 15 degrees.
    QWheelEvent wheel(local, form->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Marks the event as coming from the window system, as a real wheel's would. notify() then
    // hands it to the QWindow, from where Qt passes it to the widget below the point. The form
    // must be shown, or it has no window handle.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(form->windowHandle(), &wheel);
}

// Where a key typed into this window goes: its focused control.
QWidget *keysTo(QWidget *inWindow)
{
    // Asked again for each key, because the focus moves: the first character puts a cell editor in
    // front of the grid, and Tab or Enter can take it away again.
    QWidget *focus = inWindow->window()->focusWidget();
    return focus ? focus : inWindow;
}

// Key by key to the focused control: the first key opens a cell editor, which takes the rest.
void typeInto(QWidget *inWindow, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(keysTo(inWindow), c.toLatin1());
}

// Insert on the grid, then the floor and, when given, the number typed into their cells.
void typeNewRoom(TDBGrid *grid, const QString &floor, const QString &number)
{
    QTest::keyClick(grid, Qt::Key_Insert);
    // The position of the new row is taken from the model's cursor rather than assumed. Column 0
    // is the floor, and Tab then leads to the number in column 1.
    grid->setCurrentIndex(grid->Model()->index(grid->Model()->CursorRow(), 0));
    typeInto(grid, floor);
    // Without a number the row stays half filled, which the tests use for a row that the post
    // refuses.
    if (number.isEmpty())
        return;
    QTest::keyClick(keysTo(grid), Qt::Key_Tab);
    typeInto(grid, number);
}

// Closes a form as the clerk does: "c" the close button, "esc" Esc with the focus off the
// grid, "box" the window's close box.
void closeBy(QDialog *form, QPushButton *closeButton, const QString &how)
{
    // Anything other than "c" or "esc" counts as the close box, so a misspelt name would silently
    // test that way.
    if (how == "c") {
        QTest::mouseClick(closeButton, Qt::LeftButton);
    } else if (how == "esc") {
        closeButton->setFocus();
        QTest::keyClick(closeButton, Qt::Key_Escape);
    } else {
        clickCloseBox(form);
    }
}

// Text, kind and set of buttons must all agree, so a refusal or another message is not counted as
// the save question.
bool askedToSave(const TMessageRequest &request)
{
    return request.text == QString::fromUtf8(_CMN_SAVE_CHANGES_PROMT) && request.type == mtConfirmation
        && request.buttons == (mbYes | mbNo | mbCancel);
}

} // namespace

class TestRooms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestDatabase::addBackends(); }
    // Runs after each data row. The hooks capture locals of the test by reference, so a hook left
    // in place would work on dead variables in the next one.
    void cleanup() { TDialogSeam::Reset(); }

    void pickerEnds_data();
    void pickerEnds();
    void pickerOnAnEmptyTable();
    void pickerOpensOnTheRoomLastShown();
    void pickerTakesOnlyAStoredRoom_data();
    void pickerTakesOnlyAStoredRoom();
    void closingWithATypedRowAsks_data();
    void closingWithATypedRowAsks();
    void rowAppendedAndLeftAloneGoesWithTheForm();

    void catalogueForm();
    void roomsShowInNaturalOrder_data();
    void roomsShowInNaturalOrder();
    void catalogueDoubleClickOpensTheAttributes();
    void attributeFormOfTheCurrentRoom();
    void postedAttributeBelongsToTheCurrentRoom();
    void attributesOfARoomStillBeingTypedPostItFirst();
    void attributeCellsStoreWhatIsTyped_data();
    void attributeCellsStoreWhatIsTyped();

    void printing_data();
    void printing();
    void wheelNotchIsOneArrowKey_data();
    void wheelNotchIsOneArrowKey();
};

// ---------------------------------------------------------------- the picker

void TestRooms::pickerEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK button") << "ok" << true;
    QTest::newRow("double-click") << "double-click" << true;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("Enter on the grid") << "enter" << true;
    QTest::newRow("close box") << "box" << false;
    QTest::newRow("cancel button") << "cancel" << false;
}

// GetRoom blocks while its form is modal, so the hook plays the clerk from inside the call. It
// notes what it saw in seen, and the checks follow after GetRoom has returned.
void TestRooms::pickerEnds()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    struct {
        bool okShown = false;
        QString cancelCaption;
        bool leftOpen = false;
        QPointer<QDialog> form;
    } seen;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        seen.form = form;
        seen.okShown = form->OKButton->isVisible();
        seen.cancelCaption = form->CloseButton->text();
        clickRow(form->ReceptionRoomDBG, 1); // room 12, whether accepted or not
        if (how == "ok")
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        else if (how == "double-click")
            doubleClickRow(form->ReceptionRoomDBG, 1);
        else if (how == "esc")
            pressKey(form, Qt::Key_Escape);
        else if (how == "enter")
            pressKey(form, Qt::Key_Return);
        else if (how == "box")
            clickCloseBox(form);
        else
            QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        // If the chosen way did not close the form, that is noted and the form closed anyway, so
        // the test fails on a check instead of hanging.
        if (form->isVisible()) {
            seen.leftOpen = true;
            form->reject();
        }
    });
    // Values that no pick would produce: after a cancelled one they must be unchanged, although
    // the hook has moved the current row to room 12.
    qint32 key = -5;
    QString number = QStringLiteral("untouched");

    const bool result = GetRoom(key, number);
    // No event loop runs at this point, so deletions put off until later wait to be sent. Without
    // this line the form could still exist at the isNull() check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!seen.leftOpen);
    QVERIFY(seen.okShown);
    QCOMPARE(seen.cancelCaption, QString::fromUtf8(_CMN_CAPTION_CANCEL));
    QCOMPARE(result, accepted);
    QCOMPARE(key, accepted ? qint32(desk.keys.value("12")) : -5);
    QCOMPARE(number, accepted ? QString("12") : QString("untouched"));
    QVERIFY(seen.form.isNull());
    QVERIFY(rooms().Active()); // never closed by the forms
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::pickerOnAnEmptyTable()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection(), {});
    int formsShown = 0;
    bool openAfterOK = false;
    bool openAfterDoubleClick = false;
    bool openAfterAttributes = false;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        ++formsShown;
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form) {
            dialog->reject(); // an attribute form would be a fault; counted above
            return;
        }
        // With no room to hand back, OK, a double-click and the attribute button must each leave
        // the picker open. Esc then ends it, and GetRoom returns false.
        QTest::mouseClick(form->OKButton, Qt::LeftButton);
        openAfterOK = form->isVisible();
        // There is no row whose centre could be asked for, so a fixed point inside the viewport is
        // used.
        QTest::mouseDClick(form->ReceptionRoomDBG->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        openAfterDoubleClick = form->isVisible();
        QTest::mouseClick(form->AttributeButton, Qt::LeftButton);
        openAfterAttributes = form->isVisible();
        pressKey(form, Qt::Key_Escape);
    });
    qint32 key = -5;
    QString number = QStringLiteral("untouched");

    QVERIFY(!GetRoom(key, number));

    QVERIFY(openAfterOK);
    QVERIFY(openAfterDoubleClick);
    QVERIFY(openAfterAttributes);
    QCOMPARE(formsShown, 1);
    QCOMPARE(key, -5);
    QCOMPARE(number, QString("untouched"));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::pickerOpensOnTheRoomLastShown()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    int pickerRowAtShow = -1;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        // One hook serves both openings of the same form class. The OK button shows in the picker
        // and is hidden in the catalogue, which tells them apart.
        if (form->OKButton->isVisible()) {
            pickerRowAtShow = form->ReceptionRoomDBG->currentIndex().row();
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        } else {
            clickRow(form->ReceptionRoomDBG, 2);
            QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        }
    });

    ShowModal(new TReceptionRoomForm); // the catalogue, left on room 13
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rooms().Active());
    qint32 key = -5;
    QString number;
    // The rooms dataset stays open at room 13 after the catalogue is gone, so the picker opens on
    // row 2, and OK without a further click hands that room back.
    QVERIFY(GetRoom(key, number));

    QCOMPARE(pickerRowAtShow, 2);
    QCOMPARE(number, QString("13"));
    QCOMPARE(key, qint32(desk.keys.value("13")));
    QCOMPARE(desk.errors.messages, QStringList());
}


void TestRooms::pickerTakesOnlyAStoredRoom_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("number"); // the room handed back
    QTest::newRow("a new room typed, OK") << "typed ok" << true << "301";
    // The first Enter posts the typed row and keeps the form open, the second takes the room that
    // is now stored.
    QTest::newRow("a new room typed, Enter posts, Enter takes it") << "typed enter" << true << "301";
    QTest::newRow("a new room refused: the form stays") << "refused" << false << "";
    // Down on the last row appends an empty one. Clicking OK takes the focus from the grid, the
    // untouched row is dropped and room 13 is current again. The double-click in the next data row
    // leaves the focus in the grid, so the appended row is still there and is no room.
    QTest::newRow("a row appended by Down, then OK: the focus left it") << "down ok" << true << "13";
    QTest::newRow("a row appended by Down, double-clicked: not a room") << "down double-click" << false << "";
}

void TestRooms::pickerTakesOnlyAStoredRoom()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);
    QFETCH(QString, number);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    bool openAfterOK = false;
    // Used when a form that stayed open is shut with the close box: No drops the row, so the
    // dataset ends in browse state and nothing is stored.
    TDialogSeam::SetMessageAnswer(mrNo);
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        TDBGrid *grid = form->ReceptionRoomDBG;
        // Keys follow the focus, which needs an active window. A failing check in this lambda
        // returns from the lambda alone, not from the test.
        QVERIFY(QTest::qWaitForWindowActive(form));
        clickRow(grid, 2);
        if (how.startsWith("down"))
            QTest::keyClick(grid, Qt::Key_Down);
        else
            typeNewRoom(grid, "3", how == "refused" ? QString() : QStringLiteral("301"));
        if (how == "down double-click") {
            doubleClickRow(grid, 3);
        } else if (how == "typed enter") {
            QTest::keyClick(keysTo(grid), Qt::Key_Return);
            QTest::keyClick(keysTo(grid), Qt::Key_Return);
        } else {
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        }
        // Noted before the close box is used below, as that would hide whether the form had stayed
        // open.
        openAfterOK = form->isVisible();
        if (form->isVisible())
            clickCloseBox(form);
    });
    qint32 key = -5;
    QString picked = QStringLiteral("untouched");

    QCOMPARE(GetRoom(key, picked), accepted);

    QCOMPARE(openAfterOK, !accepted);
    QCOMPARE(rooms().State(), TDataSetState::Browse);
    if (accepted) {
        QCOMPARE(picked, number);
        QCOMPARE(qint64(key), db->scalar("SELECT receptionroomid FROM receptionroom WHERE number = ?", {number}).toLongLong());
        QVERIFY(key > 0);
    } else {
        QCOMPARE(key, -5);
    }
    // Both typed ways add room 301 to the three, giving 4. The refused row and the appended rows
    // must leave 3.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), how.startsWith("typed") ? 4 : 3);
    QCOMPARE(desk.errors.messages.size(), how == "refused" ? 1 : 0); // a refusal, once
}

void TestRooms::closingWithATypedRowAsks_data()
{
    // Yes stores the row, No drops it, Cancel keeps the form open. A refused Yes also keeps it
    // open, with the row still in insert state.
    QTest::addColumn<bool>("attributes");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refused"); // the typed row lacks a required value
    QTest::newRow("rooms, Zatvori, Yes") << false << "c" << int(mrYes) << false;
    QTest::newRow("rooms, Esc, No") << false << "esc" << int(mrNo) << false;
    QTest::newRow("rooms, close box, Cancel") << false << "box" << int(mrCancel) << false;
    QTest::newRow("rooms, Zatvori, Yes refused") << false << "c" << int(mrYes) << true;
    QTest::newRow("attributes, Esc, Yes") << true << "esc" << int(mrYes) << false;
    QTest::newRow("attributes, close box, No") << true << "box" << int(mrNo) << false;
    QTest::newRow("attributes, Zatvori, Cancel") << true << "c" << int(mrCancel) << false;
    QTest::newRow("attributes, close box, Yes refused") << true << "box" << int(mrYes) << true;
}

void TestRooms::closingWithATypedRowAsks()
{
    QFETCH(bool, attributes);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, refused);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    rooms().Open();
    // The attribute form works on the current room, so its typed row must end up under room 12.
    QVERIFY(rooms().Locate(QStringLiteral("number"), QStringLiteral("12")));
    struct {
        bool openAfterClose = false;
        int questions = -1;
        QString stateAfterClose;
    } seen;
    TDialogSeam::SetMessageAnswer(answer);
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        TDBGrid *grid = nullptr;
        QPushButton *close = nullptr;
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            grid = form->ReceptionRoomDBG;
            close = form->CloseButton;
            typeNewRoom(grid, "4", refused ? QString() : QStringLiteral("401"));
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            grid = form->ReceptionRoomAttributeDBG;
            close = form->CloseButton;
            QTest::keyClick(grid, Qt::Key_Insert);
            // The name alone is not enough for a post, so the refused case stops before Tab and
            // leaves the value out.
            typeInto(grid, "balkon");
            if (!refused) {
                QTest::keyClick(keysTo(grid), Qt::Key_Tab);
                typeInto(grid, "veliki");
            }
        } else {
            dialog->reject();
            return;
        }
        closeBy(dialog, close, how);
        // These three are read before the second close below, which can ask again and would then
        // raise the number of questions.
        seen.openAfterClose = dialog->isVisible();
        seen.questions = int(std::count_if(TDialogSeam::Messages().cbegin(), TDialogSeam::Messages().cend(), askedToSave));
        seen.stateAfterClose = dataSetStateName(grid->DataSet()->State());
        if (dialog->isVisible()) {
            // A form that stayed open would keep ShowModal waiting. No lets it go without storing
            // the row, so the count at the end stays 0.
            TDialogSeam::SetMessageAnswer(mrNo);
            clickCloseBox(dialog);
        }
    });

    if (attributes)
        ShowModal(new TReceptionRoomAttributeForm);
    else
        ShowModal(new TReceptionRoomForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const bool stored = answer == mrYes && !refused;
    QCOMPARE(seen.questions, 1);
    QCOMPARE(seen.openAfterClose, answer == mrCancel || refused);
    if (seen.openAfterClose)
        QCOMPARE(seen.stateAfterClose, QString("insert")); // kept as typed
    QCOMPARE(desk.errors.messages.size(), refused ? 1 : 0);
    // Floor 4 and the name balkon occur only in the typed rows, so they identify what the close
    // stored. The attribute must also carry the key of room 12.
    const int count = attributes
        ? db->scalar("SELECT COUNT(*) FROM receptionroomattribute WHERE roomattribute = 'balkon' AND receptionroomid = ?",
                     {desk.keys.value("12")}).toInt()
        : db->scalar("SELECT COUNT(*) FROM receptionroom WHERE floor = 4").toInt();
    QCOMPARE(count, stored ? 1 : 0);
    // This matters for the attribute cases. In the others the attribute form is not opened, and
    // the comparison holds whatever the state of that dataset.
    QCOMPARE(ReceptionDM->ReceptionRoomAttributeZQ->State() == TDataSetState::Browse || !attributes, true);
    QCOMPARE(rooms().State(), TDataSetState::Browse);
}

void TestRooms::rowAppendedAndLeftAloneGoesWithTheForm()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    bool appended = false;
    TDialogSeam::SetMessageAnswer(mrYes); // a question would be a fault; counted below
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        clickRow(form->ReceptionRoomDBG, 2);
        QVERIFY(QTest::qWaitForWindowActive(form));
        // Acts as Down on the last row, which appends a row. Nothing is typed into it, so closing
        // has nothing to ask about and the row is dropped.
        wheelNotch(form, form->ReceptionRoomDBG, -120); // past the last row
        appended = rooms().State() == TDataSetState::Insert;
        clickCloseBox(form); // the focus never leaves the grid for another control
    });

    ShowModal(new TReceptionRoomForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(appended);
    QCOMPARE(TDialogSeam::Messages().size(), 0);
    QCOMPARE(rooms().State(), TDataSetState::Browse);
    QCOMPARE(rooms().RecordCount(), 3);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom").toInt(), 3);
    QCOMPARE(desk.errors.messages, QStringList());
}

// ---------------------------------------------------------------- the catalogue and attributes

void TestRooms::catalogueForm()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // The form is built but not shown, so the check below reads isHidden(), which tells whether
    // the button was hidden itself; isVisible() would be false for each button.
    TReceptionRoomForm form;

    QCOMPARE(form.windowTitle(), QString("Sobe"));
    QVERIFY(form.OKButton->isHidden());
    QCOMPARE(form.CloseButton->text(), QString("&Zatvori"));
    QVERIFY(form.CloseButton->isDefault());
    QCOMPARE(form.AttributeButton->text(), QString("&Atributi"));
    QCOMPARE(form.PriceButton->text(), QString("&Cene"));
    QCOMPARE(form.PrintButton->text(), QString("Š&tampaj"));
    QVERIFY(GridSorter.Contains(form.ReceptionRoomDBG));
    QVERIFY(rooms().Active());
    QCOMPARE(form.ReceptionRoomDBG->Model()->rowCount(), 3);
    QStringList titles;
    for (int c = 0; c < form.ReceptionRoomDBG->Model()->columnCount(); ++c)
        titles << form.ReceptionRoomDBG->Model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Sprat", "Broj", "Opis", "Podrazumevani kapacitet", "Maksimalni kapacitet",
                                  "Broj prostorija"}));
    for (const auto &[column, width] : {std::pair{0, 40}, {1, 80}, {2, 200}}) {
        // Width() is the configured width, columnWidth() the one the grid really uses, which may
        // be larger but not smaller.
        QCOMPARE(form.ReceptionRoomDBG->Column(column).Width(), width);
        QVERIFY(form.ReceptionRoomDBG->columnWidth(column) >= width); // widened to this font
    }

    // Prices are not kept yet: the button changes nothing and opens nothing.
    int formsShown = 0;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        ++formsShown;
        dialog->reject();
    });
    // Room 13 is made current first, so a price button that moved the cursor would be noticed.
    rooms().Last();
    QTest::mouseClick(form.PriceButton, Qt::LeftButton);
    QCOMPARE(formsShown, 0);
    QCOMPARE(currentRoom(), QString("13"));
    QCOMPARE(rooms().State(), TDataSetState::Browse);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::roomsShowInNaturalOrder_data()
{
    QTest::addColumn<bool>("picker");
    QTest::newRow("catalogue") << false;
    QTest::newRow("picker") << true;
}

// Stored out of order; shown by number as a clerk counts, in memory: the statement is untouched.
void TestRooms::roomsShowInNaturalOrder()
{
    QFETCH(bool, picker);
    OPEN_TEST_DATABASE(db);
    // Text order would give 10, 101, 102, 2, 201, A1. Natural order compares the digits as numbers
    // and puts 2 first; A1 comes last in both.
    Desk desk(db.connection(), {"201", "10", "2", "102", "101", "A1"});
    const QString statement = rooms().SQL();
    QStringList shown;
    QString picked;
    if (picker) {
        TDialogSeam::SetModalHook([&](QDialog *dialog) {
            auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
            QVERIFY(form);
            shown = shownValues(form->ReceptionRoomDBG, 1);
            clickRow(form->ReceptionRoomDBG, 1);
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        });
        qint32 key = 0;
        QVERIFY(GetRoom(key, picked));
        QCOMPARE(key, qint32(desk.keys.value("10")));
    } else {
        TReceptionRoomForm form;
        shown = shownValues(form.ReceptionRoomDBG, 1);
        QCOMPARE(form.ReceptionRoomDBG->horizontalHeader()->sortIndicatorSection(), 1);
    }
    QCOMPARE(shown, (QStringList{"2", "10", "101", "102", "201", "A1"}));
    if (picker)
        QCOMPARE(picked, QString("10"));
    QCOMPARE(rooms().SQL(), statement);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::catalogueDoubleClickOpensTheAttributes()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addAttribute("11", "krevet", "bracni");
    desk.addAttribute("12", "pogled", "more");
    struct {
        QStringList captions;
        QList<QStringList> shown;
        QPointer<QDialog> roomsForm;
        QList<QPointer<QDialog>> attributeForms;
        bool roomsOpenAfterAttributes = false;
    } seen;
    // The hook runs nested: a double-click on a room opens the attribute form, whose own modal
    // call enters the hook again, and the rooms branch goes on only when that form is closed. So
    // seen fills with room 12 first, then room 11.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            seen.roomsForm = form;
            // Room 12's attributes, then room 11's: each form shows its own room.
            doubleClickRow(form->ReceptionRoomDBG, 1);
            doubleClickRow(form->ReceptionRoomDBG, 0);
            seen.roomsOpenAfterAttributes = form->isVisible();
            pressKey(form, Qt::Key_Escape);
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            seen.attributeForms << form;
            seen.captions << form->windowTitle();
            seen.shown << shownValues(form->ReceptionRoomAttributeDBG, 0);
            clickCloseBox(form);
        } else {
            dialog->reject();
        }
    });

    ShowModal(new TReceptionRoomForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(seen.captions, (QStringList{"Soba 12", "Soba 11"}));
    QCOMPARE(seen.shown, (QList<QStringList>{{"pogled"}, {"krevet"}}));
    QVERIFY(seen.roomsOpenAfterAttributes);
    QCOMPARE(seen.attributeForms.size(), 2);
    for (const QPointer<QDialog> &form : std::as_const(seen.attributeForms))
        QVERIFY(form.isNull());
    QVERIFY(seen.roomsForm.isNull());
    // The last double-click was on row 0, so room 11 stays current after both forms are gone.
    QCOMPARE(currentRoom(), QString("11"));
    QVERIFY(ReceptionDM->ReceptionRoomAttributeZQ->Active()); // left open on the last room shown
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::attributeFormOfTheCurrentRoom()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addAttribute("11", "krevet", "bracni");
    desk.addAttribute("11", "pogled", "park");
    desk.addAttribute("12", "pogled", "more");
    desk.addAttribute("13", "terasa", "da");
    // No rooms form is shown here, so the test opens the dataset and sets the current room itself;
    // the attribute form takes its caption and rows from it.
    rooms().Open();
    QVERIFY(rooms().Locate(QStringLiteral("number"), QStringLiteral("12")));

    TReceptionRoomAttributeForm form;

    QCOMPARE(form.windowTitle(), QString("Soba 12"));
    QCOMPARE(form.CloseButton->text(), QString("&Zatvori"));
    QCOMPARE(form.PrintButton->text(), QString("Š&tampaj"));
    QVERIFY(GridSorter.Contains(form.ReceptionRoomAttributeDBG));
    TDBGrid *grid = form.ReceptionRoomAttributeDBG;
    // The grid shows room 12 alone, while the pick lists below draw on rooms 11 to 13: pogled is
    // stored for two of them and still offered once.
    QCOMPARE(shownValues(grid, 0), QStringList{"pogled"});
    QCOMPARE(shownValues(grid, 1), QStringList{"more"});
    // Offered in every room: each name and value stored for any room, once.
    QCOMPARE(sorted(grid->Column(0).PickList()), (QStringList{"krevet", "pogled", "terasa"}));
    QCOMPARE(sorted(grid->Column(1).PickList()), (QStringList{"bracni", "da", "more", "park"}));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::postedAttributeBelongsToTheCurrentRoom()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    desk.addAttribute("11", "krevet", "bracni");
    QStringList shownBeforeInsert;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            // Row 2 is room 13, which has no attributes, while room 11 has one. An empty grid in
            // the attribute form shows that another room's rows do not appear.
            clickRow(form->ReceptionRoomDBG, 2);
            QTest::mouseClick(form->AttributeButton, Qt::LeftButton);
            QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            shownBeforeInsert = shownValues(form->ReceptionRoomAttributeDBG, 0);
            TDBNavigator *nav = form->ReceptionRoomAttributeDBN;
            QTest::mouseClick(nav->Button(nbInsert), Qt::LeftButton);
            // The test sets the name and the value but no room, so the key of room 13 found in the
            // table below has to be filled in by the code under test.
            ReceptionDM->ReceptionRoomAttributeZQroomattribute->SetAsString(QStringLiteral("balkon"));
            ReceptionDM->ReceptionRoomAttributeZQroomattributevalue->SetAsString(QStringLiteral("veliki"));
            QTest::mouseClick(nav->Button(nbPost), Qt::LeftButton);
            pressKey(form, Qt::Key_Escape);
        } else {
            dialog->reject();
        }
    });

    ShowModal(new TReceptionRoomForm);

    QCOMPARE(shownBeforeInsert, QStringList());
    QSqlQuery q = db->exec(QStringLiteral("SELECT receptionroomid, roomattributevalue FROM receptionroomattribute "
                                          "WHERE roomattribute = ?"),
                           {QStringLiteral("balkon")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), desk.keys.value("13"));
    QCOMPARE(q.value(1).toString(), QString("veliki"));
    QVERIFY(!q.next());
    QCOMPARE(desk.errors.messages, QStringList());
}

// ---------------------------------------------------------------- printing and the wheel

void TestRooms::attributesOfARoomStillBeingTypedPostItFirst()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    QString caption;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            TReceptionDM &dm = *ReceptionDM;
            // Append leaves the room unposted, so there is no stored room yet to hang attributes
            // on. The button must post it first; its key then matches the parameter with which the
            // attributes were opened.
            dm.ReceptionRoomZQ->Append();
            dm.ReceptionRoomZQfloor->SetValue(3);
            dm.ReceptionRoomZQnumber->SetValue("301");
            QTest::mouseClick(form->AttributeButton, Qt::LeftButton);
            pressKey(form, Qt::Key_Escape);
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            caption = form->windowTitle();
            clickCloseBox(form);
        } else {
            dialog->reject();
        }
    });
    ShowModal(new TReceptionRoomForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(caption, QString("Soba 301"));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptionroom WHERE number = '301'").toInt(), 1);
    QCOMPARE(ReceptionDM->ReceptionRoomAttributeZQ->ParamByName("idreceptionroom").AsInteger(),
             ReceptionDM->ReceptionRoomZQreceptionroomid->AsInteger());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::attributeCellsStoreWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The letter t begins the stored names TV and terasa, and tv differs from TV only in case. The
    // editor has stored names to offer but must not complete or replace what was typed.
    QTest::newRow("a letter that begins stored names") << "t" << "t";
    QTest::newRow("a stored name in other letters' case") << "tv" << "tv";
    // Sixty letters go in and fifty are stored; the extra ten are cut without an error message.
    QTest::newRow("longer than the field holds") << QString(60, QLatin1Char('a')) << QString(50, QLatin1Char('a'));
}

void TestRooms::attributeCellsStoreWhatIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Stored for room 11 while the typing goes into room 12: the names are there to be offered but
    // cannot be mistaken for the row read back at the end.
    desk.addAttribute("11", "TV", "da");
    desk.addAttribute("11", "terasa", "ne");
    rooms().Open();
    QVERIFY(rooms().Locate(QStringLiteral("number"), QStringLiteral("12")));
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog);
        if (!form) {
            dialog->reject();
            return;
        }
        QVERIFY(QTest::qWaitForWindowActive(form));
        TDBGrid *grid = form->ReceptionRoomAttributeDBG;
        QTest::keyClick(grid, Qt::Key_Insert);
        typeInto(grid, typed);
        QTest::keyClick(keysTo(grid), Qt::Key_Tab);
        typeInto(grid, "da");
        // Enter posts the row, so reject() afterwards finds nothing pending to ask about.
        QTest::keyClick(keysTo(grid), Qt::Key_Return);
        form->reject();
    });

    ShowModal(new TReceptionRoomAttributeForm);

    QCOMPARE(db->scalar("SELECT roomattribute FROM receptionroomattribute WHERE receptionroomid = ?",
                        {desk.keys.value("12")}).toString(),
             stored);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::printing_data()
{
    QTest::addColumn<bool>("attributes");
    QTest::addColumn<QString>("parameter");
    QTest::newRow("rooms") << false << "title:Sobe";
    QTest::newRow("attributes of room 12") << true << "title:Soba 12";
}

void TestRooms::printing()
{
    QFETCH(bool, attributes);
    QFETCH(QString, parameter);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Made active before printing, so that the check at the end can tell whether the console got
    // it back. During the run the form's grid must take its place.
    TDBGrid listGrid; // what the console printed before
    desk.fx.console->SetActiveGrid(&listGrid);
    TDBGrid *formGrid = nullptr;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        QPushButton *print = nullptr;
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            formGrid = form->ReceptionRoomDBG;
            print = form->PrintButton;
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            formGrid = form->ReceptionRoomAttributeDBG;
            print = form->PrintButton;
        }
        if (print)
            QTest::mouseClick(print, Qt::LeftButton);
        dialog->reject();
    });

    if (attributes) {
        rooms().Open();
        QVERIFY(rooms().Locate(QStringLiteral("number"), QStringLiteral("12")));
        ShowModal(new TReceptionRoomAttributeForm);
    } else {
        ShowModal(new TReceptionRoomForm);
    }

    QVERIFY(formGrid);
    QCOMPARE(desk.fx.console->runs, (QList<QPair<QString, QString>>{{kWizard, parameter}}));
    // The grid's form may be deleted by now; the pointers are only compared, not followed.
    QCOMPARE(desk.fx.console->gridDuringRun, QList<TDBGrid *>{formGrid});
    QCOMPARE(desk.fx.console->GetActiveGrid(), &listGrid);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestRooms::wheelNotchIsOneArrowKey_data()
{
    QTest::addColumn<bool>("bothForms");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("rowAfter"); // from row 2 of 5
    QTest::newRow("rooms, +120") << false << 120 << 1;
    QTest::newRow("rooms, -120") << false << -120 << 3;
    // A delta of 0 is expected to act like a turn down: from row 2 the current row becomes 3, as
    // with -120, and only +120 leads up to row 1.
    QTest::newRow("rooms, 0") << false << 0 << 3;
    QTest::newRow("rooms and attributes, +120") << true << 120 << 1;
    QTest::newRow("rooms and attributes, -120") << true << -120 << 3;
    QTest::newRow("rooms and attributes, 0") << true << 0 << 3;
}

void TestRooms::wheelNotchIsOneArrowKey()
{
    QFETCH(bool, bothForms);
    QFETCH(int, delta);
    QFETCH(int, rowAfter);
    OPEN_TEST_DATABASE(db);
    // Five rooms, and five attributes for room 13, leave row 2 with neighbours both ways, so
    // neither direction meets an end, where Down would append a row.
    Desk desk(db.connection(), {"11", "12", "13", "14", "15"});
    for (const char *name : {"a", "b", "c", "d", "e"})
        desk.addAttribute("13", QString::fromLatin1(name), QStringLiteral("x"));
    struct {
        bool active = false;
        int rowBefore = -1;
        int rowAfter = -1;
        int presses = -1;
        int roomsRowAfter = -1;
    } seen;
    const auto turnWheel = [&](QDialog *form, TDBGrid *grid) {
        clickRow(grid, 2);
        seen.active = QTest::qWaitForWindowActive(form);
        seen.rowBefore = grid->currentIndex().row();
        // Made after the click and alive for one wheel event, so presses holds just the arrow keys
        // of that notch.
        ArrowCounter counter(grid);
        wheelNotch(form, grid, delta);
        seen.presses = counter.presses;
        seen.rowAfter = grid->currentIndex().row();
    };
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (auto *form = qobject_cast<TReceptionRoomForm *>(dialog)) {
            if (bothForms) {
                clickRow(form->ReceptionRoomDBG, 2);
                // The click returns after the attribute form has closed. That form's branch of
                // this hook has turned the wheel meanwhile, so the row noted next shows whether
                // the rooms form behind moved too.
                QTest::mouseClick(form->AttributeButton, Qt::LeftButton);
                seen.roomsRowAfter = form->ReceptionRoomDBG->currentIndex().row();
            } else {
                turnWheel(form, form->ReceptionRoomDBG);
            }
            form->reject();
        } else if (auto *form = qobject_cast<TReceptionRoomAttributeForm *>(dialog)) {
            turnWheel(form, form->ReceptionRoomAttributeDBG);
            form->reject();
        } else {
            dialog->reject();
        }
    });

    ShowModal(new TReceptionRoomForm);

    QVERIFY(seen.active);
    QCOMPARE(seen.rowBefore, 2);
    // Were each open form to send its own key, there would be 2 presses here and the row would
    // move twice.
    QCOMPARE(seen.presses, 1);
    QCOMPARE(seen.rowAfter, rowAfter);
    if (bothForms)
        QCOMPARE(seen.roomsRowAfter, 2); // the rooms form behind saw no key of its own
    QCOMPARE(desk.errors.messages, QStringList());
}

MORVANE_UI_TEST_MAIN(TestRooms)
#include "tst_rooms.moc"
