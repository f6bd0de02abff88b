// FormatFloat and FormatDateTime pictures, in the Serbian (Latin) settings the product runs in
// and in a second set of settings that shows which output comes from the locale.

#include "Formatting.h"

#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <limits>

namespace {

// The value is built in UTC, so the machine's time zone and its daylight-saving gaps cannot make a
// time in the tables invalid or shift it. Month and day count from one, and leaving out the time
// gives midnight, which the rows for "c" depend on.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Settings unlike the Serbian ones in every field a picture reads.
TFormatSettings otherSettings()
{
    // Starting from the Serbian settings keeps the name lists complete. Only the June and Monday
    // names are replaced below, so a row that checks names against these settings has to use a
    // Monday in June, as 15 June 2009 is.
    TFormatSettings s = TFormatSettings::serbianLatin();
    s.decimalSeparator = QLatin1Char('.');
    s.thousandSeparator = QChar(0x00A0);
    s.dateSeparator = QLatin1Char('-');
    s.timeSeparator = QLatin1Char('.');
    s.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    s.longDateFormat = QStringLiteral("mmmm d, yyyy");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAMString = QStringLiteral("vm");
    s.timePMString = QStringLiteral("nm");
    // Month names are indexed from zero with January first, so 5 is June.
    s.shortMonthNames[5] = QStringLiteral("Jun");
    s.longMonthNames[5] = QStringLiteral("June");
    // Day names are indexed from zero with Sunday first, so 1 is Monday.
    s.shortDayNames[1] = QStringLiteral("Mon");
    s.longDayNames[1] = QStringLiteral("Monday");
    s.shortEraName = QStringLiteral("AD");
    return s;
}

} // namespace

// Checks number and date pictures mostly through tables: Qt Test runs a slot ending in _data
// first, then calls the slot of the same name once for each row it added. The column names and
// types must match the QFETCH calls in that slot. Two table pairs call the formatters without
// settings and expect Serbian output, and two pass otherSettings() to show what follows the
// settings. Only centsShowAsTyped has no table and computes its expected texts itself.
class TestFormatting : public QObject {
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void formatFloatTakesSeparatorsFromSettings_data();
    void formatFloatTakesSeparatorsFromSettings();
    void centsShowAsTyped();

    void formatDateTime_data();
    void formatDateTime();
    void formatDateTimeTakesNamesFromSettings_data();
    void formatDateTimeTakesNamesFromSettings();
};

