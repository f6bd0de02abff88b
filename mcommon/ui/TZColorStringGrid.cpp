/*
 * Draws a grid of texts with fixed rows and columns, merged areas and an optional drawing hook,
 * scrolled by the pixel. Texts sit in a hash that holds only non-empty cells, while column left
 * edges are kept in a table that must be rebuilt after a change of count or width; rows share one
 * height and need no table. Scroll offsets apply only to cells outside the fixed bands, and
 * CellRect(), MouseToCell() and PaintCells() have to agree on that split. PaintCells() works out
 * the visible cells and merged areas, and paintCell() combines background, text and the hook for
 * each.
 */
#include "TZColorStringGrid.h"

#include "ErrorHandler.h"
#include "Fonts.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------- merged cells

void TMergeCells::AddRectXY(int left, int top, int right, int bottom)
{
    // Corners may come in any order and are inclusive: (3, 1, 1, 1) becomes columns 1 to 3 of row
    // 1.
    m_rects.push_back(QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QPoint(std::max(left, right), std::max(top, bottom))));
    // The cell index is rebuilt by the next Find(), so adding many rectangles in a row costs one
    // rebuild.
    m_dirty = true;
}

void TMergeCells::Clear()
{
    m_rects.clear();
    m_cellIndex.clear();
    m_dirty = false;
}

// Gives the whole merged rectangle that holds the cell, in columns and rows, or an invalid one for
// an ordinary cell. The lookup table is filled on demand, even though the method is const.
QRect TMergeCells::Find(int col, int row) const
{
    if (m_rects.empty())
        return {};
    if (m_dirty) {
        // Backwards, so a cell ends up with the first rectangle that holds it: duplicates are
        // one merged area when painted.
        m_cellIndex.clear();
        for (size_t i = m_rects.size(); i-- > 0;) {
            const QRect &r = m_rects[i];
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    m_cellIndex.insert((quint64(quint32(x)) << 32) | quint32(y), int(i));
        }
        m_dirty = false;
    }
    // The column is in the upper 32 bits and the row in the lower, as in the insertion above;
    // column 2, row 5 is 0x200000005.
    const auto it = m_cellIndex.constFind((quint64(quint32(col)) << 32) | quint32(row));
    return it == m_cellIndex.constEnd() ? QRect() : m_rects[size_t(*it)];
}

// ---------------------------------------------------------------- the grid

TZColorStringGrid::TZColorStringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    const QFont font = formFont();
    CellStyle = {font, palette().color(QPalette::Text), palette().color(QPalette::Base)};
    QFont bold = font;
    bold.setBold(true);
    FixedColor = palette().color(QPalette::Button);
    FixedCellStyle = {bold, palette().color(QPalette::ButtonText), FixedColor};
    LineDesign.LineUpColor = palette().color(QPalette::Mid);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the viewport before painting, so PaintCells() has to fill the whole
    // dirty region itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives m_colLefts its closing entry, which colLeft() reads even when there are no columns.
    rebuildColumns();
}

// Texts in dropped columns are deleted, so growing the grid again shows empty cells there. The
// column is the upper half of the key.
void TZColorStringGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    if (count < m_colCount)
        m_texts.removeIf([count](const auto &item) { return int(item.key() >> 32) >= count; });
    m_colCount = count;
    rebuildColumns();
}

void TZColorStringGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    // The row is the lower half of the key; going to 3 rows removes the texts of row 3 and beyond.
    if (count < m_rowCount)
        m_texts.removeIf([count](const auto &item) { return int(quint32(item.key())) >= count; });
    m_rowCount = count;
    updateScrollBars();
    viewport()->update();
}

void TZColorStringGrid::SetFixedCols(int count)
{
    // May exceed the column count, since colLeft() limits it when the fixed width is worked out.
    m_fixedCols = std::max(count, 0);
    updateScrollBars();
    viewport()->update();
}

void TZColorStringGrid::SetFixedRows(int count)
{
    m_fixedRows = std::max(count, 0);
    updateScrollBars();
    viewport()->update();
}

void TZColorStringGrid::SetDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(width, 0);
    // Overwrites the widths set with SetColWidths(), so individual widths have to be set after
    // this call.
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    rebuildColumns();
}

void TZColorStringGrid::SetDefaultRowHeight(int height)
{
    // A height of at least 1 keeps the row pitch, which hit testing and painting divide by, above
    // zero when the line width is not negative.
    m_defaultRowHeight = std::max(height, 1);
    updateScrollBars();
    viewport()->update();
}

int TZColorStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < m_colCount ? m_colWidths[size_t(col)] : m_defaultColWidth;
}

void TZColorStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= m_colCount)
        return;
    // A column of width 0 shows no cell but still takes up its grid line.
    m_colWidths[size_t(col)] = std::max(width, 0);
    rebuildColumns();
}

QString TZColorStringGrid::Cells(int col, int row) const
{
    return m_texts.value(cellKey(col, row));
}

void TZColorStringGrid::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    // Empty text removes the entry, which keeps the hash small and lets paintCell() treat a found
    // entry as text to draw. Cells() returns an empty string for it either way.
    if (text.isEmpty())
        m_texts.remove(cellKey(col, row));
    else
        m_texts.insert(cellKey(col, row), text);
    viewport()->update();
}

// Builds one edge more than there are columns; the last is the total width. Two columns of 64 with
// a line of 1 give 0, 65 and 130. Existing widths are kept and new columns get the default.
void TZColorStringGrid::rebuildColumns()
{
    m_colWidths.resize(size_t(m_colCount), m_defaultColWidth);
    m_colLefts.resize(size_t(m_colCount) + 1);
    int x = 0;
    for (int c = 0; c < m_colCount; ++c) {
        m_colLefts[size_t(c)] = x;
        x += m_colWidths[size_t(c)] + GridLineWidth;
    }
    m_colLefts[size_t(m_colCount)] = x;
    updateScrollBars();
    viewport()->update();
}

int TZColorStringGrid::colLeft(int col) const
{
    // The limit makes any column past the end give the total width, and a negative one give 0.
    return m_colLefts[size_t(std::clamp(col, 0, m_colCount))];
}

// Each row takes its height plus a line: with 24 and 1, row 3 starts at 75. Passing the row count
// gives the total height.
int TZColorStringGrid::rowTop(int row) const
{
    return std::clamp(row, 0, m_rowCount) * (m_defaultRowHeight + GridLineWidth);
}

int TZColorStringGrid::fixedWidth() const
{
    return colLeft(m_fixedCols);
}

int TZColorStringGrid::fixedHeight() const
{
    return rowTop(m_fixedRows);
}

// With edges 0, 65 and 130, x = 64 is still column 0, as a line belongs to the cell before it. A
// negative x gives -1 and x = 130 gives 2, the column count, so callers must check both ends.
int TZColorStringGrid::colAt(int contentX) const
{
    // First left edge past x, minus one.
    const auto it = std::upper_bound(m_colLefts.begin(), m_colLefts.end(), contentX);
    return int(it - m_colLefts.begin()) - 1;
}

// Ranges are in pixels and end where the last cell meets the view's edge. A page leaves out the
// fixed bands, which do not scroll. Shrinking a range also pulls the current position back into
// it.
void TZColorStringGrid::updateScrollBars()
{
    const QSize view = viewport()->size();
    const int totalWidth = colLeft(m_colCount), totalHeight = rowTop(m_rowCount);
    horizontalScrollBar()->setRange(0, std::max(0, totalWidth - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - fixedWidth()));
    horizontalScrollBar()->setSingleStep(m_defaultColWidth + GridLineWidth);
    verticalScrollBar()->setRange(0, std::max(0, totalHeight - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - fixedHeight()));
    verticalScrollBar()->setSingleStep(m_defaultRowHeight + GridLineWidth);
}

// In viewport coordinates, without the grid line and without regard to merged areas. A scrolled
// cell may lie outside the view or behind the fixed bands.
QRect TZColorStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    const int x = colLeft(col) - (col >= m_fixedCols ? horizontalScrollBar()->value() : 0);
    const int y = rowTop(row) - (row >= m_fixedRows ? verticalScrollBar()->value() : 0);
    return QRect(x, y, m_colWidths[size_t(col)], m_defaultRowHeight);
}

// On false, col and row are left untouched. A point in a fixed band is taken as it is, others get
// the scroll offset: with a fixed width of 65 and a scroll of 130, x = 100 means content x 230.
bool TZColorStringGrid::MouseToCell(const QPoint &point, int &col, int &row) const
{
    const int fw = fixedWidth(), fh = fixedHeight();
    const int x = point.x() < fw ? point.x() : point.x() + horizontalScrollBar()->value();
    const int y = point.y() < fh ? point.y() : point.y() + verticalScrollBar()->value();
    const int c = colAt(x);
    const int r = y / (m_defaultRowHeight + GridLineWidth);
    // The point's own sign is tested because integer division rounds towards zero: y = -3 would
    // otherwise land in row 0.
    if (point.x() < 0 || point.y() < 0 || c < 0 || c >= m_colCount || r >= m_rowCount)
        return false;
    col = c;
    row = r;
    return true;
}

