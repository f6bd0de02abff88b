#include "data/ReceptionBookingUnit.h"

#include "MLog.h"
#include "Clock.h"
#include "CommonFunctions.h"
#include "CommonStrings.h"
#include "Formatting.h"
#include "SqlText.h"
#include "TField.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionResourceString.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

// A lock row of a table: its key columns' values, in the columns' order.
using TLockKey = QVariantList;

// Lock rows a booking found missing. They are made outside its transaction, each in a
// statement of its own that commits, and the booking runs again: inside a booking a lock is
// only ever an update of a row that exists. Two nodes of a cluster inserting one new row at
// once have both committed it (each counter bumped once for two bookings of one room), an
// update of one row never.
struct TMissingLockRows {
    const char *table;
    const char *keyColumns;
    QList<TLockKey> rows;
};

int keyColumnCount(const char *keyColumns)
{
    return int(QLatin1String(keyColumns).count(QLatin1Char(',')) + 1);
}

// The lock rows' counters bumped: one row's key given column by column, or, for a one-column
// key, rows of a list. Answers how many rows it found.
int bumpLockRows(TZConnection &connection, const char *table, const char *keyColumns, const QList<TLockKey> &rows)
{
    const QStringList keys = QString::fromLatin1(keyColumns).split(QStringLiteral(", "));
    QString where;
    QVariantList values;
    if (keys.size() == 1) {
        where = QStringLiteral("%1 IN (%2)").arg(keys.first(), QStringList(int(rows.size()), QStringLiteral("?")).join(QLatin1String(", ")));
        for (const TLockKey &row : rows)
            values << row.first();
    } else {
        Q_ASSERT(rows.size() == 1);
        where = keys.join(QLatin1String(" = ? AND ")) + QLatin1String(" = ?");
        values = rows.first();
    }
    return connection.exec(QStringLiteral("UPDATE %1 SET lockcount = lockcount + 1 WHERE %2").arg(QLatin1String(table), where), values)
        .numRowsAffected();
}

// The missing lock rows made at zero; rows that exist stay as they are.
void createLockRows(TZConnection &connection, const TMissingLockRows &missing)
{
    const QString keys = QLatin1String(missing.keyColumns);
    const QString row = QStringLiteral("(%1, 0)").arg(QStringList(keyColumnCount(missing.keyColumns), QStringLiteral("?")).join(QLatin1String(", ")));
    QVariantList values;
    for (const TLockKey &key : missing.rows)
        values << key;
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, lockcount) VALUES %3 ")
                               .arg(QLatin1String(missing.table), keys, QStringList(int(missing.rows.size()), row).join(QLatin1String(", ")));
    connection.exec(connection.dialect() == TDialect::MySQL ? insert + QStringLiteral("ON DUPLICATE KEY UPDATE lockcount = lockcount")
                                                            : insert + QStringLiteral("ON CONFLICT (%1) DO NOTHING").arg(keys),
                    values);
}

// Bumps the lock rows, or says which are missing: outside a unit of work of its own (a
// booking joined to the caller's) a missing row is made inside, as no other way is left.
void lockRows(TZConnection &connection, bool joined, const char *table, const char *keyColumns, const QList<TLockKey> &rows)
{
    if (bumpLockRows(connection, table, keyColumns, rows) == rows.size())
        return;
    const TMissingLockRows missing{table, keyColumns, rows};
    if (!joined)
        throw missing;
    createLockRows(connection, missing);
    bumpLockRows(connection, table, keyColumns, rows);
}

// A pause before the next attempt: random (so that desks that met do not meet again), up to
// a ceiling that doubles with each attempt, so that many desks at once spread out.
void backOff(int attempt)
{
    const int ceiling = std::min(10 << std::min(attempt - 1, 6), 400);
    QThread::msleep(ulong(2 + QRandomGenerator::global()->bounded(ceiling)));
}

