/*
 * Checks how a document's items are laid onto per-container cell tables and how edits keep those
 * tables, the item list and the 16-bit item count in step. buildCellTables marks each covered cell
 * inside its grid, a later item overwriting an earlier one, and At looks a cell up by column, then
 * row. The check functions only return a refusal and, for a drop, the item that would be replaced;
 * the mutators change the document and update the same tables in place. Each test therefore builds
 * the tables after appending its items and hands them to every later call.
 */
#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "ItemCells.h"
#include "ItemFixtures.h"

using namespace quillet;
using quillet::testing::item;

namespace {

// A size table where type t is (t / 10) rows by (t % 10) columns, for short fixtures.
ItemSizeTables sizes()
{
    ItemSizeTables t;
    for (std::size_t i = 0; i < BaseTypeCount; ++i) {
        // Type 32 gives 3 rows and 2 columns, type 11 a single cell; the extra % 10 keeps rows in
        // 0..9 for types of 100 and up, so 123 gives 2 rows and 3 columns.
        t.ItemTypeRows[i] = static_cast<std::uint32_t>(i / 10 % 10);
        t.ItemTypeColumns[i] = static_cast<std::uint32_t>(i % 10);
    }
    return t;
}

} // namespace

TEST(ItemCells, ItemsCoverTheirFootprintAndALaterItemWinsASharedCell)
{
    CharacterDocument doc;
    VarkanItem& big = doc.appendItem(item(32, ItemContainer::Inventory, 0, 4));  // 3 rows x 2 columns
    // Big starts at row 0, column 4, so it covers columns 4 and 5 of rows 0 to 2; late, appended
    // after it, takes over the cell at column 5, row 2.
    VarkanItem& late = doc.appendItem(item(11, ItemContainer::Inventory, 2, 5)); // 1 x 1, on big's last cell
    VarkanItem& belt = doc.appendItem(item(33, ItemContainer::Belt, 1, 2));      // belt: one cell whatever the size
    VarkanItem& head = doc.appendItem(item(22, ItemContainer::Equipped, 1, 0));
    VarkanItem& zero = doc.appendItem(item(11, ItemContainer::Equipped, 0, 0));
    doc.appendItem(item(11, ItemContainer::None, 0, 0));

    const CellTables t = buildCellTables(doc, sizes());
    // Building the tables also stores each item's size from the size table into the item, which is
    // why big now reports 3 rows and 2 columns.
    EXPECT_EQ(big.Rows(), 3u);
    EXPECT_EQ(big.Columns(), 2u);
    // At takes the column before the row, the reverse of item() and Place.
    for (int r = 0; r < 3; ++r)
        for (int c = 4; c < 6; ++c)
            EXPECT_EQ(t.At(ItemContainer::Inventory, c, r), (r == 2 && c == 5) ? &late : &big) << c << "," << r;
    EXPECT_EQ(t.At(ItemContainer::Inventory, 6, 0), nullptr);
    // The belt item is type 33, yet it fills only its own cell, column 2 of row 1.
    EXPECT_EQ(t.At(ItemContainer::Belt, 2, 1), &belt);
    EXPECT_EQ(t.At(ItemContainer::Belt, 3, 1), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Belt, 2, 2), nullptr);
    // In Equipped the item's row is its slot, looked up at column 0, so slot 1 holds head and slot
    // 0 holds zero.
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 1), &head);
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 0), &zero);
    // A 2 x 2 at row 0, column 3 covers columns 3 and 4 of rows 0 and 1; its only occupant is big
    // itself, which is excluded, so nothing else is found.
    EXPECT_EQ(t.OtherItemIn(footprintAt(ItemContainer::Inventory, 0, 3, 2, 2), &big), nullptr);
    // Rows 1 and 2 of column 5 hold big and then late; big is excluded, so late is named.
    EXPECT_EQ(t.OtherItemIn(footprintAt(ItemContainer::Inventory, 1, 5, 2, 1), &big), &late);
}

