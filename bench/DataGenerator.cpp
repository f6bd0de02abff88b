/*
 * Fills an empty database with an invented hotel: rooms with prices and attributes, visitors, and
 * documents with their rooms. fill() makes the schema and user 1, then runs fillRooms(),
 * fillVisitors() and fillDocuments() with the database's checks switched off, and writes the sizes
 * record last. Each of the three has its own Random, derived from the seed, and numbers its rows
 * from 1, so documents can name visitors and rooms by drawing a number instead of querying. Rows
 * go through BatchInsert inside transactions, and dates come from day numbers, not from the clock.
 */
#include "DataGenerator.h"

#include "BatchInsert.h"
#include "MErrors.h"
#include "Schema.h"
#include "TZConnection.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Bumped whenever the generated rows change, so cached databases of an older kind are not reused.
constexpr int kGeneratorVersion = 1;

// splitmix64: tiny, fast and the same on every platform (std distributions are not).
class Random {
public:
    // Equal seeds give equal sequences. The state moves on by a fixed step at each draw and the
    // mixing works on a copy, so an extra draw anywhere shifts what the draws after it return.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Scales 64 random bits to 0..n-1 by taking the upper half of the 128-bit product: a draw of
    // 2^63 with n = 10 gives 5. n must be positive.
    int below(int n) { return int((static_cast<unsigned __int128>(next()) * quint64(n)) >> 64); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for p of the 100 possible draws, so 0 never and 100 always holds.
    bool percent(int p) { return below(100) < p; }
    template <typename T, size_t N>
    const T &pick(const std::array<T, N> &items) { return items[size_t(below(int(N)))]; }

private:
    quint64 m_state;
};

// --- calendar: days since 1970-01-01, formatted by hand (QDate::toString is far too slow here)

int daysFromCivil(int y, int m, int d)
{
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year. So 2024-03-01 is era 5, year 24 of it, day 0: 5 * 146097 + 8766 -
    // 719468 = 19783.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // (153 * month + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil(): 19783 becomes 739251 after the shift, which is era 5 and day
// 8766 of it, so year 24, day 0, hence 2024-03-01.
void civilFromDays(int z, int &y, int &m, int &d)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// Writes from the right with leading zeros, 7 in width 2 as 07, and returns the place after the
// field so that calls can follow on. Digits beyond the width are dropped, and no terminating zero
// is written.
char *put(char *p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

QString dateText(int days)
{
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[10];
    char *p = put(buf, y, 4);
    *p++ = '-';
    p = put(p, m, 2);
    *p++ = '-';
    put(p, d, 2);
    return QString::fromLatin1(buf, 10);
}

// minuteOfDay runs from 0 to 1439: 755 gives 12:35:00. The buffer has no room for a terminating
// zero, so the length is passed along with it.
QString dateTimeText(int days, int minuteOfDay)
{
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[19];
    char *p = put(buf, y, 4);
    *p++ = '-';
    p = put(p, m, 2);
    *p++ = '-';
    p = put(p, d, 2);
    *p++ = ' ';
    p = put(p, minuteOfDay / 60, 2);
    *p++ = ':';
    p = put(p, minuteOfDay % 60, 2);
    *p++ = ':';
    put(p, 0, 2);
    return QString::fromLatin1(buf, 19);
}

QString digitsText(Random &r, int count)
{
    QString s(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        s[i] = QLatin1Char(char('0' + r.below(10)));
    return s;
}

// --- the vocabulary

const std::array<QString, 28> kMaleNames = {
    u"Petar"_s,  u"Marko"_s,  u"Nikola"_s,   u"Stefan"_s,  u"Luka"_s,     u"Miloš"_s,   u"Đorđe"_s,
    u"Aleksandar"_s, u"Nemanja"_s, u"Dušan"_s, u"Vuk"_s,  u"Filip"_s,    u"Lazar"_s,   u"Uroš"_s,
    u"Bojan"_s,  u"Dragan"_s, u"Zoran"_s,    u"Goran"_s,   u"Milan"_s,    u"Dejan"_s,   u"Srđan"_s,
    u"Vladimir"_s, u"Živko"_s, u"Čedomir"_s, u"Radoš"_s,   u"Ljubomir"_s, u"Njegoš"_s,  u"Branko"_s,
};
// The lengths and order of these lists decide what a draw picks, so a change in them changes the
// generated rows and calls for a new kGeneratorVersion.
const std::array<QString, 24> kFemaleNames = {
    u"Jelena"_s, u"Milica"_s, u"Ana"_s,      u"Marija"_s,  u"Jovana"_s,   u"Ivana"_s,
    u"Teodora"_s, u"Sanja"_s, u"Dragana"_s,  u"Snežana"_s, u"Ljiljana"_s, u"Gordana"_s,
    u"Tijana"_s, u"Nataša"_s, u"Đurđa"_s,    u"Katarina"_s, u"Mina"_s,    u"Sofija"_s,
    u"Nevena"_s, u"Živana"_s, u"Biljana"_s,  u"Vesna"_s,   u"Žaklina"_s,  u"Tamara"_s,
};
const std::array<QString, 48> kLastNames = {
    u"Šobić"_s,     u"Ilić"_s,       u"Đorđević"_s,  u"Petrović"_s,   u"Jovanović"_s,  u"Nikolić"_s,
    u"Marković"_s,  u"Stojanović"_s, u"Pavlović"_s,  u"Milošević"_s,  u"Stanković"_s,  u"Lukić"_s,
    u"Živković"_s,  u"Kostić"_s,     u"Đukić"_s,     u"Simić"_s,      u"Popović"_s,    u"Todorović"_s,
    u"Obradović"_s, u"Janković"_s,   u"Savić"_s,     u"Mitrović"_s,   u"Radovanović"_s, u"Čolić"_s,
    u"Ćirić"_s,     u"Kovačević"_s,  u"Lazić"_s,     u"Tešić"_s,      u"Šarić"_s,      u"Mićić"_s,
    u"Bošković"_s,  u"Vasić"_s,      u"Knežević"_s,  u"Matić"_s,      u"Ristić"_s,     u"Zdravković"_s,
    u"Ješić"_s,     u"Đurić"_s,      u"Žarković"_s,  u"Ćosić"_s,      u"Nešić"_s,      u"Stevanović"_s,
    u"Grujić"_s,    u"Perišić"_s,    u"Bogdanović"_s, u"Jakšić"_s,    u"Dimitrijević"_s, u"Pešić"_s,
};

// The domestic cities leave country and citizenship empty; fillVisitors() writes kSerbia and
// kSerbian for those guests and reads the two fields for foreign ones.
struct City {
    QString name;
    QString zip;
    QString country;
    QString citizenship;
};
const std::array<City, 24> kDomesticCities = {{
    {u"Beograd"_s, u"11000"_s, {}, {}},      {u"Novi Sad"_s, u"21000"_s, {}, {}},
    {u"Niš"_s, u"18000"_s, {}, {}},          {u"Kragujevac"_s, u"34000"_s, {}, {}},
    {u"Subotica"_s, u"24000"_s, {}, {}},     {u"Zrenjanin"_s, u"23000"_s, {}, {}},
    {u"Pančevo"_s, u"26000"_s, {}, {}},      {u"Čačak"_s, u"32000"_s, {}, {}},
    {u"Kraljevo"_s, u"36000"_s, {}, {}},     {u"Šabac"_s, u"15000"_s, {}, {}},
    {u"Smederevo"_s, u"11300"_s, {}, {}},    {u"Leskovac"_s, u"16000"_s, {}, {}},
    {u"Valjevo"_s, u"14000"_s, {}, {}},      {u"Užice"_s, u"31000"_s, {}, {}},
    {u"Vranje"_s, u"17500"_s, {}, {}},       {u"Sombor"_s, u"25000"_s, {}, {}},
    {u"Zaječar"_s, u"19000"_s, {}, {}},      {u"Požarevac"_s, u"12000"_s, {}, {}},
    {u"Sremska Mitrovica"_s, u"22000"_s, {}, {}}, {u"Loznica"_s, u"15300"_s, {}, {}},
    {u"Kruševac"_s, u"37000"_s, {}, {}},     {u"Novi Pazar"_s, u"36300"_s, {}, {}},
    {u"Inđija"_s, u"22320"_s, {}, {}},       {u"Bečej"_s, u"21220"_s, {}, {}},
}};
const std::array<City, 8> kForeignCities = {{
    {u"Zagreb"_s, u"10000"_s, u"Hrvatska"_s, u"hrvatsko"_s},
    {u"Ljubljana"_s, u"1000"_s, u"Slovenija"_s, u"slovenačko"_s},
    {u"Sarajevo"_s, u"71000"_s, u"Bosna i Hercegovina"_s, u"BiH"_s},
    {u"Banja Luka"_s, u"78000"_s, u"Bosna i Hercegovina"_s, u"BiH"_s},
    {u"Podgorica"_s, u"81000"_s, u"Crna Gora"_s, u"crnogorsko"_s},
    {u"Skoplje"_s, u"1000"_s, u"Severna Makedonija"_s, u"makedonsko"_s},
    {u"Beč"_s, u"1010"_s, u"Austrija"_s, u"austrijsko"_s},
    {u"Minhen"_s, u"80331"_s, u"Nemačka"_s, u"nemačko"_s},
}};
const QString kSerbia = u"Srbija"_s;
const QString kSerbian = u"srpsko"_s;

const std::array<QString, 18> kStreets = {
    u"Kralja Petra"_s,     u"Bulevar oslobođenja"_s, u"Njegoševa"_s,    u"Cara Dušana"_s,
    u"Knez Mihailova"_s,   u"Vojvode Stepe"_s,       u"Kneza Miloša"_s, u"Karađorđeva"_s,
    u"Svetog Save"_s,      u"Nemanjina"_s,           u"Gospodar Jovanova"_s, u"Žička"_s,
    u"Čika Ljubina"_s,     u"Đure Jakšića"_s,        u"Šumadijska"_s,   u"Jug Bogdanova"_s,
    u"Vuka Karadžića"_s,   u"Takovska"_s,
};
const std::array<QString, 6> kCompanies = {
    u"Tehnoprom d.o.o."_s, u"Agro Žitopromet a.d."_s, u"Đerdap Turs d.o.o."_s,
    u"Šumadija Gradnja"_s, u"Čelik Promet a.d."_s,    u"Inženjering Plus d.o.o."_s,
};
const std::array<QString, 5> kVisitorNotes = {
    u"Stalni gost"_s, u"VIP"_s, u"Alergija na perje"_s, u"Dolazi sa psom"_s, u"Traži sobu na visokom spratu"_s,
};
const std::array<QString, 6> kDocumentComments = {
    u"Kasni dolazak"_s, u"Plaćeno unapred"_s, u"Gost traži tihu sobu"_s,
    u"Doručak uključen"_s, u"Račun na firmu"_s, u"Dodatni ležaj"_s,
};
const std::array<QString, 5> kMailDomains = {
    u"gmail.com"_s, u"yahoo.com"_s, u"eunet.rs"_s, u"mts.rs"_s, u"sbb.rs"_s,
};
const QString kIdentityCard = u"Lična karta"_s;
const QString kPassport = u"Pasoš"_s;

// E-mail addresses are ASCII: the letters with diacritics lose them (đ becomes dj).
QString asciiFold(const QString &text)
{
    // Đorđe becomes djordje. Capitals come out in lower case too. The reserve covers two letters
    // that become dj; with more of them the string just grows.
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'š': out += QLatin1Char('s'); break;
        case u'Š': out += QLatin1Char('s'); break;
        case u'č': case u'ć': case u'Č': case u'Ć': out += QLatin1Char('c'); break;
        case u'ž': case u'Ž': out += QLatin1Char('z'); break;
        case u'đ': case u'Đ': out += QLatin1String("dj"); break;
        default: out += c.toLower();
        }
    }
    return out;
}

// A Serbian personal number (JMBG): ddmmyyy, region, serial (under 500 for men), check digit.
QString personalCode(Random &r, int birthDays, bool male)
{
    // birthDays and male must be the ones used for the same guest, so that the code agrees with
    // the stored birth date and first name.
    int y, m, d;
    civilFromDays(birthDays, y, m, d);
    const int region = r.between(71, 89);
    const int serial = male ? r.between(0, 499) : r.between(500, 999);
    char buf[13];
    char *p = put(buf, d, 2);
    p = put(p, m, 2);
    p = put(p, y % 1000, 3);
    p = put(p, region, 2);
    put(p, serial, 3);
    // The weights 7 down to 2 go over the first six digits and again over the next six. For
    // 010198571005 the sum is 145, 145 % 11 is 2, and the check digit is 11 - 2 = 9.
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += (7 - i) * ((buf[i] - '0') + (buf[i + 6] - '0'));
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit; both become 0.
    int k = 11 - sum % 11;
    if (k > 9)
        k = 0;
    buf[12] = char('0' + k);
    return QString::fromLatin1(buf, 13);
}

// Rows of one table, at most kRowsPerStatement and kMaxParametersPerStatement values a statement.
class BatchInsert : public TBatchInsert {
public:
    // Values are added one at a time in the order of columns. The owner calls flush() before it
    // commits, to send the rows still waiting.
    BatchInsert(TZConnection &connection, const QString &table, const QStringList &columns)
        : TBatchInsert(connection, table, columns, DataGenerator::kRowsPerStatement, DataGenerator::kMaxParametersPerStatement)
    {
    }
};

// The caller computes value even when present is false, so the random draws behind it are used up
// either way.
QVariant orNull(bool present, const QString &value)
{
    return present ? QVariant(value) : QVariant();
}

double seconds(QElapsedTimer &timer)
{
    const double s = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return s;
}

// Bulk loading: the generator's rows are consistent by construction, so the per-row checks
// are switched off while it runs and restored afterwards.
class BulkLoadMode {
public:
    explicit BulkLoadMode(TZConnection &c) : m_c(c)
    {
        if (c.dialect() == TDialect::SQLite) {
            m_synchronous = c.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
            c.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        } else {
            c.exec(QStringLiteral("SET foreign_key_checks = 0, unique_checks = 0"));
        }
    }
    ~BulkLoadMode()
    {
        // Also runs when a fill step throws, so its own failures are swallowed; a second exception
        // would end the program. synchronous gets back the value read before, while the checks are
        // simply turned on.
        try {
            if (m_c.dialect() == TDialect::SQLite) {
                m_c.exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_synchronous));
                m_c.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            } else {
                m_c.exec(QStringLiteral("SET foreign_key_checks = 1, unique_checks = 1"));
            }
        } catch (...) {
        }
    }

private:
    TZConnection &m_c;
    int m_synchronous = 2;
};

