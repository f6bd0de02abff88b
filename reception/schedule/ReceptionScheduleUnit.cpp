#include "schedule/ReceptionScheduleUnit.h"

#include "Clock.h"
#include "CommonFunctions.h"
#include "Contrast.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "Formatting.h"
#include "PrintNote.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "catalogues/ReceptionRoomUnit.h"
#include "data/ReceptionBookingUnit.h"
#include "data/ReceptionDMUnit.h"
#include "data/ReceptionSchema.h"
#include "documents/ReceptionDetailUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "SqlText.h"
#include "TApplicationEvents.h"
#include "MErrors.h"
#include "TField.h"
#include "FetchRows.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kDayFormat = QStringLiteral("dd.mm.yyyy");   // the edits
const QString kSqlDayFormat = QStringLiteral("yyyy-mm-dd"); // the statement
const QColor clYellow(255, 255, 0);
const QColor clRed(255, 0, 0);
const QColor clMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor clWhite(255, 255, 255);
constexpr int kHourColumnWidth = 30; // at most; a long period narrows them to fit the window
constexpr int kNarrowestHourColumn = 10;
constexpr qint64 kDayMs = 86400000;

// The document items of stays that arrive or depart within the period, both bounds included,
// and of those that run through the whole of it. The last two bounds follow from the three
// clauses for any stay that does not depart before it arrives; they let the database start
// from the documents around the period instead of every room row. Each item gives one row
// (every join meets a key), so the rows are distinct as they come: asking for DISTINCT made
// the server copy the whole document row of each into a temporary table, a year of a large
// hotel on MariaDB 14 s instead of 4.
const QString kScheduleSql = QStringLiteral(
    "SELECT rdi.receptiondocumentitemid, rd.*, CONCAT(rr.number,'') AS ReceptionRoom,"
    "CONCAT(rv.firstname,' ',rv.lastname) AS VisitorName  FROM receptiondocumentitem AS rdi "
    "LEFT JOIN receptiondocument AS rd ON rdi.receptiondocumentid = rd.receptiondocumentid "
    "LEFT JOIN receptionroom AS rr ON rdi.receptionroomid = rr.receptionroomid   "
    "LEFT JOIN receptionvisitor AS rv ON rv.receptionvisitorid = rd.receptionvisitorid "
    "WHERE (((rd.arrivaldate >= '%s') AND (rd.arrivaldate <= '%s')) "
    "OR ((rd.departuredate >= '%s') AND (rd.departuredate <= '%s')) "
    "OR ((rd.arrivaldate < '%s') AND (rd.departuredate > '%s'))) "
    "AND rd.arrivaldate <= '%s' AND rd.departuredate >= '%s' %s"
    "ORDER BY rr.number, rd.arrivaldate");

// A stay that departs at the period's start or later and lasts no longer than the longest
// stored has arrived since the start less that much: bound so, a past month reads its own
// documents instead of every older one. The stored lengths drop fractions of a second; a
// minute more keeps every such stay in.
constexpr qint64 kLongestStayMarginSeconds = 60;
// A longest stay beyond this (a date the database could not read counts as endless): no bound.
constexpr qint64 kLongestBoundedStaySeconds = qint64(1000) * 366 * 86400;

QDateTime wallClockOfMs(qint64 ms)
{
    return wallClock(QDate::fromJulianDay(ms / kDayMs), QTime::fromMSecsSinceStartOfDay(int(ms % kDayMs)));
}

QString moment(const QDateTime &value)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), value);
}


// A square of the colour before the text, for the legend.
QLabel *legendItem(QWidget *parent, const char *name, const QColor &color, const QString &text)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setText(QStringLiteral("<span style=\"background-color:%1;\">&nbsp;&nbsp;&nbsp;&nbsp;</span>&nbsp;%2")
                       .arg(color.name(), text.toHtmlEscaped()));
    return label;
}

} // namespace

TScheduleCells::TScheduleCells() : m_fields{{*this, 0}, {*this, 1}, {*this, 2}} {}

int TScheduleCells::Field::AsInteger() const
{
    if (m_cells.m_col < 0)
        return 0;
    return m_which == 0 ? m_cells.m_col : m_which == 1 ? m_cells.m_row : m_cells.ColorAt(m_cells.m_col, m_cells.m_row);
}

