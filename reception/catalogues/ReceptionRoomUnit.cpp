/*
 * Shows the rooms in an editable grid, either as a catalogue or, through GetRoom, as a picker that
 * hands back a room's key and number. The current row of the shared ReceptionRoomZQ carries the
 * state: the attribute dialog reads its room from it, the free-room search moves it, and the
 * picker's result is read from it. A pick ends in the base class's OKButtonClick, which settles
 * the row and accepts; the base class also handles closing and freeing. The dataset stays open
 * afterwards, so its row outlives the form.
 */
#include "catalogues/ReceptionRoomUnit.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "GridSorter.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "catalogues/ReceptionRoomAttributeUnit.h"
#include "documents/ReceptionFreeRoomsUnit.h"
#include "TZQuery.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "UserRoles.h"
#include "snapin/ReceptionRegistration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The base constructor runs first and makes OKButton, CloseButton and the application-events
// filter, which the code below only places and connects. It also keeps a reference to the rooms
// query, so ReceptionDM has to exist before this form does.
TReceptionRoomForm::TReceptionRoomForm(QWidget *owner) : TReceptionCatalogueForm(owner, *ReceptionDM->ReceptionRoomZQ)
{
    setObjectName(QStringLiteral("ReceptionRoomForm"));
    setWindowTitle(QStringLiteral("Sobe"));

    TDataSource *source = ReceptionDM->ReceptionRoomDS;

    ReceptionRoomDBN = new TDBNavigator(this);
    ReceptionRoomDBN->setObjectName(QStringLiteral("ReceptionRoomDBN"));
    ReceptionRoomDBN->SetDataSource(source);
    ReceptionRoomDBN->SetButtonAllowed(nbDelete, CurrentUserMay(GlobalConsole.get(), TUserRole::Manager));

    ReceptionRoomDBG = NewCatalogueGrid(this, QStringLiteral("ReceptionRoomDBG"), source);
    ReceptionRoomDBG->AddColumn(QStringLiteral("floor"), 40);
    ReceptionRoomDBG->AddColumn(QStringLiteral("number"), 80);
    ReceptionRoomDBG->AddColumn(QStringLiteral("description"), 200);
    ReceptionRoomDBG->AddColumn(QStringLiteral("defaultcapacity"));
    ReceptionRoomDBG->AddColumn(QStringLiteral("maxcapacity"));
    ReceptionRoomDBG->AddColumn(QStringLiteral("roomsnumber"));

    AttributeButton = new QPushButton(QStringLiteral("&Atributi"), this);
    AttributeButton->setObjectName(QStringLiteral("AttributeButton"));
    PriceButton = new QPushButton(QStringLiteral("&Cene"), this);
    PriceButton->setObjectName(QStringLiteral("PriceButton"));
    PrintButton = new QPushButton(QStringLiteral("Š&tampaj"), this);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    FreeOnlyButton = new QPushButton(QStringLiteral("Samo &slobodne"), this);
    FreeOnlyButton->setObjectName(QStringLiteral("FreeOnlyButton"));
    FreeOnlyButton->setMinimumSize(75, 25);
    // An explicit hide keeps the button hidden when the form shows its children; GetRoom turns it
    // on before the form is shown.
    FreeOnlyButton->setVisible(false); // a picker's
    CloseButton->setDefault(true); // Enter closes; Esc rejects, which closes the same way
    // FreeOnlyButton is left out because it has a minimum size instead, which lets its longer
    // caption widen it past 75 pixels. The base class has already sized OK and Close.
    for (QPushButton *b : {AttributeButton, PriceButton, PrintButton})
        b->setFixedSize(75, 25);

    // The navigator over the grid; the room's buttons right of the grid, level with its top.
    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(AttributeButton);
    side->addWidget(PriceButton);
    side->addWidget(PrintButton);
    side->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(FreeOnlyButton);
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CloseButton);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    layout->addWidget(ReceptionRoomDBN, 0, 0, Qt::AlignLeft);
    layout->addWidget(ReceptionRoomDBG, 1, 0);
    layout->addLayout(side, 1, 1);
    // Spans both columns, so Close reaches the right edge beneath the side buttons.
    layout->addLayout(bottom, 2, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    resize(760, 366);
    // Centres on the form's own screen, unlike the attribute form, which uses the whole desktop.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    setTabOrder(ReceptionRoomDBN, ReceptionRoomDBG);
    setTabOrder(ReceptionRoomDBG, AttributeButton);
    setTabOrder(AttributeButton, PriceButton);
    setTabOrder(PriceButton, PrintButton);
    setTabOrder(PrintButton, FreeOnlyButton);
    setTabOrder(FreeOnlyButton, OKButton);
    setTabOrder(OKButton, CloseButton);
    ReceptionRoomDBG->setFocus(); // the active control once the form shows

    GuardedConnect(AttributeButton, &QPushButton::clicked, this, &TReceptionRoomForm::AttributeButtonClick);
    GuardedConnect(PriceButton, &QPushButton::clicked, this, &TReceptionRoomForm::PriceButtonClick);
    GuardedConnect(PrintButton, &QPushButton::clicked, this, &TReceptionRoomForm::PrintButtonClick);
    GuardedConnect(FreeOnlyButton, &QPushButton::clicked, this, &TReceptionRoomForm::FreeOnlyButtonClick);
    // Without this the base class has no grid: Enter would not pick, OK would not commit the cell
    // editor, and a close would skip the save question.
    SetCatalogueGrid(ReceptionRoomDBG);
    ReceptionRoomDBG->OnDblClick = Guarded([this] { ReceptionRoomDBGDblClick(); });
    Guard([this] { FormCreate(); });
}

