#pragma once
// The catalogue of rooms: the rooms grid with a record navigator, the attributes of the current
// room, and printing. GetRoom shows the same form as the room picker of the document editor.

#include "catalogues/ReceptionCatalogueShared.h"

#include <QLatin1StringView>

// Rooms are shown by number in natural order (2, 10, 101), sorted in memory: the rooms
// statement stays as it is.
inline constexpr QLatin1StringView kRoomOrder("number");

class QPushButton;
class TDBGrid;
class TDBNavigator;

class TReceptionRoomForm : public TReceptionCatalogueForm {
    Q_OBJECT
public:
    explicit TReceptionRoomForm(QWidget *owner = nullptr);

    TDBNavigator *ReceptionRoomDBN;
    TDBGrid *ReceptionRoomDBG;
    QPushButton *AttributeButton;
    QPushButton *PriceButton;
    QPushButton *PrintButton;
    QPushButton *FreeOnlyButton; // the picker's "Samo slobodne"

    void FormCreate();
    void AttributeButtonClick();
    void PriceButtonClick();
    void PrintButtonClick();
    void ReceptionRoomDBGDblClick();
    // The free-room finder for the editor's document (its type and period, its own rooms not
    // counted); a room chosen there is the one picked here.
    void FreeOnlyButtonClick();
};

// Shows the rooms as a picker. True, with the key and the number of the accepted room; false,
// with both arguments untouched, when the user cancels.
bool GetRoom(qint32 &roomKey, QString &roomNumber);
