/*
 * A fixed-size grid of square cells whose painting and wording come from callbacks set from
 * outside: a cell painter, an overlay painter, tooltips, spoken names, a drag start and drop
 * hooks. It holds the current cell, which clicks, arrow keys and the context menu move through
 * select, emitting selectCell; setCurrentCell moves it without that signal. Drags go through the
 * hooks, which judge each position, while the grid paints any drop mark set on it over the cells.
 * For screen readers the grid is a table whose cell interfaces are made on demand, and each move
 * of the current cell is announced while the grid has the focus.
 */
#include "CellGrid.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace quillet::ui {

namespace {

// One cell of the table: it lives as long as its grid's interface, which
// deletes it, and reads everything from the grid as it is asked.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // Holds only a guarded grid pointer and its coordinates; every answer is computed from the
    // grid as it stands when asked.
    CellAccessible(CellGrid* grid, int column, int row) : m_grid(grid), m_column(column), m_row(row) {}

    bool isValid() const override { return !m_grid.isNull(); }
    // No QObject of its own, as a cell is not a widget.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_grid ? m_grid->cellName(m_column, m_row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_grid)
            return {};
        const QRect cell = m_grid->cellRect(m_column, m_row);
        return {m_grid->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        state.selected = isSelected();
        // Focused only when it is the current cell and the grid holds the keyboard focus.
        state.focused = isSelected() && m_grid->hasFocus();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the table-cell interface is offered; any other cast gives null.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return m_grid && m_grid->currentColumn() == m_column && m_grid->currentRow() == m_row;
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<CellGrid> m_grid;
    int m_column;
    int m_row;
};

// The grid as a table, cells in reading order: child index row * columns + column.
class CellGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CellGridAccessible(CellGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~CellGridAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // One child per cell: a 10 by 4 grid has 40.
    int childCount() const override { return grid()->columns() * grid()->rows(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Index to coordinates in reading order: with 10 columns, index 23 is row 2, column 3;
        // cellAt takes the row first.
        return cellAt(index / grid()->columns(), index % grid()->columns());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only the cell interfaces already made.
        for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates are mapped into the grid and tested against each cell's own rect, so
        // the lines between cells hit no child.
        const QPoint at = grid()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (grid()->cellRect(i % grid()->columns(), i / grid()->columns()).contains(at))
                return child(i);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        return grid()->hasFocus() ? cellAt(grid()->currentRow(), grid()->currentColumn()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Makes each cell's interface on first request and registers it with QAccessible, keeping its
    // id under the reading-order index so later requests return the same object.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= grid()->rows() || column >= grid()->columns())
            return nullptr;
        const int index = row * grid()->columns() + column;
        auto found = m_cells.constFind(index);
        if (found != m_cells.cend())
            return QAccessible::accessibleInterface(found.value());
        auto* cell = new CellAccessible(grid(), column, row);
        m_cells.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int columnCount() const override { return grid()->columns(); }
    int rowCount() const override { return grid()->rows(); }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    // There is always exactly one selected cell, the current one.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        return {cellAt(grid()->currentRow(), grid()->currentColumn())};
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    CellGrid* grid() const { return static_cast<CellGrid*>(widget()); }

    // Mutable because cells are made from const queries.
    mutable QHash<int, QAccessible::Id> m_cells;
};

// Answers only for objects of CellGrid's own class name; for anything else it gives null and
// leaves the object to Qt's other factories.
QAccessibleInterface* cellGridFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(CellGrid::staticMetaObject.className()))
        if (auto* grid = qobject_cast<CellGrid*>(object))
            return new CellGridAccessible(grid);
    return nullptr;
}

} // namespace

CellGrid::CellGrid(int columns, int rows, QWidget* parent) : QWidget(parent), m_columns(columns), m_rows(rows)
{
    // The factory is installed once, by the first grid built, through a function-local static.
    static const bool accessible = (QAccessible::installFactory(cellGridFactory), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QString CellGrid::cellName(int column, int row) const
{
    // Without a name callback a cell is named by its coordinates, such as "3,1".
    return m_name ? m_name(column, row) : QStringLiteral("%1,%2").arg(column).arg(row);
}

QString CellGrid::cellToolTip(int column, int row) const
{
    const QString own = m_tip ? m_tip(column, row) : QString();
    // An empty answer from the callback falls back to the widget's own tooltip.
    return own.isEmpty() ? toolTip() : own;
}

QSize CellGrid::sizeHint() const
{
    // A line around and between the cells.
    return {LineWidth + m_columns * (CellSize + LineWidth), LineWidth + m_rows * (CellSize + LineWidth)};
}

QRect CellGrid::cellRect(int column, int row) const
{
    // Cell (c, r) starts after c cells and c + 1 lines; the rect itself excludes the lines.
    return {LineWidth + column * (CellSize + LineWidth), LineWidth + row * (CellSize + LineWidth), CellSize, CellSize};
}

QRect CellGrid::cellsRect(int column, int row, int columns, int rows) const
{
    // Clipped to the grid on both sides: a 3-column span at column 8 of a 10-column grid ends at
    // column 9, and a span wholly outside gives an empty rect.
    const int lastColumn = std::min(column + columns, m_columns) - 1;
    const int lastRow = std::min(row + rows, m_rows) - 1;
    column = std::max(column, 0);
    row = std::max(row, 0);
    if (lastColumn < column || lastRow < row)
        return {};
    return cellRect(column, row).united(cellRect(lastColumn, lastRow));
}

// False for points outside every cell, such as the outer line at the left or top, or off the
// widget.
bool CellGrid::cellAt(const QPoint& at, int& column, int& row) const
{
    // Each cell with the line to its right and below it, as a click takes it.
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (cellRect(c, r).adjusted(0, 0, LineWidth, LineWidth).contains(at)) {
                column = c;
                row = r;
                return true;
            }
    return false;
}

bool CellGrid::event(QEvent* event)
{
    // Only with a tip callback set; otherwise Qt's ordinary tooltip handling runs.
    if (event->type() == QEvent::ToolTip && m_tip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int column = 0;
        int row = 0;
        if (cellAt(help->pos(), column, row)) {
            // Kept to the cell, so moving to the next one asks again.
            QToolTip::showText(help->globalPos(), cellToolTip(column, row), this, cellRect(column, row));
            return true;
        }
    }
    return QWidget::event(event);
}

void CellGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Dark lines, so empty silver cells still read as separate cells.
    painter.fillRect(rect(), QColor(64, 64, 64));
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            const QRect cell = cellRect(column, row);
            // Each cell is drawn clipped to its rect, with the painter restored after, so a
            // callback cannot spill onto the lines or a neighbour.
            painter.save();
            painter.setClipRect(cell);
            if (m_draw)
                m_draw(painter, cell, column, row);
            painter.restore();
        }
    if (m_drawOver) {
        painter.save();
        // The overlay draws unclipped over all the cells, which lets one shape span several.
        m_drawOver(painter);
        painter.restore();
    }
    if (!m_dropMark.isNull()) {
        // Over the cells as drawn, so the item under the drag still shows.
        const QRect from = cellRect(m_dropMark.left(), m_dropMark.top());
        const QRect to = cellRect(m_dropMark.right(), m_dropMark.bottom());
        painter.fillRect(QRect(from.topLeft(), to.bottomRight()), m_dropFits ? FitsColour : RefusedColour);
    }
    if (hasFocus()) {
        // A dotted mark on the current cell shows where the arrow keys start,
        // and the outer line in the highlight colour shows which grid has the
        // focus.
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(cellRect(m_currentColumn, m_currentRow).adjusted(1, 1, -2, -2));
        painter.setPen(QPen(palette().color(QPalette::Highlight), LineWidth));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CellGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    int column = 0;
    int row = 0;
    // Presses outside every cell are ignored; any button selects, but only the left arms a drag.
    if (!cellAt(at, column, row))
        return;
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = at;
    select(column, row);
}

void CellGrid::mouseMoveEvent(QMouseEvent* event)
{
    // A drag needs a left press still held and a drag-start callback; otherwise the press is
    // disarmed so later moves do nothing.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) || !m_dragStart) {
        m_pressed = false;
        return;
    }
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before starting, so one press starts at most one drag, from the pressed cell rather
    // than the one under the pointer now.
    m_pressed = false;
    int column = 0;
    int row = 0;
    if (cellAt(m_pressAt, column, row))
        m_dragStart(column, row);
}

void CellGrid::setDropHooks(DropHooks hooks)
{
    m_dropHooks = std::move(hooks);
    // The grid takes drops only once hooks are set.
    setAcceptDrops(true);
}

const QColor CellGrid::FitsColour(0, 160, 0, 140);
const QColor CellGrid::RefusedColour(200, 0, 0, 140);

void CellGrid::setDropMark(const QRect& cells, bool fits)
{
    // Clipped to the grid, so a mark for an item hanging over the edge covers only its cells
    // inside; an unchanged mark skips the repaint.
    const QRect mark = cells.intersected(QRect(0, 0, m_columns, m_rows));
    if (mark == m_dropMark && fits == m_dropFits)
        return;
    m_dropMark = mark;
    m_dropFits = fits;
    update();
}

void CellGrid::clearDropMark()
{
    // Repaints only when a mark is showing.
    if (m_dropMark.isNull())
        return;
    m_dropMark = {};
    update();
}

void CellGrid::dragEnterEvent(QDragEnterEvent* event)
{
    // Refused outright with no accept hook, no data, or a hook that declines it.
    if (!m_dropHooks.accepts || event->mimeData() == nullptr || !m_dropHooks.accepts(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken in even where it may not land, so that the moves that follow
    // come here and say where it may.
    dragMoveEvent(event);
    // A position where the item may not land still takes the enter, with IgnoreAction as its
    // action.
    if (!event->isAccepted())
        event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

Qt::DropAction CellGrid::judge(const QDropEvent& event) const
{
    int column = 0;
    int row = 0;
    // No over hook, or a position off every cell, refuses the drop.
    if (!m_dropHooks.over || !cellAt(event.position().toPoint(), column, row))
        return Qt::IgnoreAction;
    return m_dropHooks.over(event, column, row);
}

void CellGrid::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = judge(*event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void CellGrid::dragLeaveEvent(QDragLeaveEvent*)
{
    clearDropMark();
    if (m_dropHooks.leave)
        m_dropHooks.leave();
}

void CellGrid::dropEvent(QDropEvent* event)
{
    // Judged once more before the mark is cleared and the leave hook runs, so the view is reset
    // whatever follows.
    const Qt::DropAction action = judge(*event);
    clearDropMark();
    if (m_dropHooks.leave)
        m_dropHooks.leave();
    int column = 0;
    int row = 0;
    if (action == Qt::IgnoreAction || !m_dropHooks.drop || !cellAt(event->position().toPoint(), column, row)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    // The drop hook runs only after the event is accepted.
    m_dropHooks.drop(*event, column, row);
}

void CellGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // By mouse the cell under it, by the menu key the current one; either
    // is selected first, as a click would, so the menu acts on it.
    int column = m_currentColumn;
    int row = m_currentRow;
    QPoint at = event->globalPos();
    // The menu key opens the menu at the current cell's centre; a mouse click off every cell is
    // passed on.
    if (event->reason() != QContextMenuEvent::Mouse) {
        at = mapToGlobal(cellRect(column, row).center());
    } else if (!cellAt(event->pos(), column, row)) {
        event->ignore();
        return;
    }
    select(column, row);
    emit menuRequested(at);
    event->accept();
}

void CellGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl with an arrow asks to move the item and leaves the current cell alone; Ctrl with any
    // other key falls through to ordinary handling.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Left: emit moveRequested(-1, 0); return;
        case Qt::Key_Right: emit moveRequested(1, 0); return;
        case Qt::Key_Up: emit moveRequested(0, -1); return;
        case Qt::Key_Down: emit moveRequested(0, 1); return;
        default: break;
        }
    }
    int column = m_currentColumn;
    int row = m_currentRow;
    switch (event->key()) {
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    // Home and End go to the first and last column of the current row.
    case Qt::Key_Home: column = 0; break;
    case Qt::Key_End: column = m_columns - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // Space and Enter select the current cell again, emitting selectCell once more.
    case Qt::Key_Enter: break; // the current cell, as after Tab
    // Other keys go to QWidget, so Tab and the rest keep working.
    default: QWidget::keyPressEvent(event); return;
    }
    // An arrow at an edge does nothing; there is no wrapping.
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    select(column, row);
}

void CellGrid::setCurrentCell(int column, int row)
{
    // Clamped into the grid: column 12 on a 10-column grid becomes 9. No selectCell is emitted.
    m_currentColumn = std::clamp(column, 0, m_columns - 1);
    m_currentRow = std::clamp(row, 0, m_rows - 1);
    update();
    announceCurrent();
}

void CellGrid::select(int column, int row)
{
    // No clamping here; every caller passes a cell already inside the grid.
    m_currentColumn = column;
    m_currentRow = row;
    emit selectCell(column, row);
    update();
    announceCurrent();
}

void CellGrid::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    announceCurrent();
}

void CellGrid::announceCurrent()
{
    // Announced only while focused, with the child given by the same reading-order index the table
    // uses.
    if (!hasFocus())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(m_currentRow * m_columns + m_currentColumn);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillet::ui
