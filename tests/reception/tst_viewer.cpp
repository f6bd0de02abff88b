// The document list: its grid, actions, tool bar and menus; adding, editing and deleting through
// the real list with the editor answered by the dialog seam; the today and this-week filters
// with the clock set; the type icon in the first column; the forms it opens.

#include "Clock.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "documents/ReceptionDetailUnit.h"
#include "ReceptionFixture.h"
#include "options/ReceptionOptionsUnit.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TActionList.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The text must match the format in full; anything else yields an invalid QDateTime, and no error
// is raised here. The result is local time without milliseconds, so moments compare exactly to the
// second.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Fixes the clock for the scope.
struct ClockScope {
    // The moment applies as soon as the object exists, so a test must declare it before it
    // triggers whatever reads the clock.
    explicit ClockScope(const QDateTime &moment) { SetNow(moment); }
    // It hands over an empty moment and does not restore an earlier one, so scopes cannot be
    // nested: the end of an inner scope would also end the outer one's time.
    ~ClockScope() { SetNow({}); }
    // A copy's destructor would release the clock while the original scope is still running.
    ClockScope(const ClockScope &) = delete;
    ClockScope &operator=(const ClockScope &) = delete;
};

// The week of Monday 14 to Sunday 20 December 2026 and its edges, to the second.
void addWeek(ReceptionFixture &fx)
{
    // The arguments are type, number, arrival and departure. The numbers run from 1 to 8 without
    // repeats, so a test can name a row in short form, such as "R 1". Tests also count on these
    // eight rows when they check totals in the database.
    fx.addDocument("R", "1", at("2026-12-13 23:59:59"), at("2026-12-14 00:00:00")); // leaves Monday at midnight
    fx.addDocument("R", "2", at("2026-12-16 00:00:00"), at("2026-12-18 10:00:00")); // comes Wednesday at midnight
    fx.addDocument("R", "3", at("2026-12-15 10:00:00"), at("2026-12-16 23:59:59")); // leaves Wednesday's last second
    fx.addDocument("A", "4", at("2026-12-10 14:00:00"), at("2026-12-25 10:00:00")); // spans the whole week
    fx.addDocument("R", "5", at("2026-12-20 23:59:59"), at("2026-12-22 10:00:00")); // comes Sunday's last second
    fx.addDocument("A", "6", at("2026-12-21 00:00:00"), at("2026-12-23 10:00:00")); // the next Monday
    fx.addDocument("R", "7", at("2026-12-11 12:00:00"), at("2026-12-13 23:59:59")); // leaves the Sunday before
    fx.addDocument("A", "8", at("2026-12-17 00:00:00"), at("2026-12-17 18:00:00")); // all of Thursday
}

// "type number" of every listed document, sorted: the filters set no order.
QStringList listed(TReceptionDM &dm)
{
    // This walks the data module's own dataset and not a copy, so the cursor ends up past the last
    // row. A test that needs a particular current row has to check it before this call or locate
    // it afterwards.
    TZQuery &q = *dm.ReceptionDocumentZQ;
    // The marker keeps a list that was not opened from comparing equal to an open list with no
    // rows, which some cases expect as an empty QStringList.
    if (!q.Active())
        return {QStringLiteral("(closed)")};
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("receptiondocumenttype")).Value().toString() + QLatin1Char(' ')
                   + dm.ReceptionDocumentZQnumber->AsString();
    // The sort is by text, so "A 8" comes before "R 1"; expected lists must be written in that
    // order.
    out.sort();
    return out;
}

// The widget-only tests need no second database: they run in the first backend row only.
#define ONCE_WITHOUT_DATABASE()                                                                    \
    do {                                                                                           \
        if (TestDatabase::currentBackend() != QLatin1String("sqlite"))                             \
            QSKIP("checked once, on SQLite");                                                      \
    } while (false)

// What the modal forms the list opened saw of the current document, each closed again by the hook.
struct OpenedForms {
    // The values are copied while the form is open, because the dataset moves on once the form
    // closes: a row in Insert is gone by the time the test can look.
    struct Seen {
        QString className;
        // State of the document dataset at the moment the form was up: Insert for a new document,
        // Browse for an existing one.
        TDataSetState state;
        QString type;
        QString number;
        QDateTime arrival;
        QVariant user;
        // True only for a catalogue form opened to pick an entry; forms of other classes record
        // false.
        bool picker;
    };
    // In order of opening. A test compares classes() first, and since a failed QCOMPARE leaves the
    // test function, seen[0] is then known to exist.
    QList<Seen> seen;
    // The hook holds this object's address and a reference to the data module, so the object must
    // stay in place and outlive the forms it watches. Tests create it after the SeamScope and
    // before the action under test.
    explicit OpenedForms(TReceptionDM &dm)
    {
        // A test that needs another answer must set it after constructing this object, or it is
        // overwritten here.
        TDialogSeam::SetMessageAnswer(mrNo); // whatever a closing form asks
        TDialogSeam::SetModalHook([this, &dm](QDialog *form) {
            // The cast gives null for a form that is no catalogue, which the picker expression
            // below turns into false.
            const auto *catalogue = qobject_cast<TReceptionCatalogueForm *>(form);
            Seen s{QLatin1String(form->metaObject()->className()), dm.ReceptionDocumentZQ->State(), {}, {}, {}, {},
                   catalogue && catalogue->PickerMode()};
            // Some forms can open while the list is closed. The fields are then not read, and
            // type, number, arrival and user stay empty.
            if (dm.ReceptionDocumentZQ->Active()) {
                s.type = dm.ReceptionDocumentZQreceptiondocumenttype->Value().toString();
                s.number = dm.ReceptionDocumentZQnumber->AsString();
                s.arrival = dm.ReceptionDocumentZQarrivaldate->Value().toDateTime();
                s.user = dm.ReceptionDocumentZQuserid->Value();
            }
            seen << s;
            // Rejecting ends the modal form, so the trigger or key press that opened it returns to
            // the test.
            form->reject();
        });
    }
    // Comparing this list checks the number, the order and the class of the opened forms at once;
    // an empty list means that no form appeared.
    QStringList classes() const
    {
        QStringList out;
        for (const Seen &s : seen)
            out << s.className;
        return out;
    }
};

