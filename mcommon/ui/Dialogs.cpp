/*
 * Runs modal windows and returns what was chosen in them. Message boxes and pickers first look in
 * the shared test state: a scripted answer is returned at once, with no window built. Otherwise
 * they build a real window and hand it to ShowModal, which also runs the modal hook; a plain form
 * has no scripted answer, so only the hook can drive it. The state is one static object without a
 * lock, so the seam and the dialogs belong to the GUI thread.
 */
#include "Dialogs.h"

#include "Clock.h"
#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "Fonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <utility>

namespace {

// An empty function means nothing is scripted, so a default-built state is the normal way of
// running.
struct SeamState {
    TDialogSeam::MessageAnswer messageAnswer;
    TDialogSeam::PickerAnswer pickerAnswer;
    TDialogSeam::ModalHook modalHook;
    QList<TMessageRequest> messages;
};

SeamState &seam()
{
    static SeamState state;
    return state;
}

// qFatal ends the program, so callers need no return path after this.
[[noreturn]] void refuseHeadless(const char *what, const QString &text)
{
    qFatal("%s would wait for a click on a headless platform; script an answer or a modal hook "
           "(TDialogSeam): %s",
           what, qUtf8Printable(text));
}

// An open modal window comes first, so a new dialog stacks above it instead of being blocked
// behind it. Null when no window of the program is active.
QWidget *dialogParent()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

bool pick(TPickerKind kind, QDateTime &value)
{
    // A copy, so an answer that installs another one while it runs does not destroy itself.
    if (const auto answer = seam().pickerAnswer)
        return answer(kind, value);
    // ShowModal makes the same check, but stopping here names the picker and its starting value.
    if (!seam().modalHook && TDialogSeam::Headless())
        refuseHeadless("A date picker", value.toString(Qt::ISODate));
    TDatePickerForm form(kind == TPickerKind::DateTime, dialogParent());
    form.SetValue(value);
    if (ShowModal(&form) != mrOk)
        return false;
    value = form.Value();
    return true;
}

} // namespace

// ---------------------------------------------------------------- message boxes

namespace {

// The message box's own details button, in Serbian.
class TDetailsButtonTexts : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QMessageBox") != 0)
            return {};
        if (qstrcmp(sourceText, "Show Details...") == 0)
            return QString::fromUtf8(_CMN_UI_SHOW_DETAILS);
        if (qstrcmp(sourceText, "Hide Details...") == 0)
            return QString::fromUtf8(_CMN_UI_HIDE_DETAILS);
        // A null string means no translation, so Qt goes on to ask the other installed
        // translators.
        return {};
    }
    // No translation file is loaded, so the base class would report itself empty.
    bool isEmpty() const override { return false; }
};

void installDetailsButtonTexts()
{
    // Installed once, on first need. Without an application object nothing is stored, and a later
    // call tries again.
    static TDetailsButtonTexts *texts = nullptr;
    if (texts || !QCoreApplication::instance())
        return;
    texts = new TDetailsButtonTexts;
    texts->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(texts);
}

