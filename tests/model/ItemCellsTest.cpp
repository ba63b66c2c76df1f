#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "ItemCells.h"

using namespace quillet;

namespace {

// An item of the given base type at a place; its size comes from the table.
VarkanItem itemAt(ItemContainer container, int row, int column, unsigned baseType = 0)
{
    VarkanItem item;
    item.SetBaseType(baseType);
    item.SetPosition(container, row, column);
    return item;
}

// A size table where type t is (t / 10) rows by (t % 10) columns, for short fixtures.
ItemSizeTables sizes()
{
    ItemSizeTables t;
    for (std::size_t i = 0; i < BaseTypeCount; ++i) {
        t.ItemTypeRows[i] = static_cast<std::uint32_t>(i / 10 % 10);
        t.ItemTypeColumns[i] = static_cast<std::uint32_t>(i % 10);
    }
    return t;
}

} // namespace

TEST(ItemCells, ItemsCoverTheirFootprintAndALaterItemWinsASharedCell)
{
    CharacterDocument doc;
    VarkanItem& big = doc.AppendItem(itemAt(ItemContainer::Inventory, 0, 4, 32));  // 3 rows x 2 columns
    VarkanItem& late = doc.AppendItem(itemAt(ItemContainer::Inventory, 2, 5, 11)); // 1 x 1, on big's last cell
    VarkanItem& belt = doc.AppendItem(itemAt(ItemContainer::Belt, 1, 2, 33));      // belt: one cell whatever the size
    VarkanItem& head = doc.AppendItem(itemAt(ItemContainer::Equipped, 1, 0, 22));
    VarkanItem& zero = doc.AppendItem(itemAt(ItemContainer::Equipped, 0, 0, 11));
    doc.AppendItem(itemAt(ItemContainer::None, 0, 0, 11));

    const CellTables t = buildCellTables(doc, sizes());
    EXPECT_EQ(big.Rows(), 3u);
    EXPECT_EQ(big.Columns(), 2u);
    for (int r = 0; r < 3; ++r)
        for (int c = 4; c < 6; ++c)
            EXPECT_EQ(t.At(ItemContainer::Inventory, c, r), (r == 2 && c == 5) ? &late : &big) << c << "," << r;
    EXPECT_EQ(t.At(ItemContainer::Inventory, 6, 0), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Belt, 2, 1), &belt);
    EXPECT_EQ(t.At(ItemContainer::Belt, 3, 1), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Belt, 2, 2), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 1), &head);
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 0), &zero);
    EXPECT_EQ(t.OtherItemIn(footprintAt(ItemContainer::Inventory, 0, 3, 2, 2), &big), nullptr);
    EXPECT_EQ(t.OtherItemIn(footprintAt(ItemContainer::Inventory, 1, 5, 2, 1), &big), &late);
}

TEST(ItemCells, ItemsThatDoNotFitEnterOnlyTheCellsInsideTheirGrid)
{
    CharacterDocument doc;
    VarkanItem& wide = doc.AppendItem(itemAt(ItemContainer::Stash, 2, 5, 33));    // 3 x 3 from the last column
    doc.AppendItem(itemAt(ItemContainer::Cube, 0, 31, 11)); // a column beyond the grid
    doc.AppendItem(itemAt(ItemContainer::Equipped, 15, 0, 11));
    const CellTables t = buildCellTables(doc, sizes());

    EXPECT_EQ(t.At(ItemContainer::Stash, 5, 2), &wide);
    EXPECT_EQ(t.At(ItemContainer::Stash, 5, 3), &wide);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(t.At(ItemContainer::Stash, c, r), nullptr);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(t.At(ItemContainer::Cube, c, r), nullptr);
    for (int s = 0; s < CellTables::EquippedEntries; ++s)
        EXPECT_EQ(t.At(ItemContainer::Equipped, 0, s), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 15), nullptr) << "outside the table reads as empty";
    EXPECT_EQ(t.At(ItemContainer::Stash, -1, 0), nullptr);
}