// Flattens a tool bar or menu to text so that its order can be compared in one step. Ordinary
// actions appear by object name, which does not depend on the caption, while a submenu appears as
// its caption followed by " >", as in "Dodaj >".
QStringList captionsOf(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions) {
        // A separator is tested first, so its place shows up as "-" in the expected lists and a
        // missing or misplaced one fails the comparison.
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << a->text() + QStringLiteral(" >");
        else
            out << a->objectName();
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Tests declare the database, then the fixture, then the form; destruction runs in
// reverse, so the form goes while its data module and connection still exist. The slots share no
// data of their own, so each has to set up what it needs.
class TestViewer : public QObject {
    Q_OBJECT
private slots:
    // Global data: each test function runs once for each backend row, multiplied by its own data
    // rows. Tests with ONCE_WITHOUT_DATABASE skip the backends other than SQLite.
    void initTestCase_data() { TestDatabase::addBackends(); }
    // Runs after each data row, also after a failed one, so a fixed clock cannot leak into the
    // next row.
    void cleanup() { SetNow({}); }

    void gridShowsEightColumns();
    void actionsHaveCaptionsShortcutsAndImages_data();
    void actionsHaveCaptionsShortcutsAndImages();
    void toolBarAndMenusInOrder();
    void addMenuOpensUnderTheAddButton_data();
    void addMenuOpensUnderTheAddButton();

    void filtersShowTheDaysDocuments_data();
    void filtersShowTheDaysDocuments();
    void filterReplacesASearchAndOpensTheListOnce();

    void addOpensTheEditorOnANewRow_data();
    void addOpensTheEditorOnANewRow();
    void nothingHappensOnAClosedOrEmptyList_data();
    void nothingHappensOnAClosedOrEmptyList();
    void editAndDoubleClickOpenTheEditorOnTheRow();
    void deleteAsksNamingTheDocument_data();
    void deleteAsksNamingTheDocument();
    void editorIsFreedWhenItCloses();
    void failuresReachTheClerkAndLeaveNoHalfRow_data();
    void failuresReachTheClerkAndLeaveNoHalfRow();

    void typeIconIsCentredAcrossTheFirstColumn_data();
    void typeIconIsCentredAcrossTheFirstColumn();
    void typeIconIsPaintedInTheRealGrid();

    void entryPointsOpenTheirForms_data();
    void entryPointsOpenTheirForms();
    void formClassIsTheEditorForEveryType_data();
    void formClassIsTheEditorForEveryType();
};

// ---------------------------------------------------------------- layout

void TestViewer::gridShowsEightColumns()
{
    // Comes before the database is opened, so a skipped row costs no setup. QSKIP returns from the
    // function in which it is expanded, which is why the check is a macro and not a helper
    // function.
    ONCE_WITHOUT_DATABASE();
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionViewerForm list;
    TDBGrid &grid = *list.DBG;
    // The grid has to show the data module's own data source, because the actions work on the
    // current row of that same dataset.
    QCOMPARE(grid.DataSource(), fx.dm().ReceptionDocumentDS);
    struct Expected {
        const char *field;
        const char *title;
        int width; // -1: the field's default
    };
    // In display order. The first column has neither field nor title, as it holds only the painted
    // type icon.
    const Expected expected[] = {{"", "", 30},
                                 {"receptiondocumenttype", "Tip", 68},
                                 {"number", "Broj", 80},
                                 {"arrivaldate", "Datum dolaska", -1},
                                 {"visitorname", "Posetilac", 100},
                                 {"departuredate", "Datum odlaska", -1},
                                 {"comment", "Komentar", 120},
                                 {"username", "Korisnik", 100}};
    // Checked before the loop, so a surplus column fails here and expected[i] cannot run past the
    // array.
    QCOMPARE(grid.ColumnCount(), int(std::size(expected)));
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const Expected &e = expected[i];
        TDBGridColumn &column = grid.Column(i);
        QCOMPARE(column.FieldName(), QString::fromLatin1(e.field));
        QCOMPARE(grid.model()->headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(e.title));
        // This is the configured width; the width on screen is checked separately below, because
        // it may be larger.
        QCOMPARE(column.Width(), e.width);
        // The icon column must keep exactly 30 pixels, since the icon's position is worked out
        // from the width. Text columns only have a lower limit, and those set to -1 have no width
        // on screen to compare with.
        if (e.width > 0 && column.FieldName().isEmpty())
            QCOMPARE(grid.columnWidth(i), e.width); // the icons' column, no text
        else if (e.width > 0)
            QVERIFY(grid.columnWidth(i) >= e.width); // widened to this font
    }
    QVERIFY(grid.ReadOnly());
}

