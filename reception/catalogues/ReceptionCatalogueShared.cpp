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
    // The vertical delta as a signed 16-bit number: positive is a turn away from the user.
    const qint16 delta = qint16(wheel->angleDelta().y());
    const int key = delta > 0 ? Qt::Key_Up : Qt::Key_Down;
    msg.Rewrite(std::make_unique<QKeyEvent>(QEvent::KeyPress, key, Qt::NoModifier));
    handled = false;
}
