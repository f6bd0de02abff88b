#pragma once
// What the catalogue and schedule forms share: their grid, the modal catalogue form that
// doubles as a picker, printing a form's grid through the Print wizard module, and turning
// mouse-wheel turns into up/down arrow key presses.

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class TApplicationEvents;
class TDBGrid;
class TDataSet;
class TDataSource;
class TMessage;

// A catalogue's grid: editing in place with titles, row indicator, resizable columns, lines,
// Tab between cells, and an untouched new row dropped when focus leaves the grid.
TDBGrid *NewCatalogueGrid(QWidget *parent, const QString &name, TDataSource *source);

// A catalogue form: modal, freed however it closes, with the wheel-to-arrow filter. As a
// picker its OK button shows and accepts the current row; the close button then cancels.
class TReceptionCatalogueForm : public QDialog {
    Q_OBJECT
public:
    QPushButton *OKButton;    // hidden unless the form is a picker
    QPushButton *CloseButton;
    TApplicationEvents *ApplicationEvents;

    void FormClose();
    void OKButtonClick(); // nothing while there is no row
    void CloseButtonClick();
    void ApplicationEventsMessage(TMessage &msg, bool &handled);
    // Every close (the buttons, Esc, the close box) passes here: FormCloseQuery may keep the
    // form open, then FormClose runs.
    void done(int result) override;
    // A row still being typed asks the save question (TDBGrid::CloseQuery).
    bool FormCloseQuery();
    bool PickerMode() const;

    // Shows form as a picker. True when a row was accepted: read has run on it, before the
    // form was freed. False, with read not run, when the user cancelled.
    static bool Pick(TReceptionCatalogueForm *form, const std::function<void()> &read);

protected:
    TReceptionCatalogueForm(QWidget *owner, TDataSet &rows);
    ~TReceptionCatalogueForm() override;
    // The form's grid: settled before OK and every close; in picker mode Enter on it accepts.
    void SetCatalogueGrid(TDBGrid *grid);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool FSelected = false;

private:
    TDataSet &m_rows;
    TDBGrid *m_grid = nullptr;
};

// Makes grid the console's active grid, runs the Print wizard with "title:" and the title,
// then gives the console its previous active grid back.
void PrintGridSequence(TDBGrid *grid, const QString &title);

// The application-events handler of those forms: a turn of the wheel becomes a key press for
// the same receiver, Up for a turn away from the user, Down otherwise, without modifiers; a
// sideways tilt and anything else pass.
void WheelToArrow(TMessage &msg, bool &handled);

// A day typed into a form: dd.MM.yyyy as the forms show it (leading zeros and the closing dot
// optional), or yyyy-MM-dd. Null for anything else.
QDate TypedDay(const QString &value);
