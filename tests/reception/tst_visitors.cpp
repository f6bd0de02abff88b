// The guest register as the front desk uses it, on SQLite and MariaDB: the quick search moves
// the grid to the first matching guest of the rows already read, keys and buttons of the form,
// the visitor picker's result, printing, and the register staying open between forms.

#include "CommonStrings.h"
#include "GridSorter.h"
#include "ReceptionFixture.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TDBGrid.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QWheelEvent>
#include <QtTest>

namespace {

// The register the search runs over, in the order the database returns it.
struct Guest {
    const char *first;
    const char *last;
    // QVariant rather than text, because the register holds two kinds of missing code: Petar's
    // QVariant() is stored as SQL NULL, Jana's "" as an empty string. The search cases treat the
    // two separately.
    QVariant code;
};
// Order and spelling both carry the tests. Three first names begin with "pe" in different letter
// case, so only their position decides which one a search finds. Đ/d and Š/s pairs tell a real
// letter match from one that drops the accents. Adding, moving or renaming a guest shifts the
// expected names, the row numbers and the record counts below.
const Guest kGuests[] = {
    {"Zoran", "Marković", "0101"}, {"Ana", "Šobić", "1505"},   {"Petar", "Anić", QVariant()},
    {"pera", "Jovanović", "2002"},  {"PEĐA", "Antić", "2002"},  {"Jana", "Kos", ""},
    {"Đorđe", "Soković", "3003"},  {"Mila", "Kos", "7007"},
};
// The first and last names must stay equal to the first and last entries of kGuests. The last one
// also marks "nobody found" in the quick search table, so no case there may search for Mila
// successfully.
const QString kFirstGuest = QStringLiteral("Zoran Marković");
const QString kLastGuest = QStringLiteral("Mila Kos");
const QString kNotFound = QStringLiteral("Nijedan posetilac ne odgovara pretrazi.");

// Returns the new row's id, which the picker tests compare with the key they get back. Leaving out
// the code stores NULL. Columns not named here, birthdate among them, are left to the table's
// defaults.
qint64 addGuest(ReceptionFixture &fx, const QString &first, const QString &last, const QVariant &code = {})
{
    fx.db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname, personalcode) VALUES (?, ?, ?)"),
               {first, last, code});
    return fx.db.lastInsertId();
}

void addRegister(ReceptionFixture &fx)
{
    for (const Guest &g : kGuests)
        addGuest(fx, QString::fromUtf8(g.first), QString::fromUtf8(g.last), g.code);
}

// A started data module with no error box and no scripted answers left behind.
struct Desk {
    // Members are destroyed in reverse order and only after the destructor body has run, so the
    // deferred deletes sent there still find the data module, the error collector and the seam in
    // place.
    ReceptionFixture fx;
    ErrorCollector errors;
    SeamScope seam;