// The documents' years: fixed, so that the data does not depend on the day it is made.
constexpr int kFirstYear = 2020;
// The last year with arrivals; departures can reach into the January after it. kFirstYear counts
// when no yearly rate is given.
constexpr int kLastYear = 2024;

} // namespace

QString BenchSizes::key() const
{
    return QStringLiteral("r%1_v%2_d%3_s%4_g%5").arg(rooms).arg(visitors).arg(documents).arg(seed).arg(kGeneratorVersion)
        + (documentsPerYear ? QStringLiteral("_y%1").arg(documentsPerYear) : QString());
}

// Compared as a whole string, so a field that affects the rows has to appear here, else a database
// made with other values would be reused.
QString BenchSizes::recorded() const
{
    return QStringLiteral("rooms=%1;visitors=%2;documents=%3;seed=%4;generator=%5")
        .arg(rooms).arg(visitors).arg(documents).arg(seed).arg(kGeneratorVersion)
        + (documentsPerYear ? QStringLiteral(";peryear=%1").arg(documentsPerYear) : QString());
}

QString DataGenerator::recordedSizes(TZConnection &connection)
{
    // An empty answer never equals recorded(), and openMariaDb() also reads it as a sign that the
    // tables are not the bench's.
    try {
        return connection.scalar(QStringLiteral("SELECT value FROM settings WHERE section = ? AND name = ?"),
                                 {QStringLiteral("Bench"), QStringLiteral("Sizes")}).toString();
    } catch (const EDatabaseError &) {
        return {}; // no settings table: an empty database
    }
}

