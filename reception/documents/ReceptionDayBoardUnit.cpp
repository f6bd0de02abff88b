/*
 * Shows one day of the desk in three tabs (arrivals, in the hotel, departures) and lets the clerk
 * open, check in, check out and print from it or look for free rooms. The day shown, FDay, is the
 * shared state: SetDay stores it, RefreshLists refills three in-memory datasets through DayList,
 * and UpdateButtons then decides what the current row allows. Check-in and check-out store through
 * the data units, not through the datasets, and the lists are then read again, so the board
 * follows the database.
 */
#include "documents/ReceptionDayBoardUnit.h"

#include "Clock.h"
#include "CommonFunctions.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "Formatting.h"
#include "PrintNote.h"
#include "TClientDataSet.h"
#include "TDBGrid.h"
#include "TDataSource.h"
#include "TField.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionDayListUnit.h"
#include "documents/ReceptionDetailUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "snapin/ReceptionResourceString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The order is that of the tabs: the constructor adds them in it and CurrentList turns a tab index
// back into a list through it, so a change here moves both together.
const TDayList kLists[] = {TDayList::Arrivals, TDayList::InHouse, TDayList::Departures};

const char *listName(TDayList list)
{
    switch (list) {
    case TDayList::Arrivals:
        return "Dolasci";
    case TDayList::InHouse:
        return "U hotelu";
    case TDayList::Departures:
        return "Odlasci";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new list lacks its name.
    return "";
}

// The format follows Delphi's letters, where nn is minutes and mm the month, unlike the Qt formats
// (MM for the month) used for the day elsewhere here. Seconds are dropped: 14:07:35 reads 14:07.
QString moment(const QDateTime &value)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), value);
}

// The three lists share this one shape, so fill and the buttons can treat them alike. The widths
// of number, type and comment are those of the receptiondocument columns. The parent owns the
// dataset.
TClientDataSet *newRows(QObject *parent, const char *name)
{
    auto *rows = new TClientDataSet(parent);
    rows->setObjectName(QLatin1String(name));
    rows->AddField(QStringLiteral("receptiondocumentid"), TFieldKind::Integer);
    // Only the displayed text becomes a caption; the stored value stays the one-letter type, which
    // UpdateButtons compares with "R".
    rows->AddField(QStringLiteral("receptiondocumenttype"), TFieldKind::String, 1).SetDisplayLabel(QStringLiteral("Tip")).SetOnGetText(
        [](TField &field, QString &text, bool) { text = GetReceptionCaption(field.AsString()); });
    rows->AddField(QStringLiteral("number"), TFieldKind::String, 30).SetDisplayLabel(QStringLiteral("Broj"));
    rows->AddField(QStringLiteral("visitorname"), TFieldKind::String, 101).SetDisplayLabel(QStringLiteral("Posetilac"));
    rows->AddField(QStringLiteral("rooms"), TFieldKind::String, 255).SetDisplayLabel(QStringLiteral("Sobe"));
    rows->AddField(QStringLiteral("arrivaldate"), TFieldKind::DateTime).SetDisplayLabel(QStringLiteral("Datum dolaska"));
    rows->AddField(QStringLiteral("departuredate"), TFieldKind::DateTime).SetDisplayLabel(QStringLiteral("Datum odlaska"));
    rows->AddField(QStringLiteral("comment"), TFieldKind::String, 255).SetDisplayLabel(QStringLiteral("Komentar"));
    // Comes after the fields, since the dataset is built from them.
    rows->CreateDataSet();
    return rows;
}

