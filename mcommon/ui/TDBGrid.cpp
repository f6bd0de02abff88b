#include "TDBGrid.h"

#include "AccessibleNames.h"
#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "MErrors.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr int kIndicatorWidth = 12;
constexpr int kCellPadding = 8;
// The forms' widths in pixels were laid out for Tahoma 8 pt, whose digits are 6 pixels wide,
// in cells whose text starts 2 pixels in from the left edge.
constexpr double kDesignDigitWidth = 6.0;
constexpr int kDesignInset = 2;

bool isWithin(const QWidget *outer, const QWidget *widget)
{
    // parentWidget(), not isAncestorOf(): a drop-down list is a window of its own
    for (; widget; widget = widget->parentWidget())
        if (widget == outer)
            return true;
    return false;
}

QString editorText(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return {};
}

// The narrow column left of the rows: which row is current and whether it is being edited.
class TDBGridIndicator final : public QHeaderView {
public:
    explicit TDBGridIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setFixedWidth(kIndicatorWidth);
    }

    // The rows have no titles and the width is fixed: nothing to measure. Qt's own hint reads the
    // titles of two hundred rows again after every move of the indicator.
    QSize sizeHint() const override { return QSize(kIndicatorWidth, defaultSectionSize()); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        const int kind = model() ? model()->headerData(logicalIndex, Qt::Vertical, TDBGridModel::IndicatorRole).toInt()
                                 : int(TDBGridModel::NoIndicator);
        if (kind == TDBGridModel::NoIndicator)
            return;
        painter->save();
        // the base leaves the painter clipped to nothing; the mark belongs inside the section
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::ButtonText);
        painter->setPen(QPen(ink, 1.2));
        painter->setBrush(ink);
        const QPointF c = QRectF(rect).center();
        const qreal s = std::max<qreal>(2.5, std::min(rect.width(), rect.height()) * 0.28);
        switch (kind) {
        case TDBGridModel::BrowseIndicator: {
            const QPointF triangle[] = {{c.x() - s * 0.6, c.y() - s}, {c.x() - s * 0.6, c.y() + s}, {c.x() + s * 0.7, c.y()}};
            painter->drawPolygon(triangle, 3);
            break;
        }
        case TDBGridModel::EditIndicator: // an I-beam: the row is being changed
            painter->drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
            painter->drawLine(QPointF(c.x() - s * 0.5, c.y() - s), QPointF(c.x() + s * 0.5, c.y() - s));
            painter->drawLine(QPointF(c.x() - s * 0.5, c.y() + s), QPointF(c.x() + s * 0.5, c.y() + s));
            break;
        case TDBGridModel::InsertIndicator: // an asterisk: a new row
            for (int i = 0; i < 3; ++i) {
                const qreal a = std::numbers::pi / 2 + i * std::numbers::pi / 3;
                const QPointF d(std::cos(a) * s, std::sin(a) * s);
                painter->drawLine(c - d, c + d);
            }
            break;
        }
        painter->restore();
    }
};

} // namespace

