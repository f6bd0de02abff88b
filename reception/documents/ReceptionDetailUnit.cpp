#include "ReceptionDetailUnit.h"

TReceptionDetailForm::TReceptionDetailForm(QWidget *owner)
    : TCustomDetailForm(owner)
{
}
