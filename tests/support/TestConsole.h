/*
 * Stands in for the program's console and login. FindModule asks each registered module for an
 * interface, and the security module answers for its own and lends out the connection given to it.
 * Both also keep plain public records of the calls they get, which tests read or preset directly.
 */
#pragma once
// A console and a Security module for tests: the console finds modules by interface id, the
// Security module lends a connection and names a logged-in user (or none).

#include "MInterfaces.h"
#include "TZConnection.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <optional>

class TestSecurityModule : public TInterfacedObject, public ISecurityModule {
public:
    explicit TestSecurityModule(TZConnection *connection = nullptr) : m_connection(connection) {}
    TZConnection *GetConnection() override { return m_connection; }
    bool Connect() override
    {
        // Counts attempts, so a call without a connection is counted too, although it returns
        // false.
        ++connects;
        if (m_connection)
            m_connection->Connect();
        return m_connection && m_connection->Connected();
    }
    bool GetCurrentUser(TUserDesc &user, int) override
    {
        if (!currentUser)
            return false;
        user = *currentUser;
        return true;
    }
    // Empty means nobody is logged in: GetCurrentUser then returns false and leaves the caller's
    // user untouched.
    std::optional<TUserDesc> currentUser;
    int connects = 0;

protected:
    bool Implements(const QUuid &iid) const override { return iid == ISecurityModule::IID; }

private:
    // Borrowed, never deleted here; null gives a module without a database.
    TZConnection *m_connection;
};

class TestConsole : public TInterfacedObject, public IConsole {
public:
    bool RunModule(const QString &displayName, const QString &parameter) override
    {
        runs << qMakePair(displayName, parameter);
        // Keeps the grid active at the moment of the call, null included, so gridDuringRun[i]
        // belongs to runs[i] even if the grid changes later.
        gridDuringRun << m_activeGrid;
        return true;
    }
    TDBGrid *GetActiveGrid() override { return m_activeGrid; }
    bool FindModule(const QUuid &iid, std::shared_ptr<IInterface> &module) override
    {
        // Failed lookups count as well.
        ++findModuleCalls;
        // The first module that answers wins, so the order in modules matters. With no match, the
        // caller's pointer stays as it was.
        for (const auto &m : modules)
            if (auto answer = m->queryInterface(iid)) {
                module = answer;
                return true;
            }
        return false;
    }
    void SetActiveGrid(TDBGrid *grid) override { m_activeGrid = grid; }

    QList<std::shared_ptr<IInterface>> modules;
    QList<QPair<QString, QString>> runs;
    QList<TDBGrid *> gridDuringRun;
    int findModuleCalls = 0;

protected:
    bool Implements(const QUuid &iid) const override { return iid == IConsole::IID; }

private:
    TDBGrid *m_activeGrid = nullptr;
};