// Editors for the cells, their commit, and the painting hook. The grid decides; this passes on.
class TDBGridDelegate final : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void detach() { m_grid = nullptr; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return m_grid ? m_grid->createCellEditor(parent, index) : nullptr;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (m_grid)
            m_grid->editorDestroyed(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (m_grid)
            m_grid->setCellEditorText(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (m_grid)
            m_grid->commitCell(editor, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (m_grid)
            m_grid->paintCellHook(painter, option.rect, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (m_grid && editor) {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    m_grid->editorEnter(editor);
                    return true;
                }
            } else if (event->type() == QEvent::FocusOut) {
                if (m_grid->holdsFocusChange())
                    return false;
                // Qt's own handling commits and closes the editor; a refusal keeps it (closeEditor)
                QScopedValueRollback<bool> leaving(m_grid->m_focusLeaving, true);
                return QStyledItemDelegate::eventFilter(object, event);
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDBGrid *m_grid;
};

// ---------------------------------------------------------------- construction and options

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent), m_model(new TDBGridModel(this)), m_delegate(new TDBGridDelegate(this))
{
    setFont(formFont());

    setVerticalHeader(new TDBGridIndicator(this));
    setItemDelegate(m_delegate);
    setModel(m_model);
    NameByColumnTitles(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionsMovable(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(4);

    QHeaderView *rows = verticalHeader();
    rows->setMinimumSectionSize(4);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // after setModel: the headers reset their sections on a model reset before the widths return
    connect(m_model, &TDBGridModel::cursorChanged, this, &TDBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_hookFailed = false;
        applyColumnWidths();
    });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TDBGrid::applyColumnWidths);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { m_newRowArrived = true; });
    connect(m_model, &TDBGridModel::columnWidthChanged, this, &TDBGrid::applyColumnWidth);
    connect(titles, &QHeaderView::sectionResized, this,
            [this](int column, int, int size) { rememberWidth(column, size); });
    connect(titles, &QHeaderView::sectionClicked, this, &TDBGrid::titleClick);
    connect(rows, &QHeaderView::sectionPressed, this, [this](int row) {
        setCurrentIndex(m_model->index(row, currentIndex().isValid() ? currentIndex().column() : m_column));
    });
    connect(qApp, &QApplication::focusChanged, this, &TDBGrid::focusMoved);
}

TDBGrid::~TDBGrid()
{
    // The base destructors still release editors and move focus; none of that may reach us.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
    m_model->disconnect(this);
    disconnect(m_stateLink);
    m_delegate->detach();
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (source != m_model->DataSource())
        CommitEditor();
    m_model->SetDataSource(source);
    disconnect(m_stateLink);
    if (source)
        m_stateLink = connect(source, &TDataSource::stateChanged, this, &TDBGrid::dataSetStateChanged);
}

TDBGridColumn &TDBGrid::AddColumn(const QString &fieldName, int width, const QString &title)
{
    return m_model->AddColumn(fieldName, width, title);
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    if (readOnly)
        CommitEditor();
    m_readOnly = readOnly;
    m_model->SetReadOnly(readOnly);
}

bool TDBGrid::ShowTitles() const
{
    return !horizontalHeader()->isHidden();
}

void TDBGrid::SetShowTitles(bool show)
{
    horizontalHeader()->setVisible(show);
}

bool TDBGrid::ShowIndicator() const
{
    return !verticalHeader()->isHidden();
}

void TDBGrid::SetShowIndicator(bool show)
{
    verticalHeader()->setVisible(show);
}

void TDBGrid::SetColumnResize(bool userMayResize)
{
    m_columnResize = userMayResize;
    horizontalHeader()->setSectionResizeMode(userMayResize ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TDBGrid::SetTabMovesCells(bool on)
{
    m_tabMovesCells = on;
    setTabKeyNavigation(on);
}

bool TDBGrid::contains(const QWidget *widget) const
{
    return isWithin(this, widget);
}

// ---------------------------------------------------------------- columns

int TDBGrid::widthFor(const TDBGridColumn &column) const
{
    const TField *field = column.Field();
    if (column.Width() > 0) // a column with no field holds no text (the document list's icons)
        return column.WidthIsDesigned() && !column.FieldName().isEmpty() ? fromDesign(column.Width()) : column.Width();
    if (!field)
        return horizontalHeader()->defaultSectionSize();
    // Wide enough for the whole title, with room for a sort arrow, and for the widest value.
    QHeaderView *titles = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(titles);
    option.text = column.Title();
    option.section = column.Index();
    const int titleWidth = titles->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), titles).width()
        + titles->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, titles)
        + titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    const int margins = cellMargins();
    int valueWidth = field->DisplayWidth() * fontMetrics().averageCharWidth();
    // A date or time has a fixed shape: measure one formatted as this field formats it.
    const QDateTime widest(QDate(2000, 12, 28), QTime(23, 58, 58));
    QVariant sample;
    if (field->Kind() == TFieldKind::Date)
        sample = widest.date();
    else if (field->Kind() == TFieldKind::DateTime)
        sample = widest;
    if (sample.isValid())
        valueWidth = std::max(valueWidth, fontMetrics().horizontalAdvance(field->formatValue(sample, true)));
    return std::max(titleWidth, valueWidth + margins);
}

int TDBGrid::cellMargins() const
{
    return std::max(kCellPadding, 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1));
}

int TDBGrid::fromDesign(int width) const
{
    // What fit the design's cell fits here (a 13-digit personal code in 80): its room for text
    // in this grid's font, plus this style's margins and the grid line; never narrower.
    const double digit = fontMetrics().horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    const double scale = std::max(1.0, digit / kDesignDigitWidth);
    const int text = int(std::ceil(std::max(0, width - kDesignInset) * scale));
    return std::max(width, text + cellMargins() + 1);
}

