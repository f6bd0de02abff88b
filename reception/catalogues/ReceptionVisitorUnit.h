#pragma once
// The guest register: the visitors grid with a record navigator, a quick search by first name,
// last name and personal code, and printing. GetVisitor shows the same form as the visitor
// picker of the document editor.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TApplicationEvents;
class TDBGrid;
class TDBNavigator;
class TMessage;

class TReceptionVisitorForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceptionVisitorForm(QWidget *owner = nullptr);
    ~TReceptionVisitorForm() override;

    TDBNavigator *ReceptionVisitorDBN;
    QLabel *Label1;
    QLineEdit *FirstNameE;
    QLabel *Label2;
    QLineEdit *LastNameE;
    QLabel *Label3;
    QLineEdit *PersonalCodeE;
    QPushButton *SearchButton;
    TDBGrid *ReceptionVisitorDBG;
    QPushButton *PrintButton;
    QPushButton *OKButton;
    QPushButton *CloseButton;
    TApplicationEvents *ApplicationEvents;

    void FormCreate();
    void FormClose();
    void OKButtonClick();
    void CloseButtonClick();
    void ReceptionVisitorDBGDblClick();
    void PrintButtonClick();
    void SearchButtonClick();
    void ApplicationEventsMessage(TMessage &msg, bool &handled);

    // Every close (the buttons, Esc, the close box) passes here and runs FormClose first.
    void done(int result) override;

private:
    friend bool GetVisitor(qint32 &visitorKey, QString &visitorName);
    bool FSelected = false;
};

// Shows the visitors as a picker. True, with the key and "first last" of the accepted visitor;
// false, with both arguments untouched, when the user cancels.
bool GetVisitor(qint32 &visitorKey, QString &visitorName);
