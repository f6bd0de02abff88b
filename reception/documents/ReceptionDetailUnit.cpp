/*
 * Builds the modal editor for a reception document and the two functions that open it. The form
 * binds its edits to the current row of the data module's document dataset and its grid to the
 * room dataset, so whoever opens it must first put the document dataset on the right row. Those
 * two datasets' states decide which actions are enabled. Stores and added rooms go out as a
 * request to the booking engine with a callback that posts the rows, and come back as an outcome
 * for showOutcome. FLoaded, the proposed number and the waiting room carry over between these
 * steps.
 */
#include "documents/ReceptionDetailUnit.h"

#include "CommonFunctions.h"
#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "documents/ReceptionRoomAvailabilityUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TActionList.h"
#include "TDBEdit.h"
#include "TDBGrid.h"
#include "TDataLinks.h"
#include "PrintNote.h"
#include "TZQuery.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Returns the data module's own dataset, shared with the document list. Posting, cancelling or
// moving its row here acts on the list as well.
TZQuery &documents()
{
    return *ReceptionDM->ReceptionDocumentZQ;
}

TZQuery &rooms()
{
    return *ReceptionDM->ReceptionDocumentItemZQ;
}

TZConnection &connection()
{
    return ReceptionDM->connection();
}

// The captions hold letters outside ASCII, hence fromUtf8. move() sets only the position, so
// adjustSize() has to give the label a size that fits its text.
QLabel *label(QWidget *parent, const char *name, const char *caption, int left, int top)
{
    auto *l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

// Each edit made here is tied to one field of the current document row, so showing and changing a
// value goes through the dataset and needs no copying code in the form.
TDBEdit *edit(QWidget *parent, const char *name, const char *field, QRect geometry)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(ReceptionDM->ReceptionDocumentDS);
    e->SetDataField(QLatin1String(field));
    e->setGeometry(geometry);
    return e;
}

// Shown only: read-only, in the colour of a button face, skipped by Tab.
void showOnly(TDBEdit *e)
{
    e->SetReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
}

QPushButton *button(QWidget *parent, const char *name, TAction *action, QRect geometry)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    BindButton(b, action);
    return b;
}

} // namespace

