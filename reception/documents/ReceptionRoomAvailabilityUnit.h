#pragma once
// Whether a room is free for the current document: no room row of another document of the
// same type may touch or overlap its period. Runs on whatever transaction the caller holds,
// so "check, then store the room" can be made one unit of work.

#include <QDateTime>
#include <QString>

class TZConnection;

// Room rows of other documents of this type whose period touches or overlaps [arrival, departure].
int CountRoomConflicts(TZConnection &connection, qint32 documentKey, const QString &documentType,
                       const QDateTime &arrival, const QDateTime &departure, qint32 roomKey);

// The statement CountRoomConflicts runs, for plans and comparisons.
QString RoomConflictsSql(const TZConnection &connection, qint32 documentKey, const QString &documentType, const QDateTime &arrival,
                         const QDateTime &departure, qint32 roomKey);

// For the current row of ReceptionDM's documents, with its unsaved dates. Without an arrival
// or a departure no room is free: the check fails rather than let an unchecked room through.
bool CheckRoomDate(qint32 roomKey); // is this room free?
bool CheckRoomsDate();              // is every room of the document free? Walks the document's rooms.
