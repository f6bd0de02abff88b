/*
 * Builds the guest register window and runs its search, printing and picking. The window holds no
 * visitor data itself: navigator, grid, search and GetVisitor all work on the one visitor dataset
 * of ReceptionDM, which must exist before a form is made. Its current row is therefore the shared
 * state: a search moves it, the grid shows it, and GetVisitor reads the result from it. The
 * constructor lays out and connects the controls first and runs FormCreate last, which opens the
 * dataset if needed.
 */
#include "catalogues/ReceptionVisitorUnit.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "GridSorter.h"
#include "catalogues/ReceptionCatalogueShared.h"
#include "data/ReceptionDMUnit.h"
#include "snapin/ReceptionResourceString.h"
#include "TApplicationEvents.h"
#include "TDBGrid.h"
#include "TDBNavigator.h"
#include "UserRoles.h"
#include "snapin/ReceptionRegistration.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The order matters: SearchButtonClick gives Locate its values in this same order, first name,
// last name, personal code. FormCreate announces the same list to the dataset, so a field added
// here needs a value there too.
const QString kQuickSearchFields = QStringLiteral("firstname;lastname;personalcode");

// A leading "%" is dropped and a later one ends the text, so "%an" and "an%ic" both search "an".
QString withoutPercent(QString text)
{
    // Removes the whole leading run, so "%%an%ic" is "an%ic" after this loop and "an" after the
    // cut below. A text of percent signs alone ends up empty.
    while (text.startsWith(QLatin1Char('%')))
        text.remove(0, 1);
    const qsizetype at = text.indexOf(QLatin1Char('%'));
    if (at >= 0)
        text.truncate(at);
    return text;
}

} // namespace

