#pragma once
// The booking engine: the one place where "lock, count, number, validate, store, retry" is
// written. A form hands it plain values and shows the outcome it returns; it shows nothing.
//
// Check and store are one step between desks. A booking is one transaction (READ COMMITTED on
// MariaDB, BEGIN IMMEDIATE on SQLite) that first takes its locks, a write to the lock row of
// each document type it numbers and then of each room it checks, rooms in key order, so two
// desks never wait for each other in a circle. Only then does it count and store: a desk that
// comes second sees what the first one stored.
//
// A deadlock, a lock-wait timeout or a busy database ends the attempt; the whole booking is
// rolled back and run again, a few times, after a short random pause. When every attempt
// failed, the outcome says the desk is busy. Nothing half-stored stays; any other failure is
// thrown, so nothing looks saved.

#include "MErrors.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TZConnection;
class TReceptionDM;

// Every attempt of a booking met another desk's lock.
class EBookingBusy : public EMError {
public:
    using EMError::EMError;
};

class TBooking {
public:
    explicit TBooking(TZConnection &connection) : m_connection(connection) {}

    // The numbering of one counter: a document type and the period its pattern counts
    // (ReceptionDocNumPeriod); taken before any room.
    void LockNumbering(const QString &documentType, const QString &period);
    // The rooms, in key order whatever order they come in; a room given twice is locked once.
    // Once per booking: a second batch could be taken out of order.
    void LockRooms(const QList<qint32> &roomKeys);

    TZConnection &Connection() const { return m_connection; }

private:
    TZConnection &m_connection;
    bool m_roomsLocked = false;
};

// A booking that meets other desks' locks runs again: at least kBookingAttempts times, and on
// while it has waited less than kBookingPatienceMs (the desks of several sites on one row are
// let through one at a time, and a loaded cluster is slow to), at most kBookingMaxAttempts.
inline constexpr int kBookingAttempts = 8;
inline constexpr int kBookingPatienceMs = 3000;
inline constexpr int kBookingMaxAttempts = 30;

// True for the errors a booking retries: MariaDB 1213 (deadlock) and 1205 (lock-wait
// timeout), SQLite busy and locked.
bool IsLockConflict(const EDatabaseError &error);

// The clerk's message after the last attempt.
inline constexpr char _BOOKING_BUSY_ERR[] =
    "Druga recepcija upravo menja iste podatke, pa izmene nisu sačuvane. Pokušajte ponovo.";

// ---------------------------------------------------------------- dates in statements

// A date-time or a day as the module writes it into a statement. Only years 1 to 9999: a
// later year would sort before 9999 as text, so it is refused (EValidationError).
QString StatementInstant(const QDateTime &value);
QString StatementDay(const QDate &value);

// ---------------------------------------------------------------- the availability count

// Room rows of other documents of this type whose period touches or overlaps [arrival, departure].
int CountRoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                       const QDateTime &arrival, const QDateTime &departure, qint32 roomKey);

// The statement CountRoomConflicts runs, for plans and comparisons.
QString RoomConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType, const QDateTime &arrival,
                         const QDateTime &departure, qint32 roomKey);

// The same count for several rooms at once, in one statement grouped by room: each room given
// with its count, rooms without any row left out.
QHash<qint32, int> CountRoomsConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                                       const QDateTime &arrival, const QDateTime &departure, const QList<qint32> &roomKeys);

// The statement CountRoomsConflicts runs: columns receptionroomid and receptiondocumentitemnumber.
QString RoomsConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType,
                          const QDateTime &arrival, const QDateTime &departure, const QList<qint32> &roomKeys);

// One room row of another document that the count found.
struct TRoomConflict {
    qint32 RoomKey = 0;
    QString Room; // the room's number
    QString DocumentType;
    QString DocumentNumber;
    QString Visitor;
    QDateTime Arrival;
    QDateTime Departure;
};

// What CountRoomConflicts counts, row by row, for the clerk's message.
QList<TRoomConflict> RoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                                   const QDateTime &arrival, const QDateTime &departure, qint32 roomKey);

// ---------------------------------------------------------------- the document check

