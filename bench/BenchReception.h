#pragma once
// What the reception pairs share: query plans printed once per statement and backend, and the
// data module set up on a bench database for one run.

#include <QString>
#include <QStringList>
#include <QVariantList>

class TZConnection;

// The plan of sql (with its ? places bound to values) as the database draws it: EXPLAIN QUERY
// PLAN on SQLite, EXPLAIN on MariaDB, each step that reads the documents or their rooms whole
// marked FULL SCAN.
QStringList queryPlan(TZConnection &db, const QString &sql, const QVariantList &values = {});
bool planHasFullScan(const QStringList &plan);

// Prints the statement and its plan to stderr, once per name and backend.
void printPlanOnce(TZConnection &db, const QString &what, const QString &sql, const QVariantList &values = {});

// The data module on a bench database, for one benchmark run; the number pattern goes through
// the settings table as a desk's own would, and is removed afterwards.
class ReceptionDataModule {
public:
    ReceptionDataModule(TZConnection &db, const QString &pattern = QString());
    ~ReceptionDataModule();
    ReceptionDataModule(const ReceptionDataModule &) = delete;
    ReceptionDataModule &operator=(const ReceptionDataModule &) = delete;

private:
    TZConnection &m_db;
    bool m_pattern;
};
