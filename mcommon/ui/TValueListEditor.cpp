/*
 * Builds a two-column key and value table out of a model that owns the rows, a delegate that makes
 * the editor each row asks for, and a view that joins the two. Typed text goes from the editor
 * through setModelData() to the model's setValue(); writes from code end in the same place, and
 * its change notice brings an open editor up to date. A key press runs OnKeyDown from the view
 * when no editor is open and from the delegate's filter when one is, with m_keyInGrid marking the
 * press that opened the editor. Keys are matched without regard to case, and inserting goes
 * through a lookup first, so a key has one row.
 */
#include "TValueListEditor.h"

#include "AccessibleNames.h"
#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "MErrors.h"
#include "TActionList.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <utility>

// ---------------------------------------------------------------- model

class TValueListModel : public QAbstractTableModel {
public:
    // The key is what lookups compare; props.KeyDesc changes only what the key column shows.
    struct Row {
        QString key;
        QString value;
        TItemProp props;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // A table's cells have no children, so a valid parent has to report zero rows and columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }

    // The display and edit roles give the same text, so an editor opens with exactly what the cell
    // shows.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const Row &r = *rows[size_t(index.row())];
        if (index.column() == 0)
            return r.props.KeyDesc.isEmpty() ? r.key : r.props.KeyDesc;
        return r.value;
    }

    // The way in for text from an editor. It reports success even when the text is the same and
    // setValue() sends no notice.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
            return false;
        setValue(index.row(), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return index.column() == 1 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? keyTitle : valueTitle;
    }

    // The row must exist; nothing is checked here. Equal text returns before the signal, so the
    // commit made on every key press in an editor causes no repaint when the key changed nothing.
    void setValue(int row, const QString &value)
    {
        Row &r = *rows[size_t(row)];
        if (r.value == value)
            return;
        r.value = value;
        emit dataChanged(index(row, 1), index(row, 1));
    }

    // A linear search that ignores case: with a row "Name", looking up "NAME" finds it. The first
    // match wins, and -1 means there is none.
    int find(const QString &key) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->key.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    // Takes a position from 0 to the row count, the latter meaning the end. The row has to go in
    // between the begin and end calls, or the view's indexes stop matching the rows. The new row
    // has default props and so a plain edit.
    int insert(int at, const QString &key, const QString &value)
    {
        beginInsertRows({}, at, at);
        auto row = std::make_unique<Row>();
        row->key = key;
        row->value = value;
        rows.insert(rows.begin() + at, std::move(row));
        endInsertRows();
        return at;
    }

    // Destroys the Row itself, so a reference obtained from ItemProps() for it is invalid
    // afterwards. The row must exist.
    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }

    void clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }

    // Only captions are announced, so column 0 is enough. An empty list is skipped because its
    // last row would be -1, which makes no valid index.
    void refreshKeys()
    {
        if (!rows.empty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, 0));
    }

    // Rows behind pointers: ItemProps() hands out references that survive insertions.
    std::vector<std::unique_ptr<Row>> rows;
    QString keyTitle = QString::fromUtf8(_CMN_UI_KEY_TITLE);
    QString valueTitle = QString::fromUtf8(_CMN_UI_VALUE_TITLE);
};

// ---------------------------------------------------------------- delegate

class TValueListDelegate : public QStyledItemDelegate {
public:
    TValueListDelegate(TValueListEditor *owner, TValueListModel *model)
        : QStyledItemDelegate(owner), m_owner(owner), m_model(model)
    {
    }

    // The ellipsis wins over a pick list, and otherwise the list decides: a row set to esPickList
    // with an empty PickList still gets a plain edit.
    static TEditStyle styleOf(const TItemProp &props)
    {
        if (props.EditStyle == esEllipsis)
            return esEllipsis;
        return props.PickList.isEmpty() ? esSimple : esPickList;
    }