    // The register is added in the body, when fx is ready to take statements. Pass false to start
    // without guests, as the tests do that need their own rows or none.
    explicit Desk(TZConnection &db, bool withRegister = true) : fx(db)
    {
        if (withRegister)
            addRegister(fx);
    }
    // Forms closed during the test are gone before the data module is.
    ~Desk() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Goes through the global ReceptionDM, so it may be called only while a Desk is alive.
TDataSet &visitors()
{
    return *ReceptionDM->ReceptionVisitorZQ;
}

// Reads the dataset's current row, not the grid's, and joins both names with one space, untrimmed.
// A null or empty name would still leave the space.
QString currentGuest()
{
    return ReceptionDM->ReceptionVisitorZQfirstname->AsString() + QLatin1Char(' ')
         + ReceptionDM->ReceptionVisitorZQlastname->AsString();
}

// The point is in viewport coordinates, which is why the mouse events below go to grid->viewport()
// and not to the grid. The row counts from 0, whereas RecNo counts from 1: row 3 is record 4.
QPoint cellCenter(TDBGrid *grid, int row)
{
    return grid->visualRect(grid->Model()->index(row, 0)).center();
}

// The plain click comes first, as with a real mouse, so the row is already current when the
// double-click arrives. The last release ends the second press.
void doubleClickRow(TDBGrid *grid, int row)
{
    const QPoint at = cellCenter(grid, row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

// A form the test shows and drives itself; gone at the end of the test whatever happened.
struct OpenForm {
    // A QPointer turns null if the form is deleted during the test, and deleting null does
    // nothing, so the destructor cannot delete it twice. Declare it after the Desk, so that the
    // form goes before the data module.
    QPointer<TReceptionVisitorForm> form = new TReceptionVisitorForm;
    ~OpenForm() { delete form; }
    TReceptionVisitorForm *operator->() const { return form; }
};

// What a modal hook saw of the form before it closed it.
struct Seen {
    bool pickerMode = false;
    QString closeCaption;
    bool openAfterOK = false;
    bool openAfterDoubleClick = false;
    bool editingAfterDoubleClick = false;
    int recNo = 0;
    // Turns null when the form is deleted, which is how the tests prove that a closed form does
    // not linger.
    QPointer<QDialog> form;
};

} // namespace

// Each test opens the database, builds a Desk and then drives the form in one of two ways:
// directly through OpenForm, or inside a modal run, where the hook set beforehand plays the user
// and has to close the dialog for the call to return. Error boxes are collected in the Desk, and
// nearly every test ends by checking that there were none.
class TestVisitors : public QObject {
    Q_OBJECT
private slots:
    // Qt Test treats this as the global data table: every test function runs once for each
    // backend, and one with its own _data function runs all its rows on each backend.
    void initTestCase_data() { TestDatabase::addBackends(); }

    void quickSearch_data();
    void quickSearch();
    void searchKeepsToTheRowsAndOrderAlreadyShown();
    void failingSearchGivesTheCursorAndGridBack();
    void enterSearches_data();
    void enterSearches();
    void formLayout();
    void wheelMovesTheGridByOneRow();

    void pickerAccepts_data();
    void pickerAccepts();
    void pickerAfterASearchThatFindsNobody_data();
    void pickerAfterASearchThatFindsNobody();
    void pickerCancels_data();
    void pickerCancels();
    void pickerOnAnEmptyRegister();
    void catalogueDoubleClickDoesNothing();
    void refusedDateThenClose_data();
    void refusedDateThenClose();
    void registerStaysOpenOnItsRow();
    void printsTheRegister();
};

// Every case starts on the last guest. A text matches the beginning of its column whatever the
// letter case, all three texts must match the same row, and the first such row wins. kLastGuest as
// the expected name means that nobody matched.
void TestVisitors::quickSearch_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("found");

    QTest::newRow("first name pe") << "pe" << "" << "" << "Petar Anić";
    QTest::newRow("first name PE") << "PE" << "" << "" << "Petar Anić";
    QTest::newRow("first name pE") << "pE" << "" << "" << "Petar Anić";
    QTest::newRow("peđ finds PEĐA") << "peđ" << "" << "" << "PEĐA Antić";
    QTest::newRow("đo finds Đorđe") << "đo" << "" << "" << "Đorđe Soković";
    // A database collation that ignores accents would find Đorđe here.
    QTest::newRow("do is not đo") << "do" << "" << "" << kLastGuest;
    QTest::newRow("last name šo") << "" << "šo" << "" << "Ana Šobić";
    QTest::newRow("last name ŠO") << "" << "ŠO" << "" << "Ana Šobić";
    // Ana Šobić stands in row 2 and Đorđe Soković in row 7, so treating š as s would stop too
    // early, at Ana.
    QTest::newRow("so is not šo") << "" << "so" << "" << "Đorđe Soković";
    QTest::newRow("whole values") << "Ana" << "Šobić" << "1505" << "Ana Šobić";
    QTest::newRow("longer than the name") << "Anaa" << "" << "" << kLastGuest;

    // Percent signs are not wildcards. If "%an" meant "contains an", Zoran in row 1 would be found
    // before Ana in row 2.
    QTest::newRow("%an is an") << "%an" << "" << "" << "Ana Šobić";
    QTest::newRow("%%%an is an") << "%%%an" << "" << "" << "Ana Šobić";
    // What follows a percent sign inside the text does not count: the search is for "an", although
    // no first name has "ic" after it.
    QTest::newRow("an%ic is an") << "an%ic" << "" << "" << "Ana Šobić";
    QTest::newRow("last name %an%") << "" << "%an%" << "" << "Petar Anić";
    // A text of percent signs alone counts as empty, so only the last name decides here, and in
    // the next case nothing does and the first row matches.
    QTest::newRow("%% restricts nothing") << "%%" << "jov" << "" << "pera Jovanović";
    QTest::newRow("only percent signs") << "%%" << "%" << "%%%" << kFirstGuest;

    QTest::newRow("all empty") << "" << "" << "" << kFirstGuest;
    QTest::newRow("no match: the guest shown stays") << "xyz" << "" << "" << kLastGuest;
    // Petar Anić is the first "pe" but fails on the last name, so the search has to go on to the
    // next row and not give up at the first half match.
    QTest::newRow("first and last name together") << "pe" << "j" << "" << "pera Jovanović";
    QTest::newRow("personal code") << "" << "" << "20" << "pera Jovanović";
    // Each text rules out someone: Petar Anić fits both names but has no code, pera Jovanović has
    // the code but not the last name. That leaves PEĐA in row 5.
    QTest::newRow("all three") << "p" << "an" << "2002" << "PEĐA Antić";
    // Jana's code is an empty string and Petar's in the next case is NULL. A condition built as a
    // plain comparison would lose Petar, since NULL compares as neither equal nor unequal.
    QTest::newRow("empty text matches an empty code") << "jan" << "" << "" << "Jana Kos";
    QTest::newRow("empty text matches a missing code") << "pet" << "" << "" << "Petar Anić";
    QTest::newRow("a code never matches a missing one") << "pet" << "" << "1" << kLastGuest;
}

void TestVisitors::quickSearch()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, code);
    QFETCH(QString, found);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    OpenForm form;
    visitors().Last(); // away from the first guest, so that a move back to it shows
    // The search that finds nobody shows a message box, so its answer is scripted before the
    // click.
    TDialogSeam::SetMessageAnswer(mrOk);
    form->FirstNameE->setText(first);
    form->LastNameE->setText(last);
    form->PersonalCodeE->setText(code);
    // While the search moves the cursor: the hourglass shows and the grid is not repainted.
    QList<int> cursorWhileMoving;
    bool gridHeldBack = true;
    // AfterScroll runs on each cursor move, so it sees the state in the middle of the search. The
    // value -1 records that no override cursor was set, and a single bad move is enough to fail
    // either check.
    visitors().AfterScroll = [&](TDataSet &d) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        cursorWhileMoving << (cursor ? int(cursor->shape()) : -1);
        gridHeldBack = gridHeldBack && d.ControlsDisabled();
    };

    form->SearchButton->click();

    // Without this the next two checks would pass on a search that never moved the cursor. It
    // holds for the cases without a match too: they have to walk the rows and come back.
    QVERIFY(!cursorWhileMoving.isEmpty());
    QCOMPARE(cursorWhileMoving, QList<int>(cursorWhileMoving.size(), int(Qt::WaitCursor)));
    QVERIFY(gridHeldBack);
    QCOMPARE(currentGuest(), found);
    // The full count shows that the search moves within the rows and does not filter them.
    QCOMPARE(visitors().RecordCount(), int(std::size(kGuests)));
    QCOMPARE(form->FirstNameE->text(), first);
    QCOMPARE(form->LastNameE->text(), last);
    QCOMPARE(form->PersonalCodeE->text(), code);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!visitors().ControlsDisabled());
    // The grid must have caught up with the dataset after being held back. Its rows count from 0
    // and RecNo from 1.
    QCOMPARE(form->ReceptionVisitorDBG->currentIndex().row(), visitors().RecNo() - 1);
    QCOMPARE(desk.errors.messages, QStringList());
    // Finding nobody is said, once the grid is back and the hourglass gone; anything else is quiet.
    const QList<TMessageRequest> told = TDialogSeam::Messages();
    if (found == kLastGuest) {
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, kNotFound);
        QCOMPARE(told[0].type, mtInformation);
        QCOMPARE(told[0].buttons, TMsgDlgButtons(mbOK));
    } else {
        QCOMPARE(told.size(), 0);
    }
}

