// Items as the item editor draws them, read back from rendered pixels: one
// shape over each footprint, the picture of the item's kind in its quality's
// colour, the selection's colours around it, and the tooltips of the cells
// and slots.

#include <set>
#include <utility>
#include <vector>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "BaseTypes.h"
#include "CharacterDocument.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "items/ItemPainter.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::ItemPainter;
using quillet::ui::SlotShape;

namespace {

// Renders the item editor's grids and slot shapes and reads their pixels back. The tests check
// that a multi-cell item is painted as one block with no cell lines across it, that its ground
// band is navy and, once selected, becomes a black frame inside a yellow band, that each quality
// draws in its own ink and each kind has its own glyph, that rendering at twice the scale gives
// finer detail, and that filled cells and slots have tooltips. ItemDrawingTest opens a fresh
// document holding the given items. Its grid and shot helpers fetch a named CellGrid and grab it,
// and where and depth locate pixels inside a rectangle.
const QColor Black(0, 0, 0), Navy(0, 0, 128), Yellow(255, 255, 0);
const QColor LineColour(64, 64, 64); // between cells
// Base types used by the tooltip test, which expects them printed in hex after the name, as in
// "Ring (0x119)".
constexpr unsigned Ring = 0x119, Helm = 0xB1;
constexpr int Frame = 5; // the selection's black frame
// With Frame 5 and Band 6, depths 0 to 4 from the outline are frame and depth 5 is the single
// pixel of ground between the frame and the picture; unselected, all six read navy.
constexpr int Band = 6;  // frame plus the ground left around the picture

class ItemDrawingTest : public WindowTest {
protected:
    // Builds the document one item at a time, then stores a count equal to the list's length, so
    // the count and the list agree before the editor opens.
    void openEditor(const std::vector<VarkanItem>& items)
    {
        CharacterDocument doc;
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        // The count field is 16-bit, hence the narrowing cast.
        doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
        editor = openItemEditor(openSave(doc));
    }
    // Looks up the editor's child CellGrid by object name.
    CellGrid* grid(const char* name) { return control<CellGrid>(editor, name); }
    // Converting to RGB32 makes every pixel an opaque 32-bit value, so pixelColor compares exactly
    // with the colour constants whatever format grab returns.
    QImage shot(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Where in `area` the image has exactly `colour`.
    static std::set<std::pair<int, int>> where(const QImage& image, const QRect& area, const QColor& colour)
    {
        std::set<std::pair<int, int>> found;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    found.insert({x, y});
        return found;
    }
    // The distance of a point inside `area` from its nearest edge.
    static int depth(const QRect& area, int x, int y)
    {
        return std::min({x - area.left(), area.right() - x, y - area.top(), area.bottom() - y});
    }

    // Null until openEditor has run.
    ui::TItemEditForm* editor = nullptr;
};

// Takes the item by value, so the caller's copy keeps its flags and the flagged copy is returned.
VarkanItem magic(VarkanItem it)
{
    it.SetMagic(true);
    return it;
}

} // namespace

TEST_F(ItemDrawingTest, ATallItemIsOneShapeOverItsFootprintAndSelectionFramesIt)
{
    // The arguments after the container are row then column, here row 0, column 4, so the axe
    // covers columns 4 and 5 of rows 0 to 2.
    openEditor({magic(item(Axe, ItemContainer::Inventory, 0, 4))}); // 3 rows x 2 columns
    CellGrid* inventory = grid("InventoryGrid");
    // cellsRect takes column, row, columns, rows; the assert pins it to the span from cell (4,0)
    // to cell (5,2), so the footprint includes the line pixels between those cells.
    const QRect footprint = inventory->cellsRect(4, 0, 2, 3);
    ASSERT_EQ(footprint, QRect(inventory->cellRect(4, 0).topLeft(), inventory->cellRect(5, 2).bottomRight()));

    QImage image = shot(inventory);
    // Lines still part the empty cells, and none cross the item.
    EXPECT_EQ(image.pixelColor(inventory->cellRect(7, 1).topLeft() - QPoint(1, 0)), LineColour);
    EXPECT_TRUE(where(image, footprint, LineColour).empty());
    // Kept so the check after selecting can compare the same pixels.
    const auto picture = where(image, footprint, ItemPainter::MagicInk);
    EXPECT_GT(picture.size(), 200u) << "the picture of a weapon, in the magic colour";
    // Every pixel within Band of the footprint's outline must be navy: the ground runs around the
    // whole item as one band, not around each cell.
    for (int y = footprint.top(); y <= footprint.bottom(); ++y)
        for (int x = footprint.left(); x <= footprint.right(); ++x)
            if (depth(footprint, x, y) < Band) {
                ASSERT_EQ(image.pixelColor(x, y), Navy) << x << "," << y;
            }

    // Clicking the item's lower-right cell selects the whole item.
    QTest::mouseClick(inventory, Qt::LeftButton, {}, inventory->cellRect(5, 2).center());
    inventory->clearFocus(); // no focus mark on the clicked cell
    image = shot(inventory);
    EXPECT_TRUE(where(image, footprint, LineColour).empty());
    for (int y = footprint.top(); y <= footprint.bottom(); ++y)
        for (int x = footprint.left(); x <= footprint.right(); ++x)
            if (depth(footprint, x, y) < Band) {
                // Selected, depths 0 to 4 are the black frame and depth 5 is yellow ground; deeper
                // pixels belong to the picture and are not checked.
                ASSERT_EQ(image.pixelColor(x, y), depth(footprint, x, y) < Frame ? Black : Yellow) << x << "," << y;
            }
    // Set equality: the ink lies on exactly the same pixels once selected.
    EXPECT_EQ(where(image, footprint, ItemPainter::MagicInk), picture) << "selecting changes the ground only";
}

TEST_F(ItemDrawingTest, QualitiesAndKindsAreToldApart)
{
    // Four emeralds down stash column 0, plain, set, rare and magic in rows 0 to 3, in the same
    // order as inks below.
    VarkanItem set = item(Emerald, ItemContainer::Stash, 1, 0);
    set.SetSetItem(true);
    VarkanItem rare = item(Emerald, ItemContainer::Stash, 2, 0);
    rare.SetRare(true);
    openEditor({item(Emerald, ItemContainer::Stash, 0, 0), set, rare, magic(item(Emerald, ItemContainer::Stash, 3, 0))});
    const QColor inks[] = {ItemPainter::PlainInk, ItemPainter::SetInk, ItemPainter::RareInk, ItemPainter::MagicInk};
    const QImage image = shot(grid("StashGrid"));
    // Each cell must show its own ink in more than 5 pixels and none of the other three, so no two
    // qualities share a colour.
    for (int row = 0; row < 4; ++row) {
        const QRect cell = grid("StashGrid")->cellRect(0, row);
        for (int i = 0; i < 4; ++i) {
            const std::size_t count = where(image, cell, inks[i]).size();
            if (i == row)
                EXPECT_GT(count, 5u) << "row " << row;
            else
                EXPECT_EQ(count, 0u) << "row " << row << " shows ink " << i;
        }
    }

    // Each kind its own picture.
    std::vector<QImage> pictures;
    // Walks the values 0 through ItemKind::Other, cast to the enum.
    for (int kind = 0; kind <= static_cast<int>(ItemKind::Other); ++kind) {
        // Each glyph is drawn alone on a 40 x 40 navy square with a 2-pixel margin, so two images
        // differ only if their glyphs do.
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Navy);
        QPainter painter(&picture);
        ItemPainter::paintGlyph(painter, QRectF(2, 2, 36, 36), static_cast<ItemKind>(kind), ItemPainter::PlainInk);
        // Ends the painter before the image's pixels are read.
        painter.end();
        EXPECT_GT(where(picture, picture.rect(), ItemPainter::PlainInk).size(), 40u) << "kind " << kind;
        // Compares each new glyph with every earlier one, so each pair of kinds is checked once.
        for (std::size_t other = 0; other < pictures.size(); ++other)
            EXPECT_NE(picture, pictures[other]) << "kinds " << other << " and " << kind;
        pictures.push_back(picture);
    }
}

