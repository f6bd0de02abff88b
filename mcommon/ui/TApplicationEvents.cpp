#include "TApplicationEvents.h"

#include "ErrorHandler.h"

#include <QCoreApplication>

#include <algorithm>

TApplicationEvents::TApplicationEvents(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (!OnMessage || !watched)
        return false;
    // Our own replacement coming round again: it is the other components' to see.
    if (std::find(m_delivering.begin(), m_delivering.end(), event) != m_delivering.end())
        return false;

    TMessage msg(watched, event);
    bool handled = false;
    Guard([&] { OnMessage(msg, handled); });
    if (!handled && !msg.Rewritten())
        return false;

    // Swallowed input counts as taken: Qt offers ignored input to the parent widget, and a
    // wheel notch offered again would become a second key press. Other events keep their
    // flag (a close event's says whether the window closes).
    if (event->isInputEvent())
        event->accept();
    if (handled)
        return true; // handled wins over a rewrite: nothing is delivered
    const std::unique_ptr<QEvent> replacement = msg.TakeReplacement();
    const QPointer<QObject> receiver(watched);
    const QPointer<TApplicationEvents> self(this);
    m_delivering.push_back(replacement.get());
    if (receiver)
        QCoreApplication::sendEvent(receiver, replacement.get());
    if (self)
        m_delivering.erase(std::find(m_delivering.begin(), m_delivering.end(), replacement.get()));
    return true;
}