void TestViewer::actionsHaveCaptionsShortcutsAndImages_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<int>("image");
    // Each row is named after the action's object name, and the test looks the action up by that
    // name, so renaming a row breaks the lookup.
    QTest::newRow("CustomAdd") << "Dodaj" << QKeySequence(Qt::CTRL | Qt::Key_Insert) << 0;
    // An empty QKeySequence means that the action must have no shortcut. Images 6 and 5 here are
    // also the ones the grid paints for documents of type R and A.
    QTest::newRow("ReservationAdd") << "Rezervacija" << QKeySequence() << 6;
    QTest::newRow("AccommodationAdd") << "Smeštaj" << QKeySequence() << 5;
    QTest::newRow("CustomEdit") << "Uredi" << QKeySequence(Qt::CTRL | Qt::Key_Enter) << 1;
    QTest::newRow("CustomDelete") << "Izbriši" << QKeySequence(Qt::CTRL | Qt::Key_Delete) << 2;
    QTest::newRow("TodayAction") << "Danas" << QKeySequence(Qt::CTRL | Qt::Key_D) << 7;
    QTest::newRow("ThisWeekAction") << "Ove nedelje" << QKeySequence(Qt::CTRL | Qt::Key_N) << 8;
    QTest::newRow("ScheduleAction") << "Raspored" << QKeySequence() << 12;
    QTest::newRow("RoomAction") << "Sobe" << QKeySequence(Qt::CTRL | Qt::Key_Z) << 9;
    QTest::newRow("VisitorAction") << "Posetioci" << QKeySequence() << 11;
    QTest::newRow("ReceptionOptions") << "Opcije" << QKeySequence(Qt::CTRL | Qt::Key_O) << 10;
    QTest::newRow("DayBoardAction") << "Pregled dana" << QKeySequence(Qt::CTRL | Qt::Key_G) << 13;
    QTest::newRow("FreeRoomsAction") << "Slobodne sobe" << QKeySequence(Qt::CTRL | Qt::Key_F) << 14;
}

void TestViewer::actionsHaveCaptionsShortcutsAndImages()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(int, image);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionViewerForm list;
    // The highest image index in the table is 14, so 15 images are just enough to cover it.
    QCOMPARE(list.ImageList->Count(), 15);
    QCOMPARE(list.ImageList->Size(), QSize(16, 16));
    // Goes through the whole image list, including images that none of the listed actions use, and
    // names the index of an empty one.
    for (int i = 0; i < list.ImageList->Count(); ++i)
        QVERIFY2(!list.ImageList->Icon(i).pixmap(16, 16).isNull(), qPrintable(QString::number(i)));
    TAction &action = list.ActionList->ActionByName(QLatin1String(QTest::currentDataTag()));
    QCOMPARE(action.Caption(), caption);
    QCOMPARE(action.ShortCut(), shortcut);
    QCOMPARE(action.ImageIndex(), image);
    QVERIFY(!action.icon().isNull());
}

void TestViewer::toolBarAndMenusInOrder()
{
    ONCE_WITHOUT_DATABASE();
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    TReceptionViewerForm list;
    // CustomAdd is listed by object name and not as "Dodaj >", so the action itself carries no
    // submenu; the tool button opens AddPopupMenu instead.
    QCOMPARE(captionsOf(list.ActionTB->actions()),
             (QStringList{"ColumnsVisibility", "CustomAdd", "CustomEdit", "CustomDelete", "-", "TodayAction",
                          "ThisWeekAction", "-", "ScheduleAction", "-", "VisitorAction", "RoomAction", "-",
                          "ReceptionOptions", "-", "DayBoardAction", "FreeRoomsAction"}));
    // The button that the tool bar shows for CustomAdd must be AddTB itself, as the popup menu is
    // positioned from it.
    QCOMPARE(list.ActionTB->widgetForAction(list.CustomAdd), list.AddTB);
    // Separators have a widget too but are narrow, so they are left out. The other buttons may
    // grow beyond 56 to fit their caption.
    for (QAction *a : list.ActionTB->actions())
        if (QWidget *button = list.ActionTB->widgetForAction(a); button && !a->isSeparator())
            QVERIFY2(button->width() >= 56, qPrintable(a->objectName()));
    QCOMPARE(list.AddTB->width(), 56);

    QCOMPARE(captionsOf(list.PopupMenu->actions()),
             (QStringList{"Dodaj >", "CustomEdit", "CustomDelete", "-", "TodayAction", "ThisWeekAction", "-",
                          "RoomAction", "-", "ReceptionOptions", "-", "ColumnsVisibility", "-", "DayBoardAction",
                          "FreeRoomsAction"}));
    // The order was compared just above, so the first entry is known to be the "Dodaj" submenu. It
    // and the button's own popup must offer the same two actions.
    QMenu *addItems = list.PopupMenu->actions().first()->menu();
    QCOMPARE(captionsOf(addItems->actions()), (QStringList{"ReservationAdd", "AccommodationAdd"}));
    QCOMPARE(captionsOf(list.AddPopupMenu->actions()), (QStringList{"ReservationAdd", "AccommodationAdd"}));
}

void TestViewer::addMenuOpensUnderTheAddButton_data()
{
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("button") << false;
    QTest::newRow("Ctrl+Ins in the grid") << true;
}