// Called while a store of a number the engine chose fails. When the number is taken now, it
// was stored meanwhile by a desk whose numbering lock did not hold this one back (another node
// of a cluster: there a lock row holds only at COMMIT), and the store met it at the unique key
// or at the number's check: a conflict like any other, so the booking runs again and numbers
// anew. Any other failure stays what it is.
void retryWhenNumberTaken(TZConnection &connection, const QString &type, const QString &number, qint64 exceptDocumentId)
{
    try {
        throw;
    } catch (const EDatabaseError &e) {
        if (e.kind() == EDatabaseError::Kind::Busy || e.kind() == EDatabaseError::Kind::Unreachable)
            throw;
        if (ReceptionDocNumTaken(connection, type, number, exceptDocumentId))
            throw EDatabaseError(e.what(), e.statement(), e.driverMessage(), EDatabaseError::Kind::Busy);
        throw;
    } catch (const EValidationError &e) {
        if (ReceptionDocNumTaken(connection, type, number, exceptDocumentId))
            throw EDatabaseError(e.what(), {}, QStringLiteral("number %1 stored meanwhile").arg(number), EDatabaseError::Kind::Busy);
        throw;
    }
}

// Runs work as one booking; the busy end becomes an outcome.
TBookingOutcome booked(TZConnection &connection, const std::function<bool(TBooking &, TBookingOutcome &)> &work)
{
    TBookingOutcome outcome;
    int attempts = 0;
    try {
        RunBooking(
            connection,
            [&](TBooking &booking) {
                outcome = TBookingOutcome();
                return work(booking, outcome);
            },
            &attempts);
    } catch (const EBookingBusy &) {
        outcome = TBookingOutcome();
        outcome.Kind = TBookingOutcome::TKind::Busy;
    }
    outcome.Attempts = attempts;
    return outcome;
}

// ---------------------------------------------------------------- the rule's statement

// The rows that stand in the way. The three bracketed clauses are the rule; the two after them
// are implied by it for every stored document (none departs before it arrives), so they change
// no count; they let the database start from the documents around the period instead of the
// room's whole history. The places: the hints of the room rows and of the documents, the joins,
// the document, its type, the clauses' moments, the bounds, the rooms.
const QString kOverlapSql = QStringLiteral(
    "FROM receptiondocumentitem AS rdi %sLEFT JOIN receptiondocument AS rd %sON rdi.receptiondocumentid = rd.receptiondocumentid%s "
    "WHERE rd.receptiondocumentid != %d AND rd.receptiondocumenttype = %s AND "
    "((rd.arrivaldate <= '%s' AND rd.departuredate >= '%s') OR (rd.arrivaldate <= '%s' AND rd.departuredate >= '%s') OR "
    "(rd.arrivaldate >= '%s' AND rd.departuredate <= '%s')) "
    "AND rd.departuredate >= '%s' AND rd.arrivaldate <= '%s'%s");

const QString kCountColumn = QStringLiteral("COUNT(rdi.receptiondocumentitemid) AS receptiondocumentitemnumber ");

// The same rows, told apart, once the count found any: the count's own statement, so that the
// database goes the same way, with the rows' values instead of their number.
const QString kRowColumns = QStringLiteral(
    "SELECT rr.number AS room, rd.receptiondocumenttype, rd.number, CONCAT(rv.firstname,' ',rv.lastname) AS visitorname, "
    "rd.arrivaldate, rd.departuredate ");
const QString kRowJoins = QStringLiteral(
    " LEFT JOIN receptionroom AS rr ON rr.receptionroomid = rdi.receptionroomid "
    "LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid");

// Seconds only: milliseconds are dropped, never rounded up.
QString instant(const QDateTime &value)
{
    if (!value.isValid())
        throw EValidationError(QStringLiteral("Zauzetost sobe ne može da se proveri bez ispravnih datuma dolaska i odlaska."));
    return StatementInstant(value);
}

// A count starts from the documents around the period when the period began at most this
// many days ago: those still there after such a day are the guests in house and the bookings
// to come. For an older period the documents since it grow with how far back it lies, while a
// room's own rows grow only with the years, so it starts from the room.
constexpr int kRecentDays = 31;

