#pragma once
// The Print wizard module: prints the console's active grid under a title, with a preview,
// the printer's own dialog, and export to PDF and CSV. It prints what the grid shows: its
// visible columns with their titles and every row's display text; a column the grid paints
// itself (a picture) has no text and is left out. Preview, printer and PDF lay the pages out
// alike: A4, turned to landscape when the table is wider than a portrait page, every page
// headed by the title, the list's filter or search, the date and the user, and numbered
// "Strana N od M" at its foot.

#include "MInterfaces.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPageLayout>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class TDBGrid;

struct TGridTable {
    QString title;
    QString note;      // the list's filter or search; may be empty
    QString printedBy; // the user
    QDateTime printedAt;
    QStringList headers;
    QList<QStringList> rows;
};

TGridTable GridTable(TDBGrid *grid, const QString &title);
// The page of every output of the table.
QPageLayout GridPageLayout(const TGridTable &table);
// Semicolon-separated (a decimal comma stays in its cell), quoted where needed, UTF-8 with a
// byte order mark so spreadsheet programs read "Šobić" right.
QByteArray GridTableCsv(const TGridTable &table);
// Both throw EMError naming the file when it cannot be written.
void WriteGridPdf(const TGridTable &table, const QString &fileName);
void WriteGridCsv(const TGridTable &table, const QString &fileName);
void PrintGridTable(const TGridTable &table, QPrinter &printer);

// Where a file dialog of the host starts: the data folder's exports/ (made, private to the
// user), else the user's documents, else home; never the working directory.
QString ExportFolder();

class THostPrintWizard : public TInterfacedObject {
public:
    // currentUser names the user on the printouts.
    explicit THostPrintWizard(std::function<QString()> currentUser = {}) : m_currentUser(std::move(currentUser)) {}
    // parameter: "title:" followed by the title. False when there is no grid to print.
    bool Run(TDBGrid *grid, const QString &parameter);

protected:
    bool Implements(const QUuid &) const override { return false; }

private:
    std::function<QString()> m_currentUser;
};

class TPrintWizardForm : public QDialog {
    Q_OBJECT
public:
    TPrintWizardForm(TDBGrid *grid, const QString &title, QWidget *parent = nullptr, const QString &user = {});

    QLineEdit *TitleE;
    QLineEdit *FileE;
    QPushButton *BrowseButton;
    QLabel *RowsLabel;
    QPushButton *PreviewButton;
    QPushButton *PrintButton;
    QPushButton *PdfButton;
    QPushButton *CsvButton;
    QPushButton *CloseButton;

    void PreviewButtonClick();
    void PrintButtonClick();
    void PdfButtonClick();
    void CsvButtonClick();
    void BrowseButtonClick();

private:
    TGridTable table() const;
    // The file to write with the given suffix: the typed one, else one picked in a file dialog.
    QString targetFile(const QString &suffix);
    void exportTo(const QString &suffix, void (*write)(const TGridTable &, const QString &));

    TDBGrid *m_grid;
    QString m_user;
};
