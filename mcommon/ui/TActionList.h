#pragma once
// Actions of a form: what a menu item, a toolbar button and a shortcut run, and when that is
// possible. An action's OnUpdate rule sets Enabled (and whatever else); the list evaluates the
// rules after every notification of the data sources it watches, and a click or Execute()
// evaluates the rule again first, so a stale Enabled never runs a handler.

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QAbstractButton;
class TActionList;
class TDataSource;

// Shapes for generated icons; the product ships no image files.
enum class TGlyph { First, Prior, Next, Last, Plus, Minus, Check, Cross, Ellipsis, Columns, Find, Refresh };

// Icons by index, all of one size.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject *parent = nullptr, QSize size = QSize(16, 16));

    QSize Size() const { return m_size; }
    int Count() const { return int(m_icons.size()); }
    int Add(const QIcon &icon); // the new index
    int AddGlyph(TGlyph glyph, const QColor &color = {});
    int AddLetters(const QString &letters, const QColor &color = {});
    QIcon Icon(int index) const; // a null icon for an index out of range

    // Drawn at the given size and at twice that for high-density screens.
    static QIcon MakeGlyph(TGlyph glyph, const QColor &color = {}, QSize size = QSize(16, 16));
    static QIcon MakeLetters(const QString &letters, const QColor &color = {}, QSize size = QSize(16, 16));

signals:
    void changed();

private:
    QSize m_size;
    QList<QIcon> m_icons;
};

class TAction : public QAction {
    Q_OBJECT
public:
    TAction(const QString &name, TActionList *list);

    TActionList *ActionList() const { return m_list; }
    QString Name() const { return objectName(); }

    // The caption may mark its accelerator with &; toolbars show it without.
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence &keys) { setShortcut(keys); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &hint) { setToolTip(hint); setStatusTip(hint); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    std::function<void()> OnExecute;
    std::function<void(TAction &action)> OnUpdate;

    // Evaluates the rule; an exception from it is reported and leaves Enabled as it was.
    void Update();
    // Runs from code: the rule first, then OnExecute only when enabled. True when it ran.
    // What OnExecute throws reaches the caller.
    bool Execute();

private:
    friend class TActionList;
    void triggeredByUser();
    void refreshIcon();

    TActionList *m_list;
    int m_imageIndex = -1;
};

class TActionList : public QObject {
    Q_OBJECT
public:
    // When parent is a widget, the actions are added to it, so their shortcuts work while the
    // focus is in that widget or its children.
    explicit TActionList(QObject *parent = nullptr);

    TAction &Add(const QString &name, const QString &caption = {}, const QKeySequence &shortcut = {},
                 int imageIndex = -1);
    TAction *Find(const QString &name) const;
    TAction &ActionByName(const QString &name) const; // throws EMError for an unknown name
    QList<TAction *> Actions() const { return m_actions; }

    void SetImages(TImageList *images);
    TImageList *Images() const { return m_images; }

    // Evaluates every rule.
    void UpdateActions();
    // Rules are evaluated after each notification of the source from now on.
    void WatchDataSource(TDataSource *source);

private:
    QList<TAction *> m_actions;
    QPointer<TImageList> m_images;
    QMetaObject::Connection m_imagesChanged;
    bool m_updating = false;
    bool m_updateAgain = false;
};

// Makes a push button show and run an action: caption, hint, icon, enabled and visible follow
// the action; a click triggers it.
void BindButton(QAbstractButton *button, TAction *action);
