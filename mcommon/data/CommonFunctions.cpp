/*
 * Translates reception document codes to captions and back by walking one small table, whose order
 * is also that of the pick list, and hands SQL condition changes to SqlText.
 */
#include "CommonFunctions.h"

#include "SqlText.h"

namespace {
struct TypeCaption {
    const char *code;
    const char *caption;
};
constexpr TypeCaption kTypes[] = {{"R", "Rezervacija"}, {"A", "Smeštaj"}};
} // namespace

void FillReceptionCaptions(QStringList &list)
{
    list.clear();
    for (const TypeCaption &t : kTypes)
        list << QString::fromUtf8(t.caption);
}

QString GetReceptionCaption(const QString &code)
{
    // The code must match in case here, so "r" comes back as "r".
    for (const TypeCaption &t : kTypes)
        if (code == QLatin1String(t.code))
            return QString::fromUtf8(t.caption);
    return code;
}

QString GetReceptionType(const QString &caption)
{
    // Trimming and ignoring case let " rezervacija " and "r" both give "R".
    const QString text = caption.trimmed();
    for (const TypeCaption &t : kTypes)
        if (text.compare(QString::fromUtf8(t.caption), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String(t.code), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.code);
    return {};
}

QString ChangeSQLCondition(const QString &sql, const QString &condition)
{
    return SqlText::changeCondition(sql, condition);
}
