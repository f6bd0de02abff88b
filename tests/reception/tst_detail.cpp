// The document editor as a clerk uses it, on SQLite and MariaDB, driven offscreen through
// the dialog seam: which actions a state allows, numbering, pickers, rooms stored at once,
// Apply, OK, Cancel and the close question, and turning a reservation into a stay.

#include "Clock.h"
#include "MErrors.h"
#include "CommonFunctions.h"
#include "CommonStrings.h"
#include "documents/ReceptionDetailUnit.h"
#include "LogCollector.h"
#include "ReceptionFixture.h"
#include "snapin/ReceptionResourceString.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TActionList.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The message macros hold UTF-8 bytes, so they are decoded once here and compared as QStrings.
// kRoomTaken and kSaveQuestion are matched against Desk::messages(), which cuts each box to its
// first line; a check on the details below the sentence needs fullMessages().
const QString kRoomTaken = QString::fromUtf8(_ROOM_DATE_ERR);
const QString kSaveQuestion = QString::fromUtf8(_CMN_SAVE_CHANGES_PROMT);
const QString kCopied = QString::fromUtf8(_RECEPTION_DOC_COPIED);
// Expected values hang on this moment: a new document arrives at kNow, its proposed number ends in
// /26 from the year, and the this-week filter in the last test must cover it. Moving it to another
// year changes every expected number of the form NNN/26.
const QDateTime kNow(QDate(2026, 3, 11), QTime(9, 30)); // a Wednesday

// A full hour in March 2026, the month of kNow. The day must stay within 1 to 31, since QDate
// turns anything else into an invalid date; the highest day the tests reach is 21, in copy() for a
// stay that starts on the 20th.
QDateTime day(int d, int hour)
{
    return QDateTime(QDate(2026, 3, d), QTime(hour, 0));
}

// The data module's live dataset, the same one the open editor is bound to, and not a copy.
// Closing it, moving in it or cancelling it from a test therefore changes what the editor shows.
// Call it only while a Desk exists.
TZQuery &documents()
{
    return *ReceptionDM->ReceptionDocumentZQ;
}

// Room rows of the current document, also shared with the open editor. Its state is separate from
// that of documents(): either one can be inserting while the other browses, which stateTable()
// relies on.
TZQuery &rooms()
{
    return *ReceptionDM->ReceptionDocumentItemZQ;
}

// A started data module at a fixed moment, with a guest, rooms 12 and 13, no error box and
// the close question answered from a list (Yes when the list is empty); every other box OK.
struct Desk {
    // Declared first, so it is built before and destroyed after the collector and the seam scope
    // below; both can count on a running data module for their whole life.
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;
    qint64 guest;
    qint64 room12;
    qint64 room13;
    // Modal results taken from the front, one for each confirmation box. With {mrNo} the first
    // question gets No and a second one would fall back to Yes, so a test that expects several
    // questions has to list an answer for each.
    QList<int> confirmations;

    explicit Desk(TZConnection &db) : fx(db)
    {
        // Set before anything is stored or opened, so that whatever the module derives from the
        // clock, such as the default arrival and the year in a number, comes out the same on each
        // run.
        SetNow(kNow);
        guest = fx.addVisitor(QStringLiteral("Petar"), QStringLiteral("Šobić"));
        room12 = fx.addRoom(QStringLiteral("12"));
        room13 = fx.addRoom(QStringLiteral("13"));
        // The lambda keeps a pointer to this Desk, so a Desk must stay where it was built: copying
        // or moving it would leave the answers reading another object's list. The tests hold it as
        // a plain local.
        TDialogSeam::SetMessageAnswer([this](const TMessageRequest &r) {
            if (r.type != mtConfirmation)
                return int(mrOk);
            // Every return here is an int because a lambda without a declared return type must
            // deduce the same type from all its returns, and takeFirst() yields an int.
            return confirmations.isEmpty() ? int(mrYes) : confirmations.takeFirst();
        });
    }
    ~Desk()
    {
        // The moment is set for the whole process, so it is given up here; otherwise it would
        // carry over into the next test.
        SetNow({});
        // Objects handed to deleteLater() wait for an event loop that may not come round again
        // before the next test. They are deleted now, in the destructor body, while the data
        // module and the other members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The editor on a stored document, as the list opens it for an edit.
    std::unique_ptr<TReceptionDetailForm> edit(qint64 document)
    {
        // The dataset may still be open from an earlier editor, so it is closed before its SQL is
        // replaced. The condition names one key, which makes the wanted document the current
        // record without a search, and also means that a later refresh shows this document alone.
        documents().Close();
        documents().SetSQL(fx.dm().ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(document)));
        documents().Open();
        return show();
    }
    // The editor on a document just appended, as the list opens it after "Dodaj".
    std::unique_ptr<TReceptionDetailForm> add(const QString &type)
    {
        documents().Close();
        // No document has the key -1, so the set opens empty and the appended record is the only
        // one in it. That is why cancelling a new document must bring RecordCount() back to 0.
        documents().SetSQL(fx.dm().ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = -1")));
        documents().Open();
        documents().Append();
        // The type is set before show(), so the editor finds it in place when it opens. Caption,
        // numbering and the Copy action all differ between "R" and "A".
        fx.dm().ReceptionDocumentZQreceptiondocumenttype->SetValue(type);
        return show();
    }
    // Opens the editor on whatever record documents() stands on, so edit() and add() have to
    // position the dataset first. The form has no parent and the returned pointer is its sole
    // owner: it outlives its own closing, and tests can still read isVisible() and result()
    // afterwards. Declare it after the Desk, so that it is destroyed before the data module.
    std::unique_ptr<TReceptionDetailForm> show()
    {
        auto form = std::make_unique<TReceptionDetailForm>(nullptr);
        // A warning and not a QVERIFY, because that macro leaves the function with a plain return,
        // which does not compile where a form has to be returned. If typed edits are missing from
        // a field later on, look for this warning first.
        if (!showActive(*form)) // focus moves, and edits are left, only in an active window
            qWarning("the editor did not become the active window");
        return form;
    }

    // Each box by its first line: the given sentence, whatever details follow it.
    QStringList messages() const
    {
        QStringList texts;
        // Cuts at the first line break: a room warning that goes on with "Soba 12 je zauzeta: ..."
        // on its second line becomes the bare sentence and equals kRoomTaken. A text without a
        // line break passes unchanged.
        for (const QString &text : fullMessages())
            texts << text.section(QLatin1Char('\n'), 0, 0);
        return texts;
    }
    // Boxes in the order they were shown, questions included. Refusals by the data module do not
    // appear here but in errors.messages, so a test that expects silence has to check both lists.
    QStringList fullMessages() const
    {
        QStringList texts;
        for (const TMessageRequest &r : TDialogSeam::Messages())
            texts << r.text;
        return texts;
    }
    // Reads one value straight from the database, so it shows what is really stored and not what
    // the dataset or the editor holds. Values bind to the question marks in order. Tests that
    // compare statementsRun() take their reading before they call this.
    int count(const QString &sql, const QVariantList &values = {}) { return fx.db.scalar(sql, values).toInt(); }
    int roomRows(qint64 document)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?"), {document});
    }
};

