// Numbering a new document: the pattern, the count of the period's documents of the same
// type, the number pass and the date pass.

#include "ReceptionFixture.h"
#include "MErrors.h"
#include "TDBIniFile.h"

#include <QtTest>

// Tests write a number pattern to the Reception options, load it with LoadOptions and then ask
// GetReceptionDocNum for the number of a new document. The number is one more than the count of
// stored documents of the same type in the period the pattern's tokens name, raised further while
// that number is already stored. The rest of the pattern then goes through a date pass. The order
// of store, load and ask matters, because the pattern reaches the data module through LoadOptions.
// Other tests cover the ways out before any count: no counter token, no connection and an invalid
// date.
class TestDocNum : public QObject {
    Q_OBJECT
private slots:
    // Rows added here are global data in Qt Test, so a test function runs once for each backend
    // row, multiplied by its own data rows.
    void initTestCase_data() { TestDatabase::addBackends(); }
    void numbers_data();
    void numbers();
    void noCounterTokenRunsNoStatement_data();
    void noCounterTokenRunsNoStatement();
    void noConnectionGivesAnEmptyNumber();
    void invalidDateIsRefused();
    void neverProposesAStoredNumber_data();
    void neverProposesAStoredNumber();
};

namespace {
// Documents already stored: type, arrival, how many.
struct Stored {
    QString type;
    QDateTime arrival;
    int count;
};
} // namespace
// QFETCH and addColumn carry values through QVariant, which needs the list type registered with
// the meta-type system.
Q_DECLARE_METATYPE(QList<Stored>)

void TestDocNum::numbers_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QList<Stored>>("stored");
    QTest::addColumn<QString>("expected");
    const QDateTime june(QDate(2009, 6, 15), QTime(10, 30));
    // The 2 + 2 documents on the first and last second of 2009 count, and the threes just outside
    // the year do not: 4 + 1 gives 005.
    QTest::newRow("default, per year") << "{g}{g}{g}/yy" << "R" << june
        << QList<Stored>{{"R", QDateTime(QDate(2009, 1, 1), QTime(0, 0)), 2}, {"R", QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)), 2},
                         {"R", QDateTime(QDate(2010, 1, 1), QTime(0, 0)), 3}, {"R", QDateTime(QDate(2008, 12, 31), QTime(23, 59)), 3}}
        << "005/09";
    // Three places are a minimum width: 1234 + 1 needs four digits and none is cut off.
    QTest::newRow("counter wider than its places") << "{g}{g}{g}/yy" << "R" << june
        << QList<Stored>{{"R", june, 1234}} << "1235/09";
    // Eleven December documents give 12. The four from the last minute of November belong to the
    // month before.
    QTest::newRow("per month with dots") << "{m}{m}.mm.yyyy" << "A" << QDateTime(QDate(2009, 12, 31), QTime(23, 59))
        << QList<Stored>{{"A", QDateTime(QDate(2009, 12, 1), QTime(0, 0)), 11}, {"A", QDateTime(QDate(2009, 11, 30), QTime(23, 59)), 4}}
        << "12.12.2009";
    QTest::newRow("per day, slash is not the locale separator") << "{d}{d}{d}-dd/mm/yy" << "R" << QDateTime(QDate(2010, 3, 1), QTime(9, 0))
        << QList<Stored>{{"R", QDateTime(QDate(2010, 3, 2), QTime(0, 0)), 2}} << "001-01/03/10";
    QTest::newRow("types have separate sequences") << "{g}{g}{g}/yy" << "A" << june
        << QList<Stored>{{"R", june, 7}, {"A", june, 2}} << "003/09";
    // The February documents count for a June date, so {g} sets the period to the year: 4 + 1 is
    // 05. The date pass then reads the m inside the remaining braces as month 6 and leaves the
    // braces in place.
    QTest::newRow("year and month tokens: counts per year, month left for the date pass") << "{g}{g}-{m}" << "R" << june
        << QList<Stored>{{"R", QDateTime(QDate(2009, 2, 1), QTime(0, 0)), 4}} << "05-{6}";
    QTest::newRow("month end: 31 January counts January only") << "{m}{m}/yy" << "R" << QDateTime(QDate(2011, 1, 31), QTime(12, 0))
        << QList<Stored>{{"R", QDateTime(QDate(2011, 1, 1), QTime(0, 0)), 1}, {"R", QDateTime(QDate(2011, 1, 31), QTime(23, 59, 59)), 1},
                         {"R", QDateTime(QDate(2011, 2, 1), QTime(0, 0)), 5}}
        << "03/11";
    QTest::newRow("per day: that day counts, the next does not") << "{d}{d}" << "R" << QDateTime(QDate(2010, 3, 1), QTime(9, 0))
        << QList<Stored>{{"R", QDateTime(QDate(2010, 3, 1), QTime(0, 0)), 2}, {"R", QDateTime(QDate(2010, 3, 1), QTime(23, 59, 59)), 1},
                         {"R", QDateTime(QDate(2010, 3, 2), QTime(0, 0)), 4}, {"R", QDateTime(QDate(2010, 2, 28), QTime(23, 59, 59)), 5}}
        << "04";
    // The last stored arrival is 30 December because the test sets the departure one day later,
    // and a day more would put it in the year 10000.
    QTest::newRow("year 9999 has an end too") << "{g}{g}{g}/yy" << "R" << QDateTime(QDate(9999, 6, 15), QTime(10, 0))
        << QList<Stored>{{"R", QDateTime(QDate(9999, 1, 1), QTime(0, 0)), 2}, {"R", QDateTime(QDate(9999, 12, 30), QTime(23, 59, 59)), 1},
                         {"R", QDateTime(QDate(9998, 12, 31), QTime(23, 59, 59)), 3}}
        << "004/99";
    // the number pass eats the quotes, so the date pass then reads N as minutes
    QTest::newRow("quoted text is not protected from the date pass") << "'No.' {g}{g}" << "R" << june << QList<Stored>{} << "30o. 01";
}