TReceptionVisitorForm::TReceptionVisitorForm(QWidget *owner)
    : TReceptionCatalogueForm(owner, *ReceptionDM->ReceptionVisitorZQ)
{
    setObjectName(QStringLiteral("ReceptionVisitorForm"));
    setWindowTitle(QStringLiteral("Posetioci"));

    TDataSource *source = ReceptionDM->ReceptionVisitorDS;

    ReceptionVisitorDBN = new TDBNavigator(this);
    ReceptionVisitorDBN->setObjectName(QStringLiteral("ReceptionVisitorDBN"));
    ReceptionVisitorDBN->SetDataSource(source);
    // Deleting from the navigator is allowed only when CurrentUserMay accepts the user for the
    // Manager role.
    ReceptionVisitorDBN->SetButtonAllowed(nbDelete, CurrentUserMay(GlobalConsole.get(), TUserRole::Manager));

    // The label and edit pointers are taken by reference, so each call fills two of the form's
    // members. The edit is made before the label because setBuddy needs it.
    const auto makeEdit = [this](QLabel *&label, QLineEdit *&edit, const char *labelName, const char *editName,
                                 const QString &caption) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setFixedWidth(100);
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(edit);
    };
    makeEdit(Label1, FirstNameE, "Label1", "FirstNameE", QStringLiteral("Ime"));
    makeEdit(Label2, LastNameE, "Label2", "LastNameE", QStringLiteral("Prezime"));
    makeEdit(Label3, PersonalCodeE, "Label3", "PersonalCodeE", QStringLiteral("Lični broj"));

    SearchButton = new QPushButton(QStringLiteral("Pretraga"), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setDefault(true); // Enter in an edit runs the search

    ReceptionVisitorDBG = NewCatalogueGrid(this, QStringLiteral("ReceptionVisitorDBG"), source);
    static const struct {
        const char *field;
        int width;
    } columns[] = {
        {"firstname", 76},          {"lastname", 76},         {"organizationname", 92},
        {"address", 100},           {"zip", 48},              {"city", 48},
        {"personalcode", 80},       {"description", 100},     {"fax", 48},
        {"phone", 48},              {"email", 48},            {"birthdate", -1},
        {"birthcity", 72},          {"birthcountry", 76},     {"citizenship", 72},
        {"traveldocumenttype", 100}, {"traveldocumentnumber", 92}, {"traveldocumentdate", -1},
        {"approvedstaydate", -1},   {"rebatepercent", 56},
    };
    for (const auto &c : columns)
        ReceptionVisitorDBG->AddColumn(QString::fromLatin1(c.field), c.width);

    PrintButton = new QPushButton(QStringLiteral("Š&tampaj"), this);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    for (QPushButton *b : {PrintButton})
        b->setFixedSize(75, 25);


    // The search row: the navigator, a label over each edit, the button level with the edits.
    auto *search = new QGridLayout;
    search->setHorizontalSpacing(8);
    search->setVerticalSpacing(2);
    search->addWidget(ReceptionVisitorDBN, 1, 0, Qt::AlignBottom);
    search->setColumnMinimumWidth(1, 8);
    // Column 0 holds the navigator and column 1 is an 8 pixel gap. The three edits take columns 2
    // to 4, which leaves 5 for the button and 6 for the stretch that keeps the row to the left.
    int column = 2;
    for (auto [label, edit] : {std::pair{Label1, FirstNameE}, {Label2, LastNameE}, {Label3, PersonalCodeE}}) {
        search->addWidget(label, 0, column);
        search->addWidget(edit, 1, column);
        ++column;
    }
    search->addWidget(SearchButton, 1, column);
    search->setColumnStretch(column + 1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(PrintButton);
    // The stretch keeps printing on the left and pushes OK and Close, which the base class
    // provides, to the right edge.
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(search);
    layout->addWidget(ReceptionVisitorDBG, 1);
    layout->addLayout(bottom);
    resize(1016, 366);
    // Must follow resize, as rect() gives the size to centre. On an available area of 1920 by 1040
    // at the origin the centre is (959, 519), the form's own is (507, 182), so it moves to (452,
    // 337).
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // Each call continues from the widget the previous one ended with; out of sequence the chain
    // would break.
    setTabOrder(ReceptionVisitorDBN, FirstNameE);
    setTabOrder(FirstNameE, LastNameE);
    setTabOrder(LastNameE, PersonalCodeE);
    setTabOrder(PersonalCodeE, SearchButton);
    setTabOrder(SearchButton, ReceptionVisitorDBG);
    setTabOrder(ReceptionVisitorDBG, PrintButton);
    setTabOrder(PrintButton, OKButton);
    setTabOrder(OKButton, CloseButton);
    ReceptionVisitorDBG->setFocus(); // the active control once the form shows

    GuardedConnect(SearchButton, &QPushButton::clicked, this, &TReceptionVisitorForm::SearchButtonClick);
    GuardedConnect(PrintButton, &QPushButton::clicked, this, &TReceptionVisitorForm::PrintButtonClick);
    SetCatalogueGrid(ReceptionVisitorDBG);
    ReceptionVisitorDBG->OnDblClick = Guarded([this] { ReceptionVisitorDBGDblClick(); });
    // Last, because FormCreate hands the finished grid to the sorter.
    Guard([this] { FormCreate(); });
}

void TReceptionVisitorForm::FormCreate()
{
    FSelected = false;
    // The quick search's fields, folded as the register is read rather than by the first search.
    ReceptionDM->ReceptionVisitorZQ->SetSearchedFields(kQuickSearchFields);
    // An open dataset keeps its current row, so a picker opens on the visitor shown last time.
    if (!ReceptionDM->ReceptionVisitorZQ->Active())
        ReceptionDM->ReceptionVisitorZQ->Open();
    GridSorter.AddGrid(ReceptionVisitorDBG);
}

// A double click accepts the row as OK does, but only in a picker; in the plain catalogue it does
// nothing.
void TReceptionVisitorForm::ReceptionVisitorDBGDblClick()
{
    if (PickerMode())
        OKButtonClick();
}

void TReceptionVisitorForm::PrintButtonClick()
{
    PrintGridSequence(ReceptionVisitorDBG, QString::fromUtf8(_VISITOR_TITLE));
}

void TReceptionVisitorForm::SearchButtonClick()
{
    TDataSet &visitors = *ReceptionDM->ReceptionVisitorZQ;
    // Declared outside the block so that the message can wait until the block has ended, when the
    // normal cursor and the live grid are back.
    bool found = true;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        visitors.DisableControls();
        // A failing locate still gives back the cursor and the grid.
        const auto restore = qScopeGuard([&] {
            visitors.EnableControls();
            QGuiApplication::restoreOverrideCursor();
        });

        visitors.CheckBrowseMode(); // a row still being typed is stored first, or refused here
        // Read after the pending row is settled and before First moves away, so a failed search
        // can return here.
        const int shown = visitors.RecNo();
        visitors.First();
        const QString first = FirstNameE->text();
        const QString last = LastNameE->text();
        const QString code = PersonalCodeE->text();
        // With all three edits empty the search just goes to the first row, where First has
        // already put it. The scope guard still runs on this return.
        if (first.isEmpty() && last.isEmpty() && code.isEmpty())
            return;
        // For "Ana", an empty last name and "%12" the values are "Ana", "" and "12".
        found = visitors.Locate(kQuickSearchFields,
                                {withoutPercent(first), withoutPercent(last), withoutPercent(code)},
                                loCaseInsensitive | loPartialKey);
        // Nobody matches: the grid stays on the visitor it showed, so Enter in the picker
        // takes the guest the clerk saw, not whoever happens to come first.
        if (!found && shown > 0)
            visitors.SetRecNo(shown);
    }
    if (!found)
        MessageDlg(QString::fromUtf8(_VISITOR_NOT_FOUND), mtInformation, mbOK);
}

// The lambda is the only place that writes the two arguments, so they change only if Pick runs it.
bool GetVisitor(qint32 &visitorKey, QString &visitorName)
{
    const TReceptionDM &dm = *ReceptionDM;
    return TReceptionCatalogueForm::Pick(new TReceptionVisitorForm, [&] {
        // These fields belong to the data module's dataset, not to the form, so they give the row
        // the user left current in the grid.
        visitorKey = dm.ReceptionVisitorZQreceptionvisitorid->AsInteger();
        visitorName = dm.ReceptionVisitorZQfirstname->AsString() + QLatin1Char(' ') + dm.ReceptionVisitorZQlastname->AsString();
    });
}
