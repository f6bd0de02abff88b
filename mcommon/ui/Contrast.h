#pragma once
// Text that stays readable on a fill, whatever palette the desktop sets (a dark one included).

#include <QColor>

// The contrast ratio of two colours as the Web Content Accessibility Guidelines define it:
// from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor &a, const QColor &b);

// preferred when it reads on fill (a ratio of at least 4.5), else black or white, whichever
// reads better.
QColor ReadableOn(const QColor &fill, const QColor &preferred);
