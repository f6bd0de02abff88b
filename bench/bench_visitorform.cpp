// The guest register form on 100,000 visitors:
//
//     BM_OpenVisitorForm      the form made with the visitors dataset closed (so it opens it),
//                             shown and painted once offscreen, then destroyed; against a
//                             forward-only QSqlQuery reading every value of the same rows
//     BM_VisitorQuickSearch   the quick search for the last visitor that has a personal code
//                             (first name, last name and code as stored); against a loop over
//                             the same three texts in a std::vector, compared case-insensitively
//                             by prefix
//     BM_VisitorQuickSearchCold   the same search, each the first after the register was opened
//                             again (untimed), so nothing searched before helps; against the loop
//     BM_VisitorQuickSearchAfterSave   each the first after a visitor's name was saved (untimed)
//     BM_VisitorQuickSearchAfterDelete each the first after a visitor nobody refers to was deleted
//                             in a unit of work that was then taken back (untimed), so the
//                             register keeps its rows from run to run
//     BM_VisitorQuickSearchCold1M      the cold search on a register of 1,000,000 visitors
//
// Both need a QApplication (widgets) on the offscreen platform; without one they are skipped.

#include "BenchDesk.h"
#include "BenchPairs.h"
#include "ErrorHandler.h"
#include "MErrors.h"
#include "data/ReceptionDMUnit.h"
#include "catalogues/ReceptionVisitorUnit.h"
#include "TZConnection.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>
#include <vector>

namespace {

const QString kSelectVisitors = QStringLiteral("SELECT * FROM receptionvisitor");

void openVisitorForm(benchmark::State &state, TZConnection &db)
{
    BenchDesk desk(db);
    TDataSet &visitors = *ReceptionDM->ReceptionVisitorZQ;
    qint64 rows = 0;
    for (auto _ : state) {
        auto *form = new TReceptionVisitorForm;
        form->show();
        QPixmap painted = form->grab(); // the first paint: titles and the visible rows
        benchmark::DoNotOptimize(painted);
        delete form;

        state.PauseTiming();
        rows += visitors.RecordCount();
        visitors.Close(); // the next form opens it again
        state.ResumeTiming();
        desk.throwIfFailed();
    }
    state.SetItemsProcessed(rows);
    state.counters["rows"] = double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}


struct Names {
    QString first, last, code;
};

// The register's three searched texts in the order the form shows them (no sort: the query's).
std::vector<Names> readNames(TZConnection &db)
{
    const QString sql = QStringLiteral("SELECT firstname, lastname, personalcode FROM receptionvisitor");
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text(), sql);
    std::vector<Names> names;
    while (q.next())
        names.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return names;
}

// The last row with a personal code: foreign guests have none, and their names alone recur.
int searchedRow(const std::vector<Names> &names)
{
    for (int i = int(names.size()) - 1; i >= 0; --i)
        if (!names[size_t(i)].code.isEmpty())
            return i;
    throw EMError(QStringLiteral("no visitor has a personal code"));
}

