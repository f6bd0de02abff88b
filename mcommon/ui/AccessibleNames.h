#pragma once
// Names for assistive technology (screen readers) where no label gives one.

class QAbstractItemView;

// A table without a name of its own is named by its column titles, kept up to date with them;
// a name set on it later stays.
void NameByColumnTitles(QAbstractItemView *view);
