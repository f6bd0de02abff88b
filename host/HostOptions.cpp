/*
 * Builds the options dialog and stores what the user accepts in it. The constructor fills the
 * database page from HostConfig and adds a page for each snap-in that hands over a frame,
 * recording it in m_tabs. OK checks the host's address first, then the snap-in pages, and starts
 * storing once the last check has passed. Closing or destroying the dialog runs releaseTabs(),
 * which gives the recorded frames back to their snap-ins. m_storedUrl, taken at the start, tells
 * OK whether the address was changed.
 */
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

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>


THostTlsRows AddTlsRows(QFormLayout *form, QWidget *parent, const HostConfig::TUrlTls &values)
{
    auto *mode = new QComboBox(parent);
    mode->setObjectName(QStringLiteral("SslModeCB"));
    // Each item shows its caption and carries the mode's spelling in the address as data; OK reads
    // the data, not the caption.
    for (const auto &[caption, name] : {std::pair{_HOST_OPTIONS_TLS_OFF, ""}, {_HOST_OPTIONS_TLS_REQUIRED, "required"},
                                        {_HOST_OPTIONS_TLS_VERIFY_CA, "verify-ca"}, {_HOST_OPTIONS_TLS_VERIFY_FULL, "verify-full"}})
        mode->addItem(txt(caption), QString::fromLatin1(name));
    form->addRow(txt(_HOST_OPTIONS_TLS), mode);
    const auto pathEdit = [&](const char *name, const char *caption, const QString &value) {
        auto *edit = new QLineEdit(value, parent);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(QStringLiteral("/etc/morvane/…"));
        form->addRow(txt(caption), edit);
        return edit;
    };
    const THostTlsRows rows{mode, pathEdit("SslCaE", _HOST_OPTIONS_TLS_CA, values.ca),
                            pathEdit("SslCertE", _HOST_OPTIONS_TLS_CERT, values.cert),
                            pathEdit("SslKeyE", _HOST_OPTIONS_TLS_KEY, values.key)};
    // A mode the list does not know stays as it was written, so that OK refuses it by name.
    if (mode->findData(values.mode) < 0)
        mode->addItem(values.mode, values.mode);
    mode->setCurrentIndex(mode->findData(values.mode));
    return rows;
}

// The stored address goes through SplitTls and JoinTls, as the fields do on OK, so both sides of
// the later comparison are spelled by JoinTls and an untouched address is not taken for a change.
THostOptionsForm::THostOptionsForm(const QList<std::shared_ptr<ISnapin>> &snapins, QWidget *parent, IConsole *console)
    : QDialog(parent), m_console(console), m_storedUrl(HostConfig::JoinTls(HostConfig::SplitTls(HostConfig::ConfiguredUrl())))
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
    const HostConfig::TUrlTls configured = HostConfig::SplitTls(HostConfig::ConfiguredUrl());
    DatabaseUrlE = new QLineEdit(configured.base, DatabaseTS);
    DatabaseUrlE->setObjectName(QStringLiteral("DatabaseUrlE"));
    DatabaseUrlE->setPlaceholderText(HostConfig::DefaultDatabaseUrl());
    DatabaseUrlE->setReadOnly(!CurrentUserMay(m_console, TUserRole::Administrator));
    page->addRow(txt(_HOST_OPTIONS_URL), DatabaseUrlE);
    auto *note = new QLabel(txt(_HOST_OPTIONS_URL_NOTE), DatabaseTS);
    note->setWordWrap(true);
    page->addRow(note);
    const THostTlsRows tlsRows = AddTlsRows(page, DatabaseTS, configured);
    SslModeCB = tlsRows.mode;
    SslCaE = tlsRows.ca;
    SslCertE = tlsRows.cert;
    SslKeyE = tlsRows.key;
    for (QWidget *w : {static_cast<QWidget *>(SslModeCB), static_cast<QWidget *>(SslCaE), static_cast<QWidget *>(SslCertE), static_cast<QWidget *>(SslKeyE)})
        w->setEnabled(CurrentUserMay(m_console, TUserRole::Administrator));
    DatabaseTimeoutE = new QSpinBox(DatabaseTS);
    DatabaseTimeoutE->setObjectName(QStringLiteral("DatabaseTimeoutE"));
    // setValue clamps to this range: a configured 5000 would show as 3600, and an administrator's
    // OK would then store 3600.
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
                    // Recorded before the tab is added: if GetTabCaption throws, releaseTabs()
                    // still hands the frame back, and removeTab with index -1 does nothing.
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
    resize(560, 460);
}

THostOptionsForm::~THostOptionsForm()
{
    releaseTabs();
}

// Runs in two halves: checks that may return with the dialog still open, then the stores. Keep a
// new check above the first SetConfigured call, or a refused page would leave the settings half
// stored.
void THostOptionsForm::OKButtonClick()
{
    const QString base = DatabaseUrlE->text().trimmed();
    const HostConfig::TUrlTls tls{base, SslModeCB->currentData().toString(), SslCaE->text(), SslCertE->text(), SslKeyE->text()};
    // A path of blanks does not count as a setting, so it raises no complaint about an address
    // that is not a server's.
    const bool tlsSet = !tls.mode.isEmpty() || !tls.ca.trimmed().isEmpty() || !tls.cert.trimmed().isEmpty() || !tls.key.trimmed().isEmpty();
    const bool server = base.startsWith(QLatin1String("mysql://"), Qt::CaseInsensitive)
        || base.startsWith(QLatin1String("mariadb://"), Qt::CaseInsensitive);
    const QString url = HostConfig::JoinTls(tls);
    // The role is looked up afresh here, not remembered from the constructor that locked the
    // fields. The page is brought forward first, so that a refusal appears beside the address.
    if (url != m_storedUrl && !CurrentUserMay(m_console, TUserRole::Administrator)) {
        PageControl->setCurrentWidget(DatabaseTS);
        RequireRole(m_console, TUserRole::Administrator);
    }
    QString problem = HostConfig::UrlProblem(url);
    if (problem.isEmpty() && tlsSet && !server)
        problem = txt(_HOST_OPTIONS_TLS_NOT_SERVER);
    if (!problem.isEmpty()) {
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
    // Stored whether or not it was changed; for other users the box is read-only and the setting
    // is left alone.
    if (CurrentUserMay(m_console, TUserRole::Administrator))
        HostConfig::SetConfiguredStatementTimeout(DatabaseTimeoutE->value());
    for (const Tab &t : std::as_const(m_tabs))
        t.tab->Update();
    accept();
}

// In QDialog accept(), reject() and closing the window come through here, so the frames go back
// while the dialog still exists. The destructor's own call covers a dialog destroyed without being
// closed, and otherwise finds m_tabs empty.
void THostOptionsForm::done(int result)
{
    releaseTabs();
    QDialog::done(result);
}

void THostOptionsForm::releaseTabs()
{
    // The frames are the snap-ins': take them off the tabs before the snap-ins free them.
    for (const Tab &t : std::as_const(m_tabs)) {
        // removeTab leaves the page widget alive with a parent inside the tab widget, so
        // setParent(nullptr) is what keeps the dialog from deleting a frame its snap-in owns.
        // hide() comes first because a widget without a parent is a window of its own.
        PageControl->removeTab(PageControl->indexOf(t.frame));
        t.frame->hide();
        t.frame->setParent(nullptr);
        Guard([&] { t.tab->DestroyFrame(); });
    }
    m_tabs.clear();
}
