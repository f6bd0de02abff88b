/*
 * Supplies the default behaviour of snap-ins and their frames: a frame is made on first request,
 * shown, hidden and freed through its holder, whose QPointer turns null if something else deletes
 * the frame first.
 */
#include "MSnapins.h"

std::shared_ptr<ISnapin> TCustomSnapinFactory::CreateSnapin(const std::shared_ptr<IConsole> &)
{
    return FSnapin;
}

TCustomSnapin::TCustomSnapin(std::shared_ptr<IConsole> console, TDataSet *dataSet)
    : FDataSet(dataSet), FConsole(std::move(console))
{
}

TFrameHolder::~TFrameHolder()
{
    // A frame the host did not free: the subclass's part is gone, so delete it plainly.
    delete FFrame.data();
}

void TFrameHolder::InternalDestroyFrame()
{
    delete FFrame.data();
}

QWidget *TFrameHolder::frame()
{
    // The base InternalCreateFrame sets nothing, so the result can still be null.
    if (!FFrame)
        InternalCreateFrame();
    return FFrame;
}

void TFrameHolder::freeFrame()
{
    if (FFrame)
        InternalDestroyFrame();
    FFrame = nullptr;
}

void TFrameHolder::showFrame()
{
    if (QWidget *f = frame())
        f->show();
}

void TFrameHolder::hideFrame()
{
    if (FFrame)
        FFrame->hide();
}

void TCustomViewer::FreeFrame()
{
    freeFrame();
    FActionList = nullptr;
}
