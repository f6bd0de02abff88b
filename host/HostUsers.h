#pragma once
// "Korisnici": an administrator adds users, changes their names and roles, gives them a new
// password, and disables or enables them. Every change goes through the Security module,
// which refuses anyone but an administrator and keeps one enabled administrator.

#include "HostSecurity.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class THostUsersForm : public QDialog {
    Q_OBJECT
public:
    explicit THostUsersForm(THostSecurityModule &security, QWidget *parent = nullptr);

    QTableWidget *UsersGrid; // login, first name, last name, role, state
    QPushButton *AddButton;
    QPushButton *EditButton;
    QPushButton *PasswordButton;
    QPushButton *ActiveButton; // "Onemogući" or "Omogući", after the current user
    QPushButton *CloseButton;

    void AddButtonClick();
    void EditButtonClick();
    void PasswordButtonClick();
    void ActiveButtonClick();
    // Reads the users again, keeping the current row on userId when it is there.
    void Refresh(qint32 userId = 0);
    // The user of the current row, or null.
    const THostUser *CurrentUser() const;

private:
    void updateButtons();

    THostSecurityModule &m_security;
    QList<THostUser> m_users;
};
