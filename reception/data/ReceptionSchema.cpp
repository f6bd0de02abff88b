#include "data/ReceptionSchema.h"

#include "Clock.h"
#include "Schema.h"
#include "TZConnection.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

constexpr TSchemaColumn kVisitorColumns[] = {{"receptionvisitorid", "key"},
                                             {"firstname", "text:50", "NOT NULL"},
                                             {"lastname", "text:50", "NOT NULL"},
                                             {"organizationname", "text:100"},
                                             {"address", "text:200"},
                                             {"city", "text:50"},
                                             {"description", "text:200"},
                                             {"fax", "text:100"},
                                             {"phone", "text:100"},
                                             {"zip", "text:20"},
                                             {"personalcode", "text:30"},
                                             {"email", "text:100"},
                                             {"birthdate", "date"},
                                             {"birthcity", "text:50"},
                                             {"birthcountry", "text:50"},
                                             {"citizenship", "text:50"},
                                             {"traveldocumenttype", "text:30"},
                                             {"traveldocumentnumber", "text:30"},
                                             {"traveldocumentdate", "date"},
                                             {"approvedstaydate", "date"},
                                             {"rebatepercent", "double", "NOT NULL DEFAULT 0"},
                                             {"userid", "bigint"}};
constexpr TSchemaColumn kRoomColumns[] = {{"receptionroomid", "key"},
                                          {"floor", "int", "NOT NULL"},
                                          {"number", "text:30", "NOT NULL"},
                                          {"description", "text:255"},
                                          {"defaultcapacity", "int", "NOT NULL DEFAULT 1"},
                                          {"maxcapacity", "int", "NOT NULL DEFAULT 1"},
                                          {"roomsnumber", "int", "NOT NULL DEFAULT 1"}};
constexpr TSchemaColumn kDocumentColumns[] = {{"receptiondocumentid", "key"},
                                              {"number", "text:30", "NOT NULL"},
                                              {"comment", "text:255"},
                                              {"userid", "bigint"},
                                              {"receptiondocumenttype", "text:1", "NOT NULL"},
                                              {"receptionvisitorid", "bigint"},
                                              {"arrivaldate", "datetime", "NOT NULL"},
                                              {"departuredate", "datetime", "NOT NULL"}};
// A guest with stays on record is history: the database refuses to delete them.
constexpr const char *kDocumentConstraints[] = {
    "FOREIGN KEY (receptionvisitorid) REFERENCES receptionvisitor (receptionvisitorid) ON DELETE RESTRICT"};
constexpr TSchemaColumn kItemColumns[] = {
    {"receptiondocumentitemid", "key"}, {"receptiondocumentid", "bigint", "NOT NULL"}, {"receptionroomid", "bigint", "NOT NULL"}};
// The list deletes a document's row alone; its rooms go with it rather than linger.
constexpr const char *kItemConstraints[] = {
    "FOREIGN KEY (receptiondocumentid) REFERENCES receptiondocument (receptiondocumentid) ON DELETE CASCADE",
    "FOREIGN KEY (receptionroomid) REFERENCES receptionroom (receptionroomid) ON DELETE RESTRICT"};
constexpr TSchemaColumn kAttributeColumns[] = {{"receptionroomattributeid", "key"},
                                               {"receptionroomid", "bigint", "NOT NULL"},
                                               {"roomattribute", "text:50", "NOT NULL"},
                                               {"roomattributevalue", "text:100", "NOT NULL"}};
constexpr const char *kOfRoomConstraints[] = {
    "FOREIGN KEY (receptionroomid) REFERENCES receptionroom (receptionroomid) ON DELETE CASCADE"};
constexpr TSchemaColumn kPriceColumns[] = {{"receptionroompriceid", "key"},
                                           {"receptionroomid", "bigint", "NOT NULL"},
                                           {"personsnumber", "bigint", "NOT NULL"},
                                           {"price", "double", "NOT NULL"},
                                           {"taxid", "bigint"}};
