/*
 * Turns numbers and date-times into display text by interpreting a picture string. A number is
 * reduced to a rounded string of decimal digits, the picture is cut into sections, one section is
 * chosen by the sign and by whether the rounded value is zero, and its parsed items are filled
 * with the digits. A date picture is broken into tokens that are rendered left to right, with
 * locale pictures formatted by a recursive call. Parsed items and tokens hold views into the
 * picture, so the picture must outlive them. The one piece of shared state is the default locale
 * settings, built once and then only read.
 */
#include "Formatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

TFormatSettings TFormatSettings::serbianLatin()
{
    TFormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    s.dateSeparator = QLatin1Char('.');
    s.timeSeparator = QLatin1Char(':');
    s.shortDateFormat = QStringLiteral("d.M.yyyy");
    s.longDateFormat = QStringLiteral("dddd, d. mmmm yyyy.");
    s.shortTimeFormat = QStringLiteral("h:nn");
    s.longTimeFormat = QStringLiteral("h:nn:ss");
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    // Fills an array in list order. Names beyond its size are ignored, and a shorter list leaves
    // the remaining entries empty.
    auto names = [](std::initializer_list<const char *> list, auto &target) {
        size_t i = 0;
        for (const char *name : list)
            if (i < target.size())
                target[i++] = QString::fromUtf8(name);
    };
    names({"jan", "feb", "mar", "apr", "maj", "jun", "jul", "avg", "sep", "okt", "nov", "dec"},
          s.shortMonthNames);
    names({"januar", "februar", "mart", "april", "maj", "jun", "jul", "avgust", "septembar",
           "oktobar", "novembar", "decembar"},
          s.longMonthNames);
    // Sunday must come first, because formatDate indexes the day names with dayOfWeek() % 7 and Qt
    // numbers Sunday 7.
    names({"ned", "pon", "uto", "sre", "čet", "pet", "sub"}, s.shortDayNames);
    names({"nedelja", "ponedeljak", "utorak", "sreda", "četvrtak", "petak", "subota"},
          s.longDayNames);
    s.shortEraName = QStringLiteral("n. e.");
    s.longEraName = QStringLiteral("nove ere");
    return s;
}

const TFormatSettings &defaultFormatSettings()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const TFormatSettings settings = TFormatSettings::serbianLatin();
    return settings;
}

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Index of the quote closing the one at `open`, or the end of the text when it is never closed.
qsizetype closingQuote(QStringView s, qsizetype open)
{
    // Only the same quote character closes the text, so an apostrophe may stand inside double
    // quotes. The index at open must hold a quote.
    const QChar quote = s[open];
    for (qsizetype i = open + 1; i < s.size(); ++i)
        if (s[i] == quote)
            return i;
    // With this result a caller takes the rest of the text as quoted, and its scan then ends.
    return s.size();
}

