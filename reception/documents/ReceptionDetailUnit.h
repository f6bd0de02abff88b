#pragma once
// The reception document editor: one document with its visitor, dates and rooms.

#include "TCustomDetailForm.h"

class TReceptionDetailForm : public TCustomDetailForm {
    Q_OBJECT
public:
    explicit TReceptionDetailForm(QWidget *owner);
};
