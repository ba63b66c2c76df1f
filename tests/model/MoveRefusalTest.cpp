// The order in which an arriving item meets the rules, and the one wording
// of each refusal.

#include <gtest/gtest.h>

#include "ItemFixtures.h"
#include "MoveRefusal.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// The cases run against one document in a fixed order, so each shows which rule wins when several
// apply: the gem check comes before the fit, and the fit comes before the room.
TEST(MoveRefusal, AGemThenTheFitThenTheRoomRefuse)
{
    CharacterDocument doc;
    VarkanItem& gemmed = doc.appendItem(item(Sallet, ItemContainer::Inventory, 0, 0, 2));
    VarkanItem& ring = doc.appendItem(item(Emerald, ItemContainer::Inventory, 0, 3));
    doc.SetItemCount(CharacterDocument::MaxItems); // full: only a replacement or a move fits
    // The cell tables are built after the count is raised, so they see the document exactly as
    // judgeArrival will.
    const CellTables cells = buildCellTables(doc, buildItemSizeTables(false));
    const Place onGem{ItemContainer::Inventory, 0, 0};
    const Place free{ItemContainer::Inventory, 2, 5};
    // This place differs from `free` only by one step in its second field, and that step is enough
    // to turn the same size into a refusal for being too far down.
    const Place tooLow{ItemContainer::Inventory, 3, 5};
    const Place onRing{ItemContainer::Inventory, 0, 3};
    struct Case {
        const char* name;
        Place to;
        // Null stands for a new item arriving; a pointer into the document stands for an item
        // moving within it.
        const VarkanItem* moving;
        bool movingIsGemmed;
        MoveRefusal refusal;
        // The item the arrival would replace, compared by address; it stays set even when the
        // arrival is refused.
        const VarkanItem* landsOn;
    };
    const Case cases[] = {
        {"a gemmed item moving, even to a free place", free, nullptr, true, MoveRefusal::Gemmed, nullptr},
        {"onto a gemmed item, before its fit", onGem, nullptr, false, MoveRefusal::Gemmed, &gemmed},
        {"too low, before the room", tooLow, nullptr, false, MoveRefusal::TooFarDown, nullptr},
        {"a new item with no room", free, nullptr, false, MoveRefusal::NoRoom, nullptr},
        {"a new item replacing one", onRing, nullptr, false, MoveRefusal::None, &ring},
        {"an item moving within", free, &ring, false, MoveRefusal::None, nullptr},
    };
    for (const Case& c : cases) {
        // Every case passes the same trailing 2, 2, so only the place, the moving item and the gem
        // flag change the verdict.
        const Arrival arrival = judgeArrival(doc, cells, c.to, c.moving, c.movingIsGemmed, 2, 2);
        EXPECT_EQ(arrival.refusal, c.refusal) << c.name;
        EXPECT_EQ(arrival.landsOn, c.landsOn) << c.name;
    }
}

TEST(MoveRefusal, EveryRefusalHasACaptionAndOneText)
{
    // Only None has empty text; each listed refusal must have both words non-empty.
    EXPECT_STREQ(refusalWords(MoveRefusal::None).text, "");
    for (const MoveRefusal refusal :
         {MoveRefusal::TooFarDown, MoveRefusal::OutOfStash, MoveRefusal::OutOfInventory, MoveRefusal::OutOfCube,
          MoveRefusal::BeltTakesOneCell, MoveRefusal::Occupied, MoveRefusal::Gemmed, MoveRefusal::NoRoom,
          MoveRefusal::NotOnPage, MoveRefusal::NoPageRoom, MoveRefusal::NoFreePlace}) {
        EXPECT_STRNE(refusalWords(refusal).caption, "");
        EXPECT_STRNE(refusalWords(refusal).text, "");
    }
    // This goes through refusalOf, so a placement refusal and its move refusal share this one
    // exact wording.
    EXPECT_STREQ(refusalWords(refusalOf(PlacementRefusal::BeltTakesOneCell)).text,
                 "Only items that are 1x1 can be loaded into the belt");
}

} // namespace
