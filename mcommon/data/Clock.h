#pragma once
// The one source of "now" for the suite. Module code asks Now() and never the system clock
// itself, so a test can fix the moment (a Wednesday, a Sunday night) and every form agrees.

#include <QDateTime>

// The current local wall-clock moment, or the fixed one set for a test.
QDateTime Now();
// Today's date by Now().
QDate Today();
// Fixes Now() to the given moment; an invalid value returns to the system clock.
void SetNow(const QDateTime &moment);
