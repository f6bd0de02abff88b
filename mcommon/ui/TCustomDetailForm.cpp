/*
 * Builds the page control and button row, and brings the ways of closing together in done(). A
 * button click triggers its action, whose default handler calls accept() or reject(), and both end
 * in done(); the close box gets there through QDialog::closeEvent() and reject(). There
 * FormCloseQuery decides, and m_closing marks the stretch after its consent, while QDialog
 * finishes the close.
 */
#include "TCustomDetailForm.h"

#include "CommonUiStrings.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "TActionList.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TCustomDetailForm::TCustomDetailForm(QWidget *parent) : QDialog(parent)
{
    applyFormFont(this);
    ActionList = new TActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    CustomOK = &ActionList->Add(QStringLiteral("CustomOK"), QString::fromUtf8(_CMN_UI_OK));
    CustomCancel = &ActionList->Add(QStringLiteral("CustomCancel"), QString::fromUtf8(_CMN_UI_CANCEL));
    CustomApply = &ActionList->Add(QStringLiteral("CustomApply"), QString::fromUtf8(_CMN_UI_APPLY));
    CustomOK->OnExecute = [this] { accept(); };
    CustomCancel->OnExecute = [this] { reject(); };

    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    GeneralTS = new QWidget(PageControl);
    GeneralTS->setObjectName(QStringLiteral("GeneralTS"));
    PageControl->addTab(GeneralTS, QString::fromUtf8(_CMN_UI_GENERAL_TAB));
    layout->addWidget(PageControl, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first and takes the spare width, which pushes the buttons to the far end
    // of the row.
    buttons->addStretch(1);
    OKButton = new QPushButton(BottomPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(BottomPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ApplyButton = new QPushButton(BottomPanel);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    for (QPushButton *b : {OKButton, CancelButton, ApplyButton})
        buttons->addWidget(b);
    layout->addWidget(BottomPanel);

    BindButton(OKButton, CustomOK);
    BindButton(CancelButton, CustomCancel);
    BindButton(ApplyButton, CustomApply);
}

void TCustomDetailForm::done(int result)
{
    // A nested call while the dialog is already closing, for instance from a slot on finished(),
    // goes straight through without another question.
    if (m_closing) {
        QDialog::done(result);
        return;
    }
    bool canClose = true;
    // Stays false when FormCloseQuery throws, because the lambda is left before the assignment.
    // canClose alone would not do: it may still be true then, and the dialog would close.
    bool asked = false;
    Guard([&] {
        FormCloseQuery(canClose);
        asked = true;
    });
    if (!asked || !canClose)
        return;
    // QDialog::done() may send a close event of its own; that one is not a second question.
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TCustomDetailForm::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Rejects through done(), which asks; a refusal leaves the dialog shown and the event ignored.
    QDialog::closeEvent(event);
}

void TCustomDetailForm::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Esc handling calls reject() directly, passing by CustomCancel's handler and
    // its enabled state. With the action disabled, Esc is still consumed but closes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (CustomCancel->isEnabled())
            CustomCancel->trigger();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
