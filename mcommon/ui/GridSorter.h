#pragma once
// Sorting a grid by a click on a column title: the first click sorts its dataset by that
// column's field ascending, another click on the same title reverses the order, a click on
// another title sorts by that one. The header shows the order the dataset is sorted in.
//
//     GridSorter.AddGrid(grid);

#include <QString>

class TDBGrid;

class TGridSorter {
public:
    // A grid is forgotten by itself when it is destroyed. With an initial order ("number"),
    // a dataset that no one has sorted yet starts sorted by it, in memory.
    void AddGrid(TDBGrid *grid, const QString &initialOrder = {}) const;
    void RemoveGrid(TDBGrid *grid) const;
    bool Contains(const TDBGrid *grid) const;
};

// The registered grids live in GridSorter.cpp; this object holds nothing, so it can be a
// plain global without construction order or copies in several libraries mattering.
inline constexpr TGridSorter GridSorter{};