// The callers pass a new or emptied database, as the row ids start at 1 each time. An exception on
// the way leaves it without the sizes record, so it is not taken for complete later.
GenerationTimes DataGenerator::fill(TZConnection &connection)
{
    // A document can take three different rooms, and with fewer in the hotel the search for
    // another one in fillDocuments() would not end. Visitors are drawn from 1 to their number, so
    // one must exist.
    if (m_sizes.rooms < 3 || m_sizes.visitors < 1 || m_sizes.documents < 0)
        throw EMError(QStringLiteral("bench sizes need at least 3 rooms and 1 visitor"));
    GenerationTimes times;
    QElapsedTimer all, step;
    all.start();
    step.start();
    ensureSchema(connection);
    // Visitors and documents carry userid 1, which is this row.
    connection.exec(QStringLiteral("INSERT INTO user (userid, username, firstname, lastname, active) VALUES (1, ?, ?, ?, 1)"),
                    {QStringLiteral("recepcija"), QStringLiteral("Recepcija"), QStringLiteral("Morvane")});
    times.schema = seconds(step);
    {
        BulkLoadMode bulk(connection);
        fillRooms(connection);
        times.rooms = seconds(step);
        fillVisitors(connection);
        times.visitors = seconds(step);
        fillDocuments(connection);
        times.documents = seconds(step);
    }
    // Written last, as its presence says that all rows are there.
    connection.exec(QStringLiteral("INSERT INTO settings (section, name, value) VALUES (?, ?, ?)"),
                    {QStringLiteral("Bench"), QStringLiteral("Sizes"), m_sizes.recorded()});
    times.total = seconds(all);
    return times;
}

