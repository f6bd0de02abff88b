/*
 * Builds a dialog that lists the rooms free in a period and then either starts a reservation for
 * the chosen one or hands its key and number back. Request() turns the edits into a
 * TFreeRoomRequest; FindButtonClick checks it, opens the query with it and keeps it in FShown.
 * ReserveButtonClick works from FShown and the grid's current row, so it depends on a finished
 * search and not on later typing. PickFreeRoom wraps the same dialog in picker mode, where the
 * caller reads the result after the dialog has closed and then frees it.
 */
#include "documents/ReceptionFreeRoomsUnit.h"

#include "CommonFunctions.h"
#include "Clock.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "MErrors.h"
#include "TDBGrid.h"
#include "TDataSource.h"
#include "TField.h"
#include "TZQuery.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionDetailUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kMomentFormat = QStringLiteral("dd.MM.yyyy HH:mm");

// dd.MM.yyyy hh:mm as shown (leading zeros optional), or yyyy-MM-dd hh:mm; null for anything else.
QDateTime typedMoment(const QString &value)
{
    // simplified() trims the ends and folds inner runs of blanks, so "  7.3.2030   9:05 " is
    // matched as "7.3.2030 9:05". The formats are tried in order and the first valid reading wins.
    const QString text = value.simplified();
    for (const QString &format : {QStringLiteral("d.M.yyyy H:mm"), QStringLiteral("d.M.yyyy. H:mm"), QStringLiteral("yyyy-MM-dd H:mm"),
                                  QStringLiteral("d.M.yyyy H:mm:ss")})
        if (const QDateTime t = QDateTime::fromString(text, format); t.isValid())
            return t;
    return {};
}

} // namespace

