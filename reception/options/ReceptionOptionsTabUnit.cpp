/*
 * Gives the options page its load and save halves: loading does nothing, while ControlsToOptions
 * hands over to ReceptionDM, which must therefore exist when the page is applied.
 */
#include "options/ReceptionOptionsTabUnit.h"

#include "Fonts.h"
#include "data/ReceptionDMUnit.h"

TReceptionOptionsTabFrame *OptionTab = nullptr;

TReceptionOptionsTabFrame::TReceptionOptionsTabFrame(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("ReceptionOptionsTabFrame"));
    applyFormFont(this);
    resize(443, 270);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TReceptionOptionsTabFrame::OptionsToControls() {}

void TReceptionOptionsTabFrame::ControlsToOptions()
{
    ReceptionDM->SaveOptions();
}
