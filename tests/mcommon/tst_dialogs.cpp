// The dialog seam: message boxes and pickers answered without a window, the real ones driven
// from inside their event loop, ShowModal with a form that deletes itself, and a headless run
// that would wait on a real box stopping instead.

#include "Dialogs.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent test puts this variable in the child's environment and main reads it, so one
// executable serves both as the test run and as the probe. Its value picks the window: message,
// picker or form.
const char kProbeVariable[] = "MORVANE_DIALOG_PROBE";

// Run as a child process: opens a window nobody answers.
int runProbe(const QByteArray &probe)
{
    if (probe == "message") {
        MessageDlg(QStringLiteral("Niko ne odgovara na ovo pitanje"), mtConfirmation, mbYes | mbNo);
    } else if (probe == "picker") {
        // A picker carries no text of its own, so the parent recognises it by this date, which it
        // expects as 2024-02-29 in the child's error output.
        QDate day(2024, 2, 29);
        GetDate(day);
    } else if (probe == "form") {
        QDialog form;
        // The title is the only text this form has, and the parent looks for it in the error
        // output. The question text above plays the same part for the message box.
        form.setWindowTitle(QStringLiteral("Detalji sobe"));
        ShowModal(&form);
    }
    // Leaving with 0 makes the parent's exit check fail. A probe name that matches no branch ends
    // here too.
    return 0; // not reached when the seam does its job
}

// The match is on the whole caption. With no match the result is null, and the caller hands it
// straight to mouseClick, so a row's click text must be one of that row's captions.
QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// One set of ways to close a window, shared by three tests, each of which handles some of them by
// name and sends the rest to its default branch. In the picker test ClickText means the OK button
// and Reject means a click on Cancel. A new row needs a look at that test's switch first.
enum class Close { ClickText, Escape, Enter, CloseBox, Accept, Reject, DoneNo };

} // namespace

// QtTest stores the cells of a Close column as a metatype. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Close)

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each data row, not just around each function. The
    // answers and hooks set in a test capture its locals by reference, so they must not survive
    // into the next row.
    void init() { TDialogSeam::Reset(); }
    void cleanup() { TDialogSeam::Reset(); }

    void messageBoxesAnsweredWithoutAWindow();
    void realMessageBoxDrivenFromItsLoop_data();
    void realMessageBoxDrivenFromItsLoop();
    void pickersAnsweredWithoutAWindow();
    void realPickerDrivenFromItsLoop_data();
    void realPickerDrivenFromItsLoop();
    void pickerNamesMonthsAndDaysInSerbian();
    void showModalWithAFormThatDeletesItself_data();
    void showModalWithAFormThatDeletesItself();
    void headlessWindowWithoutAnAnswerStopsTheProgram_data();
    void headlessWindowWithoutAnAnswerStopsTheProgram();
};

void TestDialogs::messageBoxesAnsweredWithoutAWindow()
{
    // One answer is used up per box, from the front: the first call gets mrNo, the second mrYes.
    // takeFirst needs a list that isn't empty, so a further MessageDlg call needs a further
    // answer, as the two added below.
    QList<int> answers{mrNo, mrYes};
    TDialogSeam::SetMessageAnswer([&answers](const TMessageRequest &) { return answers.takeFirst(); });

    QCOMPARE(MessageDlg(QStringLiteral("Sačuvati izmene?"), mtConfirmation, mbYes | mbNo | mbCancel), int(mrNo));
    QCOMPARE(MessageDlg(QStringLiteral("Obrisati sobu 101?"), mtWarning, mbYes | mbNo, 17), int(mrYes));
    answers << mrNo << mrNo;
    // The results of these two calls are ignored; they are made for the default button that gets
    // recorded. mbNo is among the offered buttons and is kept, while mbCancel in the next call is
    // recorded as 0, the same as asking for none.
    MessageDlg(QStringLiteral("Izbrisati sobu 101?"), mtConfirmation, mbYes | mbNo, 0, mbNo);
    MessageDlg(QStringLiteral("Izbrisati sobu 102?"), mtConfirmation, mbYes | mbNo, 0, mbCancel); // not offered

    // The requests come in call order, so index 0 is the question about saving and index 3 the one
    // with the default that wasn't offered.
    const QList<TMessageRequest> asked = TDialogSeam::Messages();
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked[0].defaultButton, 0);
    QCOMPARE(asked[2].defaultButton, int(mbNo));
    QCOMPARE(asked[3].defaultButton, 0);
    QCOMPARE(asked[0].text, QStringLiteral("Sačuvati izmene?"));
    QCOMPARE(asked[0].type, mtConfirmation);
    QCOMPARE(asked[0].buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
    QCOMPARE(asked[1].type, mtWarning);
    QCOMPARE(asked[1].helpContext, 17);
}

