/*
 * Names an item view after its visible column titles and rebuilds that name when the model's
 * headers or columns change. The last generated name is kept in a dynamic property of the view,
 * which tells it apart from a name set elsewhere. The view needs its model before the call,
 * because the signals are connected to that model only.
 */
#include "AccessibleNames.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QTableView>

namespace {

const char kTitlesName[] = "morvaneTitlesName";

void updateName(QAbstractItemView *view)
{
    const QString current = view->accessibleName();
    if (!current.isEmpty() && current != view->property(kTitlesName).toString())
        return; // given by the form
    const QAbstractItemModel *model = view->model();
    const auto *table = qobject_cast<const QTableView *>(view);
    QStringList titles;
    for (int column = 0; model && column < model->columnCount(); ++column) {
        // Hiding a column sends none of the connected signals, so the name catches up at the next
        // model change.
        if (table && table->isColumnHidden(column))
            continue;
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        if (!title.isEmpty())
            titles << title;
    }
    // Untitled columns are skipped: "Ime", "" and "Grad" give "Ime, Grad".
    const QString name = titles.join(QStringLiteral(", "));
    view->setProperty(kTitlesName, name);
    view->setAccessibleName(name);
}

} // namespace

void NameByColumnTitles(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const auto update = [view = QPointer<QAbstractItemView>(view)] {
        if (view)
            updateName(view);
    };
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, view, update);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, update);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, view, update);
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, view, update);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, update);
    updateName(view);
}