// Bookings between desks: a booking writes the row of each room it checks (and of the
// document type it numbers) before it counts, so two desks booking one room take turns.
// A write, not a locking read, so that it also holds across the nodes of a cluster.
constexpr TSchemaColumn kRoomLockColumns[] = {{"receptionroomid", "bigint", "NOT NULL"}, {"lockcount", "bigint", "NOT NULL DEFAULT 0"}};
constexpr const char *kRoomLockConstraints[] = {"PRIMARY KEY (receptionroomid)"};
// The numbering lock is one counter's: a type and the year, month or day its pattern counts,
// so desks numbering other periods (on a cluster: other sites) never meet on one row. (The
// one row per type of an earlier version, receptionnumberlock, is left unused.)
constexpr TSchemaColumn kNumberPeriodLockColumns[] = {{"receptiondocumenttype", "text:1", "NOT NULL"},
                                                      {"period", "text:10", "NOT NULL"},
                                                      {"lockcount", "bigint", "NOT NULL DEFAULT 0"}};
constexpr const char *kNumberPeriodLockConstraints[] = {"PRIMARY KEY (receptiondocumenttype, period)"};

// The longest stay stored (departure minus arrival, in seconds), so that the schedule reads
// only the documents that can reach into its period. One row, kept by the documents'
// triggers; it only grows (a deleted or shortened stay leaves it as it was), and is written
// only when it does, so the desks of a cluster do not all write one row. Without the row
// nothing is known and the schedule reads without the bound.
constexpr TSchemaColumn kLongestStayColumns[] = {{"receptionlongeststayid", "int", "NOT NULL"},
                                                 {"seconds", "bigint", "NOT NULL"}};
constexpr const char *kLongestStayConstraints[] = {"PRIMARY KEY (receptionlongeststayid)"};

constexpr TSchemaTable kTables[] = {
    {"receptionvisitor", kVisitorColumns},
    {"receptionroom", kRoomColumns},
    // before the documents: a move copies its row first, and the documents' triggers that
    // follow find it long enough and write nothing
    {"receptionlongeststay", kLongestStayColumns, kLongestStayConstraints, true},
    {"receptiondocument", kDocumentColumns, kDocumentConstraints},
    {"receptiondocumentitem", kItemColumns, kItemConstraints},
    {"receptionroomattribute", kAttributeColumns, kOfRoomConstraints},
    {"receptionroomprice", kPriceColumns, kOfRoomConstraints},
    {"receptionroomlock", kRoomLockColumns, kRoomLockConstraints},
    {"receptionnumberperiodlock", kNumberPeriodLockColumns, kNumberPeriodLockConstraints},
};

constexpr TSchemaIndex kIndexes[] = {
    {"ux_receptionroom_number", "receptionroom", "number", true},
    // Validation gives the clerk the message; these close the race between two desks.
    {"ux_receptiondocument_type_number", "receptiondocument", "receptiondocumenttype, number", true},
    {"ix_receptiondocument_type_arrival", "receptiondocument", "receptiondocumenttype, arrivaldate", false},
    {"ix_receptiondocument_departure", "receptiondocument", "departuredate", false},
    // The list's day and week filters, the search panel and the schedule ask for an arrival or
    // a departure in a period: with one index on each, both databases read two index ranges
    // instead of every document.
    {"ix_receptiondocument_arrival", "receptiondocument", "arrivaldate", false},
    // The availability check starts from the documents of its type still there at its period's
    // start; the arrival in the index decides the rest without reading the rows.
    {"ix_receptiondocument_type_departure_arrival", "receptiondocument", "receptiondocumenttype, departuredate, arrivaldate", false},
    // A visitor's documents, by arrival: a search by names and an arrival from starts from the
    // visitors and reads only their documents since that day, not every stay they ever had.
    {"ix_receptiondocument_visitor_arrival", "receptiondocument", "receptionvisitorid, arrivaldate", false},
    // ... and then finds the room among each document's rows from the index alone.
    {"ix_receptiondocumentitem_document_room", "receptiondocumentitem", "receptiondocumentid, receptionroomid", false},
    // A room's rows: what refuses deleting a booked room (and MariaDB's foreign key) reads.
    {"ix_receptiondocumentitem_room_document", "receptiondocumentitem", "receptionroomid, receptiondocumentid", false},
    {"ix_receptionroomattribute_room", "receptionroomattribute", "receptionroomid", false},
    {"ix_receptionroomprice_room", "receptionroomprice", "receptionroomid", false},
    {"ix_receptionvisitor_lastname", "receptionvisitor", "lastname, firstname", false},
};

