// The base frames and the detail dialog: every way of closing asks first, the actions behind the
// buttons can be replaced, the grid's hooks reach the frame, the column chooser hides columns
// for good, and the search frame finds on Enter and on its button.

#include "MErrors.h"
#include "TActionList.h"
#include "TCustomDetailForm.h"
#include "TCustomNavigatorForm.h"
#include "TCustomViewerForm.h"
#include "TValueListEditor.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Detail form whose close query is scripted by the test: asked counts the queries, allow is the
// answer given, and fail makes the query throw instead of answering.
class RoomDetail : public TCustomDetailForm {
public:
    int asked = 0;
    bool allow = true;
    bool fail = false;

protected:
    // The count rises before the throw, so a query that fails still counts as asked. canClose is
    // written only on the path that does not throw.
    void FormCloseQuery(bool &canClose) override
    {
        ++asked;
        if (fail)
            throw EValidationError(QStringLiteral("Broj sobe mora imati vrednost."));
        canClose = allow;
    }
};

// Viewer over the rooms table that records what the two overridden grid hooks receive. The table
// is a member, so it is built before the constructor body hands its source to DBG.
class RoomsViewer : public TCustomViewerForm {
public:
    RoomsTable table;
    int doubleClicks = 0;
    bool failDoubleClick = false;
    QList<int> paintedColumns;
    QStringList paintedNumbers;

    RoomsViewer()
    {
        DBG->SetDataSource(&table.source);
        DBG->AddColumn(QStringLiteral("number"));
        DBG->AddColumn(QStringLiteral("arrival"));
        DBG->AddColumn(QStringLiteral("nights"));
        resize(500, 300);
    }

protected:
    // Counted before the throw, so a failing double click still shows up in doubleClicks.
    void DBGDblClick() override
    {
        ++doubleClicks;
        if (failDoubleClick)
            throw EMError(QStringLiteral("Soba je zaključana."));
    }
    // Columns with an empty rectangle are not recorded. The number is read once per painted row,
    // at column 0, and from the table rather than the arguments, so it is right only if the table
    // stands on the row being painted.
    void DBGDrawColumnCell(QPainter &, const QRect &rect, int column, TDBGridColumn &) override
    {
        if (!rect.isEmpty())
            paintedColumns << column;
        if (column == 0)
            paintedNumbers << table.field("number").AsString(); // the painted row is the active one
    }
};

class GuestFinder : public TCustomNavigatorForm {
public:
    int propsSet = 0;
    QList<QObject *> senders;
    QStringList searched;

protected:
    // The row is stored under the key lastname and shown as Prezime; lookups through Values keep
    // using the key.
    void SetSearchProps() override
    {
        ++propsSet;
        SearchVLE->InsertRow(QStringLiteral("lastname"), QString());
        SearchVLE->ItemProps(QStringLiteral("lastname")).KeyDesc = QStringLiteral("Prezime");
    }
    // Copies the value at the moment of the call, so text still sitting in an open cell editor
    // would be missed unless it was handed over first.
    void FindButtonClick(QObject *sender) override
    {
        senders << sender;
        searched << SearchVLE->Values(QStringLiteral("lastname"));
    }
};

enum class Way { OKButton, Enter, CancelButton, Escape, CloseBox, ApplyButton };

} // namespace

// Lets the enum travel through a test data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(Way)

class TestBaseForms : public QObject {
    Q_OBJECT
private slots:
    // A test's modal hook captures that test's locals by reference, so the seam is reset both
    // before and after each data row.
    void init() { TDialogSeam::Reset(); }
    void cleanup() { TDialogSeam::Reset(); }

    void detailFormAsksBeforeEveryClose_data();
    void detailFormAsksBeforeEveryClose();
    void detailFormActionsDecideWhatTheButtonsDo();
    void viewerGridHooksReachTheFrame();
    void viewerColumnChooserHidesColumnsForGood();
    void navigatorFormFinds_data();
    void navigatorFormFinds();
};

// Five ways of closing, each allowed and refused, plus Primeni: eleven rows. A refused row expects
// mrCancel even for OK, because the hook then ends the dialog with reject().
void TestBaseForms::detailFormAsksBeforeEveryClose_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("result"); // ShowModal's; a refused close is ended by a rejection
    const struct {
        const char *name;
        Way way;
        int result;
    } ways[] = {
        {"U redu", Way::OKButton, mrOk},       {"Enter", Way::Enter, mrOk},
        {"Otkaži", Way::CancelButton, mrCancel}, {"Esc", Way::Escape, mrCancel},
        {"close box", Way::CloseBox, mrCancel},
    };
    for (const auto &w : ways) {
        QTest::addRow("%s, allowed", w.name) << w.way << true << w.result;
        QTest::addRow("%s, refused", w.name) << w.way << false << int(mrCancel);
    }
    // The query would allow a close here, so a dialog that stays open owes it to the button and
    // not to a refusal.
    QTest::newRow("Primeni does not close") << Way::ApplyButton << true << int(mrCancel);
}

