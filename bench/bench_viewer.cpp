// The document list's "Ove nedelje" on a million documents:
//
//     BM_ListThisWeek     the list's this-week action with the clock on Wednesday 2022-07-13
//                         (the week of 11 to 17 July, in the middle of the data): the filter
//                         closes the documents dataset, replaces its condition and opens it,
//                         and the grid takes the rows; against a forward-only QSqlQuery running
//                         the same statement and reading every value of every row
//
// Needs a QApplication (widgets) on the offscreen platform; without one it is skipped.

#include "BenchDesk.h"
#include "BenchPairs.h"
#include "Clock.h"
#include "ErrorHandler.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "documents/ReceptionViewerUnit.h"
#include "TActionList.h"
#include "TZConnection.h"

#include <QApplication>

namespace {

const QDateTime kWednesday(QDate(2022, 7, 13), QTime(12, 0));

// The data module on the bench database and the clock on kWednesday for one run; guarded
// failures end the run as errors instead of opening a box.
class ListDesk : public BenchDesk {
public:
    explicit ListDesk(TZConnection &db) : BenchDesk(db) { SetNow(kWednesday); }
    ~ListDesk() { SetNow({}); }
};

// The statement the list opens for the week, read from the list itself.
QString weekStatement(TZConnection &db)
{
    ListDesk desk(db);
    TReceptionViewerForm list;
    list.ThisWeekAction->trigger();
    desk.throwIfFailed();
    return ReceptionDM->ReceptionDocumentZQ->SQL();
}

void listThisWeek(benchmark::State &state, TZConnection &db)
{
    ListDesk desk(db);
    TReceptionViewerForm list;
    list.resize(900, 500);
    list.show();
    TDataSet &documents = *ReceptionDM->ReceptionDocumentZQ;
    qint64 rows = 0;
    for (auto _ : state) {
        list.ThisWeekAction->trigger();
        rows += documents.RecordCount();
        desk.throwIfFailed();
    }
    state.SetItemsProcessed(rows);
    state.counters["rows"] = double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void listThisWeekRaw(benchmark::State &state, TZConnection &db)
{
    fetchRaw(state, db, weekStatement(db));
}

} // namespace

MORVANE_BENCH_PAIR(BM_ListThisWeek, kMillionDocuments, listThisWeek, listThisWeekRaw);
