#include "ReceptionRoomUnit.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "GridSorter.h"
#include "ReceptionCatalogueShared.h"
#include "ReceptionDMUnit.h"
#include "ReceptionResourceString.h"
#include "ReceptionRoomAttributeUnit.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TReceptionRoomForm::TReceptionRoomForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReceptionRoomForm"));
    setWindowTitle(QStringLiteral("Sobe"));
    applyFormFont(this);

    TDataSource *source = ReceptionDM->ReceptionRoomDS;

    ReceptionRoomDBN = new TDBNavigator(this);
    ReceptionRoomDBN->setObjectName(QStringLiteral("ReceptionRoomDBN"));
    ReceptionRoomDBN->SetDataSource(source);

    ReceptionRoomDBG = new TDBGrid(this);
    ReceptionRoomDBG->setObjectName(QStringLiteral("ReceptionRoomDBG"));
    ReceptionRoomDBG->SetDataSource(source);
    ReceptionRoomDBG->SetShowTitles(true);
    ReceptionRoomDBG->SetShowIndicator(true);
    ReceptionRoomDBG->SetColumnResize(true);
    ReceptionRoomDBG->SetShowGridLines(true);
    ReceptionRoomDBG->SetTabMovesCells(true);
    ReceptionRoomDBG->SetCancelOnExit(true);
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
    OKButton = new QPushButton(QStringLiteral("&U redu"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setVisible(false); // GetRoom shows it
    CloseButton = new QPushButton(QStringLiteral("&Zatvori"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true); // Enter closes; Esc rejects, which closes the same way
    for (QPushButton *b : {AttributeButton, PriceButton, PrintButton, OKButton, CloseButton})
        b->setFixedSize(75, 25);

    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));

    // The navigator over the grid; the room's buttons right of the grid, level with its top.
    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(AttributeButton);
    side->addWidget(PriceButton);
    side->addWidget(PrintButton);
    side->addStretch(1);

    auto *bottom = new QHBoxLayout;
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
    layout->addLayout(bottom, 2, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    resize(760, 366);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    setTabOrder(ReceptionRoomDBN, ReceptionRoomDBG);
    setTabOrder(ReceptionRoomDBG, AttributeButton);
    setTabOrder(AttributeButton, PriceButton);
    setTabOrder(PriceButton, PrintButton);
    setTabOrder(PrintButton, OKButton);
    setTabOrder(OKButton, CloseButton);
    ReceptionRoomDBG->setFocus(); // the active control once the form shows

    GuardedConnect(AttributeButton, &QPushButton::clicked, this, &TReceptionRoomForm::AttributeButtonClick);
    GuardedConnect(PriceButton, &QPushButton::clicked, this, &TReceptionRoomForm::PriceButtonClick);
    GuardedConnect(PrintButton, &QPushButton::clicked, this, &TReceptionRoomForm::PrintButtonClick);
    GuardedConnect(OKButton, &QPushButton::clicked, this, &TReceptionRoomForm::OKButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &TReceptionRoomForm::CloseButtonClick);
    ReceptionRoomDBG->OnDblClick = Guarded([this] { ReceptionRoomDBGDblClick(); });
    ApplicationEvents->OnMessage = Guarded([this](TMessage &msg, bool &handled) { ApplicationEventsMessage(msg, handled); });
    Guard([this] { FormCreate(); });
}

TReceptionRoomForm::~TReceptionRoomForm()
{
    // The filter sees the events of the form's own teardown; by then this is no longer a form.
    delete ApplicationEvents;
}

void TReceptionRoomForm::FormCreate()
{
    FSelected = false;
    // Never closed here: an open dataset keeps its row, so a picker opens on the room shown last.
    if (!ReceptionDM->ReceptionRoomZQ->Active())
        ReceptionDM->ReceptionRoomZQ->Open();
    GridSorter.AddGrid(ReceptionRoomDBG);
}

void TReceptionRoomForm::done(int result)
{
    Guard([this] { FormClose(); });
    QDialog::done(result);
}

void TReceptionRoomForm::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TReceptionRoomForm::OKButtonClick()
{
    if (ReceptionDM->ReceptionRoomZQ->RecordCount() == 0)
        return;
    FSelected = true;
    accept();
}

void TReceptionRoomForm::CloseButtonClick()
{
    reject();
}

void TReceptionRoomForm::AttributeButtonClick()
{
    // Attributes hang on a stored room's key: a room still being typed is posted first (a
    // refusal stops here, with the room kept as typed), an untouched new one dropped.
    ReceptionDM->ReceptionRoomZQ->CheckBrowseMode();
    if (ReceptionDM->ReceptionRoomZQ->RecordCount() == 0)
        return;
    ShowModal(new TReceptionRoomAttributeForm);
}

void TReceptionRoomForm::PriceButtonClick()
{
}

void TReceptionRoomForm::PrintButtonClick()
{
    PrintGridSequence(ReceptionRoomDBG, QString::fromUtf8(_ROOM_TITLE));
}

void TReceptionRoomForm::ReceptionRoomDBGDblClick()
{
    // Not isVisible(): that is false for every child until the form itself shows.
    if (OKButton->isVisibleTo(this))
        OKButtonClick();
    else
        AttributeButtonClick();
}

void TReceptionRoomForm::ApplicationEventsMessage(TMessage &msg, bool &handled)
{
    WheelToArrow(msg, handled);
}

bool GetRoom(qint32 &roomKey, QString &roomNumber)
{
    auto *form = new TReceptionRoomForm;
    form->OKButton->setVisible(true);
    form->CloseButton->setText(QString::fromUtf8(_CMN_CAPTION_CANCEL));
    bool selected = false;
    // Read as the form closes: it is freed once the modal loop ends.
    ShowModal(form, [&](QDialog &) {
        if (!form->FSelected)
            return;
        TReceptionDM &dm = *ReceptionDM;
        const qint32 key = dm.ReceptionRoomZQreceptionroomid->AsInteger();
        const QString number = dm.ReceptionRoomZQnumber->AsString();
        roomKey = key;
        roomNumber = number;
        selected = true;
    });
    return selected;
}
