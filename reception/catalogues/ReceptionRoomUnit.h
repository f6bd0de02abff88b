#pragma once
// The catalogue of rooms: the rooms grid with a record navigator, the attributes of the current
// room, and printing. GetRoom shows the same form as the room picker of the document editor.

#include <QDialog>
#include <QString>

class QPushButton;
class TApplicationEvents;
class TDBGrid;
class TDBNavigator;
class TMessage;

class TReceptionRoomForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionRoomForm(QWidget *owner = nullptr);
    ~TReceptionRoomForm() override;

    TDBNavigator *ReceptionRoomDBN;
    TDBGrid *ReceptionRoomDBG;
    QPushButton *AttributeButton;
    QPushButton *PriceButton;
    QPushButton *PrintButton;
    QPushButton *OKButton;
    QPushButton *CloseButton;
    TApplicationEvents *ApplicationEvents;

    void FormCreate();
    void FormClose();
    void OKButtonClick();
    void CloseButtonClick();
    void AttributeButtonClick();
    void PriceButtonClick();
    void PrintButtonClick();
    void ReceptionRoomDBGDblClick();
    void ApplicationEventsMessage(TMessage &msg, bool &handled);

    // Every close (the buttons, Esc, the close box) passes here and runs FormClose first.
    void done(int result) override;

private:
    friend bool GetRoom(qint32 &roomKey, QString &roomNumber);
    bool FSelected = false;
};

// Shows the rooms as a picker. True, with the key and the number of the accepted room; false,
// with both arguments untouched, when the user cancels.
bool GetRoom(qint32 &roomKey, QString &roomNumber);
