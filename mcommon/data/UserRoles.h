#pragma once
// Roles of the logged-in user, as the host's Security module names them. Menus disable what a
// role may not do; the code that does it asks again with RequireRole, so a shortcut or a
// script meets the same refusal.

#include "MInterfaces.h"

#include <QString>

#include <optional>

// "recepcioner", "menadžer", "administrator".
QString RoleCaption(TUserRole role);
// The role stored as number, or none for a number no role has.
std::optional<TUserRole> RoleFromNumber(int number);
bool RoleIncludes(TUserRole held, TUserRole needed);

// The logged-in user's role, through the console's Security module; none without a module or
// a logged-in user.
std::optional<TUserRole> CurrentUserRole(IConsole *console);
// True when the logged-in user holds needed (or a role above it).
bool CurrentUserMay(IConsole *console, TUserRole needed);
// Throws EMError with the refusal unless the logged-in user holds needed; logs the refusal.
void RequireRole(IConsole *console, TUserRole needed);

inline constexpr char _CMN_ROLE_REFUSED[] = "Nemate pravo na ovu radnju: potrebna je uloga \"%1\".";
