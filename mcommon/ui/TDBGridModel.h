#pragma once
// The rows of a data source as a table model: one model row per dataset position, one model
// column per grid column. Cells are read through the fields (display text, get-text handlers)
// with the painted row made the active record; the dataset's notifications become the model's.

#include "TDataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class TDBGridModel;

// One column of a grid: the field it shows (or none: a column its owner paints), its width,
// title, pick list and whether it may be edited.
class TDBGridColumn {
public:
    QString FieldName() const { return m_fieldName; }
    // The field in the bound dataset, or null (no field name, no dataset, no such field yet).
    TField *Field() const;
    int Index() const { return m_index; }

    // Pixels as the forms were laid out (their design font, see TDBGrid); -1: from the
    // field's display width.
    int Width() const { return m_width; }
    TDBGridColumn &SetWidth(int width);
    // Pixels of this screen, as the user dragged the column; shown as they are.
    TDBGridColumn &SetScreenWidth(int width);
    bool WidthIsDesigned() const { return m_designed; }
    // A null title means the field's display label; an empty one stays empty.
    QString Title() const;
    TDBGridColumn &SetTitle(const QString &title);
    // Non-empty: the cell is edited with a drop-down that can still be typed into.
    QStringList PickList() const { return m_pickList; }
    TDBGridColumn &SetPickList(const QStringList &items)
    {
        m_pickList = items;
        return *this;
    }
    bool ReadOnly() const { return m_readOnly; }
    TDBGridColumn &SetReadOnly(bool readOnly)
    {
        m_readOnly = readOnly;
        return *this;
    }

    TDBGridColumn(const TDBGridColumn &) = delete;
    TDBGridColumn &operator=(const TDBGridColumn &) = delete;

private:
    friend class TDBGridModel;
    TDBGridColumn(TDBGridModel *model, const QString &fieldName, int width, const QString &title);

    TDBGridModel *m_model;
    QString m_fieldName;
    int m_width;
    bool m_designed = true;
    QString m_title;
    QStringList m_pickList;
    bool m_readOnly = false;
    int m_index = -1;
    mutable int m_fieldIndex = -1; // cached position of the field in the dataset
};

class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Indicator { NoIndicator, BrowseIndicator, EditIndicator, InsertIndicator };
    // Vertical header data: the Indicator of a row (set on the dataset's current row only).
    static constexpr int IndicatorRole = Qt::UserRole + 1;

    explicit TDBGridModel(QObject *parent = nullptr);
    ~TDBGridModel() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    TDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

    // Without declared columns the model shows every field of the dataset.
    TDBGridColumn &AddColumn(const QString &fieldName, int width = -1, const QString &title = {});
    int ColumnCount() const { return int(columns().size()); }
    TDBGridColumn &Column(int index) const { return *columns().at(size_t(index)); }
    TField *FieldOf(int column) const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The model row of the dataset's cursor; -1 without one.
    int CursorRow() const;
    // True while rows or the whole model are being replaced: the cursor is not to be followed.
    bool Changing() const { return m_changing > 0; }
    // Writes typed text to the current row's field; throws what the field refuses.
    void SetCellText(const QModelIndex &index, const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The dataset's cursor is on `row` (-1: none); sent after every move, insert, removal and reload.
    void cursorChanged(int row);
    void columnWidthChanged(int column);

private:
    friend class TDBGridColumn;
    using Columns = std::vector<std::unique_ptr<TDBGridColumn>>;
    const Columns &columns() const { return m_declared.empty() ? m_auto : m_declared; }
    int dataSetRows() const;
    int positionOf(int row) const;
    void reload();
    void rebuildAutoColumns();
    void watchDataSet();
    void syncCursor(bool announce);
    void refreshIndicators();
    void refreshIndicator(int row);
    void onStateChanged();
    void onRecordChanged();
    void onRowInserted(int position);
    void onRowRemoved(int position);
    QVariant readCell(const QModelIndex &index, int role) const;

    QPointer<TDataSource> m_source;
    QPointer<TDataSet> m_watched;
    QList<QMetaObject::Connection> m_links;
    QMetaObject::Connection m_watchLink;
    Columns m_declared;
    Columns m_auto;
    int m_rows = 0;
    int m_cursorRow = -1;
    int m_changing = 0;
    int m_pendingInsert = -1; // between begin/endInsertRows: the dataset already has the row
    int m_pendingRemove = -1; // between begin/endRemoveRows: the dataset no longer has it
    bool m_readOnly = false;
    mutable bool m_readFailed = false; // one report per reload, not one per painted cell
};