void TScheduleCells::Reset(int columns, int rows)
{
    m_columns = std::max(columns, 0);
    m_rows = std::max(rows, 0);
    m_filled = 0;
    m_col = m_row = -1;
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    // assign, not resize: a smaller display gives its memory back
    std::vector<quint8>(cells, 0).swap(m_colors);
    std::vector<qint32>(cells, -1).swap(m_stays);
}

qsizetype TScheduleCells::cellIndex(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_columns || row >= m_rows)
        return -1;
    return qsizetype(row) * m_columns + col;
}

bool TScheduleCells::Fill(int col, int row, quint8 color, qint32 stay)
{
    const qsizetype i = cellIndex(col, row);
    if (i < 0 || m_colors[size_t(i)] != 0)
        return false;
    m_colors[size_t(i)] = color;
    m_stays[size_t(i)] = stay;
    ++m_filled;
    return true;
}

int TScheduleCells::ColorAt(int col, int row) const
{
    const qsizetype i = cellIndex(col, row);
    return i < 0 ? 0 : m_colors[size_t(i)];
}

int TScheduleCells::StayAt(int col, int row) const
{
    const qsizetype i = cellIndex(col, row);
    return i < 0 || m_colors[size_t(i)] == 0 ? -1 : m_stays[size_t(i)];
}

bool TScheduleCells::Locate(const QString &keyFields, const QVariantList &values)
{
    if (keyFields.simplified().remove(QLatin1Char(' ')).compare(QLatin1String("y;x"), Qt::CaseInsensitive) != 0
        || values.size() != 2)
        throw EDataSetError(QStringLiteral("Raspored se pretražuje po poljima y;x (%1).").arg(keyFields));
    bool rowOk = false, colOk = false;
    const int row = values.at(0).toInt(&rowOk), col = values.at(1).toInt(&colOk);
    if (!rowOk || !colOk || ColorAt(col, row) == 0)
        return false;
    m_col = col;
    m_row = row;
    return true;
}

const TScheduleCells::Field &TScheduleCells::FieldByName(const QString &name) const
{
    static const QString names[3] = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("color")};
    for (int i = 0; i < 3; ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return m_fields[i];
    throw EDataSetError(QStringLiteral("Polje \"%1\" nije pronađeno.").arg(name));
}

