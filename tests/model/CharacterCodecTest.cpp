/*
 * Tests that CharacterCodec turns save files built by SaveFileBuilder into a CharacterDocument and
 * writes them back. Files that are not edited must round-trip byte for byte, including foreign
 * mask bits, a count that disagrees, trailing bytes and short input. Optional fields are read and
 * written only when their presence bit is set, in file order. Other tests show that the item list
 * keeps its order and each item's address, and that differingParts and replaceContents name which
 * parts of the document changed.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::layout;
using quillet::testing::SaveFileBuilder;

namespace {

// One file to round-trip, with the number of item records and trailing bytes its decoding should
// hold.
struct RoundTripCase {
    const char* name;
    SaveFileBuilder file;
    std::size_t expectedItems;
    std::size_t expectedTrailing;
};

const std::uint32_t AllPresent = PresenceBits;

std::vector<RoundTripCase> roundTripCases()
{
    return {
        {"noOptionalFields", SaveFileBuilder{}.withItems(2), 2, 0},
        {"allFiveOptionalFields", SaveFileBuilder{}.withFieldMask(AllPresent).withItems(4), 4, 0},
        {"trailingBytes", SaveFileBuilder{}.withFieldMask(GoldStashBit).withItems(3).withTrailing(26), 3, 26},
        {"foreignFieldMaskBits", SaveFileBuilder{}.withFieldMask(~PresenceBits | ExperienceBit).withItems(1), 1, 0},
        {"itemCountDisagrees", SaveFileBuilder{}.withItems(3).withItemCount(2).withTrailing(10), 3, 10},
        {"exactly645Bytes", SaveFileBuilder{}, 0, 0},
        {"countWithoutRecords", SaveFileBuilder{}.withItemCount(65535), 0, 0},
    };
}

} // namespace

TEST(CharacterCodec, UntouchedBytesComeBackByteForByte)
{
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> original = c.file.build();
        const CharacterDocument doc = CharacterCodec::decode(original);
        EXPECT_EQ(doc.itemListCount(), c.expectedItems);
        EXPECT_EQ(doc.TrailingBytes().size(), c.expectedTrailing);
        // The count read from the file, whether or not it matches the records.
        EXPECT_EQ(doc.GetItemCount(), c.file.itemCount);
        EXPECT_EQ(CharacterCodec::encode(doc), original);
        EXPECT_EQ(CharacterCodec::encodedSize(doc), original.size());
    }
}

TEST(CharacterCodec, OptionalFieldsFollowTheirPresenceBits)
{
    // A field whose bit is clear takes no bytes. Skill points are absent, so the vitals start at
    // HeaderSize + 4. Experience is absent too, so gold on person follows right after the vitals.
    // The skills come after 8 bytes of optional fields.
    const auto bytes = SaveFileBuilder{}.withFieldMask(StatPointsBit | GoldPersonBit).build();
    const CharacterDocument doc = CharacterCodec::decode(bytes);
    EXPECT_TRUE(doc.HasStatPoints());
    EXPECT_FALSE(doc.HasSkillPoints());
    EXPECT_FALSE(doc.HasExperience());
    EXPECT_TRUE(doc.HasGoldPerson());
    EXPECT_FALSE(doc.HasGoldStash());
    EXPECT_EQ(doc.GetStatPoints(), bits::getI32(bytes, HeaderSize));
    EXPECT_EQ(doc.GetSkillPoints(), 0);
    EXPECT_EQ(doc.GetMaxLife(), bits::getI32(bytes, HeaderSize + 4 + MaxLifeOffset));
    EXPECT_EQ(doc.GetGoldPerson(), bits::getI32(bytes, HeaderSize + 4 + VitalsSize));
    EXPECT_EQ(doc.GetExperience(), 0U);
    EXPECT_EQ(doc.GetGoldStash(), 0);
    EXPECT_EQ(doc.GetSkillLevel(0), bytes[HeaderSize + 8 + VitalsSize + PreSkillSize]);
}

TEST(CharacterCodec, PresentFieldHoldingZeroIsKept)
{
    auto bytes = SaveFileBuilder{}.withFieldMask(ExperienceBit).build();
    // The value is zeroed but its bit stays set, so presence comes from the mask and not from the
    // value.
    bits::setU32(bytes, HeaderSize + VitalsSize, 0);
    const CharacterDocument doc = CharacterCodec::decode(bytes);
    EXPECT_TRUE(doc.HasExperience());
    EXPECT_EQ(CharacterCodec::encode(doc), bytes);
}

TEST(CharacterCodec, ShortInputLoadsWhatItHolds)
{
    const auto full = SaveFileBuilder{}.withFieldMask(AllPresent).withItems(2).build();
    // The cuts fall inside the header, at its end, and partway through the sheet, never reaching
    // the item records.
    for (std::size_t length : {std::size_t{0}, std::size_t{100}, HeaderSize, std::size_t{600}, std::size_t{660}}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> shortFile(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        const CharacterDocument doc = CharacterCodec::decode(shortFile);
        EXPECT_EQ(doc.itemListCount(), 0U);
        EXPECT_TRUE(doc.TrailingBytes().empty());
        const auto written = CharacterCodec::encode(doc);
        // What was read is in place; what was missing is zero.
        ASSERT_GE(written.size(), length);
        EXPECT_TRUE(std::equal(shortFile.begin(), shortFile.end(), written.begin()));
        EXPECT_TRUE(std::all_of(written.begin() + static_cast<std::ptrdiff_t>(length), written.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }

}

// Each of the five present fields takes 4 bytes. The fixed offsets below step through them: stat
// points, skill points, the vitals with the level, experience, gold on person, and gold in stash.
TEST(CharacterCodec, OptionalFieldsAreWrittenInFileOrderWhenPresent)
{
    CharacterDocument doc;
    doc.SetHasStatPoints(true);
    doc.SetHasSkillPoints(true);
    doc.SetHasExperience(true);
    doc.SetHasGoldPerson(true);
    doc.SetHasGoldStash(true);
    doc.SetStatPoints(-1);
    doc.SetSkillPoints(2);
    doc.SetExperience(0xFFFFFFFF);
    doc.SetGoldPerson(4);
    doc.SetGoldStash(5);
    doc.SetLevel(7);
    const auto bytes = CharacterCodec::encode(doc);
    ASSERT_EQ(bytes.size(), 665U);
    EXPECT_EQ(bits::getU32(bytes, FieldMaskOffset), PresenceBits);
    EXPECT_EQ(bits::getI32(bytes, 581), -1);
    EXPECT_EQ(bits::getI32(bytes, 585), 2);
    EXPECT_EQ(bits::getI32(bytes, 589 + LevelOffset), 7);
    EXPECT_EQ(bits::getU32(bytes, 617), 0xFFFFFFFFU);
    EXPECT_EQ(bits::getI32(bytes, 621), 4);
    EXPECT_EQ(bits::getI32(bytes, 625), 5);

    const CharacterDocument reread = CharacterCodec::decode(bytes);
    EXPECT_EQ(reread.GetExperience(), 0xFFFFFFFFU);
    EXPECT_EQ(reread.GetStatPoints(), -1);
    EXPECT_EQ(reread.GetGoldStash(), 5);
}

TEST(CharacterCodec, ItemListKeepsFileOrderAndAppendsAtTheEnd)
{
    // The count, 7, deliberately disagrees with the three records.
    const auto original = SaveFileBuilder{}.withItems(3).withItemCount(7).withTrailing(5).build();
    CharacterDocument doc = CharacterCodec::decode(original);
    ASSERT_EQ(doc.itemListCount(), 3U);
    const VarkanItem* second = &doc.Item(1);

    // Every byte is 0xAB so the new record can be recognized in the encoded file.
    ItemRecord added{};
    added.fill(0xAB);
    doc.appendItem(VarkanItem(added));
    EXPECT_EQ(&doc.Item(1), second) << "items keep their address while listed";
    // Deleting the first item moves the second to index 0 but keeps its address.
    doc.deleteItem(0);
    EXPECT_EQ(&doc.Item(0), second);
    EXPECT_EQ(doc.indexOfItem(second), 0U);
    EXPECT_EQ(doc.GetItemCount(), 7) << "the list never recomputes the count";

    const auto bytes = CharacterCodec::encode(doc);
    const std::size_t records = MinimumFileSize;
    // The size follows the three listed items, not the stored count of 7.
    ASSERT_EQ(bytes.size(), MinimumFileSize + 3 * ItemRecordSize + 5);
    // Records 2 and 3 of the file, then the new one, then the trailing bytes.
    EXPECT_TRUE(std::equal(original.begin() + records + ItemRecordSize, original.begin() + records + 3 * ItemRecordSize,
                           bytes.begin() + records));
    EXPECT_TRUE(std::all_of(bytes.begin() + records + 2 * ItemRecordSize, bytes.begin() + records + 3 * ItemRecordSize,
                            [](std::uint8_t b) { return b == 0xAB; }));
    EXPECT_TRUE(std::equal(original.end() - 5, original.end(), bytes.end() - 5));
}

TEST(CharacterCodec, ReplacedContentsAreTheNewCharacterWhole)
{
    CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(1).build());
    const auto other = SaveFileBuilder{}.withFieldMask(AllPresent).withItems(3).withTrailing(5).build();
    // The two built files differ only in the sheet and the items, so those are the parts reported.
    EXPECT_EQ(CharacterCodec::replaceContents(doc, other), SheetPart | ItemsPart);
    EXPECT_EQ(CharacterCodec::encode(doc), other);
}

TEST(CharacterCodec, DifferingPartsNameWhatAViewShows)
{
    const auto base = SaveFileBuilder{}.withFieldMask(AllPresent).withItems(2).withTrailing(4).build();
    const struct {
        const char* name;
        std::function<void(CharacterDocument&)> edit;
        unsigned parts;
    } cases[] = {
        {"level", [](CharacterDocument& d) { d.SetLevel(d.GetLevel() + 1); }, SheetPart},
        {"name", [](CharacterDocument& d) { d.SetCharName("Other"); }, SheetPart},
        {"gold in stash", [](CharacterDocument& d) { d.SetGoldStash(d.GetGoldStash() + 1); }, SheetPart},
        {"skill", [](CharacterDocument& d) { d.SetSkillLevel(29, static_cast<std::uint8_t>(d.GetSkillLevel(29) + 1)); }, SkillsPart},
        {"class names the skills", [](CharacterDocument& d) { d.SetCharClass(static_cast<std::uint16_t>(d.GetCharClass() + 1)); },
         SheetPart | SkillsPart},
        {"quest", [](CharacterDocument& d) { d.SetQuestWord(Difficulty::Hell, 3, 5, 0x1234); }, ActsPart},
        {"waypoint", [](CharacterDocument& d) { d.SetWaypoint(Difficulty::Hell, 2, 8, !d.GetWaypoint(Difficulty::Hell, 2, 8)); },
         ActsPart},
        {"act", [](CharacterDocument& d) { d.SetActAccessByte(Difficulty::Normal, 1, static_cast<std::uint8_t>(d.GetActAccessByte(Difficulty::Normal, 1) + 1)); },
         ActsPart},
        {"item count", [](CharacterDocument& d) { d.SetItemCount(9); }, ItemsPart},
        {"item", [](CharacterDocument& d) { d.Item(1).SetQuantity(d.Item(1).GetQuantity() + 1); }, ItemsPart},
        {"item added", [](CharacterDocument& d) { d.appendItem(VarkanItem{}); }, ItemsPart},
        {"nothing", [](CharacterDocument&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CharacterDocument before = CharacterCodec::decode(base);
        CharacterDocument after = CharacterCodec::decode(base);
        c.edit(after);
        // differingParts takes the edited document first and the original second. replaceContents,
        // given the edited file, has to report the same parts.
        EXPECT_EQ(CharacterCodec::differingParts(after, before), c.parts);
        CharacterDocument replaced = CharacterCodec::decode(base);
        EXPECT_EQ(CharacterCodec::replaceContents(replaced, CharacterCodec::encode(after)), c.parts);
    }
    // No byte of the file goes unnoticed: a view that is not told would
    // show a stale value.
    const CharacterDocument before = CharacterCodec::decode(base);
    // Flipping every byte one at a time, the trailing bytes included, has to mark at least one
    // part.
    for (std::size_t at = 0; at < base.size(); ++at) {
        auto changed = base;
        changed[at] ^= 0x5A;
        EXPECT_NE(CharacterCodec::differingParts(CharacterCodec::decode(changed), before), 0U) << "byte " << at;
    }
}

TEST(CharacterCodec, ReplacingKeepsItemsThatDoNotChange)
{
    CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(3).build());
    const VarkanItem* second = &doc.Item(1);
    doc.Item(1).SetRows(4); // set by an editor, not stored

    // A decoded copy that differs only in its level, so replacing from it reports only SheetPart.
    CharacterDocument levelled = CharacterCodec::decode(CharacterCodec::encode(doc));
    levelled.SetLevel(doc.GetLevel() + 1);
    EXPECT_EQ(CharacterCodec::replaceContents(doc, CharacterCodec::encode(levelled)), SheetPart);
    // An unchanged item keeps its address and also the Rows value set by the editor, which is not
    // stored in the file.
    EXPECT_EQ(&doc.Item(1), second);
    EXPECT_EQ(doc.Item(1).Rows(), 4U);

    // A changed item reports ItemsPart, and afterwards the document encodes exactly like the
    // source.
    levelled.Item(2).SetQuantity(levelled.Item(2).GetQuantity() + 1);
    EXPECT_EQ(CharacterCodec::replaceContents(doc, CharacterCodec::encode(levelled)), ItemsPart);
    EXPECT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(levelled));
}
