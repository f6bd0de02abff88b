// The free-room finder over 1,000 rooms at a million documents: the product's way (the one
// grouped statement, opened as a dataset and sorted by room number) against that statement
// fetched bare.

#include "BenchPairs.h"
#include "BenchReception.h"
#include "Clock.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "data/ReceptionDayListUnit.h"

namespace {

// This week's stays, as a walk-in at the desk asks.
TFreeRoomRequest tonight()
{
    TFreeRoomRequest request;
    request.DocumentType = QStringLiteral("A");
    request.Arrival = QDateTime(QDate(2024, 11, 4), QTime(14, 0));
    request.Departure = QDateTime(QDate(2024, 11, 11), QTime(10, 0));
    return request;
}

struct HotelToday {
    HotelToday() { SetNow(QDateTime(QDate(2024, 11, 4), QTime(9, 0))); }
    ~HotelToday() { SetNow({}); }
};

void freeRooms(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    printPlanOnce(db, QStringLiteral("the free-room finder"), FreeRoomsSql(db, tonight()));
    TZQuery query;
    int n = 0;
    for (auto _ : state) {
        OpenFreeRooms(query, db, tonight());
        n = query.RecordCount();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(std::to_string(n) + " free rooms");
}

void freeRoomsRaw(benchmark::State &state, TZConnection &db)
{
    const HotelToday today;
    fetchRaw(state, db, FreeRoomsSql(db, tonight()));
}

} // namespace

MORVANE_BENCH_PAIR(BM_FreeRooms, kMillionDocuments, freeRooms, freeRoomsRaw);