TReceptionScheduleForm::TReceptionScheduleForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReceptionScheduleForm"));
    setWindowTitle(QStringLiteral("Raspored"));
    applyFormFont(this);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(57);
    Label1 = new QLabel(QStringLiteral("Od datuma"), TopPanel);
    FromDateEdit = new QLineEdit(TopPanel);
    FromDateButton = new QPushButton(QStringLiteral("..."), TopPanel);
    Label2 = new QLabel(QStringLiteral("Do datuma"), TopPanel);
    ToDateEdit = new QLineEdit(TopPanel);
    ToDateButton = new QPushButton(QStringLiteral("..."), TopPanel);
    ShowButton = new QPushButton(QStringLiteral("&Prikaži"), TopPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    FromDateEdit->setObjectName(QStringLiteral("FromDateEdit"));
    FromDateButton->setObjectName(QStringLiteral("FromDateButton"));
    Label2->setObjectName(QStringLiteral("Label2"));
    ToDateEdit->setObjectName(QStringLiteral("ToDateEdit"));
    ToDateButton->setObjectName(QStringLiteral("ToDateButton"));
    ShowButton->setObjectName(QStringLiteral("ShowButton"));
    // Typed as dd.mm.yyyy or picked with the button beside.
    for (QLineEdit *edit : {FromDateEdit, ToDateEdit})
        edit->setFixedSize(121, 21);
    Label1->setBuddy(FromDateEdit);
    Label2->setBuddy(ToDateEdit);
    FromDateEdit->setAccessibleName(Label1->text());
    ToDateEdit->setAccessibleName(Label2->text());
    for (QPushButton *b : {FromDateButton, ToDateButton}) {
        b->setFixedSize(21, 21);
        b->setAutoDefault(false);
    }
    ShowButton->setFixedSize(75, 25);
    ShowButton->setDefault(true);

    // Label over edit, the picker's button beside it; the display button level with the edits.
    auto *top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);
    const auto bound = [&](QLabel *label, QLineEdit *edit, QPushButton *button) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(label);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit);
        row->addWidget(button);
        column->addLayout(row);
        top->addLayout(column);
        top->addSpacing(12);
    };
    bound(Label1, FromDateEdit, FromDateButton);
    bound(Label2, ToDateEdit, ToDateButton);
    top->addWidget(ShowButton, 0, Qt::AlignBottom);
    top->addStretch(1);

    ScheduleZCSG = new TZColorStringGrid(this);
    ScheduleZCSG->setObjectName(QStringLiteral("ScheduleZCSG"));
    ScheduleZCSG->setAccessibleName(windowTitle());
    ScheduleZCSG->SetFixedRows(2);
    ScheduleZCSG->SetFixedCols(1);
    ScheduleZCSG->DefaultDrawing = false;
    ScheduleZCSG->FixedColor = palette().color(QPalette::Button);
    const QFont font = formFont();
    QFont bold = font;
    bold.setBold(true);
    ScheduleZCSG->CellStyle = {font, palette().color(QPalette::WindowText), palette().color(QPalette::Base)};
    // The fill stays light under a dark palette too; its text must still read on it.
    ScheduleZCSG->FixedCellStyle = {bold, ReadableOn(clMoneyGreen, palette().color(QPalette::WindowText)), clMoneyGreen};
    ScheduleZCSG->LineDesign.LineUpColor = clWhite;

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(41);
    CloseButton = new QPushButton(QStringLiteral("&Zatvori"), BottomPanel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(75, 25);
    CloseButton->setAutoDefault(false);
    LegendReservation = legendItem(BottomPanel, "LegendReservation", clYellow, GetReceptionCaption(QStringLiteral("R")));
    LegendAccommodation = legendItem(BottomPanel, "LegendAccommodation", clRed, GetReceptionCaption(QStringLiteral("A")));
    LegendHours = new QLabel(QString::fromUtf8(_SCHEDULE_LEGEND_HOURS), BottomPanel);
    LegendHours->setObjectName(QStringLiteral("LegendHours"));
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->setSpacing(12);
    bottom->addWidget(LegendReservation);
    bottom->addWidget(LegendAccommodation);
    bottom->addWidget(LegendHours);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(ScheduleZCSG, 1);
    layout->addWidget(BottomPanel);
    resize(764 + 8, 558 + 8);
    // A month of many rooms wants the whole screen.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ScheduleZCSG->installEventFilter(this);
    ScheduleZCSG->viewport()->installEventFilter(this);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));

    m_cells = std::make_unique<TScheduleCells>();
    ScheduleCDS = m_cells.get();

    GuardedConnect(ShowButton, &QPushButton::clicked, this, &TReceptionScheduleForm::ShowButtonClick);
    GuardedConnect(FromDateButton, &QPushButton::clicked, this, &TReceptionScheduleForm::FromDateButtonClick);
    GuardedConnect(ToDateButton, &QPushButton::clicked, this, &TReceptionScheduleForm::ToDateButtonClick);
    GuardedConnect(CloseButton, &QPushButton::clicked, this, &TReceptionScheduleForm::CloseButtonClick);
    ScheduleZCSG->OnDrawCell = [this](TZColorStringGrid &sender, int col, int row, const QRect &rect, TGridDrawState state) {
        ScheduleZCSGDrawCell(sender, col, row, rect, state);
    };
    ScheduleZCSG->OnCellHint = [this](int col, int row) { return CellHint(col, row); };
    ApplicationEvents->OnMessage = Guarded([this](TMessage &msg, bool &handled) { ApplicationEventsMessage(msg, handled); });
    ScheduleZCSG->setFocus();
    Guard([this] { FormCreate(); });
}

TReceptionScheduleForm::~TReceptionScheduleForm()
{
    // The filter sees the events of the form's own teardown; by then this is no longer a form.
    delete ApplicationEvents;
}

void TReceptionScheduleForm::FormCreate()
{
    // The Monday of this week at midnight; on a Sunday, six days back.
    const QDate today = Today();
    FFromDate = QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0));
    FToDate = QDateTime(FFromDate.date().addDays(6), QTime(0, 0));
    FromDateEdit->setText(FormatDateTime(kDayFormat, FFromDate));
    ToDateEdit->setText(FormatDateTime(kDayFormat, FToDate));
    ShowButton->click();
}

void TReceptionScheduleForm::done(int result)
{
    Guard([this] { FormClose(); });
    QDialog::done(result);
}

void TReceptionScheduleForm::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TReceptionScheduleForm::CloseButtonClick()
{
    reject();
}

void TReceptionScheduleForm::FromDateButtonClick()
{
    ChangeDate(FFromDate, FromDateEdit);
}

void TReceptionScheduleForm::ToDateButtonClick()
{
    ChangeDate(FToDate, ToDateEdit);
}