// The pickers answer with the room of this number / the guest of this key, or cancel.
void pickRoom(const QString &number)
{
    // The number is captured by value because the hook runs later, when the picker opens, long
    // after pickRoom() has returned. The hook stays set for each following modal dialog until
    // another one replaces it.
    TDialogSeam::SetModalHook([number](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionRoomForm *>(dialog);
        // The order of the tests matters: the room dataset is searched only once the dialog is
        // known to be the room picker and a number is wanted. Locate() also makes the found room
        // the current record, which is the one OK takes over. Anything else, an unexpected dialog
        // included, is rejected so that its modal loop ends.
        if (!form || number.isEmpty() || !ReceptionDM->ReceptionRoomZQ->Locate(QStringLiteral("number"), number)) {
            dialog->reject();
            return;
        }
        form->OKButton->click();
    });
}

void pickVisitor(qint64 key)
{
    TDialogSeam::SetModalHook([key](QDialog *dialog) {
        auto *form = qobject_cast<TReceptionVisitorForm *>(dialog);
        // A key of 0 or below stands for the clerk cancelling; pickers() passes 0 for that. A key
        // that Locate() does not find ends the same way, and the document then keeps its old
        // guest.
        if (!form || key <= 0 || !ReceptionDM->ReceptionVisitorZQ->Locate(QStringLiteral("receptionvisitorid"), key)) {
            dialog->reject();
            return;
        }
        form->OKButton->click();
    });
}

void typeInto(TDBEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // Clears the selection with a real key press, because keyClicks() with an empty text presses
    // nothing. This is how typeInto(edit, "") empties a field, as
    // applyWithoutDatesRefusesTheRooms() needs.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab); // leaving it writes the text to the field
}

// States are compared by name so that a failing QCOMPARE prints readable words in place of two
// bare enum values.
QString stateText(TDataSetState s)
{
    return dataSetStateName(s);
}

} // namespace

// Qt Test runs the slots in the order they are declared here and feeds each one from the slot of
// the same name ending in _data, where there is one. Every test builds its own database handle and
// Desk, so none depends on what an earlier one stored.
class TestDetail : public QObject {
    Q_OBJECT
private slots:
    // Rows added here are global data: Qt Test repeats every test function, and every row of its
    // own table, for each backend. With two backends the 10 rows of stateTable() make 20 runs.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void layout();
    void stateTable_data();
    void stateTable();
    void numbersOnceAndKeepsIt();
    void numberAtSave_data();
    void numberAtSave();
    void pickers_data();
    void pickers();
    void newDocumentEndToEnd();
    void cancelOfANeverStoredDocumentLeavesNothing();
    void addRoom_data();
    void addRoom();
    void deleteRoom_data();
    void deleteRoom();
    void applyWithoutDatesRefusesTheRooms();
    void closesWithoutQuestion_data();
    void closesWithoutQuestion();
    void okWithATakenRoom_data();
    void okWithATakenRoom();
    void okAfterARefusedSave_data();
    void okAfterARefusedSave();
    void cancelKeepsTheRoomsStored();
    void copy_data();
    void copy();
    void copyRefusesWhatAPostWouldRefuse_data();
    void copyRefusesWhatAPostWouldRefuse();
    void clerkAddsAReservationAndTurnsItIntoAStay();
};

void TestDetail::layout()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    auto form = desk.edit(doc);
    QCOMPARE(form->windowTitle(), GetReceptionCaption("R"));
    QCOMPARE(form->HelpContext(), 19002);
    QCOMPARE(form->pos(), QPoint(459, 133));
    QCOMPARE(form->PageControl->currentWidget(), form->GeneralTS);
    // The cursor starts in the arrival date although the number comes first in the Tab order
    // checked at the end of this test; the two are separate settings of the form.
    QCOMPARE(form->focusWidget(), form->ArrivalDateDBE);
    struct Placed {
        QWidget *widget;
        QRect geometry;
    };
    // Geometry is relative to each widget's parent. CopyButton at {0, 8} therefore lies at the
    // left of the bottom panel and not at the top of the form, which is why its parent is checked
    // as well.
    const Placed placed[] = {
        {form->DBEdit1, {24, 36, 140, 21}},          {form->ArrivalDateDBE, {24, 84, 140, 21}},
        {form->ArrivalDateButton, {168, 84, 21, 21}}, {form->DepartureDateDBE, {240, 84, 140, 21}},
        {form->DepartureDateButton, {384, 84, 21, 21}}, {form->DBEdit2, {24, 132, 380, 21}},
        {form->DBEdit3, {24, 180, 180, 21}},         {form->PartnerButton, {208, 180, 21, 21}},
        {form->ReceptionDocumentItemDBG, {24, 220, 237, 121}}, {form->AddRoomButton, {268, 220, 75, 25}},
        {form->DeleteRoomButton, {268, 248, 75, 25}}, {form->DBEdit4, {24, 368, 140, 21}},
        {form->CopyButton, {0, 8, 75, 25}},
    };
    for (const Placed &p : placed)
        QCOMPARE(p.widget->geometry(), p.geometry);
    QCOMPARE(form->CopyButton->parentWidget(), form->BottomPanel);
    QCOMPARE(form->Label7->text(), QStringLiteral("Broj*"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Datum dolaska*"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Datum odlaska*"));
    QCOMPARE(form->Label3->text(), QStringLiteral("Posetilac*"));
    QCOMPARE(form->Label4->text(), QStringLiteral("Korisnik"));
    QCOMPARE(form->Label5->text(), QStringLiteral("Komentar"));
    QCOMPARE(form->AddRoomButton->text(), QStringLiteral("Dodaj sobu"));
    QCOMPARE(form->DeleteRoomButton->text(), QStringLiteral("Izbriši sobu"));
    QCOMPARE(form->CopyButton->text(), QStringLiteral("Kop&iraj"));
    QCOMPARE(form->PartnerButton->text(), QStringLiteral("..."));
    QCOMPARE(form->ReceptionDocumentItemDBG->ColumnCount(), 1);
    QCOMPARE(form->ReceptionDocumentItemDBG->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Soba"));
    QVERIFY(form->ReceptionDocumentItemDBG->ReadOnly());
    // shown, not edited, and skipped by Tab
    for (TDBEdit *e : {form->DBEdit3, form->DBEdit4}) {
        QVERIFY(e->ReadOnly());
        QCOMPARE(e->focusPolicy(), Qt::ClickFocus);
    }
    QCOMPARE(form->DBEdit1->text(), QStringLiteral("001/26"));
    QCOMPARE(form->DBEdit3->text(), QStringLiteral("Petar Šobić"));
    QCOMPARE(form->DBEdit4->text(), QString()); // user 7 is not in the user table
    // Tab order: number first, then down the page, the bottom buttons, Copy last
    QList<QWidget *> order;
    // The focus chain is a ring of all the form's widgets, labels and panels among them. The inner
    // loop passes over those Tab does not stop at, so the ClickFocus edits DBEdit3 and DBEdit4
    // drop out. Fourteen stops are collected, matching the expected list. Only the focus policy is
    // looked at, not whether a widget is enabled: ApplyButton is listed although nothing is there
    // to apply.
    QWidget *w = form->DBEdit1;
    for (int i = 0; i < 14; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() != Qt::StrongFocus && w->focusPolicy() != Qt::TabFocus && w->focusPolicy() != Qt::WheelFocus)
            w = w->nextInFocusChain();
        order << w;
    }
    const QList<QWidget *> expected{form->DBEdit1, form->ArrivalDateDBE, form->ArrivalDateButton, form->DepartureDateDBE,
                                    form->DepartureDateButton, form->DBEdit2, form->PartnerButton,
                                    form->ReceptionDocumentItemDBG, form->AddRoomButton, form->DeleteRoomButton,
                                    form->OKButton, form->CancelButton, form->ApplyButton, form->CopyButton};
    QCOMPARE(order, expected);
}