void TestDocNum::numbers()
{
    QFETCH(QString, pattern);
    QFETCH(QString, type);
    QFETCH(QDateTime, date);
    QFETCH(QList<Stored>, stored);
    QFETCH(QString, expected);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    // n runs on across the groups, so stored numbers are distinct. They are plain digits without
    // leading zeros, and so cannot equal an expected number and push the counter up.
    int n = 0;
    DB_VERIFY({
        TTransaction tx(db.connection());
        for (const Stored &s : stored)
            for (int i = 0; i < s.count; ++i, ++n)
                fx.addDocument(s.type, QString::number(n), s.arrival, s.arrival.addDays(1));
        tx.Commit();
    });
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", pattern));
    DB_VERIFY(fx.dm().LoadOptions());
    QString number;
    DB_VERIFY(number = fx.dm().GetReceptionDocNum(type, date));
    QCOMPARE(number, expected);
}

void TestDocNum::noCounterTokenRunsNoStatement_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("date pictures only") << "yy/mm";
    QTest::newRow("capital tokens") << "{G}{G}/yy";
    QTest::newRow("empty") << "";
}

void TestDocNum::noCounterTokenRunsNoStatement()
{
    QFETCH(QString, pattern);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", pattern));
    DB_VERIFY(fx.dm().LoadOptions());
    // Storing and loading the option may run statements of their own, so the counter is read only
    // after both.
    const quint64 before = db->statementsRun();
    QCOMPARE(fx.dm().GetReceptionDocNum("R", QDateTime::currentDateTime()), QString());
    QCOMPARE(db->statementsRun(), before);
}

void TestDocNum::noConnectionGivesAnEmptyNumber()
{
    ReceptionDMUnit_Initialize();
    QCOMPARE(ReceptionDM->GetReceptionDocNum("R", QDateTime::currentDateTime()), QString());
    ReceptionDMUnit_Finalize();
}

void TestDocNum::invalidDateIsRefused()
{
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", "{g}{g}/yy"));
    DB_VERIFY(fx.dm().LoadOptions());
    const quint64 before = db->statementsRun();
    // The pattern has counter tokens, so a count would need the year of a date that is not there.
    QVERIFY_THROWS_EXCEPTION(EValidationError, fx.dm().GetReceptionDocNum("R", QDateTime()));
    QCOMPARE(db->statementsRun(), before); // nothing counted against an empty date
}

void TestDocNum::neverProposesAStoredNumber_data()
{
    // Documents of 2009 already stored, by type and number; the pattern; what a new reservation gets.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("stored"); // "type number"
    QTest::addColumn<QString>("expected");
    // One document is stored, so the count proposes 002/09. That is taken, and the next one up is
    // 003/09.
    QTest::newRow("a deleted first document: count plus one is taken") << "{g}{g}{g}/yy" << QStringList{"R 002/09"} << "003/09";
    QTest::newRow("several taken in a row") << "{g}{g}{g}/yy" << QStringList{"R 003/09", "R 004/09"} << "005/09";
    // Two documents propose 003/09, which is taken, so the result is 004/09. The search starts at
    // count plus one and goes up, which is why the free 002/09 is passed over.
    QTest::newRow("a gap further on is not filled") << "{g}{g}{g}/yy" << QStringList{"R 001/09", "R 003/09"} << "004/09";
    QTest::newRow("a stay's number does not block a reservation") << "{g}{g}{g}/yy" << QStringList{"A 001/09"} << "001/09";
    // The quotes make the token literal text, so a higher counter still gives 0. Looking for a
    // free number would not end, and the taken 0 is returned.
    QTest::newRow("a pattern that hides the counter stops at once") << "'{g}'" << QStringList{"R 0"} << "0";
}

void TestDocNum::neverProposesAStoredNumber()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    OPEN_TEST_DATABASE(db);
    ReceptionFixture fx(db.connection());
    const QDateTime june(QDate(2009, 6, 15), QTime(10, 30));
    // The first blank separates type from number: "R 002/09" becomes R and 002/09.
    for (const QString &s : stored)
        fx.addDocument(s.section(' ', 0, 0), s.section(' ', 1), june, june.addDays(1));
    DB_VERIFY(TDBIniFile(db.connection()).WriteString("Reception", "ReceptionDocNumFmt", pattern));
    DB_VERIFY(fx.dm().LoadOptions());
    QString number;
    DB_VERIFY(number = fx.dm().GetReceptionDocNum("R", june));
    QCOMPARE(number, expected);
}

QTEST_GUILESS_MAIN(TestDocNum)
#include "tst_docnum.moc"