void TestDialogs::realMessageBoxDrivenFromItsLoop_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton"); // 0: none asked for
    QTest::addColumn<Close>("close");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("result");
    const QStringList yesNoCancel{QStringLiteral("Da"), QStringLiteral("Ne"), QStringLiteral("Otkaži")};
    const int all = mbYes | mbNo | mbCancel;
    const QStringList yesNo{QStringLiteral("Da"), QStringLiteral("Ne")};
    // The int() casts are needed because QtTest checks the type of each cell against its column,
    // and the result column is int.
    QTest::newRow("Da") << all << 0 << Close::ClickText << QStringLiteral("Da") << yesNoCancel << int(mrYes);
    QTest::newRow("Ne") << all << 0 << Close::ClickText << QStringLiteral("Ne") << yesNoCancel << int(mrNo);
    QTest::newRow("U redu") << (mbOK | mbCancel) << 0 << Close::ClickText << QStringLiteral("U redu")
                            << QStringList{QStringLiteral("U redu"), QStringLiteral("Otkaži")} << int(mrOk);
    // Esc gives mrCancel when Otkaži is there. With only Da and Ne, as in the next row, it falls
    // to Ne and gives mrNo.
    QTest::newRow("Esc is Otkaži") << all << 0 << Close::Escape << QString() << yesNoCancel << int(mrCancel);
    QTest::newRow("Esc without Otkaži is Ne") << (mbYes | mbNo) << 0 << Close::Escape << QString() << yesNo << int(mrNo);
    QTest::newRow("close box") << (mbOK | mbCancel) << 0 << Close::CloseBox << QString()
                               << QStringList{QStringLiteral("U redu"), QStringLiteral("Otkaži")} << int(mrCancel);
    QTest::newRow("Enter is the first, Da") << (mbYes | mbNo) << 0 << Close::Enter << QString() << yesNo << int(mrYes);
    // Da still comes first here, so mrNo can only come from the default button that was asked for.
    // The row above has the same buttons and no default, and gives mrYes.
    QTest::newRow("Enter is the default asked for, Ne") << (mbYes | mbNo) << int(mbNo) << Close::Enter << QString() << yesNo
                                                        << int(mrNo);
}

void TestDialogs::realMessageBoxDrivenFromItsLoop()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(Close, close);
    QFETCH(QString, click);
    QFETCH(QStringList, captions);
    QFETCH(int, result);
    // The box has no title passed to it, and the test expects this name there. The setting belongs
    // to the whole process and stays in place for the tests that follow.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Morvane Recepcija"));
    QStringList shownCaptions;
    QString title;
    int hookRuns = 0;
    // MessageDlg doesn't return until the box closes, so everything the test wants from the live
    // box is copied out here before one of the branches closes it.
    TDialogSeam::SetModalHook([&](QDialog *form) {
        ++hookRuns;
        auto *box = qobject_cast<QMessageBox *>(form);
        QVERIFY(box);
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            shownCaptions << b->text();
        switch (close) {
        case Close::ClickText:
            QTest::mouseClick(buttonWithText(box, click), Qt::LeftButton);
            break;
        case Close::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Close::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        // Of the values used in this test's rows, only CloseBox arrives here.
        default:
            clickCloseBox(box);
            break;
        }
    });

    // Without a default the shorter call is made, so those rows cover MessageDlg's own default
    // argument rather than a 0 cast to a button.
    const int answer = defaultButton ? MessageDlg(QStringLiteral("Sačuvati izmene?"), mtConfirmation, buttons, 0,
                                                  TMsgDlgBtn(defaultButton))
                                     : MessageDlg(QStringLiteral("Sačuvati izmene?"), mtConfirmation, buttons);
    QCOMPARE(answer, result);

    // Shows that the answer came through a real box, and through one box only.
    QCOMPARE(hookRuns, 1);
    // Sorting both lists makes the order of the buttons irrelevant, while a missing, extra or
    // wrongly named button still fails.
    shownCaptions.sort();
    captions.sort();
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(title, QStringLiteral("Morvane Recepcija"));
    QVERIFY(TDialogSeam::Messages().isEmpty()); // only scripted answers are recorded
}

