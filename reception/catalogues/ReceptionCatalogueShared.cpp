#include "ReceptionCatalogueShared.h"

#include "CommonStrings.h"
#include "ReceptionRegistration.h"
#include "TApplicationEvents.h"

#include <QKeyEvent>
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