// The rows follow three rules. Apply is on as soon as the document or its rooms are being edited.
// The room actions need the document in Browse, whatever the rooms are doing. Copy needs the
// document in Browse and the type "R". For example "R: edit, rooms inserting" gives Apply on, room
// actions off and Copy off.
void TestDetail::stateTable_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("roomEditing");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("roomActions");
    QTest::addColumn<bool>("copy");
    for (const char *type : {"R", "A"}) {
        // Wrapped in a QByteArray to compare the characters; == between two const char pointers
        // would compare addresses.
        const bool r = QByteArray(type) == "R";
        QTest::addRow("%s: browse, rooms browse", type) << "browse" << false << type << false << true << r;
        QTest::addRow("%s: browse, rooms inserting", type) << "browse" << true << type << true << true << r;
        QTest::addRow("%s: edit, rooms browse", type) << "edit" << false << type << true << false << false;
        QTest::addRow("%s: edit, rooms inserting", type) << "edit" << true << type << true << false << false;
        QTest::addRow("%s: insert, rooms browse", type) << "insert" << false << type << true << false << false;
    }
}

void TestDetail::stateTable()
{
    QFETCH(QString, document);
    QFETCH(bool, roomEditing);
    QFETCH(QString, type);
    QFETCH(bool, apply);
    QFETCH(bool, roomActions);
    QFETCH(bool, copy);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Stored for the insert rows too, where the editor opens on a new record and this document
    // merely sits in the database.
    const qint64 doc = desk.fx.addDocument(type, "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    auto form = document == "insert" ? desk.add(type) : desk.edit(doc);
    if (document == "edit")
        typeInto(form->DBEdit2, QStringLiteral("kasni"));
    // Puts the room dataset into Insert directly. The Add button cannot be used for this, since it
    // stores its row at once and leaves the dataset in Browse again.
    if (roomEditing)
        rooms().Insert();
    // Confirms that the set-up reached the state the row names. Without it, a failed edit would
    // show up below as wrongly enabled actions and point at the wrong place.
    QCOMPARE(stateText(documents().State()), stateText(document == "insert" ? TDataSetState::Insert
                                                       : document == "edit"   ? TDataSetState::Edit
                                                                              : TDataSetState::Browse));

    // Each action is checked along with its button, so a button that has lost its link to the
    // action fails here even when the action itself is right.
    QCOMPARE(form->CustomApply->isEnabled(), apply);
    QCOMPARE(form->ApplyButton->isEnabled(), apply);
    QCOMPARE(form->AddRoomAction->isEnabled(), roomActions);
    QCOMPARE(form->DeleteRoomAction->isEnabled(), roomActions);
    QCOMPARE(form->AddRoomButton->isEnabled(), roomActions);
    QCOMPARE(form->DeleteRoomButton->isEnabled(), roomActions);
    QCOMPARE(form->CopyAction->isEnabled(), copy);
    QCOMPARE(form->CopyButton->isEnabled(), copy);
    // The date and guest pickers stay available in every state of the table, Browse included: a
    // confirmed pick is what moves the document into Edit.
    for (TAction *a : {form->ArrivalDateAction, form->DepartureDateAction, form->VisitorAction})
        QVERIFY2(a->isEnabled(), qPrintable(a->Name()));
    // Drops the inserted room row before the editor goes away. In the rows without one the dataset
    // is in Browse and there is nothing to drop. The error check comes after it, so it covers the
    // cancelling too.
    rooms().Cancel();
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::numbersOnceAndKeepsIt()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // One reservation is already stored, under a number that does not have the NNN/YY form. The
    // proposal for the next one is still expected to be 002/26 and not 001/26.
    desk.fx.addDocument("R", "x", day(1, 14), day(2, 10));
    const quint64 before = db->statementsRun();
    auto form = desk.add("R");
    QVERIFY(db->statementsRun() > before);
    QCOMPARE(form->DBEdit1->text(), QStringLiteral("002/26"));
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQarrivaldate->AsDateTime(), kNow);

    // a later arrival, even in another year, does not renumber the document
    TDialogSeam::SetPickerAnswer(QDateTime(QDate(2027, 1, 5), QTime(12, 0)));
    form->ArrivalDateButton->click();
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQarrivaldate->AsDateTime(), QDateTime(QDate(2027, 1, 5), QTime(12, 0)));
    QCOMPARE(form->DBEdit1->text(), QStringLiteral("002/26"));
    // an edited document is never numbered
    documents().Cancel();
    // The unsaved record was cancelled just before this, because edit() closes the dataset both
    // editors share. The first form is still open while the second one is shown on the stored
    // document.
    const qint64 stored = desk.fx.addDocument("R", "keep", day(3, 14), day(4, 10));
    auto again = desk.edit(stored);
    QCOMPARE(again->DBEdit1->text(), QStringLiteral("keep"));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::numberAtSave_data()
{
    QTest::addColumn<QString>("typed");        // typed over the proposal; empty: kept
    QTest::addColumn<QString>("storedMeanwhile"); // number another desk stores before Apply
    QTest::addColumn<QString>("saved");        // empty: nothing saved
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("told"); // information boxes after the save
    const QString invalid = QString::fromUtf8(_CMN_FIELD_INVALIDE_ERR).arg(QStringLiteral("Broj"));
    // A number that clashes at save is treated according to whose it is. When it equals the
    // editor's proposal, the next free one is saved and the clerk is told; when the clerk typed
    // another one, the save is refused. What counts is the text and not the typing: in the last
    // row 001/26 is typed over itself, still counts as the proposal and becomes 002/26.
    const QStringList changed{QString::fromUtf8("Broj je promenjen u 002/26 jer je 001/26 u međuvremenu zauzet.")};
    QTest::newRow("proposal kept") << "" << "" << "001/26" << "" << QStringList();
    QTest::newRow("proposal taken by another desk: the next free one") << "" << "001/26" << "002/26" << "" << changed;
    QTest::newRow("typed over") << "A-17" << "" << "A-17" << "" << QStringList();
    QTest::newRow("typed and taken: refused") << "A-17" << "A-17" << "" << invalid << QStringList();
    QTest::newRow("typed the proposal back, then taken: still the editor's own") << "001/26" << "001/26" << "002/26" << "" << changed;
}

