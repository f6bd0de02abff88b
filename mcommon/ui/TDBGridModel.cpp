/*
 * Presents the dataset behind a TDataSource as rows and columns for Qt views and follows its
 * cursor. SetDataSource connects the source's signals to slots that either reload the whole model
 * or pass on one inserted, removed or changed row. Views pull cells through data, which goes by
 * readCell and FieldOf to the field, while positionOf corrects the row when a change is only half
 * announced. m_rows is the count the views have been told of; the dataset's own count moves first.
 * Cursor moves end in syncCursor, which refreshes the indicators and emits cursorChanged.
 */
#include "TDBGridModel.h"

#include "ErrorHandler.h"
#include "MErrors.h"

#include <QDebug>

#include <exception>
#include <functional>

namespace {

bool isNumeric(TFieldKind kind)
{
    return kind == TFieldKind::Integer || kind == TFieldKind::LargeInt || kind == TFieldKind::Float;
}

} // namespace

// ---------------------------------------------------------------- column

TDBGridColumn::TDBGridColumn(TDBGridModel *model, const QString &fieldName, int width, const QString &title)
    : m_model(model), m_fieldName(fieldName), m_width(width), m_title(title)
{
}

TField *TDBGridColumn::Field() const
{
    return m_model->FieldOf(m_index);
}

TDBGridColumn &TDBGridColumn::SetWidth(int width)
{
    // The same number can mean another width: 100 laid-out pixels are not 100 screen pixels, so a
    // change of m_designed alone is announced too.
    if (m_width != width || !m_designed) {
        m_width = width;
        m_designed = true;
        emit m_model->columnWidthChanged(m_index);
    }
    return *this;
}

TDBGridColumn &TDBGridColumn::SetScreenWidth(int width)
{
    if (m_width != width || m_designed) {
        m_width = width;
        m_designed = false;
        emit m_model->columnWidthChanged(m_index);
    }
    return *this;
}

QString TDBGridColumn::Title() const
{
    if (!m_title.isNull())
        return m_title;
    // Without a dataset, or without such a field in it, the bare field name still gives the header
    // something to show.
    if (const TField *field = Field())
        return field->DisplayLabel();
    return m_fieldName;
}

TDBGridColumn &TDBGridColumn::SetTitle(const QString &title)
{
    m_title = title;
    emit m_model->headerDataChanged(Qt::Horizontal, m_index, m_index);
    return *this;
}

// ---------------------------------------------------------------- model

TDBGridModel::TDBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDBGridModel::~TDBGridModel()
{
    // Cut by hand while the members still exist; QObject's own clean-up runs only after they are
    // destroyed.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    disconnect(m_watchLink);
}

void TDBGridModel::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        // By the time destroyed arrives the QPointer is already null, so the reload it triggers
        // sees no dataset and leaves no rows.
        m_links << connect(source, &TDataSource::activeChanged, this, &TDBGridModel::reload)
                << connect(source, &TDataSource::dataSetChanged, this, &TDBGridModel::reload)
                << connect(source, &TDataSource::stateChanged, this, &TDBGridModel::onStateChanged)
                << connect(source, &TDataSource::recordChanged, this, &TDBGridModel::onRecordChanged)
                << connect(source, &TDataSource::scrolled, this, [this] { syncCursor(true); })
                << connect(source, &TDataSource::rowInserted, this, &TDBGridModel::onRowInserted)
                << connect(source, &TDataSource::rowRemoved, this, &TDBGridModel::onRowRemoved)
                << connect(source, &QObject::destroyed, this, &TDBGridModel::reload);
    }
    reload();
}

// The returned reference survives later calls: a growing vector moves the owning pointers, not the
// columns. m_index is set before the column is announced, since views may ask for its title or
// field at once.
TDBGridColumn &TDBGridModel::AddColumn(const QString &fieldName, int width, const QString &title)
{
    std::unique_ptr<TDBGridColumn> column(new TDBGridColumn(this, fieldName.trimmed(), width, title));
    ++m_changing;
    if (m_declared.empty() && !m_auto.empty()) {
        // the first declared column replaces the columns made from the fields
        beginResetModel();
        m_auto.clear();
        column->m_index = 0;
        m_declared.push_back(std::move(column));
        endResetModel();
    } else {
        const int at = int(m_declared.size());
        beginInsertColumns({}, at, at);
        column->m_index = at;
        m_declared.push_back(std::move(column));
        endInsertColumns();
    }
    --m_changing;
    // A reset or a new column can make a view drop its current cell, so the cursor is announced
    // even when its row is the same.
    syncCursor(true);
    return *m_declared.back();
}