void TestVisitors::searchKeepsToTheRowsAndOrderAlreadyShown()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    OpenForm form;
    // Descending by last name puts Jovanović before Antić and Anić, so "pe" must now find pera,
    // where the stored order gives Petar. A search that asked the database in its own order would
    // show up here.
    visitors().SetSortedFields(QStringLiteral("lastname DESC"));
    // Stored after the register was read: a search that re-reads it would find her.
    addGuest(desk.fx, QStringLiteral("Neda"), QStringLiteral("Zec"));
    visitors().First();
    const QString top = currentGuest();

    form->FirstNameE->setText(QStringLiteral("pe"));
    form->SearchButton->click();
    QCOMPARE(currentGuest(), QStringLiteral("pera Jovanović")); // before Petar Anić in this order

    TDialogSeam::SetMessageAnswer(mrOk);
    form->FirstNameE->setText(QStringLiteral("ned"));
    // Neda is in the table but not among the rows read. One message in total also shows that the
    // earlier, successful search said nothing.
    form->SearchButton->click();
    QCOMPARE(currentGuest(), QStringLiteral("pera Jovanović")); // nobody found: where it was
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    visitors().First();
    QCOMPARE(currentGuest(), top);
    QCOMPARE(visitors().RecordCount(), int(std::size(kGuests)));
    QCOMPARE(visitors().SortedFields(), QStringLiteral("lastname DESC"));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::failingSearchGivesTheCursorAndGridBack()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    OpenForm form;
    // Closing the dataset behind the form's back makes the search fail. Exactly one error may be
    // reported, and the hourglass and the disabled controls must be undone on the way out, or the
    // desk would be left with a frozen grid.
    visitors().Close();
    form->FirstNameE->setText(QStringLiteral("pe"));

    form->SearchButton->click();

    QCOMPARE(desk.errors.messages.size(), 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!visitors().ControlsDisabled());
}