void TestDetail::numberAtSave()
{
    QFETCH(QString, typed);
    QFETCH(QString, storedMeanwhile);
    QFETCH(QString, saved);
    QFETCH(QString, error);
    QFETCH(QStringList, told);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = desk.add("R");
    QCOMPARE(form->DBEdit1->text(), QStringLiteral("001/26"));
    // The guest is the one required value a new document lacks; without it Apply is refused, as
    // okAfterARefusedSave() shows. The number and the dates already have values that can be saved.
    pickVisitor(desk.guest);
    form->PartnerButton->click();
    if (!typed.isEmpty())
        typeInto(form->DBEdit1, typed);
    if (!storedMeanwhile.isEmpty()) {
        // A second connection stores the clashing document after the editor has made its proposal,
        // so the editor's own dataset knows nothing of it and the clash can come to light only at
        // the save.
        auto other = db.openSecond();
        other->exec("INSERT INTO receptiondocument (number, userid, receptiondocumenttype, arrivaldate, departuredate) "
                    "VALUES (?, 7, 'R', ?, ?)",
                    {storedMeanwhile, day(1, 14), day(2, 10)});
    }

    form->ApplyButton->click();

    QCOMPARE(desk.errors.messages, error.isEmpty() ? QStringList() : QStringList{error});
    if (saved.isEmpty()) {
        QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Insert));
        QCOMPARE(form->DBEdit1->text(), typed);
        // The single document is the one stored by the other desk. The count holds because the
        // refused row of the table is also one that has storedMeanwhile set.
        QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument"), 1);
        return;
    }
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Browse));
    QCOMPARE(form->DBEdit1->text(), saved);
    // Number and key are matched together, with the key taken from the editor's current record.
    // The number alone could not tell the editor's own document from another one in the table.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE number = ? AND receptiondocumentid = ?",
                        {saved, desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt()}),
             1);
    QCOMPARE(desk.fullMessages(), told);
    // With every box an information, it is certain that the new number is announced after the fact
    // and not asked about.
    for (const TMessageRequest &r : TDialogSeam::Messages())
        QCOMPARE(r.type, mtInformation);
}

void TestDetail::pickers_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("confirm");
    for (const char *p : {"visitor", "arrival", "departure"}) {
        QTest::addRow("%s confirmed", p) << p << true;
        QTest::addRow("%s cancelled", p) << p << false;
    }
}

