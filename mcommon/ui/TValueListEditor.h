#pragma once
// A grid of key/value rows: the key column shows each row's caption and cannot be edited, the
// value column is typed into. A row's properties choose its editor: a drop-down of a pick list
// that can still be typed into, or an edit with an ellipsis button that runs OnEditButtonClick
// (F4 and Alt+Down press it from the keyboard).

#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class TValueListModel;
class TValueListDelegate;

enum TEditStyle { esSimple, esEllipsis, esPickList };

struct TItemProp {
    QString KeyDesc;      // the caption in the key column; the key when empty
    QStringList PickList; // when not empty (and the style is not esEllipsis) a drop-down
    TEditStyle EditStyle = esSimple;
};

class TValueListEditor : public QTableView {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent = nullptr);
    ~TValueListEditor() override;

    // A row for key, at the end or before the current row; a key already there gets the
    // value. The row's index.
    int InsertRow(const QString &key, const QString &value, bool append = true);
    void DeleteRow(int row);
    void Clear();
    int RowCount() const;
    int FindRow(const QString &key) const; // -1 when there is none

    // Values of a missing key are empty; setting one adds the row.
    QString Values(const QString &key) const;
    void SetValues(const QString &key, const QString &value);
    // Throws EMError for a missing key. Changes show from the next turn of the event loop.
    TItemProp &ItemProps(const QString &key);

    int Row() const;             // the current row, -1 when there is none
    void SetRow(int row);
    QString Keys(int row) const; // empty for a row out of range

    void SetTitleCaptions(const QString &keyTitle, const QString &valueTitle);

    // Writes the text of an open editor to its row (Values() reads rows, not editors).
    void CommitEdit();
    bool EditorOpen() const { return state() == QAbstractItemView::EditingState; }

    // Every key press, before the grid or an editor handles it; set key to 0 to consume it.
    // The open editor's text is in its row by then.
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // The ellipsis button of the current row was clicked.
    std::function<void()> OnEditButtonClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TValueListDelegate;
    bool keyDown(QKeyEvent *event); // false: consumed
    void editButtonClicked(QWidget *editor);
    bool opensEditButton(const QKeyEvent *event) const; // F4 or Alt+Down on an ellipsis row
    void scheduleRefresh();

    TValueListModel *m_model;
    TValueListDelegate *m_delegate;
    bool m_refreshPending = false;
    const QEvent *m_keyInGrid = nullptr; // the key the grid is handling now
};