TEST_F(ItemDrawingTest, TwiceTheScaleDrawsFinerDetailNotBiggerPixels)
{
    openEditor({magic(item(Sallet, ItemContainer::Inventory, 0, 0))});
    CellGrid* inventory = grid("InventoryGrid");
    // The image is twice the widget's size with device pixel ratio 2, so render draws in logical
    // coordinates onto device pixels; resetting the ratio to 1 afterwards makes pixel() and the
    // rectangles below use device pixels.
    QImage image(inventory->size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    inventory->render(&image);
    image.setDevicePixelRatio(1);
    // A picture drawn at one scale and blown up is made of 2 x 2 blocks of
    // one colour; drawn as paths, its edges fall on single device pixels.
    const QRect picture = inventory->cellsRect(0, 0, 2, 2).adjusted(Band, Band, -Band, -Band);
    // The same area in device pixels, each coordinate and size doubled.
    const QRect inner(picture.topLeft() * 2, picture.size() * 2);
    int split = 0;
    // Steps over aligned 2 x 2 blocks; stopping before bottom() and right() keeps x + 1 and y + 1
    // inside inner.
    for (int y = inner.top(); y < inner.bottom(); y += 2)
        for (int x = inner.left(); x < inner.right(); x += 2) {
            const QRgb first = image.pixel(x, y);
            // A block counts as split when any of its four pixels differs from its top-left one.
            split += image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first || image.pixel(x + 1, y + 1) != first;
        }
    EXPECT_GT(split, 20);
    // Each logical pixel covers four device pixels, hence 4 * 200.
    EXPECT_GT(where(image, inner, ItemPainter::MagicInk).size(), 4 * 200u) << "the picture, at device pixels";
}

TEST_F(ItemDrawingTest, FilledCellsAndSlotsTellTheirItemEmptyOnesKeepTheirHint)
{
    // A magic ring at inventory row 1, column 2, which is cell (2,1) in the grid's column-first
    // calls below.
    VarkanItem ring = magic(item(Ring, ItemContainer::Inventory, 1, 2));
    ring.SetIdentified(true);
    ring.SetCurrentDurability(12);
    ring.SetMaxDurability(20);
    ring.SetQuantity(1);
    VarkanItem helm = item(Helm, ItemContainer::Equipped, 1, 0);
    helm.SetSetItem(true);
    helm.SetNewbie(true);
    openEditor({ring, helm});

    CellGrid* inventory = grid("InventoryGrid");
    // Sends a ToolTip help event at the cell's centre, as a hover would, and returns the text
    // QToolTip then shows.
    auto tipAt = [&](int column, int row) {
        const QPoint at = inventory->cellRect(column, row).center();
        QHelpEvent help(QEvent::ToolTip, at, inventory->mapToGlobal(at));
        QApplication::sendEvent(inventory, &help);
        return QToolTip::text();
    };
    EXPECT_EQ(tipAt(2, 1), "Ring (0x119)\nDurability 12/20\nQuantity 1\nMagic, identified");
    // An empty cell shows its container's hint instead.
    EXPECT_EQ(tipAt(3, 1), "Inventory slots");
    // Asked after a different cell, the item's text comes back, so the tip is worked out for the
    // cell under the point each time.
    EXPECT_EQ(tipAt(2, 1), "Ring (0x119)\nDurability 12/20\nQuantity 1\nMagic, identified") << "asked again per cell";
    // Hides the tip so no shown text carries into later tests.
    QToolTip::hideText();

    // The helm sits in equipped row 1, the slot HeadShape shows; durability and quantity left
    // unset print as 0/0 and 0.
    EXPECT_EQ(control<SlotShape>(editor, "HeadShape")->toolTip(),
              "Helm (0xB1)\nDurability 0/0\nQuantity 0\nMagic, set, newbie");
    EXPECT_EQ(control<SlotShape>(editor, "AmuletShape")->toolTip(), "Amulet slot");
    EXPECT_EQ(control<SlotShape>(editor, "WeaponShape")->toolTip(), "") << "as it always was";
    // Queried directly, with no help event.
    EXPECT_EQ(grid("StashGrid")->cellToolTip(0, 0), "Stash slots");
}
