/*
 * Turns a grid into a plain table of texts and puts that table on paper, in a PDF or in a CSV
 * file. GridTable() takes the snapshot; the CSV is built straight from it, while printing picks a
 * page with GridPageLayout(), measures the table in layOut() and draws what was measured. The
 * wizard form takes a new snapshot for each button, so the output has the title and rows of that
 * moment. Measuring and drawing must use the same fonts, padding and flags, or text would be cut
 * off. Write failures are thrown as EMError.
 */
#include "HostPrintWizard.h"

#include "Clock.h"
#include "CommonStrings.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Fonts.h"
#include "Formatting.h"
#include "HostConfig.h"
#include "HostStrings.h"
#include "MErrors.h"
#include "PrintNote.h"
#include "PrivateFiles.h"
#include "TDBGrid.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula; a guest's name or a
// note must stay text. A plain number (-12,50) is no formula and stays a number.
bool looksLikeFormula(const QString &value)
{
    // A sign, then a digit, then digits, dots and commas: -5 and +38164 pass as numbers, while
    // "+381 64" has a space and is treated as a formula.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9.,]*$"));
    return !value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()) && !number.match(value).hasMatch();
}

QString csvCell(const QString &text)
{
    // =1+2 becomes '=1+2, which a spreadsheet does not calculate. This comes before the quoting,
    // so the apostrophe ends up inside the quotes.
    const QString value = looksLikeFormula(text) ? QLatin1Char('\'') + text : text;
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    // Inner quotes are doubled and the whole is enclosed: A "1"; B becomes "A ""1""; B".
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A title as a file name: no folder separators.
QString fileNameFor(const QString &title)
{
    QString name = title.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

} // namespace

TGridTable GridTable(TDBGrid *grid, const QString &title)
{
    TGridTable table;
    table.title = title;
    table.printedAt = Now();
    if (!grid)
        return table;
    // Comes before the note and the cells are read, so that an edit still open in the grid is part
    // of the snapshot.
    grid->CommitEditor();
    table.note = PrintNote(grid->DataSet());
    const QAbstractItemModel *model = grid->model();
    QList<int> columns;
    // Hidden columns are left out. The index test guards Column(c) against model columns beyond
    // ColumnCount(), which are taken without asking for a field.
    for (int c = 0; c < model->columnCount(); ++c)
        // A column without a field is a picture the grid paints; its text is in a column of its own.
        if (!grid->isColumnHidden(c) && (c >= grid->ColumnCount() || grid->Column(c).Field())) {
            columns << c;
            table.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
    for (int r = 0; r < model->rowCount(); ++r) {
        // Cells follow the order of columns, as the headers do; the layout pairs the two by index.
        // DisplayRole gives the text meant for display, not the raw value.
        QStringList row;
        for (int c : std::as_const(columns))
            row << model->index(r, c).data(Qt::DisplayRole).toString();
        table.rows << row;
    }
    return table;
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
    // The byte order mark tells a spreadsheet that the text is UTF-8. With the semicolon as
    // separator an amount such as 12,50 needs no quotes. Title, note and printing time are not
    // written.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

namespace {

constexpr qreal kMarginMm = 12;
constexpr qreal kPaddingPt = 2;
constexpr qreal kWidestColumnMm = 60; // wider texts wrap
constexpr int kMeasureDpi = 1200;     // QPrinter::HighResolution's

QFont boldFont()
{
    QFont f = formFont();
    f.setBold(true);
    return f;
}

QFont titleFont()
{
    QFont f = formFont();
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

qreal pointsToDevice(qreal points, const QPaintDevice &device)
{
    return points * device.logicalDpiX() / 72.0;
}

qreal mmToDevice(qreal mm, const QPaintDevice &device)
{
    return mm / 25.4 * device.logicalDpiX();
}

struct TColumnWidths {
    QList<qreal> natural; // the widest text on one line, at most the widest a column may be
    QList<qreal> least;   // the longest word
};

TColumnWidths columnWidths(const TGridTable &table, const QPaintDevice &device)
{
    const QFontMetricsF cells(formFont(), &device);
    const QFontMetricsF titles(boldFont(), &device);
    const qreal padding = 2 * pointsToDevice(kPaddingPt, device) + 1;
    const qreal widest = mmToDevice(kWidestColumnMm, device);
    const auto longestWord = [](const QFontMetricsF &metrics, const QString &text) {
        qreal w = 0;
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, metrics.horizontalAdvance(word));
        return w;
    };
    TColumnWidths widths;
    for (int c = 0; c < table.headers.size(); ++c) {
        qreal natural = titles.horizontalAdvance(table.headers.at(c));
        qreal least = longestWord(titles, table.headers.at(c));
        for (const QStringList &row : table.rows) {
            natural = std::max(natural, cells.horizontalAdvance(row.value(c)));
            least = std::max(least, longestWord(cells, row.value(c)));
        }
        // least never exceeds natural, which fitWidths relies on. At 1200 dpi the widest column is
        // about 2835 units: a text of 5000 whose longest word is 900 gives a least of about 968
        // and a natural of 2835.
        widths.least << std::min(least + padding, widest);
        widths.natural << std::max(std::min(natural + padding, widest), widths.least.last());
    }
    return widths;
}

QImage measuringDevice()
{
    QImage image(1, 1, QImage::Format_Mono);
    // A QImage takes its resolution in dots per metre: 1200 dpi is 47244 after rounding. One pixel
    // is enough, since the image is measured against and not painted on.
    const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// The table laid out on one printer's page: column widths, row heights, the rows of each page.
struct TTableLayout {
    QSizeF body; // the page inside its margins, in device units
    QList<qreal> widths;
    qreal titleRow = 0;
    QList<qreal> rows;
    qreal head = 0; // title, note and printing line, with the gap under them
    qreal foot = 0;
    // The index of the first row of each page. It starts with row 0, so an empty table still
    // prints one page with its headers.
    QList<int> pageStarts{0};
    int cellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
};

qreal textHeight(const QFontMetricsF &metrics, qreal width, int flags, const QString &text)
{
    // The height is as good as unlimited, so that wrapping alone decides the result. An empty text
    // is measured as a space, so a row of empty cells keeps the height of a line.
    const QRectF space(0, 0, std::max<qreal>(width, 1), 1e9);
    return metrics.boundingRect(space, flags, text.isEmpty() ? QStringLiteral(" ") : text).height();
}

// The widths on a page of the given width: a narrow table is stretched; in a wide one narrow
// columns keep their width and the others share what is left alike, none narrower than its
// longest word as long as the page holds them all.
QList<qreal> fitWidths(const TColumnWidths &columns, qreal available, bool &wordsFit)
{
    const QList<qreal> &natural = columns.natural;
    const qreal total = std::accumulate(natural.begin(), natural.end(), qreal(0));
    const qreal least = std::accumulate(columns.least.begin(), columns.least.end(), qreal(0));
    QList<qreal> widths = natural;
    wordsFit = least <= available;
    if (total <= 0)
        return widths;
    // Scaling fills the page exactly: widths 100 and 300 on 800 become 200 and 600. When even the
    // longest words do not fit, the same factor shrinks the columns: 300 and 500 on 400 become 150
    // and 250.
    if (total <= available || !wordsFit) {
        for (qreal &w : widths)
            w *= available / total;
        return widths;
    }
    // Columns still without a final width. Each pass offers them an equal share and fixes those
    // that need no more or cannot go that low, until a pass fixes none. Naturals 50, 400, 600 with
    // leasts 40, 100, 350 on 650: the share is 216.7, so the third gets 350 and the first 50; the
    // 250 left goes to the second.
    QList<int> open;
    for (int c = 0; c < natural.size(); ++c)
        open << c;
    qreal left = available;
    for (bool settled = false; !settled && !open.isEmpty();) {
        settled = true;
        const qreal share = left / qreal(open.size());
        // Runs backwards so that removeAt does not shift the columns not visited yet. share stays
        // the same for the whole pass; what is left is divided anew in the next.
        for (qsizetype i = open.size() - 1; i >= 0; --i) {
            const int c = open.at(i);
            if (natural.at(c) <= share || columns.least.at(c) >= share) {
                widths[c] = natural.at(c) <= share ? natural.at(c) : columns.least.at(c);
                left -= widths.at(c);
                open.removeAt(i);
                settled = false;
            }
        }
    }
    for (int c : std::as_const(open))
        widths[c] = left / qreal(open.size());
    return widths;
}

TTableLayout layOut(const TGridTable &table, QPrinter &printer)
{
    TTableLayout l;
    l.body = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const qreal padding = pointsToDevice(kPaddingPt, printer);
    bool wordsFit = true;
    l.widths = fitWidths(columnWidths(table, printer), l.body.width(), wordsFit);
    // Breaking at spaces is not enough once a column is narrower than its longest word, so lines
    // may then break inside words.
    if (!wordsFit)
        l.cellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

    const QFontMetricsF cells(formFont(), &printer);
    const QFontMetricsF titles(boldFont(), &printer);
    const QFontMetricsF title(titleFont(), &printer);
    // The width less the padding on both sides is what drawRow leaves for the text; change both
    // together.
    for (int c = 0; c < table.headers.size(); ++c)
        l.titleRow = std::max(l.titleRow, textHeight(titles, l.widths.at(c) - 2 * padding, l.cellFlags, table.headers.at(c)) + 2 * padding);
    // The title, the printing line and a blank line, and one line more when there is a note.
    l.head = title.height() + cells.lineSpacing() * (table.note.isEmpty() ? 2 : 3);
    l.foot = 2 * cells.lineSpacing();
    const qreal room = l.body.height() - l.head - l.foot - l.titleRow;
    qreal used = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        qreal h = 0;
        for (int c = 0; c < table.headers.size(); ++c)
            h = std::max(h, textHeight(cells, l.widths.at(c) - 2 * padding, l.cellFlags, table.rows.at(r).value(c)) + 2 * padding);
        l.rows << h;
        // With room 100 and rows of 60, 30 and 20 the third starts a new page, since 90 + 20 is
        // over. The test for used > 0 keeps a row taller than the room from leaving an empty page
        // before it.
        if (used > 0 && used + h > room) {
            l.pageStarts << r;
            used = 0;
        }
        used += h;
    }
    return l;
}

} // namespace

// Chooses the orientation without a printer, from widths measured at 1200 dpi. Portrait leaves 210
// - 24 = 186 mm: three columns of 60 mm fit, four need landscape. A table too wide even for
// landscape is narrowed later by fitWidths.
QPageLayout GridPageLayout(const TGridTable &table)
{
    const QPageSize a4(QPageSize::A4);
    const QImage device = measuringDevice();
    const QList<qreal> widths = columnWidths(table, device).natural;
    const qreal tableWidth = std::accumulate(widths.begin(), widths.end(), qreal(0));
    const qreal portraitWidth = mmToDevice(a4.size(QPageSize::Millimeter).width() - 2 * kMarginMm, device);
    return QPageLayout(a4, tableWidth > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

void PrintGridTable(const TGridTable &table, QPrinter &printer)
{
    // Laid out anew for the printer given, since the preview and print dialogs may change the
    // paper after the first choice.
    const TTableLayout l = layOut(table, printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EMError(txt(_HOST_PRINT_WRITE_FAILED).arg(printer.outputFileName(), QString()));
    const qreal padding = pointsToDevice(kPaddingPt, printer);
    QPen lines(QColor(0x80, 0x80, 0x80));
    lines.setWidthF(pointsToDevice(0.5, printer));
    const QString when = FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), table.printedAt);
    const QString printed =
        table.printedBy.isEmpty() ? txt(_HOST_PRINT_PRINTED_AT).arg(when) : txt(_HOST_PRINT_PRINTED).arg(when, table.printedBy);
    const qreal line = QFontMetricsF(formFont(), &printer).lineSpacing();
    const qreal titleHeight = QFontMetricsF(titleFont(), &printer).height();
    const int pages = int(l.pageStarts.size());
    constexpr int oneLine = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

    // The caller sets the font. The pen alternates between the grey frame and the black text, and
    // value(c) gives an empty text for a row with too few cells.
    const auto drawRow = [&](qreal y, qreal height, const QStringList &cells) {
        qreal x = 0;
        for (int c = 0; c < l.widths.size(); ++c) {
            const QRectF cell(x, y, l.widths.at(c), height);
            painter.setPen(lines);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            painter.drawText(cell.adjusted(padding, padding, -padding, -padding), l.cellFlags, cells.value(c));
            x += l.widths.at(c);
        }
    };

    for (int page = 0; page < pages; ++page) {
        // The printer starts on its first page by itself; calling newPage there too would leave a
        // blank one.
        if (page > 0)
            printer.newPage();
        painter.setPen(Qt::black);
        painter.setFont(titleFont());
        painter.drawText(QRectF(0, 0, l.body.width(), titleHeight), oneLine, table.title);
        painter.setFont(formFont());
        qreal y = titleHeight;
        for (const QString &text : {table.note, printed}) {
            if (text.isEmpty())
                continue;
            painter.drawText(QRectF(0, y, l.body.width(), line), oneLine, text);
            y += line;
        }

        y = l.head;
        painter.setFont(boldFont());
        // Filled before drawRow, or the grey would cover the captions.
        painter.fillRect(QRectF(0, y, l.body.width(), l.titleRow), QColor(0xe8, 0xe8, 0xe8));
        drawRow(y, l.titleRow, table.headers);
        y += l.titleRow;
        painter.setFont(formFont());
        // One past the page's last row: with starts 0, 40, 80 and 95 rows, the pages draw rows
        // 0-39, 40-79 and 80-94.
        const int last = page + 1 < pages ? l.pageStarts.at(page + 1) : int(table.rows.size());
        for (int r = l.pageStarts.at(page); r < last; ++r) {
            drawRow(y, l.rows.at(r), table.rows.at(r));
            y += l.rows.at(r);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, l.body.height() - line, l.body.width(), line), Qt::AlignHCenter | Qt::AlignBottom,
                         txt(_HOST_PRINT_PAGE).arg(page + 1).arg(pages));
    }
    painter.end();
}

QString ExportFolder()
{
    const QString exports = QDir(HostConfig::DataFolder()).filePath(QStringLiteral("exports"));
    // mkpath also succeeds when the folder exists, so the owner-only permissions are set again at
    // each call. If the folder cannot be made, an existing documents folder is used, then the home
    // folder.
    if (QDir().mkpath(exports)) {
        // Exports hold guests' data.
        QFile::setPermissions(exports, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return exports;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void WriteGridPdf(const TGridTable &table, const QString &fileName)
{
    CreatePrivateFile(fileName); // the printer writes into it and keeps its mode
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageLayout(GridPageLayout(table));
    printer.setDocName(table.title);
    PrintGridTable(table, printer);
    // The file was created above, before printing, so its existence alone does not show that the
    // PDF was written; an empty one counts as a failure.
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw EMError(txt(_HOST_PRINT_WRITE_FAILED).arg(fileName, QString()));
}

void WriteGridCsv(const TGridTable &table, const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure before
    // that leaves an earlier export as it was. Permissions are narrowed before the first byte goes
    // in, and the chain stops at the first step that fails.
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
    auto *form = new TPrintWizardForm(grid, title, grid->window(), m_currentUser ? m_currentUser() : QString());
    // The form deletes itself when closed, so it must not be touched after ShowModal.
    form->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(form);
    return true;
}

TPrintWizardForm::TPrintWizardForm(TDBGrid *grid, const QString &title, QWidget *parent, const QString &user)
    : QDialog(parent), m_grid(grid), m_user(user)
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
    // Counted once, when the form opens; the buttons read the rows anew.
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
    TGridTable t = GridTable(m_grid, TitleE->text());
    t.printedBy = m_user;
    return t;
}

void TPrintWizardForm::PreviewButtonClick()
{
    const TGridTable t = table();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(GridPageLayout(t));
    printer.setDocName(t.title);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(txt(_CMN_PRINT_WIZ_NAME));
    // The signal can come several times, with a changed page. t is captured by reference, which
    // holds because the dialog is gone before this method ends.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&t](QPrinter *p) { PrintGridTable(t, *p); });
    ShowModal(&preview);
}

void TPrintWizardForm::PrintButtonClick()
{
    const TGridTable t = table();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(GridPageLayout(t));
    printer.setDocName(t.title);
    // Without a printer of the system's, printing is to a file: with the other exports.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(QDir(ExportFolder()).filePath(fileNameFor(t.title) + QStringLiteral(".pdf")));
    // The dialog may change the output format and the file name, so both are looked at again after
    // it.
    QPrintDialog dialog(&printer, this);
    if (ShowModal(&dialog) != mrOk)
        return;
    // A file the clerk picked holds guest data too: private before anything is written.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        CreatePrivateFile(printer.outputFileName());
    PrintGridTable(t, printer);
}

// Gives the path to write to, or an empty text when the user named none. For pdf, "gosti" becomes
// gosti.pdf in the export folder and /tmp/a.b.csv becomes /tmp/a.b.pdf; a typed name stays in the
// field as it was.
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
    if (QFileInfo(file).isRelative()) // a bare name goes with the other exports
        file = QDir(ExportFolder()).filePath(file);
    if (QFileInfo(file).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        file = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + suffix;
    return file;
}

void TPrintWizardForm::exportTo(const QString &suffix, void (*write)(const TGridTable &, const QString &))
{
    const QString file = targetFile(suffix);
    if (file.isEmpty())
        return;
    // The write functions throw on failure, so the message below appears after a success. The grid
    // is read here, after the file dialog has closed.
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
    // In the folder of the file named, else with the other exports, under the title's name.
    const QString typed = FileE->text().trimmed();
    const QFileInfo named(typed);
    // A relative name, or one in a folder that does not exist, opens the dialog in the export
    // folder.
    const QString folder = !typed.isEmpty() && named.isAbsolute() && named.dir().exists() ? named.absolutePath() : ExportFolder();
    QFileDialog dialog(this, txt(_CMN_PRINT_WIZ_NAME), folder);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the dialog seam can answer it
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PDF (*.pdf)"), QStringLiteral("CSV (*.csv)")});
    // No suffix is added to the title here; targetFile() supplies the one that fits the button.
    dialog.selectFile(typed.isEmpty() ? fileNameFor(TitleE->text()) : named.fileName());
    if (ShowModal(&dialog) == mrOk && !dialog.selectedFiles().isEmpty())
        FileE->setText(dialog.selectedFiles().constFirst());
}