// Columns name the fields of newRows and must change with them. The document key gets no column:
// the code reads it from the dataset through currentKey.
TDBGrid *newGrid(QWidget *parent, const char *name, TDataSource *source, bool withType)
{
    auto *grid = new TDBGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->SetShowTitles(true);
    grid->SetShowIndicator(true);
    grid->SetColumnResize(true);
    // Arrivals mix reservations and stays; only a reservation can be checked in.
    if (withType)
        grid->AddColumn(QStringLiteral("receptiondocumenttype"), 80);
    grid->AddColumn(QStringLiteral("number"), 80);
    grid->AddColumn(QStringLiteral("visitorname"), 130);
    grid->AddColumn(QStringLiteral("rooms"), 90);
    grid->AddColumn(QStringLiteral("arrivaldate"));
    grid->AddColumn(QStringLiteral("departuredate"));
    grid->AddColumn(QStringLiteral("comment"), 160);
    return grid;
}


} // namespace

// The tab's caption with its number of documents, as "Dolasci (3)"; a document with several rooms
// counts once.
QString DayListTitle(TDayList list, int count)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(listName(list))).arg(count);
}

QString DayListPrintTitle(TDayList list, const QDate &day)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(listName(list)), day.toString(QStringLiteral("dd.MM.yyyy")));
}

// Builds the widgets first, connects them next and loads the day last; the steps below depend on
// that order.
TReceptionDayBoardForm::TReceptionDayBoardForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReceptionDayBoardForm"));
    setWindowTitle(QStringLiteral("Pregled dana"));
    applyFormFont(this);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    DayLabel = new QLabel(QStringLiteral("&Dan"), this);
    DayLabel->setObjectName(QStringLiteral("DayLabel"));
    DayEdit = new QLineEdit(this);
    DayEdit->setObjectName(QStringLiteral("DayEdit"));
    DayEdit->setFixedSize(121, 21);
    DayEdit->setAccessibleName(QStringLiteral("Dan"));
    DayLabel->setBuddy(DayEdit);
    DayButton = new QPushButton(QStringLiteral("..."), this);
    DayButton->setObjectName(QStringLiteral("DayButton"));
    DayButton->setFixedSize(21, 21);
    DayButton->setAutoDefault(false);
    DayButton->setAccessibleName(QStringLiteral("Izaberi dan"));
    ShowButton = new QPushButton(QStringLiteral("&Prikaži"), this);
    ShowButton->setObjectName(QStringLiteral("ShowButton"));
    ShowButton->setFixedSize(75, 25);
    // Enter shows the typed day. The other buttons have autoDefault off, because in a QDialog a
    // focused auto-default button would take Enter over.
    ShowButton->setDefault(true);
    top->addWidget(DayLabel);
    top->addWidget(DayEdit);
    top->addWidget(DayButton);
    top->addSpacing(8);
    top->addWidget(ShowButton);
    top->addStretch(1);

    DayTabs = new QTabWidget(this);
    DayTabs->setObjectName(QStringLiteral("DayTabs"));
    ArrivalsCDS = newRows(this, "ArrivalsCDS");
    InHouseCDS = newRows(this, "InHouseCDS");
    DeparturesCDS = newRows(this, "DeparturesCDS");
    ArrivalsDS = new TDataSource(this, ArrivalsCDS);
    InHouseDS = new TDataSource(this, InHouseCDS);
    DeparturesDS = new TDataSource(this, DeparturesCDS);
    ArrivalsDBG = newGrid(DayTabs, "ArrivalsDBG", ArrivalsDS, true);
    InHouseDBG = newGrid(DayTabs, "InHouseDBG", InHouseDS, false);
    DeparturesDBG = newGrid(DayTabs, "DeparturesDBG", DeparturesDS, false);
    // Grid answers from the members set just above, so the grids must exist before this loop. The
    // counts start at 0 and get their real values from RefreshLists.
    for (TDayList list : kLists) {
        DayTabs->addTab(Grid(list), DayListTitle(list, 0));
        TDBGrid *grid = Grid(list);
        // The grid is captured by value: the handler outlives this turn of the loop.
        grid->OnDblClick = [this, grid] { Guard([&] { GridDblClick(grid); }); };
    }

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(75, 25);
        b->setAutoDefault(false);
        return b;
    };
    CheckInButton = button("CheckInButton", QStringLiteral("Prij&avi"));
    CheckOutButton = button("CheckOutButton", QStringLiteral("&Odjavi"));
    PrintButton = button("PrintButton", QStringLiteral("Š&tampaj"));
    FreeRoomsButton = button("FreeRoomsButton", QStringLiteral("&Slobodne sobe"));
    CloseButton = button("CloseButton", QStringLiteral("&Zatvori"));
    bottom->addWidget(CheckInButton);
    bottom->addWidget(CheckOutButton);
    bottom->addSpacing(12);
    bottom->addWidget(PrintButton);
    bottom->addWidget(FreeRoomsButton);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(DayTabs, 1);
    layout->addLayout(bottom);
    resize(760, 420);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    GuardedConnect(ShowButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::ShowButtonClick);
    GuardedConnect(DayButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::DayButtonClick);
    GuardedConnect(CheckInButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::CheckInButtonClick);
    GuardedConnect(CheckOutButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::CheckOutButtonClick);
    GuardedConnect(PrintButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::PrintButtonClick);
    GuardedConnect(FreeRoomsButton, &QPushButton::clicked, this, &TReceptionDayBoardForm::FreeRoomsButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only now: adding the first tab already emits currentChanged, and UpdateButtons
    // would then have used buttons not yet created.
    GuardedConnect(DayTabs, &QTabWidget::currentChanged, this, &TReceptionDayBoardForm::UpdateButtons);
    // The current row decides the buttons as much as the tab does, so moving in a list or
    // refilling it must evaluate them again.
    for (TDataSource *source : {ArrivalsDS, InHouseDS, DeparturesDS}) {
        GuardedConnect(source, &TDataSource::scrolled, this, &TReceptionDayBoardForm::UpdateButtons);
        GuardedConnect(source, &TDataSource::dataSetChanged, this, &TReceptionDayBoardForm::UpdateButtons);
    }
    // Gives FDay its first value and fills the lists, captions and buttons, so all of them must
    // exist by now.
    Guard([this] { SetDay(Today()); });
    ArrivalsDBG->setFocus();
}