// The order matters: the actions exist before the buttons that bind to them, and the controls and
// dataset watches exist before FormCreate loads the document.
TReceptionDetailForm::TReceptionDetailForm(QWidget *owner) : TCustomDetailForm(owner)
{
    setObjectName(QStringLiteral("ReceptionDetailForm"));
    TReceptionDM &dm = *ReceptionDM;

    ArrivalDateAction = &ActionList->Add(QStringLiteral("ArrivalDateAction"), QStringLiteral("..."));
    DepartureDateAction = &ActionList->Add(QStringLiteral("DepartureDateAction"), QStringLiteral("..."));
    VisitorAction = &ActionList->Add(QStringLiteral("VisitorAction"), QStringLiteral("..."));
    AddRoomAction = &ActionList->Add(QStringLiteral("AddRoomAction"), QStringLiteral("Dodaj sobu"));
    DeleteRoomAction = &ActionList->Add(QStringLiteral("DeleteRoomAction"), QStringLiteral("Izbriši sobu"));
    CopyAction = &ActionList->Add(QStringLiteral("CopyAction"), QStringLiteral("Kop&iraj"));

    ArrivalDateAction->OnExecute = [this] { ArrivalDateActionExecute(); };
    DepartureDateAction->OnExecute = [this] { DepartureDateActionExecute(); };
    VisitorAction->OnExecute = [this] { VisitorActionExecute(); };
    AddRoomAction->OnExecute = [this] { AddRoomActionExecute(); };
    AddRoomAction->OnUpdate = [this](TAction &a) { AddRoomActionUpdate(a); };
    DeleteRoomAction->OnExecute = [this] { DeleteRoomActionExecute(); };
    // Deleting a room shares the rule of adding one: both need a document that is not being
    // edited.
    DeleteRoomAction->OnUpdate = [this](TAction &a) { AddRoomActionUpdate(a); };
    CopyAction->OnExecute = [this] { CopyActionExecute(); };
    CopyAction->OnUpdate = [this](TAction &a) { CopyActionUpdate(a); };
    CustomApply->OnExecute = [this] { CustomApplyExecute(); };
    CustomApply->OnUpdate = [this](TAction &a) { CustomApplyUpdate(a); };
    CustomOK->OnExecute = [this] { CustomOKExecute(); };
    CustomCancel->OnExecute = [this] { CustomCancelExecute(); };

    QWidget *page = GeneralTS;
    Label7 = label(page, "Label7", "Broj*", 24, 20);
    DBEdit1 = edit(page, "DBEdit1", "number", {24, 36, 140, 21});
    Label1 = label(page, "Label1", "Datum dolaska*", 24, 68);
    ArrivalDateDBE = edit(page, "ArrivalDateDBE", "arrivaldate", {24, 84, 140, 21});
    ArrivalDateButton = button(page, "ArrivalDateButton", ArrivalDateAction, {168, 84, 21, 21});
    Label2 = label(page, "Label2", "Datum odlaska*", 240, 68);
    DepartureDateDBE = edit(page, "DepartureDateDBE", "departuredate", {240, 84, 140, 21});
    DepartureDateButton = button(page, "DepartureDateButton", DepartureDateAction, {384, 84, 21, 21});
    Label5 = label(page, "Label5", "Komentar", 24, 116);
    DBEdit2 = edit(page, "DBEdit2", "comment", {24, 132, 380, 21});
    Label3 = label(page, "Label3", "Posetilac*", 24, 164);
    DBEdit3 = edit(page, "DBEdit3", "visitorname", {24, 180, 180, 21});
    showOnly(DBEdit3);
    PartnerButton = button(page, "PartnerButton", VisitorAction, {208, 180, 21, 21});
    ReceptionDocumentItemDBG = new TDBGrid(page);
    ReceptionDocumentItemDBG->setObjectName(QStringLiteral("ReceptionDocumentItemDBG"));
    ReceptionDocumentItemDBG->SetDataSource(dm.ReceptionDocumentItemDS);
    ReceptionDocumentItemDBG->SetReadOnly(true);
    ReceptionDocumentItemDBG->AddColumn(QStringLiteral("ReceptionRoom"), 200);
    ReceptionDocumentItemDBG->setGeometry(24, 220, 237, 121);
    AddRoomButton = button(page, "AddRoomButton", AddRoomAction, {268, 220, 75, 25});
    DeleteRoomButton = button(page, "DeleteRoomButton", DeleteRoomAction, {268, 248, 75, 25});
    Label4 = label(page, "Label4", "Korisnik", 24, 352);
    DBEdit4 = edit(page, "DBEdit4", "username", {24, 368, 140, 21});
    showOnly(DBEdit4);
    // The captions name their edits for a screen reader.
    for (auto [caption, edit] : {std::pair{Label7, DBEdit1}, {Label1, ArrivalDateDBE}, {Label2, DepartureDateDBE},
                                 {Label5, DBEdit2}, {Label3, DBEdit3}, {Label4, DBEdit4}})
        caption->setBuddy(edit);
    // The rightmost control ends at 384 + 21 = 405 and the lowest at 368 + 21 = 389, so 428 by 400
    // keeps every control in view. A control added further out needs a larger minimum.
    page->setMinimumSize(428, 400);

    // Left on the bottom panel, outside its layout of OK, Cancel and Apply.
    BottomPanel->setMinimumHeight(41);
    // At y 8 with a height of 25 the button ends at 33, so the panel's minimum height of 41 leaves
    // 8 below it as well.
    CopyButton = button(BottomPanel, "CopyButton", CopyAction, {0, 8, 75, 25});

    // The two shown-only edits are left out, as Tab skips them. The 14 widgets are linked in
    // neighbouring pairs, which takes 13 calls, so a new control only needs its place in this
    // array.
    QWidget *order[] = {DBEdit1, ArrivalDateDBE, ArrivalDateButton, DepartureDateDBE, DepartureDateButton, DBEdit2,
                        PartnerButton, ReceptionDocumentItemDBG, AddRoomButton, DeleteRoomButton,
                        OKButton, CancelButton, ApplyButton, CopyButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The update handlers test the states of both datasets, so both sources are watched. Without
    // the second, a change to the room rows alone would not be followed by Apply.
    ActionList->WatchDataSource(dm.ReceptionDocumentDS);
    ActionList->WatchDataSource(dm.ReceptionDocumentItemDS);

    resize(sizeHint());
    move(459, 133);
    Guard([this] { FormCreate(); });
    ActionList->UpdateActions();
    ArrivalDateDBE->setFocus();
}

// Relies on the dataset already standing on the document, or on a new row with its type and
// arrival filled in: the caption, the proposed number and the rooms are derived from them.
void TReceptionDetailForm::FormCreate()
{
    TReceptionDM &dm = *ReceptionDM;
    setWindowTitle(GetReceptionCaption(dm.ReceptionDocumentZQreceptiondocumenttype->AsString()));
    // Once, here: a later change of the arrival does not renumber the document.
    if (documents().State() == TDataSetState::Insert)
        FProposedFrom = dm.ReceptionDocumentZQarrivaldate->AsDateTime();
    loadDocument(false);
}

// FLoaded turns true only at the very end. An exception on the way leaves it false, and then
// AddRoomActionExecute or storeChecked calls this again with retry set.
void TReceptionDetailForm::loadDocument(bool retry)
{
    TReceptionDM &dm = *ReceptionDM;
    FLoaded = false;
    {
        // Never the rooms of the document opened before: none, when they cannot be read.
        rooms().DisableControls();
        // Runs when Open() throws too, so the grid is not left with its controls disabled.
        const auto enable = qScopeGuard([] { rooms().EnableControls(); });
        // A document still in Insert state is not stored yet, so its rooms are asked for with -1
        // in place of a key.
        const qint32 key = documents().State() == TDataSetState::Insert ? -1 : dm.ReceptionDocumentZQreceptiondocumentid->AsInteger();
        rooms().Close();
        rooms().ParamByName(QStringLiteral("idreceptiondocument")).SetAsInteger(key);
        rooms().Open();
        rooms().First();
    }
    // A number typed while the proposal could not be made is kept.
    if (documents().State() == TDataSetState::Insert && FProposedNumber.isEmpty()
        && (!retry || dm.ReceptionDocumentZQnumber->AsString().isEmpty())) {
        // Happens when there was no valid arrival at opening: the retry takes the one entered
        // since. A start date that is already valid is kept.
        if (retry && !FProposedFrom.isValid())
            FProposedFrom = dm.ReceptionDocumentZQarrivaldate->AsDateTime();
        // Kept in FProposedNumber as well as in the field, so that a store can tell the editor's
        // own number from one the clerk typed.
        FProposedNumber = dm.GetReceptionDocNum(dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), FProposedFrom);
        dm.ReceptionDocumentZQnumber->SetValue(FProposedNumber);
    }
    FLoaded = true;
}

