#include "catalogues/ReceptionCatalogueShared.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "snapin/ReceptionRegistration.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TDataSet.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWheelEvent>

void PrintGridSequence(TDBGrid *grid, const QString &title)
{
    const QString parameter = QStringLiteral("title:") + title;
    if (!GlobalConsole)
        return;
    const std::shared_ptr<IConsole> console = GlobalConsole;
    TDBGrid *previous = console->GetActiveGrid();
    console->SetActiveGrid(grid);
    // Whatever the wizard does, the console gets its previous grid back.
    struct Restore {
        IConsole &console;
        TDBGrid *grid;
        ~Restore() { console.SetActiveGrid(grid); }
    } restore{*console, previous};
    console->RunModule(QString::fromUtf8(_CMN_PRINT_WIZ_NAME), parameter);
}

void WheelToArrow(TMessage &msg, bool &handled)
{
    if (msg.Event()->type() != QEvent::Wheel)
        return;
    const auto *wheel = static_cast<const QWheelEvent *>(msg.Event());
    QPoint turn = wheel->angleDelta();
    // Some platforms report the wheel turned with Alt held as a sideways turn.
    if (turn.y() == 0 && (wheel->modifiers() & Qt::AltModifier))
        turn = turn.transposed();
    // A sideways tilt, and a touchpad scroll's begin or end that moves nothing, pass as they
    // are; a plain wheel event that turns nothing still becomes Down.
    if (turn.y() == 0 && (turn.x() != 0 || wheel->phase() != Qt::NoScrollPhase))
        return;
    // The sign of the whole delta: a fast spin can go past what 16 bits hold.
    const int key = turn.y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    msg.Rewrite(std::make_unique<QKeyEvent>(QEvent::KeyPress, key, Qt::NoModifier));
    handled = false;
}

TDBGrid *NewCatalogueGrid(QWidget *parent, const QString &name, TDataSource *source)
{
    auto *grid = new TDBGrid(parent);
    grid->setObjectName(name);
    grid->SetDataSource(source);
    grid->SetShowTitles(true);
    grid->SetShowIndicator(true);
    grid->SetColumnResize(true);
    grid->SetShowGridLines(true);
    grid->SetTabMovesCells(true);
    grid->SetCancelOnExit(true);
    return grid;
}

TReceptionCatalogueForm::TReceptionCatalogueForm(QWidget *owner, TDataSet &rows) : QDialog(owner), m_rows(rows)
{
    applyFormFont(this);
    OKButton = new QPushButton(QStringLiteral("&U redu"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setVisible(false);
    CloseButton = new QPushButton(QStringLiteral("&Zatvori"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton *b : {OKButton, CloseButton})
        b->setFixedSize(75, 25);
    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));

    GuardedConnect(OKButton, &QPushButton::clicked, this, &TReceptionCatalogueForm::OKButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &TReceptionCatalogueForm::CloseButtonClick);
    ApplicationEvents->OnMessage = Guarded([this](TMessage &msg, bool &handled) { ApplicationEventsMessage(msg, handled); });
}

TReceptionCatalogueForm::~TReceptionCatalogueForm()
{
    // The filter sees the events of the form's own teardown; by then this is no longer a form.
    delete ApplicationEvents;
}

void TReceptionCatalogueForm::SetCatalogueGrid(TDBGrid *grid)
{
    m_grid = grid;
    grid->installEventFilter(this);
}

bool TReceptionCatalogueForm::eventFilter(QObject *watched, QEvent *event)
{
    // Browsing, Enter on the grid takes its row as a double-click does; while a row is being
    // typed it goes on to the grid, which posts it.
    if (watched == m_grid && event->type() == QEvent::KeyPress && PickerMode() && !m_rows.Editing()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Guard([this] { OKButtonClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReceptionCatalogueForm::done(int result)
{
    bool mayClose = false;
    Guard([&] { mayClose = FormCloseQuery(); });
    if (!mayClose)
        return;
    Guard([this] { FormClose(); });
    QDialog::done(result);
}

bool TReceptionCatalogueForm::FormCloseQuery()
{
    return !m_grid || m_grid->CloseQuery();
}

void TReceptionCatalogueForm::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TReceptionCatalogueForm::OKButtonClick()
{
    // Only a stored row can be picked: a row still being typed is posted first (a refusal
    // shows and keeps the form open); a new row nobody typed into is dropped, not picked.
    if (m_grid && !m_grid->CommitEditor())
        return;
    const bool untouchedNewRow = m_rows.State() == TDataSetState::Insert && !m_rows.Modified();
    m_rows.CheckBrowseMode();
    if (untouchedNewRow || m_rows.RecordCount() == 0)
        return;
    FSelected = true;
    accept();
}

void TReceptionCatalogueForm::CloseButtonClick()
{
    reject();
}

void TReceptionCatalogueForm::ApplicationEventsMessage(TMessage &msg, bool &handled)
{
    WheelToArrow(msg, handled);
}

bool TReceptionCatalogueForm::PickerMode() const
{
    // Not isVisible(): that is false for every child until the form itself shows.
    return OKButton->isVisibleTo(this);
}

bool TReceptionCatalogueForm::Pick(TReceptionCatalogueForm *form, const std::function<void()> &read)
{
    form->OKButton->setVisible(true);
    form->CloseButton->setText(QString::fromUtf8(_CMN_CAPTION_CANCEL));
    bool selected = false;
    // Read as the form closes: it is freed once the modal loop ends.
    ShowModal(form, [&](QDialog &) {
        if (!form->FSelected)
            return;
        read();
        selected = true;
    });
    return selected;
}

QDate TypedDay(const QString &value)
{
    QString text = value.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    for (const QString &format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")})
        if (const QDate day = QDate::fromString(text, format); day.isValid())
            return day;
    return {};
}