// The expected guests stand in rows 3, 4 and 2, never in the first, so a search that did not run
// cannot pass. The texts are plain ASCII because keyClicks sends Latin-1 characters.
void TestVisitors::enterSearches_data()
{
    QTest::addColumn<QString>("typedIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    QTest::newRow("Ime") << "FirstNameE" << "pe" << "Petar Anić";
    QTest::newRow("Prezime") << "LastNameE" << "jo" << "pera Jovanović";
    QTest::newRow("Lični broj") << "PersonalCodeE" << "15" << "Ana Šobić";
}

void TestVisitors::enterSearches()
{
    QFETCH(QString, typedIn);
    QFETCH(QString, text);
    QFETCH(QString, found);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    QString afterEnter;
    bool openAfterEnter = false;
    QPointer<QDialog> shown;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        shown = dialog;
        auto *edit = dialog->findChild<QLineEdit *>(typedIn);
        edit->setFocus();
        QTest::keyClicks(edit, text);
        // Enter must run the search and leave the dialog open, so the state is taken before Esc
        // closes it.
        QTest::keyClick(edit, Qt::Key_Return);
        afterEnter = currentGuest();
        openAfterEnter = dialog->isVisible();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    const int result = ShowModal(new TReceptionVisitorForm);
    // Deferred deletes are not carried out by themselves outside an event loop, so they are sent
    // by hand. Only then can the QPointer show that the form is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(afterEnter, found);
    QVERIFY(openAfterEnter);
    QCOMPARE(result, int(mrCancel));
    QVERIFY(shown.isNull());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::formLayout()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    OpenForm form;
    // Focus widgets and Tab need an active window, hence showActive before anything else is
    // checked.
    QVERIFY(showActive(*form.form));

    QCOMPARE(form->windowTitle(), QStringLiteral("Posetioci"));
    QCOMPARE(form->size(), QSize(1016, 366));
    QCOMPARE(QApplication::focusWidget(), form->ReceptionVisitorDBG);
    QVERIFY(form->SearchButton->isDefault());
    QVERIFY(!form->CloseButton->isDefault());
    QVERIFY(!form->OKButton->isVisible());
    QCOMPARE(form->CloseButton->text(), QStringLiteral("&Zatvori"));
    QVERIFY(GridSorter.Contains(form->ReceptionVisitorDBG));

    const QStringList fields = {"firstname", "lastname", "organizationname", "address", "zip", "city", "personalcode",
                                "description", "fax", "phone", "email", "birthdate", "birthcity", "birthcountry",
                                "citizenship", "traveldocumenttype", "traveldocumentnumber", "traveldocumentdate",
                                "approvedstaydate", "rebatepercent"};
    // Runs in step with the fields above, 20 entries each. The three date columns, birthdate,
    // traveldocumentdate and approvedstaydate, have -1. A column added to the grid needs an entry
    // in both lists at the same position.
    const QList<int> widths = {76, 76, 92, 100, 48, 48, 80, 100, 48, 48, 48, -1, 72, 76, 72, 100, 92, -1, -1, 56};
    TDBGrid *grid = form->ReceptionVisitorDBG;
    // Comes before the loop because a failure leaves the test, so a longer grid cannot index past
    // the end of the lists.
    QCOMPARE(grid->ColumnCount(), int(fields.size()));
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        QCOMPARE(grid->Column(i).FieldName(), fields[i]);
        QCOMPARE(grid->Column(i).Width(), widths[i]);
        QCOMPARE(grid->Model()->headerData(i, Qt::Horizontal).toString(),
                 visitors().FieldByName(fields[i]).DisplayLabel());
    }

    // Tab runs through the search row in the order it reads.
    form->FirstNameE->setFocus();
    for (QWidget *next : {static_cast<QWidget *>(form->LastNameE), static_cast<QWidget *>(form->PersonalCodeE),
                          static_cast<QWidget *>(form->SearchButton)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::wheelMovesTheGridByOneRow()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    OpenForm form;
    QVERIFY(showActive(*form.form));
    TDBGrid *grid = form->ReceptionVisitorDBG;
    visitors().First();
    // Sends the wheel event to the native window, so that Qt finds the widget under the point as
    // it does for a real wheel. It is marked spontaneous and passed to notify() directly, since
    // sendEvent would clear that mark. A delta of 120 is one notch, and a negative one turns down
    // the list.
    const auto notch = [&](int delta) {
        QWidget *window = form.form;
        const QPointF local = grid->viewport()->mapTo(window, QPointF(cellCenter(grid, 1)));
        QWheelEvent wheel(local, window->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(window->windowHandle(), &wheel);
    };

    notch(-120);
    QCOMPARE(visitors().RecNo(), 2);
    notch(-120);
    QCOMPARE(visitors().RecNo(), 3);
    notch(120);
    QCOMPARE(visitors().RecNo(), 2);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::pickerAccepts_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("Enter on the grid, not a search") << "enter";
}

void TestVisitors::pickerAccepts()
{
    QFETCH(QString, how);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection(), false);
    addGuest(desk.fx, QStringLiteral("Zoran"), QStringLiteral("Marković"));
    // Mila is in the middle, so neither the first nor the last row can be returned by luck. The
    // spaces around her names are deliberate: " Mila " plus a space plus "Kos " gives " Mila  Kos
    // ", which shows that the picker does not trim.
    const qint64 mila = addGuest(desk.fx, QStringLiteral(" Mila "), QStringLiteral("Kos "));
    addGuest(desk.fx, QStringLiteral("Ana"), QStringLiteral("Šobić"));
    Seen seen;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        seen.form = dialog;
        seen.pickerMode = form->OKButton->isVisible();
        seen.closeCaption = form->CloseButton->text();
        if (how == "double-click") {
            doubleClickRow(form->ReceptionVisitorDBG, 1);
        } else {
            QTest::mouseClick(form->ReceptionVisitorDBG->viewport(), Qt::LeftButton, {},
                              cellCenter(form->ReceptionVisitorDBG, 1));
            // The search button is the form's default button, so Enter on the grid has to be taken
            // as accepting the guest before it gets that far.
            if (how == "enter")
                QTest::keyClick(form->ReceptionVisitorDBG, Qt::Key_Return);
            else
                QTest::mouseClick(form->OKButton, Qt::LeftButton);
        }
    });
    qint32 key = -1;
    QString name;

    QVERIFY(GetVisitor(key, name));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(key, qint32(mila));
    QCOMPARE(name, QStringLiteral(" Mila  Kos "));
    QVERIFY(seen.pickerMode);
    QCOMPARE(seen.closeCaption, QString::fromUtf8(_CMN_CAPTION_CANCEL));
    QVERIFY(seen.form.isNull());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::pickerAfterASearchThatFindsNobody_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter on the grid") << "enter";
    QTest::newRow("U redu") << "ok";
}