// What a booking checks: a document's period for some rooms.
struct TChecked {
    qint32 documentKey = 0;
    QString type;
    QDateTime arrival, departure;
    bool describe = true;
    QList<qint32> taken; // the rooms the count found held
};

// The rooms of these that are held, one count per room, each room once. Inside the booking.
bool anyTaken(TZConnection &connection, TChecked &checked, const QList<qint32> &rooms)
{
    checked.taken.clear();
    if (rooms.size() == 1) {
        if (CountRoomConflicts(connection, checked.documentKey, checked.type, checked.arrival, checked.departure, rooms.first()) > 0)
            checked.taken << rooms.first();
        return !checked.taken.isEmpty();
    }
    // Every room in one statement: a document of many rooms is one round trip, not one a room.
    const QHash<qint32, int> counts =
        rooms.isEmpty() ? QHash<qint32, int>()
                        : CountRoomsConflicts(connection, checked.documentKey, checked.type, checked.arrival, checked.departure, rooms);
    for (qint32 room : rooms)
        if (!checked.taken.contains(room) && counts.value(room) > 0)
            checked.taken << room;
    return !checked.taken.isEmpty();
}

// Who holds them, read once the booking has let its locks go, so that other desks do not
// wait for the clerk's message.
TBookingOutcome described(TZConnection &connection, TBookingOutcome outcome, const TChecked &checked)
{
    if (outcome.Kind != TBookingOutcome::TKind::RoomTaken || !checked.describe)
        return outcome;
    for (qint32 room : checked.taken)
        outcome.Conflicts << RoomConflicts(connection, checked.documentKey, checked.type, checked.arrival, checked.departure, room);
    return outcome;
}

void refuse(TBookingOutcome &outcome)
{
    outcome.Kind = TBookingOutcome::TKind::RoomTaken;
}

QDateTime storedDateTime(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime ? wallClock(value.toDateTime()) : parseDatabaseDateTime(value.toString());
}

QString moment(const QDateTime &value)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), value);
}

// ---------------------------------------------------------------- the check of a copy

TField *fieldOf(TReceptionDM &dm, TDocumentCheck check)
{
    switch (check) {
    case TDocumentCheck::Number:
        return dm.ReceptionDocumentZQnumber;
    case TDocumentCheck::Arrival:
        return dm.ReceptionDocumentZQarrivaldate;
    case TDocumentCheck::Departure:
        return dm.ReceptionDocumentZQdeparturedate;
    case TDocumentCheck::Type:
        return dm.ReceptionDocumentZQreceptiondocumenttype;
    case TDocumentCheck::Visitor:
        return dm.ReceptionDocumentZQreceptionvisitorid;
    }
    return nullptr;
}

// A row that is not in the dataset takes each value as the documents' field would (kind,
// length, years), or is refused as typing it would be.
void takeAsFields(TReceptionDM &dm, QHash<QString, QVariant> &row, const TTableInfo &info)
{
    for (TField *field : dm.ReceptionDocumentZQ->Fields())
        if (const QString column = info.column(field->FieldName()); !column.isEmpty() && column != info.keyColumn) {
            const QVariant value = row.value(column);
            // an override's empty text is no value, as an emptied edit is
            const bool empty = field->Kind() != TFieldKind::String && value.typeId() == QMetaType::QString && value.toString().isEmpty();
            row[column] = empty ? QVariant() : field->checkedValue(value);
        }
}