// Indexes an earlier version made that a wider one now covers.
constexpr TSchemaDroppedIndex kDroppedIndexes[] = {
    {"ix_receptiondocumentitem_document", "receptiondocumentitem"},
    {"ix_receptiondocument_visitor", "receptiondocument"},
};

// A stay whose length cannot be read (a date SQLite cannot parse) counts as longer than any:
// the bound then reads every document rather than miss one.
#define MORVANE_STAY_UNKNOWN "4000000000000"
#define MORVANE_SQLITE_STAY "COALESCE(strftime('%s', NEW.departuredate) - strftime('%s', NEW.arrivaldate), " MORVANE_STAY_UNKNOWN ")"
#define MORVANE_MARIADB_STAY "COALESCE(TIMESTAMPDIFF(SECOND, NEW.arrivaldate, NEW.departuredate), " MORVANE_STAY_UNKNOWN ")"
#define MORVANE_SQLITE_LONGER \
    " WHEN NOT EXISTS (SELECT 1 FROM receptionlongeststay WHERE receptionlongeststayid = 1 AND seconds >= " MORVANE_SQLITE_STAY ") " \
    "BEGIN INSERT INTO receptionlongeststay (receptionlongeststayid, seconds) VALUES (1, " MORVANE_SQLITE_STAY ") " \
    "ON CONFLICT (receptionlongeststayid) DO UPDATE SET seconds = max(seconds, excluded.seconds); END"
#define MORVANE_MARIADB_LONGER \
    " FOR EACH ROW IF NOT EXISTS (SELECT 1 FROM receptionlongeststay WHERE receptionlongeststayid = 1 AND seconds >= " \
    MORVANE_MARIADB_STAY ") THEN INSERT INTO receptionlongeststay (receptionlongeststayid, seconds) VALUES (1, " \
    MORVANE_MARIADB_STAY ") ON DUPLICATE KEY UPDATE seconds = GREATEST(seconds, VALUES(seconds)); END IF"

constexpr TSchemaTrigger kTriggers[] = {
    {"tr_receptiondocument_longeststay_insert", "receptiondocument",
     "CREATE TRIGGER IF NOT EXISTS tr_receptiondocument_longeststay_insert AFTER INSERT ON receptiondocument" MORVANE_SQLITE_LONGER,
     "CREATE TRIGGER IF NOT EXISTS tr_receptiondocument_longeststay_insert AFTER INSERT ON receptiondocument" MORVANE_MARIADB_LONGER},
    {"tr_receptiondocument_longeststay_update", "receptiondocument",
     "CREATE TRIGGER IF NOT EXISTS tr_receptiondocument_longeststay_update AFTER UPDATE OF arrivaldate, departuredate "
     "ON receptiondocument" MORVANE_SQLITE_LONGER,
     "CREATE TRIGGER IF NOT EXISTS tr_receptiondocument_longeststay_update AFTER UPDATE ON receptiondocument" MORVANE_MARIADB_LONGER},
};

