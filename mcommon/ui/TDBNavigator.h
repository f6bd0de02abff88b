#pragma once
// Buttons that move through a data source and edit it: first, prior, next, last, insert,
// delete, post, cancel. Each is enabled only where it does something: moving back not on the
// first row, forward not on the last, insert and delete while browsing an open dataset (delete
// with a row), post and cancel while editing or inserting. Delete asks nothing itself: the
// dataset's before-delete handler may. Moving and posting write the bound controls' typed text
// first (FlushEdits); posting a row nobody changed cancels it.

#include "TDataSource.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel };
inline constexpr int TNavigateBtnCount = nbCancel + 1;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }

    QToolButton *Button(TNavigateBtn button) const { return m_buttons[size_t(button)]; }
    // What a click on the button does; throws what the dataset throws.
    void BtnClick(TNavigateBtn button);
    // Re-evaluates which buttons are enabled; runs on every notification of the source.
    void UpdateButtons();
    // A button not allowed (say, delete for a user whose role may not delete) stays disabled.
    void SetButtonAllowed(TNavigateBtn button, bool allowed);

private:
    QPointer<TDataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    std::array<QToolButton *, TNavigateBtnCount> m_buttons{};
    std::array<bool, TNavigateBtnCount> m_allowed{true, true, true, true, true, true, true, true};
};