void DataGenerator::fillRooms(TZConnection &connection)
{
    // Each fill method mixes the seed with a constant of its own, so that more draws for the rooms
    // do not change the visitors or documents.
    Random r(m_sizes.seed ^ 0x526f6f6d73ULL);
    static const std::array<QString, 4> kinds = {u"Jednokrevetna soba"_s, u"Dvokrevetna soba"_s,
                                                 u"Trokrevetna soba"_s, u"Apartman"_s};
    static const std::array<QString, 3> views = {u"More"_s, u"Park"_s, u"Grad"_s};
    TTransaction t(connection);
    BatchInsert rooms(connection, QStringLiteral("receptionroom"),
                      {QStringLiteral("receptionroomid"), QStringLiteral("floor"), QStringLiteral("number"),
                       QStringLiteral("description"), QStringLiteral("defaultcapacity"), QStringLiteral("maxcapacity"),
                       QStringLiteral("roomsnumber")});
    BatchInsert prices(connection, QStringLiteral("receptionroomprice"),
                       {QStringLiteral("receptionroompriceid"), QStringLiteral("receptionroomid"),
                        QStringLiteral("personsnumber"), QStringLiteral("price")});
    BatchInsert attributes(connection, QStringLiteral("receptionroomattribute"),
                           {QStringLiteral("receptionroomattributeid"), QStringLiteral("receptionroomid"),
                            QStringLiteral("roomattribute"), QStringLiteral("roomattributevalue")});
    const QString view = QStringLiteral("Pogled"), air = QStringLiteral("Klima");
    qint64 priceId = 0, attributeId = 0;
    constexpr int perFloor = 20; // numbers 101..120, 201..220, ...: unique for any floor count
    for (int i = 0; i < m_sizes.rooms; ++i) {
        const qint64 id = i + 1;
        const int floor = i / perFloor + 1;
        // Eight of ten rooms are one of the first three kinds, which sleep one to three; the
        // others are apartments, kind 3, with a drawn capacity.
        const int kind = r.below(10) < 8 ? r.below(3) : 3;
        const int capacity = kind == 3 ? r.between(2, 4) : kind + 1;
        // Three rooms in ten take one person above the default, and the price loop below covers
        // that person too.
        const int maxCapacity = capacity + (r.percent(30) ? 1 : 0);
        rooms.add(id);
        rooms.add(floor);
        // Room i = 25 is on floor 2 and gets 200 + 5 + 1 = 206.
        rooms.add(QString::number(floor * 100 + i % perFloor + 1));
        rooms.add(kinds[size_t(kind)]);
        rooms.add(capacity);
        rooms.add(maxCapacity);
        rooms.add(kind == 3 ? 2 : 1);
        for (int persons = 1; persons <= maxCapacity; ++persons) {
            prices.add(++priceId);
            prices.add(id);
            prices.add(persons);
            // Two persons in an ordinary room on floor 1 give 2500 + 3600 + 150 = 6250.
            prices.add(double(2500 + 1800 * persons + 150 * floor + (kind == 3 ? 4000 : 0)));
        }
        attributes.add(++attributeId);
        attributes.add(id);
        attributes.add(view);
        attributes.add(r.pick(views));
        attributes.add(++attributeId);
        attributes.add(id);
        attributes.add(air);
        attributes.add(r.percent(85) ? QStringLiteral("Da") : QStringLiteral("Ne"));
    }
    // Sends the incomplete last batches; without this their rows would be missing from the commit.
    rooms.flush();
    prices.flush();
    attributes.flush();
    t.Commit();
}

