#pragma once
// The host's options dialog: its own page (the database the program opens) and one page per
// snap-in that offers IOptionsTab. OK stores only when every page accepts its values; however
// the dialog closes, every snap-in page is handed back to its snap-in.

#include "HostConfig.h"
#include "MSnapins.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The rows of a MariaDB address's TLS settings (the mode, the CA, the desk's certificate and
// key) added to form, showing values; a mode the list does not know stays as it was written.
struct THostTlsRows {
    QComboBox *mode;
    QLineEdit *ca;
    QLineEdit *cert;
    QLineEdit *key;
};
THostTlsRows AddTlsRows(QFormLayout *form, QWidget *parent, const HostConfig::TUrlTls &values);

class THostOptionsForm : public QDialog {
    Q_OBJECT
public:
    // The database address can be changed only by an administrator of console's Security module.
    explicit THostOptionsForm(const QList<std::shared_ptr<ISnapin>> &snapins, QWidget *parent = nullptr,
                              IConsole *console = nullptr);
    ~THostOptionsForm() override;

    QTabWidget *PageControl;
    QWidget *DatabaseTS;
    QLineEdit *DatabaseUrlE;
    QSpinBox *DatabaseTimeoutE;
    // The TLS settings of a MariaDB address, kept in its URL as ssl options.
    QComboBox *SslModeCB;
    QLineEdit *SslCaE;
    QLineEdit *SslCertE;
    QLineEdit *SslKeyE;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    void OKButtonClick();
    void done(int result) override;

private:
    struct Tab {
        std::shared_ptr<IOptionsTab> tab;
        QWidget *frame;
    };
    void releaseTabs();
    QList<Tab> m_tabs;
    IConsole *m_console;
    QString m_storedUrl;
};
