/*
 * Checks the two forms of differingParts against each other: one compares raw bytes, the other
 * compares two decoded documents. They are compared for a set of edits, for a single changed byte
 * at each offset of a file, and for buffers too short to hold a character. Agreement means an edit
 * reports exactly the sheet, skills, acts or items parts whose data it changed.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterParts.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::layout;
using quillet::testing::SaveFileBuilder;

namespace {

// Read from the bytes, the parts must be the ones the document finds, so
// an edit tells exactly the views that show what it changed.
TEST(CharacterParts, FromTheBytesAsTheDocumentFindsThem)
{
    // Each case decodes a base file, applies one edit, and names the parts that edit must report.
    // Bases built with every optional field present allow an optional field to be dropped.
    const struct {
        const char* name;
        std::vector<std::uint8_t> base;
        std::function<void(CharacterDocument&)> edit;
        unsigned parts;
    } cases[] = {
        {"level", SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(2).build(),
         [](CharacterDocument& d) { d.SetLevel(d.GetLevel() + 1); }, SheetPart},
        {"gold in stash", SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(2).build(),
         [](CharacterDocument& d) { d.SetGoldStash(d.GetGoldStash() + 1); }, SheetPart},
        {"optional field added shifts the rest", SaveFileBuilder{}.withItems(2).withTrailing(3).build(),
         [](CharacterDocument& d) {
             // Turning on stat points inserts a field and moves every later byte, yet only the
             // sheet may be reported, so a shift alone marks no other part.
             d.SetHasStatPoints(true);
             d.SetStatPoints(5);
         }, SheetPart},
        {"optional field dropped", SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(2).build(),
         [](CharacterDocument& d) { d.SetHasGoldPerson(false); }, SheetPart},
        {"skill", SaveFileBuilder{}.withFieldMask(ExperienceBit).withItems(1).build(),
         [](CharacterDocument& d) { d.SetSkillLevel(0, static_cast<std::uint8_t>(d.GetSkillLevel(0) + 1)); }, SkillsPart},
        {"class names the skills", SaveFileBuilder{}.build(),
         [](CharacterDocument& d) { d.SetCharClass(static_cast<std::uint16_t>(d.GetCharClass() + 1)); },
         SheetPart | SkillsPart},
        {"quest", SaveFileBuilder{}.build(), [](CharacterDocument& d) { d.SetQuestWord(Difficulty::Hell, 3, 5, 0x1234); },
         ActsPart},
        {"waypoint", SaveFileBuilder{}.build(),
         [](CharacterDocument& d) { d.SetWaypoint(Difficulty::Normal, 0, 0, !d.GetWaypoint(Difficulty::Normal, 0, 0)); },
         ActsPart},
        {"item", SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(3).withTrailing(4).build(),
         [](CharacterDocument& d) { d.Item(2).SetQuantity(d.Item(2).GetQuantity() + 1); }, ItemsPart},
        {"item added", SaveFileBuilder{}.withItems(1).build(), [](CharacterDocument& d) { d.appendItem(VarkanItem{}); },
         ItemsPart},
        {"item count", SaveFileBuilder{}.withItems(1).build(), [](CharacterDocument& d) { d.SetItemCount(7); }, ItemsPart},
        {"level and gold and an item", SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(2).build(),
         [](CharacterDocument& d) {
             d.SetLevel(d.GetLevel() + 1);
             d.Item(0).SetQuantity(d.Item(0).GetQuantity() + 1);
         },
         SheetPart | ItemsPart},
        {"nothing", SaveFileBuilder{}.withItems(2).build(), [](CharacterDocument&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CharacterDocument before = CharacterCodec::decode(c.base);
        CharacterDocument after = CharacterCodec::decode(c.base);
        c.edit(after);
        const std::vector<std::uint8_t> afterBytes = CharacterCodec::encode(after);
        // Both argument orders are checked, so the byte comparison must give the same parts either
        // way, and the document comparison must agree with it.
        EXPECT_EQ(differingParts(CharacterCodec::encode(before), afterBytes), c.parts);
        EXPECT_EQ(differingParts(afterBytes, CharacterCodec::encode(before)), c.parts);
        EXPECT_EQ(CharacterCodec::differingParts(after, before), c.parts);
    }
}

TEST(CharacterParts, EveryByteBelongsToThePartTheDocumentGivesIt)
{
    const auto base = SaveFileBuilder{}.withFieldMask(PresenceBits).withItems(2).withTrailing(4).build();
    const CharacterDocument before = CharacterCodec::decode(base);
    for (std::size_t at = 0; at < base.size(); ++at) {
        auto changed = base;
        // XOR with 0x5A gives each byte a different value, one offset at a time across the whole
        // file, trailing bytes included.
        changed[at] ^= 0x5A;
        const unsigned parts = CharacterCodec::differingParts(CharacterCodec::decode(changed), before);
        // A flipped field mask moves every later section, which the document
        // reads as other values; only the parts it names must agree then.
        if (at >= FieldMaskOffset && at < FieldMaskOffset + 4)
            EXPECT_NE(differingParts(base, changed) & SheetPart, 0U) << "byte " << at;
        else
            EXPECT_EQ(differingParts(base, changed), parts) << "byte " << at;
    }
}

TEST(CharacterParts, BytesTooShortForACharacterDifferEverywhere)
{
    // One byte short of MinimumFileSize, a buffer counts as differing in all four parts from a
    // whole file. Two equal short buffers still differ in nothing.
    const std::vector<std::uint8_t> shortBytes(MinimumFileSize - 1, 0);
    const auto whole = SaveFileBuilder{}.build();
    EXPECT_EQ(differingParts(shortBytes, whole), SheetPart | SkillsPart | ActsPart | ItemsPart);
    EXPECT_EQ(differingParts(shortBytes, shortBytes), 0U);
}

} // namespace
