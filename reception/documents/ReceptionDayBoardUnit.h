#pragma once
// The day board "Pregled dana": the chosen day's arrivals, the stays in the hotel and the
// departures, one tab each with its count in the title. From here a clerk checks a reservation
// in ("Prijavi": it becomes a stay), checks a stay out ("Odjavi": early, the departure becomes
// now), edits a document (double click), prints a list and opens the free-room finder.
// Opened modally by the document list and freed when it closes.

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TClientDataSet;
class TDBGrid;
class TDataSource;
enum class TDayList;

class TReceptionDayBoardForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionDayBoardForm(QWidget *owner);

    QLabel *DayLabel;
    QLineEdit *DayEdit;
    QPushButton *DayButton;
    QPushButton *ShowButton;
    QTabWidget *DayTabs;
    TClientDataSet *ArrivalsCDS, *InHouseCDS, *DeparturesCDS;
    TDataSource *ArrivalsDS, *InHouseDS, *DeparturesDS;
    TDBGrid *ArrivalsDBG, *InHouseDBG, *DeparturesDBG;
    QPushButton *CheckInButton;
    QPushButton *CheckOutButton;
    QPushButton *PrintButton;
    QPushButton *FreeRoomsButton;
    QPushButton *CloseButton;

    QDate Day() const { return FDay; }
    void SetDay(const QDate &day); // and shows it

    void ShowButtonClick();
    void DayButtonClick();
    // The three lists of the day, read again; each keeps the document it stood on.
    void RefreshLists();
    void GridDblClick(TDBGrid *grid);
    void CheckInButtonClick();
    void CheckOutButtonClick();
    void PrintButtonClick();
    void FreeRoomsButtonClick();
    void UpdateButtons();

    // The list of a tab, and of the tab shown.
    TDBGrid *Grid(TDayList list) const;
    TDayList CurrentList() const;
    void done(int result) override;

private:
    void fill(TClientDataSet &rows, TDayList list);
    qint32 currentKey(TDBGrid *grid) const;
    QDate FDay;
};

// The tab's title: "Dolasci (3)".
QString DayListTitle(TDayList list, int count);
// The printout's title: "Dolasci 18.12.2026".
QString DayListPrintTitle(TDayList list, const QDate &day);
