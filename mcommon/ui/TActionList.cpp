/*
 * Draws small icons, keeps them in an indexed image list, and runs named actions whose OnUpdate
 * rules are renewed around each use. A user's trigger goes through Execute, which runs the
 * action's own rule before its handler; the list then runs the rules of its actions again, as it
 * does when a watched data source changes. Icons and buttons follow by signal: a changed image
 * list renews the icons of the actions, and a changed action renews the buttons bound to it.
 */
#include "TActionList.h"

#include "ErrorHandler.h"
#include "MErrors.h"
#include "TDataSource.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

namespace {

// An invalid colour stands for the palette's button text. It is read when the icon is drawn, so
// icons already made keep their colour if the palette changes later.
QColor glyphColor(const QColor &color)
{
    return color.isValid() ? color : QGuiApplication::palette().color(QPalette::ButtonText);
}

// Paints on a 16 x 16 grid scaled to the pixmap.
template <class Paint>
QPixmap drawn(QSize size, qreal ratio, Paint paint)
{
    // A size of 16 x 16 at ratio 2 gives 32 x 32 pixels, but the painter still works in 16 x 16
    // logical units. The scale below therefore uses size and not the pixmap's own size: 1 here,
    // 1.5 for a size of 24.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 16.0, size.height() / 16.0);
    paint(p);
    return pixmap;
}

// x is the left edge whichever way the tip points; the shape is 6 wide and 10 high. triangle(true,
// 6) has its tip at (6, 8) and its base at x = 12.
QPolygonF triangle(bool pointsLeft, qreal x)
{
    return pointsLeft ? QPolygonF({QPointF(x, 8), QPointF(x + 6, 3), QPointF(x + 6, 13)})
                      : QPolygonF({QPointF(x + 6, 8), QPointF(x, 3), QPointF(x, 13)});
}

void paintGlyph(QPainter &p, TGlyph glyph, const QColor &color)
{
    // Filled shapes are the default; the glyphs made of lines switch to the stroke pen, and the
    // closed or bent ones also drop the brush so that they stay hollow.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPen stroke(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case TGlyph::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        p.drawPolygon(triangle(true, 6));
        break;
    case TGlyph::Prior:
        p.drawPolygon(triangle(true, 5));
        break;
    case TGlyph::Next:
        p.drawPolygon(triangle(false, 5));
        break;
    case TGlyph::Last:
        p.drawPolygon(triangle(false, 4));
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TGlyph::Plus:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TGlyph::Minus:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TGlyph::Check:
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TGlyph::Cross:
        p.setPen(stroke);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TGlyph::Ellipsis:
        for (int x : {3, 7, 11})
            p.drawEllipse(QRectF(x, 10, 2.2, 2.2));
        break;
    case TGlyph::Columns:
        for (int x : {2, 7, 12})
            p.drawRect(QRectF(x, 3, 2.5, 10));
        break;
    case TGlyph::Find:
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 7, 7));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13, 13));
        break;
    case TGlyph::Refresh: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs 270 degrees, leaving the upper right quarter open; the
        // arrowhead is then filled at the starting end.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(7, 1), QPointF(11, 3), QPointF(7, 5.5)}));
        break;
    }
    }
}

} // namespace

// ---------------------------------------------------------------- TImageList

TImageList::TImageList(QObject *parent, QSize size) : QObject(parent), m_size(size) {}

int TImageList::Add(const QIcon &icon)
{
    // The icon is stored before changed() goes out, so a listener can already fetch it. Adding at
    // the end leaves earlier indexes valid.
    m_icons << icon;
    emit changed();
    return int(m_icons.size()) - 1;
}

int TImageList::AddGlyph(TGlyph glyph, const QColor &color)
{
    return Add(MakeGlyph(glyph, color, m_size));
}

int TImageList::AddLetters(const QString &letters, const QColor &color)
{
    return Add(MakeLetters(letters, color, m_size));
}

QIcon TImageList::Icon(int index) const
{
    // An index out of range, such as -1, gives a null icon and no error.
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : QIcon();
}

QIcon TImageList::MakeGlyph(TGlyph glyph, const QColor &color, QSize size)
{
    const QColor c = glyphColor(color);
    QIcon icon;
    // One pixmap for normal and one for double density screens; Qt picks the one that fits.
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(drawn(size, ratio, [&](QPainter &p) { paintGlyph(p, glyph, c); }));
    return icon;
}

QIcon TImageList::MakeLetters(const QString &letters, const QColor &color, QSize size)
{
    const QColor c = glyphColor(color);
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(drawn(size, ratio, [&](QPainter &p) {
            QFont font = p.font();
            font.setBold(true);
            // Measured on the 16-unit grid, not in final pixels: a single letter gets 12, two or
            // more get 8 to fit the width.
            font.setPixelSize(letters.size() > 1 ? 8 : 12);
            p.setFont(font);
            p.setPen(c);
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, letters);
        }));
    }
    return icon;
}

// ---------------------------------------------------------------- TAction

