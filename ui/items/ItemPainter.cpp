/*
 * Draws item pictures: each kind's shape is built once in a unit square, flattened to polygons and
 * cached in a static array indexed by kind. paintItem fills the footprint's ground, framed in
 * black when selected, then shrinks the footprint and hands it to paintGlyph. The item overload of
 * paintGlyph picks the kind from the base type and the colour from inkOf. The other overload fits
 * a box, maps the unit square onto it with the painter's transform and fills the cached path with
 * a one-pixel black outline, restoring the painter afterwards.
 */
#include "ItemPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "ItemColours.h"

namespace quillet::ui {

const QColor ItemPainter::PlainInk(224, 224, 224);
const QColor ItemPainter::MagicInk(96, 160, 255);
const QColor ItemPainter::RareInk(255, 144, 0);
const QColor ItemPainter::SetInk(0, 200, 64);

namespace {

// Each kind's picture in a unit square (0..1 both ways, y down).
QPainterPath sword()
{
    QPainterPath path;
    // Blade tip at the top centre, blade 0.38..0.62 wide, crossguard 0.1..0.9 across y 0.68..0.76,
    // grip 0.4..0.6 down to y 0.9.
    path.moveTo(0.5, 0.0);
    path.lineTo(0.62, 0.14);
    path.lineTo(0.62, 0.68);
    path.lineTo(0.9, 0.68);
    path.lineTo(0.9, 0.76);
    path.lineTo(0.6, 0.76);
    path.lineTo(0.6, 0.9);
    path.lineTo(0.4, 0.9);
    path.lineTo(0.4, 0.76);
    path.lineTo(0.1, 0.76);
    path.lineTo(0.1, 0.68);
    path.lineTo(0.38, 0.68);
    path.lineTo(0.38, 0.14);
    path.closeSubpath();
    // The pommel is its own subpath, spanning y 0.9..1.0, so it touches the grip's end and the
    // square's bottom edge.
    path.addEllipse(QPointF(0.5, 0.95), 0.08, 0.05);
    return path;
}

QPainterPath armour()
{
    // A tunic: shoulders, short sleeves, a neck cut out.
    QPainterPath path;
    path.moveTo(0.35, 0.08);
    path.quadTo(0.5, 0.25, 0.65, 0.08);
    path.lineTo(0.95, 0.22);
    path.lineTo(0.85, 0.45);
    path.lineTo(0.76, 0.4);
    path.lineTo(0.76, 0.95);
    path.lineTo(0.24, 0.95);
    path.lineTo(0.24, 0.4);
    path.lineTo(0.15, 0.45);
    path.lineTo(0.05, 0.22);
    path.closeSubpath();
    return path;
}

QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(0.1, 0.08);
    path.lineTo(0.9, 0.08);
    path.lineTo(0.9, 0.45);
    path.quadTo(0.88, 0.8, 0.5, 0.97);
    path.quadTo(0.12, 0.8, 0.1, 0.45);
    path.closeSubpath();
    // A cross on its face, cut out.
    QPainterPath cross;
    cross.addRect(QRectF(0.45, 0.18, 0.1, 0.6));
    cross.addRect(QRectF(0.25, 0.36, 0.5, 0.1));
    // Winding fill keeps the square where the two bars overlap inside the cross; simplified() then
    // merges the bars into one outline before it is cut from the shield.
    cross.setFillRule(Qt::WindingFill);
    return path.subtracted(cross.simplified());
}

QPainterPath potion()
{
    QPainterPath path;
    path.addEllipse(QPointF(0.5, 0.66), 0.32, 0.3);
    path.addRect(QRectF(0.4, 0.14, 0.2, 0.26));
    path.addRect(QRectF(0.34, 0.04, 0.32, 0.1));
    // The neck (y 0.14..0.40) overlaps the bottle's top (y 0.36); winding fill keeps that overlap
    // filled instead of leaving a hole as odd-even filling would.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath ring()
{
    // A band with a stone on top.
    QPainterPath band;
    band.addEllipse(QPointF(0.5, 0.6), 0.42, 0.38);
    QPainterPath stone;
    stone.moveTo(0.5, 0.0);
    stone.lineTo(0.72, 0.2);
    stone.lineTo(0.5, 0.4);
    stone.lineTo(0.28, 0.2);
    stone.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(0.5, 0.62), 0.2, 0.16);
    // The stone (y 0..0.4) overlaps the band's top at y 0.22; the hole is cut last so that it
    // stays open.
    return band.united(stone).subtracted(hole);
}

QPainterPath gem()
{
    QPainterPath path;
    path.moveTo(0.3, 0.12);
    path.lineTo(0.7, 0.12);
    path.lineTo(0.94, 0.38);
    path.lineTo(0.5, 0.94);
    path.lineTo(0.06, 0.38);
    path.closeSubpath();
    return path;
}

QPainterPath scroll()
{
    // A sheet between two rolls.
    QPainterPath path;
    path.addRect(QRectF(0.18, 0.16, 0.64, 0.68));
    path.addRoundedRect(QRectF(0.08, 0.06, 0.84, 0.14), 0.07, 0.07);
    path.addRoundedRect(QRectF(0.08, 0.8, 0.84, 0.14), 0.07, 0.07);
    path.setFillRule(Qt::WindingFill);
    // simplified() merges the sheet and both rolls into one outline, so no edge of the sheet shows
    // across the rolls.
    return path.simplified();
}

QPainterPath star()
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 0.48 : 0.2;
        // Ten points 36 degrees apart, alternating outer radius 0.48 and inner radius 0.2,
        // starting straight up because y grows downward.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // The centre sits at y 0.54 because the lowest points, at 54 degrees below the horizontal,
        // reach only 0.54 + 0.48 * 0.809 ≈ 0.93, while the top point reaches 0.06.
        const QPointF point(0.5 + radius * std::cos(angle), 0.54 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QPainterPath pouch()
{
    QPainterPath path;
    path.moveTo(0.38, 0.3);
    path.lineTo(0.3, 0.1);
    path.lineTo(0.7, 0.1);
    path.lineTo(0.62, 0.3);
    path.cubicTo(1.0, 0.45, 0.98, 0.95, 0.5, 0.95);
    path.cubicTo(0.02, 0.95, 0.0, 0.45, 0.38, 0.3);
    path.closeSubpath();
    return path;
}

// Counts the kinds only while Other is the enum's last value.
constexpr int KindCount = static_cast<int>(ItemKind::Other) + 1;

// Curves flattened once, finely enough for a picture hundreds of pixels
// wide, so painting a grid does not flatten them again for every item.
QPainterPath flattened(const QPainterPath& path)
{
    // Scaling up 512 times before toSubpathPolygons makes curves flatten into enough points for a
    // picture about 512 pixels wide; the inverse scale returns them to the unit square.
    constexpr qreal Fine = 512;
    QPainterPath flat;
    // The copied fill rule keeps overlaps filled in winding paths such as the potion.
    flat.setFillRule(path.fillRule());
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(Fine, Fine)))
        flat.addPolygon(QTransform::fromScale(1 / Fine, 1 / Fine).map(polygon));
    return flat;
}

