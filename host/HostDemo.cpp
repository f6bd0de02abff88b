/*
 * Fills an empty database with invented rooms, guests and bookings inside one transaction. Rooms
 * and guests are written first and their new keys collected, because the documents written last
 * refer to them. The values come from loop counters, remainders and today's date, with no random
 * numbers, so the same day gives the same data.
 */
#include "HostDemo.h"

#include "Clock.h"
#include "TZConnection.h"

#include <QStringList>

namespace {

// Indexed by remainder of the array's size, so names can be added or removed without touching the
// loops. The text is UTF-8 and has to go through fromUtf8.
const char *const kFirstNames[] = {"Petar", "Jelena", "Marko", "Ana", "Nikola", "Milica", "Stefan", "Ivana",
                                   "Đorđe", "Katarina", "Luka", "Sofija", "Miloš", "Teodora", "Vuk", "Jovana"};
const char *const kLastNames[] = {"Šobić", "Đorđević", "Ilić", "Petrović", "Jovanović", "Nikolić", "Marković",
                                  "Stojanović", "Čolić", "Pavlović", "Živković", "Popović", "Lukić", "Babić"};
const char *const kCities[] = {"Beograd", "Novi Sad", "Niš", "Kragujevac", "Subotica", "Zrenjanin", "Čačak",
                               "Ljubljana", "Zagreb", "Beč"};

} // namespace

// A single room or document is enough to refuse, and the test comes before anything is written.
bool FillDemoData(TZConnection &db)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptionroom")).toInt() > 0
        || db.scalar(QStringLiteral("SELECT COUNT(*) FROM receptiondocument")).toInt() > 0)
        return false;
    TTransaction tx(db);

    // Three floors of six rooms.
    QList<qint64> rooms;
    for (int floor = 1; floor <= 3; ++floor)
        for (int n = 1; n <= 6; ++n) {
            // Rooms 3 and 6 of each floor get three beds, the others two.
            const int beds = n % 3 == 0 ? 3 : 2;
            // Floor 2 with n = 3 gives room "203" for 3 persons, at most 4.
            db.exec(QStringLiteral("INSERT INTO receptionroom (floor, number, description, defaultcapacity, maxcapacity, roomsnumber) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {floor, QString::number(floor * 100 + n),
                     n <= 3 ? QStringLiteral("Pogled na reku") : QStringLiteral("Mirna strana, dvorište"), beds, beds + 1,
                     n == 6 ? 2 : 1});
            // Read at once, because the attribute and price inserts below move the last id on.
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
            // One price for each number of persons up to the beds, not up to the maximum capacity.
            // Two persons on floor 2 pay 3000 + 3000 + 500 = 6500.
            for (int persons = 1; persons <= beds; ++persons)
                db.exec(QStringLiteral("INSERT INTO receptionroomprice (receptionroomid, personsnumber, price) VALUES (?, ?, ?)"),
                        {room, persons, 3000.0 + 1500.0 * persons + 500.0 * (floor - 1)});
        }

    // Forty guests.
    QList<qint64> visitors;
    for (int i = 0; i < 40; ++i) {
        const QString first = QString::fromUtf8(kFirstNames[i % std::size(kFirstNames)]);
        // The step of 5 shares no factor with the 14 last names, so all of them come up; combined
        // with 16 first names, no full name repeats among forty guests.
        const QString last = QString::fromUtf8(kLastNames[(i * 5) % std::size(kLastNames)]);
        // Days stop at 28, so the date is valid in every month. For i = 10 it is 3 November 1965.
        const QDate birth(1950 + (i * 7) % 55, 1 + i % 12, 1 + (i * 3) % 28);
        // The personal code is day, month, the last three digits of the year, 71 and 1000 + i: for
        // i = 10, "0311965" and "711010".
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
    // Reservations count in element 0 and stays in element 1, so each kind has its own run of
    // numbers.
    int counters[2] = {0, 0};
    int guest = 0;
    for (int r = 0; r < rooms.size(); ++r) {
        // Neighbouring rooms start on different days, from 15 to 12 days before today.
        QDate day = today.addDays(-15 + r % 4);
        while (day < today.addDays(15)) {
            // One to four nights: r = 5 on the 10th gives 1 + 15 % 4 = 4.
            const int nights = 1 + (r + day.day()) % 4;
            // The arrival alone decides, so a stay begun yesterday may end after today.
            const bool stay = day < today;
            const QDateTime arrival(day, QTime(14, 0));
            // Leaving at 10:00 and arriving at 14:00 lets the next guest come on the day the last
            // one goes.
            const QDateTime departure(day.addDays(nights), QTime(10, 0));
            const int kind = stay ? 1 : 0;
            // The third stay with an arrival in 2031 becomes "003/31".
            const QString number = QStringLiteral("%1/%2").arg(++counters[kind], 3, 10, QLatin1Char('0')).arg(day.year() % 100, 2, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO receptiondocument (number, comment, userid, receptiondocumenttype, receptionvisitorid, "
                                   "arrivaldate, departuredate) VALUES (?, ?, 1, ?, ?, ?, ?)"),
                    {number, (guest % 6 == 0) ? QStringLiteral("Kasni dolazak") : QString(), stay ? QStringLiteral("A") : QStringLiteral("R"),
                     visitors[guest % visitors.size()], arrival, departure});
            // The argument is read before this insert runs, so it is still the document's id.
            db.exec(QStringLiteral("INSERT INTO receptiondocumentitem (receptiondocumentid, receptionroomid) VALUES (?, ?)"),
                    {db.lastInsertId(), rooms[r]});
            ++guest;
            // Leaves the room free for zero to two days; day always moves on by at least one
            // night, so the loop ends.
            day = day.addDays(nights + (r + guest) % 3);
        }
    }
    tx.Commit();
    return true;
}
