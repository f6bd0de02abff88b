#pragma once
// The guest register: the visitors grid with a record navigator, a quick search by first name,
// last name and personal code, and printing. GetVisitor shows the same form as the visitor
// picker of the document editor.

#include "catalogues/ReceptionCatalogueShared.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDBNavigator;

class TReceptionVisitorForm : public TReceptionCatalogueForm {
    Q_OBJECT
public:
    explicit TReceptionVisitorForm(QWidget *owner = nullptr);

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

    void FormCreate();
    void ReceptionVisitorDBGDblClick();
    void PrintButtonClick();
    void SearchButtonClick();
};

// Shows the visitors as a picker. True, with the key and "first last" of the accepted visitor;
// false, with both arguments untouched, when the user cancels.
bool GetVisitor(qint32 &visitorKey, QString &visitorName);