void TestViewer::addMenuOpensUnderTheAddButton()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(bool, byShortcut);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    ErrorCollector errors;
    TReceptionViewerForm list;
    list.resize(900, 300);
    // The window has to be shown and active first: before that the button has no final place on
    // screen, and the grid could not take the focus for the shortcut.
    QVERIFY(showActive(list));
    // Bottom left corner of the button in screen coordinates, taken before the click. The popup
    // must open with its top left corner exactly there, also when it is called by shortcut from
    // the grid.
    const QPoint under = list.AddTB->mapToGlobal(QPoint(0, list.AddTB->height()));

    if (byShortcut) {
        list.DBG->setFocus();
        QTest::keyClick(list.DBG, Qt::Key_Insert, Qt::ControlModifier);
    } else {
        QTest::mouseClick(list.AddTB, Qt::LeftButton);
    }

    // The popup may appear only after some events have been processed, so this polls until it is
    // visible or the time runs out.
    QTRY_VERIFY(list.AddPopupMenu->isVisible());
    QCOMPARE(list.AddPopupMenu->geometry().topLeft(), under);
    // An open popup would go on grabbing mouse and keyboard input, so it is closed before the
    // remaining checks.
    list.AddPopupMenu->close();
    QCOMPARE(errors.messages, QStringList{});
    QVERIFY(!fx.dm().ReceptionDocumentZQ->Active()); // the menu only offers; nothing opened yet
}

// ---------------------------------------------------------------- filters

void TestViewer::filtersShowTheDaysDocuments_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("expected");

    // A document is listed when its arrival or its departure falls within the period. For 14 to 20
    // December that takes in 1, leaving on Monday at 00:00:00, and 5, arriving on Sunday at
    // 23:59:59. It leaves out 4, with both dates outside, 6, one second too late, and 7, one
    // second too early.
    const QStringList week = {"A 8", "R 1", "R 2", "R 3", "R 5"};
    QTest::newRow("this week on a Wednesday: Monday to Sunday")
        << "ThisWeekAction" << at("2026-12-16 12:00:00") << week;
    QTest::newRow("this week on a Monday at midnight starts that day")
        << "ThisWeekAction" << at("2026-12-14 00:00:00") << week;
    QTest::newRow("this week on a Sunday's last second ends that day")
        << "ThisWeekAction" << at("2026-12-20 23:59:59") << week;
    // The week is 7 to 13 December: 4 arrives on the 10th, 7 on the 11th and 1 in the last second
    // of the 13th. A week counted from Sunday would give another list.
    QTest::newRow("this week on the Sunday before: the week that ends then")
        << "ThisWeekAction" << at("2026-12-13 08:00:00") << QStringList{"A 4", "R 1", "R 7"};
    // The week is 21 to 27 December: 5 leaves on the 22nd, 6 arrives at its first midnight and 4
    // leaves on the 25th.
    QTest::newRow("this week on the next Monday")
        << "ThisWeekAction" << at("2026-12-21 09:00:00") << QStringList{"A 4", "A 6", "R 5"};
    // Document 2 arrives at 00:00:00 and 3 leaves at 23:59:59, so both ends of the day are
    // included. The two rows after this one move the clock to those same ends and must give the
    // same list.
    QTest::newRow("today on a Wednesday: from its midnight to its last second")
        << "TodayAction" << at("2026-12-16 12:00:00") << QStringList{"R 2", "R 3"};
    QTest::newRow("today at 00:00:00") << "TodayAction" << at("2026-12-16 00:00:00") << QStringList{"R 2", "R 3"};
    QTest::newRow("today at 23:59:59") << "TodayAction" << at("2026-12-16 23:59:59") << QStringList{"R 2", "R 3"};
    QTest::newRow("today on a Monday: a departure at midnight")
        << "TodayAction" << at("2026-12-14 10:00:00") << QStringList{"R 1"};
    QTest::newRow("today on a Sunday: an arrival at its last second")
        << "TodayAction" << at("2026-12-20 10:00:00") << QStringList{"R 5"};
    // On the 19th document 4 has been in since the 10th and stays until the 25th, but it neither
    // arrives nor leaves that day, so the list is open and empty.
    QTest::newRow("today inside a long stay shows not the stay")
        << "TodayAction" << at("2026-12-19 10:00:00") << QStringList{};
}

void TestViewer::filtersShowTheDaysDocuments()
{
    QFETCH(QString, action);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, expected);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    ErrorCollector errors;
    TReceptionViewerForm list;
    // Set before the trigger, because the action works out its period from the current time.
    ClockScope clock(now);

    list.ActionList->ActionByName(action).trigger();

    // Checked first, so a failed query shows up as its message and not merely as a wrong list.
    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(listed(fx.dm()), expected);
}

