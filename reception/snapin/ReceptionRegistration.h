#pragma once
// The package's registration unit: the snap-in factory, the module-wide console reference and
// the package's exports.

#include "MSnapins.h"

#include <memory>

// The console of the most recent snap-in request; empty before the first and after shut-down.
extern std::shared_ptr<IConsole> GlobalConsole;

class TReceptionSnapinFactory : public TCustomSnapinFactory {
public:
    // Makes the snap-in on the first request and hands out that one on every request; the
    // console of each request becomes GlobalConsole.
    std::shared_ptr<ISnapin> CreateSnapin(const std::shared_ptr<IConsole> &console) override;
};

void ReceptionRegistration_Initialize();
void ReceptionRegistration_Finalize();

// The package's entries. Loading the library runs none of them: the units start in Initialize.
extern "C" {
// Starts the units in table order.
void Initialize();
// Stops them in reverse order.
void Finalize();
// The unit table: every unit with its start and stop routine, in start order.
const TPackageInfoTable *GetPackageInfoTable();
}
// A new reference to the one factory; empty before Initialize and after Finalize. Exported
// as GetSnapinFactory and, unit-qualified, as ReceptionRegistration_GetSnapinFactory.
extern "C" std::shared_ptr<ISnapinFactory> GetSnapinFactory();
extern "C" std::shared_ptr<ISnapinFactory> ReceptionRegistration_GetSnapinFactory();
