/*
 * Shows a row of eight tool buttons that drive the dataset of a data source. A click goes through
 * BtnClick to the dataset, and the source's notifications come back to UpdateButtons, which works
 * out every state anew instead of tracking changes. The look table, the enabled table, m_buttons
 * and m_allowed all follow the order of TNavigateBtn, so a change to that enum has to be made in
 * each of them.
 */
#include "TDBNavigator.h"

#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "TActionList.h"
#include "TDataSource.h"

#include <QHBoxLayout>
#include <QToolButton>

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    struct Look {
        TGlyph glyph;
        const char *hint;
        const char *name;
    };
    // Indexed by TNavigateBtn: entry 4, the plus, becomes nbInsert through the cast in the loop.
    static const Look looks[TNavigateBtnCount] = {
        {TGlyph::First, _CMN_UI_NAV_FIRST, "FirstButton"},   {TGlyph::Prior, _CMN_UI_NAV_PRIOR, "PriorButton"},
        {TGlyph::Next, _CMN_UI_NAV_NEXT, "NextButton"},      {TGlyph::Last, _CMN_UI_NAV_LAST, "LastButton"},
        {TGlyph::Plus, _CMN_UI_NAV_INSERT, "InsertButton"},  {TGlyph::Minus, _CMN_UI_NAV_DELETE, "DeleteButton"},
        {TGlyph::Check, _CMN_UI_NAV_POST, "PostButton"},     {TGlyph::Cross, _CMN_UI_NAV_CANCEL, "CancelButton"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < TNavigateBtnCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(looks[i].name));
        b->setAutoRaise(true);
        b->setIcon(TImageList::MakeGlyph(looks[i].glyph));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(QString::fromUtf8(looks[i].hint));
        // Clicking keeps the focus in the edit being typed into; its text is flushed anyway.
        b->setFocusPolicy(Qt::NoFocus);
        const auto which = TNavigateBtn(i);
        GuardedConnect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        layout->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    layout->addStretch(1);
    // Has to come after the loop, as it uses every entry of m_buttons. With no source yet it
    // disables them all.
    UpdateButtons();
}

void TDBNavigator::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    // Otherwise the previous source would go on triggering updates here after it was replaced.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        const auto update = [this] { UpdateButtons(); };
        m_links << connect(source, &TDataSource::activeChanged, this, update)
                << connect(source, &TDataSource::stateChanged, this, update)
                << connect(source, &TDataSource::dataSetChanged, this, update)
                << connect(source, &TDataSource::scrolled, this, update)
                << connect(source, &TDataSource::rowInserted, this, update)
                << connect(source, &TDataSource::rowRemoved, this, update);
    }
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    // The later questions to ds all depend on this flag, so a null or closed dataset is not asked
    // for its position or state and every button ends up disabled.
    const bool active = ds && ds->Active();
    const bool editing = active && ds->Editing();
    const bool browsing = active && ds->State() == TDataSetState::Browse;
    // Positions: the stored rows and a new row being inserted among them.
    const int rows = active ? ds->RecordCount() + (ds->State() == TDataSetState::Insert ? 1 : 0) : 0;
    const int position = active ? ds->currentPosition() : -1;
    // Bof and Eof only turn true after a move that could not go on; the position tells at once.
    const bool atFirst = !active || rows == 0 || ds->Bof() || position <= 0;
    // With 3 stored rows and a new one being inserted, rows is 4: position 2 still has a row after
    // it, position 3 is the last. An empty dataset counts as both first and last, which turns off
    // all four moves.
    const bool atLast = !active || rows == 0 || ds->Eof() || position >= rows - 1;
    const bool enabled[TNavigateBtnCount] = {
        !atFirst, !atFirst, !atLast, !atLast, browsing, browsing && !ds->IsEmpty(), editing, editing,
    };
    // m_allowed can only take away: an allowed button still needs the dataset to be in the right
    // state.
    for (int i = 0; i < TNavigateBtnCount; ++i)
        m_buttons[size_t(i)]->setEnabled(enabled[i] && m_allowed[size_t(i)]);
}

void TDBNavigator::SetButtonAllowed(TNavigateBtn button, bool allowed)
{
    m_allowed[size_t(button)] = allowed;
    UpdateButtons();
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds)
        return;
    switch (button) {
    case nbFirst:
    case nbPrior:
    case nbNext:
    case nbLast:
        if (button == nbFirst)
            ds->First();
        else if (button == nbPrior)
            ds->Prior();
        else if (button == nbNext)
            ds->Next();
        else
            ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        ds->Delete();
        break;
    case nbPost:
        // Takes the typed text of the bound controls first; a new row nobody typed into holds
        // nothing to store and is cancelled instead of refused for its missing values.
        if (ds->Editing())
            ds->CheckBrowseMode();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    }
    // Covers a call that sent no notification. An exception from the dataset leaves before this
    // line.
    UpdateButtons();
}
