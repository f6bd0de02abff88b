#include "documents/ReceptionRoomAvailabilityUnit.h"

#include "Clock.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "SqlText.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <algorithm>

namespace {

const QString kConflictSql = QStringLiteral(
    "SELECT COUNT(rdi.receptiondocumentitemid) AS receptiondocumentitemnumber FROM receptiondocumentitem AS rdi "
    "LEFT JOIN receptiondocument AS rd ON rdi.receptiondocumentid = rd.receptiondocumentid WHERE "
    "rd.receptiondocumentid != %d AND rdi.receptionroomid = %d AND receptiondocumenttype = '%s' AND "
    "((arrivaldate <= '%s' AND departuredate >= '%s') OR (arrivaldate <= '%s' AND departuredate >= '%s') OR "
    "(arrivaldate >= '%s' AND departuredate <= '%s')) "
    // Implied by the three clauses for every stored document (none departs before it arrives),
    // so they change no count; they let the database start from the documents around the
    // period instead of the room's whole history.
    "AND departuredate >= '%s' AND arrivaldate <= '%s'");

// Seconds only: milliseconds are dropped, never rounded up.
QString instant(const QDateTime &value)
{
    if (!value.isValid())
        throw EValidationError(QStringLiteral("Zauzetost sobe ne može da se proveri bez ispravnih datuma dolaska i odlaska."));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A count starts from the documents around the period when the period began at most this
// many days ago: those still there after such a day are the guests in house and the bookings
// to come. For an older period the documents since it grow with how far back it lies, while a
// room's own rows grow only with the years, so it starts from the room.
constexpr int kRecentDays = 31;

// The database is told which way to go: left to itself it may start from every row the room
// ever had for today's periods, or from every document since an old period.
void addJoinHints(QString &pattern, TDialect dialect, bool fromRoom)
{
    const bool sqlite = dialect == TDialect::SQLite;
    QString items, documents;
    if (!fromRoom) {
        items = sqlite ? QStringLiteral("INDEXED BY ix_receptiondocumentitem_document_room ")
                       : QStringLiteral("FORCE INDEX (ix_receptiondocumentitem_document_room) ");
    } else {
        items = sqlite ? QStringLiteral("INDEXED BY ix_receptiondocumentitem_room_document ")
                       : QStringLiteral("FORCE INDEX (ix_receptiondocumentitem_room_document) ");
        documents = sqlite ? QStringLiteral("NOT INDEXED ") : QStringLiteral("FORCE INDEX (PRIMARY) ");
    }
    pattern.insert(pattern.indexOf(QLatin1String("ON rdi.receptiondocumentid")), documents);
    pattern.insert(pattern.indexOf(QLatin1String("LEFT JOIN")), items);
}

QString conflictSql(TDialect dialect, qint32 documentKey, const QString &type, const QString &arrival,
                    const QString &departure, qint32 roomKey)
{
    // The texts compare as the instants do.
    const QString &earlier = std::min(arrival, departure), &later = std::max(arrival, departure);
    const QString recent = Today().addDays(-kRecentDays).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    QString pattern = kConflictSql;
    addJoinHints(pattern, dialect, earlier < recent);
    return SqlText::format(pattern, {QString::number(documentKey), QString::number(roomKey),
                                     QString(type).replace(QLatin1Char('\''), QLatin1String("''")), arrival, arrival,
                                     departure, departure, arrival, departure, earlier, later});
}

int runCount(TZQuery &query, const QString &sql)
{
    query.Close();
    query.SetSQL(sql);
    query.Open();
    query.First();
    return query.FieldByName(QStringLiteral("receptiondocumentitemnumber")).AsInteger();
}

// A period without both ends cannot be checked, so no room is free for it.
bool hasPeriod(const TReceptionDM &dm)
{
    return dm.ReceptionDocumentZQarrivaldate->AsDateTime().isValid() && dm.ReceptionDocumentZQdeparturedate->AsDateTime().isValid();
}

} // namespace

QString RoomConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType, const QDateTime &arrival,
                         const QDateTime &departure, qint32 roomKey)
{
    return conflictSql(connection.dialect(), documentKey, documentType, instant(arrival), instant(departure), roomKey);
}

int CountRoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                       const QDateTime &arrival, const QDateTime &departure, qint32 roomKey)
{
    TZQuery query;
    query.SetConnection(&connection);
    return runCount(query, RoomConflictsSql(connection, documentKey, documentType, arrival, departure, roomKey));
}

bool CheckRoomDate(qint32 roomKey)
{
    TReceptionDM &dm = *ReceptionDM;
    if (!hasPeriod(dm))
        return false;
    return CountRoomConflicts(*dm.ZConnection(), dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(),
                              dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), dm.ReceptionDocumentZQarrivaldate->AsDateTime(),
                              dm.ReceptionDocumentZQdeparturedate->AsDateTime(), roomKey)
           < 1;
}

bool CheckRoomsDate()
{
    TReceptionDM &dm = *ReceptionDM;
    if (!hasPeriod(dm) && !dm.ReceptionDocumentItemZQ->IsEmpty())
        return false;
    bool result = true;
    TZQuery query;
    query.SetConnection(dm.ZConnection());
    // The walk moves the rooms' own cursor, so the editor's room grid follows it.
    TZQuery &rooms = *dm.ReceptionDocumentItemZQ;
    rooms.First();
    while (!rooms.Eof()) {
        const int count = runCount(query, RoomConflictsSql(*dm.ZConnection(), dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(),
                                                           dm.ReceptionDocumentZQreceptiondocumenttype->AsString(),
                                                           dm.ReceptionDocumentZQarrivaldate->AsDateTime(),
                                                           dm.ReceptionDocumentZQdeparturedate->AsDateTime(),
                                                           dm.ReceptionDocumentItemZQreceptionroomid->AsInteger()));
        if (count > 0)
            result = false;
        rooms.Next();
    }
    return result;
}
