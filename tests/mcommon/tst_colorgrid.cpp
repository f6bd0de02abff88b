// The colour string grid as a schedule uses it: texts surviving or dropped as the grid shrinks
// and grows, merged rectangles painted once however often added, a handler's fill left as it
// painted it, fixed rows and columns in place while a thousand rows by ninety columns scroll,
// only the cells in view painted, and the keys moving the view.

#include "TZColorStringGrid.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QHelpEvent>
#include <QSet>
#include <QToolTip>
#include <QtTest>

namespace {

// Four different colours, so that a single pixel tells whether it belongs to a handler's fill, a
// line, the body or a fixed cell.
const QColor kFill(0, 0, 255);
const QColor kLine(255, 255, 255);
const QColor kBody(250, 250, 250);
const QColor kFixed(0xC0, 0xDC, 0xC0);

struct Painted {
    int calls = 0;
    QSet<QPair<int, int>> cells;
    QList<QRect> rects; // of the calls, in order
};

// A grid of cols × rows, 20 pixels per column, with recognisable colours and a handler that
// records every call and fills the cells fill() says.
struct Grid {
    TZColorStringGrid grid;
    Painted painted;
    // Looked up at each draw call, so a test can replace it after the grid is built. By default no
    // cell is filled.
    std::function<bool(int, int)> fill = [](int, int) { return false; };

    // Both counts include the fixed parts: Grid(6, 6) has five scrolling columns and four
    // scrolling rows.
    Grid(int cols, int rows, QSize view = QSize(400, 300))
    {
        grid.SetColCount(cols);
        grid.SetRowCount(rows);
        grid.SetFixedCols(1);
        grid.SetFixedRows(2);
        grid.SetDefaultColWidth(20);
        // Even with this off, the tests below expect the grid to paint backgrounds and lines
        // itself; the handler only adds to them.
        grid.DefaultDrawing = false;
        grid.CellStyle.Color = kBody;
        grid.FixedCellStyle.Color = kFixed;
        grid.LineDesign.LineUpColor = kLine;
        // The handler captures this, so a Grid has to stay where it was built and must not be
        // copied or moved.
        grid.OnDrawCell = [this](TZColorStringGrid &sender, int col, int row, const QRect &rect, TGridDrawState) {
            ++painted.calls;
            painted.cells.insert({col, row});
            painted.rects << rect;
            if (fill(col, row)) {
                sender.Canvas()->Brush = kFill;
                sender.Canvas()->FillRect(rect);
            }
        };
        grid.resize(view);
        grid.show();
    }
    // Paints the whole viewport into an image through PaintCells, so the pixels and the recorded
    // calls describe the same single pass.
    QImage image()
    {
        // Drops what showing the grid or an earlier image() recorded; without this the call counts
        // would add up over several paints.
        painted = {};
        QImage out(grid.viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&out);
        grid.PaintCells(painter, out.rect());
        return out;
    }
};

// QRect's right and bottom are the last pixels inside, hence the inclusive loops. An empty
// rectangle gives true, so callers need one with an area.
bool allPixels(const QImage &image, const QRect &rect, const QColor &color)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}

} // namespace

// Each test builds its own grid, so scroll positions, texts and merges do not carry over from one
// to the next.
class TestColorGrid : public QObject {
    Q_OBJECT
private slots:
    void resizingKeepsOrDropsTexts_data();
    void resizingKeepsOrDropsTexts();
    void duplicateMergesPaintOnce();
    void handlerFillIsNotPaintedOver();
    void partialFillKeepsTheBackgroundBeside();
    void fixedPartsStayWhileScrolling();
    void onlyCellsInViewArePainted();
    void pointsMapToCells_data();
    void pointsMapToCells();
    void keysMoveTheView_data();
    void keysMoveTheView();
    void hoverShowsTheCellsHint();
};

// A text survives only if its column and row both stay inside the smaller size. With 2 columns,
// column 1 stays and column 4 goes; at 1 by 1 only (0, 0) is left, so both texts are lost.
void TestColorGrid::resizingKeepsOrDropsTexts_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cornerKept"); // the text at (4, 4)
    QTest::addColumn<bool>("insideKept"); // the text at (1, 1)
    QTest::newRow("fewer columns") << 2 << 5 << false << true;
    QTest::newRow("fewer rows") << 5 << 3 << false << true;
    QTest::newRow("both to the smallest") << 1 << 1 << false << false;
    QTest::newRow("more of both") << 9 << 9 << true << true;
}

