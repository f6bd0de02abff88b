#pragma once
// Interfaces between the host and its modules. References are shared pointers; asking an
// object for an interface is one queryInterface() that may hand out another object.
// Ids are constant-initialised, so a package that includes this starts nothing when loaded.

#include <QString>
#include <QUuid>

#include <memory>

class TZConnection;
class TDBGrid; // the console keeps a grid pointer; no widget header is needed to pass one on

class IInterface {
public:
    virtual ~IInterface() = default;
    // The object that answers for iid, or null. The default answers for nothing; classes that
    // implement an interface answer with themselves, others may hand out a different object.
    virtual std::shared_ptr<IInterface> queryInterface(const QUuid &iid) = 0;
};

// Base of an object that answers for the interfaces it implements itself.
class TInterfacedObject : public virtual IInterface, public std::enable_shared_from_this<TInterfacedObject> {
public:
    std::shared_ptr<IInterface> queryInterface(const QUuid &iid) override
    {
        if (!Implements(iid))
            return nullptr;
        return std::shared_ptr<IInterface>(shared_from_this());
    }

protected:
    virtual bool Implements(const QUuid &iid) const = 0;
};

// Asks an object for interface I.
template <class I>
std::shared_ptr<I> Supports(const std::shared_ptr<IInterface> &object)
{
    if (!object)
        return nullptr;
    return std::dynamic_pointer_cast<I>(object->queryInterface(I::IID));
}

// What a user may do; each role may do what the ones before it may. Stored by its number.
enum class TUserRole : int {
    Receptionist = 0,  // recepcioner: the module's daily work
    Manager = 1,       // menadžer: also the module's options and the catalogues' deletes
    Administrator = 2, // administrator: also users, the database address, backup and restore
};

struct TUserDesc {
    qint32 UserID = 0;
    QString UserName;
    QString FirstName;
    QString LastName;
    TUserRole Role = TUserRole::Receptionist; // a user nobody gave a role may do the least
};

class IConsole : public virtual IInterface {
public:
    static constexpr QUuid IID{0x6B1E2C3A, 0x7D4F, 0x4A9B, 0x8E, 0x2D, 0x1C, 0x5F, 0x0A, 0x9B, 0x3D, 0x71};
    // Runs a sibling module by display name with a parameter text.
    virtual bool RunModule(const QString &displayName, const QString &parameter) = 0;
    // The grid the Print wizard module prints, or null.
    virtual TDBGrid *GetActiveGrid() = 0;
    // True, with the module, when a loaded sibling offers that interface.
    virtual bool FindModule(const QUuid &iid, std::shared_ptr<IInterface> &module) = 0;
    virtual void SetActiveGrid(TDBGrid *grid) = 0;
};

class ISecurityModule : public virtual IInterface {
public:
    static constexpr QUuid IID{0x3495C3AC, 0xF17F, 0x440C, 0x85, 0x71, 0x96, 0xAA, 0xA0, 0x91, 0xCA, 0xF2};
    // The shared connection; owned by the Security module.
    virtual TZConnection *GetConnection() = 0;
    // Makes the connection usable (connects, logs in if needed); true when it is.
    virtual bool Connect() = 0;
    // True when it filled in the logged-in user.
    virtual bool GetCurrentUser(TUserDesc &user, int reserved) = 0;
};

// Finds a sibling module's interface through the console, or null.
template <class I>
std::shared_ptr<I> FindModule(IConsole &console)
{
    std::shared_ptr<IInterface> module;
    if (!console.FindModule(I::IID, module) || !module)
        return nullptr;
    return Supports<I>(module);
}