void TestDialogs::pickersAnsweredWithoutAWindow()
{
    const QDateTime picked(QDate(2024, 3, 5), QTime(14, 30));
    QList<TPickerKind> kinds;
    // The answer writes the picked moment through the reference and returns true for a confirmed
    // pick. The kind is noted to show which picker asked.
    TDialogSeam::SetPickerAnswer([&](TPickerKind kind, QDateTime &value) {
        kinds << kind;
        value = picked;
        return true;
    });
    QDate day(2024, 1, 1);
    QDateTime moment(QDate(2024, 1, 1), QTime(8, 0));

    QVERIFY(GetDate(day));
    QVERIFY(GetDateTime(moment));
    // GetDate keeps only the date part of the answer, so 14:30 is dropped here, while GetDateTime
    // below keeps it.
    QCOMPARE(day, QDate(2024, 3, 5));
    QCOMPARE(moment, picked);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(kinds, (QList<TPickerKind>{TPickerKind::Date, TPickerKind::DateTime}));

    // Takes the place of the answer above. Both variables still hold the picked values, so a
    // cancel that wrote anything to them would show.
    TDialogSeam::SetPickerCancel();
    QVERIFY(!GetDate(day));
    QVERIFY(!GetDateTime(moment));
    QCOMPARE(day, QDate(2024, 3, 5)); // a cancelled pick changes nothing
    QCOMPARE(moment, picked);
}

void TestDialogs::realPickerDrivenFromItsLoop_data()
{
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<Close>("close");
    QTest::addColumn<bool>("picked");
    // Four ways of closing for each of the two pickers give eight rows, and only the OK button
    // counts as a pick.
    for (bool withTime : {false, true}) {
        const char *kind = withTime ? "date-time" : "date";
        QTest::addRow("%s, U redu", kind) << withTime << Close::ClickText << true;
        QTest::addRow("%s, Esc", kind) << withTime << Close::Escape << false;
        QTest::addRow("%s, close box", kind) << withTime << Close::CloseBox << false;
        QTest::addRow("%s, Otkaži", kind) << withTime << Close::Reject << false;
    }
}

void TestDialogs::realPickerDrivenFromItsLoop()
{
    QFETCH(bool, withTime);
    QFETCH(Close, close);
    QFETCH(bool, picked);
    const QDateTime start(QDate(2024, 2, 10), QTime(9, 15));
    QDateTime shownAt;
    bool hadTimeEdit = false;
    TDialogSeam::SetModalHook([&](QDialog *form) {
        auto *picker = qobject_cast<TDatePickerForm *>(form);
        QVERIFY(picker);
        // Read before the selection is changed, to check that the picker opens on the value it was
        // given.
        shownAt = picker->Value();
        hadTimeEdit = picker->TimeEdit != nullptr;
        // The selection is moved on the cancelled rows too; otherwise they couldn't show that a
        // cancel throws the change away.
        picker->Calendar->setSelectedDate(QDate(2024, 2, 29));
        if (picker->TimeEdit)
            picker->TimeEdit->setTime(QTime(22, 45));
        switch (close) {
        case Close::ClickText:
            QTest::mouseClick(picker->OKButton, Qt::LeftButton);
            break;
        case Close::Escape:
            // The key goes to the calendar, not to the form, so this checks that Esc closes the
            // picker while a child widget receives the keys.
            QTest::keyClick(picker->Calendar, Qt::Key_Escape);
            break;
        case Close::CloseBox:
            clickCloseBox(picker);
            break;
        default:
            QTest::mouseClick(picker->CancelButton, Qt::LeftButton);
            break;
        }
    });

    bool ok;
    QDateTime result;
    if (withTime) {
        result = start;
        ok = GetDateTime(result);
    } else {
        // GetDate works on a bare QDate. Its result is put at midnight so that both pickers can
        // share the comparisons below.
        QDate day = start.date();
        ok = GetDate(day);
        result = QDateTime(day, QTime(0, 0));
    }

    QCOMPARE(hadTimeEdit, withTime);
    QCOMPARE(shownAt, withTime ? start : QDateTime(start.date(), QTime(0, 0)));
    QCOMPARE(ok, picked);
    // With OK the result is 29 February, at 22:45 with time or 00:00 without. Any other way out
    // leaves 10 February, at 09:15 or 00:00.
    const QDateTime expected = picked ? QDateTime(QDate(2024, 2, 29), withTime ? QTime(22, 45) : QTime(0, 0))
                                      : (withTime ? start : QDateTime(start.date(), QTime(0, 0)));
    QCOMPARE(result, expected);
}