    // An editor in a row is named by the caption in the row's key column, its label.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        QWidget *editor = makeEditor(parent, index);
        editor->setAccessibleName(index.siblingAtColumn(0).data().toString());
        return editor;
    }

    QWidget *makeEditor(QWidget *parent, const QModelIndex &index) const
    {
        const TItemProp &props = m_model->rows[size_t(index.row())]->props;
        // Making an editor is const in Qt, while emitting commitData() needs a non-const delegate.
        auto *self = const_cast<TValueListDelegate *>(this);
        switch (styleOf(props)) {
        case esPickList: {
            auto *combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("PickListEditor"));
            combo->setEditable(true);
            // Typed text becomes the row's value without being added to the drop-down's choices.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(props.PickList);
            combo->setCompleter(nullptr); // a typed letter stays a letter, never another stored value
            // Writes a choice to the row at once instead of waiting for the editor to close. The
            // signal comes from the user's choice only, not from setEditText().
            connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
            return combo;
        }
        case esEllipsis: {
            auto *edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("EllipsisEditor"));
            edit->setFrame(false);
            QAction *button = edit->addAction(TImageList::MakeGlyph(TGlyph::Ellipsis), QLineEdit::TrailingPosition);
            button->setObjectName(QStringLiteral("EllipsisButton"));
            button->setText(QStringLiteral("..."));
            // The list is the connection's context object, so the lambda cannot run with an owner
            // that is gone.
            connect(button, &QAction::triggered, m_owner, [owner = m_owner, edit] { owner->editButtonClicked(edit); });
            return edit;
        }
        case esSimple:
            break;
        }
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("ValueEditor"));
        edit->setFrame(false);
        return edit;
    }

    // Runs when an editor opens and again on a change notice for its row, which is how SetValues()
    // reaches text being edited.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Unchanged text is left alone: the cursor stays where the user is typing.
        const QString value = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (combo->currentText() != value)
                combo->setEditText(value);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (edit->text() != value)
                edit->setText(value);
        }
    }

    // Takes the combo's text, not its selected index, so a value outside the pick list is stored
    // as typed.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text(), Qt::EditRole);
    }

    // Returning true swallows the key. The order matters: first the typed text is stored, then the
    // hook may consume the key, and only then is it tried as the ellipsis shortcut. On a pick list
    // row that test fails, so F4 and Alt+Down reach the combo.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The view makes the delegate filter each editor it opens; a combo is its line edit's
        // focus proxy, so its keys arrive here too. A key that opened the editor was passed on
        // by the list, which ran the hook for it already.
        if (event->type() == QEvent::KeyPress && object->isWidgetType() && event != m_owner->m_keyInGrid) {
            emit commitData(static_cast<QWidget *>(object)); // the hook reads what is typed
            if (!m_owner->keyDown(static_cast<QKeyEvent *>(event)))
                return true;
            if (m_owner->opensEditButton(static_cast<QKeyEvent *>(event))) {
                m_owner->editButtonClicked(static_cast<QWidget *>(object));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TValueListEditor *m_owner;
    TValueListModel *m_model;
};

// ---------------------------------------------------------------- editor

TValueListEditor::TValueListEditor(QWidget *parent) : QTableView(parent)
{
    // The model comes first because the delegate keeps a pointer to it; both are children of the
    // list and are destroyed with it.
    m_model = new TValueListModel(this);
    m_delegate = new TValueListDelegate(this, m_model);
    setModel(m_model);
    NameByColumnTitles(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as a row becomes current, without a click or key of
    // its own.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the list for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
}

TValueListEditor::~TValueListEditor() = default;

int TValueListEditor::RowCount() const
{
    return m_model->rowCount();
}

int TValueListEditor::FindRow(const QString &key) const
{
    return m_model->find(key);
}

// An existing row keeps its place and append is ignored. Otherwise, with row 2 current and append
// false, the new row becomes row 2 and the old one moves to 3; with no current row it goes to the
// end.
int TValueListEditor::InsertRow(const QString &key, const QString &value, bool append)
{
    const int existing = m_model->find(key);
    if (existing >= 0) {
        m_model->setValue(existing, value);
        return existing;
    }
    const int at = append || Row() < 0 ? RowCount() : Row();
    return m_model->insert(at, key, value);
}

void TValueListEditor::DeleteRow(int row)
{
    // A row out of range is ignored, so the -1 that FindRow() gives for a missing key does no harm
    // here.
    if (row >= 0 && row < RowCount())
        m_model->remove(row);
}

void TValueListEditor::Clear()
{
    m_model->clear();
}

// A missing key and an empty value look the same here; FindRow() tells them apart.
QString TValueListEditor::Values(const QString &key) const
{
    const int row = m_model->find(key);
    return row < 0 ? QString() : m_model->rows[size_t(row)]->value;
}

void TValueListEditor::SetValues(const QString &key, const QString &value)
{
    // The model's change notice also updates an open editor of that row.
    const int row = m_model->find(key);
    if (row < 0)
        InsertRow(key, value);
    else
        m_model->setValue(row, value);
}

// The reference stays good while other rows come and go, but ends with DeleteRow() of its row or
// Clear().
TItemProp &TValueListEditor::ItemProps(const QString &key)
{
    const int row = m_model->find(key);
    if (row < 0)
        throw EMError(tr("Red \"%1\" ne postoji.").arg(key));
    scheduleRefresh(); // the caller may change the caption through the reference
    return m_model->rows[size_t(row)]->props;
}

// Several ItemProps() calls in one turn of the event loop share one refresh. Being queued, it runs
// after the caller has written through the reference.
void TValueListEditor::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a later ItemProps() call can queue the next one.
            m_refreshPending = false;
            m_model->refreshKeys();
        },
        Qt::QueuedConnection);
}