void TestDetail::pickers()
{
    QFETCH(QString, picker);
    QFETCH(bool, confirm);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 other = desk.fx.addVisitor(QStringLiteral("Jelena"), QStringLiteral("Đorđević"));
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {}, desk.guest);
    auto form = desk.edit(doc);
    TReceptionDM &dm = desk.fx.dm();
    // Has a minute and a second part so that a picker which drops or rounds the time of day fails
    // the comparison below.
    const QDateTime picked(QDate(2026, 3, 20), QTime(15, 45, 10));
    if (picker == "visitor") {
        pickVisitor(confirm ? other : 0);
        form->PartnerButton->click();
    } else {
        QDateTime startedAt;
        // The value comes in as the picker's starting point and goes out as the choice; returning
        // false means cancelled. A picker of another kind is cancelled as well, so a date-only
        // picker would fail the confirmed rows. The lambda refers to startedAt by reference and
        // must not run after this block, which holds as the click comes right below.
        TDialogSeam::SetPickerAnswer([&](TPickerKind kind, QDateTime &value) {
            startedAt = value;
            if (kind != TPickerKind::DateTime || !confirm)
                return false;
            value = picked;
            return true;
        });
        (picker == "arrival" ? form->ArrivalDateButton : form->DepartureDateButton)->click();
        QCOMPARE(startedAt, picker == "arrival" ? day(1, 14) : day(2, 10)); // starts at the field's value
    }

    // A cancelled picker has to leave the document in Browse. Going into Edit before the answer is
    // known would turn Apply on and bring up the close question although nothing was changed.
    QCOMPARE(stateText(documents().State()), stateText(confirm ? TDataSetState::Edit : TDataSetState::Browse));
    QCOMPARE(dm.ReceptionDocumentZQreceptionvisitorid->AsLargeInt(), picker == "visitor" && confirm ? other : desk.guest);
    // The full name must follow the new key at once, while the document is still unsaved.
    QCOMPARE(form->DBEdit3->text(), picker == "visitor" && confirm ? QStringLiteral("Jelena Đorđević") : QStringLiteral("Petar Šobić"));
    QCOMPARE(dm.ReceptionDocumentZQarrivaldate->AsDateTime(), picker == "arrival" && confirm ? picked : day(1, 14));
    QCOMPARE(dm.ReceptionDocumentZQdeparturedate->AsDateTime(), picker == "departure" && confirm ? picked : day(2, 10));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::newDocumentEndToEnd()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    TReceptionDM &dm = desk.fx.dm();
    auto form = desk.add("R");
    QVERIFY(!form->AddRoomAction->isEnabled());
    QVERIFY(!form->CopyAction->isEnabled());
    pickVisitor(desk.guest);
    form->PartnerButton->click();
    // The 14th lies after the default arrival, kNow on the 11th; a departure before the arrival
    // would be refused at Apply.
    TDialogSeam::SetPickerAnswer(day(14, 10));
    form->DepartureDateButton->click();
    typeInto(form->DBEdit2, QStringLiteral("Kasni dolazak"));

    form->ApplyButton->click();
    QCOMPARE(desk.errors.messages, QStringList());
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Browse));
    const qint64 key = dm.ReceptionDocumentZQreceptiondocumentid->AsLargeInt();
    QVERIFY(key > 0);
    // Looks for the row by the key the dataset took on after the save, so it also shows that the
    // editor now stands on the stored record. The room added next hangs on that key.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumentid = ? AND number = '001/26' AND "
                        "comment = 'Kasni dolazak' AND receptionvisitorid = ? AND userid = 7",
                        {key, desk.guest}),
             1);
    // The save brought the document back to Browse, which unlocks the rooms and Copy and leaves
    // nothing to apply. The first two were checked as disabled before the save.
    QVERIFY(form->AddRoomAction->isEnabled());
    QVERIFY(form->CopyAction->isEnabled());
    QVERIFY(!form->CustomApply->isEnabled());

    pickRoom(QStringLiteral("12"));
    form->AddRoomButton->click();
    QCOMPARE(desk.roomRows(key), 1); // stored at once
    QCOMPARE(rooms().RecordCount(), 1);
    QCOMPARE(desk.fx.dm().ReceptionDocumentItemZQReceptionRoom->AsString(), QStringLiteral("12"));

    form->OKButton->click();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    // OK asks nothing, since the document was applied earlier and the room was stored by its own
    // button.
    QCOMPARE(desk.messages(), QStringList());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::cancelOfANeverStoredDocumentLeavesNothing()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    auto form = desk.add("A");
    pickVisitor(desk.guest);
    form->PartnerButton->click();
    form->CancelButton->click();
    QVERIFY(!form->isVisible());
    // add() opened the dataset on a condition that matches no stored document, so once the
    // appended record is dropped the set is empty.
    QCOMPARE(documents().RecordCount(), 0);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument"), 0);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocumentitem"), 0);
    QCOMPARE(desk.messages(), QStringList());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::addRoom_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("otherType"); // of another document holding room 12 on 1-2 March, or none
    QTest::addColumn<int>("rowsAfter");     // room rows of the edited document
    QTest::addColumn<bool>("warned");
    // The edited reservation runs from 1 March 20:00 to 3 March 10:00, the other document from 1
    // March 14:00 to 2 March 10:00; they overlap from 20:00 to 10:00 the next morning. Room 12 is
    // refused when the other document is also a reservation and accepted when it is a stay, so
    // only documents of the same type block each other.
    QTest::newRow("free room") << "13" << "R" << 2 << false;
    QTest::newRow("held by another reservation") << "12" << "R" << 1 << true;
    QTest::newRow("held only by a stay") << "12" << "A" << 2 << false;
    // The edited document starts with room 13. Its own hold does not count as taken, so picking 13
    // again goes through and leaves two room rows.
    QTest::newRow("a room the document already holds") << "13" << "" << 2 << false;
    QTest::newRow("picker cancelled") << "" << "" << 1 << false;
}

void TestDetail::addRoom()
{
    QFETCH(QString, room);
    QFETCH(QString, otherType);
    QFETCH(int, rowsAfter);
    QFETCH(bool, warned);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 20), day(3, 10), {desk.room13}, desk.guest);
    if (!otherType.isEmpty())
        desk.fx.addDocument(otherType, "009/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    auto form = desk.edit(doc);
    pickRoom(room);
    // Created after the set-up, so it gathers only the lines that the click below writes.
    LogCollector log;

    form->AddRoomButton->click();

    QCOMPARE(desk.roomRows(doc), rowsAfter);
    // The database and the dataset are counted separately: a refused room must not be left behind
    // as an unsaved row in the grid, which the Browse check below confirms from the other side.
    QCOMPARE(rooms().RecordCount(), rowsAfter);
    QCOMPARE(stateText(rooms().State()), stateText(TDataSetState::Browse));
    QCOMPARE(desk.messages(), warned ? QStringList{kRoomTaken} : QStringList());
    if (warned) {
        QCOMPARE(TDialogSeam::Messages().at(0).type, mtWarning);
        // under the given sentence: which room, held by which document, from when to when
        QCOMPARE(desk.fullMessages().at(0).section(QLatin1Char('\n'), 1),
                 QString::fromUtf8("Soba 12 je zauzeta: Rezervacija 009/26 (Petar Šobić), od 01.03.2026 14:00 do 02.03.2026 10:00."));
    }
    QCOMPARE(desk.errors.messages, QStringList());
    // A refusal is in the log, once.
    const QString refused = QStringLiteral("booking refused: a room is taken in the period");
    QCOMPARE(log.lines("morvane.booking").count(refused), warned ? 1 : 0);
}

void TestDetail::deleteRoom_data()
{
    QTest::addColumn<int>("roomsBefore");
    QTest::newRow("no rooms: nothing happens") << 0;
    QTest::newRow("one room") << 1;
    QTest::newRow("the current of two") << 2;
}

void TestDetail::deleteRoom()
{
    QFETCH(int, roomsBefore);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // mid(0, n) takes the first n rooms: none for 0, room 12 for 1, both for 2. held.last() is
    // then the room expected to go.
    QList<qint64> held = QList<qint64>{desk.room12, desk.room13}.mid(0, roomsBefore);
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), held, desk.guest);
    auto form = desk.edit(doc);
    const quint64 before = db->statementsRun();
    // Delete works on the current row, and Last() makes that the one matching held.last(). On the
    // empty set it moves nothing and, as the count of statements below shows, asks the database
    // nothing.
    rooms().Last();
    form->DeleteRoomButton->click();
    // Read before roomRows(), so the test's own queries cannot be mistaken for those of the
    // button.
    const quint64 ran = db->statementsRun() - before;
    QCOMPARE(desk.roomRows(doc), std::max(0, roomsBefore - 1));
    QCOMPARE(rooms().RecordCount(), std::max(0, roomsBefore - 1));
    // With no rooms the button must do nothing at all, not even run a statement. The other branch
    // needs the list to be non-empty, because last() may not be called on an empty one.
    if (roomsBefore == 0)
        QCOMPARE(ran, quint64(0));
    else
        QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptionroomid = ?", {held.last()}), 0);
    QCOMPARE(desk.messages(), QStringList()); // no question
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::applyWithoutDatesRefusesTheRooms()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    auto form = desk.edit(doc);
    typeInto(form->ArrivalDateDBE, QString()); // an empty date is no period to check
    QVERIFY(desk.fx.dm().ReceptionDocumentZQarrivaldate->IsNull());
    form->ApplyButton->click();
    // Without an arrival there is no period in which the rooms could be shown to be free, so the
    // save is refused with the same sentence as for a taken room. That refusal comes as a warning
    // box and not as a required-field error: the error list stays empty and the document stays in
    // Edit.
    QCOMPARE(desk.messages(), QStringList{kRoomTaken});
    QCOMPARE(stateText(documents().State()), stateText(TDataSetState::Edit));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE arrivaldate = ?", {day(1, 14)}), 1);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::closesWithoutQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("roomAdded");
    // Four ways to close, each with and without a room added, eight rows in all. A room alone
    // raises no question because it was stored the moment it was picked and leaves no edit
    // pending.
    for (const char *how : {"OK", "Cancel", "close box", "Esc"}) {
        QTest::addRow("%s, nothing changed", how) << how << false;
        QTest::addRow("%s, only a room added", how) << how << true;
    }
}

