#include "MSnapins.h"

std::shared_ptr<ISnapin> TCustomSnapinFactory::CreateSnapin(const std::shared_ptr<IConsole> &)
{
    return FSnapin;
}

TCustomSnapin::TCustomSnapin(std::shared_ptr<IConsole> console, TDataSet *dataSet)
    : FDataSet(dataSet), FConsole(std::move(console))
{
}

TCustomViewer::TCustomViewer(std::shared_ptr<IConsole> console) : FConsole(std::move(console)) {}

TCustomViewer::~TCustomViewer()
{
    // A frame the host did not free: the subclass's part is gone, so delete it plainly.
    delete FFrame.data();
}

void TCustomViewer::Show()
{
    if (QWidget *frame = GetFrame())
        frame->show();
}

void TCustomViewer::Hide()
{
    if (FFrame)
        FFrame->hide();
}

QWidget *TCustomViewer::GetFrame()
{
    if (!FFrame)
        InternalCreateFrame();
    return FFrame;
}

void TCustomViewer::FreeFrame()
{
    if (FFrame)
        InternalDestroyFrame();
    FFrame = nullptr;
    FActionList = nullptr;
}

void TCustomViewer::InternalDestroyFrame()
{
    delete FFrame.data();
}

TCustomNavigator::TCustomNavigator(std::shared_ptr<IConsole> console) : FConsole(std::move(console)) {}

TCustomNavigator::~TCustomNavigator()
{
    delete FFrame.data();
}

void TCustomNavigator::ShowNavigator()
{
    if (QWidget *frame = GetFrame())
        frame->show();
}

void TCustomNavigator::HideNavigator()
{
    if (FFrame)
        FFrame->hide();
}

QWidget *TCustomNavigator::GetFrame()
{
    if (!FFrame)
        InternalCreateFrame();
    return FFrame;
}

void TCustomNavigator::FreeFrame()
{
    if (FFrame)
        InternalDestroyFrame();
    FFrame = nullptr;
}

void TCustomNavigator::InternalDestroyFrame()
{
    delete FFrame.data();
}
