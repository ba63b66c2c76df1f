#pragma once

#include <functional>

#include <QRect>
#include <QWidget>

namespace quillet::ui {

// A grid of square 25-pixel cells with lines between them. The owner paints
// each cell and is told when the user selects one, by mouse, by the arrow
// keys, or by Space or Enter on the current cell; the grid keeps a current
// cell (initially column 0, row 0). Ctrl with an arrow asks the owner to
// move what is selected one cell that way. For a screen reader the grid is
// a table of cells the owner names, and the current cell is announced as
// it moves.
class CellGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int CellSize = 25;
    static constexpr int LineWidth = 1;

    // Paints one cell: the painter, the cell's rectangle, its column and row.
    using DrawCell = std::function<void(QPainter&, const QRect&, int column, int row)>;
    // What a screen reader says for a cell ("Inventory 2,0: empty").
    using CellName = std::function<QString(int column, int row)>;
    // Paints over all the cells at once, lines between them included, for
    // what spans several cells; the painter is not clipped to a cell.
    using DrawOver = std::function<void(QPainter&)>;
    // A cell's own tooltip; an empty text leaves the grid's tooltip.
    using CellToolTip = std::function<QString(int column, int row)>;

    CellGrid(int columns, int rows, QWidget* parent = nullptr);

    void setDrawCell(DrawCell draw) { m_draw = std::move(draw); }
    void setCellName(CellName name) { m_name = std::move(name); }
    void setDrawOver(DrawOver draw) { m_drawOver = std::move(draw); }
    void setCellToolTip(CellToolTip tip) { m_tip = std::move(tip); }
    // The tooltip shown over a cell: its own, or else the grid's.
    QString cellToolTip(int column, int row) const;
    // The rectangle covering the cells from (column, row), lines between them
    // included; clipped to the grid.
    QRect cellsRect(int column, int row, int columns, int rows) const;
    QString cellName(int column, int row) const;

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int currentColumn() const { return m_currentColumn; }
    int currentRow() const { return m_currentRow; }

    // Makes a cell current as a program does, telling no one: filling a
    // view from data never runs the user's handlers.
    void setCurrentCell(int column, int row);

    // The rectangle of a cell in the grid's own coordinates.
    Q_INVOKABLE QRect cellRect(int column, int row) const;

    QSize sizeHint() const override;

signals:
    void selectCell(int column, int row);
    // Ctrl with an arrow key: one cell across (dColumn) or down (dRow).
    void moveRequested(int dColumn, int dRow);
    // A right click or the menu key, after the cell was selected; `at` is
    // where the menu goes, in global coordinates.
    void menuRequested(const QPoint& at);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void select(int column, int row);
    // The cell under a point (a cell owns the lines right of and below it),
    // or false outside the cells.
    bool cellAt(const QPoint& at, int& column, int& row) const;
    // Tells a screen reader which cell is current, while the grid has the focus.
    void announceCurrent();

    int m_columns;
    int m_rows;
    int m_currentColumn = 0;
    int m_currentRow = 0;
    DrawCell m_draw;
    CellName m_name;
    DrawOver m_drawOver;
    CellToolTip m_tip;
};

} // namespace quillet::ui