void TestFormatting::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // The double parameter matters: Qt Test checks the type streamed into a column, so a literal
    // such as 5 must become a double before it reaches the "value" column.
    auto row = [](const char *name, const char *format, double value, const QString &expected) {
        QTest::newRow(name) << QString::fromUtf8(format) << value << expected;
    };

    // Integer digit places
    row("places: 0 shows zero", "0", 0, "0");
    // A # prints a digit only when there is one to show, and a lone zero does not count as one, so
    // the result is empty.
    row("places: # shows nothing for zero", "#", 0, "");
    row("places: zeros pad", "000", 5, "005");
    row("places: hashes do not pad", "##0", 5, "5");
    row("places: surplus digits at the first place", "0", 1234, "1234");
    // Places from the leftmost 0 onwards are all filled, even those written as #. In "#0#" that
    // makes two required places, so 5 becomes 05.
    row("places: first 0 fixes the width", "#0#", 5, "05");
    // Digits are dealt to the places from the right, and whatever is left over goes in at the
    // first place. For 123 the last place takes 3, and the first takes 12, ahead of the dash.
    row("places: literal between places stays", "0-0", 123, "12-3");
    row("places: literal between, short number", "0-0", 5, "0-5");
    // The dash here is literal text from the picture, not a sign: it stays although the # before
    // it printed nothing.
    row("places: literal after an unused #", "#-#", 5, "-5");
    row("places: literals around", "x0x", 7, "x7x");
    row("places: date letters are text, padded", "000{x}yy", 5, "005{x}yy");
    row("places: date letters are text, surplus", "000{x}yy", 1235, "1235{x}yy");
    row("places: two literal runs", "00{z}mm{z}yyyy", 12, "12{z}mm{z}yyyy");
    row("places: dash and braces", "000-dd{x}mm{x}yy", 1, "001-dd{x}mm{x}yy");
    // The minus goes before the whole output, literals included, and not next to the first digit.
    row("places: negative gets a leading minus", "x0", -5, "-x5");

    // No digit places: the picture is text
    row("text: letters", "abc", 5, "abc");
    // Without a digit place there is no number to split, so points and commas lose their special
    // meaning and print unchanged.
    row("text: points and commas stay", "dd.mm,yy", 5, "dd.mm,yy");
    row("text: quotes removed", "'x'y", 5, "xy");
    row("text: negative shows no sign", "abc", -5, "abc");

    // Decimal places
    row("decimals: zeros pad", "0.00", 1.5, "1,50");
    row("decimals: no separator without fraction digits", "0.##", 1, "1");
    row("decimals: # shows a needed digit", "0.##", 1.5, "1,5");
    row("decimals: mixed, both digits", "0.0#", 1.25, "1,25");
    row("decimals: mixed, trailing zero dropped", "0.0#", 1.2, "1,2");
    row("decimals: no integer place", "#.##", 0.5, ",5");
    // With nothing to show on either side, the decimal separator disappears too, and zero gives an
    // empty text.
    row("decimals: all hashes, zero", "#.##", 0, "");
    row("decimals: point without places", "0.", 3, "3");
    // Only the first point separates the fraction. The second is printed between the decimals 2
    // and 5 and stays a point, since it is not replaced by the locale's separator.
    row("decimals: second point is text", "0.0.0", 1.25, "1,2.5");
    row("decimals: quoted text inside the fraction", "0.0' x '0", 1.25, "1,2 x 5");
    row("decimals: unit after", "0.00' kg'", 2, "2,00 kg");
    row("decimals: many places", "0.0000000000", 0.1, "0,1000000000");
    row("decimals: small value", "0.000", 0.012, "0,012");

    // Rounding: half away from zero, on the decimal digits as written
    row("rounding: 1.005 as typed", "0.00", 1.005, "1,01");
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2,67. The expected 2,68 needs rounding on the decimal digits.
    row("rounding: 2.675 as typed", "0.00", 2.675, "2,68");
    row("rounding: half up", "0", 2.5, "3");
    row("rounding: negative half away from zero", "0", -2.5, "-3");
    row("rounding: one half", "0", 0.5, "1");
    row("rounding: below half", "0", 0.49, "0");
    row("rounding: first decimal", "0.0", 0.05, "0,1");
    row("rounding: first decimal, negative", "0.0", -0.05, "-0,1");
    row("rounding: carry into the integer", "0.00", 0.999, "1,00");
    row("rounding: carry adds a digit", "0.00", 99.995, "100,00");
    row("rounding: carry into a # place", "#", 9.5, "10");
    // This needs two steps: 1.0499999999999998 is first cut to 15 significant digits, giving 1.05,
    // and only then rounded to one decimal, giving 1,1. Rounding the raw digits once would give
    // 1,0.
    row("rounding: arithmetic noise of 0.7*1.5", "0.0", 1.0499999999999998, "1,1");
    row("rounding: arithmetic noise of 0.1+0.2", "0.00", 0.30000000000000004, "0,30");
    row("rounding: tiny value", "0.000", 1e-10, "0,000");
    // The sign is decided after rounding: -0.001 becomes 0,00 and its minus is dropped, while
    // -0.05 under "0.0" above keeps it because a digit remains.
    row("rounding: negative to zero has no sign", "0.00", -0.001, "0,00");
    row("rounding: negative to integer zero has no sign", "0", -0.4, "0");
    row("rounding: # and below half", "#", 0.4, "");

    // Thousands separators
    row("grouping: millions", "#,##0.00", 1234567.891, "1.234.567,89");
    row("grouping: below a thousand", "#,##0", 999, "999");
    row("grouping: a thousand", "#,##0", 1000, "1.000");
    row("grouping: zero", "#,##0", 0, "0");
    row("grouping: negative", "#,##0", -1234, "-1.234");
    row("grouping: huge", "#,##0", 1e20, "100.000.000.000.000.000.000");
    // Grouping is applied after padding: four required places turn 12 into 0012, which then prints
    // as 0.012.
    row("grouping: padded zeros are grouped", "0,000", 12, "0.012");
    row("grouping: comma before the only place", ",0", 1234567, "1.234.567");
    row("grouping: comma between hashes", "#,#", 1234, "1.234");
    // A comma after the decimal point neither prints nor turns grouping on, as the 1234,50 in the
    // next row shows.
    row("grouping: comma in the fraction is dropped", "0.0,0", 1.25, "1,25");
    row("grouping: comma in the fraction does not group", "0.0,0", 1234.5, "1234,50");

    // Scientific notation
    row("scientific: E+", "0.00E+00", 1234, "1,23E+03");
    row("scientific: E+ negative exponent", "0.00E+00", 0.00012345, "1,23E-04");
    row("scientific: E- positive exponent has no sign", "0.00E-00", 1234, "1,23E03");
    row("scientific: E- negative exponent", "0.00E-00", 0.0012, "1,20E-03");
    // The number of integer places sets how many digits stand before the separator, and the
    // exponent follows from it: 1234 is 12,34 times ten to the 2. With no integer place, as in the
    // next row, it is ,12 times ten to the 4.
    row("scientific: two integer places", "00.00E+00", 1234, "12,34E+02");
    row("scientific: no integer place", ".00E+00", 1234, ",12E+04");
    row("scientific: lower case", "0.0e+0", 12345, "1,2e+4");
    row("scientific: zero", "0E+0", 0, "0E+0");
    // Rounding 9.999 to two decimals gives 10.00, one digit too many for the single integer place,
    // so the mantissa becomes 1,00 and the exponent goes up by one.
    row("scientific: rounding carries into the exponent", "0.00E+00", 9.999, "1,00E+01");
    row("scientific: negative value", "0.00E+00", -1234, "-1,23E+03");
    row("scientific: exponent wider than its places", "0E+0", 1e100, "1E+100");
    row("scientific: exponent padded", "0E+000", 1e5, "1E+005");
    row("scientific: # decimals", "0.##E+00", 1.5, "1,5E+00");
    // Four integer places make the mantissa 1234,6 with exponent 3. The comma in the picture is
    // ignored here, otherwise the result would be 1.234,6E+3.
    row("scientific: no grouping", "#,##0.0E+0", 1234567, "1234,6E+3");
    // The stored value is nearer 4.94e-324, and 5e-324 is its shortest decimal form. Expecting 5,0
    // and not 4,9 ties the formatter to the shortest digits.
    row("scientific: tiny", "0.0E+0", 5e-324, "5,0E-324");
    row("scientific: E without sign is text", "0E", 5, "5E");
    row("scientific: a word with E is text", "0 EUR", 5, "5 EUR");
    row("scientific: E before any place is text", "E+0", 5, "E+5");
    row("scientific: places after the exponent are text", "0E+0 #.0", 5, "5E+0 #.0");

    // Quoted text
    row("quotes: single", "0' kg'", 5, "5 kg");
    row("quotes: double", "\"#\"0", 5, "#5");
    row("quotes: picture characters inside", "'0;#.,E+'0", 5, "0;#.,E+5");
    row("quotes: other quote inside", "'\"'0\"'\"", 5, "\"5'");
    row("quotes: unterminated runs to the end", "0 'x;0", 5, "5 x;0");

    // Sections positive;negative;zero
    row("sections: positive", "0;(0)", 5, "5");
    row("sections: negative shows the absolute value", "0;(0)", -5, "(5)");
    row("sections: negative section rounds", "0;(0)", -5.5, "(6)");
    row("sections: zero without a zero section", "0;(0)", 0, "0");
    row("sections: zero section", "0;(0);'nula'", 0, "nula");
    // The section is picked by the rounded value: 0.04 becomes 0,0 under the first section, so the
    // third one is used. Testing the raw value against zero would print 0,0.
    row("sections: rounded to zero takes the zero section", "0.0;(0.0);'nula'", 0.04, "nula");
    row("sections: negative rounded to zero takes the zero section", "0.0;(0.0);'nula'", -0.04, "nula");
    // An empty negative section falls back to the first one, and the minus then has to be added,
    // because no section of the picture expresses the sign.
    row("sections: empty negative section uses the first with a minus", "0;;'nula'", -5, "-5");
    row("sections: empty first section is the general form", ";(0)", 1.5, "1,5");
    row("sections: negative section of text", "0;'minus'", -5, "minus");
    row("sections: grouping in a negative section", "#,##0.00;(#,##0.00)", -1234.5, "(1.234,50)");
    row("sections: semicolon inside quotes", "'a;b'0;(0)", -5, "(5)");
    row("sections: semicolon inside quotes, positive", "'a;b'0;(0)", 5, "a;b5");
    row("sections: a fourth section is ignored", "0;(0);'nula';x", 0, "nula");
    row("sections: a fourth section is ignored, positive", "0;(0);z;x", 5, "5");

    // Empty picture: general form, 15 significant digits
    row("general: zero", "", 0, "0");
    row("general: fraction", "", 1.5, "1,5");
    row("general: negative", "", -1.5, "-1,5");
    row("general: integer", "", 1234567, "1234567");
    row("general: trailing integer zeros", "", 100, "100");
    row("general: fifteen digits stay fixed", "", 123456789012345, "123456789012345");
    // 1e15 has 16 integer digits, one more than the general form keeps, so it switches to an
    // exponent, written without a plus or padding.
    row("general: sixteen digits go scientific", "", 1e15, "1E15");
    row("general: scientific with a fraction", "", 1.5e20, "1,5E20");
    row("general: 0.0001 stays fixed", "", 0.0001, "0,0001");
    row("general: 0.00001 goes scientific", "", 1e-5, "1E-5");
    row("general: negative tiny", "", -1e-300, "-1E-300");
    row("general: noise hidden", "", 0.30000000000000004, "0,3");
    row("general: a third", "", 1.0 / 3, "0,333333333333333");
    // Cut to 15 significant digits this value carries to 1000000000000000, so the choice between
    // fixed and scientific must be made after rounding.
    row("general: rounds to sixteen digits", "", 999999999999999.9, "1E15");

    // Values outside the ordinary
    const double inf = std::numeric_limits<double>::infinity();
    row("special: NaN", "0.00", std::numeric_limits<double>::quiet_NaN(), "NAN");
    row("special: infinity", "0.00", inf, "INF");
    // Infinity and NaN bypass the picture, so no grouping or decimals appear; only the sign of the
    // infinity is kept.
    row("special: negative infinity", "#,##0", -inf, "-INF");
    row("special: NaN, empty picture", "", std::numeric_limits<double>::quiet_NaN(), "NAN");
    row("special: negative zero", "0.0", -0.0, "0,0");
    // The 15 significant digits 179769313486232 are followed by zeros up to the full 309 digits of
    // the integer part: 17 characters in the literal plus 292 zeros.
    row("special: largest double", "0", std::numeric_limits<double>::max(),
        QStringLiteral("17976931348623200") + QString(292, QLatin1Char('0')));
    row("special: smallest denormal", "0.00", 5e-324, "0,00");
}

