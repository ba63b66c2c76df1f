#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

namespace quillet::ui {

// A filled outline (circle, rectangle or rounded rectangle) that reports a
// mouse press. It takes no keyboard focus itself; the figure it belongs to
// does, and marks the shape the keys are on.
class SlotShape : public QWidget {
    Q_OBJECT

public:
    enum class Outline { Circle, Rectangle, RoundRect };
    // Paints over the fill, inside the outline's pen: the painter and the
    // area the pen leaves free.
    using DrawOver = std::function<void(QPainter&, const QRectF& inside)>;

    SlotShape(Outline outline, QWidget* parent = nullptr);

    Outline outline() const { return m_outline; }
    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    bool focusMark() const { return m_focusMark; }
    void setFocusMark(bool on);
    void setDrawOver(DrawOver draw);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Outline m_outline;
    QColor m_fill = QColor(192, 192, 192);
    int m_penWidth = 1;
    bool m_focusMark = false;
    DrawOver m_drawOver;
};

} // namespace quillet::ui
