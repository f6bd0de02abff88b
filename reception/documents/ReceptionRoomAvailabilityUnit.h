#pragma once
// Whether a room is free for the current document of ReceptionDM: the booking engine's count
// (data/ReceptionBookingUnit) on the document's values, with its unsaved dates. Without an
// arrival or a departure no room is free: the check fails rather than let an unchecked room through.

#include <QtGlobal>

bool CheckRoomDate(qint32 roomKey); // is this room free?
bool CheckRoomsDate();              // is every room of the document free? Walks the document's rooms.
