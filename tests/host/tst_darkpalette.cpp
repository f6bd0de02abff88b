// The forms under a dark palette, as a dark desktop sets it, measured on the painted pixels: the
// schedule's fixed cells read on their fill, and the document list's type icons stand out from
// the row they are in.

#include "Contrast.h"
#include "FormCatalogue.h"
#include "TDBGrid.h"
#include "TZColorStringGrid.h"
#include "UiTestMain.h"
#include "documents/ReceptionViewerUnit.h"
#include "schedule/ReceptionScheduleUnit.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// The contrast of the strongest pixel against the rectangle's most frequent colour, its fill.
double contrastOnFill(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb fill = 0;
    int most = 0;
    for (auto i = counts.cbegin(); i != counts.cend(); ++i)
        if (i.value() > most)
            most = i.value(), fill = i.key();
    double best = 1;
    for (auto i = counts.cbegin(); i != counts.cend(); ++i)
        best = std::max(best, ContrastRatio(QColor(fill), QColor(i.key())));
    return best;
}

template <class Form>
std::unique_ptr<Form> shown(TFormCatalogue &catalogue, const char *name)
{
    for (const TFormShot &shot : catalogue.ModuleForms())
        if (qstrcmp(shot.name, name) == 0) {
            std::unique_ptr<Form> form(qobject_cast<Form *>(shot.make()));
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            form->show();
            QApplication::processEvents();
            return form;
        }
    return {};
}

} // namespace

class TstDarkPalette : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before the first form and the first icon, as a desktop sets it at start.
        QApplication::setPalette(TFormCatalogue::DarkPalette());
    }

    void scheduleFixedCellsReadOnTheirFill_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::newRow("a day") << 1 << 0;
        QTest::newRow("an hour") << 1 << 1;
        QTest::newRow("a room") << 0 << 2;
    }

    void scheduleFixedCellsReadOnTheirFill()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        TFormCatalogue catalogue;
        const auto form = shown<TReceptionScheduleForm>(catalogue, "schedule");
        QVERIFY(form);
        TZColorStringGrid &grid = *form->ScheduleZCSG;
        QVERIFY2(!grid.Cells(col, row).isEmpty(), "the cell holds no text to read");
        const QImage picture = grid.viewport()->grab().toImage();
        const QRect cell = grid.CellRect(col, row).intersected(picture.rect());
        QVERIFY(!cell.isEmpty());
        const double contrast = contrastOnFill(picture, cell);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("\"%1\" reads at %2:1").arg(grid.Cells(col, row)).arg(contrast, 0, 'f', 2)));
    }

    void listTypeIconsStandOut_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("an accommodation") << 3; // not the current row, whose fill is the highlight
        QTest::newRow("a reservation") << 1;
    }

    void listTypeIconsStandOut()
    {
        QFETCH(int, row);
        TFormCatalogue catalogue;
        const auto list = shown<TReceptionViewerForm>(catalogue, "document-list");
        QVERIFY(list);
        TDBGrid &grid = *list->DBG;
        QVERIFY(grid.model()->rowCount() > row);
        const QImage picture = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(grid.model()->index(row, 0)).intersected(picture.rect());
        QVERIFY(!cell.isEmpty());
        // Non-text contrast, as for any picture that carries meaning.
        const double contrast = contrastOnFill(picture, cell);
        QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("the type icon stands out at %1:1").arg(contrast, 0, 'f', 2)));
    }
};

MORVANE_UI_TEST_MAIN(TstDarkPalette)
#include "tst_darkpalette.moc"