// Accepting, rejecting and closing the window all end here. The attribute must be set before
// QDialog::done, which then schedules the deletion; whoever opened the board must not delete it as
// well or keep its pointer.
void TReceptionDayBoardForm::done(int result)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QDialog::done(result);
}

TDBGrid *TReceptionDayBoardForm::Grid(TDayList list) const
{
    switch (list) {
    case TDayList::Arrivals:
        return ArrivalsDBG;
    case TDayList::InHouse:
        return InHouseDBG;
    case TDayList::Departures:
        break;
    }
    return DeparturesDBG;
}

TDayList TReceptionDayBoardForm::CurrentList() const
{
    // A tab widget without a current tab answers -1, which becomes 0, the arrivals.
    return kLists[std::clamp(DayTabs->currentIndex(), 0, 2)];
}

// FDay is set before the refresh because fill reads it. Writing the text back also brings a typed
// day into the one form dd.MM.yyyy.
void TReceptionDayBoardForm::SetDay(const QDate &day)
{
    FDay = day;
    DayEdit->setText(day.toString(QStringLiteral("dd.MM.yyyy")));
    RefreshLists();
}

void TReceptionDayBoardForm::ShowButtonClick()
{
    const QDate day = TypedDay(DayEdit->text());
    // A text that is no date leaves FDay and the lists as they were.
    if (!day.isValid()) {
        MessageDlg(QString::fromUtf8(_SCHEDULE_DATE_ERR), mtError, mbOK);
        return;
    }
    SetDay(day);
}

void TReceptionDayBoardForm::DayButtonClick()
{
    // The picker opens on the typed day, even if not shown yet, and falls back to the day on the
    // board when the text is no date.
    QDate picked = TypedDay(DayEdit->text());
    if (!picked.isValid())
        picked = FDay;
    if (GetDate(picked))
        SetDay(picked);
}

