/*
 * Builds icons from pictures painted in code rather than loaded from files. Each draw function
 * paints on a 16 x 16 canvas; iconFrom wraps it in a DrawnIconEngine, which renders a pixmap for a
 * side the first time that side is asked for and keeps it. toolIcon picks the draw function by the
 * enum's value. programIcon keeps a single icon in an object owned by the application, so it is
 * built once and freed with it. Disabled and selected looks are derived from the drawn picture by
 * the style.
 */
#include "Icons.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace quillet::ui {

namespace {

using Draw = void (*)(QPainter&);

// Pictures are drawn on a 16 x 16 canvas, at each size when it is first
// asked for: a start-up draws only what its first window shows.
QPixmap drawnAt(Draw draw, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps canvas units to pixels: at size 32 each unit is 2 pixels, so a 0.8 pen is 1.6 pixels
    // wide.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    return pixmap;
}

// Holds the draw function, the sizes it advertises and one cached pixmap per side drawn so far.
class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(Draw draw, QList<int> sizes) : m_draw(draw), m_sizes(std::move(sizes)) {}

    // The copy takes the cache along, so a cloned icon does not redraw sides already drawn.
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("QuilletDrawn"); }

    // Mode and state are ignored: every mode offers the same advertised sizes.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : m_sizes)
            sizes << QSize(size, size);
        return sizes;
    }
    // Pictures are square, so the answer is the largest square that fits; 32 x 24 gives 24 x 24.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // At least 1, so an empty or negative request still yields a one-pixel picture instead of
        // a null pixmap.
        const int side = std::max(1, std::min(size.width(), size.height()));
        // The hash inserts a null pixmap for a side it has not seen; that null marks it as still
        // to be drawn.
        QPixmap& drawn = m_drawn[side];
        if (drawn.isNull())
            drawn = drawnAt(m_draw, side);
        // Active uses the plain picture as well; Disabled and Selected are generated from it on
        // each call, and those results are not cached.
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return drawn;
        // Greyed (or tinted) as Qt does for the pictures it is given.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // On a screen scaled by 2, a 16 x 16 rectangle asks for a 32 x 32 pixmap, which is then
        // marked with ratio 2 so it fills the 16 logical pixels sharply.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

private:
    Draw m_draw;
    QList<int> m_sizes;
    QHash<int, QPixmap> m_drawn;
};

// The QIcon takes ownership of the engine.
QIcon iconFrom(Draw draw, QList<int> sizes)
{
    return QIcon(new DrawnIconEngine(draw, std::move(sizes)));
}

const QColor Ink(40, 40, 48);

void drawOpen(QPainter& p)
{
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(QColor(222, 178, 74));
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    p.setBrush(QColor(246, 211, 110));
    QPolygonF front;
    front << QPointF(3.5, 7.5) << QPointF(15, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    p.drawPolygon(front);
    p.setBrush(QColor(222, 178, 74));
    p.drawRect(QRectF(1.5, 3, 5, 1.5));
}

void drawSave(QPainter& p)
{
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(QColor(58, 92, 170));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(200, 200, 208));
    p.drawRect(QRectF(4, 9.5, 8, 5));
    p.setBrush(Ink);
    p.drawRect(QRectF(9.5, 2.5, 1.5, 3));
}

void drawCut(QPainter& p)
{
    p.setPen(QPen(QColor(120, 124, 136), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
    p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
    p.setPen(QPen(QColor(180, 30, 30), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12.3), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12.3), 2.3, 2.3);
}

// Ruled lines every 2 units from 2.5 below the top while they stay over 1 above the bottom: a page
// from 1.5, 10 high (bottom 11.5), gets lines at 4, 6, 8 and 10.
void drawPage(QPainter& p, QRectF r)
{
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(120, 140, 180), 0.7));
    for (double y = r.top() + 2.5; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 1.5, y), QPointF(r.right() - 1.5, y));
}

void drawCopy(QPainter& p)
{
    // The second page is drawn after the first, so it lies over it.
    drawPage(p, QRectF(1.5, 1.5, 8, 10));
    drawPage(p, QRectF(6.5, 4.5, 8, 10));
}

void drawPaste(QPainter& p)
{
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(QColor(160, 110, 60));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
    p.setBrush(QColor(190, 190, 196));
    p.drawRect(QRectF(4, 1.5, 5, 2.5));
    drawPage(p, QRectF(7, 6.5, 7.5, 8));
}

void drawExit(QPainter& p)
{
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(QColor(150, 96, 52));
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setBrush(QColor(250, 220, 80));
    p.drawEllipse(QPointF(8, 8.5), 0.8, 0.8);
    p.setPen(QPen(QColor(30, 130, 50), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(9.5, 8), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
    p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
}

// A quill over a sheet of parchment.
void drawProgram(QPainter& p)
{
    p.setPen(QPen(QColor(120, 90, 40), 0.6));
    p.setBrush(QColor(240, 222, 170));
    p.drawRoundedRect(QRectF(1.5, 3, 10, 12), 1, 1);
    p.setPen(QPen(QColor(150, 120, 70), 0.5));
    for (double y = 6; y < 14; y += 2)
        p.drawLine(QPointF(3, y), QPointF(9, y));
    QPainterPath feather;
    feather.moveTo(5.5, 13.5);
    feather.cubicTo(7, 8, 10.5, 3, 15, 0.8);
    feather.cubicTo(14, 5, 11, 10, 5.5, 13.5);
    p.setPen(QPen(QColor(30, 50, 90), 0.6));
    p.setBrush(QColor(90, 130, 200));
    p.drawPath(feather);
    p.setPen(QPen(QColor(20, 20, 30), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 13.5), QPointF(4.3, 15.2));
}

} // namespace

QIcon toolIcon(ToolPicture picture)
{
    // The array's order must match the enum's, since the enum value is the index.
    static const Draw draws[] = {drawOpen, drawSave, drawCut, drawCopy, drawPaste, drawExit};
    return iconFrom(draws[static_cast<int>(picture)], {16, 32});
}

namespace {

// Every window carries the program icon, so it is drawn once; the cache
// lives and dies with the application, as pixmaps must.
class IconCache : public QObject {
public:
    using QObject::QObject;
    // More sizes than the tool pictures, up to 128, for the larger places a program icon appears.
    QIcon program = iconFrom(drawProgram, {16, 32, 48, 64, 128});
};

} // namespace

QIcon programIcon()
{
    // The guarded pointer turns null once the application deletes the cache, so a later call makes
    // a new one rather than using a freed object.
    static QPointer<IconCache> cache;
    if (cache.isNull())
        cache = new IconCache(QCoreApplication::instance());
    return cache->program;
}

} // namespace quillet::ui
