// The occupancy schedule of a big hotel: 1,000 rooms and a million documents.
//
//     BM_ScheduleShow    "Prikaži" for July 2022 (31 days): the statement run, the cells
//                        filled and the grid sized and labelled; against the same statement's
//                        rows read through the database's C API (bounded on the arrival by
//                        the longest stay stored, as Show runs it)
//     BM_ScheduleShowYear          the same for the year from July 2022 (365 days)
//     BM_ScheduleShowTenThousand   the year on a hotel of 10,000 rooms; counter "peak MB" is
//                        the process's peak resident memory during the runs
//     BM_SchedulePaint   one full viewport of that schedule painted (every cell looked up in
//                        the colour store); against painting a grid of the same size, columns,
//                        widths, headers and room numbers with no fills: the schedule of a
//                        period without stays
//
// Both need a QApplication (widgets) on the offscreen platform; without one they are skipped.

#include "BenchDesk.h"
#include "BenchPairs.h"
#include "Clock.h"
#include "Dialogs.h"
#include "MErrors.h"
#include "schedule/ReceptionScheduleUnit.h"
#include "TClientDataSet.h"
#include "TZConnection.h"
#include "data/ReceptionSchema.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace {

const BenchSizes kBigHotel{.rooms = 1000, .visitors = 100000, .documents = 1000000};
const QDateTime kFrom(QDate(2022, 7, 1), QTime(0, 0));
const QDateTime kTo(QDate(2022, 7, 31), QTime(0, 0));
const QDateTime kYearTo(QDate(2023, 6, 30), QTime(0, 0));
const BenchSizes kTenThousandRooms{.rooms = 10000, .visitors = 100000, .documents = 1000000};

// The data module on the bench database and a schedule form showing July 2022.
class ScheduleDesk : public BenchDesk {
public:
    explicit ScheduleDesk(TZConnection &db, const QDateTime &to = kTo) : BenchDesk(db)
    {
        SetNow(QDateTime(kFrom.date(), QTime(12, 0)));
        form = std::make_unique<TReceptionScheduleForm>(nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        TDialogSeam::SetPickerAnswer(kFrom);
        form->FromDateButton->click();
        TDialogSeam::SetPickerAnswer(to);
        form->ToDateButton->click();
        TDialogSeam::Reset();
        throwIfFailed();
    }
    ~ScheduleDesk()
    {
        form.reset(); // before the data module goes
        SetNow({});
    }

    std::unique_ptr<TReceptionScheduleForm> form;
};

void showSchedule(benchmark::State &state, TZConnection &db, const QDateTime &to)
{
    resetPeakMemory();
    ScheduleDesk desk(db, to);
    for (auto _ : state) {
        desk.form->ShowButtonClick();
        desk.throwIfFailed();
    }
    const int days = int(kFrom.daysTo(to)) + 1;
    if (desk.form->ScheduleZCSG->ColCount() != 3 * days + 1)
        throw EMError(QStringLiteral("the grid has %1 columns").arg(desk.form->ScheduleZCSG->ColCount()));
    state.counters["cells"] = desk.form->ScheduleCDS->RecordCount();
    state.counters["rooms"] = desk.form->ScheduleZCSG->RowCount() - 2;
    state.counters["peak MB"] = peakMemoryMb();
}

void fetchSchedule(benchmark::State &state, TZConnection &db, const QDateTime &to)
{
    resetPeakMemory();
    // the statement Show runs: bounded on the arrival by the longest stay stored
    const std::optional<qint64> longest = ReceptionLongestStay(db);
    if (!longest)
        throw EMError(QStringLiteral("the bench database keeps no longest stay"));
    fetchNative(state, db, TReceptionScheduleForm::ScheduleSql(kFrom, to, longest));
    state.counters["peak MB"] = peakMemoryMb();
}

void showMonth(benchmark::State &state, TZConnection &db)
{
    showSchedule(state, db, kTo);
}

void fetchMonth(benchmark::State &state, TZConnection &db)
{
    fetchSchedule(state, db, kTo);
}

void showYear(benchmark::State &state, TZConnection &db)
{
    showSchedule(state, db, kYearTo);
}

void fetchYear(benchmark::State &state, TZConnection &db)
{
    fetchSchedule(state, db, kYearTo);
}

void fewRuns(benchmark::internal::Benchmark *b)
{
    b->Iterations(3);
}

QImage viewportImage(TZColorStringGrid &grid)
{
    return QImage(grid.viewport()->size(), QImage::Format_RGB32);
}

void paintSchedule(benchmark::State &state, TZConnection &db)
{
    ScheduleDesk desk(db);
    desk.form->show();
    desk.form->ShowButtonClick();
    desk.throwIfFailed();
    TZColorStringGrid &grid = *desk.form->ScheduleZCSG;
    QImage image = viewportImage(grid);
    for (auto _ : state) {
        QPainter painter(&image);
        grid.PaintCells(painter, image.rect());
    }
    // Without fills the pair would measure nothing.
    if (desk.form->ScheduleCDS->RecordCount() == 0)
        throw EMError(QStringLiteral("the schedule has no fills"));
    state.counters["cells"] = desk.form->ScheduleCDS->RecordCount();
    state.SetLabel(std::to_string(image.width()) + "x" + std::to_string(image.height()));
}

void paintEmptyGrid(benchmark::State &state, TZConnection &db)
{
    ScheduleDesk desk(db);
    desk.form->show();
    desk.form->ShowButtonClick();
    const TZColorStringGrid &shown = *desk.form->ScheduleZCSG;
    TZColorStringGrid grid;
    grid.SetColCount(shown.ColCount());
    grid.SetRowCount(shown.RowCount());
    grid.SetFixedCols(shown.FixedCols());
    grid.SetFixedRows(shown.FixedRows());
    for (int c = 0; c < shown.ColCount(); ++c)
        grid.SetColWidths(c, shown.ColWidths(c));
    for (int c = 0; c < shown.ColCount(); ++c)
        for (int r = 0; r < 2; ++r)
            grid.SetCells(c, r, shown.Cells(c, r));
    for (int r = 2; r < shown.RowCount(); ++r)
        grid.SetCells(0, r, shown.Cells(0, r));
    for (int i = 0; i < shown.MergeCells().Count(); ++i) {
        const QRect m = shown.MergeCells().Rect(i);
        grid.MergeCells().AddRectXY(m.left(), m.top(), m.right(), m.bottom());
    }
    grid.CellStyle = shown.CellStyle;
    grid.FixedCellStyle = shown.FixedCellStyle;
    grid.LineDesign = shown.LineDesign;
    grid.DefaultDrawing = shown.DefaultDrawing;
    grid.resize(shown.size());
    grid.show();
    QImage image = viewportImage(grid);
    for (auto _ : state) {
        QPainter painter(&image);
        grid.PaintCells(painter, image.rect());
    }
    state.SetLabel(std::to_string(image.width()) + "x" + std::to_string(image.height()));
}

} // namespace

MORVANE_BENCH_PAIR(BM_ScheduleShow, kBigHotel, showMonth, fetchMonth);
MORVANE_BENCH_PAIR(BM_ScheduleShowYear, kBigHotel, showYear, fetchYear);
MORVANE_BENCH_PAIR(BM_ScheduleShowTenThousand, kTenThousandRooms, showYear, fetchYear, fewRuns);
MORVANE_BENCH_PAIR(BM_SchedulePaint, kBigHotel, paintSchedule, paintEmptyGrid);
