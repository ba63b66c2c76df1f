/*
 * Tries the inventory, then the stash, then the cube, and returns the first top-left cell whose
 * whole rows x columns footprint OtherItemIn finds free.
 */
#include "FreePlace.h"

namespace quillet {

std::optional<Place> firstFreePlace(const CellTables& cells, std::uint32_t rows, std::uint32_t columns)
{
    for (const ItemContainer container : {ItemContainer::Inventory, ItemContainer::Stash, ItemContainer::Cube}) {
        const GridSize size = CellTables::SizeOf(container);
        if (rows == 0 || columns == 0 || rows > static_cast<std::uint32_t>(size.rows)
            || columns > static_cast<std::uint32_t>(size.columns))
            continue;
        // These are the last start row and column that keep the item inside the grid: a 2-row item
        // in a 4-row grid may start at rows 0 to 2.
        const int lastRow = size.rows - static_cast<int>(rows);
        const int lastColumn = size.columns - static_cast<int>(columns);
        for (int row = 0; row <= lastRow; ++row)
            for (int column = 0; column <= lastColumn; ++column)
                if (cells.OtherItemIn(footprintAt(container, row, column, rows, columns), nullptr) == nullptr)
                    return Place{container, row, column};
    }
    return std::nullopt;
}

} // namespace quillet