void TReceptionScheduleForm::ChangeDate(QDateTime &bound, QLineEdit *edit)
{
    // The picker starts at the day in the edit, as typed, else at the bound; the grid waits
    // for "Prikaži".
    QDate picked = TypedDay(edit->text());
    if (!picked.isValid())
        picked = bound.date();
    if (!GetDate(picked))
        return;
    bound = QDateTime(picked, QTime(0, 0));
    edit->setText(FormatDateTime(kDayFormat, bound));
}

void TReceptionScheduleForm::ApplicationEventsMessage(TMessage &msg, bool &handled)
{
    WheelToArrow(msg, handled);
}

QString TReceptionScheduleForm::ScheduleSql(const QDateTime &fromDate, const QDateTime &toDate, std::optional<qint64> longestStay)
{
    // The bounds as the module formats them; the edits only ever show these same values.
    const QString from = StatementDay(fromDate.date()) + QStringLiteral(" 00:00:00");
    const QString to = StatementDay(toDate.date()) + QStringLiteral(" 23:59:59");
    QString arrivalBound;
    if (longestStay && *longestStay <= kLongestBoundedStaySeconds) {
        // Counted as the database counts the stored lengths: wall-clock digits, no time zone.
        const QDateTime earliest =
            QDateTime(fromDate.date(), QTime(0, 0), Qt::UTC).addSecs(-(*longestStay + kLongestStayMarginSeconds));
        if (earliest.date().year() >= 1)
            arrivalBound = SqlText::format(QStringLiteral("AND rd.arrivaldate >= '%s' "),
                                           {StatementDay(earliest.date()) + earliest.toString(QStringLiteral(" HH:mm:ss"))});
    }
    return SqlText::format(kScheduleSql, {from, to, from, to, from, to, to, from, arrivalBound});
}

