#pragma once
// Every modal window the modules open goes through here: message boxes, the date and
// date-time pickers, and modal forms. TDialogSeam lets a test answer them without a window,
// or drive a real one from inside its event loop.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
using TMsgDlgButtons = int;

// Results of MessageDlg and ShowModal.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Asks with the given buttons (captions in Serbian); the result is the button chosen, mrCancel
// when the box was closed without one. The title is the application's name. helpContext is
// kept for callers that pass one; there is no help system to open. details, when given, stays
// folded under a details button (the driver's text of a database error, say).
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0,
               const QString &details = {});
// As above, with defaultButton (one of buttons) taking Enter instead of the first: a question
// whose Yes cannot be taken back defaults to No.
int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, TMsgDlgBtn defaultButton);

// Modal pickers starting at value (today when it is invalid); true, with value set to the
// pick, when confirmed. GetDate's pick is a day: as a date-time it is that day at midnight.
bool GetDate(QDate &value);
bool GetDateTime(QDateTime &value);

// Shows form modally and returns its result: done(r)'s r, with a plain rejection (Esc, the
// close box, reject()) as mrCancel and accept() as mrOk. A form with WA_DeleteOnClose is gone
// when this returns: read what you need in whenFinished, which runs as the form closes.
int ShowModal(QDialog *form, const std::function<void(QDialog &form)> &whenFinished = {});

// The pickers' form; public so that a test driving it knows what it holds.
class TDatePickerForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatePickerForm(bool withTime, QWidget *parent = nullptr);

    void SetValue(const QDateTime &value);
    QDateTime Value() const; // without a time edit, the day at midnight

    QCalendarWidget *Calendar;
    QTimeEdit *TimeEdit; // null for a date picker
    QPushButton *OKButton;
    QPushButton *CancelButton;
};

struct TMessageRequest {
    QString text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int helpContext;
    QString details;
    int defaultButton = 0; // the TMsgDlgBtn Enter takes; 0: the first of buttons
};

enum class TPickerKind { Date, DateTime };

// Test seam. With nothing installed every window shows for real. On a headless platform
// (offscreen, minimal) or under CI, a window that would show for real with no answer and no
// hook stops the program with its text instead of waiting for a click that never comes.
class TDialogSeam {
public:
    using MessageAnswer = std::function<int(const TMessageRequest &request)>;
    // Return false to cancel; set value and return true to pick it.
    using PickerAnswer = std::function<bool(TPickerKind kind, QDateTime &value)>;
    // Runs once each modal form (a real message box or picker too) is shown, inside its own
    // event loop. It must close the form before it returns.
    using ModalHook = std::function<void(QDialog *form)>;

    static void SetMessageAnswer(MessageAnswer answer);
    static void SetMessageAnswer(int result) { SetMessageAnswer([result](const TMessageRequest &) { return result; }); }
    static void SetPickerAnswer(PickerAnswer answer);
    static void SetPickerAnswer(const QDateTime &picked);
    static void SetPickerCancel();
    static void SetModalHook(ModalHook hook);

    // Boxes asked while an answer was installed, oldest first.
    static QList<TMessageRequest> Messages();
    // No answers, no hook, nothing recorded.
    static void Reset();

    static bool Headless();
};
