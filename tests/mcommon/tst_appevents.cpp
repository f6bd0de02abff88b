// Application events: every event passes OnMessage first; a rewritten event reaches the same
// receiver instead of the original. The wheel-to-arrow rewrite must turn one notch into exactly
// one key press, with one component alive or two.

#include "TApplicationEvents.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;
    QList<Qt::KeyboardModifiers> modifiers;
    int wheels = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        modifiers << event->modifiers();
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->ignore(); // as a widget that does not scroll: Qt offers it to the parent
    }
};

// A panel inside a window, both counting.
struct WheelWindow {
    CountingWidget window;
    CountingWidget *panel = new CountingWidget(&window);

    WheelWindow()
    {
        window.resize(200, 200);
        (new QVBoxLayout(&window))->addWidget(panel);
        panel->setMinimumSize(100, 100);
    }
};

// One notch as the window system delivers it: to the window, spontaneous, offered to the
// parent when ignored.
void wheelNotch(QWidget &window, QWidget *over, int delta)
{
    const QPointF local = over->mapTo(&window, QPointF(10, 10));
    QWheelEvent wheel(local, window.mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window.windowHandle(), &wheel);
}

void wheelToArrow(TMessage &msg, bool &)
{
    if (msg.Event()->type() != QEvent::Wheel || !msg.Receiver()->isWidgetType())
        return;
    const int delta = static_cast<QWheelEvent *>(msg.Event())->angleDelta().y();
    msg.Rewrite(std::make_unique<QKeyEvent>(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier));
}

} // namespace

class TestAppEvents : public QObject {
    Q_OBJECT
private slots:
    void oneWheelNotchIsOneKeyPress_data();
    void oneWheelNotchIsOneKeyPress();
    void handledSwallowsTheEvent();
    void rewriteIntoTheSameKindIsNotSeenAgainByItsAuthor();
    void aDestroyedComponentSeesNothing();
};

void TestAppEvents::oneWheelNotchIsOneKeyPress_data()
{
    QTest::addColumn<int>("rewriters");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("key");
    QTest::newRow("one component, down") << 1 << -120 << int(Qt::Key_Down);
    QTest::newRow("one component, up") << 1 << 120 << int(Qt::Key_Up);
    QTest::newRow("two components, down") << 2 << -120 << int(Qt::Key_Down);
    QTest::newRow("three components, up") << 3 << 120 << int(Qt::Key_Up);
}

void TestAppEvents::oneWheelNotchIsOneKeyPress()
{
    QFETCH(int, rewriters);
    QFETCH(int, delta);
    QFETCH(int, key);
    WheelWindow w;
    QVERIFY(showActive(w.window));
    std::vector<std::unique_ptr<TApplicationEvents>> components;
    QList<QEvent::Type> firstSaw; // what reached the component made first, for the panel
    for (int i = 0; i < rewriters; ++i) {
        auto c = std::make_unique<TApplicationEvents>();
        c->OnMessage = [&firstSaw, i, panel = w.panel](TMessage &msg, bool &handled) {
            if (i == 0 && msg.Receiver() == panel)
                firstSaw << msg.Event()->type();
            wheelToArrow(msg, handled);
        };
        components.push_back(std::move(c));
    }

    wheelNotch(w.window, w.panel, delta);

    QCOMPARE(w.panel->keys, QList<int>{key});
    QCOMPARE(w.window.keys, QList<int>{}); // the swallowed wheel did not go on to the parent
    QCOMPARE(w.panel->wheels + w.window.wheels, 0);
    // The component made first sees an event last: the wheel, or the key another one made of it.
    // Its own replacement does not come back to it.
    QCOMPARE(firstSaw.contains(QEvent::Wheel), rewriters == 1);
    QCOMPARE(firstSaw.contains(QEvent::KeyPress), rewriters > 1);
}

void TestAppEvents::handledSwallowsTheEvent()
{
    WheelWindow w;
    QVERIFY(showActive(w.window));
    TApplicationEvents events;
    events.OnMessage = [](TMessage &msg, bool &handled) {
        if (msg.Event()->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(msg.Event())->key() == Qt::Key_F12)
            handled = true;
    };

    QTest::keyClick(w.panel, Qt::Key_F12);
    QTest::keyClick(w.panel, Qt::Key_A);

    QCOMPARE(w.panel->keys, QList<int>{Qt::Key_A});
    QCOMPARE(w.window.keys, QList<int>{});
}

void TestAppEvents::rewriteIntoTheSameKindIsNotSeenAgainByItsAuthor()
{
    WheelWindow w;
    QVERIFY(showActive(w.window));
    TApplicationEvents events;
    int seen = 0;
    // Enter becomes Shift+Enter: without care the replacement would be rewritten forever.
    events.OnMessage = [&seen](TMessage &msg, bool &) {
        auto *key = msg.Event()->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(msg.Event()) : nullptr;
        if (key && key->key() == Qt::Key_Return) {
            ++seen;
            msg.Rewrite(
                std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, key->modifiers() | Qt::ShiftModifier));
        }
    };

    QTest::keyClick(w.panel, Qt::Key_Return);

    QCOMPARE(seen, 1);
    QCOMPARE(w.panel->keys, QList<int>{Qt::Key_Return});
    QCOMPARE(w.panel->modifiers, QList<Qt::KeyboardModifiers>{Qt::ShiftModifier});
}

void TestAppEvents::aDestroyedComponentSeesNothing()
{
    WheelWindow w;
    QVERIFY(showActive(w.window));
    auto events = std::make_unique<TApplicationEvents>();
    int seen = 0;
    events->OnMessage = [&seen](TMessage &msg, bool &handled) {
        ++seen;
        wheelToArrow(msg, handled);
    };
    events.reset();

    wheelNotch(w.window, w.panel, -120);

    QCOMPARE(seen, 0);
    QCOMPARE(w.panel->keys, QList<int>{});
    QCOMPARE(w.panel->wheels, 1);
}

MORVANE_UI_TEST_MAIN(TestAppEvents)
#include "tst_appevents.moc"
