#pragma once

#include <QColor>
#include <QRect>

#include "BaseTypes.h"
#include "VarkanItem.h"

class QPainter;

namespace quillet::ui {

// Draws an item as one shape over its whole footprint: the ground that says
// whether it is selected, and on it a picture of its kind in a colour that
// says whether it is plain, magic, rare or a set item. Everything is drawn as
// paths in logical coordinates, so it stays sharp at any scale.
class ItemPainter {
public:
    // The picture's colours, one per quality.
    static const QColor PlainInk;
    static const QColor MagicInk;
    static const QColor RareInk;
    static const QColor SetInk;
    // Room left around the picture, so the ground still shows at its edges.
    static constexpr int Margin = 1;

    // The whole footprint (cells and the lines between them): filled with
    // `ground`, or when selected, framed in black with `selectedGround`
    // inside; the picture goes on top.
    static void paintItem(QPainter& painter, const QRect& footprint, const VarkanItem& item, const QColor& ground,
                          bool selected, const QColor& selectedGround);
    // Only the picture, fitted into `box` (its outline too): a slot's shape
    // draws its own ground.
    static void paintGlyph(QPainter& painter, const QRectF& box, const VarkanItem& item);
    static void paintGlyph(QPainter& painter, const QRectF& box, ItemKind kind, const QColor& ink);

    // Set before rare before magic: a set item carries the magic bit too.
    static QColor inkOf(const VarkanItem& item);
};

} // namespace quillet::ui