void TestFormatting::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value), expected);
}

void TestFormatting::formatFloatTakesSeparatorsFromSettings_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString nbsp(QChar(0x00A0));
    // The non-breaking space is joined in by name because in a literal it would look like an
    // ordinary space, which would not compare equal.
    QTest::newRow("grouped") << "#,##0.00" << 1234567.891 << QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567.89");
    QTest::newRow("scientific") << "0.00E+00" << 1234.0 << "1.23E+03";
    QTest::newRow("general") << "" << 1.5 << "1.5";
    QTest::newRow("general scientific") << "" << 1.5e20 << "1.5E20";
}

void TestFormatting::formatFloatTakesSeparatorsFromSettings()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value, otherSettings()), expected);
}

// Every amount of cents displays as typed, and every half-tenth rounds away from zero:
// a binary rounding slip shows up somewhere in this range.
void TestFormatting::centsShowAsTyped()
{
    // Covers -1000,00 to 1000,00 in steps of one cent. The expected texts come from integer
    // arithmetic alone, so they cannot share a floating-point slip with the function under test.
    for (int cents = -100000; cents <= 100000; ++cents) {
        const double value = cents / 100.0;
        const int a = std::abs(cents);
        const QString sign = cents < 0 ? QStringLiteral("-") : QString();
        // The sign is kept apart from the digits because integer division would lose it: -5 cents
        // has 0 whole units, yet must read -0,05. The remainder is padded to two digits, so 5
        // becomes 05.
        const QString twoPlaces = sign + QStringLiteral("%1,%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
        // Adding 5 before dividing rounds the absolute value half up, which is away from zero once
        // the sign is back: 4 cents give 0 tenths and 5 cents give 1. The minus is left out when
        // no tenths remain, so -4 cents reads 0,0 and -5 cents reads -0,1.
        const int tenths = (a + 5) / 10;
        const QString onePlace = (tenths == 0 ? QString() : sign)
                                 + QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
        QCOMPARE(FormatFloat(QStringLiteral("0.00"), value), twoPlaces);
        QCOMPARE(FormatFloat(QStringLiteral("0.0"), value), onePlace);
    }
}

void TestFormatting::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *name, const char *format, const QDateTime &value, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(format) << value << QString::fromUtf8(expected);
    };

    // Day, month, hour, minute, second and millisecond are all single digits, so padded and
    // unpadded forms differ. Month 6 and minute 5 also differ, which the rows on the double
    // meaning of m rely on.
    const QDateTime friday = at(2009, 6, 5, 9, 5, 3, 7);

    // Pictures from the forms
    row("forms: digits and braces are text", "005{x}yy", at(2009, 6, 15, 10, 30), "005{x}09");
    row("forms: points are text", "12.mm.yyyy", at(2009, 12, 31, 23, 59), "12.12.2009");
    row("forms: dash and braces", "001-dd{x}mm{x}yy", at(2010, 3, 1), "001-01{x}03{x}10");
    // The slash stands for the date separator, which is a point in the Serbian settings, while the
    // braces are plain text.
    row("forms: months in braces", "{m}{m}/yy", at(2009, 6, 15), "{6}{6}.09");
    row("forms: database text", "yyyy-mm-dd hh:nn:ss", friday, "2009-06-05 09:05:03");

    // Date parts
    row("date: d", "d", friday, "5");
    row("date: dd", "dd", friday, "05");
    row("date: m", "m", friday, "6");
    row("date: mm", "mm", friday, "06");
    row("date: y is two digits", "y", friday, "09");
    row("date: yy", "yy", friday, "09");
    row("date: yyy is four digits", "yyy", friday, "2009");
    row("date: long run of y", "yyyyyy", friday, "2009");
    row("date: yyyy pads an early year", "yyyy", at(5, 1, 1), "0005");
    row("date: yy of 2000", "yy", at(2000, 1, 1), "00");
    row("date: yy of 1905", "yy", at(1905, 1, 1), "05");
    row("date: ddd Sunday", "ddd", at(2009, 6, 14), "ned");
    row("date: dddd Sunday", "dddd", at(2009, 6, 14), "nedelja");
    row("date: dddd Monday", "dddd", at(2009, 6, 15), "ponedeljak");
    row("date: ddd Thursday", "ddd", at(2009, 6, 18), "čet");
    row("date: dddd Thursday", "dddd", at(2009, 6, 18), "četvrtak");
    row("date: dddd Saturday", "dddd", at(2009, 6, 20), "subota");
    row("date: mmm", "mmm", at(2009, 8, 1), "avg");
    row("date: mmmm", "mmmm", at(2009, 8, 1), "avgust");
    row("date: long run of m", "mmmmmm", at(2009, 8, 1), "avgust");
    row("date: mmmm January", "mmmm", at(2009, 1, 1), "januar");
    row("date: mmmm December", "mmmm", at(2009, 12, 1), "decembar");
    row("date: ddddd short date", "ddddd", friday, "5.6.2009");
    row("date: dddddd long date", "dddddd", friday, "petak, 5. jun 2009.");
    row("date: longer run of d is the long date", "ddddddd", friday, "petak, 5. jun 2009.");
    row("date: upper case", "DD.MM.YYYY", friday, "05.06.2009");
    row("date: mixed case run", "Dd.mM.yYyY", friday, "05.06.2009");
    row("date: e", "e", friday, "2009");
    row("date: g", "g", friday, "n. e.");
    row("date: gg", "gg", friday, "nove ere");

    // Time parts
    row("time: single letters", "h:n:s", friday, "9:5:3");
    row("time: double letters", "hh:nn:ss", friday, "09:05:03");
    row("time: z", "z", friday, "7");
    row("time: zzz", "zzz", friday, "007");
    row("time: with milliseconds", "hh:nn:ss.zzz", friday, "09:05:03.007");
    row("time: hh is 24-hour", "hh", at(2009, 6, 5, 14), "14");
    row("time: mm after hh is minutes", "hh:mm", friday, "09:05");
    // An m right after an hour means minutes, otherwise the month. Quoted text and separators do
    // not break that link, but another token such as dd does. It covers one run only, so in "hh:mm
    // mm" the second run is the month again, and mmm stays a month name even after hh.
    row("time: m after h is minutes", "h:m", friday, "9:5");
    row("time: quoted text keeps minutes", "hh' h 'mm", friday, "09 h 05");
    row("time: a token between makes a month", "hh dd mm", friday, "09 05 06");
    row("time: mm before hh is a month", "mm hh", friday, "06 09");
    row("time: the next mm is a month again", "hh:mm mm", friday, "09:05 06");
    row("time: mmm after hh is a month name", "hh mmm", friday, "09 jun");
    row("time: t", "t", friday, "9:05");
    row("time: tt", "tt", friday, "9:05:03");

    // 12-hour clock
    row("12h: am/pm afternoon", "h:nn am/pm", at(2009, 6, 5, 14, 5), "2:05 pm");
    row("12h: AM/PM after midnight", "h:nn AM/PM", at(2009, 6, 5, 0, 30), "12:30 AM");
    row("12h: case as written", "h Am/Pm", at(2009, 6, 5, 14), "2 Pm");
    row("12h: a/p", "hh a/p", at(2009, 6, 5, 13), "01 p");
    row("12h: A/P morning", "h A/P", at(2009, 6, 5, 9), "9 A");
    row("12h: ampm from the locale", "h ampm", at(2009, 6, 5, 9), "9 AM");
    row("12h: ampm at noon", "h ampm", at(2009, 6, 5, 12), "12 PM");
    row("12h: AMPM at midnight", "h AMPM", at(2009, 6, 5, 0), "12 AM");
    // A marker switches the hour to the 12-hour clock even when it comes later or, as here,
    // earlier in the picture, so the whole picture must be searched before an hour is printed. A
    // quoted marker does not count: the next row keeps 14.
    row("12h: marker before the hour", "am/pm hh", at(2009, 6, 5, 15), "pm 03");
    row("12h: quoted marker is text", "hh 'am/pm'", at(2009, 6, 5, 14), "14 am/pm");
    row("12h: a alone is text", "a", friday, "a");

    // Date and time together
    row("c: date and time", "c", at(2009, 6, 15, 10, 30), "15.6.2009 10:30:00");
    row("c: midnight is the date only", "c", at(2009, 6, 15), "15.6.2009");
    // The time is left out only at exact midnight. One millisecond brings it back, although the
    // long time picture has no place for milliseconds and shows 0:00:00.
    row("c: a millisecond past midnight has a time", "c", at(2009, 6, 15, 0, 0, 0, 1), "15.6.2009 0:00:00");
    row("c: empty picture", "", at(2009, 6, 15, 10, 30), "15.6.2009 10:30:00");
    row("c: locale pictures in a picture", "ddddd t", at(2009, 6, 15, 10, 30), "15.6.2009 10:30");

    // Separators, quotes and other characters
    row("text: date separator", "dd/mm/yyyy", at(2009, 6, 15), "15.06.2009");
    row("text: time separator", "hh:nn", at(2009, 6, 15, 10, 30), "10:30");
    row("text: single quotes", "'dd' dd", at(2009, 6, 15), "dd 15");
    row("text: double quotes", "\"yyyy\"", at(2009, 6, 15), "yyyy");
    row("text: unterminated quote", "dd 'mm yy", at(2009, 6, 15), "15 mm yy");
    row("text: letters without a meaning", "x k q w", at(2009, 6, 15), "x k q w");
    row("text: non-ASCII letters", "čćžšđ dd", at(2009, 6, 15), "čćžšđ 15");

    // An invalid date gives an empty text, without even the literal points of the picture.
    row("invalid: empty result", "dd.mm.yyyy", QDateTime(), "");
}

