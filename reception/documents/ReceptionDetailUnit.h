#pragma once
// The reception document editor: one document with its visitor, dates and rooms. It keeps no
// data of its own: the document is the current row of ReceptionDM's documents, the rooms are
// ReceptionDocumentItemZQ, and every rule is a test of those two datasets' states.
//
// Adding a room, Apply, Yes in the close question and the copy ask the booking engine
// (data/ReceptionBookingUnit) and show the outcome it returns, so two desks can never both take
// one room. The number the editor proposed is its own: when another desk stored it meanwhile,
// the save takes the next free one and says so. A number the clerk typed is checked as typed.

#include "TCustomDetailForm.h"
#include "data/ReceptionBookingUnit.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class TAction;
class TDBEdit;
class TDBGrid;

class TReceptionDetailForm : public TCustomDetailForm {
    Q_OBJECT
public:
    explicit TReceptionDetailForm(QWidget *owner);

    int HelpContext() const { return 19002; }

    QLabel *Label7;
    TDBEdit *DBEdit1; // number
    QLabel *Label1;
    TDBEdit *ArrivalDateDBE;
    QPushButton *ArrivalDateButton;
    QLabel *Label2;
    TDBEdit *DepartureDateDBE;
    QPushButton *DepartureDateButton;
    QLabel *Label5;
    TDBEdit *DBEdit2; // comment
    QLabel *Label3;
    TDBEdit *DBEdit3; // visitor's name, shown only
    QPushButton *PartnerButton;
    TDBGrid *ReceptionDocumentItemDBG;
    QPushButton *AddRoomButton;
    QPushButton *DeleteRoomButton;
    QLabel *Label4;
    TDBEdit *DBEdit4; // user's name, shown only
    QPushButton *CopyButton;

    TAction *ArrivalDateAction;
    TAction *DepartureDateAction;
    TAction *VisitorAction;
    TAction *AddRoomAction;
    TAction *DeleteRoomAction;
    TAction *CopyAction;

    void FormCreate();
    void VisitorActionExecute();
    void ArrivalDateActionExecute();
    void DepartureDateActionExecute();
    void AddRoomActionExecute();
    // Adds a room to the stored document as a picked room is added: checked, then stored.
    void AddRoom(qint32 roomKey, const QString &roomNumber);
    // The room a new document is stored with (a reservation begun on the schedule or in the
    // free-room finder): checked and stored in the document's own booking, so a room another
    // desk took meanwhile refuses the document too.
    void AddRoomWhenStored(qint32 roomKey, const QString &roomNumber);
    void DeleteRoomActionExecute();
    void AddRoomActionUpdate(TAction &action);
    void CustomApplyUpdate(TAction &action);
    void CustomApplyExecute();
    void CustomOKExecute();
    void CustomCancelExecute();
    void CopyActionUpdate(TAction &action);
    void CopyActionExecute();

    bool CheckRoomDate(qint32 roomKey);
    bool CheckRoomsDate();

    // The number this editor proposed, while the document is not stored yet; empty otherwise.
    QString ProposedNumber() const { return FProposedNumber; }

protected:
    void FormCloseQuery(bool &canClose) override;

private:
    void pickDate(TDBEdit *edit);
    // Asks the booking engine to check every room of the document and store the document
    // and its rooms; nothing is stored unless the outcome says so.
    TBookingOutcome storeChecked();
    void showOutcome(const TBookingOutcome &outcome);
    // The room row a booking stores, its values set; true when it was begun here.
    bool setRoomRow(qint32 documentKey, qint32 roomKey, const QString &roomNumber);
    // The document's rooms read again and, for a new one, its number proposed. Done on opening;
    // when that failed (the server was away), again before the next store or room (retry).
    void loadDocument(bool retry);

    bool FLoaded = false;
    QString FProposedNumber;
    QDateTime FProposedFrom;
    std::optional<std::pair<qint32, QString>> FPendingRoom;
};

// Opens the editor modally on the document with this key, owned by owner: on the list's row
// when the list holds it, else the list is set to show that document. False when it no
// longer exists. The editor is freed when it closes.
bool EditReceptionDocument(QWidget *owner, qint32 documentKey);
// Appends a reservation for the period to the list and opens the editor on it; the room is
// stored with the reservation, in one booking.
void NewReservationForRoom(QWidget *owner, qint32 roomKey, const QString &roomNumber, const QDateTime &arrival,
                           const QDateTime &departure);