void TestDetail::closesWithoutQuestion()
{
    QFETCH(QString, how);
    QFETCH(bool, roomAdded);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {}, desk.guest);
    auto form = desk.edit(doc);
    if (roomAdded) {
        pickRoom(QStringLiteral("12"));
        form->AddRoomButton->click();
    }
    // Read after the room was added, since adding it runs statements of its own. From here on
    // closing must add none.
    const quint64 before = db->statementsRun();
    if (how == "OK")
        form->OKButton->click();
    else if (how == "Cancel")
        form->CancelButton->click();
    else if (how == "Esc")
        QTest::keyClick(form.get(), Qt::Key_Escape);
    else
        clickCloseBox(form.get());
    QVERIFY(!form->isVisible());
    QCOMPARE(desk.messages(), QStringList());
    QCOMPARE(db->statementsRun(), before); // nothing to apply, nothing checked
    QCOMPARE(desk.roomRows(doc), roomAdded ? 1 : 0);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestDetail::okWithATakenRoom_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("open");
    // The path through OK: Apply warns of the taken room, then the close question comes; Yes
    // applies again and warns a second time, hence three boxes. No and Cancel end at the question,
    // hence two. The close box does not apply first and starts at the question, so its lists are
    // one warning shorter.
    const QStringList refusedTwice{kRoomTaken, kSaveQuestion, kRoomTaken};
    const QStringList asked{kRoomTaken, kSaveQuestion};
    QTest::newRow("OK, Yes: warned again, stays open") << "OK" << int(mrYes) << refusedTwice << true;
    QTest::newRow("OK, No: changes dropped, closes") << "OK" << int(mrNo) << asked << false;
    QTest::newRow("OK, Cancel: stays open with the changes") << "OK" << int(mrCancel) << asked << true;
    QTest::newRow("close box, Yes") << "close box" << int(mrYes) << QStringList{kSaveQuestion, kRoomTaken} << true;
    QTest::newRow("close box, No") << "close box" << int(mrNo) << QStringList{kSaveQuestion} << false;
    QTest::newRow("close box, question closed: stays open") << "close box" << int(mrCancel) << QStringList{kSaveQuestion} << true;
}

void TestDetail::okWithATakenRoom()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, open);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    // Holds room 12 from 5 March 14:00. The edited reservation ends on the 2nd and is clear of it
    // until its departure is moved to the 5th at 16:00, which makes the two overlap by two hours.
    desk.fx.addDocument("R", "002/26", day(5, 14), day(6, 10), {desk.room12}, desk.guest);
    auto form = desk.edit(doc);
    TDialogSeam::SetPickerAnswer(day(5, 16)); // now it runs into the other reservation
    form->DepartureDateButton->click();
    // One answer is enough because each row brings up a single question. A second, unexpected
    // question would be answered Yes and show up as an extra entry in the list of messages.
    desk.confirmations = {answer};

    if (how == "OK")
        form->OKButton->click();
    else
        clickCloseBox(form.get());

    QCOMPARE(desk.messages(), messages);
    // The question is at index 1 after OK and at 0 after the close box. The expected list can be
    // used to find it because it has just been compared with the real one. Having Cancel among the
    // buttons is what allows the clerk to go back to the editor.
    QCOMPARE(TDialogSeam::Messages().at(messages.indexOf(kSaveQuestion)).buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(form->isVisible(), open);
    // The editor staying open and the edit staying alive go together: open means Edit with the new
    // departure, closed means the change was cancelled and the field is back at 2 March 10:00. The
    // stored row keeps the old departure in every case.
    QCOMPARE(stateText(documents().State()), stateText(open ? TDataSetState::Edit : TDataSetState::Browse));
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQdeparturedate->AsDateTime(), open ? day(5, 16) : day(2, 10));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumentid = ? AND departuredate = ?",
                        {doc, day(2, 10)}),
             1);
    QCOMPARE(desk.errors.messages, QStringList());
    // Some rows end with the editor still open on a pending edit. It is dropped so that the form
    // and the data module are taken down from Browse.
    documents().Cancel();
}

void TestDetail::okAfterARefusedSave_data()
{
    QTest::addColumn<bool>("stored");  // an existing document, or a new one
    QTest::addColumn<QString>("field"); // the edit typed into
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString required = QString::fromUtf8(_CMN_FIELD_REQUIRED_ERR);
    const QString invalid = QString::fromUtf8(_CMN_FIELD_INVALIDE_ERR);
    QTest::newRow("a new document without a guest") << false << "" << "" << required.arg(QStringLiteral("Posetilac"));
    QTest::newRow("a number another document holds") << true << "number" << "002/26" << invalid.arg(QStringLiteral("Broj"));
    QTest::newRow("a number of blanks") << true << "number" << "   " << invalid.arg(QStringLiteral("Broj"));
    // The stored arrival is 1 March 14:00, so 09:00 on the same day is five hours too early. The
    // text is written the way the edit shows a date, as it is compared with the edit's text again
    // after the field was left.
    QTest::newRow("departing before arriving") << true << "departure" << "01.03.2026 09:00:00" << invalid.arg(QStringLiteral("Datum odlaska"));
}