void TestBaseForms::detailFormAsksBeforeEveryClose()
{
    QFETCH(Way, way);
    QFETCH(bool, allow);
    QFETCH(int, result);
    const auto owned = std::make_unique<RoomDetail>();
    RoomDetail *form = owned.get();
    // Turns null if ShowModal destroys the form, which the last check rules out; the unique_ptr
    // must stay the only one to delete it.
    const QPointer<RoomDetail> alive(form);
    form->allow = allow;
    // Neither 0 nor 1, so the test also fails if the hook never ran.
    int askedByTheWay = -1;
    bool openAfterTheWay = false;
    TDialogSeam::SetModalHook([&](QDialog *) {
        switch (way) {
        case Way::OKButton:
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            break;
        // Both keys go to the page control and not to a button, so it is the form that has to turn
        // them into OK and Cancel.
        case Way::Enter:
            QTest::keyClick(form->PageControl, Qt::Key_Return);
            break;
        case Way::CancelButton:
            QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(form->PageControl, Qt::Key_Escape);
            break;
        case Way::CloseBox:
            clickCloseBox(form);
            break;
        case Way::ApplyButton:
            QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
            break;
        }
        // Both values are taken before the clean-up below, since reject() may ask again and closes
        // the form. allow is set to true first so that this last close cannot be refused and leave
        // ShowModal waiting.
        askedByTheWay = form->asked;
        openAfterTheWay = form->isVisible();
        if (form->isVisible()) {
            form->allow = true;
            form->reject();
        }
    });

    const int shownResult = ShowModal(form);

    QCOMPARE(askedByTheWay, way == Way::ApplyButton ? 0 : 1);
    // An allowed OK gives false here, a refused OK gives true, and Primeni gives true although its
    // query would allow the close.
    QCOMPARE(openAfterTheWay, !allow || way == Way::ApplyButton);
    QCOMPARE(shownResult, result);
    QVERIFY(alive); // the owner deletes it
}

void TestBaseForms::detailFormActionsDecideWhatTheButtonsDo()
{
    ErrorCollector errors;
    RoomDetail form;
    QCOMPARE(form.PageControl->tabText(0), QStringLiteral("Opšte"));
    QCOMPARE(form.OKButton->text(), QStringLiteral("U redu"));
    QCOMPARE(form.CancelButton->text(), QStringLiteral("Otkaži"));
    QCOMPARE(form.ApplyButton->text(), QStringLiteral("Primeni"));
    bool saved = false;
    int applied = 0;
    // The rule reads saved by reference each time it is evaluated, so changing the variable alone
    // does nothing until the next update.
    form.CustomOK->OnUpdate = [&saved](TAction &a) { a.setEnabled(!saved); };
    form.CustomApply->OnExecute = [&] {
        ++applied;
        saved = true;
    };
    // Evaluates the rules while saved is still false, so OK starts out enabled.
    form.ActionList->UpdateActions();
    QVERIFY(showActive(form));

    // Runs the replaced OnExecute, which sets saved. No UpdateActions call follows here, so the
    // click itself has to bring OK up to date.
    QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
    QCOMPARE(applied, 1);
    QVERIFY(!form.OKButton->isEnabled()); // the click re-evaluated the rules
    QTest::keyClick(form.PageControl, Qt::Key_Return);
    QVERIFY(form.isVisible()); // a disabled OK does not close

    form.fail = true;
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    QVERIFY(form.isVisible()); // a close query that throws keeps the dialog
    QCOMPARE(errors.messages, QStringList{QStringLiteral("Broj sobe mora imati vrednost.")});

    form.fail = false;
    form.CustomCancel->OnExecute = [] {}; // Esc runs Cancel's action, now one that stays
    QTest::keyClick(form.PageControl, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    // Only the failing Cancel asked. Primeni, Enter on the disabled OK and Esc with its replaced
    // action added nothing.
    QCOMPARE(form.asked, 1);
}

void TestBaseForms::viewerGridHooksReachTheFrame()
{
    ErrorCollector errors;
    RoomsViewer viewer;
    QVERIFY(showActive(viewer));
    // Second row, first column. The rectangle depends on the grid's layout, so the viewer has to
    // be shown first.
    const QRect cell = viewer.DBG->visualRect(viewer.DBG->model()->index(1, 0));
    QVERIFY(cell.isValid());

    QTest::mouseDClick(viewer.DBG->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(viewer.doubleClicks, 1);
    viewer.failDoubleClick = true;
    QTest::mouseDClick(viewer.DBG->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(viewer.doubleClicks, 2);
    // Exactly one message: the first double click raised none, and the exception of the second
    // reached the collector instead of leaving the event handler.
    QCOMPARE(errors.messages, QStringList{QStringLiteral("Soba je zaključana.")});

    // Showing the viewer has already painted cells, so the records are emptied first. repaint()
    // paints before it returns, which lets the checks follow at once.
    viewer.paintedColumns.clear();
    viewer.paintedNumbers.clear();
    viewer.DBG->viewport()->repaint();
    QVERIFY(viewer.paintedColumns.contains(0));
    QVERIFY(viewer.paintedColumns.contains(2));
    QVERIFY(viewer.paintedNumbers.contains(QStringLiteral("101")));
    // Two different numbers in one repaint show that the active record follows the painted row.
    QVERIFY(viewer.paintedNumbers.contains(QStringLiteral("103")));

    QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), viewer.DBG->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewer.DBG->viewport(), &menu);
    QTRY_VERIFY(viewer.PopupMenu->isVisible());
    QVERIFY(viewer.PopupMenu->actions().contains(viewer.ColumnsVisibility));
    viewer.PopupMenu->hide();
}

void TestBaseForms::viewerColumnChooserHidesColumnsForGood()
{
    RoomsViewer viewer;
    QVERIFY(showActive(viewer));
    // Writes the menu as text, one entry per column: Broj+ is a checked entry, Broj- an unchecked
    // one, and (fixed) marks an entry that is disabled.
    const auto choices = [&viewer] {
        QStringList out;
        for (QAction *a : viewer.ColumnsMenu->actions())
            out << a->text() + (a->isChecked() ? QLatin1String("+") : QLatin1String("-"))
                       + (a->isEnabled() ? QString() : QStringLiteral(" (fixed)"));
        return out;
    };

    QVERIFY(viewer.ColumnsVisibility->Execute());
    QTRY_VERIFY(viewer.ColumnsMenu->isVisible());
    QCOMPARE(choices(), (QStringList{QStringLiteral("Broj+"), QStringLiteral("Dolazak+"), QStringLiteral("Noći+")}));

    viewer.ColumnsMenu->actions().at(1)->trigger();
    QVERIFY(viewer.DBG->isColumnHidden(1));
    // The second column to go. Only Noći is left visible, and its entry must now be disabled so
    // that it cannot be unticked.
    viewer.ColumnsMenu->actions().at(0)->trigger();
    QCOMPARE(choices(), (QStringList{QStringLiteral("Broj-"), QStringLiteral("Dolazak-"),
                                     QStringLiteral("Noći+ (fixed)")})); // one column always stays
    viewer.ColumnsMenu->hide();

    // A search reopens the dataset and the grid reloads: the choice holds.
    viewer.table.rooms.Close();
    viewer.table.rooms.Open();
    QVERIFY(viewer.DBG->isColumnHidden(0));
    QVERIFY(viewer.DBG->isColumnHidden(1));
    QVERIFY(!viewer.DBG->isColumnHidden(2));

    // Opened again after the reload, the menu has to show the state the columns kept, not the
    // ticks of a fresh grid.
    QVERIFY(viewer.ColumnsVisibility->Execute());
    QCOMPARE(choices(), (QStringList{QStringLiteral("Broj-"), QStringLiteral("Dolazak-"),
                                     QStringLiteral("Noći+ (fixed)")}));
    viewer.ColumnsMenu->actions().at(1)->trigger();
    QVERIFY(!viewer.DBG->isColumnHidden(1));
    viewer.ColumnsMenu->hide();
}

void TestBaseForms::navigatorFormFinds_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Enter in the search list") << true;
    QTest::newRow("click on Pronađi") << false;
}

