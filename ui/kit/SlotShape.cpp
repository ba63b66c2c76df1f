/*
 * Paints a widget as one outline filled with a colour, then an optional picture drawn by the
 * caller inside the pen, then an optional dotted focus mark. A press of any mouse button emits
 * pressed. Each setter except setDrawOver repaints only when its value changes.
 */
#include "SlotShape.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace quillet::ui {

SlotShape::SlotShape(Outline outline, QWidget* parent) : QWidget(parent), m_outline(outline)
{
    setFocusPolicy(Qt::NoFocus);
}

void SlotShape::setFill(const QColor& fill)
{
    if (fill != m_fill) {
        m_fill = fill;
        update();
    }
}

void SlotShape::setPenWidth(int width)
{
    if (width != m_penWidth) {
        m_penWidth = width;
        update();
    }
}

void SlotShape::setFocusMark(bool on)
{
    if (on != m_focusMark) {
        m_focusMark = on;
        update();
    }
}

void SlotShape::setDrawOver(DrawOver draw)
{
    m_drawOver = std::move(draw);
    update();
}

void SlotShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The outline lies inside the widget: half the pen on each side of the
    // path, so a wide pen grows inward.
    const qreal half = m_penWidth / 2.0;
    // With a pen of 4, the path lies 2 pixels in, so the stroke's outer edge meets the widget's
    // edge.
    QRectF area = QRectF(rect()).adjusted(half, half, -half, -half);
    QPen pen(Qt::black, m_penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(m_fill);
    switch (m_outline) {
    case Outline::Circle: {
        painter.setRenderHint(QPainter::Antialiasing);
        // The smaller side is used, so a widget that is not square shows a centred circle rather
        // than an ellipse.
        const qreal side = std::min(area.width(), area.height());
        QRectF circle(0, 0, side, side);
        circle.moveCenter(area.center());
        painter.drawEllipse(circle);
        break;
    }
    case Outline::Rectangle:
        painter.drawRect(area);
        break;
    case Outline::RoundRect: {
        painter.setRenderHint(QPainter::Antialiasing);
        // The corner radius is a quarter of the smaller side, so corners scale with the shape.
        const qreal radius = std::min(area.width(), area.height()) / 4;
        painter.drawRoundedRect(area, radius, radius);
        break;
    }
    }
    if (m_drawOver) {
        // Saved and restored, so pen or brush changes made by the callback do not reach the focus
        // mark.
        painter.save();
        const qreal pen = m_penWidth;
        // The inset is the whole pen width, so the picture stays clear of the stroke.
        QRectF inside = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
        if (m_outline == Outline::Circle) {
            // The square within the circle.
            const qreal side = std::min(inside.width(), inside.height()) / 1.4142;
            const QPointF centre = inside.center();
            inside = QRectF(0, 0, side, side);
            inside.moveCenter(centre);
        }
        m_drawOver(painter, inside);
        painter.restore();
    }
    if (m_focusMark) {
        // Dotted, as on the grid's current cell: where the keys start.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void SlotShape::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    // Accepted, so the press is not passed on to the parent widget.
    event->accept();
}

} // namespace quillet::ui