int showMessage(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, const QString &details,
                int defaultButton)
{
    // A box without buttons could not be answered, so it gets OK.
    if (buttons == 0)
        buttons = mbOK;
    // A default that is not among the buttons is dropped: Yes and No (0x1 | 0x2 = 0x3) with
    // mbCancel (0x8) share no bit, so Enter falls to Yes.
    if (!(buttons & defaultButton))
        defaultButton = 0;
    SeamState &s = seam();
    if (s.messageAnswer) {
        const TMessageRequest request{text, type, buttons, helpContext, details, defaultButton};
        // Recorded before the answer runs, with buttons and default already adjusted, so the
        // record stays even if the answer throws.
        s.messages << request;
        const auto answer = s.messageAnswer; // may replace itself while it runs
        return answer(request);
    }
    if (!s.modalHook && TDialogSeam::Headless())
        refuseHeadless("A message box", text);

    QMessageBox::Icon icon = QMessageBox::Information;
    switch (type) {
    case mtWarning:
        icon = QMessageBox::Warning;
        break;
    case mtError:
        icon = QMessageBox::Critical;
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        break;
    case mtConfirmation:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::NoButton, dialogParent());
    applyFormFont(&box);
    if (!details.isEmpty()) {
        // Must come before setDetailedText, which creates the details button and looks up its
        // caption.
        installDetailsButtonTexts();
        box.setDetailedText(details);
    }
    struct Choice {
        TMsgDlgBtn flag;
        const char *caption;
        QMessageBox::ButtonRole role;
        int result;
    };
    static const Choice choices[] = {
        {mbYes, _CMN_UI_YES, QMessageBox::YesRole, mrYes},
        {mbNo, _CMN_UI_NO, QMessageBox::NoRole, mrNo},
        {mbOK, _CMN_UI_OK, QMessageBox::AcceptRole, mrOk},
        {mbCancel, _CMN_UI_CANCEL, QMessageBox::RejectRole, mrCancel},
    };
    // Pairs each button made with its result, because exec() does not return our codes for custom
    // buttons.
    QList<std::pair<QAbstractButton *, int>> results;
    QPushButton *enterButton = nullptr;
    QPushButton *escape = nullptr;
    for (const Choice &c : choices) {
        if (!(buttons & c.flag))
            continue;
        QPushButton *b = box.addButton(QString::fromUtf8(c.caption), c.role);
        results << std::pair<QAbstractButton *, int>{b, c.result};
        // The first button takes Enter until the requested default comes along: Yes and No with
        // mbNo starts at Yes and ends at No.
        if (!enterButton || c.flag == defaultButton)
            enterButton = b;
        // The table's order matters here: Cancel, coming last, replaces No, and OK counts only
        // when there is no No. Esc in a box with OK alone therefore returns mrOk.
        if (c.flag == mbCancel || c.flag == mbNo || (c.flag == mbOK && !escape))
            escape = b;
    }
    box.setDefaultButton(enterButton);
    if (escape)
        box.setEscapeButton(escape);
    ShowModal(&box);
    // The result of ShowModal is ignored; the clicked button decides.
    for (const auto &[button, result] : std::as_const(results))
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, const QString &details)
{
    return showMessage(text, type, buttons, helpContext, details, 0);
}

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, TMsgDlgBtn defaultButton)
{
    return showMessage(text, type, buttons, helpContext, {}, defaultButton);
}

// ---------------------------------------------------------------- pickers