TEST(ItemCells, ItemsThatDoNotFitEnterOnlyTheCellsInsideTheirGrid)
{
    CharacterDocument doc;
    // From column 5, the 3 x 3 reaches only the stash's last column, and the checks below find it
    // in rows 2 and 3; its cells further right are dropped, and rows 0 and 1 stay empty.
    VarkanItem& wide = doc.appendItem(item(33, ItemContainer::Stash, 2, 5));    // 3 x 3 from the last column
    // Neither an item whose column lies beyond the cube nor an item in slot 15, which the equipped
    // table does not reach, enters any cell.
    doc.appendItem(item(11, ItemContainer::Cube, 0, 31)); // a column beyond the grid
    doc.appendItem(item(11, ItemContainer::Equipped, 15, 0));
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
    // A negative column also reads as empty rather than failing.
    EXPECT_EQ(t.At(ItemContainer::Stash, -1, 0), nullptr);
}

TEST(ItemPlacement, NewItemsAreCheckedInOrder)
{
    CharacterDocument doc;
    doc.appendItem(item(22, ItemContainer::Inventory, 0, 0)); // 2 x 2
    VarkanItem& selected = doc.appendItem(item(23, ItemContainer::Stash, 0, 0));  // 2 x 3
    const CellTables t = buildCellTables(doc, sizes());
    using R = PlacementRefusal;
    // The rows show the order of the checks. On the belt, a 3-row item at row 2 is refused as
    // TooFarDown before the one-cell rule applies, while at row 0 it meets BeltTakesOneCell. Row 3
    // with 2 rows and column 9 with 2 columns overrun the 4 by 10 inventory, and column 5 or
    // column 2 with 2 columns overrun the stash or the cube.
    const struct {
        ItemContainer container;
        int row, column;
        std::uint32_t rows, columns;
        const VarkanItem* replaced;
        R expected;
    } cases[] = {
        {ItemContainer::Inventory, 2, 8, 2, 2, nullptr, R::None},
        {ItemContainer::Inventory, 3, 8, 2, 2, nullptr, R::TooFarDown},
        {ItemContainer::Inventory, 2, 9, 2, 2, nullptr, R::OutOfInventory},
        {ItemContainer::Inventory, 1, 1, 2, 2, nullptr, R::Occupied},
        {ItemContainer::Inventory, 1, 1, 1, 1, nullptr, R::None}, // 1 x 1 is never tested
        {ItemContainer::Stash, 0, 0, 2, 3, &selected, R::None},   // only the item it replaces
        {ItemContainer::Stash, 0, 5, 1, 2, nullptr, R::OutOfStash},
        {ItemContainer::Cube, 0, 2, 1, 2, nullptr, R::OutOfCube},
        {ItemContainer::Belt, 2, 0, 3, 1, nullptr, R::TooFarDown},
        {ItemContainer::Belt, 0, 0, 3, 1, nullptr, R::BeltTakesOneCell},
        {ItemContainer::Belt, 3, 3, 1, 1, nullptr, R::None},
        {ItemContainer::Equipped, 1, 0, 4, 2, nullptr, R::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.container) << " " << c.row << "," << c.column << " " << c.rows << "x" << c.columns);
        // The place is given as container, row, column; replaced names an item whose cells may be
        // covered without an Occupied refusal, as the stash row with selected shows.
        EXPECT_EQ(PlacementCheck(t, {c.container, c.row, c.column}, c.replaced, c.rows, c.columns), c.expected);
    }
}

