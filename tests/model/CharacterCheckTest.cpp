/*
 * Table-driven tests of checkCharacter and the mends its findings offer. Each Case starts from the
 * level 1 character made by clean() and changes it through make. Its findings are turned into one
 * string each by lineOf, with the mends written in brackets. The first parameterized test matches
 * those strings in order. The second applies every mend to a copy and checks three things: that
 * finding goes away, the others stay, and compareCharacters reports only the expected changes in
 * the mend's area. Separate tests cover an item count that disagrees after a codec round trip, the
 * order firstFreePlace searches, and what hasProblem counts as a problem.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterCheck.h"
#include "CharacterComparison.h"
#include "FreePlace.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

inline constexpr unsigned Ring = 0x119; // 1 x 1

// One expected finding. Both parameterized tests match line, but only the mend test reads change.
struct Expected {
    std::string line; // as lineOf renders a finding
    // What each mend changes, as the comparison says it: the changes of one
    // mend joined by "; ", the mends by " | "; empty without a mend.
    std::string change;
};

// The name also becomes the test name suffix, so it has to be a valid gtest name. The findings are
// compared as a whole vector, so their order is the order checkCharacter reports them.
struct Case {
    const char* name;
    std::function<void(CharacterDocument&)> make; // applied to a clean level 1 character
    std::vector<Expected> findings;
};

// Lets gtest print a failing Case by its name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The expected strings follow this exact format, for example "Problem, Character: ... [Set
// experience to 501; Character]". expectedTexts relies on the first mend always starting with "
// [".
std::string lineOf(const Finding& finding)
{
    std::string line = std::string(severityName(finding.severity)) + ", " + finding.area + ": " + finding.text;
    for (const Mend& mend : finding.mends)
        line += " [" + mend.text + "; " + mend.area + "]";
    return line;
}

// What is told, without the mends: a mend that takes an item out may give
// the items after it other free places.
std::vector<std::string> textsOf(const std::vector<Finding>& findings)
{
    std::vector<std::string> texts;
    for (const Finding& finding : findings)
        texts.push_back(std::string(severityName(finding.severity)) + ", " + finding.area + ": " + finding.text);
    return texts;
}

// Puts the separator only between parts, so an empty list gives "", which matches the change of a
// finding that has no mends.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : separator) + parts[i];
    return out;
}

std::vector<std::string> linesOf(const std::vector<Finding>& findings)
{
    std::vector<std::string> lines;
    for (const Finding& finding : findings)
        lines.push_back(lineOf(finding));
    return lines;
}

// Keeps the select-screen level equal to the level, so no note about it appears unless a case asks
// for one. With experience 0 the field is marked absent, which is why
// experienceAbsentAboveLevelOne expects "(none)". A level of -1 cast to 16 bits becomes 65535, the
// value the negativeLevel case expects in its note.
void setLevel(CharacterDocument& doc, std::int32_t level, std::uint32_t experience)
{
    doc.SetLevel(level);
    doc.SetSelectScreenLevel(static_cast<std::uint16_t>(level));
    doc.SetExperience(experience);
    doc.SetHasExperience(experience != 0);
}

// Follows the same presence rule as setLevel: a zero amount leaves its field absent.
void setGold(CharacterDocument& doc, std::int32_t person, std::int32_t stash)
{
    doc.SetGoldPerson(person);
    doc.SetHasGoldPerson(person != 0);
    doc.SetGoldStash(stash);
    doc.SetHasGoldStash(stash != 0);
}

// Listed and counted, as the item editor puts an item in.
VarkanItem& put(CharacterDocument& doc, VarkanItem it)
{
    // The count is raised before the record is added, so count and records agree. Otherwise every
    // case with items would also report an item-count problem.
    doc.SetItemCount(static_cast<std::uint16_t>(doc.GetItemCount() + 1));
    return doc.appendItem(std::move(it));
}

// Builds the item from its raw record so that the only fault is its location. The check reports it
// as lying in no container, and the mend text calls it an unknown place.
VarkanItem inNoContainer(unsigned type)
{
    ItemRecord raw = item(type, ItemContainer::Belt, 0, 0).Raw();
    raw[10] |= 0x01; // location code bit 80: a code the game has no place for
    return VarkanItem(raw);
}

// The baseline for every case. cleanCharacter expects no findings from it, so each finding a case
// lists comes from its own make.
CharacterDocument clean()
{
    CharacterDocument doc;
    setLevel(doc, 1, 0);
    return doc;
}

const std::vector<Case>& cases()
{
    // Built once and returned by reference. ValuesIn reads every parameter from this table.
    static const std::vector<Case> table = {
        {"cleanCharacter", [](CharacterDocument&) {}, {}},

        // Experience against the level: entry L-1 and entry L both belong to level L.
        {"experienceAtLowerEdge", [](CharacterDocument& d) { setLevel(d, 2, 500); }, {}},
        {"experienceAtUpperEdge", [](CharacterDocument& d) { setLevel(d, 2, 1500); }, {}},
        {"experienceBelowLevel",
         [](CharacterDocument& d) { setLevel(d, 2, 499); },
         {{"Problem, Character: Experience 499 is outside the range of level 2 (500 to 1500). "
           "[Set experience to 501; Character]",
           "Experience: 499 → 501"}}},
        {"experienceAboveLevel",
         [](CharacterDocument& d) { setLevel(d, 2, 1501); },
         {{"Problem, Character: Experience 1501 is outside the range of level 2 (500 to 1500). "
           "[Set experience to 501; Character]",
           "Experience: 1501 → 501"}}},
        {"experienceAbsentAboveLevelOne",
         [](CharacterDocument& d) { setLevel(d, 5, 0); },
         {{"Problem, Character: Experience 0 is outside the range of level 5 (7875 to 14175). "
           "[Set experience to 7876; Character]",
           "Experience: (none) → 7876"}}},
        {"levelZeroWithExperience",
         [](CharacterDocument& d) { setLevel(d, 0, 1); },
         {{"Problem, Character: Experience 1 is outside the range of level 0 (0 to 0). "
           "[Set experience to 0; Character]",
           "Experience: 1 → (none)"}}},
        {"levelOneAtItsTop", [](CharacterDocument& d) { setLevel(d, 1, 500); }, {}},
        {"topLevelAtTheTableEnd", [](CharacterDocument& d) { setLevel(d, 99, 3837739017u); }, {}},
        {"topLevelPastTheTableEnd",
         [](CharacterDocument& d) { setLevel(d, 99, 3837739018u); },
         {{"Problem, Character: Experience 3837739018 is outside the range of level 99 (3520485254 to 3837739017). "
           "[Set experience to 3520485255; Character]",
           "Experience: 3837739018 → 3520485255"}}},

        // A level out of range has no experience range to hold it to.
        {"levelAboveTop",
         [](CharacterDocument& d) { setLevel(d, 100, 0); },
         {{"Problem, Character: Level 100 is above 99, the highest level.", ""}}},
        {"negativeLevel",
         [](CharacterDocument& d) { setLevel(d, -1, 0); },
         {{"Problem, Character: Level -1 is below 0.", ""},
          {"Note, Character: Select-screen level 65535 differs from level -1.", ""}}},
        {"selectScreenLevelDiffers",
         [](CharacterDocument& d) {
             // Set after setLevel, because setLevel would overwrite the select-screen level with
             // the level.
             setLevel(d, 7, 30000);
             d.SetSelectScreenLevel(5);
         },
         {{"Note, Character: Select-screen level 5 differs from level 7. "
           "[Set the select-screen level to 7; Character]",
           "Select-screen level: 5 → 7"}}},

        // One limit for both places, by the level in steps of five.
        {"goldAtLimit",
         [](CharacterDocument& d) {
             // The expected text gives 50000 as the limit for level 4, so 50000 in both places
             // sits exactly at the limit and is not reported.
             setLevel(d, 4, 7000);
             setGold(d, 50000, 50000);
         },
         {}},
        {"goldOnPersonAboveLimit",
         [](CharacterDocument& d) {
             setLevel(d, 4, 7000);
             setGold(d, 50001, 0);
         },
         {{"Problem, Character: Gold on person 50001 is above the limit of 50000 for level 4; the game would zero "
           "it. [Set gold on person to 50000; Character]",
           "Gold on person: 50001 → 50000"}}},
        {"goldInStashAtNextStep",
         [](CharacterDocument& d) {
             // Level 5 is the next step, where the limit rises to 100000 according to the
             // goldInStashAboveLimit text.
             setLevel(d, 5, 7875);
             setGold(d, 0, 100000);
         },
         {}},
        {"goldInStashAboveLimit",
         [](CharacterDocument& d) {
             setLevel(d, 5, 7875);
             setGold(d, 0, 100001);
         },
         {{"Problem, Character: Gold in stash 100001 is above the limit of 100000 for level 5; the game would zero "
           "it. [Set gold in stash to 100000; Character]",
           "Gold in stash: 100001 → 100000"}}},
        {"negativeGold",
         [](CharacterDocument& d) { setGold(d, 0, -1); },
         {{"Problem, Character: Gold in stash -1 is below 0, which the game reads as above the limit of 50000 for "
           "level 1; the game would zero it. [Set gold in stash to 50000; Character]",
           "Gold in stash: -1 → 50000"}}},
        {"goldOfALevelAboveTop",
         [](CharacterDocument& d) {
             // Level 150 has no step of its own, so the expected text takes the limit from level
             // 99, 1000000. Gold on person is one over it and gold in stash is exactly at it, so
             // only the person amount is reported.
             setLevel(d, 150, 0);
             setGold(d, 1000001, 1000000);
         },
         {{"Problem, Character: Level 150 is above 99, the highest level.", ""},
          {"Problem, Character: Gold on person 1000001 is above the limit of 1000000 for level 99; the game would "
           "zero it. [Set gold on person to 1000000; Character]",
           "Gold on person: 1000001 → 1000000"}}},

        // Each value below its maximum, so only the signs speak.
        {"everyValueNegative",
         [](CharacterDocument& d) {
             d.SetStrength(-1);
             d.SetEnergy(-2);
             d.SetDexterity(-3);
             d.SetVitality(-4);
             d.SetLife(-6);
             d.SetMaxLife(-5);
             d.SetMana(-8);
             d.SetMaxMana(-7);
             d.SetStamina(-10);
             d.SetMaxStamina(-9);
             d.SetStatPoints(-11);
             // The presence flags are set so the points are actually read. absentFieldsAreNotRead
             // holds similar negative points without the flags and expects nothing.
             d.SetHasStatPoints(true);
             d.SetSkillPoints(-12);
             d.SetHasSkillPoints(true);
         },
         {{"Note, Character: Strength -1 is below 0.", ""},
          {"Note, Character: Energy -2 is below 0.", ""},
          {"Note, Character: Dexterity -3 is below 0.", ""},
          {"Note, Character: Vitality -4 is below 0.", ""},
          {"Note, Character: Life -6 is below 0.", ""},
          {"Note, Character: Max life -5 is below 0.", ""},
          {"Note, Character: Mana -8 is below 0.", ""},
          {"Note, Character: Max mana -7 is below 0.", ""},
          {"Note, Character: Stamina -10 is below 0.", ""},
          {"Note, Character: Max stamina -9 is below 0.", ""},
          {"Note, Character: Stat points -11 is below 0.", ""},
          {"Note, Character: Skill points -12 is below 0.", ""}}},
        // Values held without their field are not written, so the game reads 0.
        {"absentFieldsAreNotRead",
         [](CharacterDocument& d) {
             d.SetStatPoints(-3);
             d.SetSkillPoints(-3);
             // Gold 60000 is above the level 1 limit of 50000 that negativeGold shows, but it is
             // not reported because its field is absent.
             d.SetGoldPerson(60000);
             d.SetGoldStash(-1);
             d.SetExperience(9999);
         },
         {}},
        {"currentAtMaximum",
         [](CharacterDocument& d) {
             // A current value equal to its maximum is allowed. Only currentAboveMaximum, one
             // higher each, is reported.
             d.SetMaxLife(40);
             d.SetLife(40);
             d.SetMaxMana(10);
             d.SetMana(10);
             d.SetMaxStamina(5);
             d.SetStamina(5);
         },
         {}},
        {"currentAboveMaximum",
         [](CharacterDocument& d) {
             d.SetMaxLife(40);
             d.SetLife(41);
             d.SetMaxMana(10);
             d.SetMana(11);
             d.SetMaxStamina(5);
             d.SetStamina(6);
         },
         {{"Note, Character: Life 41 is above max life 40.", ""},
          {"Note, Character: Mana 11 is above max mana 10.", ""},
          {"Note, Character: Stamina 6 is above max stamina 5.", ""}}},

        // The count against the records.
        {"itemCountAboveRecords",
         [](CharacterDocument& d) {
             put(d, item(Ring, ItemContainer::Equipped, 6, 0));
             // put has set the count to 1, and this overwrites it with a count that disagrees with
             // the records.
             d.SetItemCount(2);
         },
         {{"Problem, Items: Item count 2 differs from the number of items, 1. [Set the item count to 1; Items]",
           "Item count: 2 → 1"}}},
        {"itemCountBelowRecords",
         [](CharacterDocument& d) {
             put(d, item(Ring, ItemContainer::Equipped, 6, 0));
             d.SetItemCount(0);
         },
         {{"Problem, Items: Item count 0 differs from the number of items, 1. [Set the item count to 1; Items]",
           "Item count: 0 → 1"}}},

        // Items that reach the last row and column of each grid, and the end slots.
        {"itemsFillingTheirGrids",
         [](CharacterDocument& d) {
             // Each item lies one column short of where itemsOneColumnPastTheRight puts it.
             // Equipped slots 1 and 10 are the two ends of the range the itemsInNoSlot text gives.
             put(d, item(GreatAxe, ItemContainer::Stash, 0, 0));
             put(d, item(Axe, ItemContainer::Stash, 1, 4));
             put(d, item(Axe, ItemContainer::Inventory, 1, 8));
             put(d, item(Axe, ItemContainer::Cube, 1, 1));
             put(d, item(Emerald, ItemContainer::Belt, 3, 3));
             put(d, item(Ring, ItemContainer::Equipped, 1, 0));
             put(d, item(Ring, ItemContainer::Equipped, 10, 0));
         },
         {}},
        {"itemsOneColumnPastTheRight",
         [](CharacterDocument& d) {
             // item takes the row and then the column, but the finding text gives the column
             // first. Row 0, column 5 therefore reads as "stash 5,0".
             put(d, item(Axe, ItemContainer::Stash, 0, 5));
             put(d, item(Axe, ItemContainer::Inventory, 0, 9));
             put(d, item(Axe, ItemContainer::Cube, 0, 2));
         },
         {{"Problem, Items: Item Axe (0x01), stash 5,0 runs past the right side of the stash.", ""},
          {"Problem, Items: Item Axe (0x01), inventory 9,0 runs past the right side of the inventory.", ""},
          {"Problem, Items: Item Axe (0x01), cube 2,0 runs past the right side of the cube.", ""}}},
        {"itemsOneRowPastTheBottom",
         [](CharacterDocument& d) {
             put(d, item(GreatAxe, ItemContainer::Stash, 1, 0));
             // At inventory column 9 the great axe also runs past the right side, so a single
             // finding names both edges.
             put(d, item(GreatAxe, ItemContainer::Inventory, 1, 9));
         },
         {{"Problem, Items: Item Great Axe (0x08), stash 0,1 runs past the bottom of the stash.", ""},
          {"Problem, Items: Item Great Axe (0x08), inventory 9,1 runs past the right side and the bottom of the "
           "inventory.",
           ""}}},
        {"itemsOutsideTheirGrid",
         [](CharacterDocument& d) {
             // Free places are handed out in turn. The second finding is offered inventory 1,0
             // because 0,0 already went to the first, and the third gets 2,0. Removing an item
             // also lowers the item count, so 3 becomes 2.
             put(d, item(Emerald, ItemContainer::Stash, 0, 6));
             put(d, item(Emerald, ItemContainer::Inventory, 3, 10));
             put(d, item(Emerald, ItemContainer::Cube, 0, 3));
         },
         {{"Problem, Items: Item Emerald (0x14D), stash 6,0 lies outside the stash. "
           "[Move to a free place (inventory 0,0); Items] [Remove; Items]",
           "Item moved: Emerald (0x14D) from stash 6,0 to inventory 0,0 | "
           "Item count: 3 → 2; Item removed: Emerald (0x14D) at stash 6,0"},
          {"Problem, Items: Item Emerald (0x14D), inventory 10,3 lies outside the inventory. "
           "[Move to a free place (inventory 1,0); Items] [Remove; Items]",
           "Item moved: Emerald (0x14D) from inventory 10,3 to inventory 1,0 | "
           "Item count: 3 → 2; Item removed: Emerald (0x14D) at inventory 10,3"},
          {"Problem, Items: Item Emerald (0x14D), cube 3,0 lies outside the cube. "
           "[Move to a free place (inventory 2,0); Items] [Remove; Items]",
           "Item moved: Emerald (0x14D) from cube 3,0 to inventory 2,0 | "
           "Item count: 3 → 2; Item removed: Emerald (0x14D) at cube 3,0"}}},
        {"itemsInNoSlot",
         [](CharacterDocument& d) {
             // Slots 0 and 11 lie just outside the 1 to 10 range, and both are told the same way.
             put(d, item(Ring, ItemContainer::Equipped, 0, 0));
             put(d, item(Ring, ItemContainer::Equipped, 11, 0));
         },
         {{"Problem, Items: Item Ring (0x119), equipped slot 0 is in no slot; slots run from 1 to 10. "
           "[Move to a free place (inventory 0,0); Items] [Remove; Items]",
           "Item moved: Ring (0x119) from equipped slot 0 to inventory 0,0 | "
           "Item count: 2 → 1; Item removed: Ring (0x119) at equipped slot 0"},
          {"Problem, Items: Item Ring (0x119), equipped slot 11 is in no slot; slots run from 1 to 10. "
           "[Move to a free place (inventory 1,0); Items] [Remove; Items]",
           "Item moved: Ring (0x119) from equipped slot 11 to inventory 1,0 | "
           "Item count: 2 → 1; Item removed: Ring (0x119) at equipped slot 11"}}},
        {"itemInNoContainer",
         [](CharacterDocument& d) { put(d, inNoContainer(Emerald)); },
         {{"Problem, Items: Item Emerald (0x14D) lies in no container. "
           "[Move to a free place (inventory 0,0); Items] [Remove; Items]",
           "Item moved: Emerald (0x14D) from unknown place to inventory 0,0 | "
           "Item count: 1 → 0; Item removed: Emerald (0x14D) at unknown place"}}},
        // The free place is the first one the item fits whole, the
        // inventory before the stash before the cube.
        {"freePlaceFitsTheItem",
         [](CharacterDocument& d) {
             // The axe is not offered column 1 of row 0, free as that cell is, because it does not
             // lie whole on free cells there. The first place where it fits whole is column 2.
             put(d, item(Emerald, ItemContainer::Inventory, 0, 0));
             put(d, item(Emerald, ItemContainer::Inventory, 1, 1));
             put(d, item(Axe, ItemContainer::Cube, 0, 5));
         },
         {{"Problem, Items: Item Axe (0x01), cube 5,0 lies outside the cube. "
           "[Move to a free place (inventory 2,0); Items] [Remove; Items]",
           "Item moved: Axe (0x01) from cube 5,0 to inventory 2,0 | "
           "Item count: 3 → 2; Item removed: Axe (0x01) at cube 5,0"}}},
        // Every grid full: the item can only go.
        {"noFreePlaceLeft",
         [](CharacterDocument& d) {
             // Five great axes in the inventory and three in the stash, plus three items in the
             // cube, fill every grid. With the stray emerald that makes 12 items, which is why the
             // change reads 12 → 11.
             for (int column = 0; column < 10; column += 2)
                 put(d, item(GreatAxe, ItemContainer::Inventory, 0, column));
             for (int column = 0; column < 6; column += 2)
                 put(d, item(GreatAxe, ItemContainer::Stash, 0, column));
             put(d, item(GreatAxe, ItemContainer::Cube, 0, 0));
             put(d, item(HandAxe, ItemContainer::Cube, 0, 2));
             put(d, item(Emerald, ItemContainer::Cube, 3, 2));
             // With no free place anywhere, the finding offers only the Remove mend.
             put(d, item(Emerald, ItemContainer::Stash, 0, 6));
         },
         {{"Problem, Items: Item Emerald (0x14D), stash 6,0 lies outside the stash. [Remove; Items]",
           "Item count: 12 → 11; Item removed: Emerald (0x14D) at stash 6,0"}}},
        {"itemsSideBySide",
         [](CharacterDocument& d) {
             // Row 3 of column 0 and column 1 of row 0 are the first cells outside the hand axe.
             // itemsOverlapping puts an emerald at row 2 instead, and that one overlaps.
             put(d, item(HandAxe, ItemContainer::Stash, 0, 0));
             put(d, item(Emerald, ItemContainer::Stash, 3, 0));
             put(d, item(Emerald, ItemContainer::Stash, 0, 1));
         },
         {}},
        {"itemsOverlapping",
         [](CharacterDocument& d) {
             put(d, item(HandAxe, ItemContainer::Stash, 0, 0));
             put(d, item(Emerald, ItemContainer::Stash, 2, 0));
             // Two items in the same equipped slot, and later two in the same belt cell, also
             // count as overlapping. The later item is the one named against the earlier one.
             put(d, item(Ring, ItemContainer::Equipped, 6, 0));
             put(d, item(Ring, ItemContainer::Equipped, 6, 0));
             put(d, item(Emerald, ItemContainer::Belt, 2, 1));
             put(d, item(Emerald, ItemContainer::Belt, 2, 1));
         },
         {{"Problem, Items: Item Emerald (0x14D), stash 0,2 overlaps Hand Axe (0x00) at stash 0,0.", ""},
          {"Problem, Items: Item Ring (0x119), equipped slot 6 overlaps Ring (0x119) at equipped slot 6.", ""},
          {"Problem, Items: Item Emerald (0x14D), belt 1,2 overlaps Emerald (0x14D) at belt 1,2.", ""}}},
        // Both told: what lies inside the grid still takes its cells.
        {"itemPastTheEdgeOverAnother",
         [](CharacterDocument& d) {
             put(d, item(Emerald, ItemContainer::Cube, 3, 2));
             // Put second, so the overlap finding names the hand axe against the emerald that was
             // put first.
             put(d, item(HandAxe, ItemContainer::Cube, 2, 2));
         },
         {{"Problem, Items: Item Hand Axe (0x00), cube 2,2 runs past the bottom of the cube.", ""},
          {"Problem, Items: Item Hand Axe (0x00), cube 2,2 overlaps Emerald (0x14D) at cube 2,3.", ""}}},

        {"durabilityAtMaximum",
         [](CharacterDocument& d) {
             // A hand axe at stash column 5 draws no edge finding, unlike the axe in
             // itemsOneColumnPastTheRight. So the only thing being checked here is durability.
             VarkanItem& axe = put(d, item(HandAxe, ItemContainer::Stash, 0, 5));
             axe.SetMaxDurability(40);
             axe.SetCurrentDurability(40);
         },
         {}},
        {"durabilityAboveMaximum",
         [](CharacterDocument& d) {
             VarkanItem& axe = put(d, item(HandAxe, ItemContainer::Stash, 0, 5));
             axe.SetMaxDurability(40);
             axe.SetCurrentDurability(41);
         },
         {{"Note, Items: Item Hand Axe (0x00), stash 5,0 has durability 41, above its maximum 40.", ""}}},

        {"problemsBeforeNotes",
         [](CharacterDocument& d) {
             // Findings with the Problem severity come first, even from the Items area, and then
             // the notes. The durability note shows the maximum still at 0, because only the
             // current durability is set.
             d.SetStrength(-1);
             put(d, item(HandAxe, ItemContainer::Stash, 0, 5)).SetCurrentDurability(1);
             put(d, item(Axe, ItemContainer::Inventory, 0, 9));
             d.SetItemCount(1);
         },
         {{"Problem, Items: Item count 1 differs from the number of items, 2. [Set the item count to 2; Items]",
           "Item count: 1 → 2"},
          {"Problem, Items: Item Axe (0x01), inventory 9,0 runs past the right side of the inventory.", ""},
          {"Note, Character: Strength -1 is below 0.", ""},
          {"Note, Items: Item Hand Axe (0x00), stash 5,0 has durability 1, above its maximum 0.", ""}}},
    };
    return table;
}

class CharacterCheckCase : public ::testing::TestWithParam<Case> {
protected:
    // Each call builds a fresh document, so the cases and the mends share no state.
    static CharacterDocument made(const Case& c)
    {
        CharacterDocument doc = clean();
        c.make(doc);
        return doc;
    }

    static std::vector<std::string> expectedLines(const std::vector<Expected>& findings)
    {
        std::vector<std::string> lines;
        for (const Expected& e : findings)
            lines.push_back(e.line);
        return lines;
    }
    // The lines without their mends.
    static std::vector<std::string> expectedTexts(const std::vector<Expected>& findings)
    {
        std::vector<std::string> texts;
        for (const Expected& e : findings)
            texts.push_back(e.line.substr(0, e.line.find(" [")));
        return texts;
    }
};

TEST_P(CharacterCheckCase, FindsWhatTheGameWouldRefuse)
{
    const Case& c = GetParam();
    // This comparison includes the bracketed mends, so the free places offered have to match
    // exactly.
    EXPECT_EQ(linesOf(checkCharacter(made(c))), expectedLines(c.findings));
}

TEST_P(CharacterCheckCase, EachMendClearsItsFindingAndChangesNothingElse)
{
    const Case& c = GetParam();
    const CharacterDocument before = made(c);
    const std::vector<Finding> findings = checkCharacter(before);
    // The sizes are asserted first because the loop below indexes c.findings by the positions in
    // findings.
    ASSERT_EQ(findings.size(), c.findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        SCOPED_TRACE(findings[i].text);
        // The findings expected to remain once finding i is mended.
        std::vector<Expected> left = c.findings;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<std::string> mendChanges;
        for (const Mend& mend : findings[i].mends) {
            SCOPED_TRACE(mend.text);
            // Every mend starts from its own copy of the original, so two mends of one finding
            // never stack.
            CharacterDocument mended = before;
            mend.apply(mended);
            const std::vector<Finding> after = checkCharacter(mended);
            // Taking an item out frees its place for the items after it.
            if (mend.text == "Remove")
                EXPECT_EQ(textsOf(after), expectedTexts(left));
            else
                EXPECT_EQ(linesOf(after), expectedLines(left));

            std::vector<std::string> texts;
            // Each change has to lie in the area the mend names. The mend's change texts are
            // joined with "; ", and the mends of one finding with " | ".
            for (const Change& change : compareCharacters(before, mended)) {
                EXPECT_EQ(change.area, mend.area) << change.text();
                texts.push_back(change.text());
            }
            mendChanges.push_back(joined(texts, "; "));
        }
        EXPECT_EQ(joined(mendChanges, " | "), c.findings[i].change);
    }
}

INSTANTIATE_TEST_SUITE_P(CharacterCheck, CharacterCheckCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The document keeps the count the file holds; only the records are loaded.
TEST(CharacterCheck, ACountTheFileDisagreesWithSurvivesLoadingAndItsMendSaving)
{
    // Two records are built while the stored count says 3.
    const CharacterDocument loaded =
        CharacterCodec::decode(SaveFileBuilder{}.withItems(2).withItemCount(3).build());
    // The count finding is found by its text, because the built records may cause other findings
    // too.
    const auto isCount = [](const Finding& f) { return f.text.starts_with("Item count "); };
    const std::vector<Finding> findings = checkCharacter(loaded);
    const auto count = std::find_if(findings.begin(), findings.end(), isCount);
    ASSERT_NE(count, findings.end());
    EXPECT_EQ(count->text, "Item count 3 differs from the number of items, 2.");
    ASSERT_EQ(count->mends.size(), 1u);

    CharacterDocument mended = loaded;
    count->mends[0].apply(mended);
    // The document is encoded and decoded again, so the test shows the mended count is actually
    // written to the file.
    const std::vector<Finding> reread = checkCharacter(CharacterCodec::decode(CharacterCodec::encode(mended)));
    EXPECT_EQ(std::count_if(reread.begin(), reread.end(), isCount), 0);
    // Exactly one finding, the count, has gone away.
    EXPECT_EQ(reread.size(), findings.size() - 1);
}

// The inventory, then the stash, then the cube; in each, row by row from
// the top; only where the item lies whole on free cells.
TEST(CharacterCheck, TheFreePlaceIsTheFirstThatHoldsTheWholeItem)
{
    // Filled cells point at this item. The search only needs a cell to be taken.
    VarkanItem taken;
    // The arguments are the container, then the top-left row and column, then the item's height
    // and width in cells.
    const auto fill = [&](CellTables& cells, ItemContainer container, int row, int column, int rows, int columns) {
        cells.Fill(footprintAt(container, row, column, static_cast<std::uint32_t>(rows),
                               static_cast<std::uint32_t>(columns)),
                   &taken);
    };
    // Each case has the cells to occupy, the item size as rows and columns, and the place expected
    // or nullopt.
    const struct {
        const char* name;
        std::function<void(CellTables&)> occupy;
        std::uint32_t rows, columns;
        std::optional<Place> expected;
    } cases[] = {
        {"emptyGrids", [](CellTables&) {}, 1, 1, Place{ItemContainer::Inventory, 0, 0}},
        {"rowBeforeColumn", [&](CellTables& c) { fill(c, ItemContainer::Inventory, 0, 0, 1, 1); }, 1, 1,
         Place{ItemContainer::Inventory, 0, 1}},
        {"nextRowWhenTheFirstIsFull", [&](CellTables& c) { fill(c, ItemContainer::Inventory, 0, 0, 1, 10); }, 1, 1,
         Place{ItemContainer::Inventory, 1, 0}},
        {"tooTallForTheRowsLeft", [&](CellTables& c) { fill(c, ItemContainer::Inventory, 0, 0, 1, 10); }, 4, 1,
         Place{ItemContainer::Stash, 0, 0}},
        {"stashWhenTheInventoryIsFull", [&](CellTables& c) { fill(c, ItemContainer::Inventory, 0, 0, 4, 10); }, 2,
         2, Place{ItemContainer::Stash, 0, 0}},
        {"cubeLast",
         [&](CellTables& c) {
             // Filling the inventory and stash, with its column 5 left free, together with the
             // cube's first cell leaves a 2x2 item only cube row 0, column 1.
             fill(c, ItemContainer::Inventory, 0, 0, 4, 10);
             fill(c, ItemContainer::Stash, 0, 0, 4, 5);
             fill(c, ItemContainer::Cube, 0, 0, 1, 1);
         },
         2, 2, Place{ItemContainer::Cube, 0, 1}},
        {"aHoleTooSmall",
         [&](CellTables& c) {
             fill(c, ItemContainer::Inventory, 0, 0, 4, 10);
             fill(c, ItemContainer::Stash, 0, 0, 4, 5);
             // The stash's free column is one cell wide, and the cube is full, so a 2x2 item finds
             // nowhere to go.
             fill(c, ItemContainer::Cube, 0, 0, 4, 3);
         },
         2, 2, std::nullopt},
        {"widerThanEveryGrid", [](CellTables&) {}, 1, 11, std::nullopt},
        {"beltAndSlotsDoNotCount",
         [&](CellTables& c) {
             fill(c, ItemContainer::Inventory, 0, 0, 4, 10);
             fill(c, ItemContainer::Stash, 0, 0, 4, 6);
             fill(c, ItemContainer::Cube, 0, 0, 4, 3);
             // The three grids are full. A cell taken on the belt changes nothing, because the
             // belt is never searched.
             fill(c, ItemContainer::Belt, 0, 0, 1, 1);
         },
         1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellTables cells;
        c.occupy(cells);
        const std::optional<Place> found = firstFreePlace(cells, c.rows, c.columns);
        // Whether a place was found is checked first, and its fields are read only when there is
        // one.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->container, c.expected->container);
            EXPECT_EQ(found->row, c.expected->row);
            EXPECT_EQ(found->column, c.expected->column);
        }
    }
}

TEST(CharacterCheck, ANewCharacterHasNothingToTell)
{
    // A default document yields no findings, and an empty finding list has no problem.
    EXPECT_TRUE(checkCharacter(CharacterDocument{}).empty());
    EXPECT_FALSE(hasProblem({}));
}

TEST(CharacterCheck, NotesAloneAreNoProblem)
{
    CharacterDocument doc = clean();
    doc.SetStrength(-1);
    EXPECT_FALSE(hasProblem(checkCharacter(doc)));
    // Level 100 raises a Problem, as in levelAboveTop, and that makes hasProblem true.
    doc.SetLevel(100);
    EXPECT_TRUE(hasProblem(checkCharacter(doc)));
}

} // namespace