void TestViewer::filterReplacesASearchAndOpensTheListOnce()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TZQuery &q = *dm.ReceptionDocumentZQ;
    // a search ran before
    q.SetSQL(dm.ReceptionChangeSQLCondition(QStringLiteral("rd.number = '4'")));
    // The list is now open on document 4 alone. That document has no date on 17 December, so it
    // must vanish when the day filter replaces the search.
    DB_VERIFY(q.Open());
    TReceptionViewerForm list;
    ClockScope clock(at("2026-12-17 09:30:00"));
    QVERIFY(showActive(list));
    list.DBG->setFocus();
    QList<TDataSetState> states;
    // Connected after the first opening, so only the filter's own changes are recorded. One
    // Inactive followed by one Browse means a single close and reopen; a second reload would add
    // another pair.
    connect(dm.ReceptionDocumentDS, &TDataSource::stateChanged, this, [&] { states << q.State(); });

    QTest::keyClick(list.DBG, Qt::Key_D, Qt::ControlModifier);

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(listed(dm), QStringList{"A 8"});
    // The old condition must be gone from the query text itself, not just have no effect on this
    // day's result.
    QVERIFY2(!q.SQL().contains(QStringLiteral("rd.number = '4'")), qPrintable(q.SQL()));
    QCOMPARE(states, (QList<TDataSetState>{TDataSetState::Inactive, TDataSetState::Browse}));
}

// ---------------------------------------------------------------- add, edit, delete

void TestViewer::addOpensTheEditorOnANewRow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("openBefore");
    QTest::newRow("Rezervacija on a list never filtered") << "ReservationAdd" << "R" << false;
    // With openBefore false the dataset is still closed when the action runs, so adding has to
    // open it by itself.
    QTest::newRow("Smeštaj on a list never filtered") << "AccommodationAdd" << "A" << false;
    QTest::newRow("Rezervacija on an open list") << "ReservationAdd" << "R" << true;
}

void TestViewer::addOpensTheEditorOnANewRow()
{
    QFETCH(QString, action);
    QFETCH(QString, type);
    QFETCH(bool, openBefore);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    SeamScope seam;
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TReceptionViewerForm list;
    const QDateTime now = at("2026-12-16 12:34:56");
    ClockScope clock(now);
    // The list is filtered before its rows are counted and before the forms are watched.
    if (openBefore)
        list.ThisWeekAction->trigger();
    // A closed list counts as 0. In that case the count after adding must also be 0 although the
    // database holds eight documents, so opening the dataset for a new row must not bring in the
    // stored ones.
    const int listedBefore = dm.ReceptionDocumentZQ->Active() ? dm.ReceptionDocumentZQ->RecordCount() : 0;
    OpenedForms forms(dm);

    list.ActionList->ActionByName(action).trigger();

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(forms.classes(), QStringList{"TReceptionDetailForm"});
    // Insert means that the row had not been posted while the editor was open. The hook rejected
    // the editor, so the last check expects no trace of the row.
    QCOMPARE(forms.seen[0].state, TDataSetState::Insert);
    QCOMPARE(forms.seen[0].type, type);
    QCOMPARE(forms.seen[0].arrival, now); // the data module's default, from the same clock
    QCOMPARE(forms.seen[0].user.toInt(), 7);
    QCOMPARE(dm.ReceptionDocumentZQ->RecordCount(), listedBefore); // the editor decides on the row
}

void TestViewer::nothingHappensOnAClosedOrEmptyList_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("forms");
    // Gives six cases: three ways to act, each on a closed and on an open but empty list.
    for (bool open : {false, true}) {
        const char *list = open ? "open empty list" : "closed list";
        QTest::addRow("double-click on a %s", list) << "double-click" << open << QStringList{};
        QTest::addRow("Izbriši on a %s", list) << "CustomDelete" << open << QStringList{};
        // Uredi asks only that the list be open; the editor decides what to do without a row.
        QTest::addRow("Uredi on a %s", list)
            << "CustomEdit" << open << (open ? QStringList{"TReceptionDetailForm"} : QStringList{});
    }
}

void TestViewer::nothingHappensOnAClosedOrEmptyList()
{
    QFETCH(QString, what);
    QFETCH(bool, open);
    QFETCH(QStringList, forms);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    SeamScope seam;
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TReceptionViewerForm list;
    ClockScope clock(at("2026-12-19 10:00:00")); // a Saturday with neither arrival nor departure
    if (open) {
        list.TodayAction->trigger();
        QVERIFY(dm.ReceptionDocumentZQ->Active());
        // Being at the beginning and at the end at once means that the dataset has no rows.
        QVERIFY(dm.ReceptionDocumentZQ->Bof() && dm.ReceptionDocumentZQ->Eof());
    }
    OpenedForms opened(dm);

    if (what == "double-click")
        list.DBGDblClick(); // a closed or empty grid has no cell to click on
    else
        list.ActionList->ActionByName(what).trigger();

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(opened.classes(), forms);
    // An action must not open a closed list on the way, nor close an open one.
    QCOMPARE(dm.ReceptionDocumentZQ->Active(), open);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 8);
}

