/*
 * Ranks roles by their enum numbers and answers whether the logged-in user may do something. Each
 * check looks the user up again through the Security module and caches nothing here, so a change
 * of user counts at the next check. A missing console, module or user gives no role, and no role
 * is refused everything, even what the lowest role may do.
 */
#include "UserRoles.h"

#include "MErrors.h"
#include "MLog.h"

QString RoleCaption(TUserRole role)
{
    switch (role) {
    case TUserRole::Receptionist:
        return QStringLiteral("recepcioner");
    case TUserRole::Manager:
        return QStringLiteral("menadžer");
    case TUserRole::Administrator:
        return QStringLiteral("administrator");
    }
    return {};
}

std::optional<TUserRole> RoleFromNumber(int number)
{
    if (number < int(TUserRole::Receptionist) || number > int(TUserRole::Administrator))
        return std::nullopt;
    return TUserRole(number);
}

bool RoleIncludes(TUserRole held, TUserRole needed)
{
    // Relies on the enum's numbers rising with the rights; a role inserted out of order would
    // change who passes.
    return int(held) >= int(needed);
}

std::optional<TUserRole> CurrentUserRole(IConsole *console)
{
    if (!console)
        return std::nullopt;
    const auto security = FindModule<ISecurityModule>(*console);
    TUserDesc user;
    if (!security || !security->GetCurrentUser(user, 0))
        return std::nullopt;
    return user.Role;
}

bool CurrentUserMay(IConsole *console, TUserRole needed)
{
    const auto role = CurrentUserRole(console);
    return role && RoleIncludes(*role, needed);
}

void RequireRole(IConsole *console, TUserRole needed)
{
    if (CurrentUserMay(console, needed))
        return;
    qCWarning(lcSecurity).noquote() << "refused: the action needs the role" << RoleCaption(needed);
    throw EMError(QString::fromUtf8(_CMN_ROLE_REFUSED).arg(RoleCaption(needed)));
}