void TReceptionScheduleForm::ShowButtonClick()
{
    // The days as typed; a text that is no day is refused before anything changes.
    const QDate typedFrom = TypedDay(FromDateEdit->text());
    const QDate typedTo = TypedDay(ToDateEdit->text());
    if (!typedFrom.isValid() || !typedTo.isValid()) {
        MessageDlg(QString::fromUtf8(_SCHEDULE_DATE_ERR), mtError, mbOK);
        return;
    }
    FFromDate = QDateTime(typedFrom, QTime(0, 0));
    FToDate = QDateTime(typedTo, QTime(0, 0));
    FromDateEdit->setText(FormatDateTime(kDayFormat, FFromDate));
    ToDateEdit->setText(FormatDateTime(kDayFormat, FToDate));
    if (FFromDate > FToDate) {
        MessageDlg(QString::fromUtf8(_SCHEDULE_DATE_ERR), mtError, mbOK);
        return;
    }
    ScheduleCDS->EmptyDataSet();
    m_stays.clear();
    m_roomDescriptions.clear();
    m_roomKeys.clear();
    ScheduleZCSG->SetColCount(2);
    ScheduleZCSG->SetRowCount(3);

    TZQuery &rooms = *ReceptionDM->ReceptionRoomZQ;
    if (!rooms.Active())
        rooms.Open();
    if (rooms.SortedFields().isEmpty())
        rooms.SetSortedFields(kRoomOrder);
    const int days = int(FFromDate.date().daysTo(FToDate.date())) + 1;
    const int roomCount = rooms.RecordCount();
    ScheduleZCSG->SetColCount(3 * days + 1);
    ScheduleZCSG->SetRowCount(roomCount + 2);

    // The dates and hours are written by fitColumns, as the width lets them be read.
    for (int e = 0; e < days; ++e)
        ScheduleZCSG->MergeCells().AddRectXY(3 * e + 1, 0, 3 * e + 3, 0);
    ScheduleZCSG->MergesChanged();

    // Rooms in the dataset's order, read in place; the dataset is left on its first row.
    const int numberField = ReceptionDM->ReceptionRoomZQnumber->Index();
    const int descriptionField = ReceptionDM->ReceptionRoomZQdescription->Index();
    const int keyField = ReceptionDM->ReceptionRoomZQreceptionroomid->Index();
    QHash<QByteArray, int> roomRow; // by the number's UTF-8, as the rows give it
    roomRow.reserve(roomCount);
    m_roomDescriptions.reserve(size_t(roomCount));
    for (int r = 0; r < roomCount; ++r) {
        const QString number = rooms.rowValue(r, numberField).toString();
        ScheduleZCSG->SetCells(0, r + 2, number);
        // numbers are unique; should two ever meet, the first row
        if (const QByteArray key = number.toUtf8(); !roomRow.contains(key))
            roomRow.insert(key, r);
        m_roomDescriptions.push_back(rooms.rowValue(r, descriptionField).toString());
        m_roomKeys.push_back(rooms.rowValue(r, keyField).toInt());
    }
    rooms.First();
    fitColumns();

    // Read once, front to back: a row decides its cells and is gone, so a year of a big hotel
    // is never held as rows.
    TZConnection &connection = *ReceptionDM->ZConnection();
    const qint64 start = wallClockMs(FFromDate);
    const int columns = 3 * days + 1;
    // The longest stay is read again after the rows: when a longer one was stored meanwhile,
    // which the statement may have seen, the display is read again with it.
    for (std::optional<qint64> longest = ReceptionLongestStay(connection);;) {
        m_stays.clear();
        const QString sql = ScheduleSql(FFromDate, FToDate, longest);
        QSqlQuery query = connection.exec(sql);
        const QSqlRecord record = query.record();
        const int roomColumn = record.indexOf(QStringLiteral("ReceptionRoom"));
        const int arrivalColumn = record.indexOf(QStringLiteral("arrivaldate"));
        const int departureColumn = record.indexOf(QStringLiteral("departuredate"));
        const int typeColumn = record.indexOf(QStringLiteral("receptiondocumenttype"));
        const int numberColumn = record.indexOf(QStringLiteral("number"));
        const int visitorColumn = record.indexOf(QStringLiteral("VisitorName"));
        const int documentColumn = record.indexOf(QStringLiteral("receptiondocumentid"));

        // A night belongs to a stay that includes the midnight beginning day h: it fills the 14h
        // of the day before and the 10h and 12h of day h. Column 0 holds the rooms and is never
        // filled; the first stay stored for a cell decides its colour, so later ones add nothing.
        m_cells->Reset(columns, roomCount + 2);
        // The rows as the database's text: no value of a row becomes an object unless its stay
        // fills a cell, and the dates are read from their digits.
        const QSqlError failed = forEachRowText(query, [&](const TRowText &row) {
            const QByteArrayView room = row.text(roomColumn);
            const auto found = roomRow.constFind(QByteArray::fromRawData(room.data(), room.size()));
            if (found == roomRow.constEnd())
                return; // an item of a room the rooms dataset does not hold
            const int r = *found;
            const std::optional<qint64> arrivalMs = databaseWallClockMs(row.text(arrivalColumn));
            const std::optional<qint64> departureMs = databaseWallClockMs(row.text(departureColumn));
            if (!arrivalMs || !departureMs)
                return; // no stay can be told from it
            const qint64 arrival = *arrivalMs, departure = *departureMs;
            const QByteArrayView type = row.text(typeColumn);
            const quint8 color = type == QByteArrayView("R") ? 1 : 2;
            // Only the days whose midnight can lie inside the stay are tested.
            const int first = std::max(0, int(std::floor(double(arrival - start) / double(kDayMs))));
            const int last = std::min(days - 1, int(std::ceil(double(departure - start) / double(kDayMs))));
            const qint32 stay = qint32(m_stays.size());
            bool filledAny = false;
            for (int h = first; h <= last; ++h) {
                const qint64 t = start + qint64(h) * kDayMs;
                if (!(arrival < t && t < departure))
                    continue;
                for (int x = std::max(3 * h, 1); x <= 3 * h + 2; ++x)
                    filledAny = m_cells->Fill(x, r + 2, color, stay) || filledAny;
            }
            if (filledAny)
                m_stays.push_back({qint32(row.integer(documentColumn)), QString::fromUtf8(row.text(numberColumn)),
                                   QString::fromUtf8(type), QString::fromUtf8(row.text(visitorColumn)), arrival, departure});
        });
        if (failed.isValid())
            connection.raise(failed, sql);
        if (!longest)
            break;
        const std::optional<qint64> after = ReceptionLongestStay(connection);
        if (after && *after <= *longest)
            break;
        longest = after;
    }
    ScheduleZCSG->viewport()->update();
}

void TReceptionScheduleForm::ScheduleZCSGDrawCell(TZColorStringGrid &sender, int col, int row, const QRect &rect,
                                                  TGridDrawState state)
{
    Q_UNUSED(state)
    if (row < 2 || col < 1)
        return;
    const int color = m_cells->ColorAt(col, row);
    if (color == 0)
        return;
    TCanvas *canvas = sender.Canvas();
    canvas->Brush = color == 1 ? clYellow : clRed;
    canvas->FillRect(rect);
}