void TestViewer::editAndDoubleClickOpenTheEditorOnTheRow()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    SeamScope seam;
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TReceptionViewerForm list;
    list.resize(900, 300);
    ClockScope clock(at("2026-12-16 12:00:00"));
    list.TodayAction->trigger();
    QVERIFY(showActive(list));
    OpenedForms opened(dm);
    TZQuery &q = *dm.ReceptionDocumentZQ;
    // On the 16th the list holds just documents 2 and 3. The cursor is put on 3, so the double
    // click on the other row later shows whether the mouse really moved it.
    QVERIFY(q.Locate(QStringLiteral("number"), QStringLiteral("3")));
    // RecNo counts from 1 and the grid's rows from 0. With two rows, 1 - row is the other one: if
    // 3 has RecNo 2, row is 1 and the double click goes to row 0.
    const int row = q.RecNo() - 1;

    list.DBG->setFocus();
    // The main Enter key sends Key_Return and the keypad one Key_Enter. The action's own shortcut
    // names only Key_Enter, so both keys are tried.
    QTest::keyClick(list.DBG, Qt::Key_Return, Qt::ControlModifier);
    // The editor was a modal window, so the list has to become active again before it can receive
    // the next key.
    QVERIFY(showActive(list)); // back from the editor
    list.DBG->setFocus();
    QTest::keyClick(list.DBG, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QVERIFY(showActive(list));
    const QRect cell = list.DBG->visualRect(list.DBG->model()->index(1 - row, 2));
    // a real double click: the first press moves to the row, the second arrives as a double click
    QTest::mouseClick(list.DBG->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.DBG->viewport(), Qt::LeftButton, {}, cell.center());

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(opened.classes(), (QStringList{"TReceptionDetailForm", "TReceptionDetailForm", "TReceptionDetailForm"}));
    QCOMPARE(opened.seen[0].number, QString("3")); // the current row, by Ctrl and either Enter
    QCOMPARE(opened.seen[1].number, QString("3"));
    QCOMPARE(opened.seen[2].number, QString("2")); // the row double-clicked
    QCOMPARE(opened.seen[0].state, TDataSetState::Browse);
    QCOMPARE(opened.seen[0].type, QString("R"));
}

void TestViewer::deleteAsksNamingTheDocument_data()
{
    QTest::addColumn<QString>("type"); // of the document deleted; the other type's 9 stays
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    // Both types have a document numbered 9, so the question must name the type as well as the
    // number, and the deletion must go by id.
    QTest::newRow("a stay, Ctrl+Del, Da") << "A" << "Ctrl+Del" << int(mrYes) << "Izbrisati smeštaj 9?";
    QTest::newRow("a stay, Ctrl+Del, Ne") << "A" << "Ctrl+Del" << int(mrNo) << "Izbrisati smeštaj 9?";
    QTest::newRow("a reservation, Izbriši, Da") << "R" << "button" << int(mrYes) << "Izbrisati rezervaciju 9?";
    QTest::newRow("a reservation, Izbriši, box closed") << "R" << "button" << int(mrCancel) << "Izbrisati rezervaciju 9?";
}

// One key no longer deletes a booking: the data module asks, naming it, and only Da deletes
// it with its rooms; anything else leaves the list, the row and the database as they were.
void TestViewer::deleteAsksNamingTheDocument()
{
    QFETCH(QString, type);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QString, question);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    // The two documents share this room and have one item row each, which makes it visible if
    // deleting one also takes the other's item.
    const qint64 room = fx.addRoom("101");
    const qint64 reservation = fx.addDocument("R", "9", at("2026-12-16 15:00:00"), at("2026-12-17 10:00:00"), {room});
    const qint64 stay = fx.addDocument("A", "9", at("2026-12-16 16:00:00"), at("2026-12-17 10:00:00"), {room});
    const qint64 gone = type == "A" ? stay : reservation;
    const qint64 kept = type == "A" ? reservation : stay;
    SeamScope seam;
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TReceptionViewerForm list;
    ClockScope clock(at("2026-12-16 12:00:00"));
    list.TodayAction->trigger();
    // Listing moves the cursor to the end, so the row to delete is located only after this. It is
    // located by id, because the number 9 would fit two rows.
    const QStringList before = listed(dm);
    QVERIFY(dm.ReceptionDocumentZQ->Locate(QStringLiteral("receptiondocumentid"), gone));
    QVERIFY(showActive(list));
    list.DBG->setFocus();
    OpenedForms opened(dm);
    // Must follow OpenedForms, whose constructor sets the answer to mrNo.
    TDialogSeam::SetMessageAnswer(answer);

    if (how == "Ctrl+Del")
        QTest::keyClick(list.DBG, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::mouseClick(list.ActionTB->widgetForAction(list.CustomDelete), Qt::LeftButton);

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(opened.classes(), QStringList{});
    // Exactly one question is expected, and checking the count first makes it valid to take the
    // first message below.
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    const TMessageRequest asked = TDialogSeam::Messages().first();
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.type, mtConfirmation);
    QCOMPARE(asked.buttons, TMsgDlgButtons(mbYes | mbNo));
    // With No as the default, pressing Enter at the question keeps the document.
    QCOMPARE(asked.defaultButton, int(mbNo));
    const bool deleted = answer == mrYes;
    QCOMPARE(dm.ReceptionDocumentZQ->State(), TDataSetState::Browse);
    // Checked before listed() is called again, since that would move the cursor off the row.
    if (!deleted)
        QCOMPARE(dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(), qint32(gone)); // still on it
    QCOMPARE(listed(dm).size(), before.size() - (deleted ? 1 : 0));
    // Eight documents from addWeek and the two numbered 9 make 10, or 9 after a deletion.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), deleted ? 9 : 10);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument WHERE receptiondocumentid = ?", {gone}).toInt(), deleted ? 0 : 1);
    // The item row must go together with its document, while the item of the other document 9
    // stays, as the last check shows.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {gone}).toInt(), deleted ? 0 : 1);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocumentitem WHERE receptiondocumentid = ?", {kept}).toInt(), 1);
}

