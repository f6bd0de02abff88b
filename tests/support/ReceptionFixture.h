/*
 * Builds the surroundings the data module needs on a connection the caller owns, and takes them
 * down again in the destructor. The schema comes first, then the security module on the same
 * connection, then the data module, and the global console last. The add functions insert rows
 * directly by SQL and return the new key, so a test can pass keys from addVisitor and addRoom to
 * addDocument.
 */
#pragma once
// A started data module on a fresh test database with the schema, a console and a Security
// module whose user is Ana Ilić (key 7). Stops the unit again when the test ends.

#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionRegistration.h"
#include "Schema.h"
#include "TestConsole.h"
#include "TestDatabase.h"

struct ReceptionFixture {
    // Only a reference: the connection must outlive the fixture.
    TZConnection &db;
    std::shared_ptr<TestConsole> console = std::make_shared<TestConsole>();
    std::shared_ptr<TestSecurityModule> security;

    explicit ReceptionFixture(TZConnection &connection) : db(connection)
    {
        ensureSchema(db);
        security = std::make_shared<TestSecurityModule>(&db);
        // The key 7 is also the userid that addDocument writes, so its documents belong to the
        // logged-in user.
        security->currentUser = TUserDesc{7, QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("Ilić"), TUserRole::Administrator};
        console->modules << security;
        ReceptionDMUnit_Initialize();
        // Comes after ensureSchema and before the first use of ReceptionDM; LoadOptions in turn
        // needs the connection set just before it.
        ReceptionDM->SetZConnection(&db);
        ReceptionDM->LoadOptions();
        GlobalConsole = console;
    }
    ~ReceptionFixture()
    {
        // The global reference goes first, so the console is no longer reachable through it while
        // the unit shuts down.
        GlobalConsole.reset();
        ReceptionDMUnit_Finalize();
    }
    ReceptionFixture(const ReceptionFixture &) = delete;
    ReceptionFixture &operator=(const ReceptionFixture &) = delete;

    TReceptionDM &dm() { return *ReceptionDM; }

    qint64 addVisitor(const QString &first, const QString &last)
    {
        db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname) VALUES (?, ?)"), {first, last});
        return db.lastInsertId();
    }
    qint64 addRoom(const QString &number, int floor = 1)
    {
        db.exec(QStringLiteral("INSERT INTO receptionroom (floor, number) VALUES (?, ?)"), {floor, number});
        return db.lastInsertId();
    }
    qint64 addDocument(const QString &type, const QString &number, const QDateTime &arrival, const QDateTime &departure,
                       const QList<qint64> &rooms = {}, qint64 visitor = 0)
    {
        // A visitor of 0, the default, is stored as NULL, that is, a document without a visitor.
        // The comment is derived from the number: "15" gets "note 15".
        db.exec(QStringLiteral("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, "
                               "receptionvisitorid, arrivaldate, departuredate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {number, QStringLiteral("note ") + number, 7, type, visitor > 0 ? QVariant(visitor) : QVariant(), arrival, departure});
        // Read before the items are inserted, because each further insert can change the
        // connection's last key.
        const qint64 id = db.lastInsertId();
        // One item row for each room: rooms {3, 5} give two rows with the same document key. An
        // empty list gives a document without items.
        for (qint64 room : rooms)
            db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                    {id, room});
        return id;
    }
};