// The documents stored before the triggers: their longest stay, raised to (never lowered).
// The row is there from then on, also for no documents (0), so that the triggers only ever
// update it: two nodes of a cluster inserting one new row at once can both commit it.
// Without the triggers the row goes, and with it the bound.
void longestStayTriggersMade(TZConnection &db, bool made)
{
    if (!made) {
        db.exec(QStringLiteral("DELETE FROM receptionlongeststay"));
        return;
    }
    if (db.dialect() == TDialect::SQLite)
        db.exec(QStringLiteral(
            "INSERT INTO receptionlongeststay (receptionlongeststayid, seconds) SELECT 1, COALESCE(m, 0) FROM (SELECT MAX(COALESCE("
            "strftime('%s', departuredate) - strftime('%s', arrivaldate), " MORVANE_STAY_UNKNOWN ")) AS m FROM receptiondocument) "
            "WHERE true ON CONFLICT (receptionlongeststayid) DO UPDATE SET seconds = max(seconds, excluded.seconds)"));
    else
        db.exec(QStringLiteral(
            "INSERT INTO receptionlongeststay (receptionlongeststayid, seconds) SELECT 1, COALESCE(m, 0) FROM (SELECT MAX(COALESCE("
            "TIMESTAMPDIFF(SECOND, arrivaldate, departuredate), " MORVANE_STAY_UNKNOWN ")) AS m FROM receptiondocument) AS s "
            "ON DUPLICATE KEY UPDATE seconds = GREATEST(seconds, VALUES(seconds))"));
}

constexpr TModuleSchema kSchema{"Reception", kTables, kIndexes, kDroppedIndexes, FillReceptionDemoData, kTriggers,
                                longestStayTriggersMade};


const char *const kFirstNames[] = {"Petar", "Jelena", "Marko", "Ana", "Nikola", "Milica", "Stefan", "Ivana",
                                   "Đorđe", "Katarina", "Luka", "Sofija", "Miloš", "Teodora", "Vuk", "Jovana"};
const char *const kLastNames[] = {"Šobić", "Đorđević", "Ilić", "Petrović", "Jovanović", "Nikolić", "Marković",
                                  "Stojanović", "Čolić", "Pavlović", "Živković", "Popović", "Lukić", "Babić"};
const char *const kCities[] = {"Beograd", "Novi Sad", "Niš", "Kragujevac", "Subotica", "Zrenjanin", "Čačak",
                               "Ljubljana", "Zagreb", "Beč"};

} // namespace

const TModuleSchema &ReceptionSchema()
{
    return kSchema;
}

void RegisterReceptionSchema()
{
    RegisterSchema(kSchema);
}

std::optional<qint64> ReceptionLongestStay(TZConnection &db)
{
    const QVariant seconds =
        db.scalar(QStringLiteral("SELECT seconds FROM receptionlongeststay WHERE receptionlongeststayid = 1"));
    if (!seconds.isValid() || seconds.isNull())
        return std::nullopt;
    return std::max<qint64>(seconds.toLongLong(), 0);
}

