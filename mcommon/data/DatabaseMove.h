#pragma once
// Moving a desk's embedded file to a MariaDB server, so that more desks can share it: the
// schema is made on the server as the program makes it, then every table is copied in one
// transaction, and the copy is compared with the file, table by table, before anyone uses it.
// A move that does not finish leaves none of the copied rows on the server.

#include "MErrors.h"
#include "Schema.h"

#include <QString>
#include <QStringList>

#include <functional>

class TZConnection;

// The move was cancelled; the server holds none of its rows.
class EMoveCancelled : public EMError {
public:
    using EMError::EMError;
};

// After each batch of rows: the table, its rows copied so far and its rows in all. False
// cancels the move.
using TMoveProgress = std::function<bool(const QString &table, qint64 done, qint64 total)>;

// "Premeštanje: receptionvisitor 12.000 / 100.000"
QString MoveProgressText(const QString &table, qint64 done, qint64 total);

// The schema's tables that hold rows on target, as "receptionvisitor (12)", the settings only
// when they hold more than the schema's version; empty when the move may go there.
QStringList MoveTargetRows(TZConnection &target);

// Every value of every row of a table, summed so that the order of the rows does not count:
// the same rows give the same sum on SQLite and on MariaDB.
struct TTableChecksum {
    qint64 rows = 0;
    quint64 sum = 0;
    bool operator==(const TTableChecksum &) const = default;
};
TTableChecksum TableChecksum(TZConnection &connection, const TSchemaTableLayout &table);

// Copies every table of the schema from source into target, a MariaDB database that holds no
// rows of them (MoveTargetRows), and compares the copy. Throws EMError with the reason (refused
// target, failed statement, a copy that differs) or EMoveCancelled, after it has taken back
// what it put on the server: the copied rows always, the tables too where it made them.
// switchOver runs once the copy is verified (the desk's config); what it throws fails the move.
void MoveDatabase(TZConnection &source, TZConnection &target, const TMoveProgress &progress = {},
                  const std::function<void()> &switchOver = {});

inline constexpr char _CMN_MOVE_PROGRESS[] = "Premeštanje: %1 %2 / %3";
inline constexpr char _CMN_MOVE_NOT_MARIADB[] = "Baza se može premestiti samo na MariaDB server (mysql://…).";
inline constexpr char _CMN_MOVE_TARGET_NOT_EMPTY[] =
    "Baza na serveru nije prazna, pa premeštanje nije počelo. U njoj već ima redova: %1.";
inline constexpr char _CMN_MOVE_UNKNOWN_TABLES[] =
    "Datoteka ima tabele koje program ne poznaje (%1), pa premeštanje nije počelo: učitajte modul kome pripadaju.";
inline constexpr char _CMN_MOVE_FAILED[] =
    "Premeštanje na server nije uspelo: %1 Na serveru nije ostao nijedan preneti red; recepcija i dalje radi sa datotekom.";
inline constexpr char _CMN_MOVE_CANCELLED[] =
    "Premeštanje je otkazano. Na serveru nije ostao nijedan preneti red; recepcija i dalje radi sa datotekom.";
inline constexpr char _CMN_MOVE_DIFFERS[] = "Kopija tabele \"%1\" na serveru se ne slaže sa datotekom (redova: %2 u datoteci, %3 na serveru).";
