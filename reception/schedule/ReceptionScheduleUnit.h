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

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TApplicationEvents;
class TClientDataSet;
class TField;
class TMessage;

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
    TClientDataSet *ScheduleCDS; // the colour store: x (column), y (row), color (1 R, 2 other)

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

    // The statement of a display for the period's first and last day.
    static QString ScheduleSql(const QDateTime &fromDate, const QDateTime &toDate);

    // Every close (the button, Esc, the close box) passes here and runs FormClose first.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Stay {
        qint32 id;
        QString number, type, visitor;
        QDateTime arrival, departure;
    };
    void fillNights();
    // Hour columns as wide as the window lets them be, at most their usual 30 pixels.
    void fitColumns();

    QDateTime FFromDate;
    QDateTime FToDate;
    TField *m_x, *m_y, *m_color;
    // Of the display shown: per room row its description, per filled cell the stay that decided it.
    std::vector<QString> m_roomDescriptions;
    std::vector<qint32> m_roomKeys;
    std::vector<Stay> m_stays;
    QHash<quint64, int> m_cellStay;
};
