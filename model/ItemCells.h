#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "BaseTypes.h"
#include "CharacterDocument.h"
#include "VarkanItem.h"

namespace quillet {

// The cells an item covers: rows x columns from (row, column) in the stash,
// inventory or cube; the one cell at (row, column) in the belt, whatever the
// size; the slot entry `row` when equipped. Nothing for None.
struct Footprint {
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
};

Footprint footprintAt(ItemContainer container, int row, int column, std::uint32_t rows, std::uint32_t columns);
// At the item's own decoded position, with its Rows and Columns.
Footprint footprintOf(const VarkanItem& item);

// Which item covers each cell of the four grids and each equipped slot.
// Entries refer to the document's items and own none. Cells outside a table
// (a footprint running past a grid's edge, a slot above 10) are never
// written: what lies inside is entered, the rest is dropped.
class CellTables {
public:
    static constexpr int EquippedEntries = 11; // slot numbers 0..10; 0 has no shape

    // The item at that cell or slot entry, or nullptr (also outside the table).
    VarkanItem* At(ItemContainer container, int column, int row) const;
    // Sets every cell of the footprint that lies inside its table; nullptr clears.
    void Fill(const Footprint& footprint, VarkanItem* item);
    // The first item other than `except` found in the footprint's cells, or nullptr.
    VarkanItem* OtherItemIn(const Footprint& footprint, const VarkanItem* except) const;
    // Clears every entry that refers to the item, wherever it is.
    void Forget(const VarkanItem* item);

    static GridSize SizeOf(ItemContainer container); // {0, 0} for None; {1, 11} for Equipped

private:
    VarkanItem** cell(ItemContainer container, int column, int row);

    std::array<std::array<VarkanItem*, 4>, 6> m_stash{};
    std::array<std::array<VarkanItem*, 4>, 10> m_inventory{};
    std::array<std::array<VarkanItem*, 4>, 4> m_belt{};
    std::array<std::array<VarkanItem*, 4>, 3> m_cube{};
    std::array<VarkanItem*, EquippedEntries> m_equipped{};
};

// A selected place: a grid cell, or an equipped slot (row = slot number).
struct Place {
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
};

// Why a new item may not go to a place, checked in this order.
enum class PlacementRefusal { None, TooFarDown, OutOfStash, OutOfInventory, OutOfCube, BeltTakesOneCell, Occupied };

// Whether a new item of rows x columns may go to the place, replacing the
// item there (`replaced`, or nullptr). A 1 x 1 item always may; equipped
// slots take any size.
PlacementRefusal PlacementCheck(const CellTables& cells, const Place& place, const VarkanItem* replaced,
                                std::uint32_t rows, std::uint32_t columns);

// Why an item at its place may not take a base type of rows x columns; it
// keeps its top-left cell and grows or shrinks right and down.
enum class TypeChangeRefusal { None, OutTheBottom, OutTheRightSide, BeltTakesOneCell, Overlap };
TypeChangeRefusal typeChangeCheck(const CellTables& cells, const Place& place, const VarkanItem& item,
                                  std::uint32_t rows, std::uint32_t columns);

// The operations below keep the cells, the document's ItemList and its
// ItemCount (unsigned 16-bit) in step. A new item always goes to the end of
// the list, so it is written last.

// Whether one more item may be put in, replacing `replaced` (or nullptr):
// ItemCount is 16-bit and must not wrap to a small number.
bool roomForItem(const CharacterDocument& document, const VarkanItem* replaced);

// Puts a new item that passed PlacementCheck and roomForItem at the place, replacing
// `replaced` if set (which is destroyed). Returns the listed item.
VarkanItem& putItemAtPlace(CharacterDocument& document, CellTables& cells, const Place& place, VarkanItem* replaced,
                           VarkanItem item);
// Takes the item out of the list and every cell, and destroys it. An
// ItemCount of 0 stays 0.
void removeItem(CharacterDocument& document, CellTables& cells, VarkanItem* item);
// Gives an item that passed typeChangeCheck its new type and size; its grid
// cells follow, belt and slot entries stay.
void changeItemType(CellTables& cells, const Place& place, VarkanItem& item, unsigned baseType, std::uint32_t rows,
                    std::uint32_t columns);

// Why an item may not move one cell (dColumn, dRow) in its own grid, as
// the keyboard moves it: its whole footprint must stay inside the grid and
// off every other item. Equipped items have no neighbouring cell.
enum class StepRefusal { None, NotInGrid, AtEdge, Occupied };
StepRefusal stepCheck(const CellTables& cells, const VarkanItem& item, int dColumn, int dRow);
// Moves an item that passed stepCheck; it keeps its place in the list.
void stepItem(CellTables& cells, VarkanItem& item, int dColumn, int dRow);

// Dragging an item to a place: as a new item goes (PlacementCheck), except
// that the cells of `moving`, the dragged item when it moves within its own
// character, count as free. The item covering `to` other than `moving` is
// the one the drop would replace (the user is asked first).
struct DropCheck {
    PlacementRefusal refusal = PlacementRefusal::None;
    VarkanItem* replaced = nullptr;
};
DropCheck dropCheck(const CellTables& cells, const Place& to, const VarkanItem* moving, std::uint32_t rows,
                    std::uint32_t columns);

// Moves an item that passed dropCheck to `to` within its character, taking
// `replaced` (or nullptr) out first; the moved item keeps its place in the
// list, and the count drops by the one replaced.
void moveItem(CharacterDocument& document, CellTables& cells, VarkanItem& item, const Place& to,
              VarkanItem* replaced);

// Whether two items of one character may change places: `item` to `to`,
// where `other` lies, and `other` to where `item` lies now, each fitting
// there as a dropped item would with both of them lifted first.
bool swapFits(const CellTables& cells, const VarkanItem& item, const Place& to, const VarkanItem& other);
// Swaps two items that passed swapFits; both keep their places in the list.
void swapItems(CellTables& cells, VarkanItem& item, const Place& to, VarkanItem& other);

// Whether an item of rows x columns fits at `place` once `leaving` (the item
// that lies there now, or nullptr) has gone: where a replaced item could go
// back to when it is swapped with one from elsewhere.
bool fitsOnceGone(const CellTables& cells, const Place& place, const VarkanItem* leaving, std::uint32_t rows,
                  std::uint32_t columns);

// Gives every listed item its size from the tables and enters it where its
// position says, in list order, so a later item wins a shared cell.
CellTables buildCellTables(CharacterDocument& document, const ItemSizeTables& sizes);

} // namespace quillet