void TReceptionRoomForm::FormCreate()
{
    FSelected = false;
    // Never closed here: an open dataset keeps its row, so a picker opens on the room shown last.
    if (!ReceptionDM->ReceptionRoomZQ->Active())
        ReceptionDM->ReceptionRoomZQ->Open();
    GridSorter.AddGrid(ReceptionRoomDBG, kRoomOrder);
}

void TReceptionRoomForm::AttributeButtonClick()
{
    // Attributes hang on a stored room's key: a room still being typed is posted first (a
    // refusal stops here, with the room kept as typed), an untouched new one dropped.
    ReceptionDM->ReceptionRoomZQ->CheckBrowseMode();
    // Counted after CheckBrowseMode, because dropping an untouched new row can leave no rooms at
    // all, and then there is no key for attributes to hang on.
    if (ReceptionDM->ReceptionRoomZQ->RecordCount() == 0)
        return;
    // No room is passed: the new form reads it from the current row of ReceptionRoomZQ, which is
    // why that row was settled first.
    ShowModal(new TReceptionRoomAttributeForm);
}

void TReceptionRoomForm::PriceButtonClick()
{
}

void TReceptionRoomForm::PrintButtonClick()
{
    PrintGridSequence(ReceptionRoomDBG, QString::fromUtf8(_ROOM_TITLE));
}

// The mode is asked at each double-click, not fixed in the constructor, because Pick shows
// OKButton only after the form has been built.
void TReceptionRoomForm::ReceptionRoomDBGDblClick()
{
    if (PickerMode())
        OKButtonClick();
    else
        AttributeButtonClick();
}

// Lets the user choose through PickFreeRoom, then moves the rooms dataset to that room and accepts
// it as if it had been picked in the grid.
void TReceptionRoomForm::FreeOnlyButtonClick()
{
    TReceptionDM &dm = *ReceptionDM;
    TFreeRoomRequest request;
    // The document's fields are read only while its dataset is open; otherwise the request goes
    // out with the defaults of TFreeRoomRequest.
    if (dm.ReceptionDocumentZQ->Active()) {
        request.DocumentType = dm.ReceptionDocumentZQreceptiondocumenttype->AsString();
        request.Arrival = dm.ReceptionDocumentZQarrivaldate->AsDateTime();
        request.Departure = dm.ReceptionDocumentZQdeparturedate->AsDateTime();
        request.DocumentKey = dm.ReceptionDocumentZQreceptiondocumentid->AsInteger();
    }
    qint32 key = 0;
    QString number;
    // With no room chosen, the picker stays open on the row it had.
    if (!PickFreeRoom(this, request, key, number))
        return;
    TZQuery &rooms = *dm.ReceptionRoomZQ;
    // A room still being typed is settled before Locate moves the dataset off its row.
    rooms.CheckBrowseMode();
    // Locate makes the chosen room the current row, the one OKButtonClick accepts and GetRoom then
    // reads. If the key is not found among the rooms, nothing is picked and the form stays open.
    if (rooms.Locate(QStringLiteral("receptionroomid"), key))
        OKButtonClick();
}

// Returns true with both outputs set when a room is accepted: a row with key 7 and number "12"
// gives roomKey 7 and roomNumber "12". On cancel it returns false and both keep the values the
// caller gave them.
bool GetRoom(qint32 &roomKey, QString &roomNumber)
{
    const TReceptionDM &dm = *ReceptionDM;
    // There is no delete here because closing frees the form; the pointer must not be used once
    // Pick has returned.
    auto *form = new TReceptionRoomForm;
    // Has to come before Pick, which returns only after the form has closed.
    form->FreeOnlyButton->setVisible(true);
    return TReceptionCatalogueForm::Pick(form, [&] {
        // Runs while the form is closing, when the dataset still stands on the accepted row.
        roomKey = dm.ReceptionRoomZQreceptionroomid->AsInteger();
        roomNumber = dm.ReceptionRoomZQnumber->AsString();
    });
}
