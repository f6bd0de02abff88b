/*
 * Shows the users in a grid and lets an administrator add, edit, enable or disable them and reset
 * their passwords. Refresh copies the list from the Security module into m_users and draws one
 * grid row for each entry, so a row number is also an index into m_users. A button handler takes
 * the current user, calls the module directly or from a form's callback, and reads the list again
 * where the change is visible. The handlers catch nothing themselves: a refusal thrown by the
 * module leaves the shown list as it was.
 */
#include "HostUsers.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostStrings.h"
#include "UserRoles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The module is kept by reference and must outlive the form. Refresh comes last because it uses
// the grid and the buttons; if reading the users throws, the form is not constructed.
THostUsersForm::THostUsersForm(THostSecurityModule &security, QWidget *parent) : QDialog(parent), m_security(security)
{
    setObjectName(QStringLiteral("UsersForm"));
    setWindowTitle(txt(_HOST_USERS_TITLE));
    applyFormFont(this);
    auto *layout = new QHBoxLayout(this);
    UsersGrid = new QTableWidget(this);
    UsersGrid->setObjectName(QStringLiteral("UsersGrid"));
    UsersGrid->setAccessibleName(txt(_HOST_USERS_TITLE));
    const QStringList titles = txt(_HOST_USER_COLUMNS).split(QLatin1Char(';'));
    UsersGrid->setColumnCount(int(titles.size()));
    UsersGrid->setHorizontalHeaderLabels(titles);
    UsersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    UsersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UsersGrid->verticalHeader()->hide();
    UsersGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(UsersGrid, 1);

    auto *buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    // The reference captures are fine because the lambda runs only inside the constructor.
    // Auto-default is switched off so that Enter does not press one of these buttons; CloseButton
    // keeps it.
    const auto button = [&](const char *name, const char *caption, void (THostUsersForm::*click)()) {
        auto *b = new QPushButton(txt(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        GuardedConnect(b, &QPushButton::clicked, this, click);
        return b;
    };
    AddButton = button("AddButton", _HOST_USER_ADD, &THostUsersForm::AddButtonClick);
    EditButton = button("EditButton", _HOST_USER_EDIT, &THostUsersForm::EditButtonClick);
    PasswordButton = button("PasswordButton", _HOST_USER_RESET, &THostUsersForm::PasswordButtonClick);
    ActiveButton = button("ActiveButton", _HOST_USER_DISABLE, &THostUsersForm::ActiveButtonClick);
    buttons->addStretch(1);
    CloseButton = new QPushButton(txt(_HOST_CLOSE), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CloseButton);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    GuardedConnect(UsersGrid, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    // The signal's row and column are dropped; the handler works on the current row, which the
    // double click has already set.
    GuardedConnect(UsersGrid, &QTableWidget::cellDoubleClicked, this, &THostUsersForm::EditButtonClick);
    resize(620, 320);
    Refresh();
}

// The pointer leads into m_users and is good only until the next Refresh. The grid must stay
// unsorted, or row numbers would no longer match the list.
const THostUser *THostUsersForm::CurrentUser() const
{
    const int row = UsersGrid->currentRow();
    return row >= 0 && row < m_users.size() ? &m_users[row] : nullptr;
}

void THostUsersForm::Refresh(qint32 userId)
{
    // Read before the grid is touched, so an exception leaves both the old list and the old rows
    // in place.
    m_users = m_security.Users();
    UsersGrid->setRowCount(int(m_users.size()));
    int current = 0;
    for (int row = 0; row < m_users.size(); ++row) {
        const THostUser &u = m_users[row];
        const QStringList cells{u.UserName, u.FirstName, u.LastName, RoleCaption(u.Role),
                                txt(u.Active ? _HOST_USER_ACTIVE : _HOST_USER_INACTIVE)};
        for (int column = 0; column < cells.size(); ++column)
            UsersGrid->setItem(row, column, new QTableWidgetItem(cells[column]));
        if (u.UserID == userId)
            current = row;
    }
    // With no match, as with the default 0 when no user has that id, the first row becomes
    // current.
    if (!m_users.isEmpty())
        UsersGrid->setCurrentCell(current, 0);
    // Needed even after setCurrentCell, which signals nothing when the cell stays the same: after
    // disabling the user in row 2 the caption must still change to "Omogući".
    updateButtons();
}

void THostUsersForm::updateButtons()
{
    const THostUser *u = CurrentUser();
    EditButton->setEnabled(u);
    PasswordButton->setEnabled(u);
    ActiveButton->setEnabled(u);
    ActiveButton->setText(txt(u && !u->Active ? _HOST_USER_ENABLE : _HOST_USER_DISABLE));
}

void THostUsersForm::AddButtonClick()
{
    auto *form = new TFirstUserForm(this, TFirstUserForm::TMode::Add);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QString added;
    // The local is captured by reference, which works because ShowModal returns only after the
    // form is done. If AddUser throws, added stays empty and the form stays open.
    form->OnCreate = [this, &added](TFirstUserForm &f) {
        m_security.AddUser(f.UserNameE->text(), f.FirstNameE->text(), f.LastNameE->text(), f.PasswordE->text(), f.Role());
        added = f.UserNameE->text().trimmed();
    };
    if (ShowModal(form) != mrOk)
        return;
    Refresh();
    // AddUser returns no id, so the new row is found by its trimmed name: " ana " is looked up as
    // "ana".
    for (int row = 0; row < m_users.size(); ++row)
        if (m_users[row].UserName == added)
            UsersGrid->setCurrentCell(row, 0);
}

void THostUsersForm::EditButtonClick()
{
    const THostUser *current = CurrentUser();
    if (!current)
        return;
    // A copy, because the modal form runs an event loop and a Refresh would replace the list under
    // the pointer.
    const THostUser u = *current;
    auto *form = new TFirstUserForm(this, TFirstUserForm::TMode::Change);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->UserNameE->setText(u.UserName);
    form->FirstNameE->setText(u.FirstName);
    form->LastNameE->setText(u.LastName);
    form->RoleCB->setCurrentIndex(form->RoleCB->findData(int(u.Role)));
    // Only names and role are passed on; the user name is shown but not changed. PasswordE is null
    // in this mode and must not be used here.
    form->OnCreate = [this, id = u.UserID](TFirstUserForm &f) {
        m_security.UpdateUser(id, f.FirstNameE->text(), f.LastNameE->text(), f.Role());
    };
    if (ShowModal(form) == mrOk)
        Refresh(u.UserID);
}

void THostUsersForm::PasswordButtonClick()
{
    const THostUser *current = CurrentUser();
    if (!current)
        return;
    const THostUser u = *current;
    // False leaves out the old password, which an administrator resetting another user's does not
    // know.
    auto *form = new TPasswordForm(false, txt(_HOST_RESET_TITLE).arg(u.UserName), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OnAccept = [this, id = u.UserID](TPasswordForm &f) { m_security.ResetPassword(id, f.PasswordE->text()); };
    if (ShowModal(form) == mrOk)
        MessageDlg(txt(_HOST_PASSWORD_CHANGED), mtInformation, mbOK);
}

void THostUsersForm::ActiveButtonClick()
{
    const THostUser *current = CurrentUser();
    if (!current)
        return;
    const THostUser u = *current;
    // A refusal, as for the last enabled administrator, throws here and skips the Refresh.
    m_security.SetUserActive(u.UserID, !u.Active);
    Refresh(u.UserID);
}
