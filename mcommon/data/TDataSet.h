#pragma once
// The one dataset abstraction every form stands on: fields, a cursor over rows held in memory,
// the browse/edit/insert states, events, locate, an in-memory sort and held-back notifications.
// Subclasses say where rows come from and where posted rows go (TZQuery, TClientDataSet).

#include "RowStore.h"
#include "TField.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

enum class TDataSetState { Inactive, Browse, Edit, Insert };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
using TLocateOptions = int;

class TDataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TDataSet &)>;

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // --- fields
    TField &AddField(const QString &name, TFieldKind kind, int size = 0);
    int FieldCount() const { return int(m_fields.size()); }
    TField &Field(int index) const { return *m_fields.at(size_t(index)); }
    TField *FindField(const QString &name) const;
    TField &FieldByName(const QString &name) const; // throws EDataSetError for an unknown name
    QList<TField *> Fields() const;

    // --- open and close
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Editing() const { return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert; }

    // --- cursor
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    int RecordCount() const;          // stored rows; a new row not yet posted does not count
    bool IsEmpty() const;
    int RecNo() const { return m_cursor + 1; } // 1-based; 0 when there is no row
    void SetRecNo(int recNo);
    virtual bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);
    bool Locate(const QString &keyField, const QVariant &value, TLocateOptions options = 0)
    {
        return Locate(keyField, QVariantList{value}, options);
    }

    // --- editing
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Leaves edit or insert: posts a changed row, cancels an untouched one.
    void CheckBrowseMode();

    // Controls that keep typed text until they are left (an edit box) write it to the row
    // before it posts or the cursor leaves it. The UI library installs the one flusher when
    // its first such control is made; the data side knows nothing of widgets.
    using PendingEditsFlusher = void (*)(TDataSet &);
    static void SetPendingEditsFlusher(PendingEditsFlusher flusher);

    // --- in-memory sort: "field [ASC|DESC], ..."; a stable sort of the rows, kept over reopening
    QString SortedFields() const { return m_sortedFields; }
    void SetSortedFields(const QString &order);
    // The text fields a form searches without regard to case (';'-separated): their folded
    // texts are made when the rows are read, so the first search after an open costs what any
    // other does. Without this the first search makes them as it scans.
    void SetSearchedFields(const QString &fieldNames);

    // --- notifications to bound controls; nested, held back while disabled
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- rows for views: position in the current order, 0-based
    QVariant rowValue(int position, int fieldIndex) const;
    int currentPosition() const { return m_cursor; }
    // Makes another row the active record for reading only (a grid painting each row).
    class ActiveRecordScope {
    public:
        ActiveRecordScope(const TDataSet &dataSet, int position);
        ~ActiveRecordScope();
        ActiveRecordScope(const ActiveRecordScope &) = delete;
        ActiveRecordScope &operator=(const ActiveRecordScope &) = delete;

    private:
        const TDataSet &m_dataSet;
        int m_previous;
    };

    // --- events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    Event AfterScroll;

    QString Name() const { return objectName(); }

signals:
    void activeChanged(bool active);
    void stateChanged(TDataSetState state);
    void recordChanged(TField *field); // a value of the current row; null: the whole row
    void dataSetChanged();             // anything may have changed: re-read everything
    void scrolled();                   // the cursor moved
    void rowInserted(int position);
    void rowRemoved(int position);

