#pragma once
// The free-room finder "Slobodne sobe": the rooms that no document of the chosen type holds
// for a period, typed as dd.mm.yyyy hh:mm or picked, optionally for at least so many persons
// and with an attribute. "Rezerviši" begins a reservation of the chosen room for the period;
// as a picker (the editor's room picker, "Samo slobodne") "Izaberi" hands the room back.

#include "data/ReceptionDayListUnit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDBGrid;
class TDataSource;

class TReceptionFreeRoomsForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionFreeRoomsForm(QWidget *owner, bool picker = false);
    ~TReceptionFreeRoomsForm() override;

    QLabel *ArrivalLabel;
    QLineEdit *ArrivalEdit;
    QPushButton *ArrivalButton;
    QLabel *DepartureLabel;
    QLineEdit *DepartureEdit;
    QPushButton *DepartureButton;
    QLabel *TypeLabel;
    QComboBox *TypeCombo;
    QLabel *CapacityLabel;
    QSpinBox *CapacitySpin; // 0: any
    QLabel *AttributeLabel;
    QLineEdit *AttributeEdit;
    QPushButton *FindButton;
    TZQuery *FreeRoomsZQ;
    TDataSource *FreeRoomsDS;
    TDBGrid *FreeRoomsDBG;
    QLabel *CountLabel;
    QPushButton *ReserveButton; // "Rezerviši"; as a picker "Izaberi"
    QPushButton *CloseButton;

    // Fills the edits and finds at once.
    void SetRequest(const TFreeRoomRequest &request);
    void SetPeriod(const QDateTime &arrival, const QDateTime &departure);
    // What the edits ask; refused with a message (EValidationError) when a date is no date.
    TFreeRoomRequest Request() const;

    void FindButtonClick();
    void ArrivalButtonClick();
    void DepartureButtonClick();
    void ReserveButtonClick();
    void UpdateButtons();
    bool PickerMode() const { return FPicker; }
    // The room picked, as a picker.
    qint32 PickedRoom() const { return FPickedKey; }
    QString PickedNumber() const { return FPickedNumber; }
    void done(int result) override;

private:
    void pick(QLineEdit *edit);
    TFreeRoomRequest FShown; // the request the grid shows
    bool FPicker;
    qint32 FPickedKey = 0;
    QString FPickedNumber;
};

// The finder as a picker, preset to request. True, with the room's key and number, when a
// room was chosen.
bool PickFreeRoom(QWidget *owner, const TFreeRoomRequest &request, qint32 &roomKey, QString &roomNumber);