// Quotes have no escape form: two quoted runs side by side simply join, so 'a''b' gives ab.
QString withoutQuotes(QStringView s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (isQuote(s[i])) {
            const qsizetype close = closingQuote(s, i);
            out += s.mid(i + 1, close - i - 1);
            i = close;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

// A non-negative number as decimal digits: value = 0.digits x 10^exponent.
struct Decimal {
    std::string digits; // no leading or trailing zeros; empty for zero
    // 1234.5 is "12345" with exponent 4, and 0.05 is "5" with exponent -1. When positive, this is
    // the number of integer digits. Rounding down to zero can leave it non-zero, so test for zero
    // with isZero().
    int exponent = 0;
    bool isZero() const { return digits.empty(); }
    qsizetype size() const { return qsizetype(digits.size()); }
};

// Used both as the rounding limit in toDecimal and as the longest integer part generalFormat
// writes without an exponent.
constexpr int kSignificantDigits = 15;

// Needs no change of exponent, because the digits count from the left: 100 is "1" with exponent 3.
void stripTrailingZeros(std::string &digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

// Keeps the first `keep` digits, rounding half away from zero.
void roundTo(Decimal &d, qsizetype keep)
{
    if (keep >= d.size())
        return;
    // The cut lies before a zero that precedes the first digit, so the value is below half a unit.
    // 0.0004 to two places has exponent -3, keep is -1, and the result is zero.
    if (keep < 0) {
        d = {};
        return;
    }
    // The index is valid even when keep is 0: 0.005 to two places has digits "5" and exponent -2,
    // rounds up, and becomes "1" with exponent -1, which is 0.01.
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        // The carry passes through nines. They would turn into trailing zeros, so they are dropped
        // instead.
        while (!d.digits.empty() && d.digits.back() == '9')
            d.digits.pop_back();
        // The carry ran off the front, so the number gains a place: 9.996 to two places goes from
        // "999" with exponent 1 to "1" with exponent 2, which is 10.
        if (d.digits.empty()) {
            d.digits.push_back('1');
            ++d.exponent;
        } else {
            // The last digit is not a nine here, so adding one to the character still gives a
            // digit.
            ++d.digits.back();
        }
    } else {
        // Cutting can expose zeros: "1004" cut to three digits is "100", stored as "1".
        stripTrailingZeros(d.digits);
    }
}

// Rounds from the shortest text that reads back as the same double, cut to 15 significant
// digits: 1.005 rounds to 1,01 as typed, and arithmetic noise such as 1.0499999999999998
// (0.7 * 1.5) does not decide a displayed price.
Decimal toDecimal(double absValue)
{
    // Expects a finite value that is not negative; FormatFloat handles NaN and infinities first
    // and passes the absolute value.
    Decimal d;
    if (absValue == 0)
        return d;
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back exactly, such as
    // 1.2345e+03. It adds no terminating zero, so res.ptr marks the end.
    const auto res = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific);
    const char *p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits += *p;
    int exp10 = 0;
    if (p < res.ptr) {
        ++p;
        // The sign is taken off by hand because from_chars does not accept a leading plus.
        const bool negative = p < res.ptr && *p == '-';
        if (p < res.ptr && (*p == '+' || *p == '-'))
            ++p;
        std::from_chars(p, res.ptr, exp10);
        if (negative)
            exp10 = -exp10;
    }
    // Scientific text has one digit before the point, while Decimal has none, so the exponent is
    // one higher: 1.2345e+03 becomes "12345" with exponent 4.
    d.exponent = exp10 + 1;
    stripTrailingZeros(d.digits);
    // 1.0499999999999998 has 17 digits; the cut at 15 carries through the nines and leaves "105",
    // so a picture with one decimal shows 1,1 and not 1,0.
    roundTo(d, kSignificantDigits);
    return d;
}

// The empty picture: fixed notation up to 15 integer digits and down to 0,0001, otherwise
// d,dddE[-]x.
QString generalFormat(const Decimal &d, bool minus, const TFormatSettings &fs)
{
    // Returned before the sign is written, so zero never gets a minus.
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (minus)
        out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits.data(), d.size());
    const int e = d.exponent;
    // The exponent shown is one less than e, as one digit stands before the separator: 1e15 has e
    // = 16 and gives 1E15, and 0.00001 has e = -4 and gives 1E-5.
    if (e > kSignificantDigits || e < -3) {
        out += digits.front();
        if (digits.size() > 1)
            out += fs.decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(e - 1);
    } else if (e <= 0) {
        // The stored digits lack the zeros that follow the point: 0.05 has e = -1, so one zero is
        // put before the 5.
        out += QLatin1Char('0') + fs.decimalSeparator + QString(-e, QLatin1Char('0')) + digits;
    } else {
        // Stripped zeros of the integer part are put back: 1200 is "12" with e = 4 and gets two
        // zeros. 12.5 is "125" with e = 2 and splits after the second digit.
        out += digits.left(e);
        if (digits.size() < e)
            out += QString(e - digits.size(), QLatin1Char('0'));
        else if (digits.size() > e)
            out += fs.decimalSeparator + digits.mid(e);
    }
    return out;
}

