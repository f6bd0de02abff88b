#pragma once
// Display pictures for numbers and dates as the forms, grids and reports write them:
//     FormatFloat("#,##0.00", amount)       -> "1.234.567,89"
//     FormatDateTime("dd.mm.yyyy", arrival) -> "15.06.2009"
// Pure functions; everything that depends on the locale comes from a TFormatSettings.

#include <QDateTime>
#include <QString>

#include <array>

// The locale data both pictures read. The product runs in Serbian (Latin); another locale is
// another instance of this struct.
struct TFormatSettings {
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator; // what '/' stands for in a date picture
    QChar timeSeparator; // what ':' stands for
    // Pictures in FormatDateTime's own syntax, used by 'ddddd', 'dddddd', 't', 'tt' and 'c'.
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString; // 'ampm'
    QString timePMString;
    std::array<QString, 12> shortMonthNames; // January first
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // Sunday first
    std::array<QString, 7> longDayNames;
    QString shortEraName; // 'g'
    QString longEraName;  // 'gg'

    static TFormatSettings serbianLatin();
};

// The settings the one-argument overloads use: Serbian (Latin).
const TFormatSettings &defaultFormatSettings();

// Picture characters: 0 # . , E+ E- e+ e- 'text' "text" and ; between the sections
// positive;negative;zero. Any other character is copied. An empty picture gives the general
// form of the number (15 significant digits). NaN and infinities give NAN, INF and -INF.
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);

// Picture tokens, case-insensitive: c d dd ddd dddd ddddd dddddd e ee g gg m mm mmm mmmm
// yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted text. m and mm after an
// h token mean minutes. An empty picture means c. An invalid value gives an empty string.
QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &settings);
