#include "TField.h"

#include "Formatting.h"
#include "MErrors.h"
#include "TDataSet.h"

#include <QCoreApplication>

namespace {

const QString kDateTimeText = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kDateText = QStringLiteral("dd.MM.yyyy");

int digits(const QChar *p, int n, bool *ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("TField", text);
}

// Text a person types: the desk's own forms first, the database's as a fallback.
QDateTime parseTypedDateTime(const QString &input)
{
    const QString text = input.trimmed();
    static const QStringList formats = {
        QStringLiteral("d.M.yyyy H:m:s"), QStringLiteral("d.M.yyyy H:m"), QStringLiteral("d.M.yyyy"),
        QStringLiteral("d.M.yyyy. H:m:s"), QStringLiteral("d.M.yyyy. H:m"), QStringLiteral("d.M.yyyy."),
    };
    for (const QString &f : formats) {
        const QDateTime dt = QDateTime::fromString(text, f);
        if (dt.isValid())
            return dt;
    }
    return parseDatabaseDateTime(text);
}

} // namespace

QDateTime parseDatabaseDateTime(const QString &text)
{
    // 'yyyy-MM-dd', 'yyyy-MM-dd HH:mm:ss', optionally 'T' and a fraction: parsed by hand,
    // because every date cell of a large result passes through here.
    const int n = int(text.size());
    if (n < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    const QChar *p = text.constData();
    bool ok = true;
    const QDate date(digits(p, 4, &ok), digits(p + 5, 2, &ok), digits(p + 8, 2, &ok));
    if (!ok || !date.isValid())
        return {};
    if (n == 10)
        return QDateTime(date, QTime(0, 0));
    if (n < 19 || (p[10] != QLatin1Char(' ') && p[10] != QLatin1Char('T')) || p[13] != QLatin1Char(':')
        || p[16] != QLatin1Char(':'))
        return {};
    int ms = 0;
    if (n > 19 && p[19] == QLatin1Char('.')) {
        const int fraction = std::min(3, n - 20);
        ms = digits(p + 20, fraction, &ok);
        for (int i = fraction; i < 3; ++i)
            ms *= 10;
    }
    const QTime time(digits(p + 11, 2, &ok), digits(p + 14, 2, &ok), digits(p + 17, 2, &ok), ms);
    if (!ok || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDate parseDatabaseDate(const QString &text)
{
    // Straight from the digits: going through a local QDateTime costs a time-zone lookup per cell.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    bool ok = true;
    const QChar *p = text.constData();
    const QDate date(digits(p, 4, &ok), digits(p + 5, 2, &ok), digits(p + 8, 2, &ok));
    return ok ? date : QDate();
}

TField::TField(TDataSet *dataSet, const QString &name, TFieldKind kind, int size)
    : m_dataSet(dataSet), m_name(name), m_kind(kind), m_size(size)
{
}

int TField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_kind) {
    case TFieldKind::String:
        return std::clamp(m_size, 4, 40);
    case TFieldKind::DateTime:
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

void TField::SetValue(const QVariant &value)
{
    bool ok = true;
    QVariant v = coerce(value, &ok);
    if (!ok)
        throw EValidationError(tr("\"%1\" nije ispravna vrednost za polje \"%2\".").arg(value.toString(), DisplayLabel()));
    if (m_kind == TFieldKind::String && m_size > 0 && v.toString().size() > m_size)
        throw EValidationError(tr("Polje \"%1\" prima najviše %2 znakova.").arg(DisplayLabel()).arg(m_size));
    m_dataSet->setCurrentValue(m_index, v);
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    return v.isNull() || (m_kind == TFieldKind::String && v.toString().isEmpty());
}

qint32 TField::AsInteger() const
{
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
    return formatValue(v, false);
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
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
        if (dt.isValid() && dt.time() == QTime(0, 0))
            value = dt.date();
        break;
    }
    case TFieldKind::Float: {
        bool ok = false;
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
    if (!value.isValid())
        throw EValidationError(tr("\"%1\" nije ispravna vrednost za polje \"%2\".").arg(text, DisplayLabel()));
    SetValue(value);
}

QVariant TField::coerce(const QVariant &value, bool *ok) const
{
    if (ok)
        *ok = true;
    if (value.isNull())
        return {};
    bool good = true;
    QVariant out;
    switch (m_kind) {
    case TFieldKind::String:
        if (value.typeId() == QMetaType::QString)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            out = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            out = value.toString();
        break;
    case TFieldKind::Integer:
        if (value.typeId() == QMetaType::Int)
            return value;
        out = value.toInt(&good);
        if (!good) // 5.0 from a double column, or a numeric text with spaces
            out = qRound(value.toDouble(&good));
        break;
    case TFieldKind::LargeInt:
        if (value.typeId() == QMetaType::LongLong)
            return value;
        out = value.toLongLong(&good);
        if (!good)
            out = qRound64(value.toDouble(&good));
        break;
    case TFieldKind::Float:
        if (value.typeId() == QMetaType::Double)
            return value;
        out = value.toDouble(&good);
        break;
    case TFieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            out = QDateTime(value.toDate(), QTime(0, 0));
        else {
            const QDateTime dt = parseDatabaseDateTime(value.toString());
            good = dt.isValid();
            out = dt;
        }
        break;
    case TFieldKind::Date:
        if (value.typeId() == QMetaType::QDate)
            return value;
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