void TestViewer::editorIsFreedWhenItCloses()
{
    ONCE_WITHOUT_DATABASE();
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    SeamScope seam;
    ErrorCollector errors;
    TReceptionViewerForm list;
    ClockScope clock(at("2026-12-16 12:00:00"));
    list.TodayAction->trigger();
    OpenedForms opened(fx.dm());

    // Three rounds, so that forms left behind as children of the list would pile up and be found
    // below.
    for (int i = 0; i < 3; ++i)
        list.CustomEdit->trigger();

    QCOMPARE(opened.seen.size(), 3);
    QCOMPARE(list.findChildren<TReceptionDetailForm *>(), QList<TReceptionDetailForm *>{});
    QCOMPARE(errors.messages, QStringList{});
}

void TestViewer::failuresReachTheClerkAndLeaveNoHalfRow_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message"); // empty: the database's own
    QTest::newRow("Rezervacija without the Security module")
        << "no security" << "ReservationAdd" << QString::fromUtf8("Modul \"Bezbednost\" nije učitan.");
    QTest::newRow("Smeštaj on a lost connection") << "disconnected" << "AccommodationAdd" << QString();
    QTest::newRow("Danas on a lost connection") << "disconnected" << "TodayAction" << QString();
    QTest::newRow("Ove nedelje on a lost connection") << "disconnected" << "ThisWeekAction" << QString();
}

void TestViewer::failuresReachTheClerkAndLeaveNoHalfRow()
{
    QFETCH(QString, failure);
    QFETCH(QString, action);
    QFETCH(QString, message);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    addWeek(fx);
    SeamScope seam;
    ErrorCollector errors;
    TReceptionDM &dm = fx.dm();
    TReceptionViewerForm list;
    ClockScope clock(at("2026-12-16 12:00:00"));
    // The failure is brought about only now, after the form has been built on a working
    // connection, so it hits the action and not the setup.
    if (failure == "no security")
        fx.console->modules.clear();
    else
        db->Disconnect();
    OpenedForms opened(dm);

    list.ActionList->ActionByName(action).trigger();

    // One failure must give one message, not a second one from a later step that went on
    // regardless.
    QCOMPARE(errors.messages.size(), 1);
    // The database's own wording differs between backends, so for a lost connection only the
    // number of messages is checked.
    if (!message.isEmpty())
        QCOMPARE(errors.messages[0], message);
    QCOMPARE(opened.classes(), QStringList{}); // no editor on a row that is not there
    QVERIFY(!dm.ReceptionDocumentZQ->Editing());
    // After a disconnect the database cannot be queried, so these counts are taken only in the
    // other case. They show that the begun row is neither left in the list nor stored.
    if (failure == "no security") {
        QCOMPARE(dm.ReceptionDocumentZQ->RecordCount(), 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM receptiondocument").toInt(), 8);
    }
}

// ---------------------------------------------------------------- the type icon

void TestViewer::typeIconIsCentredAcrossTheFirstColumn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("image"); // -1: none
    QTest::addColumn<int>("offset");
    // The offset is (width - 16) / 2 for an icon 16 pixels wide, so width 30 gives 7.
    QTest::newRow("A, width 30: 7 right of the cell's left") << "A" << 30 << 5 << 7;
    QTest::newRow("R, width 30") << "R" << 30 << 6 << 7;
    QTest::newRow("R, width 31: truncated") << "R" << 31 << 6 << 7;
    QTest::newRow("A, width 16: flush") << "A" << 16 << 5 << 0;
    // (13 - 16) / 2 is -1.5, which C++ integer division cuts to -1; rounding down would give -2.
    // Likewise width 1 gives -15 / 2 = -7 and not -8.
    QTest::newRow("A, width 13: left of the cell, toward zero") << "A" << 13 << 5 << -1;
    QTest::newRow("R, width 14") << "R" << 14 << 6 << -1;
    QTest::newRow("R, width 1: toward zero, not down") << "R" << 1 << 6 << -7;
    QTest::newRow("another type: nothing") << "X" << 30 << -1 << 0;
    QTest::newRow("no type: nothing") << "" << 30 << -1 << 0;
}

void TestViewer::typeIconIsCentredAcrossTheFirstColumn()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, image);
    QFETCH(int, offset);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    fx.addDocument(type, "1", at("2026-12-16 12:00:00"), at("2026-12-17 10:00:00"));
    ErrorCollector errors;
    TReceptionViewerForm list;
    // Both ends are the same midnight, yet the document arriving at noon that day must be found:
    // the period covers the whole of its last day.
    list.FilterByPeriod(at("2026-12-16 00:00:00"), at("2026-12-16 00:00:00"));
    QCOMPARE(fx.dm().ReceptionDocumentZQ->RecordCount(), 1);
    list.DBG->Column(0).SetWidth(width);
    QCOMPARE(list.DBG->columnWidth(0), width);

    // The cell starts at 20 to leave room on its left: at width 1 the icon begins at 20 - 7 = 13,
    // still inside the image.
    const QRect cell(20, 4, width, 20);
    QImage painted(64, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so both images are filled before they are compared.
    painted.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // comparison.
        QPainter p(&painted);
        list.DBGDrawColumnCell(p, cell, 0, list.DBG->Column(0));
        list.DBGDrawColumnCell(p, cell.translated(30, 0), 1, list.DBG->Column(1)); // other columns: nothing
    }
    QImage expected(painted.size(), painted.format());
    expected.fill(Qt::transparent);
    if (image >= 0) {
        QPainter p(&expected);
        // Draws the same pixmap at the expected place, flush with the top of the cell. The images
        // must then match pixel for pixel, which also catches painting outside the icon or for a
        // type without one.
        p.drawPixmap(cell.left() + offset, cell.top(), list.ImageList->Icon(image).pixmap(16, 16));
    }
    QCOMPARE(painted, expected);
    QCOMPARE(errors.messages, QStringList{});
}