// ... and is checked as the dataset's post checks its own: the document check, then every
// required value.
void checkCopy(TReceptionDM &dm, const QHash<QString, QVariant> &row, const TTableInfo &info, TZConnection &connection)
{
    auto value = [&](TField *field) { return row.value(info.column(field->FieldName())); };
    TDocumentValues values;
    values.Type = value(dm.ReceptionDocumentZQreceptiondocumenttype).toString();
    values.Number = value(dm.ReceptionDocumentZQnumber).toString();
    values.Arrival = value(dm.ReceptionDocumentZQarrivaldate).toDateTime();
    values.Departure = value(dm.ReceptionDocumentZQdeparturedate).toDateTime();
    values.HasArrival = !value(dm.ReceptionDocumentZQarrivaldate).isNull();
    values.HasDeparture = !value(dm.ReceptionDocumentZQdeparturedate).isNull();
    values.HasVisitor = !value(dm.ReceptionDocumentZQreceptionvisitorid).isNull();
    values.Visitor = value(dm.ReceptionDocumentZQreceptionvisitorid).toLongLong();
    for (TDocumentCheck check : kDocumentChecks) {
        TField &field = *fieldOf(dm, check);
        if (!DocumentValueGiven(check, values))
            throw EValidationError(QString::fromUtf8(_CMN_FIELD_REQUIRED_ERR).arg(field.DisplayLabel()));
        if (!DocumentValueValid(check, values, connection))
            throw EValidationError(QString::fromUtf8(_CMN_FIELD_INVALIDE_ERR).arg(field.DisplayLabel()));
    }
    for (TField *field : dm.ReceptionDocumentZQ->Fields()) {
        if (!field->Required() || info.column(field->FieldName()).isEmpty())
            continue;
        const QVariant v = value(field);
        if (v.isNull() || (field->Kind() == TFieldKind::String && v.toString().isEmpty()))
            throw EValidationError(QString::fromUtf8(_CMN_FIELD_REQUIRED_ERR).arg(field->DisplayLabel()));
    }
}

} // namespace

// ---------------------------------------------------------------- locks and retries

void TBooking::LockNumbering(const QString &documentType, const QString &period)
{
    if (m_roomsLocked)
        throw EMError(QStringLiteral("Numeracija se zaključava pre soba."));
    lockRows(m_connection, !m_ownUnit, "receptionnumberperiodlock", "receptiondocumenttype, period", {{documentType, period}});
}

void TBooking::LockRooms(const QList<qint32> &roomKeys)
{
    if (m_roomsLocked)
        throw EMError(QStringLiteral("Sobe jedne rezervacije se zaključavaju samo jednom."));
    m_roomsLocked = true;
    QList<qint32> keys = roomKeys;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // A document's rooms in one statement (a few, for very many), still written in key order.
    constexpr qsizetype kRoomsAStatement = 200;
    for (qsizetype from = 0; from < keys.size(); from += kRoomsAStatement) {
        QList<TLockKey> part;
        for (qint32 key : keys.mid(from, kRoomsAStatement))
            part.append(TLockKey{key});
        lockRows(m_connection, !m_ownUnit, "receptionroomlock", "receptionroomid", part);
    }
}

bool IsLockConflict(const EDatabaseError &error)
{
    // The connection sorts the codes per database; a bare low byte of 5 or 6 would also take
    // MariaDB's 1285 or 1030 for a lock and hide the real error behind "busy".
    return error.kind() == EDatabaseError::Kind::Busy;
}

