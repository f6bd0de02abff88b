#pragma once
// Base of the detail dialogs: pages over a row of OK, Cancel and Apply buttons, each bound to
// an action of ActionList. Out of the box OK accepts, Cancel rejects and Apply does nothing;
// subclasses set the actions' OnExecute and OnUpdate. Every close (the buttons, Esc, the close box, done() from code) asks
// FormCloseQuery first. Esc runs CustomCancel, like a click on Cancel. The dialog does not
// delete itself: its owner does.

#include <QDialog>

class QPushButton;
class QTabWidget;
class TAction;
class TActionList;

class TCustomDetailForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomDetailForm(QWidget *parent = nullptr);

    QTabWidget *PageControl;
    QWidget *GeneralTS; // the page "Opšte"
    QWidget *BottomPanel;
    QPushButton *OKButton;
    QPushButton *CancelButton;
    QPushButton *ApplyButton;
    TActionList *ActionList;
    TAction *CustomOK;
    TAction *CustomCancel;
    TAction *CustomApply;

    void done(int result) override;

protected:
    // Set canClose to false to keep the dialog open; an exception keeps it open too.
    virtual void FormCloseQuery(bool &canClose) { Q_UNUSED(canClose) }

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_closing = false;
};
