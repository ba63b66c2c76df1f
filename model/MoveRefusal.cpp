/*
 * Turns the reasons a move may be refused into the words a user is shown, and decides which single
 * reason applies to an item arriving at a place. judgeArrival asks dropCheck whether the item fits
 * there and translates any placement refusal with refusalOf. It reads the gem counts and the
 * character's room itself, and refusalWords gives the caption and text for whatever it returns.
 */
#include "MoveRefusal.h"

namespace quillet {

RefusalWords refusalWords(MoveRefusal refusal)
{
    switch (refusal) {
    case MoveRefusal::None: return {};
    case MoveRefusal::TooFarDown: return {"Error", "Item would extend too far down from that space"};
    case MoveRefusal::OutOfStash: return {"Error", "Item would be out the right side of the stash"};
    case MoveRefusal::OutOfInventory: return {"Error", "Item would be out the right side of inventory"};
    case MoveRefusal::OutOfCube: return {"Error", "Item would be out the right side of the cube"};
    case MoveRefusal::BeltTakesOneCell: return {"Error", "Only items that are 1x1 can be loaded into the belt"};
    case MoveRefusal::Occupied:
        return {"Error", "The space that item would take is already occupied (by an item besides the selected one)"};
    case MoveRefusal::Gemmed:
        return {"Sorry, can't do that yet",
                "The selected item is gemmed.  Gemmed items cannot currently be moved/removed."};
    case MoveRefusal::NoRoom: return {"Error", "This character cannot hold more items"};
    case MoveRefusal::NotOnPage: return {"Error", "The item does not fit there."};
    case MoveRefusal::NoPageRoom: return {"Error", "No page of the vault has room for the item; add a page."};
    case MoveRefusal::NoFreePlace: return {"Find Items", "No grid of %1 has room for the item."};
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; that
    // refusal gets empty words, like None.
    return {};
}

MoveRefusal refusalOf(PlacementRefusal refusal)
{
    switch (refusal) {
    case PlacementRefusal::None: return MoveRefusal::None;
    case PlacementRefusal::TooFarDown: return MoveRefusal::TooFarDown;
    case PlacementRefusal::OutOfStash: return MoveRefusal::OutOfStash;
    case PlacementRefusal::OutOfInventory: return MoveRefusal::OutOfInventory;
    case PlacementRefusal::OutOfCube: return MoveRefusal::OutOfCube;
    case PlacementRefusal::BeltTakesOneCell: return MoveRefusal::BeltTakesOneCell;
    case PlacementRefusal::Occupied: return MoveRefusal::Occupied;
    }
    // The same fallback: an unknown placement refusal counts as no refusal.
    return MoveRefusal::None;
}

Arrival judgeArrival(const CharacterDocument& document, const CellTables& cells, const Place& to,
                     const VarkanItem* moving, bool movingIsGemmed, std::uint32_t rows, std::uint32_t columns)
{
    const DropCheck check = dropCheck(cells, to, moving, rows, columns);
    Arrival arrival{MoveRefusal::None, check.replaced};
    // Gems are tested before fit, so a gemmed item dropped where it does not fit is reported as
    // Gemmed, not as Occupied or out of the grid. Room is asked for only when moving is null, that
    // is, when the item comes from outside the character, and the item it would replace is passed
    // along to roomForItem. landsOn is returned whatever the verdict.
    if (movingIsGemmed || (check.replaced != nullptr && check.replaced->GetGemCount() > 0))
        arrival.refusal = MoveRefusal::Gemmed;
    else if (check.refusal != PlacementRefusal::None)
        arrival.refusal = refusalOf(check.refusal);
    else if (moving == nullptr && !roomForItem(document, check.replaced))
        arrival.refusal = MoveRefusal::NoRoom;
    return arrival;
}

} // namespace quillet
