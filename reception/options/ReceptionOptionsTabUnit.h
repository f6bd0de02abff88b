#pragma once
// The module's options page: shown on the host's options dialog and on the module's own.
// The one setting, the number pattern, is read only, so the page has no controls.

#include <QFrame>

class TReceptionOptionsTabFrame : public QFrame {
    Q_OBJECT
public:
    explicit TReceptionOptionsTabFrame(QWidget *owner = nullptr);
    int HelpContext() const { return 19009; }

    void OptionsToControls();
    void ControlsToOptions();
};

// The frame the snap-in made for the host's options dialog, or null.
extern TReceptionOptionsTabFrame *OptionTab;
