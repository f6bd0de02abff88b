/*
 * Converts, checks and formats the values of a column, and parses date-time text from the database
 * and from a typist. Typed text enters through SetText, which reads it by kind and hands on to
 * SetValue; that runs checkedValue, and through it coerce, before the dataset writes the row.
 * Reading goes the other way: the dataset looks the value up by field index, formatValue makes
 * text of it, and DisplayText and Text then let the get-text handler change it. The field holds no
 * value itself, so it must not be used after its dataset is gone.
 */
#include "TField.h"

#include "Formatting.h"
#include "MErrors.h"
#include "TDataSet.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

const QString kDateTimeText = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kDateText = QStringLiteral("dd.MM.yyyy");

// Clears ok at the first non-digit but never sets it, so several calls can share one flag that the
// caller starts at true. Callers pass at most four digits, which an int holds.
template <typename Ch>
int digits(const Ch *p, int n, bool *ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // A UTF-8 byte above 0x7F ends up above '9' whether char is signed or not, so it is
        // refused like any other non-digit.
        const char16_t c = char16_t(p[i]);
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

// 'yyyy-MM-dd', 'yyyy-MM-dd HH:mm:ss', optionally 'T' and a fraction: parsed by hand, because
// every date cell of a large result passes through here. Ch is a UTF-16 unit or a byte.
template <typename Ch>
bool parseWallClockChars(const Ch *p, qsizetype n, QDate *day, QTime *time)
{
    // The length is tested first: shorter text has no p[4] or p[7] to read.
    if (n < 10 || p[4] != Ch('-') || p[7] != Ch('-'))
        return false;
    bool ok = true;
    const QDate date(digits(p, 4, &ok), digits(p + 5, 2, &ok), digits(p + 8, 2, &ok));
    if (!ok || !date.isValid())
        return false;
    *day = date;
    if (n == 10) {
        *time = QTime(0, 0);
        return true;
    }
    // Text with a time needs the seconds as well: 'yyyy-MM-dd HH:mm' is refused. The day has been
    // written by then, so callers must go by the result and not by what is in it.
    if (n < 19 || (p[10] != Ch(' ') && p[10] != Ch('T')) || p[13] != Ch(':') || p[16] != Ch(':'))
        return false;
    int ms = 0;
    if (n > 19 && p[19] == Ch('.')) {
        // Scaled to milliseconds: '.5' reads as 5 and becomes 500, '.123456' is cut to 123. A dot
        // with nothing after it gives 0.
        const int fraction = int(std::min<qsizetype>(3, n - 20));
        ms = digits(p + 20, fraction, &ok);
        for (int i = fraction; i < 3; ++i)
            ms *= 10;
    }
    *time = QTime(digits(p + 11, 2, &ok), digits(p + 14, 2, &ok), digits(p + 17, 2, &ok), ms);
    return ok && time->isValid();
}

template <typename Ch>
QDateTime parseDateTimeChars(const Ch *p, qsizetype n)
{
    QDate day;
    QTime time;
    if (!parseWallClockChars(p, n, &day, &time))
        return {};
    return wallClock(day, time);
}

// Straight from the digits: going through a local QDateTime costs a time-zone lookup per cell.
template <typename Ch>
QDate parseDateChars(const Ch *p, qsizetype n)
{
    if (n < 10 || p[4] != Ch('-') || p[7] != Ch('-'))
        return {};
    bool ok = true;
    const QDate date(digits(p, 4, &ok), digits(p + 5, 2, &ok), digits(p + 8, 2, &ok));
    // An impossible day such as 2023-02-30 already makes an invalid QDate, so only the digits need
    // the flag. Text after the tenth character is ignored, which lets a date-time pass as its day.
    return ok ? date : QDate();
}

// TField is no QObject and has no tr() of its own; the fixed context is the one its translations
// are looked up under.
QString tr(const char *text)
{
    return QCoreApplication::translate("TField", text);
}

// Characters as the database counts them: a character outside the Basic Multilingual Plane is
// one character, not two UTF-16 units.
qsizetype characterCount(const QString &text)
{
    // Each surrogate pair has exactly one low half, so taking one off for each counts the pair
    // once.
    qsizetype n = text.size();
    for (QChar c : text)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// value as a whole number, if it is one: integral numbers, integral finite doubles, numeric text.
bool wholeNumber(const QVariant &value, qint64 *out)
{
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
        *out = value.toLongLong(&ok);
        return ok;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong: {
        // Values above the signed maximum would turn negative in out; the result tells the caller
        // not to use it.
        const qulonglong u = value.toULongLong(&ok);
        *out = qint64(u);
        return ok && u <= qulonglong(std::numeric_limits<qint64>::max());
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Tried as an integer first, because a double cannot hold every 64-bit number:
        // 9007199254740993 would come out as 9007199254740992. Text such as '5.0' or '1e3' fails
        // here and goes on to the double below.
        const QString text = value.toString().trimmed();
        *out = text.toLongLong(&ok);
        if (ok)
            return true;
        break;
    }
    default:
        break;
    }
    const double d = value.toDouble(&ok);
    // 2^63 itself is out of range; every double below it converts exactly
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    *out = qint64(d);
    return true;
}

// Text a person types: the desk's own forms first, the database's as a fallback.
QDateTime parseTypedDateTime(const QString &input)
{
    const QString text = input.trimmed();
    // Day and time apart: a local date-time would be invalid inside a daylight-saving gap.
    const QString dayText = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString timeText = text.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    // Both '5.3.2024' and '5.3.2024.' are taken as a day.
    QDate day = QDate::fromString(dayText, QStringLiteral("d.M.yyyy"));
    if (!day.isValid())
        day = QDate::fromString(dayText, QStringLiteral("d.M.yyyy."));
    if (day.isValid()) {
        QTime time(0, 0);
        if (!timeText.isEmpty()) {
            time = QTime::fromString(timeText, QStringLiteral("H:m:s"));
            if (!time.isValid())
                time = QTime::fromString(timeText, QStringLiteral("H:m"));
        }
        // A good day with an unreadable time is not cut down to the day: '5.3.2024 99:00' falls
        // through to the database form, fails there too and comes back invalid.
        if (time.isValid())
            return wallClock(day, time);
    }
    return parseDatabaseDateTime(text);
}

} // namespace