TField *TDBGridModel::FieldOf(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return nullptr;
    const TDBGridColumn &c = Column(column);
    const TDataSet *ds = DataSet();
    if (c.m_fieldName.isEmpty() || !ds)
        return nullptr;
    // Fields of a result come and go with opening; the cache is checked before it is trusted.
    if (c.m_fieldIndex >= 0 && c.m_fieldIndex < ds->FieldCount()) {
        // The name check catches a result reopened with other fields: a cached 2 that now holds a
        // different field falls through to the lookup by name.
        TField &field = ds->Field(c.m_fieldIndex);
        if (field.FieldName().compare(c.m_fieldName, Qt::CaseInsensitive) == 0)
            return &field;
    }
    TField *field = ds->FindField(c.m_fieldName);
    c.m_fieldIndex = field ? field->Index() : -1;
    return field;
}

int TDBGridModel::CursorRow() const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    const int position = ds->currentPosition();
    // The dataset can be ahead of the model. With 5 known rows, position 5 gives -1 until the
    // insert has been announced.
    return position >= 0 && position < m_rows ? position : -1;
}

void TDBGridModel::SetCellText(const QModelIndex &index, const QString &text)
{
    TDataSet *ds = DataSet();
    TField *field = FieldOf(index.column());
    if (!ds || !field)
        throw EDataSetError(tr("This column has no field to write to."));
    // The field writes to the dataset's current record, so text typed for another row would land
    // in the wrong one.
    if (positionOf(index.row()) != ds->currentPosition())
        throw EDataSetError(tr("Only the current row can be changed."));
    field->SetText(text);
}

int TDBGridModel::dataSetRows() const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return 0;
    // A record being inserted is not in RecordCount yet: 5 stored records make 6 rows during an
    // insert.
    return ds->RecordCount() + (ds->State() == TDataSetState::Insert ? 1 : 0);
}

// Maps a model row to a dataset position while views still hold the old rows. With an insert
// pending at 2, row 1 stays 1 and row 2 is found at 3. With a removal pending at 2, row 2 gives -1
// because its record is gone, and row 3 is found at 2. Otherwise both numbers are equal.
int TDBGridModel::positionOf(int row) const
{
    if (m_pendingInsert >= 0 && row >= m_pendingInsert)
        return row + 1;
    if (m_pendingRemove >= 0) {
        if (row == m_pendingRemove)
            return -1;
        if (row > m_pendingRemove)
            return row - 1;
    }
    return row;
}

void TDBGridModel::watchDataSet()
{
    // A dataset destroyed under its source leaves no notification; watch it directly.
    TDataSet *ds = DataSet();
    // Keeps repeated reloads from adding a second connection to the same dataset.
    if (m_watched == ds)
        return;
    disconnect(m_watchLink);
    m_watched = ds;
    if (ds)
        m_watchLink = connect(ds, &QObject::destroyed, this, &TDBGridModel::reload);
}

void TDBGridModel::reload()
{
    // A counter and not a flag, so that nested changes keep Changing() true until the outermost
    // one ends.
    ++m_changing;
    beginResetModel();
    watchDataSet();
    m_rows = dataSetRows();
    m_pendingInsert = m_pendingRemove = -1;
    // Reading is tried again after each reload; until then one failure keeps data returning empty
    // values for the whole model.
    m_readFailed = false;
    if (m_declared.empty())
        rebuildAutoColumns();
    // A reopened result may number its fields differently; FieldOf looks them up again on demand.
    for (const auto &c : columns())
        c->m_fieldIndex = -1;
    endResetModel();
    --m_changing;
    syncCursor(true);
}

// Destroys the previous field-made columns, so it must run inside a model reset, and references to
// them do not outlive it.
void TDBGridModel::rebuildAutoColumns()
{
    m_auto.clear();
    const TDataSet *ds = DataSet();
    if (!ds)
        return;
    for (TField *field : ds->Fields()) {
        std::unique_ptr<TDBGridColumn> column(new TDBGridColumn(this, field->FieldName(), -1, QString()));
        column->m_index = int(m_auto.size());
        m_auto.push_back(std::move(column));
    }
}

