/*
 * Builds the dialog that edits the name/value attributes of a single room in a grid. The
 * constructor binds navigator and grid to a data source shared through ReceptionDM, then
 * FormCreate takes the room from the current row of the rooms dataset, so that dataset must stand
 * on the wanted room before the form is made. Closing by button or Esc goes through done, where
 * the grid can refuse; otherwise the dialog is marked for deletion and closed.
 */
#include "catalogues/ReceptionRoomAttributeUnit.h"

#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "GridSorter.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "data/ReceptionDMUnit.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "UserRoles.h"
#include "snapin/ReceptionRegistration.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

TReceptionRoomAttributeForm::TReceptionRoomAttributeForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReceptionRoomAttributeForm"));
    setWindowTitle(QStringLiteral("Soba")); // FormCreate appends the room's number
    applyFormFont(this);

    TDataSource *source = ReceptionDM->ReceptionRoomAttributeDS;

    ReceptionRoomAttributeDBN = new TDBNavigator(this);
    ReceptionRoomAttributeDBN->setObjectName(QStringLiteral("ReceptionRoomAttributeDBN"));
    ReceptionRoomAttributeDBN->SetDataSource(source);
    // Delete is allowed only when CurrentUserMay accepts the Manager role; the other navigator
    // buttons are not touched here.
    ReceptionRoomAttributeDBN->SetButtonAllowed(nbDelete, CurrentUserMay(GlobalConsole.get(), TUserRole::Manager));

    // FormCreate loops over the columns added here and uses their field names to fill the pick
    // lists, so they must exist before it runs.
    ReceptionRoomAttributeDBG = NewCatalogueGrid(this, QStringLiteral("ReceptionRoomAttributeDBG"), source);
    ReceptionRoomAttributeDBG->AddColumn(QStringLiteral("roomattribute"), 150);
    ReceptionRoomAttributeDBG->AddColumn(QStringLiteral("roomattributevalue"), 150);

    PrintButton = new QPushButton(QStringLiteral("Š&tampaj"), this);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    CloseButton = new QPushButton(QStringLiteral("&Zatvori"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true); // Enter closes; Esc rejects, which closes the same way
    for (QPushButton *b : {PrintButton, CloseButton})
        b->setFixedSize(75, 25);

    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    layout->addWidget(ReceptionRoomAttributeDBN, 0, 0, Qt::AlignLeft);
    // The grid spans rows 1 and 2 and only row 2 stretches, so a taller window grows the grid
    // while Print stays level with its top and Close stays in row 3.
    layout->addWidget(ReceptionRoomAttributeDBG, 1, 0, 2, 1);
    layout->addWidget(PrintButton, 1, 1, Qt::AlignTop);
    layout->addWidget(CloseButton, 3, 1, Qt::AlignBottom);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    resize(460, 266);
    // The middle of the whole desktop, across all screens.
    if (const QScreen *s = screen())
        move(s->availableVirtualGeometry().center() - rect().center());

    setTabOrder(ReceptionRoomAttributeDBN, ReceptionRoomAttributeDBG);
    setTabOrder(ReceptionRoomAttributeDBG, PrintButton);
    setTabOrder(PrintButton, CloseButton);
    ReceptionRoomAttributeDBG->setFocus(); // the active control once the form shows

    GuardedConnect(PrintButton, &QPushButton::clicked, this, &TReceptionRoomAttributeForm::PrintButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &TReceptionRoomAttributeForm::CloseButtonClick);
    ApplicationEvents->OnMessage = Guarded([this](TMessage &msg, bool &handled) { ApplicationEventsMessage(msg, handled); });
    Guard([this] { FormCreate(); });
}

// The filter is a child of the form and would otherwise be deleted by the QWidget base, after this
// class's part is gone. Deleting it here also takes it off the child list, so it is not freed
// twice.
TReceptionRoomAttributeForm::~TReceptionRoomAttributeForm()
{
    // The filter sees the events of the form's own teardown; by then this is no longer a form.
    delete ApplicationEvents;
}

void TReceptionRoomAttributeForm::FormCreate()
{
    TReceptionDM &dm = *ReceptionDM;
    // For a room numbered 12 the caption goes from "Soba" to "Soba 12"; PrintButtonClick later
    // passes this same text as the print title.
    setWindowTitle(windowTitle() + QLatin1Char(' ') + dm.ReceptionRoomZQnumber->AsString());

    TZQuery &attributes = *dm.ReceptionRoomAttributeZQ;
    attributes.DisableControls();
    // The grid comes back even when the reopening fails.
    struct Enable {
        TDataSet &dataSet;
        ~Enable() { dataSet.EnableControls(); }
    } enable{attributes};
    // The order matters: the room's key has to be in the parameter before Open runs the query, so
    // that the rows fetched are this room's.
    attributes.Close();
    attributes.ParamByName(QStringLiteral("idreceptionroom")).SetAsInteger(dm.ReceptionRoomZQreceptionroomid->AsInteger());
    attributes.Open();
    attributes.First();

    // No room condition: names and values stored for any room are offered in every room.
    for (int i = 0; i < ReceptionRoomAttributeDBG->ColumnCount(); ++i) {
        TDBGridColumn &column = ReceptionRoomAttributeDBG->Column(i);
        // This is a local copy, so the values gathered by GetFieldValues reach the grid only
        // through SetPickList below.
        QStringList values = column.PickList();
        dm.GetFieldValues(column.FieldName(), QStringLiteral("receptionroomattribute"), values, true, QString(), QString());
        column.SetPickList(values);
    }

    GridSorter.AddGrid(ReceptionRoomAttributeDBG);
}

void TReceptionRoomAttributeForm::done(int result)
{
    // Attributes still being typed ask the save question before the form goes.
    bool mayClose = false;
    // The flag starts false, so the form goes on to close only after CloseQuery has returned true.
    Guard([&] { mayClose = ReceptionRoomAttributeDBG->CloseQuery(); });
    if (!mayClose)
        return;
    // Runs only once the close is agreed, and before QDialog::done, which deletes the dialog if
    // WA_DeleteOnClose is set by then.
    Guard([this] { FormClose(); });
    QDialog::done(result);
}

void TReceptionRoomAttributeForm::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TReceptionRoomAttributeForm::CloseButtonClick()
{
    // QDialog::reject calls done, so the button asks the same save question as Esc.
    reject();
}

void TReceptionRoomAttributeForm::PrintButtonClick()
{
    PrintGridSequence(ReceptionRoomAttributeDBG, windowTitle());
}

void TReceptionRoomAttributeForm::ApplicationEventsMessage(TMessage &msg, bool &handled)
{
    WheelToArrow(msg, handled);
}
