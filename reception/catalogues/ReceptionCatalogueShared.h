#pragma once
// What the catalogue and schedule forms share: printing a form's grid through the Print
// wizard module, and turning mouse-wheel turns into up/down arrow key presses.

#include <QString>

class TDBGrid;
class TMessage;

// Makes grid the console's active grid, runs the Print wizard with "title:" and the title,
// then gives the console its previous active grid back.
void PrintGridSequence(TDBGrid *grid, const QString &title);

// The application-events handler of those forms: a turn of the wheel becomes a key press for
// the same receiver, Up for a turn away from the user, Down otherwise, without modifiers; a
// sideways tilt and anything else pass.
void WheelToArrow(TMessage &msg, bool &handled);
