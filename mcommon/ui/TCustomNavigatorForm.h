#pragma once
// Base of the search frames: search fields in a value list and a find button. Enter in the
// list runs the find button. Subclasses fill the fields in SetSearchProps(), turn the typed
// values into a condition in ParseSQL() and search in FindButtonClick().

#include <QFrame>

class QPushButton;
class TValueListEditor;

class TCustomNavigatorForm : public QFrame {
    Q_OBJECT
public:
    explicit TCustomNavigatorForm(QWidget *parent = nullptr);

    TValueListEditor *SearchVLE;
    QPushButton *FindButton;

    // Runs SetSearchProps() once; the first show does it for a subclass that has not.
    void InitSearch();

protected:
    virtual void FindButtonClick(QObject *sender) { Q_UNUSED(sender) }
    // Every key in the search list; set key to 0 to consume it.
    virtual void SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    virtual void SetSearchProps() {}
    // The condition the typed values stand for; the base searches for nothing in particular.
    virtual QString ParseSQL() { return {}; }

    void showEvent(QShowEvent *event) override;

private:
    bool m_searchReady = false;
};
