#pragma once
// The package's registration unit: the module-wide console reference.

#include "MInterfaces.h"

#include <memory>

// The console of the most recent snap-in request; empty before the first and after shut-down.
extern std::shared_ptr<IConsole> GlobalConsole;