TAction::TAction(const QString &name, TActionList *list) : QAction(list), m_list(list)
{
    setObjectName(name);
    // Menus, shortcuts and bound buttons all arrive through triggered, so they share the guarded
    // path.
    connect(this, &QAction::triggered, this, &TAction::triggeredByUser);
}

void TAction::SetImageIndex(int index)
{
    m_imageIndex = index;
    refreshIcon();
}

void TAction::refreshIcon()
{
    TImageList *images = m_list ? m_list->Images() : nullptr;
    setIcon(images ? images->Icon(m_imageIndex) : QIcon());
}

void TAction::Update()
{
    if (OnUpdate)
        Guard([this] { OnUpdate(*this); });
}

bool TAction::Execute()
{
    // The rule runs right before the test, so an enabled state left over from an earlier pass does
    // not decide. The handler is not guarded here: a direct caller of Execute gets its exception,
    // while a user's trigger has it reported. False means that the handler was not run.
    Update();
    if (!isEnabled() || !OnExecute)
        return false;
    OnExecute();
    return true;
}

void TAction::triggeredByUser()
{
    // The guard ends before the update below, so the actions are renewed even after a failed
    // handler.
    Guard([this] { Execute(); });
    // What the handler did may have changed what every other action can do.
    if (m_list)
        m_list->UpdateActions();
}

// ---------------------------------------------------------------- TActionList

TActionList::TActionList(QObject *parent) : QObject(parent) {}

TAction &TActionList::Add(const QString &name, const QString &caption, const QKeySequence &shortcut, int imageIndex)
{
    // Find ignores case, so "Save" and "save" count as the same name. The check comes before the
    // action is created, and a refused name leaves nothing behind.
    if (Find(name))
        throw EMError(tr("Akcija \"%1\" već postoji.").arg(name));
    auto *action = new TAction(name, this);
    action->SetCaption(caption);
    action->SetShortCut(shortcut);
    action->SetImageIndex(imageIndex);
    // With a widget as parent, the shortcut works only while the focus is in that widget or its
    // children, so two forms can use the same keys. Qt needs the action added to the widget for
    // this. With any other parent, the action keeps Qt's default context.
    if (auto *owner = qobject_cast<QWidget *>(parent())) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(action);
    }
    m_actions << action;
    // At this point the action is only a QObject, so the pointer is compared and not used.
    connect(action, &QObject::destroyed, this, [this, action] { m_actions.removeAll(action); });
    return *action;
}

TAction *TActionList::Find(const QString &name) const
{
    for (TAction *a : m_actions)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

TAction &TActionList::ActionByName(const QString &name) const
{
    TAction *a = Find(name);
    if (!a)
        throw EMError(tr("Akcija \"%1\" ne postoji.").arg(name));
    return *a;
}

void TActionList::SetImages(TImageList *images)
{
    // Without this, the former image list would go on refreshing the icons.
    disconnect(m_imagesChanged);
    m_images = images;
    if (images)
        m_imagesChanged = connect(images, &TImageList::changed, this, [this] {
            for (TAction *a : std::as_const(m_actions))
                a->refreshIcon();
        });
    for (TAction *a : std::as_const(m_actions))
        a->refreshIcon();
}

void TActionList::UpdateActions()
{
    // A rule may touch a dataset, whose notification asks for this again: run once more after.
    if (m_updating) {
        m_updateAgain = true;
        return;
    }
    // Nothing can leave the loop early, since Update guards each rule, so the flag is certain to
    // be cleared at the end.
    m_updating = true;
    int rounds = 0;
    do {
        m_updateAgain = false;
        // Iterates over a copy, so a rule that adds an action does not disturb the loop; the new
        // one waits for the next pass.
        const QList<TAction *> actions = m_actions;
        for (TAction *a : actions)
            a->Update();
    } while (m_updateAgain && ++rounds < 3);
    m_updating = false;
}

void TActionList::WatchDataSource(TDataSource *source)
{
    if (!source)
        return;
    // Each signal runs a whole pass; one that arrives during a pass only asks for another round.
    const auto update = [this] { UpdateActions(); };
    connect(source, &TDataSource::activeChanged, this, update);
    connect(source, &TDataSource::stateChanged, this, update);
    connect(source, &TDataSource::recordChanged, this, update);
    connect(source, &TDataSource::dataSetChanged, this, update);
    connect(source, &TDataSource::scrolled, this, update);
    connect(source, &TDataSource::rowInserted, this, update);
    connect(source, &TDataSource::rowRemoved, this, update);
}

// ---------------------------------------------------------------- buttons

void BindButton(QAbstractButton *button, TAction *action)
{
    if (!button || !action)
        return;
    // Holds plain pointers, which is sound because the connection below ends as soon as either the
    // button or the action is destroyed.
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->statusTip());
        button->setIcon(action->icon());
        button->setEnabled(action->isEnabled());
        if (button->parentWidget()) // a parentless button made visible would be a window
            button->setVisible(action->isVisible());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    // Going through trigger() keeps a click on the same path as a menu or shortcut, and Qt ignores
    // it while the action is disabled.
    QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}
