/*
 * Builds and runs the front desk's queries: the documents arriving, in house or departing on a
 * day, and the rooms free for a period. It also turns a reservation into a stay and ends a stay.
 * Statement text is built apart from its execution: DayList runs what DayListSql returns and folds
 * the joined rows into one per document. A free room request is checked first, then becomes SQL,
 * then gets its parameters and is opened, and FreeRooms collects the keys from that opened query.
 * Nothing is kept between calls, as the connection or data module comes from the caller.
 */
#include "data/ReceptionDayListUnit.h"

#include "Clock.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionBookingUnit.h"
#include "SqlText.h"
#include "TField.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {

// One row per room of a document; DayList folds them into one row per document.
const QString kDayListSql = QStringLiteral(
    "SELECT rd.receptiondocumentid, rd.receptiondocumenttype, rd.number, rd.comment, rd.arrivaldate, rd.departuredate, "
    "CONCAT(rv.firstname,' ',rv.lastname) AS visitorname, CONCAT(rr.number,'') AS room "
    "FROM receptiondocument AS rd "
    "LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid "
    "LEFT JOIN receptiondocumentitem AS rdi ON rdi.receptiondocumentid = rd.receptiondocumentid "
    "LEFT JOIN receptionroom AS rr ON rr.receptionroomid = rdi.receptionroomid "
    "WHERE %s ORDER BY %s, rd.receptiondocumentid");

// The rooms of no group of the availability count's rows, every room's counted at once.
const QString kFreeRoomsSql = QStringLiteral(
    "SELECT rr.receptionroomid, rr.number, rr.floor, rr.description, rr.defaultcapacity, rr.maxcapacity "
    "FROM receptionroom AS rr LEFT JOIN (%s) AS taken ON taken.receptionroomid = rr.receptionroomid "
    "WHERE taken.receptionroomid IS NULL");

QString instant(const QDateTime &value)
{
    return StatementInstant(value); // seconds: milliseconds dropped
}