void DataGenerator::fillVisitors(TZConnection &connection)
{
    Random r(m_sizes.seed ^ 0x4775657374ULL);
    const QStringList columns = {
        QStringLiteral("receptionvisitorid"), QStringLiteral("firstname"), QStringLiteral("lastname"),
        QStringLiteral("organizationname"), QStringLiteral("address"), QStringLiteral("city"),
        QStringLiteral("description"), QStringLiteral("fax"), QStringLiteral("phone"),
        QStringLiteral("zip"), QStringLiteral("personalcode"), QStringLiteral("email"),
        QStringLiteral("birthdate"), QStringLiteral("birthcity"), QStringLiteral("birthcountry"),
        QStringLiteral("citizenship"), QStringLiteral("traveldocumenttype"), QStringLiteral("traveldocumentnumber"),
        QStringLiteral("traveldocumentdate"), QStringLiteral("approvedstaydate"), QStringLiteral("rebatepercent"),
        QStringLiteral("userid")};
    BatchInsert visitors(connection, QStringLiteral("receptionvisitor"), columns);
    const int bornFrom = daysFromCivil(1940, 1, 1), bornTo = daysFromCivil(2006, 12, 31);
    const int issuedFrom = daysFromCivil(2014, 1, 1), issuedTo = daysFromCivil(2024, 6, 30);
    const int stayFrom = daysFromCivil(kFirstYear, 1, 1), stayTo = daysFromCivil(kLastYear + 1, 12, 31);
    static const std::array<int, 5> rebates = {5, 10, 15, 20, 25};

    // Each round is a transaction of its own, so a million visitors do not form a single huge one.
    // flush() comes before Commit() so that no rows are carried over into the next round.
    const int perTransaction = kDocumentsPerTransaction;
    for (int start = 0; start < m_sizes.visitors; start += perTransaction) {
        TTransaction t(connection);
        const int end = std::min(m_sizes.visitors, start + perTransaction);
        for (int i = start; i < end; ++i) {
            const bool male = r.percent(52);
            const QString &first = male ? r.pick(kMaleNames) : r.pick(kFemaleNames);
            const QString &last = r.pick(kLastNames);
            const bool foreign = r.percent(10);
            const City &city = foreign ? r.pick(kForeignCities) : r.pick(kDomesticCities);
            // A foreign guest is born in the city of residence, which keeps birth city and birth
            // country in step, as both then come from the same entry.
            const City &birthCity = foreign ? city : r.pick(kDomesticCities);
            const int born = r.between(bornFrom, bornTo);

            visitors.add(qint64(i + 1));
            visitors.add(first);
            visitors.add(last);
            visitors.add(orNull(r.percent(15), r.pick(kCompanies)));
            visitors.add(QStringLiteral("%1 %2").arg(r.pick(kStreets)).arg(r.between(1, 180)));
            visitors.add(city.name);
            visitors.add(orNull(r.percent(10), r.pick(kVisitorNotes)));
            visitors.add(orNull(r.percent(3), QStringLiteral("+381 11 3") + digitsText(r, 6)));
            visitors.add(orNull(r.percent(85), QStringLiteral("+381 6%1 %2 %3").arg(r.between(0, 6)).arg(digitsText(r, 3), digitsText(r, 4))));
            visitors.add(city.zip);
            // Domestic guests have a personal number; foreign ones get NULL here and an approved
            // stay date further down instead.
            visitors.add(foreign ? QVariant() : QVariant(personalCode(r, born, male)));
            visitors.add(orNull(r.percent(60), asciiFold(first) + QLatin1Char('.') + asciiFold(last)
                                                    + (r.percent(40) ? QString::number(r.between(1, 99)) : QString())
                                                    + QLatin1Char('@') + r.pick(kMailDomains)));
            visitors.add(dateText(born));
            visitors.add(birthCity.name);
            visitors.add(foreign ? city.country : kSerbia);
            visitors.add(foreign ? city.citizenship : kSerbian);
            visitors.add(foreign ? kPassport : kIdentityCard);
            visitors.add(foreign ? QString(QLatin1Char(char('A' + r.below(26)))) + digitsText(r, 8) : digitsText(r, 9));
            visitors.add(dateText(r.between(issuedFrom, issuedTo)));
            visitors.add(foreign ? QVariant(dateText(r.between(stayFrom, stayTo))) : QVariant());
            // One guest in five has a rebate, spread evenly over the five values.
            visitors.add(r.percent(80) ? 0.0 : double(r.pick(rebates)));
            visitors.add(qint64(1));
        }
        visitors.flush();
        t.Commit();
    }
}

