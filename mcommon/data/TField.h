#pragma once
// A column of a dataset: how it is named, shown, edited and checked. Values live in the
// dataset's rows; a field reads and writes the current row through its dataset.

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TDataSet;

enum class TFieldKind { LargeInt, Integer, String, Float, DateTime, Date };

class TField {
public:
    // (field, text to return, true when the text is for display rather than for editing)
    using GetTextHandler = std::function<void(TField &field, QString &text, bool displayText)>;

    TField(TDataSet *dataSet, const QString &name, TFieldKind kind, int size = 0);

    QString FieldName() const { return m_name; }
    TFieldKind Kind() const { return m_kind; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }
    TDataSet *DataSet() const { return m_dataSet; }

    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    TField &SetDisplayLabel(const QString &label) { m_label = label; return *this; }
    bool Required() const { return m_required; }
    TField &SetRequired(bool required) { m_required = required; return *this; }
    QString DisplayFormat() const { return m_displayFormat; }
    TField &SetDisplayFormat(const QString &format) { m_displayFormat = format; return *this; }
    int DisplayWidth() const;
    TField &SetDisplayWidth(int characters) { m_displayWidth = characters; return *this; }
    TField &SetOnGetText(GetTextHandler handler) { m_onGetText = std::move(handler); return *this; }
    bool ReadOnly() const { return m_readOnly; }
    TField &SetReadOnly(bool readOnly) { m_readOnly = readOnly; return *this; }

    // The current row's value; an invalid QVariant for NULL.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }
    bool IsNull() const;

    qint32 AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    void SetAsString(const QString &text) { SetValue(text); }

    // Text for a grid cell and for an edit control (through the get-text handler when there is one).
    QString DisplayText() const;
    QString Text() const;
    // Text typed by the user; refused with EValidationError when it is no value of this field.
    void SetText(const QString &text);

    // Converts a value to this field's kind; an invalid QVariant when it cannot.
    QVariant coerce(const QVariant &value, bool *ok = nullptr) const;
    // The value as SetValue takes it (kind, length, years 1 to 9999); EValidationError otherwise.
    QVariant checkedValue(const QVariant &value) const;
    // A value formatted as this field shows it, without the get-text handler.
    QString formatValue(const QVariant &value, bool forDisplay) const;

private:
    friend class TDataSet;
    QString textFor(bool display) const;

    TDataSet *m_dataSet;
    QString m_name;
    TFieldKind m_kind;
    int m_size;
    int m_index = -1;
    QString m_label;
    bool m_required = false;
    bool m_readOnly = false;
    QString m_displayFormat;
    int m_displayWidth = 0;
    GetTextHandler m_onGetText;
};

// Fast parsing of the database's date-time text ('yyyy-MM-dd HH:mm:ss', also with 'T').
QDateTime parseDatabaseDateTime(const QString &text);
QDate parseDatabaseDate(const QString &text);
QDateTime parseDatabaseDateTime(const char *utf8, qsizetype size);
QDate parseDatabaseDate(const char *utf8, qsizetype size);
// The day and time of day alone, without the local date-time (its zone lookup); false for no value.
bool parseDatabaseDateTime(const char *utf8, qsizetype size, QDate *day, QTime *time);
// Date-times are wall-clock values: these keep the digits of one that falls into a daylight-saving
// gap of the desk's zone, where a local QDateTime is invalid.
QDateTime wallClock(const QDate &date, const QTime &time);
QDateTime wallClock(const QDateTime &value);
// Milliseconds of the digits alone: compares wall-clock values, one kept in a gap included.
qint64 wallClockMs(const QDateTime &value);
// The same of the database's date-time text, read from its digits: no local QDateTime (a
// time-zone lookup) per value. None for what is no date-time.
std::optional<qint64> databaseWallClockMs(QByteArrayView utf8);