bool RunBooking(TZConnection &connection, const std::function<bool(TBooking &)> &work, int *attempts)
{
    if (attempts)
        *attempts = 1;
    if (connection.InTransaction()) {
        TTransaction joined(connection);
        TBooking booking(connection);
        const bool stored = work(booking);
        joined.Commit();
        if (!stored)
            qCInfo(lcBooking) << "booking refused: a room is taken in the period";
        return stored;
    }
    QElapsedTimer waited;
    waited.start();
    // A booking makes missing lock rows at most twice without counting it (its numbering's
    // and its rooms'); a row missing again counts as a conflict, so the loop stays bounded.
    int freeReruns = 2;
    for (int attempt = 1;; ++attempt) {
        if (attempts)
            *attempts = attempt;
        try {
            TTransaction tx(connection, TIsolation::ReadCommitted);
            TBooking booking(connection, true);
            if (!work(booking)) {
                qCInfo(lcBooking) << "booking refused: a room is taken in the period";
                return false; // the guard rolls the lock writes back
            }
            // Refused at COMMIT (a cluster's certification: another node committed a write of
            // a lock row this booking wrote) is a conflict like the others: the connection has
            // taken back what the datasets showed as stored, so the work runs again from its start.
            tx.Commit();
            qCInfo(lcBooking) << "booking stored";
            return true;
        } catch (const TMissingLockRows &missing) {
            // The guard has rolled the attempt back; the rows are made and it runs again at
            // once. Not a conflict: a room is booked for the first time.
            try {
                createLockRows(connection, missing);
                if (freeReruns-- > 0) {
                    --attempt;
                    continue;
                }
            } catch (const EDatabaseError &e) {
                if (!IsLockConflict(e))
                    throw;
                qCInfo(lcBooking).noquote() << "booking attempt" << attempt << "met another desk making its lock rows:" << LogDriverText(e.driverMessage());
            }
            if (attempt >= kBookingMaxAttempts)
                throw EBookingBusy(QString::fromUtf8(_BOOKING_BUSY_ERR));
        } catch (const EDatabaseError &e) {
            if (!IsLockConflict(e))
                throw;
            qCInfo(lcBooking).noquote() << "booking attempt" << attempt << "met another desk's lock:" << LogDriverText(e.driverMessage());
            if (attempt >= kBookingMaxAttempts || (attempt >= kBookingAttempts && waited.elapsed() >= kBookingPatienceMs))
                throw EBookingBusy(QString::fromUtf8(_BOOKING_BUSY_ERR));
        }
        backOff(attempt);
    }
}

// ---------------------------------------------------------------- dates in statements

QString StatementInstant(const QDateTime &value)
{
    const QDateTime shown = wallClock(value);
    const int year = shown.date().year();
    if (year < 1 || year > 9999)
        throw EValidationError(QStringLiteral("Datumi se primaju od 1. do 9999. godine."));
    return shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString StatementDay(const QDate &value)
{
    if (!value.isValid() || value.year() < 1 || value.year() > 9999)
        throw EValidationError(QStringLiteral("Datumi se primaju od 1. do 9999. godine."));
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

// ---------------------------------------------------------------- the rule

QString RoomOverlapRowsSql(const TZConnection &connection, const TRoomOverlap &overlap, const QString &joins)
{
    const QString arrival = instant(overlap.Arrival), departure = instant(overlap.Departure);
    // The texts compare as the instants do.
    const QString &earlier = std::min(arrival, departure), &later = std::max(arrival, departure);
    // The database is told which way to go: left to itself it may start from every row the room
    // ever had for today's periods, or from every document since an old period. Every room's
    // rows start from the period.
    const QString recent = Today().addDays(-kRecentDays).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    const bool fromRoom = !overlap.Rooms.isEmpty() && earlier < recent;
    const bool sqlite = connection.dialect() == TDialect::SQLite;
    QString items, documents;
    if (!fromRoom) {
        items = sqlite ? QStringLiteral("INDEXED BY ix_receptiondocumentitem_document_room ")
                       : QStringLiteral("FORCE INDEX (ix_receptiondocumentitem_document_room) ");
    } else {
        items = sqlite ? QStringLiteral("INDEXED BY ix_receptiondocumentitem_room_document ")
                       : QStringLiteral("FORCE INDEX (ix_receptiondocumentitem_room_document) ");
        documents = sqlite ? QStringLiteral("NOT INDEXED ") : QStringLiteral("FORCE INDEX (PRIMARY) ");
    }
    // The keys are the module's own integers, written as numbers.
    QString rooms;
    if (overlap.Rooms.size() == 1) {
        rooms = QStringLiteral(" AND rdi.receptionroomid = %1").arg(overlap.Rooms.first());
    } else if (!overlap.Rooms.isEmpty()) {
        QStringList keys;
        keys.reserve(overlap.Rooms.size());
        for (qint32 key : overlap.Rooms)
            keys << QString::number(key);
        rooms = QStringLiteral(" AND rdi.receptionroomid IN (%1)").arg(keys.join(QLatin1Char(',')));
    }
    return SqlText::format(kOverlapSql, {items, documents, joins, QString::number(overlap.DocumentKey), SqlText::quoted(overlap.DocumentType),
                                         arrival, arrival, departure, departure, arrival, departure, earlier, later, rooms});
}

QString RoomOverlapCountsSql(const TZConnection &connection, const TRoomOverlap &overlap)
{
    return QStringLiteral("SELECT rdi.receptionroomid, ") + kCountColumn + RoomOverlapRowsSql(connection, overlap)
           + QStringLiteral(" GROUP BY rdi.receptionroomid");
}

// ---------------------------------------------------------------- the count

QString RoomConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType, const QDateTime &arrival,
                         const QDateTime &departure, qint32 roomKey)
{
    return QStringLiteral("SELECT ") + kCountColumn
           + RoomOverlapRowsSql(connection, TRoomOverlap{documentKey, documentType, arrival, departure, {roomKey}});
}

int CountRoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                       const QDateTime &arrival, const QDateTime &departure, qint32 roomKey)
{
    TZQuery query;
    query.SetConnection(&connection);
    query.SetSQL(RoomConflictsSql(connection, documentKey, documentType, arrival, departure, roomKey));
    query.Open();
    query.First();
    return query.FieldByName(QStringLiteral("receptiondocumentitemnumber")).AsInteger();
}

