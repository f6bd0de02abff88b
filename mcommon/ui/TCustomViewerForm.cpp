#include "TCustomViewerForm.h"

#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "TActionList.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TCustomViewerForm::TCustomViewerForm(QWidget *parent) : QFrame(parent)
{
    applyFormFont(this);
    ImageList = new TImageList(this);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    ActionList = new TActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->SetImages(ImageList);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ActionTB = new QToolBar(this);
    ActionTB->setObjectName(QStringLiteral("ActionTB"));
    ActionTB->setIconSize(ImageList->Size());
    ActionTB->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(ActionTB);

    CenterPanel = new QWidget(this);
    CenterPanel->setObjectName(QStringLiteral("CenterPanel"));
    auto *center = new QVBoxLayout(CenterPanel);
    center->setContentsMargins(0, 0, 0, 0);
    DBG = new TDBGrid(CenterPanel);
    DBG->setObjectName(QStringLiteral("DBG"));
    center->addWidget(DBG);
    layout->addWidget(CenterPanel, 1);
    setFocusProxy(DBG); // the focus given to the list goes to its grid

    DBG->OnDblClick = Guarded([this] { DBGDblClick(); });
    // Unguarded here: the grid guards its painting and stops calling a painter that failed
    // until the next reload, instead of one report per cell.
    DBG->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int column, TDBGridColumn &gridColumn) {
        DBGDrawColumnCell(painter, rect, column, gridColumn);
    };
    // The header keeps hidden sections over a reload of the same columns; when the columns
    // themselves change, the chosen ones are hidden again.
    connect(DBG->model(), &QAbstractItemModel::modelReset, this, &TCustomViewerForm::applyHiddenColumns);
    connect(DBG->model(), &QAbstractItemModel::columnsInserted, this, &TCustomViewerForm::applyHiddenColumns);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    DBG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBG, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!PopupMenu->isEmpty())
            PopupMenu->popup(DBG->viewport()->mapToGlobal(pos));
    });

    ColumnsMenu = new QMenu(this);
    ColumnsMenu->setObjectName(QStringLiteral("ColumnsMenu"));
    ColumnsVisibility = &ActionList->Add(QStringLiteral("ColumnsVisibility"), QString::fromUtf8(_CMN_UI_COLUMNS), {},
                                         ImageList->AddGlyph(TGlyph::Columns));
    ColumnsVisibility->SetHint(QString::fromUtf8(_CMN_UI_COLUMNS_HINT));
    ColumnsVisibility->OnExecute = [this] { ColumnsVisibilityExecute(); };
    ActionTB->addAction(ColumnsVisibility);
    PopupMenu->addAction(ColumnsVisibility);
}

void TCustomViewerForm::fillColumnsMenu()
{
    ColumnsMenu->clear();
    QAbstractItemModel *model = DBG->model();
    const int columns = model ? model->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        QAction *item = ColumnsMenu->addAction(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        item->setData(c);
        item->setCheckable(true);
        item->setChecked(!DBG->isColumnHidden(c));
        GuardedConnect(item, &QAction::toggled, this, [this, c](bool checked) {
            if (checked)
                m_hiddenColumns.remove(c);
            else
                m_hiddenColumns.insert(c);
            DBG->setColumnHidden(c, !checked);
            updateColumnsMenu();
        });
    }
    updateColumnsMenu();
}

void TCustomViewerForm::updateColumnsMenu()
{
    // The last visible column stays: a grid without columns has nothing left to click on.
    const QList<QAction *> items = ColumnsMenu->actions();
    const auto visible = std::count_if(items.begin(), items.end(), [](QAction *a) { return a->isChecked(); });
    for (QAction *item : items)
        item->setEnabled(!item->isChecked() || visible > 1);
}

void TCustomViewerForm::applyHiddenColumns()
{
    // Only what the chooser hid: a column the subclass hid itself stays as the subclass left it.
    const int columns = DBG->model() ? DBG->model()->columnCount() : 0;
    for (int c : std::as_const(m_hiddenColumns))
        if (c < columns)
            DBG->setColumnHidden(c, true);
}

void TCustomViewerForm::ColumnsVisibilityExecute()
{
    fillColumnsMenu();
    QWidget *button = ActionTB->widgetForAction(ColumnsVisibility);
    const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    ColumnsMenu->popup(at);
}