// The clerk searches from the picker, finds nobody, and takes the guest still shown: the one
// the picker stood on, never the first of the register.
void TestVisitors::pickerAfterASearchThatFindsNobody()
{
    QFETCH(QString, how);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // The dataset is opened and placed on Jana, row 6, before the picker exists. Landing on the
    // first guest, at opening or after the failed search, would therefore be seen.
    visitors().Open();
    QVERIFY(visitors().Locate(QStringLiteral("firstname"), QStringLiteral("Jana")));
    const qint32 jana = ReceptionDM->ReceptionVisitorZQreceptionvisitorid->AsInteger();
    TDialogSeam::SetMessageAnswer(mrOk);
    QString shownAfterSearch;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        // The keys and focus changes below rely on the window being active. On failure this leaves
        // only the hook, not the test.
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->LastNameE->setFocus();
        QTest::keyClicks(form->LastNameE, QStringLiteral("Nepostojeci"));
        QTest::keyClick(form->LastNameE, Qt::Key_Return); // the search
        shownAfterSearch = currentGuest();
        if (how == "enter") {
            form->ReceptionVisitorDBG->setFocus();
            QTest::keyClick(form->ReceptionVisitorDBG, Qt::Key_Return);
        } else {
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        }
    });
    qint32 key = -1;
    QString name;

    QVERIFY(GetVisitor(key, name));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(shownAfterSearch, QStringLiteral("Jana Kos"));
    QCOMPARE(key, jana);
    QCOMPARE(name, QStringLiteral("Jana Kos"));
    QCOMPARE(TDialogSeam::Messages().size(), 1);
    QCOMPARE(TDialogSeam::Messages().first().text, kNotFound);
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::pickerCancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the grid") << "esc grid";
    QTest::newRow("Esc in an edit") << "esc edit";
    QTest::newRow("close box") << "box";
    QTest::newRow("Otkaži") << "cancel";
}

