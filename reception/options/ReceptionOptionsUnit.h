#pragma once
// The module's own options dialog: one tab holding the options page.

#include <QDialog>

class QPushButton;
class QTabWidget;
class QWidget;
class TReceptionOptionsTabFrame;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *owner = nullptr);
    int HelpContext() const { return 19009; }

    QWidget *BottomPanel;
    QPushButton *OKButton;
    QPushButton *CancelButton;
    QTabWidget *PageControl;
    QWidget *GeneralTS;
    TReceptionOptionsTabFrame *FOptionsTab;

    void FormCreate();
    void OKButtonClick();
    void CancelButtonClick();
};

// Declared for the package; the list creates its dialog without it.
extern TOptionsForm *OptionsForm;
