/*
 * Builds a modal-style dialog around one options page and moves settings through it: the
 * constructor ends by loading the page, OK saves and then accepts, Cancel only rejects. Because
 * closing deletes the dialog, it must be created with new and not touched afterwards.
 */
#include "options/ReceptionOptionsUnit.h"

#include "ErrorHandler.h"
#include "Fonts.h"
#include "options/ReceptionOptionsTabUnit.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TOptionsForm *OptionsForm = nullptr;

TOptionsForm::TOptionsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Opcije"));
    setAttribute(Qt::WA_DeleteOnClose); // OK, Cancel, Esc and the close box all free the dialog
    applyFormFont(this);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    GeneralTS = new QWidget;
    GeneralTS->setObjectName(QStringLiteral("GeneralTS"));
    // GeneralTS was made without a parent; the tab widget takes ownership here, so it is freed
    // with the dialog.
    PageControl->addTab(GeneralTS, QStringLiteral("Opšte"));
    FOptionsTab = new TReceptionOptionsTabFrame(GeneralTS);
    FOptionsTab->setObjectName(QStringLiteral("FOptionsTab"));
    auto *tabLayout = new QVBoxLayout(GeneralTS);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(FOptionsTab);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(41);
    OKButton = new QPushButton(QStringLiteral("&U redu"), BottomPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Otkaži"), BottomPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton *b : {OKButton, CancelButton})
        b->setFixedSize(75, 25);
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(0, 8, 8, 8);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    // The layout adds its own spacing between the buttons, so only the remainder of 9 pixels is
    // inserted: with a spacing of 6, 3 more.
    buttons->addSpacing(9 - buttons->spacing());
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl);
    layout->addWidget(BottomPanel);
    resize(342 + 8, 224 + 4);

    GuardedConnect(OKButton, &QPushButton::clicked, this, &TOptionsForm::OKButtonClick);
    GuardedConnect(CancelButton, &QPushButton::clicked, this, &TOptionsForm::CancelButtonClick);
    // Comes last because FormCreate reaches through FOptionsTab, which must already exist.
    Guard([this] { FormCreate(); });
}

void TOptionsForm::FormCreate()
{
    FOptionsTab->OptionsToControls();
}

void TOptionsForm::OKButtonClick()
{
    // Saving precedes accept, so an exception from it skips the accept and leaves the dialog open.
    FOptionsTab->ControlsToOptions();
    accept();
}

void TOptionsForm::CancelButtonClick()
{
    reject();
}
