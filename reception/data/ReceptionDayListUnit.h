#pragma once
// The desk's day in plain values: who arrives, who is in the hotel, who leaves on a day, and
// which rooms are free for a period. The day board and the free-room finder show these; the
// tests and the benchmarks call them without a widget.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TZConnection;
class TZQuery;
class TReceptionDM;
struct TBookingOutcome;

enum class TDayList { Arrivals, InHouse, Departures };

// One document of a day's list, listed once however many rooms it holds.
struct TDayRow {
    qint32 DocumentKey = 0;
    QString DocumentType;
    QString Number;
    QString Visitor;
    QStringList Rooms; // room numbers in natural order (2, 10, 101)
    QDateTime Arrival;
    QDateTime Departure;
    QString Comment;
};

// Arrivals: reservations and stays arriving on the day. In the hotel: stays whose period holds
// the moment, now when the day is today's, else the night after the day (its closing midnight,
// the schedule's night). Departures: stays departing on the day. The day is whole, 00:00:00 to
// 23:59:59. In order of arrival (departures: of departure).
QList<TDayRow> DayList(TZConnection &connection, TDayList list, const QDate &day);
// The statement DayList runs, for plans and comparisons.
QString DayListSql(TDayList list, const QDate &day);

// What the finder is asked.
struct TFreeRoomRequest {
    QString DocumentType = QStringLiteral("R");
    QDateTime Arrival;
    QDateTime Departure;
    int MinimumCapacity = 0; // defaultcapacity at least this; 0 for any
    QString Attribute;       // an attribute name or value holding this text; empty for any
    qint32 DocumentKey = 0;  // a stored document whose own rooms do not count; 0 for a new one
};

// Refuses (EValidationError) a request the count cannot answer: dates missing or out of range,
// a departure before the arrival, a type that is no document type.
void CheckFreeRoomRequest(const TFreeRoomRequest &request);

// The rooms that the availability count finds free for the period, all at once: one statement
// grouping the conflicting room rows by room, then the rooms none of them holds. The query's
// named parameters are the capacity and the attribute text.
QString FreeRoomsSql(const TZConnection &connection, const TFreeRoomRequest &request);
// Opens query (on connection) on the free rooms, in natural room-number order. Its columns are
// the room's: receptionroomid, number, floor, description, defaultcapacity, maxcapacity.
void OpenFreeRooms(TZQuery &query, TZConnection &connection, const TFreeRoomRequest &request);
// The free rooms' keys, in natural room-number order.
QList<qint32> FreeRooms(TZConnection &connection, const TFreeRoomRequest &request);

// ---------------------------------------------------------------- check-in and check-out

// The arrival of a stay that a reservation becomes: the guest's moment when it differs from
// the planned one (a guest early or late), else the planned arrival.
bool ArrivalDiffers(const QDateTime &planned, const QDateTime &now);

// A stay leaves before its planned departure.
bool LeavesEarly(const QDateTime &plannedDeparture, const QDateTime &now);

// Checks a reservation in through the booking engine: the stay it becomes is the copy with the
// new type and the arrival given, with its rooms, booked as any copy is (the rooms locked and
// counted against the stays of the new period; a room taken refuses it and nothing is stored).
// The outcome's DocumentKey is the new stay.
TBookingOutcome CheckInReservation(TReceptionDM &dm, qint32 reservationKey, const QDateTime &arrival);

// Sets the stay's departure to the moment, as one unit of work; false when there is no such
// stay any more (another desk deleted it).
bool CheckOutStay(TZConnection &connection, qint32 stayKey, const QDateTime &departure);

// Texts of the board and the finder.
inline constexpr char _DAY_EARLY_ARRIVAL_ASK[] =
    "Gost dolazi u %1, a dolazak je predviđen za %2. Upisati sadašnje vreme kao vreme dolaska?";
inline constexpr char _DAY_EARLY_DEPARTURE_ASK[] =
    "Gost odlazi pre predviđenog odlaska (%1). Upisati sadašnje vreme kao vreme odlaska?";
inline constexpr char _DAY_DOCUMENT_GONE[] = "Dokument više ne postoji; spisak je osvežen.";
inline constexpr char _FREE_ROOMS_DATES_ERR[] = "Datum odlaska ne sme biti pre datuma dolaska.";
inline constexpr char _FREE_ROOMS_NO_DATES_ERR[] = "Upišite datum i vreme dolaska i odlaska (dd.mm.gggg ss:mm).";
