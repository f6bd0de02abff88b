/*
 * Lays out the search list over the find button and gives a click and Enter in the list one path:
 * the button's clicked handler, which commits the text being typed and then calls
 * FindButtonClick(). The search fields are set up separately, by the first show or an earlier
 * InitSearch(). m_searchReady keeps that to a single run.
 */
#include "TCustomNavigatorForm.h"

#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "TValueListEditor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TCustomNavigatorForm::TCustomNavigatorForm(QWidget *parent) : QFrame(parent)
{
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    SearchVLE = new TValueListEditor(this);
    SearchVLE->setObjectName(QStringLiteral("SearchVLE"));
    layout->addWidget(SearchVLE, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FindButton = new QPushButton(QString::fromUtf8(_CMN_UI_FIND), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    buttons->addWidget(FindButton);
    layout->addLayout(buttons);

    GuardedConnect(FindButton, &QPushButton::clicked, this, [this] {
        SearchVLE->CommitEdit(); // what is being typed is part of the search
        FindButtonClick(FindButton);
    });
    SearchVLE->OnKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { SearchVLEKeyDown(key, modifiers); };
}

void TCustomNavigatorForm::InitSearch()
{
    if (m_searchReady)
        return;
    // Set before the call, so a SetSearchProps() that throws is not tried again on the next show.
    m_searchReady = true;
    SetSearchProps();
}

void TCustomNavigatorForm::SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers)
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        // click() does nothing on a disabled button, so Enter is then consumed without a search.
        FindButton->click();
    }
}

void TCustomNavigatorForm::showEvent(QShowEvent *event)
{
    // Virtual calls reach the subclass only once it is fully made; showing is the first moment.
    Guard([this] { InitSearch(); });
    QFrame::showEvent(event);
}