// Replaces the rows of one list with those of FDay and keeps the clerk on the same document: its
// key is taken before the rows are emptied and looked up after.
void TReceptionDayBoardForm::fill(TClientDataSet &rows, TDayList list)
{
    const QVariant kept = rows.Active() && !rows.IsEmpty() ? rows.FieldByName(QStringLiteral("receptiondocumentid")).Value() : QVariant();
    rows.DisableControls();
    // The guard enables the controls again on every way out, also when DayList throws.
    const auto enable = qScopeGuard([&rows] { rows.EnableControls(); });
    rows.EmptyDataSet();
    for (const TDayRow &r : DayList(*ReceptionDM->ZConnection(), list, FDay)) {
        rows.Append();
        rows.FieldByName(QStringLiteral("receptiondocumentid")).SetValue(r.DocumentKey);
        rows.FieldByName(QStringLiteral("receptiondocumenttype")).SetValue(r.DocumentType);
        rows.FieldByName(QStringLiteral("number")).SetValue(r.Number);
        rows.FieldByName(QStringLiteral("visitorname")).SetValue(r.Visitor);
        rows.FieldByName(QStringLiteral("rooms")).SetValue(r.Rooms.join(QStringLiteral(", ")));
        rows.FieldByName(QStringLiteral("arrivaldate")).SetValue(r.Arrival);
        rows.FieldByName(QStringLiteral("departuredate")).SetValue(r.Departure);
        rows.FieldByName(QStringLiteral("comment")).SetValue(r.Comment);
        rows.Post();
    }
    // The first row is the place to start from when nothing was kept or the kept document has left
    // the list.
    rows.First();
    if (kept.isValid())
        rows.Locate(QStringLiteral("receptiondocumentid"), kept);
}

void TReceptionDayBoardForm::RefreshLists()
{
    int index = 0;
    for (TDayList list : kLists) {
        // The cast holds because the constructor puts a dataset from newRows behind each grid.
        auto &rows = *static_cast<TClientDataSet *>(Grid(list)->DataSource()->DataSet());
        fill(rows, list);
        DayTabs->setTabText(index++, DayListTitle(list, rows.RecordCount()));
    }
    UpdateButtons();
}

// Answers 0 for a list without rows, which callers take as no document.
qint32 TReceptionDayBoardForm::currentKey(TDBGrid *grid) const
{
    TDataSet *rows = grid->DataSource()->DataSet();
    if (!rows->Active() || rows->IsEmpty())
        return 0;
    return rows->FieldByName(QStringLiteral("receptiondocumentid")).AsInteger();
}

// The one place for the rules of check-in, check-out and printing. The check handlers call it
// again and then trust the button's state, so a rule changed here holds for them too.
void TReceptionDayBoardForm::UpdateButtons()
{
    const TDayList list = CurrentList();
    TDataSet *rows = Grid(list)->DataSource()->DataSet();
    const bool hasRow = rows->Active() && !rows->IsEmpty();
    CheckInButton->setEnabled(list == TDayList::Arrivals && hasRow &&
                              rows->FieldByName(QStringLiteral("receptiondocumenttype")).AsString() == QLatin1String("R"));
    // Leaving is now: only a stay in the hotel today can leave.
    CheckOutButton->setEnabled(list == TDayList::InHouse && hasRow && FDay == Today());
    PrintButton->setEnabled(hasRow);
}

void TReceptionDayBoardForm::GridDblClick(TDBGrid *grid)
{
    const qint32 key = currentKey(grid);
    if (key == 0)
        return;
    if (!EditReceptionDocument(this, key))
        MessageDlg(QString::fromUtf8(_DAY_DOCUMENT_GONE), mtWarning, mbOK);
    // Read again in either case: the document may have been changed in the editor or be gone.
    RefreshLists();
}

