#pragma once
// What a list shows, in words, for the header of its printout: the filter or the search that
// chose its rows ("Dolasci i odlasci 18.12.2026."). The list sets it on its dataset whenever it
// chooses the rows anew; the Print wizard reads it from the grid it prints.

#include "TDataSet.h"

#include <QString>
#include <QVariant>

inline constexpr char kPrintNoteProperty[] = "morvanePrintNote";

inline void SetPrintNote(TDataSet &dataSet, const QString &note)
{
    dataSet.setProperty(kPrintNoteProperty, note);
}

inline QString PrintNote(const TDataSet *dataSet)
{
    return dataSet ? dataSet->property(kPrintNoteProperty).toString() : QString();
}
