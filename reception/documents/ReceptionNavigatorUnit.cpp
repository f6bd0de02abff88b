#include "documents/ReceptionNavigatorUnit.h"

#include "SqlText.h"
#include "SqliteExtensions.h"
#include "TZConnection.h"

#include "Clock.h"
#include "CommonUiStrings.h"
#include "CommonFunctions.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "MErrors.h"
#include "PrintNote.h"
#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "TValueListEditor.h"

#include <QDate>

#include <utility>

namespace {

enum class KeyKind { Type, Prefix, DayFrom, DayTo };

struct SearchKey {
    const char *key;
    const char *caption;
    KeyKind kind;
    const char *column;
    const char *param;
};

// Rows in the order the panel shows them and the condition lists them.
constexpr SearchKey kSearchKeys[] = {
    {"receptiondocumenttype", _RECEPTION_TYPE, KeyKind::Type, "rd.receptiondocumenttype", "srch_type"},
    {"number", _RECEPTION_NUMBER, KeyKind::Prefix, "rd.number", "srch_number"},
    {"arrivaldatefrom", _RECEPTION_ARR_DATE_FROM, KeyKind::DayFrom, "rd.arrivaldate", "srch_arrivalfrom"},
    {"arrivaldateto", _RECEPTION_ARR_DATE_TO, KeyKind::DayTo, "rd.arrivaldate", "srch_arrivalto"},
    {"visitorfirstname", _RECEPTION_VISITOR_FNAME, KeyKind::Prefix, "rv.firstname", "srch_firstname"},
    {"visitorlastname", _RECEPTION_VISITOR_LNAME, KeyKind::Prefix, "rv.lastname", "srch_lastname"},
    {"departuredatefrom", _RECEPTION_DEP_DATE_FROM, KeyKind::DayFrom, "rd.departuredate", "srch_departurefrom"},
    {"departuredateto", _RECEPTION_DEP_DATE_TO, KeyKind::DayTo, "rd.departuredate", "srch_departureto"},
};

bool isDateKey(const SearchKey &k)
{
    return k.kind == KeyKind::DayFrom || k.kind == KeyKind::DayTo;
}

// A date row's text as the day it names: as the picker writes it (yyyy-MM-dd) or as dates are
// shown everywhere else (dd.MM.yyyy, with or without leading zeros and a closing dot). Any
// other text is refused, so the list never silently answers a different question.
QString searchDay(const SearchKey &k, const QString &value)
{
    QString text = value.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        day = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    if (!day.isValid())
        throw EValidationError(QString::fromUtf8(_CMN_UI_NOT_A_DATE).arg(QString::fromUtf8(k.caption), value));
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TReceptionNavigatorForm::TReceptionNavigatorForm(QWidget *owner) : TCustomNavigatorForm(owner)
{
    setObjectName(QStringLiteral("ReceptionNavigatorForm"));
    for (const SearchKey &k : kSearchKeys)
        SearchVLE->InsertRow(QLatin1String(k.key), QString());
    SearchVLE->OnEditButtonClick = Guarded([this] { SearchVLEEditButtonClick(SearchVLE); });
    InitSearch(); // the base runs it on first show otherwise; the panel is complete once made
}

void TReceptionNavigatorForm::SetSearchProps()
{
    for (const SearchKey &k : kSearchKeys) {
        TItemProp &props = SearchVLE->ItemProps(QLatin1String(k.key));
        props.KeyDesc = QString::fromUtf8(k.caption);
        if (k.kind == KeyKind::Type)
            FillReceptionCaptions(props.PickList);
        else if (isDateKey(k))
            props.EditStyle = esEllipsis;
    }
    TCustomNavigatorForm::SetSearchProps();
}

QString TReceptionNavigatorForm::ParseSQL()
{
    QStringList conditions;
    m_params.clear();
    const bool sqlite = ReceptionDM->ZConnection() && ReceptionDM->ZConnection()->dialect() == TDialect::SQLite;
    for (const SearchKey &k : kSearchKeys) {
        const QString value = SearchVLE->Values(QLatin1String(k.key));
        if (value.isEmpty()) // blanks are a value too
            continue;
        const QString column = QLatin1String(k.column);
        const QString param = QLatin1String(k.param);
        QString bound;
        switch (k.kind) {
        case KeyKind::Type:
            conditions << column + QStringLiteral(" = :") + param;
            bound = GetReceptionType(value);
            break;
        case KeyKind::Prefix:
            // Wildcards the clerk types keep their meaning.
            conditions << column + QStringLiteral(" LIKE :") + param + SqlText::likeEscapeClause();
            bound = SqlText::likePattern(value) + QLatin1Char('%');
            if (sqlite) // our like() reads every row; the range it implies reads an index
                if (const auto range = collatedPrefixRange(value)) {
                    conditions << column + QStringLiteral(" >= :") + param + QStringLiteral("_from");
                    conditions << column + QStringLiteral(" < :") + param + QStringLiteral("_below");
                    m_params << qMakePair(param + QStringLiteral("_from"), QVariant(range->from));
                    m_params << qMakePair(param + QStringLiteral("_below"), QVariant(range->below));
                }
            break;
        case KeyKind::DayFrom:
            conditions << column + QStringLiteral(" >= :") + param;
            bound = searchDay(k, value) + QStringLiteral(" 00:00:00");
            break;
        case KeyKind::DayTo:
            // to the last second of that day
            conditions << column + QStringLiteral(" <= :") + param;
            bound = searchDay(k, value) + QStringLiteral(" 23:59:59");
            break;
        }
        m_params << qMakePair(param, QVariant(bound));
    }
    return ReceptionDM->ReceptionChangeSQLCondition(conditions.join(QStringLiteral(" AND ")));
}

void TReceptionNavigatorForm::FindButtonClick(QObject *sender)
{
    TCustomNavigatorForm::FindButtonClick(sender);
    // Built before the list is closed: a refused date row leaves the list as it was.
    const QString sql = ParseSQL();
    TZQuery &documents = *ReceptionDM->ReceptionDocumentZQ;
    documents.Close();
    documents.SetSQL(sql);
    for (const auto &[name, value] : std::as_const(m_params))
        documents.ParamByName(name).SetValue(value);
    documents.Open();
    documents.SetSortedFields(QStringLiteral("arrivaldate DESC, departuredate DESC, receptiondocumentid DESC"));
    documents.First();
    QStringList asked;
    for (const SearchKey &k : kSearchKeys)
        if (const QString value = SearchVLE->Values(QLatin1String(k.key)); !value.isEmpty())
            asked << QString::fromUtf8(k.caption) + QStringLiteral(": ") + value;
    SetPrintNote(documents, asked.isEmpty() ? QString::fromUtf8(_PRINT_NOTE_ALL)
                                            : QString::fromUtf8(_PRINT_NOTE_SEARCH).arg(asked.join(QStringLiteral(", "))));
}

void TReceptionNavigatorForm::SearchVLEEditButtonClick(QObject *sender)
{
    Q_UNUSED(sender)
    const QString key = SearchVLE->Keys(SearchVLE->Row());
    bool dateKey = false;
    for (const SearchKey &k : kSearchKeys)
        if (isDateKey(k) && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            dateKey = true;
    if (!dateKey)
        return;
    // Today, not the cell's date: the clerk usually searches around now.
    QDate date = Today();
    if (!GetDate(date))
        return;
    SearchVLE->SetValues(key, date.toString(QStringLiteral("yyyy-MM-dd")));
}

void TReceptionNavigatorForm::SearchVLEKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    TCustomNavigatorForm::SearchVLEKeyDown(key, modifiers);
}