// Puts the row right below the fixed rows: with one fixed row and a pitch of 25, row 4 scrolls to
// 100 - 25 = 75. Near the end the bar's maximum stops it earlier, and the row appears lower.
void TZColorStringGrid::SetTopRow(int row)
{
    verticalScrollBar()->setValue(rowTop(row) - fixedHeight());
}

int TZColorStringGrid::TopRow() const
{
    // A row that is partly scrolled away still counts as the top one: a scroll of 80 with the same
    // pitch of 25 and one fixed row gives 4.
    return m_fixedRows + verticalScrollBar()->value() / (m_defaultRowHeight + GridLineWidth);
}

void TZColorStringGrid::SetLeftCol(int col)
{
    horizontalScrollBar()->setValue(colLeft(col) - fixedWidth());
}

int TZColorStringGrid::LeftCol() const
{
    // The first column to the right of the fixed ones, even when only part of it shows.
    return colAt(fixedWidth() + horizontalScrollBar()->value());
}

QSize TZColorStringGrid::sizeHint() const
{
    return QSize(320, 240);
}

void TZColorStringGrid::paintCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state)
{
    const bool fixed = state & gdFixed;
    const TCellStyle &style = fixed ? FixedCellStyle : CellStyle;
    QColor background = style.Color;
    if (fixed && !background.isValid())
        background = FixedColor;
    const auto text = m_texts.constFind(cellKey(col, row));
    const bool hasText = text != m_texts.constEnd();
    const auto drawText = [&] {
        if (!hasText)
            return;
        // Font and pen are set only when the style differs from that of the last text drawn, as
        // neighbouring cells mostly share one.
        if (m_penStyle != &style) {
            painter.setFont(style.Font);
            painter.setPen(style.FontColor);
            m_penStyle = &style;
        }
        const int align = (state & gdMerged) ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::TextSingleLine | align, *text);
    };
    if (!OnDrawCell) {
        painter.fillRect(rect, background);
        drawText();
        return;
    }
    TCanvas canvas(painter, rect, background);
    // DefaultDrawing decides the layering: when off, background and text are down before the hook,
    // which draws over them; when on, the hook runs first and the text lands on top.
    if (!DefaultDrawing && hasText) {
        canvas.PaintBackground();
        drawText();
    }
    m_canvas = &canvas;
    {
        // m_canvas points to a local object, so it must be cleared when the hook ends. A
        // destructor does that even when the hook throws.
        struct Reset {
            TCanvas *&canvas;
            ~Reset() { canvas = nullptr; }
        } reset{m_canvas};
        OnDrawCell(*this, col, row, rect, state);
    }
    canvas.PaintBackground();
    if (DefaultDrawing)
        drawText();
}