int firstMatch(const std::vector<Names> &names, const Names &wanted)
{
    for (size_t i = 0; i < names.size(); ++i) {
        const Names &n = names[i];
        if (n.first.startsWith(wanted.first, Qt::CaseInsensitive) && n.last.startsWith(wanted.last, Qt::CaseInsensitive)
            && n.code.startsWith(wanted.code, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

enum class Before { Nothing, Reopen, Save, Delete };

// A visitor no document names, so that deleting it is allowed.
qint64 unreferencedVisitor(TZConnection &db)
{
    const QVariant key = db.scalar(QStringLiteral(
        "SELECT MIN(v.receptionvisitorid) FROM receptionvisitor AS v WHERE NOT EXISTS "
        "(SELECT 1 FROM receptiondocument AS d WHERE d.receptionvisitorid = v.receptionvisitorid)"));
    if (key.isNull())
        throw EMError(QStringLiteral("every visitor is named by a document"));
    return key.toLongLong();
}

void quickSearch(benchmark::State &state, TZConnection &db, Before before)
{
    BenchDesk desk(db);
    const std::vector<Names> names = readNames(db);
    const int row = searchedRow(names);
    TReceptionVisitorForm form;
    form.show(); // as at the desk: the grid follows the search
    desk.throwIfFailed();
    TDataSet &visitors = *ReceptionDM->ReceptionVisitorZQ;
    if (visitors.RecordCount() != int(names.size()))
        throw EMError(QStringLiteral("the form shows %1 visitors, the table holds %2").arg(visitors.RecordCount()).arg(names.size()));
    form.FirstNameE->setText(names[size_t(row)].first);
    form.LastNameE->setText(names[size_t(row)].last);
    form.PersonalCodeE->setText(names[size_t(row)].code);
    TField &firstName = visitors.FieldByName(QStringLiteral("firstname"));
    const qint64 deleted = before == Before::Delete ? unreferencedVisitor(db) : 0;
    for (auto _ : state) {
        if (before != Before::Nothing) {
            state.PauseTiming();
            if (before == Before::Reopen) {
                visitors.Close();
                visitors.Open();
            } else if (before == Before::Delete) {
                if (!visitors.Locate(QStringLiteral("receptionvisitorid"), deleted))
                    throw EMError(QStringLiteral("visitor %1 is not in the register").arg(deleted));
                // the clerk's role is the desk's question, not this one's: the delete goes through
                const TDataSet::Event asks = std::exchange(visitors.BeforeDelete, {});
                db.StartTransaction();
                visitors.Delete();
                db.Rollback(); // the row comes back in its place
                visitors.BeforeDelete = asks;
            } else {
                // the first visitor's name changed and back, each saved as a desk saves it
                visitors.First();
                const QString name = firstName.AsString();
                for (const QString &value : {name + QLatin1Char('x'), name}) {
                    visitors.Edit();
                    firstName.SetValue(value);
                    visitors.Post();
                }
            }
            QCoreApplication::processEvents(); // as at a desk, the grid is laid out before anyone types
            desk.throwIfFailed();
            state.ResumeTiming();
        }
        form.SearchButtonClick();
    }
    if (visitors.RecNo() != row + 1)
        throw EMError(QStringLiteral("the search stopped at row %1, not %2").arg(visitors.RecNo()).arg(row + 1));
    state.SetLabel("row " + std::to_string(row + 1) + " of " + std::to_string(names.size()));
    state.SetItemsProcessed(state.iterations() * (row + 1));
}

void quickSearchRaw(benchmark::State &state, TZConnection &db)
{
    const std::vector<Names> names = readNames(db);
    const int row = searchedRow(names);
    const Names wanted = names[size_t(row)];
    int found = -1;
    for (auto _ : state) {
        found = firstMatch(names, wanted);
        benchmark::DoNotOptimize(found);
    }
    if (found != row)
        throw EMError(QStringLiteral("the loop stopped at row %1, not %2").arg(found + 1).arg(row + 1));
    state.SetLabel("row " + std::to_string(row + 1) + " of " + std::to_string(names.size()));
    state.SetItemsProcessed(state.iterations() * (row + 1));
}

void quickSearchHot(benchmark::State &state, TZConnection &db)
{
    quickSearch(state, db, Before::Nothing);
}

void quickSearchCold(benchmark::State &state, TZConnection &db)
{
    quickSearch(state, db, Before::Reopen);
}

void quickSearchAfterSave(benchmark::State &state, TZConnection &db)
{
    quickSearch(state, db, Before::Save);
}

void quickSearchAfterDelete(benchmark::State &state, TZConnection &db)
{
    quickSearch(state, db, Before::Delete);
}

// A cold search is set up by an open or two saves between runs: a few runs are enough.
void coldRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Iterations(20);
}

} // namespace

MORVANE_BENCH_PAIR(BM_OpenVisitorForm, kStandardSizes, openVisitorForm, fetchVisitorsRaw);
MORVANE_BENCH_PAIR(BM_VisitorQuickSearch, kStandardSizes, quickSearchHot, quickSearchRaw);
MORVANE_BENCH_PAIR(BM_VisitorQuickSearchCold, kStandardSizes, quickSearchCold, quickSearchRaw, coldRuns);
MORVANE_BENCH_PAIR(BM_VisitorQuickSearchAfterSave, kStandardSizes, quickSearchAfterSave, quickSearchRaw, coldRuns);
MORVANE_BENCH_PAIR(BM_VisitorQuickSearchAfterDelete, kStandardSizes, quickSearchAfterDelete, quickSearchRaw, coldRuns);
MORVANE_BENCH_PAIR(BM_VisitorQuickSearchCold1M, kMillionVisitors, quickSearchCold, quickSearchRaw, coldRuns);