void TDBGrid::applyColumnWidths()
{
    for (int i = 0; i < ColumnCount(); ++i)
        applyColumnWidth(i);
}

void TDBGrid::applyColumnWidth(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    QScopedValueRollback<bool> applying(m_applyingWidths, true);
    horizontalHeader()->resizeSection(column, widthFor(Column(column)));
}

void TDBGrid::rememberWidth(int column, int size)
{
    // a width the user dragged stays over reloads and sorting
    if (m_applyingWidths || m_model->Changing() || column < 0 || column >= ColumnCount())
        return;
    QScopedValueRollback<bool> applying(m_applyingWidths, true);
    Column(column).SetScreenWidth(size);
}

void TDBGrid::titleClick(int column)
{
    if (OnTitleClick)
        Guard([&] { OnTitleClick(column); });
    emit titleClicked(column);
}

// ---------------------------------------------------------------- current row and cursor

void TDBGrid::setCurrentQuietly(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QScopedValueRollback<int> syncing(m_syncing, m_syncing + 1);
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else if (!selectionModel()->isSelected(index))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::followCursor(int row)
{
    if (row < 0)
        return;
    // a reload clears the view's current cell; the column the clerk was in stays
    int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    // a new row is typed from its first cell, whichever column the clerk clicked last
    const TDataSet *ds = DataSet();
    if (std::exchange(m_newRowArrived, false) && ds && ds->State() == TDataSetState::Insert)
        column = firstEditableColumn(row);
    setCurrentQuietly(m_model->index(row, std::clamp(column, 0, std::max(ColumnCount() - 1, 0))));
}

int TDBGrid::firstEditableColumn(int row) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (!isColumnHidden(c) && (m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable))
            return c;
    return 0;
}

void TDBGrid::dataSetStateChanged()
{
    // Posted or cancelled from outside (a navigator's ✗): an editor left open would show text
    // the row no longer holds.
    const TDataSet *ds = DataSet();
    if (m_editor && !m_committing && (!ds || !ds->Editing()))
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_commitRefused = false;
    QTableView::currentChanged(current, previous); // commits an editor of the previous cell
    if (current.isValid())
        m_column = current.column();
    if (m_syncing > 0 || m_model->Changing() || !current.isValid())
        return;
    if (m_commitRefused) {
        // the text stays in its editor, so the cell does too
        m_commitRefused = false;
        setCurrentQuietly(previous);
        return;
    }
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || current.row() == ds->currentPosition())
        return;
    moveDataSetTo(current.row());
}

void TDBGrid::moveDataSetTo(int row)
{
    TDataSet *ds = DataSet();
    const int column = currentIndex().column();
    Guard([&] {
        int target = row;
        const bool dropsNewRowAbove =
            ds->State() == TDataSetState::Insert && !ds->Modified() && ds->currentPosition() < row;
        ds->CheckBrowseMode();
        if (dropsNewRowAbove && ds->State() == TDataSetState::Browse)
            --target;
        ds->SetRecNo(target + 1);
    });
    // after a refused post the dataset stays where it was, and so does the view
    followCursor(m_model->CursorRow());
    if (currentIndex().isValid() && currentIndex().column() != column)
        setCurrentQuietly(m_model->index(currentIndex().row(), column));
}

// ---------------------------------------------------------------- editing

QWidget *TDBGrid::createCellEditor(QWidget *parent, const QModelIndex &index)
{
    TDataSet *ds = DataSet();
    TField *field = m_model->FieldOf(index.column());
    if (m_readOnly || !ds || !ds->Active() || !field || !(m_model->flags(index) & Qt::ItemIsEditable))
        return nullptr;
    if (index.row() != ds->currentPosition()) // editors open on the dataset's row only
        return nullptr;
    bool editing = false;
    Guard([&] {
        ds->Edit();
        editing = ds->Editing();
    });
    if (!editing)
        return nullptr;

    QWidget *editor;
    const QStringList pickList = Column(index.column()).PickList();
    if (!pickList.isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(pickList);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr); // typed text stays as typed; no completion behind the clerk's back
        combo->setFrame(false);
        if (field->Kind() == TFieldKind::String && field->Size() > 0)
            combo->lineEdit()->setMaxLength(field->Size());
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        if (field->Kind() == TFieldKind::String && field->Size() > 0)
            line->setMaxLength(field->Size());
        editor = line;
    }
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