void TDBGridModel::syncCursor(bool announce)
{
    const int row = CursorRow();
    if (row != m_cursorRow) {
        // The old row may lie past m_rows after a reload to fewer rows; refreshIndicator ignores
        // that, as it does -1.
        refreshIndicator(m_cursorRow);
        refreshIndicator(row);
        m_cursorRow = row;
        announce = true;
    }
    if (announce)
        emit cursorChanged(row);
}

void TDBGridModel::refreshIndicators()
{
    // The indicator may have moved from any row (rows shift on insert and removal): all of them.
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

void TDBGridModel::refreshIndicator(int row)
{
    // One row: the header walks every row of a range it is told of.
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void TDBGridModel::onStateChanged()
{
    // Going from browse to edit changes the marker but not the row, so the row is refreshed even
    // though syncCursor may find no move.
    refreshIndicator(m_cursorRow);
    refreshIndicator(CursorRow());
    syncCursor(false);
}

void TDBGridModel::onRecordChanged()
{
    // The whole row: a get-text handler may show one field through another.
    const int row = CursorRow();
    if (row >= 0 && ColumnCount() > 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

void TDBGridModel::onRowInserted(int position)
{
    // Taken as a single insert only when the counts agree: with 5 known rows the dataset must now
    // have 6. Anything else cannot be told to views as one row, so the model is reset. A position
    // equal to m_rows is an append.
    if (position < 0 || position > m_rows || dataSetRows() != m_rows + 1) {
        reload();
        return;
    }
    ++m_changing;
    // Set before beginInsertRows, whose signal may make views read old rows, and cleared before
    // m_rows grows, so endInsertRows finds rows and positions equal again.
    m_pendingInsert = position;
    beginInsertRows({}, position, position);
    m_pendingInsert = -1;
    ++m_rows;
    endInsertRows();
    --m_changing;
    refreshIndicators();
    syncCursor(true);
}

void TDBGridModel::onRowRemoved(int position)
{
    // Unlike an insert, a position equal to m_rows is refused here: the row has to be one the
    // views know.
    if (position < 0 || position >= m_rows || dataSetRows() != m_rows - 1) {
        reload();
        return;
    }
    ++m_changing;
    // While this is set the removed row reads as empty instead of showing the data of the record
    // that took its place.
    m_pendingRemove = position;
    beginRemoveRows({}, position, position);
    m_pendingRemove = -1;
    --m_rows;
    endRemoveRows();
    --m_changing;
    refreshIndicators();
    syncCursor(true);
}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= ColumnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    if (m_readFailed)
        return {};
    try {
        return readCell(index, role);
    } catch (...) {
        // A throwing get-text handler would otherwise report once per cell and per repaint.
        m_readFailed = true;
        HandleExceptionLater(std::current_exception()); // no dialog from inside a paint
        return {};
    }
}

QVariant TDBGridModel::readCell(const QModelIndex &index, int role) const
{
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return {};
    const TField *field = FieldOf(index.column());
    if (!field)
        return {};
    // Answered before the row is looked up, because alignment depends on the column alone.
    if (role == Qt::TextAlignmentRole)
        return int((isNumeric(field->Kind()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    const int position = positionOf(index.row());
    if (position < 0)
        return {};
    // Fields read from the active record, so this row is made active for the length of the scope;
    // the result is built before the scope ends.
    TDataSet::ActiveRecordScope scope(*ds, position);
    return role == Qt::DisplayRole ? field->DisplayText() : field->Text();
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= ColumnCount())
            return {};
        // every title is its own tip too: some given widths cut it
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return Column(section).Title();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    if (section < 0 || section >= m_rows || role != IndicatorRole)
        return {};
    if (section != CursorRow())
        return int(NoIndicator);
    // DataSet() is not null here: section is 0 or more and equals CursorRow, which gives such a
    // value only for an open dataset.
    switch (DataSet()->State()) {
    case TDataSetState::Edit:
        return int(EditIndicator);
    case TDataSetState::Insert:
        return int(InsertIndicator);
    default:
        return int(BrowseIndicator);
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The column count is tested before Column is called, whose at() throws on an index out of
    // range.
    if (m_readOnly || index.column() >= ColumnCount() || Column(index.column()).ReadOnly())
        return flags;
    if (const TField *field = FieldOf(index.column()); field && !field->ReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}