// A wall-clock value: a day and a time of day, whatever the desk's time zone says about them.
// A time that falls into a daylight-saving gap of the local zone is kept as the same digits.
QDateTime wallClock(const QDate &date, const QTime &time)
{
    QDateTime local(date, time);
    // UTC has no gaps, so it can carry digits the local zone rejects: 02:30 stays 02:30. It is
    // only a carrier, not an instant, so compare such values with wallClockMs. An invalid day or
    // time still gives an invalid result.
    if (!local.isValid() && date.isValid() && time.isValid())
        local = QDateTime(date, time, Qt::UTC);
    return local;
}

QDateTime wallClock(const QDateTime &value)
{
    // Invalid yet with a valid day and time: a local date-time in a gap (Qt's MariaDB driver makes
    // these from DATETIME columns); its digits are still there.
    return value.isValid() ? value : wallClock(value.date(), value.time());
}

qint64 wallClockMs(const QDateTime &value)
{
    // A day is 86400000 ms, so midnight and 01:00 of one day differ by 3600000 in any zone. The
    // value must hold a valid day; an invalid QDate has no usable Julian day.
    return value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay();
}

QDateTime parseDatabaseDateTime(const QString &text)
{
    return parseDateTimeChars(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QDateTime parseDatabaseDateTime(const char *utf8, qsizetype size)
{
    return parseDateTimeChars(utf8, size);
}

bool parseDatabaseDateTime(const char *utf8, qsizetype size, QDate *day, QTime *time)
{
    return parseWallClockChars(utf8, size, day, time);
}

std::optional<qint64> databaseWallClockMs(QByteArrayView utf8)
{
    QDate day;
    QTime time;
    if (!parseWallClockChars(utf8.data(), utf8.size(), &day, &time))
        return std::nullopt;
    // The same formula as in wallClockMs, so that results of the two compare directly; change them
    // together.
    return day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
}

QDate parseDatabaseDate(const QString &text)
{
    return parseDateChars(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QDate parseDatabaseDate(const char *utf8, qsizetype size)
{
    return parseDateChars(utf8, size);
}

// The index stays -1 here. Value and SetValue pass it to the dataset, so the field is usable only
// once it has been given its place.
TField::TField(TDataSet *dataSet, const QString &name, TFieldKind kind, int size)
    : m_dataSet(dataSet), m_name(name), m_kind(kind), m_size(size)
{
}

int TField::DisplayWidth() const
{
    // Zero, the default, means no width was set, and the kind decides.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_kind) {
    case TFieldKind::String:
        // A string field of size 0 gets 4 characters, one of size 100 gets 40.
        return std::clamp(m_size, 4, 40);
    case TFieldKind::DateTime:
        // The length of a value written with kDateTimeText; a date with kDateText takes 10.
        return 19;
    case TFieldKind::Date:
        return 10;
    default:
        return 10;
    }
}

QVariant TField::Value() const
{
    return m_dataSet->currentValue(m_index);
}

QVariant TField::checkedValue(const QVariant &value) const
{
    bool ok = true;
    QVariant v = coerce(value, &ok);
    if (!ok)
        throw EValidationError(tr("\"%1\" nije ispravna vrednost za polje \"%2\".").arg(value.toString(), DisplayLabel()));
    // The UTF-16 size is never below the character count, so the slower count runs only for text
    // that looks too long. A size of 0 sets no limit.
    if (m_kind == TFieldKind::String && m_size > 0 && v.toString().size() > m_size && characterCount(v.toString()) > m_size)
        throw EValidationError(tr("Polje \"%1\" prima najviše %2 znakova.").arg(DisplayLabel()).arg(m_size));
    // NULL skips this, since coerce returns an invalid QVariant for it. A date-time without a
    // valid day has year 0 and is refused here.
    if ((m_kind == TFieldKind::DateTime || m_kind == TFieldKind::Date) && v.isValid()) {
        const int year = m_kind == TFieldKind::Date ? v.toDate().year() : v.toDateTime().date().year();
        if (year < 1 || year > 9999)
            throw EValidationError(tr("Polje \"%1\" prima datume od 1. do 9999. godine.").arg(DisplayLabel()));
    }
    return v;
}

void TField::SetValue(const QVariant &value)
{
    // The check comes first: a refused value throws before the dataset is touched, and the row
    // stays as it was.
    m_dataSet->setCurrentValue(m_index, checkedValue(value));
}

bool TField::IsNull() const
{
    // For a string field empty text counts as NULL, though Value still returns the text as stored.
    const QVariant v = Value();
    return v.isNull() || (m_kind == TFieldKind::String && v.toString().isEmpty());
}

qint32 TField::AsInteger() const
{
    // NULL reads as 0 here and in the other numeric getters; ask IsNull to tell it from a stored
    // 0.
    return qint32(Value().toLongLong());
}

qint64 TField::AsLargeInt() const
{
    return Value().toLongLong();
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    // Takes the edit form, so neither the display format nor the get-text handler affects it.
    return formatValue(v, false);
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDateTime)
        return wallClock(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return wallClock(v.toDate(), QTime(0, 0));
    // Text is read in the database's form only; numbers and NULL give an invalid date-time.
    if (v.typeId() == QMetaType::QString)
        return parseDatabaseDateTime(v.toString());
    return {};
}

QDate TField::AsDate() const
{
    return AsDateTime().date();
}

QString TField::formatValue(const QVariant &v, bool forDisplay) const
{
    if (v.isNull())
        return {};
    switch (m_kind) {
    case TFieldKind::Float:
        if (forDisplay && !m_displayFormat.isEmpty())
            return FormatFloat(m_displayFormat, v.toDouble());
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0,3. SetText turns
        // the decimal comma back into a dot.
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    case TFieldKind::DateTime: {
        const QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : parseDatabaseDateTime(v.toString());
        if (forDisplay && !m_displayFormat.isEmpty())
            return FormatDateTime(m_displayFormat, dt);
        return dt.toString(kDateTimeText);
    }
    case TFieldKind::Date: {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : parseDatabaseDate(v.toString());
        if (forDisplay && !m_displayFormat.isEmpty())
            return FormatDateTime(m_displayFormat, QDateTime(d, QTime(0, 0)));
        return d.toString(kDateText);
    }
    case TFieldKind::Integer:
    case TFieldKind::LargeInt:
        if (forDisplay && !m_displayFormat.isEmpty())
            return FormatFloat(m_displayFormat, v.toDouble());
        return QString::number(v.toLongLong());
    case TFieldKind::String:
        return v.toString();
    }
    return v.toString();
}

QString TField::textFor(bool display) const
{
    QString text = formatValue(Value(), display);
    // Called for NULL too, with empty text. A handler that asks the same field for Text or
    // DisplayText would call itself without end; AsString does not come through here.
    if (m_onGetText)
        m_onGetText(const_cast<TField &>(*this), text, display);
    return text;
}

QString TField::DisplayText() const
{
    return textFor(true);
}

QString TField::Text() const
{
    return textFor(false);
}

void TField::SetText(const QString &text)
{
    // Blanks alone mean NULL for every kind but String, where they are kept as text.
    if (text.isEmpty() || (m_kind != TFieldKind::String && text.trimmed().isEmpty())) {
        SetValue(QVariant());
        return;
    }
    QVariant value;
    switch (m_kind) {
    case TFieldKind::DateTime: {
        const QDateTime dt = parseTypedDateTime(text);
        if (dt.isValid())
            value = dt;
        break;
    }
    case TFieldKind::Date: {
        const QDateTime dt = parseTypedDateTime(text);
        // A time other than midnight is refused rather than dropped: '5.3.2024 14:30' throws,
        // '5.3.2024 0:00' passes.
        if (dt.isValid() && dt.time() == QTime(0, 0))
            value = dt.date();
        break;
    }
    case TFieldKind::Float: {
        bool ok = false;
        // Comma and dot both serve as the decimal mark, so there is no thousands separator:
        // '1.234,5' becomes '1.234.5' and is refused.
        const double d = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            value = d;
        break;
    }
    case TFieldKind::Integer:
    case TFieldKind::LargeInt: {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok && (m_kind == TFieldKind::LargeInt || (n >= INT_MIN && n <= INT_MAX)))
            value = n;
        break;
    }
    case TFieldKind::String:
        value = text;
        break;
    }
    // Each case above leaves value unset when it cannot read the text, so this one test covers
    // them all, and the message quotes what was typed.
    if (!value.isValid())
        throw EValidationError(tr("\"%1\" nije ispravna vrednost za polje \"%2\".").arg(text, DisplayLabel()));
    SetValue(value);
}

QVariant TField::coerce(const QVariant &value, bool *ok) const
{
    if (ok)
        *ok = true;
    // NULL suits every kind and leaves ok true. Failure also returns an invalid QVariant, so only
    // ok tells the two apart.
    if (value.isNull())
        return {};
    bool good = true;
    QVariant out;
    switch (m_kind) {
    case TFieldKind::String:
        if (value.typeId() == QMetaType::QString)
            return value;
        // Written in the form parseDatabaseDateTime reads back; milliseconds are dropped.
        if (value.typeId() == QMetaType::QDateTime)
            out = wallClock(value.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            out = value.toString();
        break;
    case TFieldKind::Integer: {
        if (value.typeId() == QMetaType::Int)
            return value;
        // 5.0 from a double column or numeric text pass; 5.5, 1e20, nan or 5000000000 do not
        qint64 n = 0;
        good = wholeNumber(value, &n) && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
        out = qint32(n);
        break;
    }
    case TFieldKind::LargeInt: {
        if (value.typeId() == QMetaType::LongLong)
            return value;
        qint64 n = 0;
        good = wholeNumber(value, &n);
        out = n;
        break;
    }
    case TFieldKind::Float: {
        const double d = value.toDouble(&good);
        good = good && std::isfinite(d); // nan and inf are no amount
        if (good && value.typeId() == QMetaType::Double)
            return value;
        out = d;
        break;
    }
    case TFieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (dt.isValid())
                return value;
            // Invalid for Qt but perhaps only because of a gap: wallClock rebuilds it from its
            // digits.
            out = wallClock(dt);
            break;
        }
        if (value.typeId() == QMetaType::QDate)
            out = wallClock(value.toDate(), QTime(0, 0));
        else {
            // Only the database's form is taken; '05.03.2024' fails here, as typed forms are read
            // by SetText.
            const QDateTime dt = parseDatabaseDateTime(value.toString());
            good = dt.isValid();
            out = dt;
        }
        break;
    case TFieldKind::Date:
        if (value.typeId() == QMetaType::QDate)
            return value;
        // The time of day is dropped without complaint, unlike in SetText.
        if (value.typeId() == QMetaType::QDateTime)
            out = value.toDateTime().date();
        else {
            const QDate d = parseDatabaseDate(value.toString());
            good = d.isValid();
            out = d;
        }
        break;
    }
    if (!good) {
        if (ok)
            *ok = false;
        return {};
    }
    return out;
}
