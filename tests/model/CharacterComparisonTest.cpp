/*
 * Checks compareCharacters and summarizeChanges against a fixed Paladin document built by base().
 * Each test builds a before and an after document and edits only the after one, through document
 * setters, rules helpers or raw bytes. It then compares the Change list as ordered text lines or
 * as whole Change values. The parameterised Cases table fixes the exact lines, in order, for
 * single edits. Separate tests cover area order, short summaries, pairing of equal items, a full
 * reversed item list and trailing bytes, plus two sweeps that make every byte and every table
 * field produce a report.
 */
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTypes.h"
#include "CharacterCodec.h"
#include "CharacterComparison.h"
#include "CharacterRules.h"
#include "SaveFileBuilder.h"
#include "ItemFixtures.h"

using namespace quillet;
using quillet::testing::item;

namespace {

// Base type numbers passed to item(); expected lines print them back in hex after the item's name,
// so Ring shows as "Ring (0x119)".
constexpr unsigned HandAxe = 0x00;
constexpr unsigned Ring = 0x119;
constexpr unsigned HealingPotion = 0x15A;

// A Paladin with experience and gold on person, a quest and waypoint under
// way, and two items: a hand axe in the stash and a potion in the belt.
CharacterDocument base()
{
    CharacterDocument doc;
    doc.SetCharName("Tester");
    doc.SetCharClass(3);
    doc.SetLevel(12);
    doc.SetHasExperience(true);
    doc.SetHasGoldPerson(true);
    doc.SetStrength(10);
    doc.SetActOpen(Difficulty::Normal, 0, true);
    // Quest word 0x0184 is what the quest cases compare against. Writing 0x0180 clears only
    // 0x0004, which is reported by name as Quest Started. Writing 0x0004 clears 0x0180, which has
    // no names and is reported as other bits.
    doc.SetQuestWord(Difficulty::Normal, 0, 0, 0x0184);
    doc.SetWaypoint(Difficulty::Hell, 0, 0, true);
    // item()'s last two arguments print in reverse order, so stash 0,5 reads as "stash 5,0" in the
    // expected lines. Durability 10 of 40 gives the item cases values to change.
    VarkanItem axe = item(HandAxe, ItemContainer::Stash, 0, 5);
    axe.SetCurrentDurability(10);
    axe.SetMaxDurability(40);
    doc.appendItem(axe);
    doc.appendItem(item(HealingPotion, ItemContainer::Belt, 0, 1));
    // The stored item count is kept apart from the list. Cases that add or remove an item update
    // it and get an "Item count" line; cases that leave it alone get none.
    doc.SetItemCount(2);
    return doc;
}

// A byte of the file flipped, for bytes no setter reaches.
void flipByte(CharacterDocument& doc, std::size_t offset, std::uint8_t bits = 0x01)
{
    // Round-trips through the codec so the edit reaches bytes that have no setter; at() throws if
    // offset is past the encoded length.
    auto bytes = CharacterCodec::encode(doc);
    bytes.at(offset) ^= bits;
    doc = CharacterCodec::decode(bytes);
}

void appendBytes(CharacterDocument& doc, std::vector<std::uint8_t> extra)
{
    // Bytes past the item records become trailing bytes when decoded, which the trailing cases
    // count.
    auto bytes = CharacterCodec::encode(doc);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    doc = CharacterCodec::decode(bytes);
}

// Reduces changes to their text so a whole list, order included, compares in one EXPECT_EQ.
std::vector<std::string> lines(const std::vector<Change>& changes)
{
    std::vector<std::string> out;
    for (const auto& change : changes)
        out.push_back(change.text());
    return out;
}

// name is also the generated test name, edit is applied to a fresh copy of base(), and expected is
// the exact ordered list of lines.
struct Case {
    const char* name;
    std::function<void(CharacterDocument&)> edit;
    std::vector<std::string> expected;
};

// base(): header 581 bytes, no stat or skill points, so vitals at 581,
// experience and gold on person make the pre-skill bytes start at 617.
const Case Cases[] = {
    {"name", [](auto& d) { d.SetCharName("Bo"); }, {"Character name: Tester → Bo"}},
    {"nameInEightBits", [](auto& d) { d.SetCharName("Ren\xE9"); }, {"Character name: Tester → René"}},
    {"class", [](auto& d) { d.SetCharClass(1); }, {"Class: Paladin → Sorceress"}},
    {"unknownClass", [](auto& d) { d.SetCharClass(7); }, {"Class: Paladin → 7"}},
    {"difficultyAlone", [](auto& d) { rules::setDifficultyAllowed(d, 2); }, {"Difficulty allowed: Normal → Hell"}},
    {"otherProgressBit", [](auto& d) { d.SetProgressFlags(0x20); }, {"Progress flags: 0x00 → 0x20"}},
    {"difficultyAndOtherBit",
     [](auto& d) {
         // Allowing difficulty 1 sets bits 0 and 2 of the progress byte, and ORing 0x40 then gives
         // 0x45. A bit outside difficulty changed, so a Progress flags line follows the Difficulty
         // line; difficultyAlone shows that line is otherwise absent.
         rules::setDifficultyAllowed(d, 1);
         d.SetProgressFlags(static_cast<std::uint8_t>(d.GetProgressFlags() | 0x40));
     },
     {"Difficulty allowed: Normal → Nightmare", "Progress flags: 0x00 → 0x45"}},
    {"selectScreenLevel", [](auto& d) { d.SetSelectScreenLevel(30); }, {"Select-screen level: 0 → 30"}},
    {"levelAndExperienceInOrder",
     [](auto& d) {
         // Experience is set before level, yet Level comes first: lines follow the comparator's
         // field order, not the order of the edits.
         d.SetExperience(3520485);
         d.SetLevel(30);
     },
     {"Level: 12 → 30", "Experience: 0 → 3520485"}},
    {"attributesAndVitals",
     [](auto& d) {
         // Ten stats are set in scrambled order. The expected list fixes the report order
         // (Strength, Energy, Dexterity, Vitality, then life, mana and stamina) and shows negative
         // values printed as signed.
         d.SetVitality(25);
         d.SetStrength(85);
         d.SetMaxLife(90);
         d.SetLife(-1);
         d.SetMana(7);
         d.SetMaxMana(8);
         d.SetStamina(9);
         d.SetMaxStamina(-2);
         d.SetEnergy(1);
         d.SetDexterity(2);
     },
     {"Strength: 10 → 85", "Energy: 0 → 1", "Dexterity: 0 → 2", "Vitality: 0 → 25", "Life: 0 → -1",
      "Max life: 0 → 90", "Mana: 0 → 7", "Max mana: 0 → 8", "Stamina: 0 → 9", "Max stamina: 0 → -2"}},
    {"optionalFieldAppears",
     [](auto& d) {
         // Turning a presence flag on makes the before side print as (none), even when the new
         // value is 0 as in the next case.
         d.SetHasStatPoints(true);
         d.SetStatPoints(5);
     },
     {"Stat points: (none) → 5"}},
    {"optionalFieldAppearsAsZero", [](auto& d) { d.SetHasSkillPoints(true); }, {"Skill points: (none) → 0"}},
    {"optionalFieldGoes", [](auto& d) { d.SetHasGoldPerson(false); }, {"Gold on person: 0 → (none)"}},
    {"gold",
     [](auto& d) {
         // Gold on person already exists in base(), so it reports 0 → 180000; gold in stash was
         // absent, so it reports from (none).
         d.SetGoldPerson(180000);
         d.SetHasGoldStash(true);
         d.SetGoldStash(3);
     },
     {"Gold on person: 0 → 180000", "Gold in stash: (none) → 3"}},
    {"skill", [](auto& d) { d.SetSkillLevel(3, 5); }, {"Skill 3 (Prayer): 0 → 5"}},
    {"skillNamedByNewClass",
     [](auto& d) {
         // Skill names come from the after document's class, so slot 0 is named for the Sorceress,
         // not the Paladin.
         d.SetCharClass(1);
         d.SetSkillLevel(0, 5);
     },
     {"Class: Paladin → Sorceress", "Skill 0 (Fire Bolt): 0 → 5"}},
    {"skillOfUnknownClass",
     [](auto& d) {
         // With a class outside the known ones, the skill line carries only its slot number.
         d.SetCharClass(9);
         d.SetSkillLevel(29, 20);
     },
     {"Class: Paladin → 9", "Skill 29: 0 → 20"}},
    {"actOpenedAndClosed",
     [](auto& d) {
         // Lines are ordered by difficulty and act, not by edit order, so the Normal closing comes
         // first. An act byte that changes but stays open gives no act line: writing 3 at offset
         // 138 yields only an Other bytes line.
         d.SetActOpen(Difficulty::Nightmare, 1, true);
         d.SetActOpen(Difficulty::Normal, 0, false);
     },
     {"Normal, Act I: closed", "Nightmare, Act II: opened"}},
    {"actByteStillOpen", [](auto& d) { d.SetActAccessByte(Difficulty::Normal, 0, 3); }, {"Other bytes changed: 138"}},
    {"questBits",
     [](auto& d) { d.SetQuestWord(Difficulty::Normal, 0, 0, 0x9185); },
     {"Normal, Den of Evil: Completion Flag 1 set", "Normal, Den of Evil: Completion Flag 2 set",
      "Normal, Den of Evil: Quest Completed (multiplayer) set"}},
    {"questBitCleared", [](auto& d) { d.SetQuestWord(Difficulty::Normal, 0, 0, 0x0180); },
     {"Normal, Den of Evil: Quest Started cleared"}},
    {"questOtherBits", [](auto& d) { d.SetQuestWord(Difficulty::Normal, 0, 0, 0x0004); },
     {"Normal, Den of Evil: other bits 0x0180 → 0x0000"}},
    {"questInLaterAct", [](auto& d) { d.SetQuestWord(Difficulty::Hell, 3, 2, 0x0002); },
     {"Hell, Hell's Forge: Return for reward set"}},
    {"unnamedQuestWord", [](auto& d) { d.SetQuestWord(Difficulty::Normal, 3, 3, 1); }, {"Other bytes changed: 196"}},
    {"waypoints",
     [](auto& d) {
         // Waypoint bit numbers are act * 9 + waypoint, so bits 29 and 30 fall in act IV. Bit 29
         // has a name and bit 30 does not. Lines come in difficulty order whatever order the edits
         // used.
         d.SetWaypoint(Difficulty::Normal, 0, 1, true);
         d.SetWaypoint(Difficulty::Hell, 0, 0, false);
         d.SetWaypointBits(Difficulty::Nightmare, 1U << 30 | 1U << 29);
     },
     {"Normal, waypoint Cold Plains: found", "Nightmare, waypoint River of Flame: found",
      "Nightmare, waypoint bit 30: found", "Hell, waypoint Rogue Encampment: lost"}},
    {"itemAdded",
     [](auto& d) {
         // The new ring goes to the end of the list; its inventory 1,3 position prints as 3,1.
         d.appendItem(item(Ring, ItemContainer::Inventory, 1, 3));
         d.SetItemCount(3);
     },
     {"Item count: 2 → 3", "Item added: Ring (0x119) at inventory 3,1"}},
    {"itemRemoved",
     [](auto& d) {
         // The potion left behind is not reported as moved or reordered, even though its list
         // index drops from 1 to 0.
         d.deleteItem(0);
         d.SetItemCount(1);
     },
     {"Item count: 2 → 1", "Item removed: Hand Axe (0x00) at stash 5,0"}},
    {"itemMovedInPlace", [](auto& d) { d.Item(0).SetPosition(ItemContainer::Inventory, 0, 0); },
     {"Item moved: Hand Axe (0x00) from stash 5,0 to inventory 0,0"}},
    // Cut and paste: the item leaves the list and comes back at its end.
    {"itemMovedToListEnd",
     [](auto& d) {
         // The same axe comes back last with a new position. It is paired with its old self and
         // reported as one move, with no removal or order line.
         VarkanItem axe = d.Item(0);
         d.deleteItem(0);
         axe.SetPosition(ItemContainer::Equipped, 4, 0);
         d.appendItem(axe);
     },
     {"Item moved: Hand Axe (0x00) from stash 5,0 to equipped slot 4"}},
    {"itemChanged",
     [](auto& d) {
         // Three setters on two items give four lines: the expected output carries both a magic
         // line and a set item line for the axe.
         d.Item(0).SetCurrentDurability(40);
         d.Item(0).SetSetItem(true);
         d.Item(1).SetQuantity(3);
     },
     {"Item Hand Axe (0x00), stash 5,0: durability 10 → 40", "Item Hand Axe (0x00), stash 5,0: magic no → yes",
      "Item Hand Axe (0x00), stash 5,0: set item no → yes",
      "Item Minor Healing Potion (0x15A), belt 1,0: quantity 0 → 3"}},
    {"itemFlagsAndType",
     [](auto& d) {
         // Seven setters give eight lines, listed in the comparator's own property order (max
         // durability before base type). The line prefix still names the item by its before base
         // type.
         VarkanItem& axe = d.Item(0);
         axe.SetBaseType(0x01);
         axe.SetIdentified(true);
         axe.SetSocketed(true);
         axe.SetRare(true);
         axe.SetNewbie(true);
         axe.SetFlag2(true);
         axe.SetMaxDurability(50);
     },
     {"Item Hand Axe (0x00), stash 5,0: max durability 40 → 50",
      "Item Hand Axe (0x00), stash 5,0: base type Hand Axe (0x00) → Axe (0x01)",
      "Item Hand Axe (0x00), stash 5,0: identified no → yes", "Item Hand Axe (0x00), stash 5,0: socketed no → yes",
      "Item Hand Axe (0x00), stash 5,0: magic no → yes", "Item Hand Axe (0x00), stash 5,0: special flag 1 no → yes",
      "Item Hand Axe (0x00), stash 5,0: newbie no → yes", "Item Hand Axe (0x00), stash 5,0: special flag 2 no → yes"}},
    {"itemUnnamedBits",
     [](auto& d) {
         // Flipping a raw record bit that no named property covers is still reported, as a single
         // other-bytes line for the item.
         ItemRecord raw = d.Item(0).Raw();
         raw[0] ^= 0x80;
         d.Item(0) = VarkanItem(raw);
     },
     {"Item Hand Axe (0x00), stash 5,0: other bytes changed"}},
    // Moved and changed at once cannot be told from a swap: removed and added.
    {"itemMovedAndChanged",
     [](auto& d) {
         // Position and a property both differ, so the axe is not paired: it is reported as
         // removed and added, with cube 2,1 printed as 1,2.
         d.Item(0).SetPosition(ItemContainer::Cube, 2, 1);
         d.Item(0).SetCurrentDurability(1);
     },
     {"Item removed: Hand Axe (0x00) at stash 5,0", "Item added: Hand Axe (0x00) at cube 1,2"}},
    {"itemsReordered",
     [](auto& d) {
         // Same items at the same positions, only the list order differs: one summary line, not
         // per-item moves.
         VarkanItem axe = d.Item(0);
         d.deleteItem(0);
         d.appendItem(axe);
     },
     {"Item order in the file changed"}},
    {"headerByte", [](auto& d) { flipByte(d, 100); }, {"Other bytes changed: 100"}},
    {"adjacentBytesMerge",
     [](auto& d) {
         // Adjacent changed offsets merge into one range written with an en dash; unchanged 103
         // leaves 104 on its own line.
         for (std::size_t offset : {100, 101, 102, 104})
             flipByte(d, offset);
     },
     {"Other bytes changed: 100–102", "Other bytes changed: 104"}},
    {"nameBytesAfterNul", [](auto& d) { flipByte(d, 8 + 10); }, {"Other bytes changed: 18"}},
    {"fieldMaskOtherBit", [](auto& d) { d.SetFieldMask(d.GetFieldMask() | 0x10); }, {"Other bytes changed: 561"}},
    {"vitalsAndSkillNeighbours",
     [](auto& d) {
         // Skills start two bytes past 617, so 617 + 32 and 617 + 33 are the two bytes after the
         // 30 skill slots. The untouched slots between keep the two pairs in separate lines.
         flipByte(d, 581 + 23);    // vitals byte between stamina and level
         flipByte(d, 617);         // pre-skill
         flipByte(d, 618);
         flipByte(d, 617 + 32);    // post-skill
         flipByte(d, 617 + 33);
     },
     {"Other bytes changed: 604", "Other bytes changed: 617–618", "Other bytes changed: 649–650"}},
    {"trailingAppears", [](auto& d) { appendBytes(d, {1, 2, 3}); }, {"Trailing bytes: 0 → 3"}},
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CharacterComparisonCases : public ::testing::TestWithParam<Case> {};

TEST_P(CharacterComparisonCases, GivesExactlyTheseLines)
{
    // Both sides start from their own base(), and before is const, so the edit reaches only after.
    const CharacterDocument before = base();
    CharacterDocument after = base();
    GetParam().edit(after);
    EXPECT_EQ(lines(compareCharacters(before, after)), GetParam().expected);
}

// The name generator makes each Case name the test's suffix, so names must be unique and valid as
// gtest test names.
INSTANTIATE_TEST_SUITE_P(Edits, CharacterComparisonCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterComparison, SameCharacterHasNoChanges)
{
    // Both an unedited base() against itself and a built file decoded twice must give no changes;
    // the file has every presence bit, three items and five trailing bytes.
    EXPECT_TRUE(compareCharacters(base(), base()).empty());
    const auto bytes =
        quillet::testing::SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(3).withTrailing(5).build();
    EXPECT_TRUE(compareCharacters(CharacterCodec::decode(bytes), CharacterCodec::decode(bytes)).empty());
}

TEST(CharacterComparison, AreasComeInTheirOrderWithTheirParts)
{
    // Edits are made in roughly reverse area order, yet areas must come out Character first and
    // Other bytes last. The ring is appended without SetItemCount, so no Item count line appears
    // and six edits give six changes.
    CharacterDocument after = base();
    flipByte(after, 100);
    after.appendItem(item(Ring, ItemContainer::Inventory, 1, 3));
    after.SetWaypoint(Difficulty::Normal, 0, 1, true);
    after.SetActOpen(Difficulty::Hell, 3, true);
    after.SetSkillLevel(0, 1);
    after.SetLevel(13);
    const auto changes = compareCharacters(base(), after);
    std::vector<std::string> seen;
    for (const auto& change : changes)
        seen.push_back(change.area);
    EXPECT_EQ(seen, (std::vector<std::string>{"Character", "Skills", "Acts and quests", "Waypoints", "Items",
                                              "Other bytes"}));
    // Changes compare as whole values (area, what, before, after). Openings, additions and byte
    // offsets carry an empty before.
    EXPECT_EQ(changes[0], (Change{"Character", "Level", "12", "13"}));
    EXPECT_EQ(changes[2], (Change{"Acts and quests", "Hell, Act IV", "", "opened"}));
    EXPECT_EQ(changes[4], (Change{"Items", "Item added", "", "Ring (0x119) at inventory 3,1"}));
    EXPECT_EQ(changes[5], (Change{"Other bytes", "Other bytes changed", "", "100"}));
}

// Of two equal potions the one that moved is reported, not both.
// The few words a row shows: values named up to three, then counted; an
// item counted once whatever of it changed; an item added and one removed
// are two.
TEST(CharacterComparison, SummaryNamesAFewValuesAndCountsTheRest)
{
    struct SummaryCase {
        const char* name;
        std::function<void(CharacterDocument&)> edit;
        const char* expected;
    };
    const SummaryCase cases[] = {
        {"nothing", [](CharacterDocument&) {}, "no changes"},
        {"levelAndGold",
         [](CharacterDocument& d) {
             d.SetLevel(13);
             d.SetGoldPerson(500);
         },
         "level, gold on person"},
        {"fourValuesCounted",
         [](CharacterDocument& d) {
             d.SetLevel(13);
             d.SetStrength(11);
             d.SetEnergy(12);
             d.SetGoldPerson(500);
         },
         "4 character values"},
        {"oneItemTwoProperties",
         [](CharacterDocument& d) {
             d.Item(0).SetCurrentDurability(20);
             d.Item(0).SetMaxDurability(50);
         },
         "1 item"},
        {"everyArea",
         [](CharacterDocument& d) {
             // One character value stays named as "level" and two skills are counted. One changed
             // item plus two added rings give "3 items".
             d.SetLevel(13);
             d.SetSkillLevel(0, 1);
             d.SetSkillLevel(1, 2);
             d.SetActOpen(Difficulty::Hell, 3, true);
             d.SetWaypoint(Difficulty::Normal, 0, 1, true);
             d.Item(0).SetCurrentDurability(20);
             d.appendItem(item(Ring, ItemContainer::Inventory, 1, 3));
             d.appendItem(item(Ring, ItemContainer::Inventory, 3, 3));
             d.SetItemCount(4);
             flipByte(d, 100);
         },
         "level, 2 skills, acts and quests, waypoints, 3 items, other bytes"},
    };
    // Each case starts from a fresh base() and is labelled by SCOPED_TRACE so a failure names it.
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterDocument after = base();
        c.edit(after);
        EXPECT_EQ(summarizeChanges(compareCharacters(base(), after)), c.expected);
    }
}

TEST(CharacterComparison, EqualItemsPairTheOneThatStayed)
{
    CharacterDocument before = base();
    // A second potion of the same type that differs only in where it sits.
    before.appendItem(item(HealingPotion, ItemContainer::Belt, 0, 2));
    CharacterDocument after = before;
    // Only the second potion moves. The first pairs with its unchanged twin, so exactly one move
    // is reported.
    after.Item(2).SetPosition(ItemContainer::Belt, 3, 3);
    EXPECT_EQ(lines(compareCharacters(before, after)),
              std::vector<std::string>{"Item moved: Minor Healing Potion (0x15A) from belt 2,0 to belt 3,3"});
    // Now both move, 1,0 → 2,3 and 2,0 → 3,3, and each is its own move line in list order.
    after.Item(1).SetPosition(ItemContainer::Belt, 3, 2);
    EXPECT_EQ(lines(compareCharacters(before, after)),
              (std::vector<std::string>{"Item moved: Minor Healing Potion (0x15A) from belt 1,0 to belt 2,3",
                                        "Item moved: Minor Healing Potion (0x15A) from belt 2,0 to belt 3,3"}));
}

// As many items as a file holds, every one distinct, written in reverse.
TEST(CharacterComparison, AFullItemListReversedIsPairedItemByItem)
{
    CharacterDocument before;
    // Type cycles through every base type and quantity counts the cycles, so no two records are
    // equal.
    for (std::size_t i = 0; i < CharacterDocument::MaxItems; ++i) {
        VarkanItem numbered = item(static_cast<unsigned>(i % BaseTypeCount), ItemContainer::Inventory, 0, 0);
        numbered.SetQuantity(static_cast<std::uint32_t>(i / BaseTypeCount));
        before.appendItem(numbered);
    }
    CharacterDocument after;
    // Copying from the last index down reverses the list.
    for (std::size_t i = before.itemListCount(); i-- > 0;)
        after.appendItem(before.Item(i));
    // All other items pair with their equals despite the reversal, so only this move and one order
    // line are reported.
    after.Item(0).SetPosition(ItemContainer::Stash, 1, 1); // the last of before: type 0x1FE
    EXPECT_EQ(lines(compareCharacters(before, after)),
              (std::vector<std::string>{"Item moved: Unknown (0x1FE) from inventory 0,0 to stash 1,1",
                                        "Item order in the file changed"}));
}

TEST(CharacterComparison, TrailingBytesComparedWhereBothHaveThem)
{
    CharacterDocument before = base();
    // Both sides get four trailing bytes.
    appendBytes(before, {1, 2, 3, 4});
    CharacterDocument after = before;
    auto bytes = CharacterCodec::encode(after);
    // The file is 711 bytes, so this flips offset 708, the second trailing byte, and then drops
    // the last byte, leaving three.
    bytes[bytes.size() - 3] ^= 1;
    bytes.pop_back();
    after = CharacterCodec::decode(bytes);
    // Items start at 653 in base(), two records of 27: trailing at 707.
    EXPECT_EQ(lines(compareCharacters(before, after)),
              (std::vector<std::string>{"Other bytes changed: 708", "Trailing bytes: 4 → 3"}));
}

// Whatever byte of a file changes, something is said about it.
TEST(CharacterComparison, EveryByteOfAFileIsAccountedFor)
{
    // Every presence field, two items and five trailing bytes, so each region of the layout is
    // present to flip.
    const auto bytes =
        quillet::testing::SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(2).withTrailing(5).build();
    const CharacterDocument before = CharacterCodec::decode(bytes);
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        // Walks all eight bits; shifting 0x80 wraps to 0 in uint8_t and ends the loop.
        for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1)) {
            auto changed = bytes;
            changed[offset] ^= bit;
            SCOPED_TRACE(::testing::Message() << "offset " << offset << " bit " << int(bit));
            // ASSERT stops at the first bit that goes unreported, and the trace names its offset
            // and bit.
            ASSERT_FALSE(compareCharacters(before, CharacterCodec::decode(changed)).empty());
        }
    }
}