void TestVisitors::pickerCancels()
{
    QFETCH(QString, how);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    Seen seen;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        seen.form = dialog;
        // Another guest is chosen first, so the picker has a row it could wrongly hand over when
        // it is cancelled.
        QTest::mouseClick(form->ReceptionVisitorDBG->viewport(), Qt::LeftButton, {},
                          cellCenter(form->ReceptionVisitorDBG, 2));
        if (how == "esc grid") {
            QTest::keyClick(form->ReceptionVisitorDBG, Qt::Key_Escape);
        } else if (how == "esc edit") {
            form->LastNameE->setFocus();
            QTest::keyClicks(form->LastNameE, QStringLiteral("kos"));
            QTest::keyClick(form->LastNameE, Qt::Key_Escape);
        } else if (how == "box") {
            clickCloseBox(dialog);
        } else {
            QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        }
    });
    // Recognisable start values: a cancelled picker must return false and leave both arguments
    // untouched.
    qint32 key = 4242;
    QString name = QStringLiteral("unchanged");

    QVERIFY(!GetVisitor(key, name));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(key, 4242);
    QCOMPARE(name, QStringLiteral("unchanged"));
    QVERIFY(seen.form.isNull());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::pickerOnAnEmptyRegister()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection(), false);
    Seen seen;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        // With no row to hand over, OK must leave the picker open. The Close button then ends the
        // modal run with a cancel.
        QTest::mouseClick(form->OKButton, Qt::LeftButton);
        seen.openAfterOK = dialog->isVisible();
        QTest::mouseClick(form->CloseButton, Qt::LeftButton);
    });
    qint32 key = 4242;
    QString name = QStringLiteral("unchanged");

    QVERIFY(!GetVisitor(key, name));

    QVERIFY(seen.openAfterOK);
    QCOMPARE(key, 4242);
    QCOMPARE(name, QStringLiteral("unchanged"));
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::catalogueDoubleClickDoesNothing()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    Seen seen;
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        seen.form = dialog;
        seen.pickerMode = form->OKButton->isVisible();
        seen.closeCaption = form->CloseButton->text();
        // The same gesture accepts a guest in the picker. In the catalogue it must neither close
        // the form nor start editing, so the dataset state and the cell editor are both checked.
        doubleClickRow(form->ReceptionVisitorDBG, 1);
        seen.openAfterDoubleClick = dialog->isVisible();
        seen.editingAfterDoubleClick = visitors().Editing() || form->ReceptionVisitorDBG->CellEditor();
        QTest::mouseClick(form->CloseButton, Qt::LeftButton);
    });

    QCOMPARE(ShowModal(new TReceptionVisitorForm), int(mrCancel));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!seen.pickerMode);
    QCOMPARE(seen.closeCaption, QStringLiteral("&Zatvori"));
    QVERIFY(seen.openAfterDoubleClick);
    QVERIFY(!seen.editingAfterDoubleClick);
    QVERIFY(seen.form.isNull());
    QCOMPARE(desk.errors.messages, QStringList());
}