void TestFormatting::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(format, value), expected);
}

void TestFormatting::formatDateTimeTakesNamesFromSettings_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    const QDateTime monday = at(2009, 6, 15, 14, 30);
    QTest::newRow("date separator") << "dd/mm" << monday << "15-06";
    QTest::newRow("time separator") << "hh:nn" << monday << "14.30";
    // "c" joins the short date and long time pictures, and the separators inside those are
    // replaced in turn: yyyy/mm/dd prints with dashes and hh:nn:ss with points.
    QTest::newRow("c") << "c" << monday << "2009-06-15 14.30.00";
    QTest::newRow("short date") << "ddddd" << monday << "2009-06-15";
    QTest::newRow("long date") << "dddddd" << monday << "June 15, 2009";
    QTest::newRow("short time") << "t" << monday << "14.30";
    QTest::newRow("ampm") << "h ampm" << monday << "2 nm";
    // The spelled-out am/pm prints its own letters, whatever the settings say; only ampm, in the
    // row above, takes "nm" from them.
    QTest::newRow("am/pm stays as written") << "h am/pm" << monday << "2 pm";
    QTest::newRow("names") << "ddd dddd mmm mmmm" << monday << "Mon Monday Jun June";
    QTest::newRow("era") << "g" << monday << "AD";
}

void TestFormatting::formatDateTimeTakesNamesFromSettings()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(format, value, otherSettings()), expected);
}

// Runs the slots without creating an application object, which suffices because nothing here uses
// an event loop.
QTEST_APPLESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