void TReceptionDetailForm::VisitorActionExecute()
{
    qint32 key = 0;
    QString name;
    if (!GetVisitor(key, name))
        return;
    // Only Browse needs Edit(). A row already in Edit or Insert state stays as it is, so a new
    // document remains new. Key and name are then set together, so the name shown belongs to the
    // key.
    if (documents().State() == TDataSetState::Browse)
        documents().Edit();
    ReceptionDM->ReceptionDocumentZQreceptionvisitorid->SetValue(key);
    ReceptionDM->ReceptionDocumentZQvisitorname->SetValue(name);
}

// Serves both date buttons, with the field taken from the edit itself. If the picker is cancelled,
// neither the field nor the dataset's state changes.
void TReceptionDetailForm::pickDate(TDBEdit *edit)
{
    TField &field = *edit->Field();
    QDateTime value = field.AsDateTime();
    if (!GetDateTime(value))
        return;
    if (documents().State() == TDataSetState::Browse)
        documents().Edit();
    field.SetValue(value);
    edit->Reset(); // the pick wins over text typed and not yet left
}

void TReceptionDetailForm::ArrivalDateActionExecute()
{
    pickDate(ArrivalDateDBE);
}

void TReceptionDetailForm::DepartureDateActionExecute()
{
    pickDate(DepartureDateDBE);
}