// The first error always comes from Enter in the cell. Answering Yes tries to store the row again
// and adds the second, while No and Cancel add none. Only No lets the form close.
void TestVisitors::refusedDateThenClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("errors");
    QTest::newRow("No: the row is cancelled") << int(mrNo) << true << 1;
    QTest::newRow("Cancel: the text stays to be mended") << int(mrCancel) << false << 1;
    QTest::newRow("Yes: refused again, the text stays") << int(mrYes) << false << 2;
}

void TestVisitors::refusedDateThenClose()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, errors);
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Starting at -1 makes the counts fail if the hook stops before it reaches them.
    struct {
        int errorsAfterEnter = -1;
        int errorsAfterClose = -1;
        int questions = -1;
        bool openAfterClose = false;
        QString editorText;
    } seen;
    TDialogSeam::SetMessageAnswer(answer);
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        QVERIFY(QTest::qWaitForWindowActive(form));
        TDBGrid *grid = form->ReceptionVisitorDBG;
        int birthdate = 0;
        // Finds the column by field name, so its position may change. The loop has no end check
        // and relies on the grid having a birthdate column.
        while (grid->Column(birthdate).FieldName() != "birthdate")
            ++birthdate;
        grid->setFocus();
        grid->setCurrentIndex(grid->Model()->index(1, birthdate));
        // February has no 30th, so the text is complete but cannot be a date. The focus widget is
        // asked for again at each key, because the first one opens the cell editor and the rest
        // have to go there.
        for (const QChar c : QStringLiteral("30.02.1990"))
            QTest::keyClick(form->focusWidget(), c.toLatin1());
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
        seen.errorsAfterEnter = desk.errors.messages.size();
        QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        seen.errorsAfterClose = desk.errors.messages.size();
        // Everything is recorded before the clean-up below, which may ask a second question.
        seen.questions = TDialogSeam::Messages().size();
        seen.openAfterClose = form->isVisible();
        if (auto *line = qobject_cast<QLineEdit *>(grid->CellEditor()))
            seen.editorText = line->text();
        // After Cancel or Yes the form is still open and ShowModal would not return. Answering No
        // drops the row and lets the close box work.
        if (form->isVisible()) {
            TDialogSeam::SetMessageAnswer(mrNo);
            clickCloseBox(form);
        }
    });

    ShowModal(new TReceptionVisitorForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(seen.errorsAfterEnter, 1);
    QCOMPARE(seen.errorsAfterClose, errors);
    QCOMPARE(seen.questions, 1);
    QCOMPARE(seen.openAfterClose, !closed);
    if (!closed)
        QCOMPARE(seen.editorText, QStringLiteral("30.02.1990"));
    // Whatever the answer, no edit is left pending and nothing has reached the table: row 1 of the
    // grid is Ana Šobić, whose birth date was never set.
    QCOMPARE(visitors().State(), TDataSetState::Browse);
    QVERIFY(db->scalar("SELECT birthdate FROM receptionvisitor WHERE lastname = ?", {QStringLiteral("Šobić")}).isNull());
}

