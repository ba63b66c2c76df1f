#pragma once

#include <functional>

#include <QRect>
#include <QWidget>

class QDropEvent;
class QMimeData;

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

    // Drags, which the owner runs: it is told when the mouse moves far
    // enough from a cell pressed with the left button, and judges what is
    // dragged over a cell.
    using DragStart = std::function<void(int column, int row)>;
    struct DropHooks {
        // Whether the grid takes this kind of drag at all.
        std::function<bool(const QMimeData&)> accepts;
        // What a drop on that cell would do (its proposed action, modifiers
        // and data are in the event); Qt::IgnoreAction refuses it there.
        std::function<Qt::DropAction(const QDropEvent&, int column, int row)> over;
        std::function<void(const QDropEvent&, int column, int row)> drop;
        // The drag left the grid or ended on it.
        std::function<void()> leave;
    };
    void setDragStart(DragStart start) { m_dragStart = std::move(start); }
    void setDropHooks(DropHooks hooks);
    // Cells shaded while a drag is over them (columns and rows of cells, not
    // pixels), in one colour where the dragged thing fits and another where
    // it does not; cut to the grid.
    void setDropMark(const QRect& cells, bool fits);
    void clearDropMark();
    QRect dropMark() const { return m_dropMark; }
    bool dropMarkFits() const { return m_dropFits; }
    static const QColor FitsColour;
    static const QColor RefusedColour;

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
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void select(int column, int row);
    // The cell under a point (a cell owns the lines right of and below it),
    // or false outside the cells.
    bool cellAt(const QPoint& at, int& column, int& row) const;
    // What the owner says a drop at the event's point would do.
    Qt::DropAction judge(const QDropEvent& event) const;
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
    DragStart m_dragStart;
    DropHooks m_dropHooks;
    // Where the left button went down, while a drag may still start from there.
    QPoint m_pressAt;
    bool m_pressed = false;
    QRect m_dropMark;
    bool m_dropFits = false;
};

} // namespace quillet::ui
