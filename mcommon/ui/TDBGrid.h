#pragma once
// The data-aware grid: shows a data source's rows, keeps its current row and the dataset's
// cursor together, and edits in place. Typing or F2 opens a cell editor and puts the dataset
// into edit; the editor's text goes to the field when it commits, Enter or leaving the row
// posts, Esc closes the editor and a second Esc cancels the row, Insert and Down on the last
// row append. A new row starts in the first editable column; an untouched one is cancelled
// when focus leaves the grid. Whoever posts the row or moves off it (a navigator, a form's
// button) first takes the open editor's text into the field, as Tab does.

#include "TDBGridModel.h"
#include "TDataLinks.h"

#include <QPointer>
#include <QTableView>

#include <functional>

class QPainter;
class TDBGridDelegate;

class TDBGrid : public QTableView, public TDataLink {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_model->DataSource(); }
    TDataSet *DataSet() const { return m_model->DataSet(); }
    TDBGridModel *Model() const { return m_model; }

    // width -1: the field's display width in characters; a null title: the field's label.
    // An empty field name makes a column the owner paints (OnDrawColumnCell).
    TDBGridColumn &AddColumn(const QString &fieldName, int width = -1, const QString &title = {});
    int ColumnCount() const { return m_model->ColumnCount(); }
    TDBGridColumn &Column(int index) const { return m_model->Column(index); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool ShowTitles() const;
    void SetShowTitles(bool show);
    bool ShowIndicator() const;
    void SetShowIndicator(bool show);
    bool ColumnResize() const { return m_columnResize; }
    void SetColumnResize(bool userMayResize);
    bool ShowGridLines() const { return showGrid(); }
    void SetShowGridLines(bool show) { setShowGrid(show); }
    // Tab and Shift+Tab move between cells and on past the last cell as Down does (on by
    // default); off, and before the first cell, they move focus on.
    bool TabMovesCells() const { return m_tabMovesCells; }
    void SetTabMovesCells(bool on);
    // An untouched new row is cancelled when focus leaves the grid (on by default).
    bool CancelOnExit() const { return m_cancelOnExit; }
    void SetCancelOnExit(bool on) { m_cancelOnExit = on; }

    // Writes an open cell editor's text to its field and closes the editor. False when the
    // text is refused: the editor stays open with it.
    bool CommitEditor();
    // The open cell editor, or null.
    QWidget *CellEditor() const { return m_editor; }
    // The data link: the open editor is the pending edit. UpdateRecord writes its text to the
    // field and closes it; a refused text throws and stays in the editor, with the focus.
    TDataSet *LinkedDataSet() const override { return DataSet(); }
    bool HasPendingEdit() const override { return m_editor != nullptr; }
    void UpdateRecord() override;
    // Settles the row before the grid's form closes, so nothing typed goes without the clerk's
    // word: a row nobody typed into is cancelled; a changed row (or text typed into an open
    // editor) asks the host's save question. Yes writes and posts it, No cancels it, Cancel
    // keeps it. True when the form may close; false after Cancel or a refused Yes (the
    // refusal shown once, the row kept as typed).
    bool CloseQuery();

    // A double click on a cell; when set, a double click no longer opens an editor.
    std::function<void()> OnDblClick;
    // After the default painting of each cell, with the painted row as the active record.
    std::function<void(QPainter &painter, const QRect &cellRect, int columnIndex, TDBGridColumn &column)>
        OnDrawColumnCell;
    std::function<void(int columnIndex)> OnTitleClick;

signals:
    void titleClicked(int columnIndex);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class TDBGridDelegate;

    // called by the delegate
    QWidget *createCellEditor(QWidget *parent, const QModelIndex &index);
    void setCellEditorText(QWidget *editor, const QModelIndex &index) const;
    void commitCell(QWidget *editor, const QModelIndex &index);
    void editorDestroyed(QWidget *editor);
    void editorEnter(QWidget *editor);
    bool holdsFocusChange() const;
    bool editorModified() const;
    void paintCellHook(QPainter *painter, const QRect &rect, const QModelIndex &index);

    void followCursor(int row);
    int firstEditableColumn(int row) const;
    void dataSetStateChanged();
    void setCurrentQuietly(const QModelIndex &index);
    void moveDataSetTo(int row);
    void moveByTab(bool forward);
    void appendAtEnd();
    void postRow();
    void cancelRow();
    void titleClick(int column);
    void focusMoved(QWidget *old, QWidget *now);
    int widthFor(const TDBGridColumn &column) const;
    int fromDesign(int width) const;
    int cellMargins() const;
    void applyColumnWidths();
    void applyColumnWidth(int column);
    void rememberWidth(int column, int size);
    bool contains(const QWidget *widget) const;

    TDBGridModel *m_model;
    TDBGridDelegate *m_delegate;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex; // the cell m_editor edits
    QMetaObject::Connection m_stateLink;
    bool m_newRowArrived = false; // a row was inserted: the cursor that follows starts it
    QPointer<QWidget> m_refusedEditor; // its text was refused: closing it keeps it open
    QPointer<QWidget> m_reportedEditor; // the editor whose text was last refused, and that text:
    QString m_refusedText;              // focus leaving it does not report the same text again
    bool m_focusLeaving = false;       // the editor is being committed because focus left it
    bool m_commitRefused = false;
    bool m_committing = false;
    int m_syncing = 0;
    int m_column = 0; // the current column, kept over reloads
    bool m_applyingWidths = false;
    bool m_inPaintHook = false;
    bool m_hookFailed = false;
    bool m_readOnly = false;
    bool m_tabMovesCells = true;
    bool m_columnResize = true;
    bool m_cancelOnExit = true;
};