QString RoomsConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType,
                          const QDateTime &arrival, const QDateTime &departure, const QList<qint32> &roomKeys)
{
    if (roomKeys.isEmpty())
        throw EMError(QStringLiteral("Zauzetost soba: nijedna soba nije data."));
    return RoomOverlapCountsSql(connection, TRoomOverlap{documentKey, documentType, arrival, departure, roomKeys});
}

QHash<qint32, int> CountRoomsConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                                       const QDateTime &arrival, const QDateTime &departure, const QList<qint32> &roomKeys)
{
    QHash<qint32, int> counts;
    QSqlQuery q = connection.exec(RoomsConflictsSql(connection, documentKey, documentType, arrival, departure, roomKeys));
    while (q.next())
        counts.insert(q.value(0).toInt(), q.value(1).toInt());
    if (q.lastError().isValid())
        connection.raise(q.lastError(), q.lastQuery());
    return counts;
}

QList<TRoomConflict> RoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                                   const QDateTime &arrival, const QDateTime &departure, qint32 roomKey)
{
    // the room and the guest by their keys, after the count's own joins
    const QString sql =
        kRowColumns + RoomOverlapRowsSql(connection, TRoomOverlap{documentKey, documentType, arrival, departure, {roomKey}}, kRowJoins);
    QList<TRoomConflict> found;
    QSqlQuery q = connection.exec(sql);
    while (q.next())
        found << TRoomConflict{roomKey,
                               q.value(0).toString(),
                               q.value(1).toString(),
                               q.value(2).toString(),
                               q.value(3).toString(),
                               storedDateTime(q.value(4)),
                               storedDateTime(q.value(5))};
    std::sort(found.begin(), found.end(), [](const TRoomConflict &a, const TRoomConflict &b) { return a.Arrival < b.Arrival; });
    return found;
}

// ---------------------------------------------------------------- the document check

bool DocumentValueGiven(TDocumentCheck check, const TDocumentValues &values)
{
    switch (check) {
    case TDocumentCheck::Number:
        return !values.Number.isEmpty();
    case TDocumentCheck::Arrival:
        return values.HasArrival;
    case TDocumentCheck::Departure:
        return values.HasDeparture;
    case TDocumentCheck::Type:
        return !values.Type.isEmpty();
    case TDocumentCheck::Visitor:
        return values.HasVisitor;
    }
    return false;
}

bool DocumentValueValid(TDocumentCheck check, const TDocumentValues &values, TZConnection &connection)
{
    const auto dateValid = [](const QDateTime &value) {
        return value.isValid() && value.date().year() >= 1 && value.date().year() <= 9999;
    };
    switch (check) {
    case TDocumentCheck::Number: {
        if (values.Number.trimmed().isEmpty()) // blanks are no number
            return false;
        return !ReceptionDocNumTaken(connection, values.Type, values.Number, values.Key);
    }
    case TDocumentCheck::Arrival:
        return dateValid(values.Arrival);
    case TDocumentCheck::Departure:
        // wall-clock digits: one side may lie in a daylight-saving gap
        return dateValid(values.Departure)
               && (!dateValid(values.Arrival) || wallClockMs(values.Departure) >= wallClockMs(values.Arrival));
    case TDocumentCheck::Type:
        return GetReceptionCaption(values.Type) != values.Type; // only the module's own types
    case TDocumentCheck::Visitor:
        return values.Visitor > 0;
    }
    return false;
}