// A field added to the table is compared without further code: each one,
// changed alone, gives a line under its caption, in its area.
TEST(CharacterComparison, EveryFieldOfTheTableIsCompared)
{
    // characterFields() drives the loop, so a field is covered here as soon as it is in the table.
    for (const CharacterField& field : characterFields()) {
        SCOPED_TRACE(field.caption);
        const CharacterDocument before = base();
        CharacterDocument after = before;
        // Optional fields are made present first, so the new value is not shown as (none).
        setPresent(field, after, true);
        // Text fields get a fixed new string and numeric fields their before value plus one, so
        // the two sides always differ.
        if (field.shape == FieldShape::Text)
            field.set(after, std::string("Other"));
        else
            field.set(after, fieldNumber(field, before) + 1);
        const auto changes = compareCharacters(before, after);
        // Matches on caption, area and both texts as fieldText renders them, so reports must use
        // the table's captions and formatting.
        const bool told = std::any_of(changes.begin(), changes.end(), [&](const Change& change) {
            return change.what == field.caption
                   && change.area == (field.group == FieldGroup::Items ? areas::Items : areas::Character)
                   && change.before == fieldText(field, before) && change.after == fieldText(field, after);
        });
        // On failure prints every line actually produced.
        EXPECT_TRUE(told) << ::testing::PrintToString(lines(changes));
    }
}

} // namespace
