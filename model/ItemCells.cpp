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
    for (int r = 0; r < footprint.rows; ++r)
        for (int c = 0; c < footprint.columns; ++c)
            if (VarkanItem** entry = cell(footprint.container, footprint.column + c, footprint.row + r))
                *entry = item;
}

VarkanItem* CellTables::OtherItemIn(const Footprint& footprint, const VarkanItem* except) const
{
    for (int r = 0; r < footprint.rows; ++r)
        for (int c = 0; c < footprint.columns; ++c) {
            VarkanItem* found = At(footprint.container, footprint.column + c, footprint.row + r);
            if (found != nullptr && found != except)
                return found;
        }
    return nullptr;
}

CellTables buildCellTables(CharacterDocument& document, const ItemSizeTables& sizes)
{
    CellTables tables;
    for (std::size_t i = 0; i < document.ItemListCount(); ++i) {
        VarkanItem& item = document.Item(i);
        const unsigned type = item.GetBaseType();
        item.SetRows(sizes.ItemTypeRows[type]);
        item.SetColumns(sizes.ItemTypeColumns[type]);
        tables.Fill(footprintOf(item), &item);
    }
    return tables;
}

} // namespace quillet