bool FillReceptionDemoData(TZConnection &db)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptionroom")).toInt() > 0
        || db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptiondocument")).toInt() > 0)
        return false;
    TTransaction tx(db);

    // Three floors of six rooms.
    QList<qint64> rooms;
    for (int floor = 1; floor <= 3; ++floor)
        for (int n = 1; n <= 6; ++n) {
            const int beds = n % 3 == 0 ? 3 : 2;
            db.exec(QStringLiteral("INSERT INTO receptionroom (floor, number, description, defaultcapacity, maxcapacity, roomsnumber) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {floor, QString::number(floor * 100 + n),
                     n <= 3 ? QStringLiteral("Pogled na reku") : QStringLiteral("Mirna strana, dvorište"), beds, beds + 1,
                     n == 6 ? 2 : 1});
            const qint64 room = db.lastInsertId();
            rooms << room;
            const QList<QPair<QString, QString>> attributes{
                {QStringLiteral("TV"), QStringLiteral("da")},
                {QStringLiteral("Klima"), n % 2 ? QStringLiteral("da") : QStringLiteral("ne")},
                {QStringLiteral("Kreveti"), beds == 3 ? QStringLiteral("bračni i jedan") : QStringLiteral("dva odvojena")},
                {QStringLiteral("Terasa"), floor > 1 ? QStringLiteral("da") : QStringLiteral("ne")}};
            for (const auto &[name, value] : attributes)
                db.exec(QStringLiteral("INSERT INTO receptionroomattribute (receptionroomid, roomattribute, roomattributevalue) "
                                       "VALUES (?, ?, ?)"),
                        {room, name, value});
            for (int persons = 1; persons <= beds; ++persons)
                db.exec(QStringLiteral("INSERT INTO receptionroomprice (receptionroomid, personsnumber, price) VALUES (?, ?, ?)"),
                        {room, persons, 3000.0 + 1500.0 * persons + 500.0 * (floor - 1)});
        }

    // Forty guests.
    QList<qint64> visitors;
    for (int i = 0; i < 40; ++i) {
        const QString first = QString::fromUtf8(kFirstNames[i % std::size(kFirstNames)]);
        const QString last = QString::fromUtf8(kLastNames[(i * 5) % std::size(kLastNames)]);
        const QDate birth(1950 + (i * 7) % 55, 1 + i % 12, 1 + (i * 3) % 28);
        db.exec(QStringLiteral("INSERT INTO receptionvisitor (firstname, lastname, city, address, phone, email, personalcode, "
                               "birthdate, citizenship, traveldocumenttype, traveldocumentnumber, rebatepercent) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {first, last, QString::fromUtf8(kCities[i % std::size(kCities)]), QStringLiteral("Glavna %1").arg(1 + i * 3),
                 QStringLiteral("06%1 %2").arg(i % 10).arg(100000 + i * 7919), QStringLiteral("gost%1@primer.rs").arg(i + 1),
                 QStringLiteral("%1%2%3").arg(birth.day(), 2, 10, QLatin1Char('0')).arg(birth.month(), 2, 10, QLatin1Char('0'))
                     .arg(QString::number(birth.year()).right(3) + QStringLiteral("71%1").arg(1000 + i)),
                 birth, i % 5 == 4 ? QStringLiteral("Slovenija") : QStringLiteral("Srbija"), QStringLiteral("Lična karta"),
                 QString::number(9000000 + i * 37), i % 7 == 0 ? 10.0 : 0.0});
        visitors << db.lastInsertId();
    }

    // A month around today: stays (A) until today, reservations (R) from today on. Each room
    // holds one document at a time; the first user of the program entered them.
    const QDate today = Today();
    int counters[2] = {0, 0};
    int guest = 0;
    for (int r = 0; r < rooms.size(); ++r) {
        QDate day = today.addDays(-15 + r % 4);
        while (day < today.addDays(15)) {
            const int nights = 1 + (r + day.day()) % 4;
            const bool stay = day < today;
            const QDateTime arrival(day, QTime(14, 0));
            const QDateTime departure(day.addDays(nights), QTime(10, 0));
            const int kind = stay ? 1 : 0;
            const QString number = QStringLiteral("%1/%2").arg(++counters[kind], 3, 10, QLatin1Char('0')).arg(day.year() % 100, 2, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, receptionvisitorid, "
                                   "arrivaldate, departuredate) VALUES (?, ?, 1, ?, ?, ?, ?)"),
                    {number, (guest % 6 == 0) ? QStringLiteral("Kasni dolazak") : QString(), stay ? QStringLiteral("A") : QStringLiteral("R"),
                     visitors[guest % visitors.size()], arrival, departure});
            db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                    {db.lastInsertId(), rooms[r]});
            ++guest;
            day = day.addDays(nights + (r + guest) % 3);
        }
    }
    tx.Commit();
    return true;
}
