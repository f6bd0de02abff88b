#pragma once
// The Print wizard module: prints the console's active grid under a title, with a preview,
// the printer's own dialog, and export to PDF and CSV. It prints what the grid shows: its
// visible columns with their titles and every row's display text.

#include "MInterfaces.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class TDBGrid;

struct TGridTable {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

TGridTable GridTable(TDBGrid *grid, const QString &title);
QString GridTableHtml(const TGridTable &table);
// Semicolon-separated (a decimal comma stays in its cell), quoted where needed, UTF-8 with a
// byte order mark so spreadsheet programs read "Šobić" right.
QByteArray GridTableCsv(const TGridTable &table);
// Both throw EMError naming the file when it cannot be written.
void WriteGridPdf(const TGridTable &table, const QString &fileName);
void WriteGridCsv(const TGridTable &table, const QString &fileName);
void PrintGridTable(const TGridTable &table, QPrinter &printer);

class THostPrintWizard : public TInterfacedObject {
public:
    // parameter: "title:" followed by the title. False when there is no grid to print.
    bool Run(TDBGrid *grid, const QString &parameter);

protected:
    bool Implements(const QUuid &) const override { return false; }
};

class TPrintWizardForm : public QDialog {
    Q_OBJECT
public:
    TPrintWizardForm(TDBGrid *grid, const QString &title, QWidget *parent = nullptr);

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
};