TEST(ItemPlacement, TypeChangesAreCheckedFromTheItemsTopLeftCell)
{
    CharacterDocument doc;
    VarkanItem& inv = doc.appendItem(item(11, ItemContainer::Inventory, 0, 8));
    doc.appendItem(item(11, ItemContainer::Inventory, 2, 8));
    VarkanItem& stash = doc.appendItem(item(11, ItemContainer::Stash, 3, 5));
    VarkanItem& belt = doc.appendItem(item(11, ItemContainer::Belt, 0, 0));
    VarkanItem& head = doc.appendItem(item(11, ItemContainer::Equipped, 1, 0));
    const CellTables t = buildCellTables(doc, sizes());
    using R = TypeChangeRefusal;
    // inv is 1 x 1 at row 0, column 8, and another 1 x 1 sits at row 2, column 8. Growing to 2 x 2
    // fits, 3 rows reach that neighbour, and 3 columns pass column 9.
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Inventory, 0, 8}, inv, 2, 2), R::None);
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Inventory, 0, 8}, inv, 3, 1), R::Overlap);
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Inventory, 0, 8}, inv, 1, 3), R::OutTheRightSide);
    // From row 3, column 5 of the stash, a second row or a second column leaves the grid, so that
    // last stash cell takes only 1 x 1.
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Stash, 3, 5}, stash, 2, 1), R::OutTheBottom);
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Stash, 3, 5}, stash, 1, 2), R::OutTheRightSide);
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Belt, 0, 0}, belt, 1, 2), R::BeltTakesOneCell);
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Belt, 0, 0}, belt, 1, 1), R::None);
    // A slot accepts any size here, as it does in placement.
    EXPECT_EQ(typeChangeCheck(t, {ItemContainer::Equipped, 1, 0}, head, 4, 2), R::None);
}

TEST(ItemPlacement, PuttingRemovingAndRetypingKeepCellsListAndCountInStep)
{
    CharacterDocument doc;
    VarkanItem& big = doc.appendItem(item(32, ItemContainer::Inventory, 0, 0)); // 3 x 2
    VarkanItem& over = doc.appendItem(item(11, ItemContainer::Inventory, 2, 1)); // lies over big's last cell
    doc.SetItemCount(2);
    CellTables t = buildCellTables(doc, sizes());

    // A 1 x 1 item replaces the big one: its other cells empty, the later item keeps its cell.
    VarkanItem small = item(11, ItemContainer::None, 0, 0);
    small.SetRows(1);
    small.SetColumns(1);
    // Replacing big removes one item and appends one, so the count stays 2 and the list keeps two
    // entries.
    VarkanItem& placed = putItemAtPlace(doc, t, {ItemContainer::Inventory, 0, 0}, &big, small);
    EXPECT_EQ(doc.GetItemCount(), 2);
    ASSERT_EQ(doc.itemListCount(), 2u);
    EXPECT_EQ(&doc.Item(1), &placed) << "new items go to the end";
    EXPECT_EQ(t.At(ItemContainer::Inventory, 0, 0), &placed);
    // Column 1 of row 0 and column 0 of row 2 were big's and are now free, while over keeps column
    // 1 of row 2.
    EXPECT_EQ(t.At(ItemContainer::Inventory, 1, 0), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 0, 2), nullptr);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 1, 2), &over);
    ItemContainer c{};
    int row = -1, column = -1;
    placed.GetPosition(c, row, column);
    EXPECT_EQ(c, ItemContainer::Inventory);

    // Growing keeps the top-left cell; shrinking frees the rest.
    changeItemType(t, {ItemContainer::Inventory, 0, 0}, placed, 22, 2, 2);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 1, 1), &placed);
    changeItemType(t, {ItemContainer::Inventory, 0, 0}, placed, 11, 1, 1);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 1, 1), nullptr);
    // The base type passed to the last change is stored on the item.
    EXPECT_EQ(placed.GetBaseType(), 11u);

    // Removing clears the item's cell, drops it from the list and counts one down.
    removeItem(doc, t, &placed);
    EXPECT_EQ(doc.GetItemCount(), 1);
    EXPECT_EQ(doc.itemListCount(), 1u);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 0, 0), nullptr);

    doc.SetItemCount(0); // a file may say 0 while it holds items
    // Removing at a count of 0 still takes the item from the list, and the count stays at 0.
    removeItem(doc, t, &over);
    EXPECT_EQ(doc.GetItemCount(), 0) << "the 16-bit count must not wrap";
    EXPECT_EQ(doc.itemListCount(), 0u);
}