void DataGenerator::fillDocuments(TZConnection &connection)
{
    Random r(m_sizes.seed ^ 0x446f637300ULL);
    BatchInsert documents(connection, QStringLiteral("receptiondocument"),
                          {QStringLiteral("receptiondocumentid"), QStringLiteral("number"), QStringLiteral("comment"),
                           QStringLiteral("userid"), QStringLiteral("receptiondocumenttype"),
                           QStringLiteral("receptionvisitorid"), QStringLiteral("arrivaldate"),
                           QStringLiteral("departuredate")});
    BatchInsert items(connection, QStringLiteral("receptiondocumentitem"),
                      {QStringLiteral("receptiondocumentitemid"), QStringLiteral("receptiondocumentid"),
                       QStringLiteral("receptionroomid")});
    const QString stay = QStringLiteral("A"), reservation = QStringLiteral("R");
    const int n = m_sizes.documents;
    const int perYear = m_sizes.documentsPerYear;
    // Rounds the years up: 100,000 documents at 50,000 a year need 2, so the first is 2025 - 2 =
    // 2023, and a million need 20, from 2005. max() keeps one year when there are no documents.
    const int firstYear = perYear > 0 ? kLastYear + 1 - std::max(1, (n + perYear - 1) / perYear) : kFirstYear;
    const int firstDay = daysFromCivil(firstYear, 1, 1);
    const int lastDay = daysFromCivil(kLastYear + 1, 1, 1);
    // With a yearly rate the last documents end the history, the earlier years hold the rest.
    const qint64 span = perYear > 0 ? qint64(lastDay - firstDay) * n / (qint64(perYear) * (kLastYear + 1 - firstYear))
                                    : lastDay - firstDay;
    // When the documents do not fill their years, the history starts later than firstDay: 75,000
    // at 50,000 a year cover 731 * 75000 / 100000 = 548 of the 731 days of 2023 and 2024. The
    // product needs qint64, as for a million documents it is 7305 * 1000000.
    const int startDay = int(lastDay - span);
    const int years = kLastYear - firstYear + 1;
    std::vector<int> counters(size_t(2 * years), 0); // per type, per year: the last number given
    qint64 itemId = 0;

    for (int start = 0; start < n; start += kDocumentsPerTransaction) {
        TTransaction t(connection);
        const int end = std::min(n, start + kDocumentsPerTransaction);
        for (int i = start; i < end; ++i) {
            // Arrivals in date order, as a desk enters them, so numbers follow the calendar.
            const int day = startDay + int(qint64(i) * span / std::max(n, 1));
            int y, m, d;
            civilFromDays(day, y, m, d);
            const bool isStay = r.percent(65);
            // Stays use the first half of counters and reservations the second. With 2023 as the
            // first of 2 years, a stay in 2024 has index 1 and a reservation index 3, so each type
            // starts at 1 again every year.
            const int number = ++counters[size_t((isStay ? 0 : years) + y - firstYear)];
            const int nights = r.between(1, 14);

            documents.add(qint64(i + 1));
            // Number 42 in 2024 becomes 00042/24. A stay and a reservation may have the same text,
            // as each type counts alone.
            documents.add(QStringLiteral("%1/%2").arg(number, 5, 10, QLatin1Char('0')).arg(y % 100, 2, 10, QLatin1Char('0')));
            documents.add(orNull(r.percent(20), r.pick(kDocumentComments)));
            documents.add(qint64(1));
            documents.add(isStay ? stay : reservation);
            documents.add(qint64(r.between(1, m_sizes.visitors)));
            // Arrivals lie between 12:00 and 21:00, departures between 7:00 and 12:00 at least one
            // day later, so a departure always follows its arrival.
            documents.add(dateTimeText(day, r.between(12 * 60, 21 * 60)));
            documents.add(dateTimeText(day + nights, r.between(7 * 60, 12 * 60)));

            const int roll = r.below(10);
            // Six documents in ten have one room, three have two and one has three, which makes
            // 1.5 on average.
            const int roomCount = roll < 6 ? 1 : (roll < 9 ? 2 : 3);
            std::array<int, 3> taken{};
            for (int k = 0; k < roomCount; ++k) {
                int room;
                // Draws again until the room differs from those this document already has. An
                // entry of taken is compared only once it has been filled.
                do
                    room = r.between(1, m_sizes.rooms);
                while ((k > 0 && taken[0] == room) || (k > 1 && taken[1] == room));
                taken[size_t(k)] = room;
                items.add(++itemId);
                items.add(qint64(i + 1));
                items.add(qint64(room));
            }
        }
        // Documents and their rooms are sent in the same transaction, so a commit holds whole
        // documents.
        documents.flush();
        items.flush();
        t.Commit();
    }
}