void TestViewer::typeIconIsPaintedInTheRealGrid()
{
    ONCE_WITHOUT_DATABASE();
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // Rows 0, 2 and 4 have a type without an icon, row 1 is of type A and row 3 of type R, so each
    // icon row has plain neighbours.
    fx.addDocument("X", "1", at("2026-12-16 08:00:00"), at("2026-12-17 10:00:00"));
    fx.addDocument("A", "2", at("2026-12-16 09:00:00"), at("2026-12-17 10:00:00"));
    fx.addDocument("X", "3", at("2026-12-16 10:00:00"), at("2026-12-17 10:00:00"));
    fx.addDocument("R", "4", at("2026-12-16 11:00:00"), at("2026-12-17 10:00:00"));
    fx.addDocument("X", "5", at("2026-12-16 12:00:00"), at("2026-12-17 10:00:00"));
    ErrorCollector errors;
    TReceptionViewerForm list;
    list.resize(900, 300);
    list.FilterByPeriod(at("2026-12-16 00:00:00"), at("2026-12-16 00:00:00"));
    fx.dm().ReceptionDocumentZQ->Last(); // the highlighted row is none of those compared
    QVERIFY(showActive(list));
    // Lets pending events, such as layout and repaint requests, run before the grid is grabbed.
    QTest::qWait(0);

    const QImage grid = list.DBG->viewport()->grab().toImage();
    // Cuts the first cell of a row out of the picture. visualRect gives logical pixels while the
    // picture has device pixels, so the rectangle is scaled: at a ratio of 2 a cell 30 wide is 60
    // pixels across.
    auto cellOf = [&](int row) {
        const QRect r = list.DBG->visualRect(list.DBG->model()->index(row, 0));
        return grid.copy(QRect(r.topLeft() * grid.devicePixelRatio(), r.size() * grid.devicePixelRatio()));
    };
    // The cell of a row without an icon serves as the background, so grid lines and colours need
    // not be rebuilt by hand.
    const QImage blank = cellOf(0);
    QCOMPARE(cellOf(2), blank); // a type without an icon
    // Each pair is a grid row and its image index: row 1 is of type A with image 5, row 3 of type
    // R with image 6.
    for (const auto &[row, image] : {std::pair{1, 5}, std::pair{3, 6}}) {
        QImage expected = blank;
        {
            QPainter p(&expected);
            // With the default width of 30 the icon sits at (30 - 16) / 2 = 7, at the top of the
            // cell.
            p.drawPixmap(7, 0, list.ImageList->Icon(image).pixmap(16, 16));
        }
        QCOMPARE(cellOf(row), expected);
    }
    QCOMPARE(errors.messages, QStringList{});
}

// ---------------------------------------------------------------- the other forms

void TestViewer::entryPointsOpenTheirForms_data()
{
    // The form is given by class name and compared as text with what the hook recorded.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("form");
    QTest::newRow("Sobe") << "RoomAction" << "TReceptionRoomForm";
    QTest::newRow("Posetioci") << "VisitorAction" << "TReceptionVisitorForm";
    QTest::newRow("Opcije") << "ReceptionOptions" << "TOptionsForm";
    QTest::newRow("Raspored") << "ScheduleAction" << "TReceptionScheduleForm";
    QTest::newRow("Pregled dana") << "DayBoardAction" << "TReceptionDayBoardForm";
    QTest::newRow("Slobodne sobe") << "FreeRoomsAction" << "TReceptionFreeRoomsForm";
}

void TestViewer::entryPointsOpenTheirForms()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, action);
    QFETCH(QString, form);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    SeamScope seam;
    ErrorCollector errors;
    TReceptionViewerForm list;
    OpenedForms opened(fx.dm());

    list.ActionList->ActionByName(action).trigger();

    QCOMPARE(errors.messages, QStringList{});
    QCOMPARE(opened.classes(), QStringList{form});
    QVERIFY(!opened.seen[0].picker); // the catalogues open as catalogues
    // Looks for dialogs of any kind at any depth below the list, so a closed form still owned by
    // it would be found.
    QCOMPARE(list.findChildren<QDialog *>(), QList<QDialog *>{}); // and are gone once closed
}

void TestViewer::formClassIsTheEditorForEveryType_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("R") << "R";
    QTest::newRow("A") << "A";
    // An empty type must give the editor as well and not a null result.
    QTest::newRow("empty") << "";
}

void TestViewer::formClassIsTheEditorForEveryType()
{
    ONCE_WITHOUT_DATABASE();
    QFETCH(QString, type);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    QWidget owner;
    const TReceptionFormClass formClass = GetReceptionFormClass(type);
    QVERIFY(formClass);
    // The result is called like a function to create the form. The form belongs to owner, which
    // frees it at the end of the test, before the fixture and the database go.
    TCustomDetailForm *form = formClass(&owner);
    QVERIFY(qobject_cast<TReceptionDetailForm *>(form));
    QCOMPARE(form->parent(), &owner);
}

MORVANE_UI_TEST_MAIN(TestViewer)
#include "tst_viewer.moc"
