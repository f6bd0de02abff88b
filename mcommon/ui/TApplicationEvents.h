#pragma once
// Sees every event the application delivers, to any object, before the object does. OnMessage
// may swallow it (handled = true) or rewrite it into another event for the same receiver:
//
//     events.OnMessage = [](TMessage &msg, bool &) {
//         if (msg.Event()->type() == QEvent::Wheel && msg.Receiver()->isWidgetType())
//             msg.Rewrite(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
//     };
//
// A rewritten event is delivered in place of the original, which is swallowed: it passes every
// other component (as the new event) and the receiver's own filters, but not the component
// that made it. With several components alive, the last made sees an event first.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TMessage {
public:
    TMessage(QObject *receiver, QEvent *event) : m_receiver(receiver), m_event(event) {}

    QObject *Receiver() const { return m_receiver; }
    QEvent *Event() const { return m_replacement ? m_replacement.get() : m_event; }
    // Replaces the event; the receiver gets the replacement instead.
    void Rewrite(std::unique_ptr<QEvent> event) { m_replacement = std::move(event); }
    bool Rewritten() const { return m_replacement != nullptr; }
    std::unique_ptr<QEvent> TakeReplacement() { return std::move(m_replacement); }

private:
    QObject *m_receiver;
    QEvent *m_event;
    std::unique_ptr<QEvent> m_replacement;
};

class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject *parent = nullptr);
    ~TApplicationEvents() override;

    std::function<void(TMessage &msg, bool &handled)> OnMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<const QEvent *> m_delivering; // replacements this component is delivering now
};
