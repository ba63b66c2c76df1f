/*
 * Keeps one table per container that maps each cell to the item covering it, and applies the
 * placement rules against those tables. buildCellTables fills the tables from the document. Each
 * check function reads the tables, or a copy of them, without changing anything. Each change
 * function sets an item's position or size, rewrites its cells, and keeps the document's item list
 * and count in step. A change function does not check again, so its check must pass first.
 */
#include "ItemCells.h"

#include <algorithm>

namespace quillet {

namespace {

// Sizes come from one-digit table entries; anything larger is clamped so
// footprint arithmetic cannot overflow.
int cellCount(std::uint32_t n)
{
    return static_cast<int>(std::min<std::uint32_t>(n, 64));
}

} // namespace

// A grid item covers its clamped rows x columns from the given corner. A belt entry is always one
// cell. An equipped item is one entry addressed by its row with the column forced to 0, so the
// slot index travels in row.
Footprint footprintAt(ItemContainer container, int row, int column, std::uint32_t rows, std::uint32_t columns)
{
    switch (container) {
    case ItemContainer::Stash:
    case ItemContainer::Inventory:
    case ItemContainer::Cube:
        return {container, row, column, cellCount(rows), cellCount(columns)};
    case ItemContainer::Belt:
        return {container, row, column, 1, 1};
    case ItemContainer::Equipped:
        return {container, row, 0, 1, 1};
    case ItemContainer::None:
        break;
    }
    return {};
}

Footprint footprintOf(const VarkanItem& item)
{
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
    item.GetPosition(container, row, column);
    return footprintAt(container, row, column, item.Rows(), item.Columns());
}

GridSize CellTables::SizeOf(ItemContainer container)
{
    switch (container) {
    case ItemContainer::Stash: return StashSize;
    case ItemContainer::Inventory: return InventorySize;
    case ItemContainer::Belt: return BeltSize;
    case ItemContainer::Cube: return CubeSize;
    case ItemContainer::Equipped: return {1, EquippedEntries};
    case ItemContainer::None: break;
    }
    return {0, 0};
}

VarkanItem** CellTables::cell(ItemContainer container, int column, int row)
{
    // Coordinates out of range give nullptr, which Fill skips and At reads as no item. Cells off
    // the grid therefore count as free, so callers test the edges themselves.
    const GridSize size = SizeOf(container);
    if (column < 0 || row < 0 || column >= size.columns || row >= size.rows)
        return nullptr;
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    switch (container) {
    case ItemContainer::Stash: return &m_stash[c][r];
    case ItemContainer::Inventory: return &m_inventory[c][r];
    case ItemContainer::Belt: return &m_belt[c][r];
    case ItemContainer::Cube: return &m_cube[c][r];
    case ItemContainer::Equipped: return &m_equipped[r];
    case ItemContainer::None: break;
    }
    return nullptr;
}

VarkanItem* CellTables::At(ItemContainer container, int column, int row) const
{
    VarkanItem* const* entry = const_cast<CellTables*>(this)->cell(container, column, row);
    return entry != nullptr ? *entry : nullptr;
}

void CellTables::Fill(const Footprint& footprint, VarkanItem* item)
{
    // A cell that already holds another item is overwritten, so where footprints overlap, the item
    // filled last owns the shared cells.
    for (int r = 0; r < footprint.rows; ++r)
        for (int c = 0; c < footprint.columns; ++c)
            if (VarkanItem** entry = cell(footprint.container, footprint.column + c, footprint.row + r))
                *entry = item;
}

VarkanItem* CellTables::OtherItemIn(const Footprint& footprint, const VarkanItem* except) const
{
    // Cells are scanned row by row, and the first covering item other than except is returned;
    // with except set to nullptr, every item counts.
    for (int r = 0; r < footprint.rows; ++r)
        for (int c = 0; c < footprint.columns; ++c) {
            VarkanItem* found = At(footprint.container, footprint.column + c, footprint.row + r);
            if (found != nullptr && found != except)
                return found;
        }
    return nullptr;
}

void CellTables::Forget(const VarkanItem* item)
{
    // Every table is swept for the pointer rather than clearing one footprint, so this works even
    // when the item's position or size has changed since it was filled.
    auto clear = [item](auto& table) {
        for (auto& column : table)
            for (auto& entry : column)
                if (entry == item)
                    entry = nullptr;
    };
    clear(m_stash);
    clear(m_inventory);
    clear(m_belt);
    clear(m_cube);
    for (auto& entry : m_equipped)
        if (entry == item)
            entry = nullptr;
}

namespace {

bool isGrid(ItemContainer container)
{
    return container == ItemContainer::Stash || container == ItemContainer::Inventory || container == ItemContainer::Cube;
}

// Both sums in 64 bits: rows and columns come from a table but are 32-bit.
bool beyond(int start, std::uint32_t length, int limit)
{
    // For example, start 3 with length 2 against a limit of 4 gives 3 + 2 = 5 > 4, so the item
    // reaches beyond the limit.
    return static_cast<std::int64_t>(start) + length > limit;
}

} // namespace

namespace {

// PlacementCheck with two items whose cells count as free.
PlacementRefusal placementCheck(const CellTables& cells, const Place& place, const VarkanItem* replaced,
                                const VarkanItem* moving, std::uint32_t rows, std::uint32_t columns)
{
    // Any item whose rows plus columns is at most 2, such as a 1 x 1 item, is accepted anywhere,
    // the belt and occupied cells included, because it replaces what is there.
    if (static_cast<std::uint64_t>(rows) + columns <= 2)
        return PlacementRefusal::None;
    // Every grid and the belt are held to 4 rows here, whatever their own size. The row test comes
    // first, so an item out both ways reports TooFarDown.
    if (place.container != ItemContainer::Equipped && beyond(place.row, rows, 4))
        return PlacementRefusal::TooFarDown;
    switch (place.container) {
    case ItemContainer::Stash:
        if (beyond(place.column, columns, StashSize.columns))
            return PlacementRefusal::OutOfStash;
        break;
    case ItemContainer::Inventory:
        if (beyond(place.column, columns, InventorySize.columns))
            return PlacementRefusal::OutOfInventory;
        break;
    case ItemContainer::Cube:
        if (beyond(place.column, columns, CubeSize.columns))
            return PlacementRefusal::OutOfCube;
        break;
    case ItemContainer::Belt:
        return PlacementRefusal::BeltTakesOneCell;
    case ItemContainer::Equipped:
    case ItemContainer::None:
        return PlacementRefusal::None;
    }
    // The tests above keep the footprint in bounds, and replaced and moving count as empty cells.
    const Footprint footprint = footprintAt(place.container, place.row, place.column, rows, columns);
    for (int r = 0; r < footprint.rows; ++r)
        for (int c = 0; c < footprint.columns; ++c) {
            const VarkanItem* found = cells.At(footprint.container, footprint.column + c, footprint.row + r);
            if (found != nullptr && found != replaced && found != moving)
                return PlacementRefusal::Occupied;
        }
    return PlacementRefusal::None;
}

} // namespace

PlacementRefusal PlacementCheck(const CellTables& cells, const Place& place, const VarkanItem* replaced,
                                std::uint32_t rows, std::uint32_t columns)
{
    return placementCheck(cells, place, replaced, nullptr, rows, columns);
}

DropCheck dropCheck(const CellTables& cells, const Place& to, const VarkanItem* moving, std::uint32_t rows,
                    std::uint32_t columns)
{
    // Only the item at the target's top-left cell (column 0 for an equipped item) may be replaced;
    // any other item under the footprint still gives Occupied. A drop onto the moving item's own
    // cell replaces nothing.
    VarkanItem* there = cells.At(to.container, to.container == ItemContainer::Equipped ? 0 : to.column, to.row);
    if (there == moving)
        there = nullptr;
    return {placementCheck(cells, to, there, moving, rows, columns), there};
}

void moveItem(CharacterDocument& document, CellTables& cells, VarkanItem& item, const Place& to,
              VarkanItem* replaced)
{
    // The replaced item leaves the document, the count and the cells first; passing the item
    // itself as replaced is ignored.
    if (replaced != nullptr && replaced != &item)
        removeItem(document, cells, replaced);
    // The old cells are cleared before the new place is filled, so no cell the item leaves still
    // points at it.
    cells.Forget(&item);
    item.SetPosition(to.container, to.row, to.column);
    cells.Fill(footprintAt(to.container, to.row, to.column, item.Rows(), item.Columns()), &item);
}

namespace {

Place placeOf(const VarkanItem& item)
{
    Place place;
    item.GetPosition(place.container, place.row, place.column);
    return place;
}

} // namespace

bool fitsOnceGone(const CellTables& cells, const Place& place, const VarkanItem* leaving, std::uint32_t rows,
                  std::uint32_t columns)
{
    // The check runs on a copy, so the caller's tables are untouched whatever the answer.
    CellTables without = cells;
    if (leaving != nullptr)
        without.Forget(leaving);
    return placementCheck(without, place, nullptr, nullptr, rows, columns) == PlacementRefusal::None;
}

bool swapFits(const CellTables& cells, const VarkanItem& item, const Place& to, const VarkanItem& other)
{
    if (&item == &other)
        return false;
    // Both items are lifted out of a copy, and the item is placed at to in that copy. Only then is
    // other tested at the item's old place, so each may use cells the other freed but not cells
    // the other now covers.
    CellTables lifted = cells;
    lifted.Forget(&item);
    lifted.Forget(&other);
    if (placementCheck(lifted, to, nullptr, nullptr, item.Rows(), item.Columns()) != PlacementRefusal::None)
        return false;
    lifted.Fill(footprintAt(to.container, to.row, to.column, item.Rows(), item.Columns()), const_cast<VarkanItem*>(&item));
    const Place from = placeOf(item);
    // A single cell "fits" anywhere, as it would replace what is there; here
    // nothing may be replaced, so the item's own new cells are checked too.
    return placementCheck(lifted, from, nullptr, nullptr, other.Rows(), other.Columns()) == PlacementRefusal::None
           && lifted.OtherItemIn(footprintAt(from.container, from.row, from.column, other.Rows(), other.Columns()),
                                 nullptr)
                  == nullptr;
}

void swapItems(CellTables& cells, VarkanItem& item, const Place& to, VarkanItem& other)
{
    // The old place is read before SetPosition replaces it. Both items are forgotten before either
    // is filled, so no cell keeps either one at its old place. Callers test swapFits first.
    const Place from = placeOf(item);
    cells.Forget(&item);
    cells.Forget(&other);
    item.SetPosition(to.container, to.row, to.column);
    other.SetPosition(from.container, from.row, from.column);
    cells.Fill(footprintAt(to.container, to.row, to.column, item.Rows(), item.Columns()), &item);
    cells.Fill(footprintAt(from.container, from.row, from.column, other.Rows(), other.Columns()), &other);
}

TypeChangeRefusal typeChangeCheck(const CellTables& cells, const Place& place, const VarkanItem& item,
                                  std::uint32_t rows, std::uint32_t columns)
{
    // The new size is tested at the item's current place. The tests are the 4-row limit, the
    // grid's width, the belt's single cell, and overlap with any item but this one. An equipped
    // item passes every test.
    if (place.container != ItemContainer::Equipped && beyond(place.row, rows, 4))
        return TypeChangeRefusal::OutTheBottom;
    if (isGrid(place.container) && beyond(place.column, columns, CellTables::SizeOf(place.container).columns))
        return TypeChangeRefusal::OutTheRightSide;
    if (place.container == ItemContainer::Belt && static_cast<std::uint64_t>(rows) + columns > 2)
        return TypeChangeRefusal::BeltTakesOneCell;
    if (isGrid(place.container)
        && cells.OtherItemIn(footprintAt(place.container, place.row, place.column, rows, columns), &item) != nullptr)
        return TypeChangeRefusal::Overlap;
    return TypeChangeRefusal::None;
}

bool roomForItem(const CharacterDocument& document, const VarkanItem* replaced)
{
    // A replacement leaves the count unchanged, so it always has room; any other addition needs
    // the count to be below MaxItems.
    return replaced != nullptr || document.GetItemCount() < CharacterDocument::MaxItems;
}

namespace {

// Out of the list and every cell, with ItemCount left to the caller. Every
// cell that refers to the item is cleared, not its footprint: a later item
// lying over part of it keeps its cells.
void takeOut(CharacterDocument& document, CellTables& cells, VarkanItem* item)
{
    cells.Forget(item);
    // deleteItem is called only for an index inside the list; an index at or past the end deletes
    // nothing, and the item is only cleared from the cells.
    const std::size_t index = document.indexOfItem(item);
    if (index < document.itemListCount())
        document.deleteItem(index);
}

} // namespace

VarkanItem& putItemAtPlace(CharacterDocument& document, CellTables& cells, const Place& place, VarkanItem* replaced,
                           VarkanItem item)
{
    // The position is set before appendItem moves the item into the document. The cells are filled
    // with added, the stored item, so they point into the document and not at the parameter.
    item.SetPosition(place.container, place.row, place.column);
    if (replaced != nullptr)
        takeOut(document, cells, replaced); // one item replaces another: the count stays
    else if (document.GetItemCount() < CharacterDocument::MaxItems)
        document.SetItemCount(static_cast<std::uint16_t>(document.GetItemCount() + 1));
    VarkanItem& added = document.appendItem(std::move(item));
    cells.Fill(footprintAt(place.container, place.row, place.column, added.Rows(), added.Columns()), &added);
    return added;
}

void removeItem(CharacterDocument& document, CellTables& cells, VarkanItem* item)
{
    takeOut(document, cells, item);
    if (document.GetItemCount() > 0)
        document.SetItemCount(static_cast<std::uint16_t>(document.GetItemCount() - 1));
}

void changeItemType(CellTables& cells, const Place& place, VarkanItem& item, unsigned baseType, std::uint32_t rows,
                    std::uint32_t columns)
{
    // Only grid cells are refilled, because a belt or equipped item keeps its single cell. The new
    // footprint uses the rows and columns passed in, since the item holds the old ones until
    // SetRows below.
    if (isGrid(place.container)) {
        cells.Forget(&item);
        cells.Fill(footprintAt(place.container, place.row, place.column, rows, columns), &item);
    }
    item.SetRows(rows);
    item.SetColumns(columns);
    item.SetBaseType(baseType);
}

StepRefusal stepCheck(const CellTables& cells, const VarkanItem& item, int dColumn, int dRow)
{
    Footprint to = footprintOf(item);
    if (!isGrid(to.container) && to.container != ItemContainer::Belt)
        return StepRefusal::NotInGrid;
    to.column += dColumn;
    to.row += dRow;
    const GridSize size = CellTables::SizeOf(to.container);
    // This edge test uses the grid's full size, not the 4-row limit of placement. In a grid 6
    // columns wide, a 2-column item at column 4 that steps right ends at 5 + 2 = 7 > 6, which
    // gives AtEdge.
    if (to.column < 0 || to.row < 0 || to.column + to.columns > size.columns || to.row + to.rows > size.rows)
        return StepRefusal::AtEdge;
    if (cells.OtherItemIn(to, &item) != nullptr)
        return StepRefusal::Occupied;
    return StepRefusal::None;
}

void stepItem(CellTables& cells, VarkanItem& item, int dColumn, int dRow)
{
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
    item.GetPosition(container, row, column);
    // This expects stepCheck to have returned None; footprintOf then reads the position that was
    // just set.
    cells.Forget(&item);
    item.SetPosition(container, row + dRow, column + dColumn);
    cells.Fill(footprintOf(item), &item);
}

CellTables buildCellTables(CharacterDocument& document, const ItemSizeTables& sizes)
{
    CellTables tables;
    for (std::size_t i = 0; i < document.itemListCount(); ++i) {
        VarkanItem& item = document.Item(i);
        const unsigned type = item.GetBaseType();
        // The stored rows and columns are replaced by the table's values for the base type before
        // the cells are filled. Items are filled in list order, so where footprints overlap, the
        // later item owns the shared cells.
        item.SetRows(sizes.ItemTypeRows[type]);
        item.SetColumns(sizes.ItemTypeColumns[type]);
        tables.Fill(footprintOf(item), &item);
    }
    return tables;
}

} // namespace quillet
