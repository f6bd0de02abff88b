#include "HostPrintWizard.h"

#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "HostStrings.h"
#include "MErrors.h"
#include "PrivateFiles.h"
#include "TDBGrid.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula; a guest's name or a
// note must stay text. A plain number (-12,50) is no formula and stays a number.
bool looksLikeFormula(const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9.,]*$"));
    return !value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()) && !number.match(value).hasMatch();
}

QString csvCell(const QString &text)
{
    const QString value = looksLikeFormula(text) ? QLatin1Char('\'') + text : text;
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

TGridTable GridTable(TDBGrid *grid, const QString &title)
{
    TGridTable table;
    table.title = title;
    if (!grid)
        return table;
    grid->CommitEditor();
    const QAbstractItemModel *model = grid->model();
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) {
            columns << c;
            table.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c : std::as_const(columns))
            row << model->index(r, c).data(Qt::DisplayRole).toString();
        table.rows << row;
    }
    return table;
}

QString GridTableHtml(const TGridTable &table)
{
    QString html = QStringLiteral("<html><body><h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>")
                       .arg(table.title.toHtmlEscaped());
    for (const QString &h : table.headers)
        html += QStringLiteral("<th>%1</th>").arg(h.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const QStringList &row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

QByteArray GridTableCsv(const TGridTable &table)
{
    QStringList lines;
    const auto line = [](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvCell(c);
        return quoted.join(QLatin1Char(';'));
    };
    lines << line(table.headers);
    for (const QStringList &row : table.rows)
        lines << line(row);
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

void PrintGridTable(const TGridTable &table, QPrinter &printer)
{
    QTextDocument document;
    document.setDefaultFont(formFont());
    document.setHtml(GridTableHtml(table));
    document.print(&printer);
}

void WriteGridPdf(const TGridTable &table, const QString &fileName)
{
    CreatePrivateFile(fileName); // the printer writes into it and keeps its mode
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(table.headers.size() > 6 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(table.title);
    PrintGridTable(table, printer);
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw EMError(txt(_HOST_PRINT_WRITE_FAILED).arg(fileName, QString()));
}

void WriteGridCsv(const TGridTable &table, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(GridTableCsv(table)) < 0 || !file.commit())
        throw EMError(txt(_HOST_PRINT_WRITE_FAILED).arg(fileName, file.errorString()));
}

bool THostPrintWizard::Run(TDBGrid *grid, const QString &parameter)
{
    if (!grid) {
        MessageDlg(txt(_HOST_PRINT_NO_GRID), mtWarning, mbOK);
        return false;
    }
    const QString title = parameter.startsWith(QLatin1String("title:")) ? parameter.mid(6) : parameter;
    auto *form = new TPrintWizardForm(grid, title, grid->window());
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(form);
    return true;
}

TPrintWizardForm::TPrintWizardForm(TDBGrid *grid, const QString &title, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("PrintWizardForm"));
    setWindowTitle(txt(_CMN_PRINT_WIZ_NAME));
    applyFormFont(this);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    TitleE = new QLineEdit(title, this);
    TitleE->setObjectName(QStringLiteral("TitleE"));
    fields->addRow(txt(_HOST_PRINT_TITLE), TitleE);
    FileE = new QLineEdit(this);
    FileE->setObjectName(QStringLiteral("FileE"));
    BrowseButton = new QPushButton(QStringLiteral("..."), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setFixedWidth(30);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileE);
    fileRow->addWidget(BrowseButton);
    auto *fileLabel = new QLabel(txt(_HOST_PRINT_FILE), this);
    fileLabel->setBuddy(FileE);
    fields->addRow(fileLabel, fileRow);
    RowsLabel = new QLabel(txt(_HOST_PRINT_ROWS).arg(grid ? grid->model()->rowCount() : 0), this);
    layout->addWidget(RowsLabel);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](QPushButton *&b, const char *name, const char *caption, void (TPrintWizardForm::*slot)()) {
        b = new QPushButton(txt(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        GuardedConnect(b, &QPushButton::clicked, this, slot);
    };
    button(PreviewButton, "PreviewButton", _HOST_PRINT_PREVIEW, &TPrintWizardForm::PreviewButtonClick);
    button(PrintButton, "PrintButton", _HOST_PRINT_PRINT, &TPrintWizardForm::PrintButtonClick);
    button(PdfButton, "PdfButton", _HOST_PRINT_PDF, &TPrintWizardForm::PdfButtonClick);
    button(CsvButton, "CsvButton", _HOST_PRINT_CSV, &TPrintWizardForm::CsvButtonClick);
    buttons->addStretch();
    CloseButton = new QPushButton(txt(_HOST_CLOSE), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CloseButton);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    GuardedConnect(BrowseButton, &QPushButton::clicked, this, &TPrintWizardForm::BrowseButtonClick);
    PreviewButton->setDefault(true);
    setMinimumWidth(520);
}

TGridTable TPrintWizardForm::table() const
{
    return GridTable(m_grid, TitleE->text());
}

void TPrintWizardForm::PreviewButtonClick()
{
    const TGridTable t = table();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(txt(_CMN_PRINT_WIZ_NAME));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&t](QPrinter *p) { PrintGridTable(t, *p); });
    ShowModal(&preview);
}

void TPrintWizardForm::PrintButtonClick()
{
    const TGridTable t = table();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (ShowModal(&dialog) == mrOk)
        PrintGridTable(t, printer);
}

QString TPrintWizardForm::targetFile(const QString &suffix)
{
    QString file = FileE->text().trimmed();
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + suffix;
    if (file.isEmpty()) {
        BrowseButtonClick();
        file = FileE->text().trimmed();
    }
    if (file.isEmpty())
        return {};
    if (QFileInfo(file).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        file = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + suffix;
    return file;
}

void TPrintWizardForm::exportTo(const QString &suffix, void (*write)(const TGridTable &, const QString &))
{
    const QString file = targetFile(suffix);
    if (file.isEmpty())
        return;
    write(table(), file);
    MessageDlg(txt(_HOST_PRINT_SAVED).arg(file), mtInformation, mbOK);
}

void TPrintWizardForm::PdfButtonClick()
{
    exportTo(QStringLiteral("pdf"), WriteGridPdf);
}

void TPrintWizardForm::CsvButtonClick()
{
    exportTo(QStringLiteral("csv"), WriteGridCsv);
}

void TPrintWizardForm::BrowseButtonClick()
{
    QFileDialog dialog(this, txt(_CMN_PRINT_WIZ_NAME));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the dialog seam can answer it
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PDF (*.pdf)"), QStringLiteral("CSV (*.csv)")});
    if (ShowModal(&dialog) == mrOk && !dialog.selectedFiles().isEmpty())
        FileE->setText(dialog.selectedFiles().constFirst());
}
