#pragma once
// A string grid for large tables of small cells (a rooms-by-days schedule): fixed rows and
// columns that stay in place while the rest scrolls, per-column widths, cell texts, a cell
// style and a fixed-cell style, grid lines, merged rectangles, and a draw-cell event whose
// handler fills cells on the grid's canvas. Only the cells in view are painted, so a thousand
// rows by a hundred columns scroll as smoothly as ten.
//
// Painting order of one cell: background of its style, then the draw-cell handler and the
// cell's text, the text last while DefaultDrawing is on. Grid lines lie between cells, outside
// the rectangle the handler gets, so with DefaultDrawing off nothing the grid paints covers a
// handler's fill.

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

struct TCellStyle {
    QFont Font;
    QColor FontColor;
    QColor Color; // background
};

struct TLineDesign {
    QColor LineUpColor;   // the lines between cells
};

// Merged rectangles, inclusive grid coordinates. Duplicates may be added; each is painted once.
class TMergeCells {
public:
    void AddRectXY(int left, int top, int right, int bottom);
    int Count() const { return int(m_rects.size()); }
    QRect Rect(int index) const { return m_rects.at(size_t(index)); } // x: column, y: row
    void Clear();
    // The merged rectangle that holds the cell, or an invalid one.
    QRect Find(int col, int row) const;

private:
    std::vector<QRect> m_rects;
    mutable QHash<quint64, int> m_cellIndex; // cell -> first rectangle holding it
    mutable bool m_dirty = false;
};

enum TGridDrawStateFlag { gdFixed = 0x1, gdMerged = 0x2 };
using TGridDrawState = int;

// The canvas a draw-cell handler paints on: set Brush, then FillRect.
class TCanvas {
public:
    // The cell's background is painted when the handler first paints anything that does not
    // cover the whole cell, or after it returns: a cell the handler fills is filled once.
    TCanvas(QPainter &painter, const QRect &cell, const QColor &background)
        : m_painter(painter), m_cell(cell), m_background(background), m_pending(background.isValid())
    {
    }
    QColor Brush;
    void FillRect(const QRect &rect)
    {
        if (m_pending && !rect.contains(m_cell))
            PaintBackground();
        m_pending = false;
        m_painter.fillRect(rect, Brush);
    }
    void PaintBackground()
    {
        if (m_pending)
            m_painter.fillRect(m_cell, m_background);
        m_pending = false;
    }

private:
    QPainter &m_painter;
    QRect m_cell;
    QColor m_background;
    bool m_pending;
};

class TZColorStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TZColorStringGrid(QWidget *parent = nullptr);

    int ColCount() const { return m_colCount; }
    void SetColCount(int count); // shrinking drops the texts of the removed cells
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);

    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    static constexpr int GridLineWidth = 1;

    // Column first, then row.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    TMergeCells &MergeCells() { return m_merges; }
    const TMergeCells &MergeCells() const { return m_merges; }
    // Call after adding merged rectangles so the view repaints them.
    void MergesChanged() { viewport()->update(); }

    // On: texts are written over what the handler painted; off: the handler paints last.
    bool DefaultDrawing = true;
    QColor FixedColor;
    TCellStyle CellStyle;
    TCellStyle FixedCellStyle;
    TLineDesign LineDesign;
    // Called for each painted cell (merged ones once, with the whole rectangle).
    std::function<void(TZColorStringGrid &sender, int col, int row, const QRect &rect, TGridDrawState state)>
        OnDrawCell;
    // A hover text for the cell, or empty for none.
    std::function<QString(int col, int row)> OnCellHint;
    TCanvas *Canvas() const { return m_canvas; } // during OnDrawCell only

    // The cell's rectangle in viewport coordinates as painted now (scrolling included).
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; false outside the cells.
    bool MouseToCell(const QPoint &point, int &col, int &row) const;
    // Scrolls so the first non-fixed row in view is row / column is col.
    void SetTopRow(int row);
    int TopRow() const;
    void SetLeftCol(int col);
    int LeftCol() const;

    // Paints the viewport into painter, as a paint event does; for pictures and measurements.
    void PaintCells(QPainter &painter, const QRect &region);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize sizeHint() const override;

private:
    int colLeft(int col) const;   // content x of a column's left edge, line included
    int rowTop(int row) const;
    int fixedWidth() const;
    int fixedHeight() const;
    int colAt(int contentX) const; // the column whose span holds x, or ColCount()
    void rebuildColumns();
    void updateScrollBars();
    void paintCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state);
    static quint64 cellKey(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 18;
    std::vector<int> m_colWidths;   // per column
    std::vector<int> m_colLefts;    // per column + 1: prefix sums of width + line
    QHash<quint64, QString> m_texts;
    TMergeCells m_merges;
    TCanvas *m_canvas = nullptr;
    const TCellStyle *m_penStyle = nullptr; // whose font and pen the painter holds now
};
