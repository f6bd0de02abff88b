/*
 * Starts and stops the package's units from one table and hands the host a shared snap-in factory.
 * The same table, walked forwards, backwards or returned whole, serves start, stop and
 * description, so its order matters: the data module's unit starts before the registration unit
 * makes the factory whose snap-in uses it. A factory request made before the start gets an empty
 * pointer.
 */
#include "snapin/ReceptionRegistration.h"

#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionSnapin.h"

#include <iterator>

// Constant-initialised: loading the library starts nothing.
std::shared_ptr<IConsole> GlobalConsole;

namespace {

std::shared_ptr<ISnapinFactory> Factory;

// The module's units in start order; a unit that does nothing has no routines.
constexpr TPackageUnitEntry kUnits[] = {
    {"ReceptionResourceString", nullptr, nullptr},
    {"ReceptionDMUnit", ReceptionDMUnit_Initialize, ReceptionDMUnit_Finalize},
    {"ReceptionOptionsTabUnit", nullptr, nullptr},
    {"ReceptionNavigatorUnit", nullptr, nullptr},
    {"ReceptionSnapin", nullptr, nullptr},
    {"ReceptionRegistration", ReceptionRegistration_Initialize, ReceptionRegistration_Finalize},
    {"ReceptionVisitorUnit", nullptr, nullptr},
    {"ReceptionRoomAttributeUnit", nullptr, nullptr},
    {"ReceptionRoomUnit", nullptr, nullptr},
    {"ReceptionDetailUnit", nullptr, nullptr},
    {"ReceptionScheduleUnit", nullptr, nullptr},
    {"ReceptionOptionsUnit", nullptr, nullptr},
    {"ReceptionViewerUnit", nullptr, nullptr},
};
// The count comes from the array, 13 entries here, so adding a unit needs no second edit.
constexpr TPackageInfoTable kPackageInfo{int(std::size(kUnits)), kUnits};

} // namespace

std::shared_ptr<ISnapin> TReceptionSnapinFactory::CreateSnapin(const std::shared_ptr<IConsole> &console)
{
    // An own reference keeps the console alive until the return, whatever happens to the caller's
    // pointer meanwhile.
    const std::shared_ptr<IConsole> held = console;
    if (!FSnapin)
        FSnapin = std::make_shared<TReceptionSnapin>(held);
    std::shared_ptr<ISnapin> result = FSnapin;
    GlobalConsole = held; // only once the snap-in exists: a failed construction keeps the old console
    return result;
}

void ReceptionRegistration_Initialize()
{
    Factory = std::make_shared<TReceptionSnapinFactory>();
}

void ReceptionRegistration_Finalize()
{
    // Drops this module's reference only; a host still holding the factory keeps it, and the
    // snap-in inside it, alive.
    Factory.reset();
    GlobalConsole.reset();
}

extern "C" void Initialize()
{
    for (const TPackageUnitEntry &unit : kUnits)
        if (unit.Init)
            unit.Init();
}

extern "C" void Finalize()
{
    // Backwards, so the registration unit lets go of the factory before the data module's unit
    // stops.
    for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit)
        if (unit->FInit)
            unit->FInit();
}

extern "C" const TPackageInfoTable *GetPackageInfoTable()
{
    return &kPackageInfo;
}

extern "C" std::shared_ptr<ISnapinFactory> GetSnapinFactory()
{
    return Factory;
}

extern "C" std::shared_ptr<ISnapinFactory> ReceptionRegistration_GetSnapinFactory()
{
    return Factory;
}