void TestColorGrid::resizingKeepsOrDropsTexts()
{
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(bool, cornerKept);
    QFETCH(bool, insideKept);
    TZColorStringGrid grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    grid.SetCells(4, 4, "corner");
    grid.SetCells(1, 1, "inside");
    grid.SetCells(7, 1, "outside"); // past the columns: ignored
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
    // Growing again makes every tested cell addressable, so a dropped text that had merely been
    // hidden would reappear here.
    grid.SetColCount(10);
    grid.SetRowCount(10);
    QCOMPARE(grid.Cells(4, 4), cornerKept ? "corner" : "");
    QCOMPARE(grid.Cells(1, 1), insideKept ? "inside" : "");
    // Column 7 exists by now, yet the early write must not have been kept for it.
    QCOMPARE(grid.Cells(7, 1), "");
}

void TestColorGrid::duplicateMergesPaintOnce()
{
    Grid g(10, 5);
    g.grid.MergeCells().AddRectXY(1, 0, 3, 0);
    g.grid.MergeCells().AddRectXY(1, 0, 3, 0);
    g.grid.MergeCells().AddRectXY(3, 0, 1, 0); // the same, corners given the other way round
    g.grid.SetCells(1, 0, "12.03.2024");
    g.image();
    // Only the first cell of the merge reaches the handler; columns 2 and 3 are covered by it and
    // get no call.
    for (int col = 1; col <= 3; ++col)
        QCOMPARE(g.painted.cells.contains({col, 0}), col == 1);
    // The expected rectangle runs from the first cell's corner to the last one's, lines between
    // included: three columns of 20 and two lines make 62 pixels. Counting equal rectangles then
    // shows that three additions led to one paint.
    const int index = g.painted.rects.indexOf(QRect(g.grid.CellRect(1, 0).topLeft(), g.grid.CellRect(3, 0).bottomRight()));
    QVERIFY2(index >= 0, "the merged cell is painted as one rectangle");
    QCOMPARE(g.painted.rects.count(g.painted.rects.at(index)), 1);
    QCOMPARE(g.painted.cells.contains({4, 0}), true);
}

void TestColorGrid::handlerFillIsNotPaintedOver()
{
    Grid g(6, 6);
    g.grid.SetCells(2, 3, "text under the fill");
    g.fill = [](int col, int row) { return col == 2 && row == 3; };
    const QImage image = g.image();
    const QRect cell = g.grid.CellRect(2, 3);
    // Every pixel of the cell is compared, so neither the cell's text nor its background may be
    // drawn after the handler's fill.
    QVERIFY(allPixels(image, cell, kFill));
    // The lines around it are the grid's, the neighbours keep their background.
    QCOMPARE(image.pixelColor(cell.right() + 1, cell.center().y()), kLine);
    QCOMPARE(image.pixelColor(cell.center().x(), cell.bottom() + 1), kLine);
    QVERIFY(allPixels(image, g.grid.CellRect(3, 3), kBody));
}

void TestColorGrid::partialFillKeepsTheBackgroundBeside()
{
    Grid g(6, 6);
    // Replaces the recording handler, so g.painted stays empty in this test and only the pixels
    // are checked.
    g.grid.OnDrawCell = [](TZColorStringGrid &sender, int col, int row, const QRect &rect, TGridDrawState) {
        if (col == 2 && row == 3) {
            sender.Canvas()->Brush = kFill;
            sender.Canvas()->FillRect(rect.adjusted(0, 0, -rect.width() / 2, 0));
        }
    };
    const QImage image = g.image();
    const QRect cell = g.grid.CellRect(2, 3);
    QVERIFY(allPixels(image, cell.adjusted(0, 0, -cell.width() / 2, 0), kFill));
    // Starts at the first pixel the handler left alone. For a width of 20 the fill takes the left
    // 10 pixels and this rectangle the right 10; an odd width would split without gap or overlap
    // too.
    QVERIFY(allPixels(image, cell.adjusted(cell.width() - cell.width() / 2, 0, 0, 0), kBody));
}

void TestColorGrid::fixedPartsStayWhileScrolling()
{
    Grid g(93, 1002);
    // Column 0 is made wider than the rest, so its 40 pixels and one line give the 41 at which the
    // scrolled columns begin.
    g.grid.SetColWidths(0, 40);
    g.fill = [](int col, int row) { return col == 60 && row == 700; };
    g.grid.SetTopRow(700);
    g.grid.SetLeftCol(60);
    QCOMPARE(g.grid.TopRow(), 700);
    QCOMPARE(g.grid.LeftCol(), 60);
    const QImage image = g.image();
    // The room column and both header rows where they were; the body scrolled under them.
    const int headerHeight = 2 * (g.grid.DefaultRowHeight() + 1), roomWidth = 41;
    // Row 700 lies directly below the two header rows, and in the next check column 60 lies
    // directly beside column 0: scrolling moves the body but not the fixed parts.
    QCOMPARE(g.grid.CellRect(0, 700).topLeft(), QPoint(0, headerHeight));
    QCOMPARE(g.grid.CellRect(60, 0).topLeft(), QPoint(roomWidth, 0));
    QCOMPARE(g.grid.CellRect(60, 700), QRect(roomWidth, headerHeight, 20, g.grid.DefaultRowHeight()));
    QVERIFY(allPixels(image, g.grid.CellRect(0, 700), kFixed));
    QVERIFY(allPixels(image, g.grid.CellRect(60, 1), kFixed));
    // The fill is chosen by grid coordinates, so finding it here shows that the handler gets the
    // real column and row and not a position on screen.
    QVERIFY(allPixels(image, g.grid.CellRect(60, 700), kFill));
    QVERIFY(g.painted.cells.contains({0, 0}));
    QVERIFY(g.painted.cells.contains({61, 701}));
    // One column left of LeftCol and, below, one row above TopRow: both are scrolled out and must
    // not reach the handler.
    QVERIFY(!g.painted.cells.contains({59, 700}));
    QVERIFY(!g.painted.cells.contains({60, 699}));
}

