#pragma once

#include <cstdint>
#include <string>

#include "ItemCells.h"

namespace quillet {

// Why an item may not go where it was asked to, whichever way it travels
// (a drag, a paste, a load, a cell menu, a move to a free place). Each has
// one wording, shown in a message box or, while a drag is over a place, in
// the status line.
enum class MoveRefusal {
    None,
    TooFarDown,
    OutOfStash,
    OutOfInventory,
    OutOfCube,
    BeltTakesOneCell,
    Occupied,
    // The item moving, or the one it would land on, has gems set into it:
    // an item record cannot carry its gems.
    Gemmed,
    NoRoom,
    NotOnPage,
    NoPageRoom,
    // No grid of the character holds the item; "%1" is the character's name.
    NoFreePlace,
};

struct RefusalWords {
    const char* caption = "";
    const char* text = "";
};

// The caption and text of a refusal; both empty for None.
RefusalWords refusalWords(MoveRefusal refusal);
MoveRefusal refusalOf(PlacementRefusal refusal);

// An item arriving at a place of a character, in the order a user meets the
// rules: a gemmed item moving or landed on stays, then the item must fit
// there, then the character must have room for one more item (unless it
// moves within the character or replaces one). `moving` is the item itself
// when it moves within this character; `landsOn` the item covering the place
// other than it, which the arrival would replace or swap.
struct Arrival {
    MoveRefusal refusal = MoveRefusal::None;
    VarkanItem* landsOn = nullptr;
};
Arrival judgeArrival(const CharacterDocument& document, const CellTables& cells, const Place& to,
                     const VarkanItem* moving, bool movingIsGemmed, std::uint32_t rows, std::uint32_t columns);

} // namespace quillet