void TestBaseForms::navigatorFormFinds()
{
    QFETCH(bool, byEnter);
    ErrorCollector errors;
    GuestFinder finder;
    QCOMPARE(finder.FindButton->text(), QStringLiteral("Pronađi"));
    // A virtual call from the base constructor could not reach this override, so the properties
    // have to be set later than construction.
    QCOMPARE(finder.propsSet, 0);
    QVERIFY(showActive(finder));
    // The form is already shown, so a count of 1 means that the show and this call together ran
    // the hook once.
    finder.InitSearch();
    QCOMPARE(finder.propsSet, 1); // once, on the first show
    QTRY_COMPARE(finder.SearchVLE->model()->index(0, 0).data().toString(), QStringLiteral("Prezime"));

    finder.SearchVLE->setFocus();
    finder.SearchVLE->SetRow(0);
    // Selecting the row may already have opened the editor; edit() is called only if it did not.
    if (!finder.SearchVLE->EditorOpen())
        finder.SearchVLE->edit(finder.SearchVLE->currentIndex());
    // The editor is found through the focus. The check that it lies inside the list keeps the
    // typing below from going to some other widget.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && finder.SearchVLE->isAncestorOf(editor));
    // The text is now only in the open editor. Enter and the button click must each hand it to the
    // list before FindButtonClick reads it.
    QTest::keyClicks(editor, QStringLiteral("Pet"));
    if (byEnter)
        QTest::keyClick(editor, Qt::Key_Return);
    else
        QTest::mouseClick(finder.FindButton, Qt::LeftButton);

    QCOMPARE(finder.searched, QStringList{QStringLiteral("Pet")}); // once, with what was typed
    // Enter passes the button as sender too, so a handler sees the same call either way.
    QCOMPARE(finder.senders, QList<QObject *>{finder.FindButton});
    QVERIFY(errors.messages.isEmpty());
}

MORVANE_UI_TEST_MAIN(TestBaseForms)
#include "tst_baseforms.moc"
