#pragma once
// Check and store as one step between desks. A booking is one transaction (READ COMMITTED on
// MariaDB, BEGIN IMMEDIATE on SQLite) that first takes its locks, a write to the lock row of
// each document type it numbers and then of each room it checks, rooms in key order, so two
// desks never wait for each other in a circle. Only then does it count and store: a desk that
// comes second sees what the first one stored.
//
// A deadlock, a lock-wait timeout or a busy database ends the attempt; the whole booking is
// rolled back and run again, a few times, after a short random pause. When every attempt
// failed, EBookingBusy says so in words a clerk understands. Nothing half-stored stays.

#include "MErrors.h"

#include <QList>
#include <QString>

#include <functional>

class TZConnection;

// Every attempt of a booking met another desk's lock.
class EBookingBusy : public EMError {
public:
    using EMError::EMError;
};

class TBooking {
public:
    explicit TBooking(TZConnection &connection) : m_connection(connection) {}

    // The numbering of one document type; taken before any room.
    void LockNumbering(const QString &documentType);
    // The rooms, in key order whatever order they come in; a room given twice is locked once.
    // Once per booking: a second batch could be taken out of order.
    void LockRooms(const QList<qint32> &roomKeys);

    TZConnection &Connection() const { return m_connection; }

private:
    TZConnection &m_connection;
    bool m_roomsLocked = false;
};

inline constexpr int kBookingAttempts = 8;

// Runs work as one booking. work returns true to store (commit) and false to refuse
// (roll back); what it throws rolls back and propagates, except the lock conflicts above, which
// run work again. work must therefore be safe to run again from its start. Returns work's answer.
// Inside a transaction the caller already holds, work joins it and nothing is retried.
bool RunBooking(TZConnection &connection, const std::function<bool(TBooking &booking)> &work);

// True for the errors a booking retries: MariaDB 1213 (deadlock) and 1205 (lock-wait
// timeout), SQLite busy and locked.
bool IsLockConflict(const EDatabaseError &error);

// The clerk's message after the last attempt.
inline constexpr char _BOOKING_BUSY_ERR[] =
    "Druga recepcija upravo menja iste podatke, pa izmene nisu sačuvane. Pokušajte ponovo.";