// The region is in viewport coordinates, and only cells that touch it are drawn.
void TZColorStringGrid::PaintCells(QPainter &painter, const QRect &region)
{
    const QRect view = viewport()->rect();
    const QRect dirty = region.intersected(view);
    if (dirty.isEmpty())
        return;
    // Fixed bands larger than the view are cut to it, which leaves the scrolling areas empty and
    // skipped.
    const int fw = std::min(fixedWidth(), view.width()), fh = std::min(fixedHeight(), view.height());
    const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
    const int pitch = m_defaultRowHeight + GridLineWidth;

    // Lines are what shows between the cells; past the last cell, the cells' background.
    const QRect cells(0, 0, colLeft(m_colCount) - hs, rowTop(m_rowCount) - vs);
    painter.fillRect(dirty, CellStyle.Color);
    // The line colour is laid under all cells; each cell then covers its own rectangle and leaves
    // the gaps as lines.
    painter.fillRect(dirty.intersected(cells), LineDesign.LineUpColor);

    // Four areas: the fixed corner, fixed rows, fixed columns and the scrolling body.
    struct Area {
        QRect clip;
        int firstCol, lastCol, firstRow, lastRow, dx, dy;
    };
    // Limits both ends to the area's columns, since colAt() can give -1 or the column count. If
    // nothing is left, first exceeds last and the painting loop does not run.
    const auto colRange = [&](int x0, int x1, int offset, int minCol, int maxCol, int &first, int &last) {
        first = std::max(minCol, colAt(x0 + offset));
        last = std::min(maxCol, colAt(x1 + offset));
    };
    std::vector<Area> areas;
    const auto add = [&](const QRect &clip, bool scrollX, bool scrollY) {
        const QRect c = clip.intersected(dirty);
        if (c.isEmpty())
            return;
        Area a{c, 0, 0, 0, 0, scrollX ? hs : 0, scrollY ? vs : 0};
        colRange(c.left(), c.right(), a.dx, scrollX ? m_fixedCols : 0, (scrollX ? m_colCount : m_fixedCols) - 1,
                 a.firstCol, a.lastCol);
        // With a pitch of 25, one fixed row and a scroll of 60, a clip starting at y = 25 begins
        // with row 85 / 25 = 3.
        a.firstRow = std::max(scrollY ? m_fixedRows : 0, (c.top() + a.dy) / pitch);
        a.lastRow = std::min((scrollY ? m_rowCount : m_fixedRows) - 1, (c.bottom() + a.dy) / pitch);
        areas.push_back(a);
    };
    add(QRect(0, 0, fw, fh), false, false);
    add(QRect(fw, 0, view.width() - fw, fh), true, false);
    add(QRect(0, fh, fw, view.height() - fh), false, true);
    add(QRect(fw, fh, view.width() - fw, view.height() - fh), true, true);

    // The band of rows that merged areas touch; rows outside it skip the lookup. With no merges
    // the starting values match no row.
    int mergeTop = INT_MAX, mergeBottom = -1;
    for (int i = 0; i < m_merges.Count(); ++i) {
        mergeTop = std::min(mergeTop, m_merges.Rect(i).top());
        mergeBottom = std::max(mergeBottom, m_merges.Rect(i).bottom());
    }

    for (const Area &a : areas) {
        painter.save();
        // Keeps a merged or partly scrolled cell from painting over the neighbouring fixed band.
        painter.setClipRect(a.clip);
        // Saving and restoring the painter undoes the font and pen of the previous area, so the
        // remembered style no longer holds.
        m_penStyle = nullptr;
        QList<QRect> mergedDone;
        for (int row = a.firstRow; row <= a.lastRow; ++row) {
            const int y = rowTop(row) - a.dy;
            const bool mergeRow = row >= mergeTop && row <= mergeBottom;
            for (int col = a.firstCol; col <= a.lastCol; ++col) {
                TGridDrawState state = (row < m_fixedRows || col < m_fixedCols) ? gdFixed : 0;
                QRect rect(colLeft(col) - a.dx, y, m_colWidths[size_t(col)], m_defaultRowHeight);
                int cellCol = col, cellRow = row;
                if (mergeRow) {
                    const QRect merged = m_merges.Find(col, row);
                    if (merged.isValid()) {
                        // The first visible cell of a merged area paints all of it and the others
                        // are skipped. The list is per area, so a merge that crosses a fixed edge
                        // is painted once on each side, clipped.
                        if (mergedDone.contains(merged))
                            continue;
                        mergedDone << merged;
                        // A merge may reach past the grid; without the limit, m_colWidths would be
                        // read beyond its end.
                        const int right = std::min(merged.right(), m_colCount - 1);
                        const int bottom = std::min(merged.bottom(), m_rowCount - 1);
                        // Text and hook get the top left cell, even when it is scrolled out of
                        // view.
                        cellCol = merged.left();
                        cellRow = merged.top();
                        // QRect corners are inclusive, hence the - 1. Columns 1 and 2, each 64
                        // wide with a line of 1, span 65 to 193: 129 pixels, the line between them
                        // included.
                        rect = QRect(QPoint(colLeft(cellCol) - a.dx, rowTop(cellRow) - a.dy),
                                     QPoint(colLeft(right) + m_colWidths[size_t(right)] - 1 - a.dx,
                                            rowTop(bottom) + m_defaultRowHeight - 1 - a.dy));
                        state |= gdMerged;
                    }
                }
                paintCell(painter, cellCol, cellRow, rect, state);
            }
        }
        painter.restore();
    }
}

void TZColorStringGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    GuardDeferred([&] { PaintCells(painter, event->rect()); });
}

void TZColorStringGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TZColorStringGrid::scrollContentsBy(int, int)
{
    // Everything is repainted instead of shifting the pixels, because the fixed bands must stay in
    // place.
    viewport()->update();
}

void TZColorStringGrid::keyPressEvent(QKeyEvent *event)
{
    // No current cell: the keys move the view, one row or one column at a time.
    QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
    // Home and End go to the ends of a row, and with Ctrl to the top and bottom of the grid. A
    // sideways arrow moves by the default column width, whatever the width of the column in view.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: (ctrl ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Other keys go to the base class and return early, so they are not accepted here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

bool TZColorStringGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        int col = 0, row = 0;
        QString hint;
        // The position is already relative to the viewport, as MouseToCell() expects. Without a
        // hook, or off the cells, the hint stays empty and a tip still showing is hidden.
        if (OnCellHint && MouseToCell(help->pos(), col, row))
            Guard([&] { hint = OnCellHint(col, row); });
        if (hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The cell's rectangle makes the tip disappear once the mouse leaves that cell, so the
            // next cell can show its own.
            QToolTip::showText(help->globalPos(), hint, viewport(), CellRect(col, row));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
