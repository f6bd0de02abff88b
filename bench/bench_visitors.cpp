// Opening and walking the guest register: the dataset against a plain forward-only QSqlQuery.

#include "BenchPairs.h"
#include "MErrors.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kSelectVisitors = QStringLiteral("SELECT * FROM receptionvisitor");

// The fields as ReceptionVisitorZQ declares them (reception/data/ReceptionDMUnit.cpp).
void declareVisitorFields(TDataSet &d)
{
    d.AddField(QStringLiteral("receptionvisitorid"), TFieldKind::LargeInt);
    d.AddField(QStringLiteral("firstname"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("lastname"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("organizationname"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("address"), TFieldKind::String, 200);
    d.AddField(QStringLiteral("city"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("description"), TFieldKind::String, 200);
    d.AddField(QStringLiteral("fax"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("phone"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("zip"), TFieldKind::String, 20);
    d.AddField(QStringLiteral("personalcode"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("email"), TFieldKind::String, 100);
    d.AddField(QStringLiteral("birthdate"), TFieldKind::Date);
    d.AddField(QStringLiteral("birthcity"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("birthcountry"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("citizenship"), TFieldKind::String, 50);
    d.AddField(QStringLiteral("traveldocumenttype"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("traveldocumentnumber"), TFieldKind::String, 30);
    d.AddField(QStringLiteral("traveldocumentdate"), TFieldKind::Date);
    d.AddField(QStringLiteral("approvedstaydate"), TFieldKind::Date);
    d.AddField(QStringLiteral("rebatepercent"), TFieldKind::Float);
    d.AddField(QStringLiteral("userid"), TFieldKind::LargeInt);
}

void reportRows(benchmark::State &state, qint64 rows)
{
    state.SetItemsProcessed(rows);
    state.counters["rows"] = benchmark::Counter(double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

void openWalkVisitors(benchmark::State &state, TZConnection &db)
{
    TZQuery q;
    q.SetConnection(&db);
    q.SetSQL(kSelectVisitors);
    declareVisitorFields(q);
    const QList<TField *> fields = q.Fields();
    qint64 rows = 0;
    for (auto _ : state) {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            for (TField *f : fields) {
                QVariant v = f->Value();
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
        q.Close();
    }
    reportRows(state, rows);
}

} // namespace

// The floor for reading a statement's rows: a forward-only fetch reading every value.
void fetchRaw(benchmark::State &state, TZConnection &db, const QString &sql, const QVariantList &values)
{
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db.database());
        q.setForwardOnly(true);
        bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                q.bindValue(int(i), values[i]);
            ok = q.exec();
        }
        if (!ok)
            throw EDatabaseError(q.lastError().text(), sql);
        const int columns = q.record().count();
        while (q.next()) {
            for (int i = 0; i < columns; ++i) {
                QVariant v = q.value(i);
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
    }
    state.SetItemsProcessed(rows);
    state.counters["rows"] = double(rows) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The floor for anything that shows the visitors.
void fetchVisitorsRaw(benchmark::State &state, TZConnection &db)
{
    fetchRaw(state, db, QStringLiteral("SELECT * FROM receptionvisitor"));
}

MORVANE_BENCH_PAIR(BM_OpenWalkVisitors, kStandardSizes, openWalkVisitors, fetchVisitorsRaw);