const QPainterPath& glyphOf(ItemKind kind)
{
    // Built on the first call and shared by every later one. If KindCount exceeds the nine
    // initialisers, the remaining entries are empty paths that draw nothing.
    static const std::array<QPainterPath, KindCount> paths = {
        flattened(sword()), flattened(armour()), flattened(shield()),
        flattened(potion()), flattened(ring()),  flattened(gem()),
        flattened(scroll()), flattened(star()),  flattened(pouch()),
    };
    // Pins the list's order at the sword (Weapon) and the star (Quest); the other entries rely on
    // the enum keeping this order.
    static_assert(static_cast<int>(ItemKind::Weapon) == 0 && static_cast<int>(ItemKind::Quest) == 7);
    // The kind's value must be below KindCount; nothing checks it here.
    return paths[static_cast<std::size_t>(kind)];
}

} // namespace

QColor ItemPainter::inkOf(const VarkanItem& item)
{
    // For example, an item that is both rare and magic gets RareInk, and one with none of the
    // three flags gets PlainInk.
    if (item.IsSetItem())
        return SetInk;
    if (item.IsRare())
        return RareInk;
    if (item.IsMagic())
        return MagicInk;
    return PlainInk;
}

void ItemPainter::paintItem(QPainter& painter, const QRect& footprint, const VarkanItem& item, const QColor& ground,
                            bool selected, const QColor& selectedGround)
{
    // An empty footprint draws nothing at all, not even its ground.
    if (footprint.isEmpty())
        return;
    QRect inside = footprint;
    if (selected) {
        painter.fillRect(footprint, colours::Black);
        // The black frame is colours::Inset wide on every side, and the selected ground fills only
        // what lies inside it.
        inside = footprint.adjusted(colours::Inset, colours::Inset, -colours::Inset, -colours::Inset);
        painter.fillRect(inside, selectedGround);
    } else {
        painter.fillRect(footprint, ground);
    }
    // Beyond the selection's frame even when unselected, so selecting an
    // item changes its ground and never its picture.
    const int room = colours::Inset + Margin;
    // With Margin 1 the picture's box is Inset + 1 pixels in from each edge of the footprint.
    paintGlyph(painter, QRectF(footprint).adjusted(room, room, -room, -room), item);
}

void ItemPainter::paintGlyph(QPainter& painter, const QRectF& box, const VarkanItem& item)
{
    paintGlyph(painter, box, itemKindOf(item.GetBaseType()), inkOf(item));
}

void ItemPainter::paintGlyph(QPainter& painter, const QRectF& box, ItemKind kind, const QColor& ink)
{
    // The outline's pen and its smoothing stay inside the box.
    const QRectF area = box.adjusted(1, 1, -1, -1);
    // For example, a 3-pixel-wide box leaves a 1-pixel area, and nothing is drawn.
    if (area.width() < 2 || area.height() < 2)
        return;
    // A weapon runs the length of its footprint, however long; every other
    // picture keeps its proportions in the middle.
    QRectF fit = area;
    if (kind == ItemKind::Weapon) {
        // For example, a 40x100 area keeps 40x100 and the sword is stretched to fill it, while a
        // 60x60 area becomes 30x60.
        fit.setWidth(std::min(area.width(), area.height() / 2));
    } else {
        const qreal side = std::min(area.width(), area.height());
        // For example, a 40x100 area gives a 40x40 square, which moveCenter then places halfway
        // down.
        fit.setSize({side, side});
    }
    fit.moveCenter(area.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(fit.topLeft());
    // After translate and scale, unit-square coordinates land on fit, unevenly for a weapon.
    painter.scale(fit.width(), fit.height());
    QPen outline(colours::Black, 1);
    outline.setCosmetic(true); // one pixel wide whatever the scale
    painter.setPen(outline);
    painter.setBrush(ink);
    painter.drawPath(glyphOf(kind));
    // Restores the transform, render hints, pen and brush, so the caller's painter state is
    // unchanged.
    painter.restore();
}

} // namespace quillet::ui