enum class Part { Literal, IntDigit, FracDigit, Point, Exponent };

struct Item {
    Part part;
    QStringView text;       // literal text, or the 'E'/'e' as written
    QChar sign;             // exponent: '+' always shows the sign, '-' only a negative one
    qsizetype minDigits = 0; // exponent digits
};

// Commas that switch on grouping leave no item; renderSection places separators by counting
// digits, not by where the comma stood.
struct Section {
    std::vector<Item> items;
    bool grouping = false;
    bool scientific = false;
    qsizetype intPlaces = 0;
    qsizetype fracPlaces = 0;
    qsizetype minInt = 0;  // integer places from the first '0' on always show a digit
    qsizetype minFrac = 0; // fraction places up to the last '0' always show a digit
    bool hasDigits() const { return intPlaces + fracPlaces > 0; }
};

// At most three sections; ';' inside quotes belongs to the text.
std::vector<QStringView> splitSections(QStringView picture)
{
    // The loop stops after two separators, and the remainder is the last section. At least one
    // section is returned, possibly empty, so the caller may read sections[0] without a check.
    std::vector<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < picture.size() && sections.size() < 2; ++i) {
        if (isQuote(picture[i])) {
            i = closingQuote(picture, i);
        } else if (picture[i] == QLatin1Char(';')) {
            sections.push_back(picture.mid(start, i - start));
            start = i + 1;
        }
    }
    // Text from a further unquoted ';' on is dropped: a;b;c;d yields a, b and c.
    QStringView last = picture.mid(start);
    for (qsizetype i = 0; i < last.size(); ++i) {
        if (isQuote(last[i])) {
            i = closingQuote(last, i);
        } else if (last[i] == QLatin1Char(';')) {
            last = last.left(i);
            break;
        }
    }
    sections.push_back(last);
    return sections;
}

Section parseSection(QStringView s)
{
    Section sec;
    bool afterPoint = false;
    // Index of the integer place holding the first '0', or -1 when there is none.
    qsizetype firstZero = -1;
    auto literal = [&sec](QStringView text) {
        if (!text.isEmpty())
            sec.items.push_back({Part::Literal, text, QChar(), 0});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(s, i);
            literal(s.mid(i + 1, close - i - 1));
            i = close;
            continue;
        }
        // Nothing after the exponent is a number place.
        if (sec.scientific) {
            literal(s.mid(i, 1));
            continue;
        }
        switch (c.unicode()) {
        case '0':
        case '#':
            if (afterPoint) {
                ++sec.fracPlaces;
                // Overwritten by each later '0', so 0.0## requires one fraction digit and 0.#0
                // requires two.
                if (c == QLatin1Char('0'))
                    sec.minFrac = sec.fracPlaces;
                sec.items.push_back({Part::FracDigit, s.mid(i, 1), QChar(), 0});
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = sec.intPlaces;
                ++sec.intPlaces;
                sec.items.push_back({Part::IntDigit, s.mid(i, 1), QChar(), 0});
            }
            break;
        case '.':
            if (afterPoint) {
                literal(s.mid(i, 1));
            } else {
                afterPoint = true;
                sec.items.push_back({Part::Point, {}, QChar(), 0});
            }
            break;
        case ',':
            // One comma anywhere before the point turns grouping on for the whole integer part;
            // after the point it is dropped without effect.
            if (!afterPoint)
                sec.grouping = true;
            break;
        case 'E':
        case 'e':
            // "E" before any digit place, or not followed by a sign, is just a letter ("EUR").
            if (sec.hasDigits() && i + 1 < s.size()
                && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
                Item exp{Part::Exponent, s.mid(i, 1), s[i + 1], 0};
                // Steps over the sign, then counts the zeros as the least number of exponent
                // digits: E+00 gives 2.
                ++i;
                while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) {
                    ++exp.minDigits;
                    ++i;
                }
                sec.items.push_back(exp);
                sec.scientific = true;
            } else {
                literal(s.mid(i, 1));
            }
            break;
        default:
            literal(s.mid(i, 1));
        }
    }
    // For #,##0 there are 4 places and the first '0' has index 3, so one digit is required. For
    // 0### the result is 4, since places after the first '0' count too.
    sec.minInt = firstZero < 0 ? 0 : sec.intPlaces - firstZero;
    return sec;
}