// Creates the widgets first, then the layout, then the connections, and fills in the default
// period last. No search runs here: the grid stays empty until FindButtonClick or SetRequest is
// called.
TReceptionFreeRoomsForm::TReceptionFreeRoomsForm(QWidget *owner, bool picker) : QDialog(owner), FPicker(picker)
{
    setObjectName(QStringLiteral("ReceptionFreeRoomsForm"));
    setWindowTitle(QStringLiteral("Slobodne sobe"));
    applyFormFont(this);

    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto dots = [this](const char *name, const QString &accessible) {
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(21, 21);
        // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one
        // would take the Enter key. Turned off here and on the lower buttons, so Enter keeps
        // running FindButton.
        b->setAutoDefault(false);
        b->setAccessibleName(accessible);
        return b;
    };
    ArrivalLabel = label("ArrivalLabel", QStringLiteral("Dol&azak"));
    ArrivalEdit = new QLineEdit(this);
    ArrivalEdit->setObjectName(QStringLiteral("ArrivalEdit"));
    ArrivalButton = dots("ArrivalButton", QStringLiteral("Izaberi dolazak"));
    DepartureLabel = label("DepartureLabel", QStringLiteral("O&dlazak"));
    DepartureEdit = new QLineEdit(this);
    DepartureEdit->setObjectName(QStringLiteral("DepartureEdit"));
    DepartureButton = dots("DepartureButton", QStringLiteral("Izaberi odlazak"));
    for (QLineEdit *edit : {ArrivalEdit, DepartureEdit}) {
        edit->setFixedSize(121, 21);
        edit->setPlaceholderText(QStringLiteral("dd.mm.gggg ss:mm"));
    }
    TypeLabel = label("TypeLabel", QStringLiteral("&Vrsta"));
    TypeCombo = new QComboBox(this);
    TypeCombo->setObjectName(QStringLiteral("TypeCombo"));
    // The caption is for display, while the item data carries the type code that Request() reads
    // and SetRequest() looks up. The first entry is also the one SetRequest() falls back to.
    TypeCombo->addItem(GetReceptionCaption(QStringLiteral("R")), QStringLiteral("R"));
    TypeCombo->addItem(GetReceptionCaption(QStringLiteral("A")), QStringLiteral("A"));
    CapacityLabel = label("CapacityLabel", QStringLiteral("&Najmanje osoba"));
    CapacitySpin = new QSpinBox(this);
    CapacitySpin->setObjectName(QStringLiteral("CapacitySpin"));
    CapacitySpin->setRange(0, 99);
    // Qt shows this text in place of the number when the value equals the minimum, here 0.
    CapacitySpin->setSpecialValueText(QStringLiteral("bilo koliko"));
    AttributeLabel = label("AttributeLabel", QStringLiteral("A&tribut"));
    AttributeEdit = new QLineEdit(this);
    AttributeEdit->setObjectName(QStringLiteral("AttributeEdit"));
    AttributeEdit->setFixedWidth(140);
    ArrivalLabel->setBuddy(ArrivalEdit);
    DepartureLabel->setBuddy(DepartureEdit);
    TypeLabel->setBuddy(TypeCombo);
    CapacityLabel->setBuddy(CapacitySpin);
    AttributeLabel->setBuddy(AttributeEdit);
    ArrivalEdit->setAccessibleName(QStringLiteral("Dolazak"));
    DepartureEdit->setAccessibleName(QStringLiteral("Odlazak"));
    TypeCombo->setAccessibleName(QStringLiteral("Vrsta"));
    CapacitySpin->setAccessibleName(QStringLiteral("Najmanje osoba"));
    AttributeEdit->setAccessibleName(QStringLiteral("Atribut"));
    FindButton = new QPushButton(QStringLiteral("T&raži"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setFixedSize(75, 25);
    FindButton->setDefault(true);

    FreeRoomsZQ = new TZQuery(this);
    FreeRoomsZQ->setObjectName(QStringLiteral("FreeRoomsZQ"));
    FreeRoomsDS = new TDataSource(this, FreeRoomsZQ);
    FreeRoomsDBG = new TDBGrid(this);
    FreeRoomsDBG->setObjectName(QStringLiteral("FreeRoomsDBG"));
    FreeRoomsDBG->SetDataSource(FreeRoomsDS);
    FreeRoomsDBG->SetReadOnly(true);
    FreeRoomsDBG->SetShowTitles(true);
    FreeRoomsDBG->SetShowIndicator(true);
    FreeRoomsDBG->SetColumnResize(true);
    FreeRoomsDBG->AddColumn(QStringLiteral("number"), 80, QStringLiteral("Broj"));
    FreeRoomsDBG->AddColumn(QStringLiteral("floor"), 50, QStringLiteral("Sprat"));
    FreeRoomsDBG->AddColumn(QStringLiteral("description"), 220, QStringLiteral("Opis"));
    FreeRoomsDBG->AddColumn(QStringLiteral("defaultcapacity"), 90, QStringLiteral("Kapacitet"));
    FreeRoomsDBG->AddColumn(QStringLiteral("maxcapacity"), 90, QStringLiteral("Najviše"));
    // A double click bypasses ReserveButton and its enabled state, which is why ReserveButtonClick
    // checks that state itself.
    FreeRoomsDBG->OnDblClick = Guarded([this] { ReserveButtonClick(); });
    CountLabel = label("CountLabel", QString());

    ReserveButton = new QPushButton(FPicker ? QStringLiteral("&Izaberi") : QStringLiteral("Re&zerviši"), this);
    ReserveButton->setObjectName(QStringLiteral("ReserveButton"));
    ReserveButton->setMinimumSize(75, 25);
    ReserveButton->setAutoDefault(false);
    CloseButton = new QPushButton(FPicker ? QStringLiteral("&Otkaži") : QStringLiteral("&Zatvori"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(75, 25);
    CloseButton->setAutoDefault(false);

    auto *top = new QGridLayout;
    top->setHorizontalSpacing(4);
    top->setVerticalSpacing(2);
    int column = 0;
    // Puts a label in row 0 and its editor, with an optional button glued to it, in row 1 of the
    // same column. column is captured by reference and moves on with each call: after the five
    // fields it is 5, FindButton takes column 5, and the empty column 6 gets the stretch, so spare
    // width gathers at the right.
    const auto field = [&](QLabel *l, QWidget *w, QPushButton *b) {
        top->addWidget(l, 0, column);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(w);
        if (b)
            row->addWidget(b);
        top->addLayout(row, 1, column);
        ++column;
    };
    field(ArrivalLabel, ArrivalEdit, ArrivalButton);
    field(DepartureLabel, DepartureEdit, DepartureButton);
    field(TypeLabel, TypeCombo, nullptr);
    field(CapacityLabel, CapacitySpin, nullptr);
    field(AttributeLabel, AttributeEdit, nullptr);
    top->addWidget(FindButton, 1, column++, Qt::AlignBottom);
    top->setColumnStretch(column, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CountLabel);
    bottom->addStretch(1);
    bottom->addWidget(ReserveButton);
    bottom->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(FreeRoomsDBG, 1);
    layout->addLayout(bottom);
    resize(720, 400);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    GuardedConnect(FindButton, &QPushButton::clicked, this, &TReceptionFreeRoomsForm::FindButtonClick);
    GuardedConnect(ArrivalButton, &QPushButton::clicked, this, &TReceptionFreeRoomsForm::ArrivalButtonClick);
    GuardedConnect(DepartureButton, &QPushButton::clicked, this, &TReceptionFreeRoomsForm::DepartureButtonClick);
    GuardedConnect(ReserveButton, &QPushButton::clicked, this, &TReceptionFreeRoomsForm::ReserveButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: the button depends on whether the query is open as well as on
    // whether it has rows.
    GuardedConnect(FreeRoomsDS, &TDataSource::activeChanged, this, &TReceptionFreeRoomsForm::UpdateButtons);
    GuardedConnect(FreeRoomsDS, &TDataSource::dataSetChanged, this, &TReceptionFreeRoomsForm::UpdateButtons);
    // Tonight by default: from now until tomorrow at 10:00.
    const QDateTime now = Now();
    ArrivalEdit->setText(now.toString(kMomentFormat));
    // Adding the day to the date carries over month ends: opened at 22:15 on the 31st, the dialog
    // proposes 10:00 on the 1st of the next month.
    DepartureEdit->setText(QDateTime(now.date().addDays(1), QTime(10, 0)).toString(kMomentFormat));
    // No list has been opened yet, so ReserveButton starts out disabled.
    UpdateButtons();
    ArrivalEdit->setFocus();
}

TReceptionFreeRoomsForm::~TReceptionFreeRoomsForm() = default;

// Outside picker mode the dialog frees itself when it closes. A picker must outlive its closing,
// because PickFreeRoom still reads PickedRoom() and PickedNumber() from it.
void TReceptionFreeRoomsForm::done(int result)
{
    if (!FPicker)
        setAttribute(Qt::WA_DeleteOnClose);
    // The attribute has to be set before this call, since closing happens inside it.
    QDialog::done(result);
}

// Replaces only the two dates. Type, capacity and attribute come from the edits and the document
// key from FShown, so they survive the change.
void TReceptionFreeRoomsForm::SetPeriod(const QDateTime &arrival, const QDateTime &departure)
{
    TFreeRoomRequest request = Request();
    request.Arrival = arrival;
    request.Departure = departure;
    SetRequest(request);
}

void TReceptionFreeRoomsForm::SetRequest(const TFreeRoomRequest &request)
{
    ArrivalEdit->setText(request.Arrival.toString(kMomentFormat));
    DepartureEdit->setText(request.Departure.toString(kMomentFormat));
    // findData() gives -1 for a code that is not in the list; std::max turns that into 0, the
    // first entry.
    TypeCombo->setCurrentIndex(std::max(0, TypeCombo->findData(request.DocumentType)));
    CapacitySpin->setValue(request.MinimumCapacity);
    AttributeEdit->setText(request.Attribute);
    // The document key has no edit of its own, so it travels in FShown. It must be stored before
    // the search, because Request() reads it back from there.
    FShown.DocumentKey = request.DocumentKey;
    Guard([this] { FindButtonClick(); });
}

// Text that typedMoment() can't read becomes a null QDateTime here and raises nothing;
// FindButtonClick passes the result to CheckFreeRoomRequest before it touches the query.
TFreeRoomRequest TReceptionFreeRoomsForm::Request() const
{
    TFreeRoomRequest request;
    request.Arrival = typedMoment(ArrivalEdit->text());
    request.Departure = typedMoment(DepartureEdit->text());
    request.DocumentType = TypeCombo->currentData().toString();
    request.MinimumCapacity = CapacitySpin->value();
    request.Attribute = AttributeEdit->text();
    request.DocumentKey = FShown.DocumentKey;
    return request;
}

void TReceptionFreeRoomsForm::FindButtonClick()
{
    const TFreeRoomRequest request = Request();
    // A refused period keeps the edits as typed and the grid as it was.
    CheckFreeRoomRequest(request);
    // Rewrites the accepted dates in the display format, so "7.3.2030 9:05" becomes "07.03.2030
    // 09:05".
    ArrivalEdit->setText(request.Arrival.toString(kMomentFormat));
    DepartureEdit->setText(request.Departure.toString(kMomentFormat));
    OpenFreeRooms(*FreeRoomsZQ, *ReceptionDM->ZConnection(), request);
    // Recorded only after the query has opened, so a request that was refused or failed never
    // becomes the period a reservation is made for.
    FShown = request;
    CountLabel->setText(QStringLiteral("Slobodnih soba: %1").arg(FreeRoomsZQ->RecordCount()));
    UpdateButtons();
}

// Offers the typed moment, or a null one when the text is unreadable, as the starting value. If
// GetDateTime returns false the text stays as it was. The grid doesn't follow the new date until
// the next search.
void TReceptionFreeRoomsForm::pick(QLineEdit *edit)
{
    QDateTime value = typedMoment(edit->text());
    if (!GetDateTime(value))
        return;
    edit->setText(value.toString(kMomentFormat));
}

void TReceptionFreeRoomsForm::ArrivalButtonClick()
{
    pick(ArrivalEdit);
}

void TReceptionFreeRoomsForm::DepartureButtonClick()
{
    pick(DepartureEdit);
}

void TReceptionFreeRoomsForm::UpdateButtons()
{
    ReserveButton->setEnabled(FreeRoomsZQ->Active() && !FreeRoomsZQ->IsEmpty());
}

void TReceptionFreeRoomsForm::ReserveButtonClick()
{
    // Brings the enabled state up to date before it is used as the test for a row to act on.
    UpdateButtons();
    if (!ReserveButton->isEnabled())
        return;
    // Key and number are copied out of the current row now, because the search at the end of this
    // method reopens the query.
    const qint32 key = FreeRoomsZQ->FieldByName(QStringLiteral("receptionroomid")).AsInteger();
    const QString number = FreeRoomsZQ->FieldByName(QStringLiteral("number")).AsString();
    if (FPicker) {
        FPickedKey = key;
        FPickedNumber = number;
        // Closes the dialog as accepted; the picked values must be set before this, as
        // PickFreeRoom reads them once the modal loop has ended.
        accept();
        return;
    }
    // The period the list was found for, not what the edits hold since.
    const TFreeRoomRequest shown = FShown;
    NewReservationForRoom(this, key, number, shown.Arrival, shown.Departure);
    SetRequest(shown); // the same period again: the room is taken now, when the reservation was stored
}

// roomKey and roomNumber are written only when a room was chosen; on false they keep the caller's
// values.
bool PickFreeRoom(QWidget *owner, const TFreeRoomRequest &request, qint32 &roomKey, QString &roomNumber)
{
    auto *finder = new TReceptionFreeRoomsForm(owner, true);
    const QPointer<TReceptionFreeRoomsForm> guard(finder);
    // Frees the finder on each way out, including an exception. The QPointer turns null if the
    // finder was destroyed earlier, and deleting null does nothing.
    const auto free = qScopeGuard([&guard] { delete guard.data(); });
    // Searches before the dialog is shown, so it opens with its list already filled.
    finder->SetRequest(request);
    if (ShowModal(finder) != mrOk)
        return false;
    roomKey = finder->PickedRoom();
    roomNumber = finder->PickedNumber();
    return true;
}
