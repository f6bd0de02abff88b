// The options dialog and its page: every way of closing frees the dialog and stores nothing,
// and the dialog's page is its own, not the host dialog's.

#include "data/ReceptionDMUnit.h"
#include "options/ReceptionOptionsTabUnit.h"
#include "options/ReceptionOptionsUnit.h"
#include "UiTestSupport.h"
#include "UiTestMain.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// Drives the options dialog modally once per way of closing it: a hook acts on the dialog while
// ShowModal runs, then the result, the dialog's lifetime and the stored number format are
// compared. A second test checks that the dialog builds its own page and leaves the global
// OptionTab alone. Each test row runs between setup and teardown of the data module, whose format
// is the value watched for change.
class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void init() { ReceptionDMUnit_Initialize(); }
    void cleanup()
    {
        TDialogSeam::Reset();
        ReceptionDMUnit_Finalize();
    }
    void everyCloseFreesTheDialog_data();
    void everyCloseFreesTheDialog();
    void dialogShowsItsOwnPage();
};

void TestOptions::everyCloseFreesTheDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "ok" << int(mrOk);
    QTest::newRow("Cancel") << "cancel" << int(mrCancel);
    QTest::newRow("Enter") << "enter" << int(mrOk);
    QTest::newRow("Esc") << "esc" << int(mrCancel);
    // No branch of the hook names "box", so this row takes the final else.
    QTest::newRow("close box") << "box" << int(mrCancel);
}

void TestOptions::everyCloseFreesTheDialog()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    ErrorCollector errors;
    // Allocated on the heap because closing must free it; the QPointer turns null once that has
    // happened.
    QPointer<TOptionsForm> form = new TOptionsForm;
    QCOMPARE(form->windowTitle(), QString("Opcije"));
    QCOMPARE(form->PageControl->tabText(0), QString("Opšte"));
    QCOMPARE(form->OKButton->text(), QString("&U redu"));
    QCOMPARE(form->CancelButton->text(), QString("&Otkaži"));
    const QString pattern = ReceptionDM->DocNumFmt();
    TDialogSeam::SetModalHook([&](QDialog *dialog) {
        if (how == "ok")
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(form->CancelButton, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (how == "esc")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            clickCloseBox(dialog);
    });
    QCOMPARE(ShowModal(form), result);
    // Flushes any pending deleteLater by hand, since no event loop runs here to do it before the
    // null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    QCOMPARE(ReceptionDM->DocNumFmt(), pattern);
    QVERIFY(errors.messages.isEmpty());
}

void TestOptions::dialogShowsItsOwnPage()
{
    TReceptionOptionsTabFrame hostPage;
    OptionTab = &hostPage;
    {
        TOptionsForm form;
        QVERIFY(form.FOptionsTab != &hostPage);
        QCOMPARE(form.FOptionsTab->HelpContext(), 19009);
        QVERIFY(form.GeneralTS->isAncestorOf(form.FOptionsTab));
    }
    QCOMPARE(OptionTab, &hostPage);
    // The global must not outlive hostPage, which lives on the stack.
    OptionTab = nullptr;
}

MORVANE_UI_TEST_MAIN(TestOptions)
#include "tst_options.moc"