void TReceptionDetailForm::AddRoomActionExecute()
{
    // A load that failed on opening is made good before the room picker appears, so the new row
    // joins the document's own rooms.
    if (!FLoaded)
        loadDocument(true);
    qint32 roomKey = 0;
    QString roomNumber;
    if (!GetRoom(roomKey, roomNumber))
        return;
    AddRoom(roomKey, roomNumber);
}

// Only remembers the room. storeChecked uses it while the document is in Insert state, so this may
// be called after the constructor but must come before the first store.
void TReceptionDetailForm::AddRoomWhenStored(qint32 roomKey, const QString &roomNumber)
{
    FPendingRoom = {roomKey, roomNumber};
}

// The engine gets the document's key, type and dates with the room, and the callback inserts and
// posts the row. The guard covers a refusal and an exception alike, and is dismissed only on
// success.
void TReceptionDetailForm::AddRoom(qint32 roomKey, const QString &roomNumber)
{
    TReceptionDM &dm = *ReceptionDM;
    bool inserted = false;
    // A failed store adds nothing: the row begun here goes again.
    auto dropRow = qScopeGuard([&] {
        if (inserted && rooms().Editing())
            rooms().Cancel();
    });
    const TRoomBooking request{dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(), dm.ReceptionDocumentZQreceptiondocumenttype->AsString(),
                               dm.ReceptionDocumentZQarrivaldate->AsDateTime(), dm.ReceptionDocumentZQdeparturedate->AsDateTime(), roomKey};
    const TBookingOutcome outcome = BookRoom(connection(), request, [&] {
        // The callback may run more than once. The first run returns true for a row begun, a
        // second returns false because the row is still there; with |= the result stays true, so
        // the guard still knows it has a row to cancel.
        inserted |= setRoomRow(request.DocumentKey, roomKey, roomNumber);
        rooms().Post();
    });
    if (outcome)
        dropRow.dismiss();
    showOutcome(outcome);
}

// Answers whether this call began the row, which is what the callers' guards need in order to
// cancel only a row of their own.
bool TReceptionDetailForm::setRoomRow(qint32 documentKey, qint32 roomKey, const QString &roomNumber)
{
    TReceptionDM &dm = *ReceptionDM;
    // After an attempt taken back the row is still in insert state: it goes again as it is.
    const bool begun = rooms().State() == TDataSetState::Browse;
    if (begun)
        rooms().Insert();
    dm.ReceptionDocumentItemZQreceptiondocumentid->SetValue(documentKey);
    dm.ReceptionDocumentItemZQreceptionroomid->SetValue(roomKey);
    dm.ReceptionDocumentItemZQReceptionRoom->SetValue(roomNumber);
    return begun;
}

void TReceptionDetailForm::DeleteRoomActionExecute()
{
    // With no rooms there is no current row to delete. Otherwise the current row of the grid is
    // deleted directly, without asking the booking engine.
    if (rooms().IsEmpty())
        return;
    rooms().Delete();
}

void TReceptionDetailForm::AddRoomActionUpdate(TAction &action)
{
    // A room is added under the document's stored key and dates, so a new or changed document has
    // to be applied first.
    action.setEnabled(documents().State() == TDataSetState::Browse);
}

void TReceptionDetailForm::CustomApplyUpdate(TAction &action)
{
    // Either dataset being out of Browse is enough. For example, a document in Browse with a room
    // row still in Insert state leaves Apply enabled.
    action.setEnabled(!(documents().State() == TDataSetState::Browse && rooms().State() == TDataSetState::Browse));
}

