#include "documents/ReceptionRoomAvailabilityUnit.h"

#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "TZQuery.h"

namespace {

// A period without both ends cannot be checked, so no room is free for it.
bool hasPeriod(const TReceptionDM &dm)
{
    return dm.ReceptionDocumentZQarrivaldate->AsDateTime().isValid() && dm.ReceptionDocumentZQdeparturedate->AsDateTime().isValid();
}

int conflicts(TReceptionDM &dm, qint32 roomKey)
{
    return CountRoomConflicts(*dm.ZConnection(), dm.ReceptionDocumentZQreceptiondocumentid->AsInteger(),
                              dm.ReceptionDocumentZQreceptiondocumenttype->AsString(), dm.ReceptionDocumentZQarrivaldate->AsDateTime(),
                              dm.ReceptionDocumentZQdeparturedate->AsDateTime(), roomKey);
}

} // namespace

bool CheckRoomDate(qint32 roomKey)
{
    TReceptionDM &dm = *ReceptionDM;
    return hasPeriod(dm) && conflicts(dm, roomKey) < 1;
}

bool CheckRoomsDate()
{
    TReceptionDM &dm = *ReceptionDM;
    if (!hasPeriod(dm) && !dm.ReceptionDocumentItemZQ->IsEmpty())
        return false;
    bool result = true;
    // The walk moves the rooms' own cursor, so the editor's room grid follows it.
    TZQuery &rooms = *dm.ReceptionDocumentItemZQ;
    rooms.First();
    while (!rooms.Eof()) {
        if (conflicts(dm, dm.ReceptionDocumentItemZQreceptionroomid->AsInteger()) > 0)
            result = false;
        rooms.Next();
    }
    return result;
}
