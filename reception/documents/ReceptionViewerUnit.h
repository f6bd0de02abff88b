#pragma once
// The document list: ReceptionDM's documents in the console, with adding a reservation or an
// accommodation, editing, deleting, the today and this-week filters and the way to the rooms,
// the visitors, the schedule and the options.

#include "TCustomViewerForm.h"

#include <QDateTime>
#include <QString>

class QToolButton;
class TCustomDetailForm;

// Makes the editor of a document type, owned by owner.
using TReceptionFormClass = TCustomDetailForm *(*)(QWidget *owner);

// The editor class for a document type: the one document editor for every type.
TReceptionFormClass GetReceptionFormClass(const QString &type);

class TReceptionViewerForm : public TCustomViewerForm {
    Q_OBJECT
public:
    explicit TReceptionViewerForm(QWidget *owner = nullptr);

    TAction *CustomAdd;
    TAction *ReservationAdd;
    TAction *AccommodationAdd;
    TAction *CustomEdit;
    TAction *CustomDelete;
    TAction *TodayAction;
    TAction *ThisWeekAction;
    TAction *ScheduleAction;
    TAction *RoomAction;
    TAction *VisitorAction;
    TAction *ReceptionOptions;
    TAction *DayBoardAction;
    TAction *FreeRoomsAction;
    QToolButton *AddTB;
    QMenu *AddPopupMenu;

    // Appends a document of the type ("R", "A") and opens the editor on it.
    void ReceptionAdd(const QString &type);
    // The documents arriving or departing on any day from from's to to's, both days whole.
    void FilterByPeriod(const QDateTime &from, const QDateTime &to);

    void CustomAddExecute();
    void ReservationAddExecute();
    void AccommodationAddExecute();
    void CustomEditExecute();
    void CustomDeleteExecute();
    void TodayActionExecute();
    void ThisWeekActionExecute();
    void ScheduleActionExecute();
    void RoomActionExecute();
    void VisitorActionExecute();
    void ReceptionOptionsExecute();
    // The day board and the free-room finder; the list is read again afterwards, on the same
    // document, since check-in, check-out and the editor change what it shows.
    void DayBoardActionExecute();
    void FreeRoomsActionExecute();

    void DBGDblClick() override;
    void DBGDrawColumnCell(QPainter &painter, const QRect &rect, int column, TDBGridColumn &gridColumn) override;

private:
    bool listOpen() const;
    bool listEmpty() const;
    void showModalOwned(QDialog *form);
    void refreshList();
};