// Flushes typed text, retries a failed load, then gathers the request from the two datasets and
// hands it to the engine. It shows nothing itself: callers pass the outcome to showOutcome.
TBookingOutcome TReceptionDetailForm::storeChecked()
{
    TReceptionDM &dm = *ReceptionDM;
    FlushEdits(documents()); // the check reads the dates as typed
    if (!FLoaded)
        loadDocument(true);
    TDocumentStore request;
    request.DocumentKey = dm.ReceptionDocumentZQreceptiondocumentid->AsInteger();
    request.DocumentType = dm.ReceptionDocumentZQreceptiondocumenttype->AsString();
    request.Arrival = dm.ReceptionDocumentZQarrivaldate->AsDateTime();
    request.Departure = dm.ReceptionDocumentZQdeparturedate->AsDateTime();
    const int roomField = dm.ReceptionDocumentItemZQreceptionroomid->Index();
    // The rooms are read by row index, so the grid's current row does not have to move.
    for (int i = 0; i < rooms().RecordCount(); ++i)
        request.Rooms << rooms().rowValue(i, roomField).toInt();
    // A reservation begun for a room is stored with it, in the same booking, or not at all.
    const std::optional<std::pair<qint32, QString>> pending =
        documents().State() == TDataSetState::Insert ? FPendingRoom : std::nullopt;
    if (pending)
        request.Rooms << pending->first;
    // False when the document row has no changes of its own; the callback then skips its Post and
    // stores only a room row, if there is one.
    request.Posting = documents().Editing();
    request.Number = dm.ReceptionDocumentZQnumber->AsString();
    request.ProposedNumber = FProposedNumber;
    request.ProposedFrom = FProposedFrom;
    request.NumberPattern = dm.DocNumFmt();
    bool inserted = false;
    // A store that fails adds no room row: one begun here goes again.
    auto dropRow = qScopeGuard([&] {
        if (inserted && rooms().Editing())
            rooms().Cancel();
    });
    // The document is posted before the room row, and the key is read from the row after that
    // Post. The number comes from the engine, which may have replaced the proposed one.
    const TBookingOutcome outcome = StoreDocument(connection(), request, [&](const QString &number) {
        if (documents().Editing()) {
            if (number != dm.ReceptionDocumentZQnumber->AsString()) {
                dm.ReceptionDocumentZQnumber->SetValue(number);
                FProposedNumber = number; // still the editor's own
            }
            documents().Post();
        }
        if (pending)
            inserted |= setRoomRow(dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(), pending->first, pending->second);
        if (rooms().Editing())
            rooms().Post();
    });
    if (outcome)
        dropRow.dismiss();
    // Once stored, the document has no proposal and no waiting room, so ProposedNumber() returns
    // empty again. After a failure both are kept for the next attempt.
    if (outcome && documents().State() == TDataSetState::Browse) {
        FProposedNumber.clear();
        FPendingRoom.reset();
    }
    return outcome;
}

// A plain success and a missing document say nothing. Busy leaves by exception, so callers must
// finish their own work before calling this.
void TReceptionDetailForm::showOutcome(const TBookingOutcome &outcome)
{
    switch (outcome.Kind) {
    case TBookingOutcome::TKind::RoomTaken:
        MessageDlg(outcome.Message(), mtWarning, mbOK);
        break;
    case TBookingOutcome::TKind::Busy:
        throw EBookingBusy(outcome.Message()); // an error, shown as every error is
    case TBookingOutcome::TKind::Stored:
        if (outcome.NumberChanged())
            MessageDlg(outcome.Message(), mtInformation, mbOK);
        break;
    case TBookingOutcome::TKind::NotFound:
        break;
    }
}

void TReceptionDetailForm::CustomApplyExecute()
{
    showOutcome(storeChecked());
}

void TReceptionDetailForm::CustomOKExecute()
{
    CustomApply->Execute();
    done(QDialog::Accepted);
}

void TReceptionDetailForm::CustomCancelExecute()
{
    // Both datasets drop their changes before the dialog ends, so a close query made after this
    // finds no document being edited.
    documents().Cancel();
    rooms().Cancel();
    done(QDialog::Rejected);
}