void TDBGrid::setCellEditorText(QWidget *editor, const QModelIndex &index) const
{
    const TField *field = m_model->FieldOf(index.column());
    if (!field)
        return;
    QString text;
    Guard([&] { text = field->Text(); });
    // what the clerk typed is never overwritten by a refresh of the row
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (!combo->lineEdit()->isModified()) {
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
            combo->lineEdit()->selectAll();
        }
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (!line->isModified())
            line->setText(text);
    }
}

void TDBGrid::commitCell(QWidget *editor, const QModelIndex &index)
{
    TDataSet *ds = DataSet();
    // the row may have been posted or cancelled under the editor: nothing left to write to
    if (!ds || !ds->Editing() || index.row() != ds->currentPosition())
        return;
    const TField *field = m_model->FieldOf(index.column());
    if (!field)
        return;
    const QString text = editorText(editor);
    if (m_focusLeaving && editor == m_reportedEditor && text == m_refusedText) {
        // the same text, refused already: it stays in its editor without a second message
        m_commitRefused = true;
        m_refusedEditor = editor;
        return;
    }
    bool written = false;
    {
        QScopedValueRollback<bool> committing(m_committing, true);
        Guard([&] {
            if (text != field->Text()) // an editor opened and left alone changes nothing
                m_model->SetCellText(index, text);
            written = true;
        });
    }
    if (!written) {
        m_commitRefused = true;
        m_refusedEditor = editor;
        m_reportedEditor = editor;
        m_refusedText = text;
    }
}

void TDBGrid::UpdateRecord()
{
    QWidget *editor = m_editor;
    if (!editor || m_committing) // the grid is writing it itself
        return;
    TDataSet *ds = DataSet();
    const QModelIndex index = m_editorIndex;
    const TField *field = m_model->FieldOf(index.column());
    if (ds && ds->Editing() && field && index.isValid() && index.row() == ds->currentPosition()) {
        const QString text = editorText(editor);
        if (text != field->Text()) {
            QScopedValueRollback<bool> committing(m_committing, true);
            try {
                m_model->SetCellText(index, text);
            } catch (...) {
                // the caller reports it; focus leaving the editor with this text does not again
                m_reportedEditor = editor;
                m_refusedText = text;
                editor->setFocus();
                throw;
            }
        }
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TDBGrid::editorModified() const
{
    if (const auto *combo = qobject_cast<const QComboBox *>(m_editor.data()))
        return combo->lineEdit() && combo->lineEdit()->isModified();
    if (const auto *line = qobject_cast<const QLineEdit *>(m_editor.data()))
        return line->isModified();
    return false;
}

bool TDBGrid::CloseQuery()
{
    TDataSet *ds = DataSet();
    if (m_readOnly || !ds || !ds->Active() || (!ds->Editing() && !m_editor))
        return true;
    if (!ds->Modified() && !editorModified()) {
        cancelRow();
        return true;
    }
    switch (MessageDlg(QString::fromUtf8(_CMN_SAVE_CHANGES_PROMT), mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes: {
        if (!CommitEditor())
            return false;
        bool posted = !ds->Editing();
        if (!posted)
            Guard([&] {
                ds->Post();
                posted = true;
            });
        return posted;
    }
    case mrNo:
        cancelRow();
        return true;
    default:
        return false;
    }
}

void TDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == m_refusedEditor && hint != QAbstractItemDelegate::RevertModelCache) {
        m_refusedEditor = nullptr;
        editor->setFocus();
        return;
    }
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tab ? QAbstractItemDelegate::NoHint : hint);
    if (tab)
        moveByTab(hint == QAbstractItemDelegate::EditNextItem);
}

void TDBGrid::editorDestroyed(QWidget *editor)
{
    if (editor == m_editor)
        m_editor = nullptr;
    if (editor == m_refusedEditor)
        m_refusedEditor = nullptr;
}

bool TDBGrid::holdsFocusChange() const
{
    // While a refused text is reported, and when focus only moves within the grid (a click on
    // another cell), the grid's own handling commits the editor, once.
    if (m_committing)
        return true;
    const QWidget *focus = QApplication::focusWidget();
    return focus && contains(focus) && !isWithin(m_editor, focus);
}

