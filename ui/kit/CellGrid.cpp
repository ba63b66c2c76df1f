#include "CellGrid.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quillet::ui {

CellGrid::CellGrid(int columns, int rows, QWidget* parent) : QWidget(parent), m_columns(columns), m_rows(rows)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QSize CellGrid::sizeHint() const
{
    // A line around and between the cells.
    return {LineWidth + m_columns * (CellSize + LineWidth), LineWidth + m_rows * (CellSize + LineWidth)};
}

QRect CellGrid::cellRect(int column, int row) const
{
    return {LineWidth + column * (CellSize + LineWidth), LineWidth + row * (CellSize + LineWidth), CellSize, CellSize};
}

void CellGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Dark lines, so empty silver cells still read as separate cells.
    painter.fillRect(rect(), QColor(64, 64, 64));
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            const QRect cell = cellRect(column, row);
            painter.save();
            painter.setClipRect(cell);
            if (m_draw)
                m_draw(painter, cell, column, row);
            painter.restore();
        }
    if (hasFocus()) {
        // A dotted mark on the current cell shows where the arrow keys start.
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(cellRect(m_currentColumn, m_currentRow).adjusted(1, 1, -2, -2));
    }
}

void CellGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            if (cellRect(column, row).adjusted(0, 0, LineWidth, LineWidth).contains(at)) {
                select(column, row);
                return;
            }
}

void CellGrid::keyPressEvent(QKeyEvent* event)
{
    int column = m_currentColumn;
    int row = m_currentRow;
    switch (event->key()) {
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Home: column = 0; break;
    case Qt::Key_End: column = m_columns - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: break; // the current cell, as after Tab
    default: QWidget::keyPressEvent(event); return;
    }
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    select(column, row);
}

void CellGrid::setCurrentCell(int column, int row)
{
    m_currentColumn = std::clamp(column, 0, m_columns - 1);
    m_currentRow = std::clamp(row, 0, m_rows - 1);
    update();
}

void CellGrid::select(int column, int row)
{
    m_currentColumn = column;
    m_currentRow = row;
    emit selectCell(column, row);
    update();
}

} // namespace quillet::ui