// Joins the text straight from the date, without a QDateTime, so no time zone or clock change can
// shift the midnight.
QString dayStart(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// The last whole second of the day, meant as an inclusive bound (<=) for values kept to the
// second.
QString dayEnd(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

// Years are held to 1 through 9999, so the year always fits the four digits of a yyyy-MM-dd date.
bool validInstant(const QDateTime &value)
{
    return value.isValid() && value.date().year() >= 1 && value.date().year() <= 9999;
}

// Numeric mode compares runs of digits as numbers, so room 9 comes before room 10, where plain
// text order would put 10 first.
QCollator roomCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace

QString DayListSql(TDayList list, const QDate &day)
{
    const QString from = dayStart(day), to = dayEnd(day);
    switch (list) {
    case TDayList::Arrivals:
        // No condition on the document type, unlike the other two lists: a reservation due that
        // day is listed as well as a stay.
        return SqlText::format(kDayListSql, {SqlText::format(QStringLiteral("rd.arrivaldate >= '%s' AND rd.arrivaldate <= '%s'"), {from, to}),
                                             QStringLiteral("rd.arrivaldate")});
    // For a day other than today, the stay must span the midnight that ends it. For 10 May both
    // bounds are 11 May 00:00:00: a stay from 9 May to 12 May is listed, one leaving on 10 May at
    // 18:00 is not, and neither is one leaving exactly at that midnight.
    case TDayList::InHouse: {
        // Today: at this moment; another day: its night, through its closing midnight.
        const QString condition =
            day == Today() ? SqlText::format(QStringLiteral("rd.arrivaldate <= '%s' AND rd.departuredate > '%s'"),
                                             {instant(Now()), instant(Now())})
                           : SqlText::format(QStringLiteral("rd.arrivaldate < '%s' AND rd.departuredate > '%s'"),
                                             {dayStart(day.addDays(1)), dayStart(day.addDays(1))});
        return SqlText::format(kDayListSql, {QStringLiteral("rd.receptiondocumenttype = 'A' AND ") + condition,
                                             QStringLiteral("rd.arrivaldate")});
    }
    case TDayList::Departures:
        return SqlText::format(kDayListSql, {SqlText::format(QStringLiteral("rd.receptiondocumenttype = 'A' AND "
                                                                            "rd.departuredate >= '%s' AND rd.departuredate <= '%s'"),
                                                             {from, to}),
                                             QStringLiteral("rd.departuredate")});
    }
    // A list value the switch does not handle gives an empty statement.
    return {};
}

QList<TDayRow> DayList(TZConnection &connection, TDayList list, const QDate &day)
{
    TZQuery query;
    query.SetConnection(&connection);
    query.SetSQL(DayListSql(list, day));
    query.Open();
    TField &key = query.FieldByName(QStringLiteral("receptiondocumentid"));
    TField &type = query.FieldByName(QStringLiteral("receptiondocumenttype"));
    TField &number = query.FieldByName(QStringLiteral("number"));
    TField &comment = query.FieldByName(QStringLiteral("comment"));
    TField &arrival = query.FieldByName(QStringLiteral("arrivaldate"));
    TField &departure = query.FieldByName(QStringLiteral("departuredate"));
    TField &visitor = query.FieldByName(QStringLiteral("visitorname"));
    TField &room = query.FieldByName(QStringLiteral("room"));
    QList<TDayRow> rows;
    // Maps a document key to its index in rows. An index stays valid when the list grows and moves
    // its elements, which a pointer or reference would not.
    QHash<qint32, qsizetype> byKey;
    for (query.First(); !query.Eof(); query.Next()) {
        const qint32 k = key.AsInteger();
        auto found = byKey.constFind(k);
        // The first row of a document creates its entry, so the result keeps the statement's order
        // by date and key. Three joined rows for one document with three rooms give one entry with
        // three rooms.
        if (found == byKey.constEnd()) {
            found = byKey.insert(k, rows.size());
            rows.append(TDayRow{k, type.AsString(), number.AsString(), visitor.AsString(), {}, arrival.AsDateTime(),
                                departure.AsDateTime(), comment.AsString()});
        }
        // The outer joins return a document without rooms as one row; with a null room it stays in
        // the list with no rooms.
        if (!room.IsNull())
            rows[*found].Rooms << room.AsString();
    }
    const QCollator collator = roomCollator();
    for (TDayRow &row : rows)
        std::sort(row.Rooms.begin(), row.Rooms.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return rows;
}

// Throws EValidationError at the first rule broken. The dates are validated before they are
// compared, and a departure equal to the arrival passes.
void CheckFreeRoomRequest(const TFreeRoomRequest &request)
{
    if (!validInstant(request.Arrival) || !validInstant(request.Departure))
        throw EValidationError(QString::fromUtf8(_FREE_ROOMS_NO_DATES_ERR));
    if (request.Departure < request.Arrival)
        throw EValidationError(QString::fromUtf8(_FREE_ROOMS_DATES_ERR));
    if (request.DocumentType != QLatin1String("R") && request.DocumentType != QLatin1String("A"))
        throw EValidationError(QStringLiteral("Nepoznata vrsta dokumenta: %1.").arg(request.DocumentType));
}

// The statement ends in a WHERE clause, so further filters can simply be appended with AND. Each
// optional filter brings a named parameter, which whoever runs the statement must bind under the
// same condition.
QString FreeRoomsSql(const TZConnection &connection, const TFreeRoomRequest &request)
{
    CheckFreeRoomRequest(request);
    QString sql = SqlText::format(
        kFreeRoomsSql,
        {RoomOverlapCountsSql(connection, TRoomOverlap{request.DocumentKey, request.DocumentType, request.Arrival, request.Departure, {}})});
    if (request.MinimumCapacity > 0)
        sql += QStringLiteral(" AND rr.defaultcapacity >= :capacity");
    if (!request.Attribute.trimmed().isEmpty())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM receptionroomattribute AS ra WHERE ra.receptionroomid = rr.receptionroomid "
                              "AND (ra.roomattribute LIKE :attribute %1 OR ra.roomattributevalue LIKE :attribute %1))")
                   .arg(SqlText::likeEscapeClause());
    return sql;
}

void OpenFreeRooms(TZQuery &query, TZConnection &connection, const TFreeRoomRequest &request)
{
    // The query may still be open from an earlier search. It is closed before the request is
    // checked, so a rejected request leaves it closed.
    query.Close();
    query.SetConnection(&connection);
    query.SetSQL(FreeRoomsSql(connection, request));
    // These two conditions must match those in FreeRoomsSql: a parameter exists in the statement
    // only when its filter was added.
    if (request.MinimumCapacity > 0)
        query.ParamByName(QStringLiteral("capacity")).SetAsInteger(request.MinimumCapacity);
    if (!request.Attribute.trimmed().isEmpty())
        query.ParamByName(QStringLiteral("attribute"))
            .SetAsString(QLatin1Char('%') + SqlText::likePattern(request.Attribute.trimmed()) + QLatin1Char('%'));
    query.Open();
    // The statement has no ORDER BY; the order by room number is set here on the opened query, and
    // First then moves to the top row of that order.
    query.SetSortedFields(QStringLiteral("number"));
    query.First();
}

// The keys come in the room number order set by OpenFreeRooms.
QList<qint32> FreeRooms(TZConnection &connection, const TFreeRoomRequest &request)
{
    TZQuery query;
    OpenFreeRooms(query, connection, request);
    QList<qint32> keys;
    TField &key = query.FieldByName(QStringLiteral("receptionroomid"));
    for (query.First(); !query.Eof(); query.Next())
        keys << key.AsInteger();
    return keys;
}

// Seconds are cut off, not rounded: 14:00:05 and 14:00:50 count as the same arrival.
bool ArrivalDiffers(const QDateTime &planned, const QDateTime &now)
{
    // To the minute: the clerk sees minutes, and a guest a few seconds off is on time.
    const auto minute = [](const QDateTime &t) { return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())); };
    return minute(planned) != minute(now);
}

