#pragma once
// Base of the list frames: a toolbar of actions over a data-aware grid, a context menu on the
// grid and the column chooser. Subclasses add columns, actions and menu items, and override
// the grid's double click and cell drawing.

#include "TDBGrid.h"

#include <QFrame>
#include <QSet>

class QMenu;
class QPainter;
class QToolBar;
class TAction;
class TActionList;
class TImageList;

class TCustomViewerForm : public QFrame {
    Q_OBJECT
public:
    explicit TCustomViewerForm(QWidget *parent = nullptr);

    QToolBar *ActionTB;
    QWidget *CenterPanel;
    TDBGrid *DBG;
    TImageList *ImageList;   // 16 x 16, the actions' icons
    TActionList *ActionList; // shortcuts work anywhere in the frame
    QMenu *PopupMenu;        // the grid's context menu
    TAction *ColumnsVisibility;
    QMenu *ColumnsMenu;      // what ColumnsVisibility shows: a check box per grid column

protected:
    virtual void DBGDblClick() {}
    // Runs after the grid drew the cell; paints over it.
    virtual void DBGDrawColumnCell(QPainter &painter, const QRect &rect, int column, TDBGridColumn &gridColumn)
    {
        Q_UNUSED(painter) Q_UNUSED(rect) Q_UNUSED(column) Q_UNUSED(gridColumn)
    }
    // Fills ColumnsMenu from the grid's columns and pops it up under the toolbar button.
    virtual void ColumnsVisibilityExecute();

private:
    void fillColumnsMenu();
    void updateColumnsMenu();
    void applyHiddenColumns();

    QSet<int> m_hiddenColumns; // by column index: the columns are declared once
};
