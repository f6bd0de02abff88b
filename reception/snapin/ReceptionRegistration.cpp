#include "ReceptionRegistration.h"

// Constant-initialised: loading the library starts nothing.
std::shared_ptr<IConsole> GlobalConsole;