// ---------------------------------------------------------------- outcomes

QString TBookingOutcome::Message() const
{
    switch (Kind) {
    case TKind::RoomTaken: {
        QStringList lines{QString::fromUtf8(_ROOM_DATE_ERR)};
        for (const TRoomConflict &c : Conflicts) {
            QString holder = GetReceptionCaption(c.DocumentType) + QLatin1Char(' ') + c.DocumentNumber;
            if (!c.Visitor.trimmed().isEmpty())
                holder += QStringLiteral(" (%1)").arg(c.Visitor);
            lines << QStringLiteral("Soba %1 je zauzeta: %2, od %3 do %4.").arg(c.Room, holder, moment(c.Arrival), moment(c.Departure));
        }
        return lines.join(QLatin1Char('\n'));
    }
    case TKind::Busy:
        return QString::fromUtf8(_BOOKING_BUSY_ERR);
    case TKind::NotFound:
        return {};
    case TKind::Stored:
        if (NumberChanged())
            return QStringLiteral("Broj je promenjen u %1 jer je %2 u međuvremenu zauzet.").arg(Number, ShownNumber);
        return {};
    }
    return {};
}

// ---------------------------------------------------------------- the operations

TBookingOutcome BookRoom(TZConnection &connection, const TRoomBooking &request, const std::function<void()> &store)
{
    TChecked checked{request.DocumentKey, request.DocumentType, request.Arrival, request.Departure, request.Describe, {}};
    return described(connection, booked(connection, [&](TBooking &booking, TBookingOutcome &outcome) {
        booking.LockRooms({request.RoomKey});
        if (anyTaken(connection, checked, {request.RoomKey})) {
            refuse(outcome);
            return false;
        }
        if (store)
            store();
        else
            connection.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                            {request.DocumentKey, request.RoomKey});
        return true;
    }), checked);
}

TBookingOutcome StoreDocument(TZConnection &connection, const TDocumentStore &request, const std::function<void(const QString &)> &store)
{
    TChecked checked{request.DocumentKey, request.DocumentType, request.Arrival, request.Departure, request.Describe, {}};
    return described(connection, booked(connection, [&](TBooking &booking, TBookingOutcome &outcome) {
        // Only a number the engine may change takes the numbering lock: the editor's proposal.
        // A number typed, or a stored document's, meets the unique key alone.
        const bool proposed = request.Posting && !request.DocumentType.isEmpty() && !request.ProposedNumber.isEmpty()
                              && request.Number == request.ProposedNumber;
        if (proposed)
            booking.LockNumbering(request.DocumentType, ReceptionDocNumPeriod(request.NumberPattern, request.ProposedFrom));
        booking.LockRooms(request.Rooms);
        if (!request.Rooms.isEmpty()) {
            // Without both ends of the period no room is free: refused rather than let through unchecked.
            if (!request.Arrival.isValid() || !request.Departure.isValid()) {
                refuse(outcome);
                return false;
            }
            if (anyTaken(connection, checked, request.Rooms)) {
                refuse(outcome);
                return false;
            }
        }
        QString number = request.Number;
        // The editor's own number, stored by another desk meanwhile: the next free one.
        if (request.Posting && !request.ProposedNumber.isEmpty() && number == request.ProposedNumber
            && ReceptionDocNumTaken(connection, request.DocumentType, number, request.DocumentKey)) {
            number = NextReceptionDocNum(connection, request.NumberPattern, request.DocumentType, request.ProposedFrom);
            outcome.ShownNumber = request.ProposedNumber;
        }
        try {
            store(number);
        } catch (...) {
            if (proposed)
                retryWhenNumberTaken(connection, request.DocumentType, number, request.DocumentKey);
            throw;
        }
        outcome.Number = number;
        return true;
    }), checked);
}