void TestDialogs::pickerNamesMonthsAndDaysInSerbian()
{
    QString month;
    QStringList days;
    TDialogSeam::SetModalHook([&](QDialog *form) {
        auto *picker = qobject_cast<TDatePickerForm *>(form);
        QVERIFY(picker);
        // These are the names Qt gives to the calendar's inner widgets. If one isn't found, the
        // month or the day list stays empty and the checks below fail.
        if (auto *button = picker->Calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")))
            month = button->text();
        // Row 0 of the calendar's model holds the day names. All its columns are collected, so the
        // check doesn't depend on which day the week starts with.
        if (auto *view = picker->Calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
            for (int column = 0; column < view->model()->columnCount(); ++column)
                days << view->model()->index(0, column).data().toString();
        picker->reject();
    });
    QDate day(2024, 2, 10);
    GetDate(day);
    QCOMPARE(month, QStringLiteral("februar"));
    QVERIFY2(days.contains(QStringLiteral("pon")) && days.contains(QStringLiteral("ned")), qPrintable(days.join(',')));
}

void TestDialogs::showModalWithAFormThatDeletesItself_data()
{
    QTest::addColumn<Close>("close");
    QTest::addColumn<int>("result");
    // accept and reject come back as mrOk and mrCancel, while a code given to done comes back as
    // it is. Esc and the close box count as reject.
    QTest::newRow("accept") << Close::Accept << int(mrOk);
    QTest::newRow("reject") << Close::Reject << int(mrCancel);
    QTest::newRow("done(mrNo)") << Close::DoneNo << int(mrNo);
    QTest::newRow("Esc") << Close::Escape << int(mrCancel);
    QTest::newRow("close box") << Close::CloseBox << int(mrCancel);
}

void TestDialogs::showModalWithAFormThatDeletesItself()
{
    QFETCH(Close, close);
    QFETCH(int, result);
    // The form must be on the heap, because WA_DeleteOnClose makes Qt delete it. The line edit is
    // its child and goes with it.
    auto *form = new QDialog;
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto *name = new QLineEdit(form);
    (new QVBoxLayout(form))->addWidget(name);
    // Becomes null when the form is destroyed, so it can be asked afterwards, unlike the plain
    // pointer.
    const QPointer<QDialog> alive(form);
    TDialogSeam::SetModalHook([&](QDialog *shown) {
        QTest::keyClicks(name, QStringLiteral("Apartman"));
        switch (close) {
        case Close::Accept:
            shown->accept();
            break;
        case Close::Reject:
            shown->reject();
            break;
        case Close::DoneNo:
            shown->done(mrNo);
            break;
        case Close::Escape:
            QTest::keyClick(shown, Qt::Key_Escape);
            break;
        default:
            clickCloseBox(shown);
            break;
        }
    });
    QString typed;

    // The callback is the place to read the fields: the form still exists there, and after
    // ShowModal returns both form and name are dangling.
    const int shownResult = ShowModal(form, [&](QDialog &) { typed = name->text(); });

    QCOMPARE(shownResult, result);
    QCOMPARE(typed, QStringLiteral("Apartman"));
    // Nothing processes events between ShowModal and this check, so the form must be gone by the
    // time the call returns.
    QVERIFY(alive.isNull());
}

void TestDialogs::headlessWindowWithoutAnAnswerStopsTheProgram_data()
{
    QTest::addColumn<QByteArray>("probe");
    QTest::addColumn<QString>("said");
    QTest::newRow("message box") << QByteArray("message") << QStringLiteral("Niko ne odgovara na ovo pitanje");
    QTest::newRow("date picker") << QByteArray("picker") << QStringLiteral("2024-02-29");
    QTest::newRow("modal form") << QByteArray("form") << QStringLiteral("Detalji sobe");
}

void TestDialogs::headlessWindowWithoutAnAnswerStopsTheProgram()
{
    QFETCH(QByteArray, probe);
    QFETCH(QString, said);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kProbeVariable), QString::fromLatin1(probe));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed so that the child behaves alike whether or not the suite itself was started with CI
    // set.
    env.remove(QStringLiteral("CI"));
    child.setProcessEnvironment(env);
    // Starts this same test program without arguments; the variable set above sends its main to
    // runProbe.
    child.start(QCoreApplication::applicationFilePath(), {});

    // A probe that waits for a click would still be running: that is the failure.
    const bool ended = child.waitForFinished(60000);
    // The child is ended before the check below, since a failed QVERIFY2 leaves the function at
    // once.
    if (!ended)
        child.kill();
    // Must come before the exit check: a child killed above would also count as a crash exit and
    // so look like a stop by the seam.
    QVERIFY2(ended, "the window waited for a click");
    // Either an abort or an ordinary exit with a nonzero code is accepted; what matters is that
    // the child didn't carry on to the 0 at the end of runProbe.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(err.contains(said), qPrintable(err));
}

int main(int argc, char **argv)
{
    // Needed ahead of both paths, because the probe opens widgets just as the tests do.
    QApplication app(argc, argv);
    SetupApplicationLocale();
    // Checked before the tests start, so a probe child opens its one window and never runs the
    // suite, which would start further children.
    const QByteArray probe = qgetenv(kProbeVariable);
    if (!probe.isEmpty())
        return runProbe(probe);
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