void TestVisitors::registerStaysOpenOnItsRow()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Shows that it is the form that opens the register, so finding it active afterwards means the
    // closed form left it open.
    QVERIFY(!visitors().Active());
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        auto *form = static_cast<TReceptionVisitorForm *>(dialog);
        QTest::mouseClick(form->ReceptionVisitorDBG->viewport(), Qt::LeftButton, {},
                          cellCenter(form->ReceptionVisitorDBG, 3));
        QTest::mouseClick(form->CloseButton, Qt::LeftButton);
    });
    ShowModal(new TReceptionVisitorForm);
    QVERIFY(visitors().Active());
    QCOMPARE(visitors().RecNo(), 4);

    Seen seen;
    // Replaces the first hook. This one accepts at once without touching the grid, so the guest
    // returned can come only from the row left by the previous form: grid row 3, record 4, pera
    // Jovanović.
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        seen.recNo = visitors().RecNo();
        QTest::mouseClick(static_cast<TReceptionVisitorForm *>(dialog)->OKButton, Qt::LeftButton);
    });
    qint32 key = -1;
    QString name;
    QVERIFY(GetVisitor(key, name));

    QCOMPARE(seen.recNo, 4);
    QCOMPARE(name, QStringLiteral("pera Jovanović"));
    QVERIFY(visitors().Active());
    QCOMPARE(desk.errors.messages, QStringList());
}

void TestVisitors::printsTheRegister()
{
    OPEN_TEST_DATABASE(db);
    Desk desk(db.connection());
    // Stands in for a grid of another window. Printing must make the register's grid the active
    // one just for the run and then put this one back.
    TDBGrid documents; // the grid the console held before
    desk.fx.console->SetActiveGrid(&documents);
    OpenForm form;

    form->PrintButton->click();

    QCOMPARE(desk.fx.console->runs.size(), 1);
    QCOMPARE(desk.fx.console->runs[0].first, QString::fromUtf8(_CMN_PRINT_WIZ_NAME));
    QCOMPARE(desk.fx.console->runs[0].second, QStringLiteral("title:Posetioci"));
    QCOMPARE(desk.fx.console->gridDuringRun, QList<TDBGrid *>{form->ReceptionVisitorDBG});
    QCOMPARE(desk.fx.console->GetActiveGrid(), &documents);
    QCOMPARE(desk.errors.messages, QStringList());
}

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included at the end,
// after the class is complete.
MORVANE_UI_TEST_MAIN(TestVisitors)
#include "tst_visitors.moc"