// OK runs Apply first; a save the data module refuses stops OK there: one error, no close
// question, the editor open with what the clerk typed, nothing stored.
void TestDetail::okAfterARefusedSave()
{
    QFETCH(bool, stored);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    // Supplies the number 002/26 for the clash. It has no rooms and lies on other days, so a room
    // conflict cannot be what stops the save.
    desk.fx.addDocument("R", "002/26", day(20, 14), day(21, 10), {}, desk.guest);
    const int documentsBefore = desk.count("SELECT COUNT(*) FROM receptiondocument");
    auto form = stored ? desk.edit(doc) : desk.add("R");
    // For the new document no field is named and this falls through to the departure edit, but it
    // is then left untouched: each use below is guarded by the field name.
    TDBEdit *edit = field == QLatin1String("number") ? form->DBEdit1 : form->DepartureDateDBE;
    if (!field.isEmpty())
        typeInto(edit, text);
    const TDataSetState editing = stored ? TDataSetState::Edit : TDataSetState::Insert;
    QCOMPARE(stateText(documents().State()), stateText(editing));

    form->OKButton->click();

    QCOMPARE(desk.errors.messages, QStringList{error});
    // This differs from a taken room, where OK goes on to the close question after the warning. A
    // refusal by the data module ends OK on the spot.
    QCOMPARE(desk.messages(), QStringList()); // no question, no warning
    QVERIFY(form->isVisible());
    QCOMPARE(stateText(documents().State()), stateText(editing));
    if (!field.isEmpty())
        QCOMPARE(edit->text(), text);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument"), documentsBefore);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE number = '001/26' AND departuredate = ?", {day(2, 10)}), 1);
}

void TestDetail::cancelKeepsTheRoomsStored()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 doc = desk.fx.addDocument("R", "001/26", day(1, 14), day(2, 10), {desk.room12}, desk.guest);
    auto form = desk.edit(doc);
    pickRoom(QStringLiteral("13"));
    form->AddRoomButton->click();
    // Delete acts on the current row, so the dataset is moved to room 12 first; otherwise the room
    // just added could be the one removed.
    QVERIFY(rooms().Locate(QStringLiteral("receptionroomid"), desk.room12));
    form->DeleteRoomButton->click();
    // The comment has to be edited last: once the document is in Edit the room actions are off and
    // the two clicks above would do nothing.
    typeInto(form->DBEdit2, QStringLiteral("promenjeno"));
    form->CancelButton->click();
    QVERIFY(!form->isVisible());
    // The fixture gives a document the comment "note " plus its number. The typed text is gone
    // from the field and never reached the table, while both room changes remain: 13 is in and 12
    // is out.
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQcomment->AsString(), QStringLiteral("note 001/26"));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE comment = 'note 001/26'"), 1);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ? AND receptionroomid = ?",
                        {doc, desk.room13}),
             1);
    QCOMPARE(desk.roomRows(doc), 1);
    QCOMPARE(desk.messages(), QStringList());
}

void TestDetail::copy_data()
{
    QTest::addColumn<QString>("stayNumber"); // a stay already stored, or none
    QTest::addColumn<int>("stayFromDay");    // it holds room 12 from this day 14:00 to the next day 10:00
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("copyNumber"); // the new stay's number
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("no stay yet") << "" << 0 << true << "001/26" << QStringList{kCopied} << QStringList();
    QTest::newRow("a stay in room 12 another week") << "100/26" << 20 << true << "001/26" << QStringList{kCopied} << QStringList();
    // The reservation holds rooms 12 and 13 from 2 March 14:00 to 4 March 10:00. A stay in room 12
    // from the 2nd to the 3rd overlaps it, and one taken room stops the whole copy: room 13 is
    // free, yet no stay is made. A stay from the 20th does not touch the period.
    QTest::newRow("a stay already in room 12: nothing copied") << "100/26" << 2 << false << "" << QStringList{kRoomTaken}
                                                               << QStringList();
    // stays are numbered apart from reservations: the copy is numbered as a new stay
    QTest::newRow("a stay with the same number: the next free one") << "001/26" << 20 << true << "002/26"
                                                                    << QStringList{kCopied} << QStringList();
}

void TestDetail::copy()
{
    QFETCH(QString, stayNumber);
    QFETCH(int, stayFromDay);
    QFETCH(bool, copied);
    QFETCH(QString, copyNumber);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, errors);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 reservation = desk.fx.addDocument("R", "001/26", day(2, 14), day(4, 10), {desk.room12, desk.room13}, desk.guest);
    if (!stayNumber.isEmpty())
        desk.fx.addDocument("A", stayNumber, day(stayFromDay, 14), day(stayFromDay + 1, 10), {desk.room12}, desk.guest);
    // Counted before the click because some rows already have a stay, so only the difference tells
    // whether a new one was made.
    const int staysBefore = desk.count("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = 'A'");
    auto form = desk.edit(reservation);

    form->CopyButton->click();

    QCOMPARE(desk.messages(), messages);
    QCOMPARE(desk.errors.messages, errors);
    // Copying closes the editor, while a refused copy leaves it open on the reservation.
    QCOMPARE(form->isVisible(), !copied);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumenttype = 'A'"), staysBefore + (copied ? 1 : 0));
    QCOMPARE(desk.roomRows(reservation), 2); // the reservation keeps its rooms
    // Counts the rooms of the new stay alone: number, arrival and guest must all be those expected
    // for the copy. With nothing copied the number searched for is empty and the count is 0.
    // Otherwise it must be 2, as both rooms are taken over with the document.
    const int stayRooms = desk.count("SELECT COUNT(*) FROM receptiondocumentitem AS i JOIN receptiondocument AS d "
                                     "ON d.receptiondocumentid = i.receptiondocumentid WHERE d.receptiondocumenttype = 'A' "
                                     "AND d.number = ? AND d.arrivaldate = ? AND d.receptionvisitorid = ?",
                                     {copyNumber, day(2, 14), desk.guest});
    QCOMPARE(stayRooms, copied ? 2 : 0);
    if (copied) // the new stay by its number
        QCOMPARE(desk.fullMessages(), QStringList{kCopied + QString::fromUtf8("\nBroj novog smeštaja: ") + copyNumber});
    // The list's own filter, run again: this one holds the reservation alone.
    QCOMPARE(documents().RecordCount(), 1);
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQreceptiondocumentid->AsLargeInt(), reservation);
}

