#pragma once
// The occupancy schedule: one row per room, three columns per day (10h, 12h, 14h), the cells a
// stay covers yellow for a reservation and red for any other document, for a period of whole
// days typed or picked as dd.mm.yyyy. A double click edits a stay or begins a reservation.
// Opened modally by the document list:
//
//     ShowModal(new TReceptionScheduleForm(this));
//
// and freed when it closes.

#include "TZColorStringGrid.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TApplicationEvents;
class TMessage;

// The schedule's filled cells: per cell a colour (1 a reservation, 2 any other document) and
// the stay that decided it, in flat arrays of the grid's size, a few bytes a cell. Read as the
// colour store was, a table of rows x (column), y (row) and color, one row per filled cell:
// Locate("y;x", {row, col}) makes a cell current and FieldByName reads it.
class TScheduleCells {
public:
    class Field {
    public:
        int AsInteger() const;

    private:
        friend class TScheduleCells;
        Field(const TScheduleCells &cells, int which) : m_cells(cells), m_which(which) {}
        const TScheduleCells &m_cells;
        int m_which; // 0 x, 1 y, 2 color
    };

    TScheduleCells();
    // Every cell of a grid of this size empty.
    void Reset(int columns, int rows);
    void EmptyDataSet() { Reset(0, 0); }
    // False when the cell was filled already (the first stay decides) or lies outside.
    bool Fill(int col, int row, quint8 color, qint32 stay);
    int ColorAt(int col, int row) const; // 0 for an empty cell
    int StayAt(int col, int row) const;  // -1 for an empty cell
    int RecordCount() const { return m_filled; }

    // keyFields "y;x" with values {row, col}; the cell becomes current when it is filled.
    bool Locate(const QString &keyFields, const QVariantList &values);
    // x, y or color of the current cell.
    const Field &FieldByName(const QString &name) const;

private:
    qsizetype cellIndex(int col, int row) const;

    int m_columns = 0, m_rows = 0, m_filled = 0;
    std::vector<quint8> m_colors;
    std::vector<qint32> m_stays;
    int m_col = -1, m_row = -1;
    Field m_fields[3];
};

class TReceptionScheduleForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionScheduleForm(QWidget *owner);
    ~TReceptionScheduleForm() override;

    QWidget *TopPanel;
    QLabel *Label1;
    QLineEdit *FromDateEdit;
    QPushButton *FromDateButton;
    QLabel *Label2;
    QLineEdit *ToDateEdit;
    QPushButton *ToDateButton;
    QPushButton *ShowButton;
    TZColorStringGrid *ScheduleZCSG;
    QWidget *BottomPanel;
    QPushButton *CloseButton;
    QLabel *LegendReservation;   // yellow
    QLabel *LegendAccommodation; // red
    QLabel *LegendHours;         // the three columns of a day
    TApplicationEvents *ApplicationEvents;
    TScheduleCells *ScheduleCDS; // the colour store: x (column), y (row), color (1 R, 2 other)

    void FormCreate();
    void FormClose();
    void ShowButtonClick();
    void FromDateButtonClick();
    void ToDateButtonClick();
    void CloseButtonClick();
    void ScheduleZCSGDrawCell(TZColorStringGrid &sender, int col, int row, const QRect &rect, TGridDrawState state);
    void ApplicationEventsMessage(TMessage &msg, bool &handled);
    void ChangeDate(QDateTime &bound, QLineEdit *edit);
    // A double click on a filled cell edits the document that fills it; on an empty one it
    // begins a reservation of that room from that day at 14:00 to the next at 10:00, the room
    // added once the reservation is stored. The display is shown again afterwards.
    void ScheduleZCSGDblClick(int col, int row);
    void EditDocument(qint32 documentKey);
    void NewReservation(qint32 roomKey, const QString &roomNumber, const QDate &day);

    QDateTime FromDate() const { return FFromDate; }
    QDateTime ToDate() const { return FToDate; }
    // The hover text of a cell: the document that colours it, or a room's description.
    QString CellHint(int col, int row) const;

    // The statement of a display for the period's first and last day; with the longest stay
    // stored (ReceptionLongestStay), bound on the arrival too.
    static QString ScheduleSql(const QDateTime &fromDate, const QDateTime &toDate, std::optional<qint64> longestStay = {});

    // Every close (the button, Esc, the close box) passes here and runs FormClose first.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Stay {
        qint32 id;
        QString number, type, visitor;
        qint64 arrival, departure; // wall-clock milliseconds (wallClockMs)
    };
    void fillNights();
    // Hour columns as wide as the window lets them be, at most their usual 30 pixels.
    void fitColumns();

    QDateTime FFromDate;
    QDateTime FToDate;
    // Of the display shown: per room row its description and key; the stays that fill cells.
    std::vector<QString> m_roomDescriptions;
    std::vector<qint32> m_roomKeys;
    std::vector<Stay> m_stays;
    std::unique_ptr<TScheduleCells> m_cells;
};