void TReceptionDayBoardForm::CheckInButtonClick()
{
    UpdateButtons(); // its rule first, also when code clicks it
    if (!CheckInButton->isEnabled())
        return;
    // Key and planned arrival are read before the question and the refresh, which replaces the
    // rows they come from.
    const qint32 key = currentKey(ArrivalsDBG);
    const QDateTime planned = ArrivalsCDS->FieldByName(QStringLiteral("arrivaldate")).AsDateTime();
    const QDateTime now = Now();
    QDateTime arrival = planned;
    if (ArrivalDiffers(planned, now)) {
        const int answer = MessageDlg(QString::fromUtf8(_DAY_EARLY_ARRIVAL_ASK).arg(moment(now), moment(planned)), mtConfirmation,
                                      mbYes | mbNo | mbCancel);
        if (answer == mrCancel)
            return;
        // Yes stores the present moment, No keeps the planned arrival, and Cancel has already left
        // with nothing stored.
        if (answer == mrYes)
            arrival = now;
    }
    const TBookingOutcome outcome = CheckInReservation(*ReceptionDM, key, arrival);
    // Before the outcome is looked at, so that a refusal is also shown over current lists, as the
    // message about a vanished document says.
    RefreshLists();
    if (!outcome) {
        const QString message = outcome.Message();
        // A failed outcome without a text of its own is reported as a document that no longer
        // exists.
        MessageDlg(message.isEmpty() ? QString::fromUtf8(_DAY_DOCUMENT_GONE) : message, mtWarning, mbOK);
        return;
    }
    DayTabs->setCurrentWidget(InHouseDBG);
    // The stay is a new document with its own key; the reservation's key would not find it.
    InHouseCDS->Locate(QStringLiteral("receptiondocumentid"), outcome.DocumentKey);
}

void TReceptionDayBoardForm::CheckOutButtonClick()
{
    // Matters for a board left open past midnight: FDay is then yesterday, the button goes off and
    // the click does nothing.
    UpdateButtons();
    if (!CheckOutButton->isEnabled())
        return;
    const qint32 key = currentKey(InHouseDBG);
    const QDateTime planned = InHouseCDS->FieldByName(QStringLiteral("departuredate")).AsDateTime();
    const QDateTime now = Now();
    // Only an early departure is written, and only after Yes. Otherwise the stored departure
    // stands and the board just turns to the departures.
    if (LeavesEarly(planned, now)) {
        if (MessageDlg(QString::fromUtf8(_DAY_EARLY_DEPARTURE_ASK).arg(moment(planned)), mtConfirmation, mbYes | mbNo, 0, mbNo) != mrYes)
            return;
        if (!CheckOutStay(*ReceptionDM->ZConnection(), key, now))
            MessageDlg(QString::fromUtf8(_DAY_DOCUMENT_GONE), mtWarning, mbOK);
    }
    RefreshLists();
    DayTabs->setCurrentWidget(DeparturesDBG);
    // Check-out changes the stay in place, so the key read before the refresh still finds it,
    // unlike after a check-in.
    DeparturesCDS->Locate(QStringLiteral("receptiondocumentid"), key);
}

void TReceptionDayBoardForm::PrintButtonClick()
{
    const TDayList list = CurrentList();
    TDBGrid *grid = Grid(list);
    SetPrintNote(*grid->DataSource()->DataSet(), QString());
    // The title takes FDay, not the edit's text, so it names the day of the printed rows even when
    // another day is typed but not shown.
    PrintGridSequence(grid, DayListPrintTitle(list, FDay));
}

void TReceptionDayBoardForm::FreeRoomsButtonClick()
{
    auto *finder = new TReceptionFreeRoomsForm(this);
    // From the day: a night from 14:00 to the next morning at 10:00.
    finder->SetPeriod(QDateTime(FDay, QTime(14, 0)), QDateTime(FDay.addDays(1), QTime(10, 0)));
    ShowModal(finder);
    // Documents may have changed while the finder was open, so the lists are read again.
    RefreshLists();
}
