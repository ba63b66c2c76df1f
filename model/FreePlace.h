#pragma once

#include <cstdint>
#include <optional>

#include "ItemCells.h"

namespace quillet {

// Where an item of rows x columns can go without covering another: the
// first place in the inventory, then the stash, then the cube, where it lies
// whole inside the grid on cells no item covers; within a grid, row by row
// from the top, each row from the left. Nothing when no grid has room.
std::optional<Place> firstFreePlace(const CellTables& cells, std::uint32_t rows, std::uint32_t columns);

} // namespace quillet