QString TReceptionScheduleForm::CellHint(int col, int row) const
{
    if (row < 2)
        return {};
    if (col == 0) {
        const size_t r = size_t(row - 2);
        return r < m_roomDescriptions.size() ? m_roomDescriptions[r] : QString();
    }
    const int stay = m_cells->StayAt(col, row);
    if (stay < 0)
        return {};
    const Stay &s = m_stays[size_t(stay)];
    return QStringLiteral("%1 %2\n%3\nDolazak: %4\nOdlazak: %5")
        .arg(GetReceptionCaption(s.type), s.number, s.visitor, moment(wallClockOfMs(s.arrival)), moment(wallClockOfMs(s.departure)));
}

void TReceptionScheduleForm::fitColumns()
{
    TZColorStringGrid &grid = *ScheduleZCSG;
    const int hourColumns = grid.ColCount() - 1;
    if (hourColumns < 3)
        return;
    // The room column as wide as its widest number; the hours share the rest of the window
    // alike, up to their usual width, so even a month fits without scrolling sideways.
    const QFontMetrics bold(grid.FixedCellStyle.Font);
    int roomWidth = bold.horizontalAdvance(QStringLiteral("0000"));
    for (int r = 2; r < grid.RowCount(); ++r)
        roomWidth = std::max(roomWidth, bold.horizontalAdvance(grid.Cells(0, r)));
    roomWidth += 8;
    grid.SetColWidths(0, roomWidth);
    const int line = TZColorStringGrid::GridLineWidth;
    const int room = grid.viewport()->width() - (roomWidth + line);
    const int width = std::clamp(room / hourColumns - line, kNarrowestHourColumn, kHourColumnWidth);
    for (int c = 1; c <= hourColumns; ++c)
        grid.SetColWidths(c, width);
    // A day's header holds its whole date where it can, else day and month; hours too narrow
    // for their names go without (the legend names them).
    const bool whole = bold.horizontalAdvance(QStringLiteral("00.00.0000")) + 4 <= 3 * (width + line) - line;
    const bool hoursFit = bold.horizontalAdvance(QStringLiteral("14h")) + 2 <= width;
    static const QString hours[3] = {QStringLiteral("10h"), QStringLiteral("12h"), QStringLiteral("14h")};
    for (int e = 0; 3 * e + 1 <= hourColumns; ++e) {
        grid.SetCells(3 * e + 1, 0,
                      FormatDateTime(whole ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("dd.mm."),
                                     QDateTime(FFromDate.date().addDays(e), QTime(0, 0))));
        for (int k = 0; k < 3; ++k)
            grid.SetCells(3 * e + 1 + k, 1, hoursFit ? hours[k] : QString());
    }
}

bool TReceptionScheduleForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScheduleZCSG->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        int col = 0;
        int row = 0;
        if (ScheduleZCSG->MouseToCell(static_cast<QMouseEvent *>(event)->position().toPoint(), col, row)) {
            Guard([&] { ScheduleZCSGDblClick(col, row); });
            return true;
        }
    }
    if (watched == ScheduleZCSG && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { Guard([this] { fitColumns(); }); }); // once the viewport has its size
    return QDialog::eventFilter(watched, event);
}

void TReceptionScheduleForm::ScheduleZCSGDblClick(int col, int row)
{
    if (row < 2 || col < 1 || size_t(row - 2) >= m_roomKeys.size())
        return;
    if (const int stay = m_cells->StayAt(col, row); stay >= 0)
        EditDocument(m_stays[size_t(stay)].id);
    else
        NewReservation(m_roomKeys[size_t(row - 2)], ScheduleZCSG->Cells(0, row), FFromDate.date().addDays((col - 1) / 3));
    ShowButtonClick(); // what the editor stored
}

void TReceptionScheduleForm::EditDocument(qint32 documentKey)
{
    EditReceptionDocument(this, documentKey); // deleted meanwhile: the refresh shows it gone
}

void TReceptionScheduleForm::NewReservation(qint32 roomKey, const QString &roomNumber, const QDate &day)
{
    NewReservationForRoom(this, roomKey, roomNumber, QDateTime(day, QTime(14, 0)), QDateTime(day.addDays(1), QTime(10, 0)));
}