bool TDBGrid::CommitEditor()
{
    if (!m_editor)
        return true;
    QWidget *editor = m_editor;
    m_commitRefused = false;
    commitData(editor);
    if (m_commitRefused) {
        m_commitRefused = false;
        m_refusedEditor = nullptr;
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TDBGrid::editorEnter(QWidget *editor)
{
    if (editor != m_editor || CommitEditor())
        postRow();
}

void TDBGrid::postRow()
{
    TDataSet *ds = DataSet();
    if (!m_readOnly && ds && ds->Editing())
        Guard([&] { ds->Post(); });
}

void TDBGrid::cancelRow()
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    TDataSet *ds = DataSet();
    if (ds && ds->Editing())
        Guard([&] { ds->Cancel(); });
}

void TDBGrid::appendAtEnd()
{
    TDataSet *ds = DataSet();
    if (m_readOnly || !ds || !ds->Active() || !CommitEditor())
        return;
    if (ds->State() == TDataSetState::Insert && !ds->Modified())
        return; // already on an untouched new row
    Guard([&] { ds->Append(); });
}

void TDBGrid::moveByTab(bool forward)
{
    // QWidget's, not the view's: that one would hand the Tab straight back to keyPressEvent
    const QModelIndex current = currentIndex();
    if (!m_tabMovesCells || !current.isValid()) {
        QWidget::focusNextPrevChild(forward);
        return;
    }
    const int columns = ColumnCount();
    const int rows = m_model->rowCount();
    int row = current.row();
    int column = current.column();
    if (forward) {
        if (column + 1 < columns) {
            ++column;
        } else if (row + 1 < rows) {
            ++row;
            column = 0;
        } else {
            // past the last cell: a new row, as Down on the last row; read-only, the next control
            if (m_readOnly) {
                QWidget::focusNextPrevChild(true);
                return;
            }
            appendAtEnd();
            if (m_model->CursorRow() <= row)
                return;
            row = m_model->CursorRow();
            column = firstEditableColumn(row);
        }
    } else {
        if (column > 0) {
            --column;
        } else if (row > 0) {
            --row;
            column = columns - 1;
        } else {
            QWidget::focusNextPrevChild(false);
            return;
        }
    }
    setCurrentIndex(m_model->index(row, column));
}

void TDBGrid::focusMoved(QWidget *old, QWidget *now)
{
    // to anything: another control, another window, or none (the form hides or loses focus)
    if (!m_cancelOnExit || !old || !contains(old) || (now && contains(now)))
        return;
    if (m_editor) // a refused text keeps its editor, and its row
        return;
    TDataSet *ds = DataSet();
    if (ds && ds->State() == TDataSetState::Insert && !ds->Modified())
        Guard([&] { ds->Cancel(); });
}

// ---------------------------------------------------------------- input

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    TDataSet *ds = DataSet();
    const bool active = ds && ds->Active();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (modifiers == Qt::NoModifier && active && !m_readOnly) {
            if (CommitEditor())
                Guard([&] { ds->Append(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (modifiers == Qt::NoModifier && active && !m_readOnly
            && (m_model->rowCount() == 0 || currentIndex().row() == m_model->rowCount() - 1)) {
            appendAtEnd();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_tabMovesCells) {
            if (CommitEditor())
                moveByTab(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (active && !m_readOnly && ds->Editing()) {
            if (CommitEditor())
                postRow();
            event->accept();
            return;
        }
        break; // browsing: Enter goes on to the form (its default button)
    case Qt::Key_Escape:
        if (active && !m_readOnly && ds->Editing()) {
            cancelRow();
            event->accept();
            return;
        }
        break; // browsing: Esc goes on to the form
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // a move that was refused leaves the click's selection behind; show the current cell
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        setCurrentQuietly(current);
    if (m_editor && !m_editor->hasFocus())
        m_editor->setFocus();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (OnDblClick || m_readOnly)) {
        if (OnDblClick)
            Guard([&] { OnDblClick(); });
        emit doubleClicked(index);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- painting

void TDBGrid::paintCellHook(QPainter *painter, const QRect &rect, const QModelIndex &index)
{
    TDataSet *ds = DataSet();
    if (!OnDrawColumnCell || m_inPaintHook || !ds || !ds->Active() || index.column() >= ColumnCount())
        return;
    if (m_hookFailed)
        return; // reported once; the next reload tries again
    QScopedValueRollback<bool> inHook(m_inPaintHook, true); // an error box repaints the grid
    TDataSet::ActiveRecordScope scope(*ds, index.row());
    painter->save();
    bool painted = false;
    GuardDeferred([&] { // no dialog from inside a paint
        OnDrawColumnCell(*painter, rect, index.column(), Column(index.column()));
        painted = true;
    });
    m_hookFailed = !painted;
    painter->restore();
}
