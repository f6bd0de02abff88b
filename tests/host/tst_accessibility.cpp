// Every form of the module and of the host, offscreen, as a screen reader meets it: each
// widget that can take the keyboard focus has an accessible name, and the document editor's
// Tab order reads from the top down.

#include "FormCatalogue.h"
#include "UiTestMain.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Widgets the keyboard can reach; one that hands its focus to another (a tab widget to its tab
// bar, a combo box's line edit to the box) is reached as that other.
QList<QWidget *> focusable(QWidget *form)
{
    QList<QWidget *> widgets;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && !w->focusProxy() && w->isVisibleTo(form))
            widgets << w;
    return widgets;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The unnamed focusable widgets of one form, shown as it would be on a screen.
QStringList unnamed(QWidget *form, const char *name)
{
    form->show();
    QApplication::processEvents();
    QStringList found;
    for (QWidget *w : focusable(form)) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            found << QStringLiteral("%1: %2").arg(QLatin1String(name), describe(w));
    }
    return found;
}

QStringList unnamedIn(const QList<TFormShot> &shots)
{
    QStringList found;
    for (const TFormShot &shot : shots) {
        std::unique_ptr<QWidget> form(shot.make());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        found << unnamed(form.get(), shot.name);
    }
    return found;
}

} // namespace

class TstAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The host keeps its settings there; nothing of the person running the tests is read.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
    }

    void editorTabOrderReadsTopToBottom()
    {
        TFormCatalogue catalogue;
        for (const TFormShot &shot : catalogue.ModuleForms()) {
            if (qstrcmp(shot.name, "document-editor") != 0)
                continue;
            std::unique_ptr<QWidget> form(shot.make());
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            form->show();
            QApplication::processEvents();
            const QList<QWidget *> reachable = focusable(form.get());
            QStringList order;
            int top = -1;
            QWidget *previous = nullptr;
            // Tab from widget to widget, once round the form.
            for (QWidget *w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain()) {
                if (!reachable.contains(w) || !(w->focusPolicy() & Qt::TabFocus))
                    continue;
                const int y = w->mapTo(form.get(), QPoint(0, 0)).y();
                order << QStringLiteral("%1 (y %2)").arg(describe(w)).arg(y);
                // Widgets of one row may differ by a few pixels.
                if (y < top - 6)
                    QFAIL(qPrintable(QStringLiteral("%1 comes after %2 but stands above it; the order is:\n  %3")
                                         .arg(describe(w), describe(previous), order.join(QStringLiteral("\n  ")))));
                top = std::max(top, y);
                previous = w;
            }
            QVERIFY2(order.size() > 5, qPrintable(order.join(QLatin1Char('\n'))));
            return;
        }
        QFAIL("no document editor among the forms");
    }

    void everyFocusableWidgetHasAName()
    {
        TFormCatalogue catalogue;
        QStringList found = unnamedIn(catalogue.ModuleForms());
        QVERIFY(catalogue.StartHost());
        found << unnamed(catalogue.Console(), "console");
        found << unnamedIn(catalogue.HostForms());
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("focusable widgets without an accessible name:\n  ")
                                              + found.join(QStringLiteral("\n  "))));
    }

private:
    QTemporaryDir m_home;
};

MORVANE_UI_TEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
