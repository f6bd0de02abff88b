#include "HostOptions.h"

#include "CommonStrings.h"
#include "CommonUiStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostConfig.h"
#include "HostStrings.h"
#include "MLog.h"
#include "UserRoles.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>


THostOptionsForm::THostOptionsForm(const QList<std::shared_ptr<ISnapin>> &snapins, QWidget *parent, IConsole *console)
    : QDialog(parent), m_console(console), m_storedUrl(HostConfig::ConfiguredUrl())
{
    setObjectName(QStringLiteral("HostOptionsForm"));
    setWindowTitle(QStringLiteral("Opcije"));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    DatabaseTS = new QWidget;
    DatabaseTS->setObjectName(QStringLiteral("DatabaseTS"));
    auto *page = new QFormLayout(DatabaseTS);
    DatabaseUrlE = new QLineEdit(HostConfig::ConfiguredUrl(), DatabaseTS);
    DatabaseUrlE->setObjectName(QStringLiteral("DatabaseUrlE"));
    DatabaseUrlE->setPlaceholderText(HostConfig::DefaultDatabaseUrl());
    DatabaseUrlE->setReadOnly(!CurrentUserMay(m_console, TUserRole::Administrator));
    page->addRow(txt(_HOST_OPTIONS_URL), DatabaseUrlE);
    auto *note = new QLabel(txt(_HOST_OPTIONS_URL_NOTE), DatabaseTS);
    note->setWordWrap(true);
    page->addRow(note);
    DatabaseTimeoutE = new QSpinBox(DatabaseTS);
    DatabaseTimeoutE->setObjectName(QStringLiteral("DatabaseTimeoutE"));
    DatabaseTimeoutE->setRange(1, 3600);
    DatabaseTimeoutE->setValue(HostConfig::ConfiguredStatementTimeout());
    DatabaseTimeoutE->setReadOnly(!CurrentUserMay(m_console, TUserRole::Administrator));
    page->addRow(txt(_HOST_OPTIONS_TIMEOUT), DatabaseTimeoutE);
    auto *timeoutNote = new QLabel(txt(_HOST_OPTIONS_TIMEOUT_NOTE), DatabaseTS);
    timeoutNote->setWordWrap(true);
    page->addRow(timeoutNote);
    auto *folder = new QLabel(txt(_HOST_OPTIONS_DATA_FOLDER).arg(HostConfig::DataFolder()), DatabaseTS);
    folder->setWordWrap(true);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    page->addRow(folder);
    PageControl->addTab(DatabaseTS, txt(_HOST_OPTIONS_DATABASE_TAB));

    for (const auto &snapin : snapins)
        if (auto tab = Supports<IOptionsTab>(snapin))
            Guard([&] {
                if (QWidget *frame = tab->CreateFrame()) {
                    m_tabs << Tab{tab, frame};
                    PageControl->addTab(frame, tab->GetTabCaption());
                }
            });

    auto *buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(txt(_CMN_UI_OK), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(txt(_CMN_CAPTION_CANCEL), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(buttons);
    GuardedConnect(OKButton, &QPushButton::clicked, this, &THostOptionsForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 380);
}

THostOptionsForm::~THostOptionsForm()
{
    releaseTabs();
}

void THostOptionsForm::OKButtonClick()
{
    const QString url = DatabaseUrlE->text().trimmed();
    if (url != m_storedUrl && !CurrentUserMay(m_console, TUserRole::Administrator)) {
        PageControl->setCurrentWidget(DatabaseTS);
        RequireRole(m_console, TUserRole::Administrator);
    }
    if (const QString problem = HostConfig::UrlProblem(url); !problem.isEmpty()) {
        PageControl->setCurrentWidget(DatabaseTS);
        MessageDlg(problem, mtWarning, mbOK);
        return;
    }
    for (const Tab &t : std::as_const(m_tabs))
        if (!t.tab->CheckValues()) {
            PageControl->setCurrentWidget(t.frame);
            return;
        }
    if (url != m_storedUrl) {
        HostConfig::SetConfiguredUrl(url);
        qCInfo(lcHost).noquote() << "database address changed to" << (url.isEmpty() ? HostConfig::DefaultDatabaseUrl() : url);
    }
    if (CurrentUserMay(m_console, TUserRole::Administrator))
        HostConfig::SetConfiguredStatementTimeout(DatabaseTimeoutE->value());
    for (const Tab &t : std::as_const(m_tabs))
        t.tab->Update();
    accept();
}

void THostOptionsForm::done(int result)
{
    releaseTabs();
    QDialog::done(result);
}

void THostOptionsForm::releaseTabs()
{
    // The frames are the snap-ins': take them off the tabs before the snap-ins free them.
    for (const Tab &t : std::as_const(m_tabs)) {
        PageControl->removeTab(PageControl->indexOf(t.frame));
        t.frame->hide();
        t.frame->setParent(nullptr);
        Guard([&] { t.tab->DestroyFrame(); });
    }
    m_tabs.clear();
}