void TestColorGrid::onlyCellsInViewArePainted()
{
    Grid g(93, 1002);
    g.grid.SetTopRow(400);
    g.image();
    const QSize view = g.grid.viewport()->size();
    // A column takes 21 pixels with its line. A viewport 400 wide holds 19 whole ones, and the 2
    // added leave room for cells cut off at the edge.
    const int visibleCols = view.width() / 21 + 2, visibleRows = view.height() / (g.grid.DefaultRowHeight() + 1) + 2;
    QVERIFY2(g.painted.calls <= visibleCols * visibleRows, qPrintable(QString::number(g.painted.calls)));
    // The lower bound keeps the test from passing when hardly anything is painted. All 93 by 1002
    // cells would be 93186 calls, far above the upper one.
    QVERIFY2(g.painted.calls >= (visibleCols - 2) * (visibleRows - 2), qPrintable(QStringLiteral("%1 %2x%3").arg(g.painted.calls).arg(view.width()).arg(view.height())));
}

void TestColorGrid::pointsMapToCells_data()
{
    // Positions are given as column, then row. QPoint(1, 2) is the unscrolled view, as the first
    // column and the first two rows are fixed.
    QTest::addColumn<QPoint>("scroll"); // left column, top row
    QTest::addColumn<QPoint>("cell");
    QTest::newRow("fixed corner") << QPoint(1, 2) << QPoint(0, 0);
    // Row 1 is fixed while column 33 scrolls, so the two axes have to be mapped separately; the
    // next row tests the opposite case.
    QTest::newRow("header over a scrolled column") << QPoint(30, 500) << QPoint(33, 1);
    QTest::newRow("room of a scrolled row") << QPoint(30, 500) << QPoint(0, 505);
    QTest::newRow("body") << QPoint(30, 500) << QPoint(34, 506);
}

void TestColorGrid::pointsMapToCells()
{
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, cell);
    Grid g(93, 1002);
    g.grid.SetLeftCol(scroll.x());
    g.grid.SetTopRow(scroll.y());
    // Starts outside the grid, so a result that was never written cannot match an expected cell.
    int col = -1, row = -1;
    QVERIFY(g.grid.MouseToCell(g.grid.CellRect(cell.x(), cell.y()).center(), col, row));
    QCOMPARE(QPoint(col, row), cell);
}

// Each key starts from top row 10 and left column 5. Ctrl+Home goes to row 2, the first below the
// fixed rows, and leaves the column; Home goes to column 1, the first beside the fixed one, and
// leaves the row.
void TestColorGrid::keysMoveTheView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("leftCol");
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 11 << 5;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 9 << 5;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 10 << 6;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 10 << 4;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 2 << 5;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 10 << 1;
}

void TestColorGrid::keysMoveTheView()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, topRow);
    QFETCH(int, leftCol);
    Grid g(93, 1002);
    g.grid.SetTopRow(10);
    g.grid.SetLeftCol(5);
    QTest::keyClick(&g.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(g.grid.TopRow(), topRow);
    QCOMPARE(g.grid.LeftCol(), leftCol);
}

void TestColorGrid::hoverShowsTheCellsHint()
{
    Grid g(93, 1002);
    g.grid.SetTopRow(300);
    g.grid.OnCellHint = [](int col, int row) { return col == 4 && row == 305 ? QStringLiteral("Soba 305") : QString(); };
    // Sends the tooltip event straight to the viewport, with no wait for the hover delay. The
    // position is in viewport coordinates, as CellRect gives it.
    const auto hover = [&](int col, int row) {
        const QPoint at = g.grid.CellRect(col, row).center();
        QHelpEvent event(QEvent::ToolTip, at, g.grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(g.grid.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The cell without a hint comes first, while no tip from an earlier hover can still be on
    // screen.
    QCOMPARE(hover(5, 305), ""); // no hint, no tip
    QCOMPARE(hover(4, 305), "Soba 305");
}

QTEST_MAIN(TestColorGrid)
#include "tst_colorgrid.moc"