void roundForSection(Decimal &d, const Section &sec)
{
    if (sec.scientific) {
        if (!d.isZero())
            roundTo(d, sec.intPlaces + sec.fracPlaces);
    } else {
        // The exponent counts the integer digits, so adding the fraction places gives the digits
        // to keep: 1234.567 to two places keeps 4 + 2 of "1234567" and becomes "123457".
        roundTo(d, qsizetype(d.exponent) + sec.fracPlaces);
    }
}

// `d` is already rounded for the section.
QString renderSection(const Section &sec, const Decimal &d, bool minus, const TFormatSettings &fs)
{
    std::string intDigits;
    qsizetype fracOffset = 0; // index in d.digits of the first fraction digit
    qsizetype exponent = 0;
    if (sec.scientific) {
        // Zero has no digits to distribute; its exponent stays 0 and its integer digits come from
        // the minInt padding below.
        if (!d.isZero()) {
            intDigits = d.digits.substr(0, size_t(sec.intPlaces));
            intDigits.resize(size_t(sec.intPlaces), '0');
            fracOffset = sec.intPlaces;
            // The places before the point take their share of the exponent: 1234.5 in 0.00E+00 is
            // rounded to "123" with exponent 4, shown as 1,23E+03.
            exponent = d.exponent - sec.intPlaces;
        }
    } else if (d.exponent > 0) {
        intDigits = d.digits.substr(0, size_t(d.exponent));
        intDigits.resize(size_t(d.exponent), '0');
        fracOffset = d.exponent;
    } else {
        // Zero or negative here, which makes fracDigit return '0' for the places before the first
        // stored digit. For 0.05 the offset is -1: place 1 gives index -1 and '0', place 2 gives
        // index 0 and '5'.
        fracOffset = d.exponent;
    }
    // 0.5 gets its leading 0 from this step in 0.00, while #.00 requires no integer digit and
    // shows ,50.
    if (qsizetype(intDigits.size()) < sec.minInt)
        intDigits.insert(0, size_t(sec.minInt) - intDigits.size(), '0');
    // Optional places are shown as far as significant digits reach: 1.5 in 0.0## shows one. Zero
    // is a separate case because of its leftover exponent: 0.004 in 0.## is rounded to no digits
    // with exponent -2, and the subtraction would show two places. The subtraction may be negative
    // for a number like 1200, which minFrac covers.
    const qsizetype shownFrac = d.isZero() ? sec.minFrac
                                           : std::max(sec.minFrac, d.size() - fracOffset);
    auto fracDigit = [&](qsizetype place) { // 1-based
        const qsizetype idx = fracOffset + place - 1;
        return idx >= 0 && idx < d.size() ? d.digits[size_t(idx)] : '0';
    };

    const bool grouping = sec.grouping && !sec.scientific;
    const qsizetype n = qsizetype(intDigits.size());
    QString out;
    out.reserve(n + qsizetype(sec.items.size()) + 8);
    if (minus)
        out += QLatin1Char('-');
    // Writes a separator after a digit when a multiple of three digits remains: in 1234567 that is
    // after the 1 and after the 4.
    auto emitInt = [&](qsizetype idx) {
        out += QLatin1Char(intDigits[size_t(idx)]);
        const qsizetype toTheRight = n - 1 - idx;
        if (grouping && toTheRight > 0 && toTheRight % 3 == 0)
            out += fs.thousandSeparator;
    };

    qsizetype intPlace = 0;
    qsizetype fracPlace = 0;
    for (const Item &item : sec.items) {
        switch (item.part) {
        case Part::Literal:
            // Literals keep their position among the digit places, so 123456 in 000-000 gives
            // 123-456.
            out += item.text;
            break;
        case Part::IntDigit: {
            // Digits fill the places from the right; the first place takes all the surplus.
            const qsizetype last = n - sec.intPlaces + intPlace;
            // With 7 digits and the 4 places of #,##0, the first place writes digits 0 to 3 and
            // the others one each. With 1 digit, last runs from -3 to 0, so only the fourth place
            // writes something.
            const qsizetype first = intPlace == 0 ? 0 : last;
            for (qsizetype idx = std::max<qsizetype>(first, 0); idx <= last; ++idx)
                emitInt(idx);
            ++intPlace;
            break;
        }
        // The separator depends on a fraction digit being shown, so 5 in 0.## gives 5 without a
        // trailing comma.
        case Part::Point:
            if (shownFrac > 0)
                out += fs.decimalSeparator;
            break;
        case Part::FracDigit:
            ++fracPlace;
            if (fracPlace <= shownFrac)
                out += QLatin1Char(fracDigit(fracPlace));
            break;
        case Part::Exponent: {
            out += item.text;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (item.sign == QLatin1Char('+'))
                out += QLatin1Char('+');
            // The sign is already written, so only the size is padded: exponent 3 with two
            // required digits gives 03. Longer exponents are not cut.
            const QString digits = QString::number(exponent < 0 ? -exponent : exponent);
            if (digits.size() < item.minDigits)
                out += QString(item.minDigits - digits.size(), QLatin1Char('0'));
            out += digits;
            break;
        }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Dates and times

enum class Tok { Literal, DateSep, TimeSep, Letter, AmPmAsWritten, AmPmLocale };

struct DateToken {
    Tok kind;
    char letter = 0;    // lower-case picture letter for Tok::Letter
    qsizetype count = 0; // length of the run of that letter
    QStringView text;   // literal text, or the marker as written ("am/pm", "A/P")
};

char asciiLower(QChar c)
{
    // Returns 0 for characters outside ASCII, so a letter such as č is not taken for a picture
    // letter.
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return char(u - 'A' + 'a');
    return u < 0x80 ? char(u) : 0;
}

bool startsWithCi(QStringView s, qsizetype at, QLatin1String word)
{
    return s.mid(at).startsWith(word, Qt::CaseInsensitive);
}

std::vector<DateToken> tokenizeDate(QStringView s)
{
    // The letter 'a' is missing because it has a meaning only as the start of a marker and is
    // tested separately.
    static constexpr std::string_view letters = "cdeghmnstyz";
    std::vector<DateToken> tokens;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(s, i);
            tokens.push_back({Tok::Literal, 0, 0, s.mid(i + 1, close - i - 1)});
            i = close;
            continue;
        }
        if (c == QLatin1Char('/')) {
            tokens.push_back({Tok::DateSep, 0, 0, {}});
            continue;
        }
        if (c == QLatin1Char(':')) {
            tokens.push_back({Tok::TimeSep, 0, 0, {}});
            continue;
        }
        const char lower = asciiLower(c);
        if (lower == 'a') {
            if (startsWithCi(s, i, QLatin1String("am/pm"))) {
                tokens.push_back({Tok::AmPmAsWritten, 0, 0, s.mid(i, 5)});
                // Advances one less than the marker's length, because the loop adds the last step.
                i += 4;
            } else if (startsWithCi(s, i, QLatin1String("ampm"))) {
                tokens.push_back({Tok::AmPmLocale, 0, 0, {}});
                i += 3;
            } else if (startsWithCi(s, i, QLatin1String("a/p"))) {
                tokens.push_back({Tok::AmPmAsWritten, 0, 0, s.mid(i, 3)});
                i += 2;
            } else {
                // Only this one character becomes literal; the next is examined afresh, so a word
                // containing picture letters must be quoted.
                tokens.push_back({Tok::Literal, 0, 0, s.mid(i, 1)});
            }
            continue;
        }
        if (lower != 0 && letters.find(lower) != std::string_view::npos) {
            // A run ignores case, so dD counts as two.
            qsizetype end = i + 1;
            while (end < s.size() && asciiLower(s[end]) == lower)
                ++end;
            tokens.push_back({Tok::Letter, lower, end - i, {}});
            i = end - 1;
            continue;
        }
        tokens.push_back({Tok::Literal, 0, 0, s.mid(i, 1)});
    }
    return tokens;
}

QString padded(qint64 value, int width)
{
    // The width counts digits without the sign, so -5 in width 4 gives -0005. A value wider than
    // the width is not cut.
    const QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    if (value < 0)
        out += QLatin1Char('-');
    if (digits.size() < width)
        out += QString(width - digits.size(), QLatin1Char('0'));
    return out + digits;
}

// Locale pictures ('c', 't', 'ddddd' ...) are formatted one level down; a locale picture that
// names another one is not expanded further, so a careless settings struct cannot recurse.
constexpr int kMaxNesting = 2;

QString formatDate(QStringView picture, QDate date, QTime time, const TFormatSettings &fs, int depth)
{
    QString out;
    // The caller's picture runs at depth 0 and a locale picture at depth 1; anything deeper adds
    // no text.
    if (depth >= kMaxNesting)
        return out;
    const std::vector<DateToken> tokens = tokenizeDate(picture);
    // The whole picture is searched beforehand because the marker usually follows the hour, as in
    // h:nn ampm. The result holds for this picture alone: a marker here does not change the hours
    // of a nested time picture.
    const bool twelveHour = std::any_of(tokens.begin(), tokens.end(), [](const DateToken &t) {
        return t.kind == Tok::AmPmAsWritten || t.kind == Tok::AmPmLocale;
    });
    auto nested = [&](const QString &localePicture) {
        out += formatDate(localePicture, date, time, fs, depth + 1);
    };
    const bool pm = time.hour() >= 12;
    // Decides whether m means minutes. An hour sets it, literals and separators leave it, and
    // other tokens clear it, so hh:mm shows minutes and dd.mm shows the month.
    bool afterHour = false;
    for (const DateToken &t : tokens) {
        switch (t.kind) {
        case Tok::Literal:
            out += t.text;
            continue; // literals keep an "m after h" alive
        case Tok::DateSep:
            out += fs.dateSeparator;
            continue;
        case Tok::TimeSep:
            out += fs.timeSeparator;
            continue;
        case Tok::AmPmAsWritten:
            // "am/pm" -> "am" or "pm", "a/p" -> "a" or "p", in the letters' own case.
            if (t.text.size() == 5)
                out += pm ? t.text.mid(3, 2) : t.text.left(2);
            else
                out += pm ? t.text.mid(2, 1) : t.text.left(1);
            break;
        case Tok::AmPmLocale:
            out += pm ? fs.timePMString : fs.timeAMString;
            break;
        case Tok::Letter: {
            const qsizetype n = t.count;
            switch (t.letter) {
            case 'c':
                nested(fs.shortDateFormat);
                // At exactly midnight the time is left out, so a value that carries a date alone
                // shows as a date alone. Half a second past midnight already brings the time back.
                if (time != QTime(0, 0)) {
                    out += QLatin1Char(' ');
                    nested(fs.longTimeFormat);
                }
                break;
            case 'd':
                // For names, the remainder turns Qt's Monday 1 to Sunday 7 into indexes with
                // Sunday at 0.
                if (n <= 2)
                    out += padded(date.day(), int(n));
                else if (n == 3)
                    out += fs.shortDayNames[size_t(date.dayOfWeek() % 7)];
                else if (n == 4)
                    out += fs.longDayNames[size_t(date.dayOfWeek() % 7)];
                else if (n == 5)
                    nested(fs.shortDateFormat);
                else
                    nested(fs.longDateFormat);
                break;
            case 'm':
                // The hour rule applies to m and mm; mmm and longer runs give the month name even
                // after an hour.
                if (n <= 2 && afterHour)
                    out += padded(time.minute(), int(n));
                else if (n <= 2)
                    out += padded(date.month(), int(n));
                else if (n == 3)
                    out += fs.shortMonthNames[size_t(date.month() - 1)];
                else
                    out += fs.longMonthNames[size_t(date.month() - 1)];
                break;
            case 'y':
                // A single y also gives two digits, so 2009 shows as 09, and yyy gives four.
                if (n <= 2)
                    out += padded(std::abs(date.year()) % 100, 2);
                else
                    out += padded(date.year(), 4);
                break;
            case 'e':
                // The width is a minimum, so e and ee both show 2009 in full.
                out += padded(date.year(), n == 1 ? 1 : 2);
                break;
            case 'g':
                out += n == 1 ? fs.shortEraName : fs.longEraName;
                break;
            case 'h': {
                int hour = time.hour();
                // Midnight and noon both give 12, and 13 gives 1.
                if (twelveHour) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                out += padded(hour, n == 1 ? 1 : 2);
                afterHour = true;
                // Skips the reset below the switch, which would clear the flag just set.
                continue;
            }
            case 'n':
                out += padded(time.minute(), n == 1 ? 1 : 2);
                break;
            case 's':
                out += padded(time.second(), n == 1 ? 1 : 2);
                break;
            case 'z':
                // 7 milliseconds show as 7 for z or zz, and as 007 for zzz.
                out += padded(time.msec(), n < 3 ? 1 : 3);
                break;
            case 't':
                nested(n == 1 ? fs.shortTimeFormat : fs.longTimeFormat);
                break;
            }
            break;
        }
        }
        // Reached by tokens that leave the switch with break; those that use continue keep the
        // flag as it is.
        afterHour = false;
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, defaultFormatSettings());
}

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    // Handled before any picture work, because these values have no decimal digits for toDecimal
    // to read.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const std::vector<QStringView> sections = splitSections(format);
    const bool negative = value < 0;
    QStringView chosen = sections[0];
    bool minus = negative;
    // With a missing or empty second section a negative number uses the first one and a leading
    // minus: -5 gives -5,00 in 0.00, but (5,00) in 0.00;(0.00).
    if (negative && sections.size() >= 2 && !sections[1].isEmpty()) {
        chosen = sections[1]; // shows the absolute value, the section carries its own sign
        minus = false;
    }
    Section section = parseSection(chosen);
    Decimal d = toDecimal(std::fabs(value));
    // An empty section has no fraction places, so rounding for it would remove the decimals that
    // generalFormat is to show.
    if (!chosen.isEmpty())
        roundForSection(d, section);
    // What displays as zero is zero: it takes the zero section and never shows as "-0".
    if (d.isZero()) {
        minus = false;
        if (sections.size() >= 3 && !sections[2].isEmpty()) {
            // The test follows rounding for the section chosen by sign, so 0.004 in 0.00;;'none'
            // gives none. The new section must be parsed again, but zero needs no further
            // rounding.
            chosen = sections[2];
            section = parseSection(chosen);
        }
    }
    if (chosen.isEmpty())
        return generalFormat(d, minus, settings);
    // Without a digit place the section is plain text ("dd.mm.yy" stays as written), and
    // shows no sign of a number it does not show.
    if (!section.hasDigits())
        return withoutQuotes(chosen);
    return renderSection(section, d, minus, settings);
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    return FormatDateTime(format, value, defaultFormatSettings());
}

QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &settings)
{
    // formatDate relies on this check: an invalid date has no month or weekday that could index
    // the name arrays.
    if (!value.isValid())
        return {};
    // A local copy keeps the picture alive while the tokens hold views into it.
    const QString picture = format.isEmpty() ? QStringLiteral("c") : format;
    return formatDate(picture, value.date(), value.time(), settings, 0);
}
