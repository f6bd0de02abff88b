/*
 * Connects the module to the host: the snap-in builds a viewer and a navigator on its own console
 * and gives them out through queryInterface, while it serves the options page itself. The forms
 * are made later, in the InternalCreateFrame methods. Loading the viewer connects the shared data
 * module through the host's security module and then reads the options, which the options page
 * also relies on. ReceptionDM must exist before a snap-in is constructed.
 */
#include "snapin/ReceptionSnapin.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionNavigatorUnit.h"
#include "options/ReceptionOptionsTabUnit.h"
#include "UserRoles.h"
#include "snapin/ReceptionResourceString.h"
#include "documents/ReceptionViewerUnit.h"
#include "TZConnection.h"


TReceptionSnapin::TReceptionSnapin(std::shared_ptr<IConsole> console)
    : TCustomSnapin(std::move(console), ReceptionDM->ReceptionDocumentZQ)
{
    FImage = ReceptionDM->ImageList.value(0).copy();
    FName = QString::fromUtf8(_RECEPTION_MOD_NAME);
    FDescription = QString::fromUtf8(_RECEPTION_MOD_DESC);
    FSnapinType = 2023;
    // The parameter was moved from in the initialiser list, so the base's FConsole is used from
    // here on.
    FViewer = std::make_shared<TReceptionViewer>(FConsole);
    FNavigator = std::make_shared<TReceptionNavigator>(FConsole);
}

TReceptionSnapin::~TReceptionSnapin()
{
    FViewer.reset();
    FNavigator.reset();
}

bool TReceptionSnapin::Implements(const QUuid &iid) const
{
    return iid == IOptionsTab::IID || TCustomSnapin::Implements(iid);
}

std::shared_ptr<IInterface> TReceptionSnapin::queryInterface(const QUuid &iid)
{
    // Viewer and navigator are separate objects, so these two IIDs return the members and not this
    // snap-in.
    if (iid == IViewer::IID)
        return FViewer;
    if (iid == INavigable::IID)
        return FNavigator;
    return TCustomSnapin::queryInterface(iid);
}

QWidget *TReceptionSnapin::CreateFrame()
{
    OptionTab = new TReceptionOptionsTabFrame(nullptr);
    FViewer->Load(nullptr); // reads the options the page shows
    OptionTab->OptionsToControls();
    return OptionTab;
}

void TReceptionSnapin::DestroyFrame()
{
    // Clearing the pointer lets a later Update skip the page and makes a second call do nothing.
    delete OptionTab;
    OptionTab = nullptr;
}

bool TReceptionSnapin::CheckValues()
{
    if (CurrentUserMay(FConsole.get(), TUserRole::Manager))
        return true;
    MessageDlg(QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(TUserRole::Manager)), mtWarning, mbOK);
    return false;
}

void TReceptionSnapin::Update()
{
    // The role is demanded again before any control is copied, so this doesn't depend on
    // CheckValues having run.
    RequireRole(FConsole.get(), TUserRole::Manager);
    if (OptionTab)
        OptionTab->ControlsToOptions();
}

QString TReceptionSnapin::GetTabCaption()
{
    return QString::fromUtf8(_RECEPTION_MOD_NAME);
}

TReceptionViewer::TReceptionViewer(std::shared_ptr<IConsole> console) : TCustomViewer(std::move(console))
{
    FTag = 2023;
}

void TReceptionViewer::InternalCreateFrame()
{
    auto *frame = new TReceptionViewerForm(nullptr);
    FFrame = frame;
    FActionList = frame->ActionList;
}

void TReceptionViewer::Load(const std::shared_ptr<ISnapin> &)
{
    // An open connection ends the call before LoadOptions, so the options already in memory stay
    // as they are.
    TZConnection *connection = ReceptionDM->ZConnection();
    if (connection && connection->Connected())
        return;
    std::shared_ptr<IInterface> module;
    std::shared_ptr<ISecurityModule> security;
    if (FConsole && FConsole->FindModule(ISecurityModule::IID, module))
        security = Supports<ISecurityModule>(module);
    if (security) {
        // A connection the data module already has is kept; the security module's is taken only
        // when there is none.
        if (!ReceptionDM->ZConnection())
            ReceptionDM->SetZConnection(security->GetConnection());
        security->Connect();
    } else {
        MessageDlg(QString::fromUtf8(_CMN_NO_MODULE).arg(QString::fromUtf8(_CMN_MOD_SECURITY_NAME)), mtError, mbOK);
    }
    security.reset();
    module.reset();
    ReceptionDM->LoadOptions();
}

void TReceptionViewer::Show()
{
    TCustomViewer::Show();
    // The cast relies on InternalCreateFrame having stored this form type; a null frame leaves the
    // console without an active grid.
    auto *list = static_cast<TReceptionViewerForm *>(FFrame.data());
    if (FConsole)
        FConsole->SetActiveGrid(list ? list->DBG : nullptr);
}

void TReceptionViewer::Hide()
{
    TCustomViewer::Hide();
    if (FConsole)
        FConsole->SetActiveGrid(nullptr);
}

void TReceptionNavigator::InternalCreateFrame()
{
    FFrame = new TReceptionNavigatorForm(nullptr);
}