TEST(ItemPlacement, TheCountStopsAtItsSixteenBitEnds)
{
    struct Case {
        const char* name;
        std::uint16_t count;
        bool replacing;
        bool room;
        std::uint16_t afterPut;
        std::uint16_t afterRemove;
    };
    // afterPut and afterRemove are the counts after putting a new item and then removing it. A put
    // with a replaced item leaves the count as it was, even at 0 or 65535, while one without adds
    // one, so at 65535 there is no room.
    constexpr Case cases[] = {
        {"empty", 0, false, true, 1, 0},
        {"belowLimit", 65534, false, true, 65535, 65534},
        {"atLimit", 65535, false, false, 0, 65534},
        {"atLimitReplacing", 65535, true, true, 65535, 65534},
        {"zeroReplacing", 0, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterDocument doc;
        VarkanItem& old = doc.appendItem(item(11, ItemContainer::Inventory, 0, 0));
        CellTables t = buildCellTables(doc, sizes());
        doc.SetItemCount(c.count);
        VarkanItem* replaced = c.replacing ? &old : nullptr;
        // In these cases there is no room only when nothing is replaced and the count is already
        // 65535.
        EXPECT_EQ(roomForItem(doc, replaced), c.room);
        if (!c.room) { // the caller refuses; removing still counts down
            removeItem(doc, t, &old);
            EXPECT_EQ(doc.GetItemCount(), c.afterRemove);
            continue;
        }
        // The new item goes to row 1, column 1, away from old's cell.
        VarkanItem& placed = putItemAtPlace(doc, t, {ItemContainer::Inventory, 1, 1}, replaced, item(11, ItemContainer::None, 0, 0));
        EXPECT_EQ(doc.GetItemCount(), c.afterPut);
        removeItem(doc, t, &placed);
        EXPECT_EQ(doc.GetItemCount(), c.afterRemove);
    }
}

TEST(ItemPlacement, AnItemStepsOneCellOnlyInsideItsGridAndOffOtherItems)
{
    using R = StepRefusal;
    // The refusals show the grid sizes: inventory 4 rows by 10 columns, stash 6 columns, cube 3,
    // belt 4. A 2 x 2 at row 2 stepping down would need row 4, hence AtEdge, and a 2 x 2 at column
    // 4 stepping right would cover column 6, the block's column, hence Occupied.
    const struct {
        const char* name;
        ItemContainer container;
        int row, column;
        unsigned type; // rows * 10 + columns
        int dColumn, dRow;
        R expected;
    } cases[] = {
        {"rightIntoSpace", ItemContainer::Inventory, 0, 2, 22, 1, 0, R::None},
        {"downToLastRow", ItemContainer::Inventory, 1, 2, 22, 0, 1, R::None},
        {"leftAtLeftEdge", ItemContainer::Inventory, 0, 0, 11, -1, 0, R::AtEdge},
        {"upAtTopEdge", ItemContainer::Inventory, 0, 2, 22, 0, -1, R::AtEdge},
        {"downOffTheBottom", ItemContainer::Inventory, 2, 2, 22, 0, 1, R::AtEdge},
        {"rightOffTheRight", ItemContainer::Inventory, 0, 8, 22, 1, 0, R::AtEdge},
        {"wideItemIntoNeighbour", ItemContainer::Inventory, 0, 4, 22, 1, 0, R::Occupied},
        {"smallItemOntoNeighbour", ItemContainer::Inventory, 3, 5, 11, 1, 0, R::Occupied},
        {"stashLastColumn", ItemContainer::Stash, 0, 4, 11, 1, 0, R::None},
        {"stashPastLastColumn", ItemContainer::Stash, 0, 5, 11, 1, 0, R::AtEdge},
        {"cubePastRight", ItemContainer::Cube, 0, 1, 12, 1, 0, R::AtEdge},
        {"beltBigTypeTakesOneCell", ItemContainer::Belt, 0, 2, 33, 1, 0, R::None},
        {"beltPastRight", ItemContainer::Belt, 0, 3, 11, 1, 0, R::AtEdge},
        {"equipped", ItemContainer::Equipped, 1, 0, 11, 0, 1, R::NotInGrid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterDocument doc;
        VarkanItem& moving = doc.appendItem(item(c.type, c.container, c.row, c.column));
        // Neighbours: a 2 x 2 at inventory column 6, a 1 x 1 at inventory 3,6.
        VarkanItem& block = doc.appendItem(item(22, ItemContainer::Inventory, 0, 6));
        doc.appendItem(item(11, ItemContainer::Inventory, 3, 6));
        // The neighbour's raw record is kept to show that a step changes only the moving item.
        const ItemRecord blockBits = block.Raw();
        CellTables t = buildCellTables(doc, sizes());
        // stepCheck and stepItem take the column change before the row change.
        ASSERT_EQ(stepCheck(t, moving, c.dColumn, c.dRow), c.expected);
        if (c.expected != R::None)
            continue;
        const Footprint before = footprintOf(moving);
        // The step updates the tables in place, and the loop below compares every cell of the
        // container with tables rebuilt from scratch.
        stepItem(t, moving, c.dColumn, c.dRow);
        const Footprint after = footprintOf(moving);
        EXPECT_EQ(after.column, before.column + c.dColumn);
        EXPECT_EQ(after.row, before.row + c.dRow);
        EXPECT_EQ(&doc.Item(0), &moving) << "the item keeps its place in the list";
        EXPECT_EQ(block.Raw(), blockBits);
        // The cells are as a fresh build from the moved item says.
        const CellTables fresh = buildCellTables(doc, sizes());
        const GridSize size = CellTables::SizeOf(c.container);
        for (int col = 0; col < size.columns; ++col)
            for (int row = 0; row < size.rows; ++row)
                EXPECT_EQ(t.At(c.container, col, row), fresh.At(c.container, col, row)) << col << "," << row;
    }
}

TEST(ItemCells, ADraggedItemGoesWhereItFitsAndNamesTheItemItWouldReplace)
{
    CharacterDocument doc;
    VarkanItem& square = doc.appendItem(item(22, ItemContainer::Inventory, 0, 0)); // 2 x 2
    VarkanItem& ring = doc.appendItem(item(11, ItemContainer::Inventory, 0, 3));   // 1 x 1
    VarkanItem& potion = doc.appendItem(item(11, ItemContainer::Belt, 0, 0));
    VarkanItem& helm = doc.appendItem(item(22, ItemContainer::Equipped, 1, 0));
    VarkanItem& tall = doc.appendItem(item(31, ItemContainer::Stash, 0, 5)); // 3 x 1 in the last column
    const CellTables t = buildCellTables(doc, sizes());

    // An item under the drop's top-left cell is named to be replaced, while one under any other
    // cell refuses the drop as Occupied: at column 3 the square replaces the ring, but at column 2
    // the ring lies under the square's second column. The replaced item is still named when the
    // drop is refused for another reason, as tall shows in the stash's last column.
    const struct {
        const char* name;
        VarkanItem* moving; // nullptr: an item from elsewhere of `type`'s size
        unsigned type;
        Place to;
        PlacementRefusal refusal;
        VarkanItem* replaced;
    } cases[] = {
        {"one cell right, over its own cells", &square, 22, {ItemContainer::Inventory, 0, 1}, PlacementRefusal::None, nullptr},
        {"one cell down", &square, 22, {ItemContainer::Inventory, 1, 0}, PlacementRefusal::None, nullptr},
        {"onto itself", &square, 22, {ItemContainer::Inventory, 0, 0}, PlacementRefusal::None, nullptr},
        {"over the ring's cell and another", &square, 22, {ItemContainer::Inventory, 0, 2}, PlacementRefusal::Occupied, nullptr},
        {"top-left on the ring replaces it", &square, 22, {ItemContainer::Inventory, 0, 3}, PlacementRefusal::None, &ring},
        {"a new item with its corner on the square replaces it", nullptr, 22, {ItemContainer::Inventory, 0, 1}, PlacementRefusal::None, &square},
        {"a new item over the ring's cell", nullptr, 22, {ItemContainer::Inventory, 0, 2}, PlacementRefusal::Occupied, nullptr},
        {"last row", &square, 22, {ItemContainer::Inventory, 3, 5}, PlacementRefusal::TooFarDown, nullptr},
        {"last column of inventory", &square, 22, {ItemContainer::Inventory, 2, 9}, PlacementRefusal::OutOfInventory, nullptr},
        {"last column of the stash", &square, 22, {ItemContainer::Stash, 0, 5}, PlacementRefusal::OutOfStash, &tall},
        {"last column of the cube", &square, 22, {ItemContainer::Cube, 0, 2}, PlacementRefusal::OutOfCube, nullptr},
        {"into the cube", &square, 22, {ItemContainer::Cube, 2, 1}, PlacementRefusal::None, nullptr},
        {"the belt takes 1 x 1 only", &square, 22, {ItemContainer::Belt, 1, 1}, PlacementRefusal::BeltTakesOneCell, nullptr},
        {"a ring onto the belt's potion", &ring, 11, {ItemContainer::Belt, 0, 0}, PlacementRefusal::None, &potion},
        {"any size to a slot", &tall, 31, {ItemContainer::Equipped, 4, 0}, PlacementRefusal::None, nullptr},
        {"onto the helm's slot", &square, 22, {ItemContainer::Equipped, 1, 0}, PlacementRefusal::None, &helm},
        {"the helm out of its slot", &helm, 22, {ItemContainer::Stash, 2, 0}, PlacementRefusal::None, nullptr},
        {"the tall item down its own column", &tall, 31, {ItemContainer::Stash, 1, 5}, PlacementRefusal::None, nullptr},
        {"the tall item too far down", &tall, 31, {ItemContainer::Stash, 2, 5}, PlacementRefusal::TooFarDown, nullptr},
    };
    for (const auto& c : cases) {
        // Rows and columns come from the type's tens and units, so 31 gives 3 rows and 1 column.
        // The moving item is left out of the occupancy test, so it may overlap its own old cells.
        const DropCheck check = dropCheck(t, c.to, c.moving, c.type / 10, c.type % 10);
        EXPECT_EQ(check.refusal, c.refusal) << c.name;
        EXPECT_EQ(check.replaced, c.replaced) << c.name;
    }
}

TEST(ItemCells, AMoveReplacingAnItemKeepsTheListOrderAndCountsOneLess)
{
    CharacterDocument doc;
    VarkanItem& square = doc.appendItem(item(22, ItemContainer::Inventory, 0, 0));
    VarkanItem& ring = doc.appendItem(item(11, ItemContainer::Inventory, 0, 3));
    VarkanItem& last = doc.appendItem(item(11, ItemContainer::Stash, 3, 3));
    doc.SetItemCount(3);
    CellTables t = buildCellTables(doc, sizes());

    // The ring leaves the list and the count, and the remaining entries keep their order: square
    // first, last after it.
    moveItem(doc, t, square, {ItemContainer::Inventory, 0, 3}, &ring);
    EXPECT_EQ(doc.GetItemCount(), 2);
    ASSERT_EQ(doc.itemListCount(), 2u);
    EXPECT_EQ(&doc.Item(0), &square);
    EXPECT_EQ(&doc.Item(1), &last);
    ItemContainer container = ItemContainer::None;
    int row = -1;
    int column = -1;
    square.GetPosition(container, row, column);
    EXPECT_EQ(container, ItemContainer::Inventory);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 3);
    // Square's old columns 0 and 1 are free, and it now fills columns 3 and 4 of rows 0 and 1,
    // where the ring was.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(t.At(ItemContainer::Inventory, c, r), c >= 3 ? &square : nullptr) << c << "," << r;

    // Into a slot: one entry, and out of the grid entirely.
    moveItem(doc, t, square, {ItemContainer::Equipped, 5, 0}, nullptr);
    // Slot 5 is read at column 0; square's inventory cells are empty and, with nothing replaced,
    // the count stays 2.
    EXPECT_EQ(t.At(ItemContainer::Equipped, 0, 5), &square);
    EXPECT_EQ(t.At(ItemContainer::Inventory, 3, 0), nullptr);
    EXPECT_EQ(doc.GetItemCount(), 2);
}