void TestDetail::copyRefusesWhatAPostWouldRefuse_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("error");
    const QString required = QString::fromUtf8(_CMN_FIELD_REQUIRED_ERR);
    const QString invalid = QString::fromUtf8(_CMN_FIELD_INVALIDE_ERR);
    // Each override is a field name, an equals sign and the value as text. An empty value counts
    // as missing and gives the required error, while a value that is present but unusable, such as
    // blanks or a visitor key of 0, gives the invalid one.
    QTest::newRow("empty type") << "receptiondocumenttype=" << required.arg(QStringLiteral("Tip"));
    QTest::newRow("empty number") << "number=" << required.arg(QStringLiteral("Broj"));
    QTest::newRow("a number a stay holds") << "number=050/26" << invalid.arg(QStringLiteral("Broj"));
    QTest::newRow("no visitor") << "receptionvisitorid=0" << invalid.arg(QStringLiteral("Posetilac"));
    QTest::newRow("no date") << "departuredate=" << required.arg(QStringLiteral("Datum odlaska"));
    // each value as the field takes it, as typing it would
    QTest::newRow("no date but a word") << "departuredate=sutra"
                                        << QString::fromUtf8("\"sutra\" nije ispravna vrednost za polje \"Datum odlaska\".");
    // One character more than the 30 the field takes, so the limit itself is what gets tested.
    QTest::newRow("a number longer than the field") << "number=" + QString(31, QLatin1Char('7'))
                                                    << QString::fromUtf8("Polje \"Broj\" prima najviše 30 znakova.");
    // 1 << 20 is 1,048,576 characters against a limit of 255. The text has to be refused as a
    // whole and not cut to fit.
    QTest::newRow("a comment longer than the field") << "comment=" + QString(1 << 20, QLatin1Char('x'))
                                                     << QString::fromUtf8("Polje \"Komentar\" prima najviše 255 znakova.");
    QTest::newRow("a type not the module's") << "receptiondocumenttype=X" << invalid.arg(QStringLiteral("Tip"));
    QTest::newRow("a number of blanks") << "number=   " << invalid.arg(QStringLiteral("Broj"));
    QTest::newRow("departure before arrival") << "departuredate=2000-01-01 10:00:00" << invalid.arg(QStringLiteral("Datum odlaska"));
}

void TestDetail::copyRefusesWhatAPostWouldRefuse()
{
    QFETCH(QString, override);
    QFETCH(QString, error);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    const qint64 reservation = desk.fx.addDocument("R", "001/26", day(2, 14), day(4, 10), {desk.room12}, desk.guest);
    // A stay and not a reservation, because the copy is checked against the numbers of its new
    // type; the override number=050/26 clashes with this one.
    desk.fx.addDocument("A", "050/26", day(20, 14), day(21, 10), {}, desk.guest);
    const int before = desk.count("SELECT COUNT(*) FROM receptiondocument");
    QString message;
    try {
        // The override comes after the type "A", so in the rows that override
        // receptiondocumenttype the field is named twice and the later value is the one the error
        // speaks of.
        desk.fx.dm().CopyReceptionDocument(qint32(reservation), {QStringLiteral("receptiondocumenttype=A"), override});
    } catch (const EValidationError &e) {
        message = e.message();
    }
    // If the copy went through without an exception, message would still be empty and the
    // comparison would fail, so a missing refusal cannot pass unnoticed.
    QCOMPARE(message, error);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument"), before);
    // The one room row belongs to the reservation. A second would mean that the refused copy had
    // left part of itself behind.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocumentitem"), 1);
}

// From the list, as at the desk: add a reservation, give it a guest, store it, book a room,
// turn it into a stay, then find both with this week's filter.
void TestDetail::clerkAddsAReservationAndTurnsItIntoAStay()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    TReceptionViewerForm list;
    QVERIFY(showActive(list));
    QStringList seen;
    // One hook serves nested dialogs: while it runs for the editor, the guest and room buttons
    // open pickers that call it again. The class name is noted before anything is clicked, so the
    // editor stands first in seen, ahead of the pickers it opened.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        seen << QString::fromLatin1(dialog->metaObject()->className());
        if (auto *picker = qobject_cast<TReceptionVisitorForm *>(dialog)) {
            ReceptionDM->ReceptionVisitorZQ->Locate(QStringLiteral("receptionvisitorid"), desk.guest);
            picker->OKButton->click();
        } else if (auto *picker = qobject_cast<TReceptionRoomForm *>(dialog)) {
            ReceptionDM->ReceptionRoomZQ->Locate(QStringLiteral("number"), QStringLiteral("12"));
            picker->OKButton->click();
        } else if (auto *editor = qobject_cast<TReceptionDetailForm *>(dialog)) {
            // The order is the one the editor's states demand: a guest before Apply, Apply before
            // a room can be added, and a saved document in Browse before Copy is enabled. Skipping
            // a step leaves the next button disabled and its click without effect.
            editor->PartnerButton->click();
            editor->ApplyButton->click();
            editor->AddRoomButton->click();
            editor->CopyButton->click(); // closes the editor
            // If the copy was refused the editor would still be open and trigger() below would not
            // come back. Closing it lets the test go on to the checks that report what went wrong.
            if (editor->isVisible())
                editor->CancelButton->click();
        } else {
            dialog->reject();
        }
    });

    list.ReservationAdd->trigger();
    QCOMPARE(seen, (QStringList{"TReceptionDetailForm", "TReceptionVisitorForm", "TReceptionRoomForm"}));
    QCOMPARE(desk.messages(), QStringList{kCopied});
    QCOMPARE(desk.errors.messages, QStringList());
    // The list, with no filter yet, shows the reservation added here and stands on the new stay.
    QCOMPARE(documents().RecordCount(), 2);
    QCOMPARE(desk.fx.dm().ReceptionDocumentZQreceptiondocumenttype->AsString(), QStringLiteral("A"));
    // Both documents carry 001/26, because stays and reservations are numbered in separate series.
    // The next check finds room 12 twice for the same period, which is allowed since documents of
    // different type do not block each other.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocument WHERE number = '001/26' AND receptionvisitorid = ?", {desk.guest}), 2);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptionroomid = ?", {desk.room12}), 2);

    // Reservation and stay both arrive at kNow, inside the current week, so the filter has to keep
    // the two of them.
    list.ThisWeekAction->trigger();
    QCOMPARE(documents().RecordCount(), 2);
    QStringList types;
    for (documents().First(); !documents().Eof(); documents().Next())
        types << desk.fx.dm().ReceptionDocumentZQreceptiondocumenttype->AsString();
    // Sorted before comparing, so the test does not depend on the order in which the list returns
    // its records.
    types.sort();
    QCOMPARE(types, (QStringList{"A", "R"}));
    QCOMPARE(desk.errors.messages, QStringList());
}

// Provides the program's main function for this test class. The .moc file has to be included after
// it, as the class with Q_OBJECT is declared in this source file and not in a header.
MORVANE_UI_TEST_MAIN(TestDetail)
#include "tst_detail.moc"