void TReceptionDetailForm::FormCloseQuery(bool &canClose)
{
    if (!documents().Editing()) {
        canClose = true;
        return;
    }
    switch (MessageDlg(QString::fromUtf8(_CMN_SAVE_CHANGES_PROMT), mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes: {
        const TBookingOutcome outcome = storeChecked();
        // Set before showOutcome, which throws when the engine is busy: by then the answer is
        // already false and the editor stays open with its changes.
        canClose = bool(outcome);
        showOutcome(outcome);
        break;
    }
    case mrNo:
        documents().Cancel();
        rooms().Cancel();
        canClose = true;
        break;
    default:
        canClose = false;
        break;
    }
}

void TReceptionDetailForm::CopyActionUpdate(TAction &action)
{
    // Only a stored document of type R can be copied; the copy is made with type A.
    action.setEnabled(documents().State() == TDataSetState::Browse
                      && ReceptionDM->ReceptionDocumentZQreceptiondocumenttype->AsString() == QLatin1String("R"));
}

void TReceptionDetailForm::CopyActionExecute()
{
    // Applied first, because CopyDocument is given only the document's key and none of the
    // editor's values.
    CustomApply->Execute();
    const TBookingOutcome outcome =
        CopyDocument(*ReceptionDM, ReceptionDM->ReceptionDocumentZQreceptiondocumentid->AsInteger(), {QStringLiteral("receptiondocumenttype=A")});
    if (!outcome) {
        showOutcome(outcome); // a room taken is said; no such document says nothing
        return;
    }
    MessageDlg(QString::fromUtf8(_RECEPTION_DOC_COPIED) + QLatin1Char('\n') + QStringLiteral("Broj novog smeštaja: %1").arg(outcome.Number),
               mtInformation, mbOK);
    // The dialog ends before the refresh, which runs the query of the very dataset this editor is
    // bound to.
    done(QDialog::Accepted);
    // The list shows the new stay: its filter or search is run again.
    ReceptionDM->RefreshDocuments(outcome.DocumentKey);
}

bool TReceptionDetailForm::CheckRoomDate(qint32 roomKey)
{
    // The leading :: picks the free function. Without it the name would find this member, which
    // would call itself without end.
    return ::CheckRoomDate(roomKey);
}

bool TReceptionDetailForm::CheckRoomsDate()
{
    return ::CheckRoomsDate();
}

namespace {

void showEditorOwned(QDialog *editor)
{
    // The editor's disposal is its base dialog's; whatever it leaves is freed here.
    const QPointer<QDialog> guard(editor);
    // The QPointer turns null once the editor is destroyed, and deleting null does nothing, so the
    // editor is not freed twice. The guard also runs when ShowModal throws.
    const auto free = qScopeGuard([&guard] { delete guard.data(); });
    ShowModal(editor);
}

} // namespace

bool EditReceptionDocument(QWidget *owner, qint32 documentKey)
{
    TReceptionDM &dm = *ReceptionDM;
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    // Locate also moves the list to the row found, which is the row the editor then opens on.
    if (!documents.Active() || !documents.Locate(QStringLiteral("receptiondocumentid"), documentKey)) {
        // Not in the list: the list now shows that document, as a search for it would.
        documents.Close();
        documents.SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.receptiondocumentid = %1").arg(documentKey)));
        documents.Open();
        SetPrintNote(documents, QStringLiteral("%1 %2").arg(GetReceptionCaption(dm.ReceptionDocumentZQreceptiondocumenttype->AsString()),
                                                            dm.ReceptionDocumentZQnumber->AsString()));
        // No row means the document no longer exists: no editor opens, and the list stays on this
        // empty result.
        if (documents.IsEmpty())
            return false;
    }
    showEditorOwned(new TReceptionDetailForm(owner));
    return true;
}

void NewReservationForRoom(QWidget *owner, qint32 roomKey, const QString &roomNumber, const QDateTime &arrival,
                           const QDateTime &departure)
{
    TReceptionDM &dm = *ReceptionDM;
    TZQuery &documents = *dm.ReceptionDocumentZQ;
    if (!documents.Active())
        documents.Open();
    // Append puts the dataset in Insert state. Type and dates are filled in before the editor is
    // created, since its constructor reads them for the caption and the proposed number.
    documents.Append();
    dm.ReceptionDocumentZQreceptiondocumenttype->SetValue(QStringLiteral("R"));
    dm.ReceptionDocumentZQarrivaldate->SetValue(arrival);
    dm.ReceptionDocumentZQdeparturedate->SetValue(departure);
    auto *editor = new TReceptionDetailForm(owner);
    editor->AddRoomWhenStored(roomKey, roomNumber);
    showEditorOwned(editor);
}