TBookingOutcome CopyDocument(TReceptionDM &dm, qint32 documentId, const QStringList &overrides)
{
    TZConnection &conn = dm.connection();
    // One booking: the new document numbers its type and holds the rooms like any other store,
    // so a copy can neither double-book a room nor store what a post would refuse.
    TChecked checked; // the new document: no key yet
    return described(conn, booked(conn, [&](TBooking &booking, TBookingOutcome &outcome) {
        const TTableInfo &info = conn.tableInfo(QStringLiteral("receptiondocument"));
        QSqlQuery source = conn.exec(QStringLiteral("SELECT * FROM receptiondocument WHERE receptiondocumentid = ?"), {documentId});
        if (!source.next()) {
            outcome.Kind = TBookingOutcome::TKind::NotFound;
            return false;
        }
        QHash<QString, QVariant> row;
        for (const QString &column : info.columns)
            row.insert(column, source.value(column));
        source.finish();
        const QHash<QString, QString> replaced = dm.ParseOverrides(info, overrides);
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
            row.insert(it.key(), it.value());
        const QString numberColumn = info.column(QStringLiteral("number"));
        const bool numberGiven = replaced.contains(numberColumn);
        takeAsFields(dm, row, info);
        const QString type = row.value(info.column(QStringLiteral("receptiondocumenttype"))).toString();
        const QDateTime arrival = row.value(info.column(QStringLiteral("arrivaldate"))).toDateTime();
        const QDateTime departure = row.value(info.column(QStringLiteral("departuredate"))).toDateTime();
        if (!type.isEmpty())
            booking.LockNumbering(type, ReceptionDocNumPeriod(dm.DocNumFmt(), arrival));
        // The copy keeps the source's number where the new type has it free. Reservations and
        // stays are counted apart, so a stay of that number mostly exists already: then the copy
        // is numbered as a new document of its type rather than refused for a number the clerk
        // cannot change. A number the caller gives is kept, and checked.
        if (!numberGiven && !type.isEmpty() && arrival.isValid() && dm.ReceptionDocNumTaken(type, row.value(numberColumn).toString(), 0))
            if (const QString next = dm.GetReceptionDocNum(type, arrival); !next.isEmpty())
                row[numberColumn] = next;
        QList<qint32> rooms;
        QSqlQuery items = conn.exec(QStringLiteral("SELECT receptionroomid FROM receptiondocumentitem WHERE receptiondocumentid = ? "
                                                   "ORDER BY receptiondocumentitemid"),
                                    {documentId});
        while (items.next())
            rooms << items.value(0).toInt();
        items.finish();
        booking.LockRooms(rooms);
        try {
            checkCopy(dm, row, info, conn);
        } catch (...) {
            if (!numberGiven)
                retryWhenNumberTaken(conn, type, row.value(numberColumn).toString(), 0);
            throw;
        }
        checked.type = type;
        checked.arrival = arrival;
        checked.departure = departure;
        if (anyTaken(conn, checked, rooms)) {
            refuse(outcome);
            return false;
        }
        QStringList columns;
        QVariantList values;
        for (const QString &column : info.columns)
            if (column != info.keyColumn) {
                columns << column;
                values << row.value(column);
            }
        try {
            conn.exec(QStringLiteral("INSERT INTO receptiondocument (%1) VALUES (%2)")
                          .arg(columns.join(QLatin1String(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1String(", "))),
                      values);
        } catch (...) {
            if (!numberGiven)
                retryWhenNumberTaken(conn, type, row.value(numberColumn).toString(), 0);
            throw;
        }
        outcome.DocumentKey = qint32(conn.lastInsertId());
        outcome.Number = row.value(numberColumn).toString();
        for (qint32 room : rooms)
            conn.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                      {outcome.DocumentKey, room});
        return true;
    }), checked);
}