protected:
    // Rows come in while InternalOpen runs, once the fields stand: a value a field, converted by
    // the caller, written to the store this returns.
    TRowStore &beginLoad(int expectedRows);
    void dropAutoFields();
    void markAutoFields() { m_autoFields = true; }
    bool hasDeclaredFields() const { return !m_fields.empty() && !m_autoFields; }

    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Write-back of a posted row; may fill in values the store assigned (a new key).
    virtual void InternalPost(bool inserting, std::vector<QVariant> &values, const std::vector<bool> &modified,
                              const QVariant *storedValues)
    {
        Q_UNUSED(inserting) Q_UNUSED(values) Q_UNUSED(modified) Q_UNUSED(storedValues)
    }
    virtual void InternalDelete(const QVariant *storedValues) { Q_UNUSED(storedValues) }
    // A post or delete the store took inside a unit of work that may still fail: undo puts the
    // dataset back as it was before, and is run by whoever learns that the unit was taken back.
    virtual void KeepUndo(std::function<void()> undo) { Q_UNUSED(undo) }
    virtual void InternalInitRecord(std::vector<QVariant> &values) { Q_UNUSED(values) }
    virtual void CheckCanModify() {}
    // Called after rows were added, removed or reordered; subclasses drop their indexes.
    virtual void RowsChanged() {}

    int storageRowAt(int position) const { return m_order.at(size_t(position)); }
    QVariant storedValue(int storageRow, int fieldIndex) const { return m_store.value(storageRow, fieldIndex); }
    bool storedNull(int storageRow, int fieldIndex) const { return m_store.isNull(storageRow, fieldIndex); }
    std::vector<QVariant> storedRow(int storageRow) const;
    int positionOfStorageRow(int storageRow) const;
    void moveToPosition(int position); // no browse-mode check; emits the scroll

private:
    friend class TField;
    size_t stride() const { return m_fields.size(); }
    std::vector<TFieldKind> fieldKinds() const;
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant &value);
    void requireActive() const;
    void requireRow() const;
    void setState(TDataSetState state);
    void beginInsert(int position);
    void removePosition(int position);
    void applySort();
    void emitScrolled();
    void emitDataSetChanged();
    void emitRecordChanged(TField *field);
    void emitRowInserted(int position);
    void emitRowRemoved(int position);
    void emitState();
    void flushPendingEdits();
    struct Unposted;
    void restoreUnposted(const Unposted &before);
    void restoreDeleted(int storageRow, int position, quint64 generation);
    bool leaveEditing(); // no events; true when the row left was a new one
    struct LocateKey;
    struct TextColumn;
    bool rowMatches(int position, const std::vector<LocateKey> &keys, TLocateOptions options) const;
    TextColumn &textColumn(int fieldIndex, bool folded) const;
    void extendTextColumn(TextColumn &column, int fieldIndex, int storageRow) const; // up to storageRow
    void rowsChanged(); // drops what was derived from the rows, then RowsChanged()
    void rowChanged(int storageRow); // one stored row written anew
    void orderChanged(); // rows left or came back into the order, none written
    void prepareSearchedFields();
    QVariant valueAt(int position, int fieldIndex) const; // position must be valid

    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_autoFields = false;

    // Storage rows, FieldCount() values each, in insertion order; never removed while open.
    TRowStore m_store;
    std::vector<int> m_order;       // positions -> storage rows; the visible order
    // The texts of a field searched by Locate, by storage row, one after another in memory:
    // the cells of a row lie a row's width apart and each text elsewhere, so a search over the
    // cells themselves waits on memory far longer than it compares. Keyed 2 * field + folded.
    mutable std::map<int, std::unique_ptr<TextColumn>> m_textColumns;
    mutable std::vector<int> m_positionOf;
    mutable bool m_positionsDirty = true;

    TDataSetState m_state = TDataSetState::Inactive;
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    mutable int m_readRow = -1; // ActiveRecordScope override

    std::vector<QVariant> m_buffer; // the row being edited or inserted
    std::vector<bool> m_fieldModified;
    bool m_modified = false;
    int m_editStorageRow = -1;
    quint64 m_generation = 0; // counts opens and closes: storage rows of an earlier one mean nothing

    QString m_sortedFields;
    QString m_searchedFields;
    int m_disableCount = 0;
    enum { kHeldMove = 1, kHeldChange = 2 }; // what was held back while disabled
    int m_heldBack = 0;
};

QString dataSetStateName(TDataSetState state);