TDatePickerForm::TDatePickerForm(bool withTime, QWidget *parent) : QDialog(parent), TimeEdit(nullptr)
{
    setObjectName(QStringLiteral("DatePickerForm"));
    setWindowTitle(QString::fromUtf8(withTime ? _CMN_UI_PICK_DATE_TIME : _CMN_UI_PICK_DATE));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    Calendar->setFirstDayOfWeek(Qt::Monday);
    // The keyboard works in the calendar's table of days; both carry the title as name.
    Calendar->setAccessibleName(windowTitle());
    if (auto *days = Calendar->findChild<QAbstractItemView *>())
        days->setAccessibleName(windowTitle());
    layout->addWidget(Calendar);
    if (withTime) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QString::fromUtf8(_CMN_UI_TIME), this);
        TimeEdit = new QTimeEdit(this);
        TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
        TimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // The caption has no shortcut letter; the buddy link tells screen readers what the time
        // field is.
        label->setBuddy(TimeEdit);
        row->addWidget(label);
        row->addWidget(TimeEdit, 1);
        layout->addLayout(row);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(QString::fromUtf8(_CMN_UI_OK), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QString::fromUtf8(_CMN_UI_CANCEL), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double click or Enter on a day is the pick.
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

void TDatePickerForm::SetValue(const QDateTime &value)
{
    const QDateTime v = value.isValid() ? value : QDateTime(Today(), QTime(0, 0));
    Calendar->setSelectedDate(v.date());
    // TimeEdit exists only when the form was built with time, so it is tested before each use.
    if (TimeEdit)
        TimeEdit->setTime(v.time());
}

QDateTime TDatePickerForm::Value() const
{
    return QDateTime(Calendar->selectedDate(), TimeEdit ? TimeEdit->time() : QTime(0, 0));
}

bool GetDate(QDate &value)
{
    // Works on a copy, so a cancelled pick leaves the caller's value alone, even if a scripted
    // answer wrote to its argument. Any time in the pick is dropped.
    QDateTime v(value.isValid() ? value : Today(), QTime(0, 0));
    if (!pick(TPickerKind::Date, v))
        return false;
    value = v.date();
    return true;
}

bool GetDateTime(QDateTime &value)
{
    QDateTime v = value.isValid() ? value : QDateTime(Today(), QTime(0, 0));
    if (!pick(TPickerKind::DateTime, v))
        return false;
    value = v;
    return true;
}

// ---------------------------------------------------------------- modal forms

int ShowModal(QDialog *form, const std::function<void(QDialog &form)> &whenFinished)
{
    if (!form)
        return mrCancel;
    // Copied, so a hook that replaces itself or calls Reset keeps running intact.
    const TDialogSeam::ModalHook hook = seam().modalHook;
    if (!hook && TDialogSeam::Headless())
        refuseHeadless("A modal form", form->windowTitle().isEmpty() ? form->objectName() : form->windowTitle());
    // The single-shot connection keeps a form that is shown again from running an earlier
    // callback.
    if (whenFinished) {
        // finished() comes from done(), before a WA_DeleteOnClose form is deleted.
        QObject::connect(form, &QDialog::finished, form, [form, whenFinished] { Guard([&] { whenFinished(*form); }); },
                         Qt::SingleShotConnection);
    }
    // Queued before exec(), which blocks until the form closes. The guarded pointer covers a form
    // deleted before the timer fires or by the hook itself.
    if (hook) {
        // A zero timer fires once exec() has shown the form and runs its loop.
        QTimer::singleShot(0, form, [target = QPointer<QDialog>(form), hook] {
            if (!target || !target->isVisible())
                return;
            hook(target);
            // Without a user to close it, exec() would never return; on a real desktop the form
            // simply stays open.
            if (target && target->isVisible() && TDialogSeam::Headless())
                refuseHeadless("The modal hook left a form open, which", target->windowTitle());
        });
    }
    const int result = form->exec(); // form may be gone from here on
    // QDialog::Rejected is 0 and becomes mrCancel (2); Accepted is 1, already equal to mrOk. Other
    // codes pass unchanged.
    return result == QDialog::Rejected ? mrCancel : result;
}

// ---------------------------------------------------------------- seam

void TDialogSeam::SetMessageAnswer(MessageAnswer answer)
{
    seam().messageAnswer = std::move(answer);
}

void TDialogSeam::SetPickerAnswer(PickerAnswer answer)
{
    seam().pickerAnswer = std::move(answer);
}

void TDialogSeam::SetPickerAnswer(const QDateTime &picked)
{
    // Gives the same pick to both kinds; 31.05.2024 14:30 reaches GetDate's caller as the day
    // alone.
    SetPickerAnswer([picked](TPickerKind, QDateTime &value) {
        value = picked;
        return true;
    });
}

void TDialogSeam::SetPickerCancel()
{
    SetPickerAnswer([](TPickerKind, QDateTime &) { return false; });
}

void TDialogSeam::SetModalHook(ModalHook hook)
{
    seam().modalHook = std::move(hook);
}

QList<TMessageRequest> TDialogSeam::Messages()
{
    return seam().messages;
}

void TDialogSeam::Reset()
{
    // Assigns into the same object, so references obtained from seam() stay valid.
    seam() = SeamState();
}

bool TDialogSeam::Headless()
{
    const QString platform = QGuiApplication::platformName();
    const QByteArray ci = qgetenv("CI").toLower();
    // CI unset, empty, "0" or "false" in any letter case does not count; any other value, such as
    // "1", does.
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")
        || (!ci.isEmpty() && ci != "false" && ci != "0");
}
