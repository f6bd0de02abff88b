#include "ReceptionRoomAvailabilityUnit.h"

#include "ReceptionDMUnit.h"
#include "SqlText.h"
#include "TZQuery.h"

namespace {

const QString kConflictSql = QStringLiteral(
    "SELECT COUNT(rdi.receptiondocumentitemid) AS receptiondocumentitemnumber FROM receptiondocumentitem AS rdi "
    "LEFT JOIN receptiondocument AS rd ON rdi.receptiondocumentid = rd.receptiondocumentid WHERE "
    "rd.receptiondocumentid != %d AND rdi.receptionroomid = %d AND receptiondocumenttype = '%s' AND "
    "((arrivaldate <= '%s' AND departuredate >= '%s') OR (arrivaldate <= '%s' AND departuredate >= '%s') OR "
    "(arrivaldate >= '%s' AND departuredate <= '%s')) ");

// Seconds only: milliseconds are dropped, never rounded up.
QString instant(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString conflictSql(qint32 documentKey, const QString &type, const QString &arrival, const QString &departure, qint32 roomKey)
{
    return SqlText::format(kConflictSql, {QString::number(documentKey), QString::number(roomKey),
                                          QString(type).replace(QLatin1Char('\''), QLatin1String("''")), arrival,
                                          arrival, departure, departure, arrival, departure});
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

int CountRoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                       const QDateTime &arrival, const QDateTime &departure, qint32 roomKey)
{
    TZQuery query;
    query.SetConnection(&connection);
    return runCount(query, conflictSql(documentKey, documentType, instant(arrival), instant(departure), roomKey));
}

bool CheckRoomDate(qint32 roomKey)
{
    TReceptionDM &dm = *ReceptionDM;
    if (!hasPeriod(dm))
        return false;
    const QString arrival = instant(dm.ReceptionDocumentZQarrivaldate->AsDateTime());
    const QString departure = instant(dm.ReceptionDocumentZQdeparturedate->AsDateTime());
    TZQuery query;
    query.SetConnection(dm.ZConnection());
    const int count = runCount(query, conflictSql(dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(),
                                                  dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), arrival,
                                                  departure, roomKey));
    return count < 1;
}

bool CheckRoomsDate()
{
    TReceptionDM &dm = *ReceptionDM;
    if (!hasPeriod(dm) && !dm.ReceptionDocumentItemZQ->IsEmpty())
        return false;
    bool result = true;
    const QString arrival = instant(dm.ReceptionDocumentZQarrivaldate->AsDateTime());
    const QString departure = instant(dm.ReceptionDocumentZQdeparturedate->AsDateTime());
    TZQuery query;
    query.SetConnection(dm.ZConnection());
    // The walk moves the rooms' own cursor, so the editor's room grid follows it.
    TZQuery &rooms = *dm.ReceptionDocumentItemZQ;
    rooms.First();
    while (!rooms.Eof()) {
        const int count = runCount(query, conflictSql(dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(),
                                                      dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), arrival,
                                                      departure, dm.ReceptionDocumentItemZQreceptionroomid->AsInteger()));
        if (count > 0)
            result = false;
        rooms.Next();
    }
    return result;
}