int TValueListEditor::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TValueListEditor::SetRow(int row)
{
    // Selects the value column, where editing happens; a row out of range leaves the current one
    // as it is.
    if (row >= 0 && row < RowCount())
        setCurrentIndex(m_model->index(row, 1));
}

QString TValueListEditor::Keys(int row) const
{
    return row >= 0 && row < RowCount() ? m_model->rows[size_t(row)]->key : QString();
}

void TValueListEditor::SetTitleCaptions(const QString &keyTitle, const QString &valueTitle)
{
    m_model->keyTitle = keyTitle;
    m_model->valueTitle = valueTitle;
    emit m_model->headerDataChanged(Qt::Horizontal, 0, 1);
}

// Stores the text without closing the editor, so the user can go on typing.
void TValueListEditor::CommitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        commitData(editor);
}

// The hook gets a copy of the key code, and only 0 has an effect: replacing it with another code
// does not change the event that goes on to the grid or editor.
bool TValueListEditor::keyDown(QKeyEvent *event)
{
    if (!OnKeyDown)
        return true;
    int key = event->key();
    Guard([&] { OnKeyDown(key, event->modifiers()); });
    // Accepting the event keeps a consumed key from travelling on to the parent widget.
    if (key == 0) {
        event->accept();
        return false;
    }
    return true;
}

void TValueListEditor::keyPressEvent(QKeyEvent *event)
{
    // While an editor is open, a key reaching the list was passed on by the editor, whose
    // filter ran the hook already.
    if (state() != QAbstractItemView::EditingState && !keyDown(event))
        return;
    // With no editor open there is no typed text to store, so the handler is called directly
    // instead of through editButtonClicked().
    if (state() != QAbstractItemView::EditingState && opensEditButton(event)) {
        event->accept();
        if (OnEditButtonClick)
            Guard([this] { OnEditButtonClick(); });
        return;
    }
    // The base class may open an editor and pass it this same event. The delegate's filter
    // recognises the pointer and skips the hook. The outer value is put back afterwards, so a
    // nested key press does not erase it.
    const QEvent *outer = std::exchange(m_keyInGrid, event);
    QTableView::keyPressEvent(event);
    m_keyInGrid = outer;
}

// Moving to column 1 calls this method again, this time with the value column, and the redirection
// ends there.
void TValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The key column is only a caption: the value of the row is what is current.
    if (current.isValid() && current.column() == 0)
        setCurrentIndex(m_model->index(current.row(), 1));
}

bool TValueListEditor::opensEditButton(const QKeyEvent *event) const
{
    // The keys that open a drop-down open the ellipsis button's picker too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad flag was masked out above, so Alt with the keypad's arrow counts as Alt+Down too.
    const bool key = (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
    const int row = Row();
    return key && row >= 0 && m_model->rows[size_t(row)]->props.EditStyle == esEllipsis;
}

// Reached from a click on the button and from the delegate's filter, both of which have an open
// editor to commit.
void TValueListEditor::editButtonClicked(QWidget *editor)
{
    // The handler reads and writes Values(): it sees what is typed, and what it writes shows.
    commitData(editor);
    if (OnEditButtonClick)
        Guard([this] { OnEditButtonClick(); });
}
