/*
 * Keeps the sort order of a grid's dataset and the arrow in its header in step. A title click goes
 * to sortBy, which derives the new order from the dataset's present first key and sets it once the
 * grid has committed its editor. showOrder then reads the order back from the dataset and places
 * the arrow, as it also does after a model reset. The order itself lives in the dataset; what is
 * kept here is a process-wide table of registered grids with their connections.
 */
#include "GridSorter.h"

#include "ErrorHandler.h"
#include "MErrors.h"
#include "TDBGrid.h"

#include <QDebug>
#include <QHash>
#include <QHeaderView>
#include <QList>

#include <functional>

namespace {

struct SortKey {
    QString field;
    bool descending = false;
};

// The first key of a "field [ASC|DESC], ..." order.
SortKey firstKey(const QString &sortedFields)
{
    // "Name  desc, id" gives the field "Name" and descending true. A missing word reads as empty,
    // so "Name" alone is ascending and an empty order gives an empty field.
    const QStringList words = sortedFields.section(QLatin1Char(','), 0, 0).simplified().split(QLatin1Char(' '));
    return {words.value(0), words.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0};
}

QHash<const TDBGrid *, QList<QMetaObject::Connection>> &registeredGrids()
{
    static QHash<const TDBGrid *, QList<QMetaObject::Connection>> grids;
    return grids;
}

// The header shows the dataset's first sort key, whoever set it.
void showOrder(TDBGrid *grid)
{
    const TDataSet *ds = grid->DataSet();
    const SortKey key = firstKey(ds ? ds->SortedFields() : QString());
    // Stays -1 when there is no order or no column shows the key's field; Qt then draws no arrow.
    int section = -1;
    for (int i = 0; i < grid->ColumnCount() && !key.field.isEmpty(); ++i) {
        if (grid->Column(i).FieldName().compare(key.field, Qt::CaseInsensitive) == 0) {
            section = i;
            break;
        }
    }
    grid->horizontalHeader()->setSortIndicator(section, key.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void sortBy(TDBGrid *grid, int column)
{
    TDataSet *ds = grid->DataSet();
    const TField *field = column >= 0 && column < grid->ColumnCount() ? grid->Column(column).Field() : nullptr;
    if (ds && ds->Active() && field) {
        const SortKey current = firstKey(ds->SortedFields());
        // With the order "name", a click on that title gives "name DESC" and the next one "name"
        // again; a click on another title starts ascending.
        const bool reverse = current.field.compare(field->FieldName(), Qt::CaseInsensitive) == 0 && !current.descending;
        const QString order = reverse ? field->FieldName() + QLatin1String(" DESC") : field->FieldName();
        Guard([&] {
            // When the editor's value is not committed, the old order stays.
            if (grid->CommitEditor())
                ds->SetSortedFields(order);
        });
    }
    // the header flips its indicator on any click; put back what the dataset really has
    showOrder(grid);
}

} // namespace

void TGridSorter::AddGrid(TDBGrid *grid, const QString &initialOrder) const
{
    // A second registration would connect titleClicked twice, and one click would sort and at once
    // reverse.
    if (!grid || Contains(grid))
        return;
    if (TDataSet *ds = grid->DataSet(); ds && !initialOrder.isEmpty() && ds->SortedFields().isEmpty())
        ds->SetSortedFields(initialOrder);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    // Kept so that RemoveGrid can cut exactly these links. The destroyed handler uses the pointer
    // only as a key, because the grid part of the object is gone by then.
    QList<QMetaObject::Connection> links;
    links << QObject::connect(grid, &TDBGrid::titleClicked, grid, [grid](int column) { sortBy(grid, column); })
          // a reload or another order set in code
          << QObject::connect(grid->Model(), &QAbstractItemModel::modelReset, grid, [grid] { showOrder(grid); })
          << QObject::connect(grid, &QObject::destroyed, [grid] { registeredGrids().remove(grid); });
    registeredGrids().insert(grid, links);
    showOrder(grid);
}

void TGridSorter::RemoveGrid(TDBGrid *grid) const
{
    const auto it = registeredGrids().constFind(grid);
    if (it == registeredGrids().constEnd())
        return;
    // The links are stored in the table entry, so they are cut before it is erased.
    for (const auto &link : *it)
        QObject::disconnect(link);
    registeredGrids().erase(it);
    grid->horizontalHeader()->setSortIndicatorShown(false);
}

bool TGridSorter::Contains(const TDBGrid *grid) const
{
    return registeredGrids().contains(grid);
}
