#pragma once
// The free-form name/value attributes of the room that is current in the rooms dataset.

#include <QDialog>

class QPushButton;
class TApplicationEvents;
class TDBGrid;
class TDBNavigator;
class TMessage;

class TReceptionRoomAttributeForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionRoomAttributeForm(QWidget *owner = nullptr);
    ~TReceptionRoomAttributeForm() override;

    TDBNavigator *ReceptionRoomAttributeDBN;
    TDBGrid *ReceptionRoomAttributeDBG;
    QPushButton *PrintButton;
    QPushButton *CloseButton;
    TApplicationEvents *ApplicationEvents;

    void FormCreate();
    void FormClose();
    void CloseButtonClick();
    void PrintButtonClick();
    void ApplicationEventsMessage(TMessage &msg, bool &handled);

    // Every close (the button, Esc, the close box) passes here: attributes still being typed
    // ask the save question and may keep the form open, then FormClose runs.
    void done(int result) override;
};