// The values of a document that its post checks, in the order it checks them.
struct TDocumentValues {
    qint64 Key = 0; // 0 for a document not stored yet
    QString Type;
    QString Number;
    QDateTime Arrival;
    QDateTime Departure;
    qint64 Visitor = 0;
    bool HasArrival = false, HasDeparture = false, HasVisitor = false;
};

enum class TDocumentCheck { Number, Arrival, Departure, Type, Visitor };
inline constexpr TDocumentCheck kDocumentChecks[] = {TDocumentCheck::Number, TDocumentCheck::Arrival, TDocumentCheck::Departure,
                                                     TDocumentCheck::Type, TDocumentCheck::Visitor};

// Whether the check has a value to test; a missing one is reported as required.
bool DocumentValueGiven(TDocumentCheck check, const TDocumentValues &values);
// The rule itself, on a value that is given: a number of no blanks only, free for the type;
// dates of years 1 to 9999, the departure not before the arrival; only the module's own types;
// a visitor's key.
bool DocumentValueValid(TDocumentCheck check, const TDocumentValues &values, TZConnection &connection);

// ---------------------------------------------------------------- the operations

struct TBookingOutcome {
    enum class TKind { Stored, RoomTaken, Busy, NotFound };
    TKind Kind = TKind::Stored;
    QList<TRoomConflict> Conflicts; // RoomTaken: every room row in the way
    QString Number;                 // Stored: the document's number as stored (a copy's: the new one)
    QString ShownNumber;            // Stored: the number the clerk was shown, when the store changed it
    qint32 DocumentKey = 0;         // Stored: a copy's new document
    int Attempts = 0;               // how often the booking ran: more than once only after a lock conflict

    explicit operator bool() const { return Kind == TKind::Stored; }
    bool NumberChanged() const { return !ShownNumber.isEmpty() && ShownNumber != Number; }
    // The clerk's words for it: the room refusal (its given sentence, then each room that is
    // taken, by whom, from when to when), the busy desk, the changed number; empty otherwise.
    QString Message() const;
};

// Adds a room to a stored document. store writes the room row (a form posts its rooms dataset);
// without it the row is inserted here.
struct TRoomBooking {
    qint32 DocumentKey = 0;
    QString DocumentType;
    QDateTime Arrival, Departure;
    qint32 RoomKey = 0;
    bool Describe = true; // a refusal reads who holds the room, for the clerk (after the locks are gone)
};
TBookingOutcome BookRoom(TZConnection &connection, const TRoomBooking &booking, const std::function<void()> &store = {});

// Stores a document's changes (Apply): every room of it is checked for the new period; a
// document being posted takes its numbering lock first, and the number the clerk was shown,
// when another desk stored it meanwhile, becomes the next free one. store posts what the form
// holds with the number it is given.
struct TDocumentStore {
    qint32 DocumentKey = 0;
    QString DocumentType;
    QDateTime Arrival, Departure;
    QList<qint32> Rooms;
    bool Posting = false;   // the document itself has changes
    QString Number;         // as it stands
    QString ProposedNumber; // the one the editor proposed, while not stored; empty otherwise
    QDateTime ProposedFrom; // the date it was proposed for
    QString NumberPattern;  // the numbering setting it was proposed by
    bool Describe = true;   // as for a room
};
TBookingOutcome StoreDocument(TZConnection &connection, const TDocumentStore &request,
                              const std::function<void(const QString &number)> &store);

// Copies a document with its rooms, each "column=value" override applied (the type of the
// copy among them). The copy is numbered, checked and booked as any store; NotFound when there
// is no such document.
TBookingOutcome CopyDocument(TReceptionDM &dm, qint32 documentKey, const QStringList &overrides);

// Runs work as one booking. work returns true to store (commit) and false to refuse
// (roll back); what it throws rolls back and propagates, except the lock conflicts above, which
// run work again. work must therefore be safe to run again from its start. Returns work's answer;
// EBookingBusy after the last attempt; attempts, when given, counts the transactions begun.
// Inside a transaction the caller already holds, work joins it and nothing is retried. The
// operations above are built on it.
bool RunBooking(TZConnection &connection, const std::function<bool(TBooking &booking)> &work, int *attempts = nullptr);