// Compares the full instants, without cutting to the minute; leaving exactly at the planned time
// is not early.
bool LeavesEarly(const QDateTime &plannedDeparture, const QDateTime &now)
{
    return now < plannedDeparture;
}

// The stay is made as a copy of the reservation with two fields overridden, each written as
// name=value: the type becomes A and the arrival the given instant. The outcome is whatever
// CopyDocument reports.
TBookingOutcome CheckInReservation(TReceptionDM &dm, qint32 reservationKey, const QDateTime &arrival)
{
    return CopyDocument(dm, reservationKey, {QStringLiteral("receptiondocumenttype=A"), QStringLiteral("arrivaldate=") + instant(arrival)});
}

// The conditions sit in the UPDATE itself, so no earlier read is needed. A key of another type, or
// a departure before the arrival, matches no row: for an arrival on 10 May at 14:00, a departure
// at 13:00 changes nothing and returns false.
bool CheckOutStay(TZConnection &connection, qint32 stayKey, const QDateTime &departure)
{
    TTransaction tx(connection);
    TZQuery query;
    query.SetConnection(&connection);
    // Only ever earlier: a departure brought forward frees rooms and takes none.
    query.SetSQL(QStringLiteral("UPDATE receptiondocument SET departuredate = :departure "
                                "WHERE receptiondocumentid = :id AND receptiondocumenttype = 'A' AND arrivaldate <= :departure"));
    query.ParamByName(QStringLiteral("departure")).SetValue(instant(departure));
    query.ParamByName(QStringLiteral("id")).SetAsInteger(stayKey);
    const int changed = query.ExecSQL();
    tx.Commit();
    return changed > 0;
}
