/*
 * Tests CharacterDocument against its encoded bytes. Setters must place values at fixed offsets
 * with the right width and sign, and each presence setter must touch only its own field-mask bit.
 * The act, difficulty, waypoint and name helpers must keep the neighbouring bits and bytes as the
 * cases specify. Documents come from scratch or from SaveFileBuilder output and are checked
 * through getters, CharacterCodec::encode and decode, or CharacterHeader(). The last test checks
 * that a copied document owns its items.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::layout;
using quillet::testing::SaveFileBuilder;

// Each setter on a new document must change exactly its own bytes, at the
// offset the game reads them from, little-endian and at its width.
TEST(CharacterDocument, EveryFieldIsWrittenAtItsOffsetAndWidth)
{
    // offset and expected are the bytes the setter must produce in an otherwise blank file;
    // readsBack checks that the getter returns the value set.
    struct Case {
        const char* name;
        std::size_t offset;
        std::vector<std::uint8_t> expected;
        std::function<void(CharacterDocument&)> set;
        std::function<bool(const CharacterDocument&)> readsBack;
    };
    using D = Difficulty;
    // The offsets show the layout. Quest and act data sit in 96-byte blocks per difficulty from
    // 138, 16 bytes per act, with two-byte quest words starting four bytes after the act byte.
    // Waypoint words are 24 bytes apart from 438, with bit act * 9 + waypoint, so Hell act III
    // waypoint 1 is bit 19, 0x08 in byte 2. Vitals start at 581, and with no optional fields
    // skills start at 581 + 28 + 2.
    const std::vector<Case> cases{
        {"CharClass", 34, {0x04, 0x00}, [](auto& d) { d.SetCharClass(4); }, [](auto& d) { return d.GetCharClass() == 4; }},
        {"SelectScreenLevel", 36, {0x63, 0x01}, [](auto& d) { d.SetSelectScreenLevel(0x163); }, [](auto& d) { return d.GetSelectScreenLevel() == 0x163; }},
        {"ProgressFlags", 25, {0x7D}, [](auto& d) { d.SetProgressFlags(0x7D); }, [](auto& d) { return d.GetProgressFlags() == 0x7D; }},
        {"QuestWord Normal act I quest 3", 146, {0x01, 0x90}, [](auto& d) { d.SetQuestWord(D::Normal, 0, 2, 0x9001); }, [](auto& d) { return d.GetQuestWord(D::Normal, 0, 2) == 0x9001; }},
        {"QuestWord Hell act II quest 1", 350, {0x34, 0x12}, [](auto& d) { d.SetQuestWord(D::Hell, 1, 0, 0x1234); }, [](auto& d) { return d.GetQuestWord(D::Hell, 1, 0) == 0x1234; }},
        {"ActAccessByte Nightmare act IV", 234 + 48, {0x81}, [](auto& d) { d.SetActAccessByte(D::Nightmare, 3, 0x81); }, [](auto& d) { return d.GetActAccessByte(D::Nightmare, 3) == 0x81; }},
        {"WaypointBits Normal", 438, {0x78, 0x56, 0x34, 0x12}, [](auto& d) { d.SetWaypointBits(D::Normal, 0x12345678); }, [](auto& d) { return d.GetWaypointBits(D::Normal) == 0x12345678; }},
        {"WaypointBits Nightmare", 462, {0x01, 0, 0, 0x80}, [](auto& d) { d.SetWaypointBits(D::Nightmare, 0x80000001); }, [](auto& d) { return d.GetWaypointBits(D::Nightmare) == 0x80000001; }},
        {"Hell act III waypoint 2 is bit 19", 486 + 2, {0x08}, [](auto& d) { d.SetWaypoint(D::Hell, 2, 1, true); }, [](auto& d) { return d.GetWaypoint(D::Hell, 2, 1); }},
        {"FieldMask", 561, {0x00, 0x00, 0x00, 0x81}, [](auto& d) { d.SetFieldMask(0x81000000); }, [](auto& d) { return d.GetFieldMask() == 0x81000000; }},
        {"Strength", 565, {0xFF, 0xFF, 0xFF, 0xFF}, [](auto& d) { d.SetStrength(-1); }, [](auto& d) { return d.GetStrength() == -1; }},
        {"Energy", 569, {0x02, 0x01, 0x00, 0x00}, [](auto& d) { d.SetEnergy(0x102); }, [](auto& d) { return d.GetEnergy() == 0x102; }},
        {"Dexterity", 573, {0x00, 0x00, 0x00, 0x80}, [](auto& d) { d.SetDexterity(INT32_MIN); }, [](auto& d) { return d.GetDexterity() == INT32_MIN; }},
        {"Vitality", 577, {0x10, 0x27, 0x00, 0x00}, [](auto& d) { d.SetVitality(10000); }, [](auto& d) { return d.GetVitality() == 10000; }},
        {"MaxLife", 581 + 1, {0x01, 0x02, 0x03, 0x04}, [](auto& d) { d.SetMaxLife(0x04030201); }, [](auto& d) { return d.GetMaxLife() == 0x04030201; }},
        {"Life", 581 + 5, {0xFE, 0xFF, 0xFF, 0xFF}, [](auto& d) { d.SetLife(-2); }, [](auto& d) { return d.GetLife() == -2; }},
        {"MaxMana", 581 + 9, {0x05, 0, 0, 0}, [](auto& d) { d.SetMaxMana(5); }, [](auto& d) { return d.GetMaxMana() == 5; }},
        {"Mana", 581 + 13, {0x06, 0, 0, 0}, [](auto& d) { d.SetMana(6); }, [](auto& d) { return d.GetMana() == 6; }},
        {"MaxStamina is 16-bit signed", 581 + 17, {0xFE, 0xFF}, [](auto& d) { d.SetMaxStamina(-2); }, [](auto& d) { return d.GetMaxStamina() == -2; }},
        {"Stamina is 16-bit signed", 581 + 21, {0x00, 0x80}, [](auto& d) { d.SetStamina(INT16_MIN); }, [](auto& d) { return d.GetStamina() == INT16_MIN; }},
        {"Level", 581 + 24, {0x63, 0, 0, 0}, [](auto& d) { d.SetLevel(99); }, [](auto& d) { return d.GetLevel() == 99; }},
        {"SkillLevels slot 29", 581 + 28 + 2 + 29, {0xFF}, [](auto& d) { d.SetSkillLevel(29, 255); }, [](auto& d) { return d.GetSkillLevel(29) == 255; }},
        {"ItemCount", 643, {0x34, 0x12}, [](auto& d) { d.SetItemCount(0x1234); }, [](auto& d) { return d.GetItemCount() == 0x1234; }},
    };
    // A default document encodes to MinimumFileSize zero bytes. Each expected image is that blank
    // copy with only the case's bytes overwritten, so a write anywhere else fails.
    const std::vector<std::uint8_t> blank = CharacterCodec::encode(CharacterDocument{});
    ASSERT_EQ(blank, std::vector<std::uint8_t>(MinimumFileSize, 0));
    for (const Case& c : cases) {
        CharacterDocument doc;
        c.set(doc);
        EXPECT_TRUE(c.readsBack(doc)) << c.name;
        std::vector<std::uint8_t> expected = blank;
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(CharacterCodec::encode(doc), expected) << c.name;
    }
}

TEST(CharacterDocument, EachPresenceFlagWritesOnlyItsOwnFieldMaskBit)
{
    const struct {
        const char* name;
        std::uint32_t bit;
        // Member pointers pair each presence setter and getter with the mask bit it must own.
        void (CharacterDocument::*set)(bool);
        bool (CharacterDocument::*has)() const;
    } cases[] = {
        {"StatPoints", StatPointsBit, &CharacterDocument::SetHasStatPoints, &CharacterDocument::HasStatPoints},
        {"SkillPoints", SkillPointsBit, &CharacterDocument::SetHasSkillPoints, &CharacterDocument::HasSkillPoints},
        {"Experience", ExperienceBit, &CharacterDocument::SetHasExperience, &CharacterDocument::HasExperience},
        {"GoldPerson", GoldPersonBit, &CharacterDocument::SetHasGoldPerson, &CharacterDocument::HasGoldPerson},
        {"GoldStash", GoldStashBit, &CharacterDocument::SetHasGoldStash, &CharacterDocument::HasGoldStash},
    };
    // Reads the mask from the encoded bytes, so the test checks what is written, not only what is
    // held in memory.
    const auto maskIn = [](const CharacterDocument& doc) { return bits::getU32(CharacterCodec::encode(doc), FieldMaskOffset); };
    // From a file with none of the fields and from one with all of them, and
    // with every foreign bit both clear and set.
    for (const std::uint32_t start : {std::uint32_t{0}, PresenceBits, ~PresenceBits, 0xFFFFFFFFu}) {
        // The ASSERT confirms the builder stored the start mask as given before any case relies on
        // it.
        const CharacterDocument loaded = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(start).build());
        ASSERT_EQ(maskIn(loaded), start);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " from 0x" << std::hex << start);
            for (const bool on : {true, false}) {
                // A fresh copy each time, so clearing is tested from the start mask, not after
                // setting.
                CharacterDocument doc = loaded;
                (doc.*c.set)(on);
                EXPECT_EQ((doc.*c.has)(), on);
                const std::uint32_t mask = maskIn(doc);
                // Setting ORs the bit in and clearing ANDs it out; every other bit, presence or
                // foreign, keeps its start value.
                EXPECT_EQ(mask, on ? (start | c.bit) : (start & ~c.bit)) << on;
                // The field itself follows: the mask and the layout agree.
                EXPECT_EQ((CharacterCodec::decode(CharacterCodec::encode(doc)).*c.has)(), on);
            }
        }
    }
}

TEST(CharacterDocument, HighestDifficultyAndActAccess)
{
    CharacterDocument doc;
    // 0x08 in bits 2–3 already reads as Hell; the 0xF0 high nibble is there to show it survives
    // every write.
    doc.SetProgressFlags(0x08 | 0xF0); // bits 2-3 hold 2
    EXPECT_EQ(doc.GetHighestDifficulty(), HighestDifficulty::Hell);
    // Writing Hell stores 0x0C in bits 2–3 and sets bit 0, Nightmare stores 0x04 with bit 0, and
    // Normal clears bits 0–3.
    doc.SetHighestDifficulty(HighestDifficulty::Hell);
    EXPECT_EQ(doc.GetProgressFlags(), 0xF0 | 0x0C | 0x01);
    doc.SetHighestDifficulty(HighestDifficulty::Nightmare);
    EXPECT_EQ(doc.GetProgressFlags(), 0xF0 | 0x04 | 0x01);
    doc.SetHighestDifficulty(HighestDifficulty::Normal);
    EXPECT_EQ(doc.GetProgressFlags(), 0xF0);

    // Nightmare act II is header byte 250, which is 234 + 16.
    doc.SetActAccessByte(Difficulty::Nightmare, 1, 0x86);
    // Opening sets only bit 0, so 0x86 becomes 0x87.
    doc.SetActOpen(Difficulty::Nightmare, 1, true);
    EXPECT_EQ(doc.GetActAccessByte(Difficulty::Nightmare, 1), 0x87) << "opening keeps the other bits";
    doc.SetActOpen(Difficulty::Nightmare, 1, false);
    EXPECT_EQ(doc.CharacterHeader()[250], 0) << "closing clears the whole byte";
    EXPECT_FALSE(doc.IsActOpen(Difficulty::Nightmare, 1));
}

// Found by the save-file fuzzer: act IV has three waypoints, but its nine
// boxes still ask for bits 9 * 3 + 5 and beyond, past the 32-bit field.
TEST(CharacterDocument, WaypointsPastTheFieldDoNotExist)
{
    CharacterDocument doc;
    // All 32 bits are set, so a read past bit 31 that wrapped into the field would show as found.
    doc.SetWaypointBits(Difficulty::Hell, 0xFFFFFFFF);
    // Act IV waypoints 5 to 8 are bits 32 to 35. Reads are false, clearing leaves Hell all ones,
    // and setting leaves Normal at zero. Waypoint 4 is bit 31.
    for (int waypoint = 5; waypoint < 9; ++waypoint) {
        EXPECT_FALSE(doc.GetWaypoint(Difficulty::Hell, 3, waypoint)) << waypoint;
        doc.SetWaypoint(Difficulty::Hell, 3, waypoint, false);
        doc.SetWaypoint(Difficulty::Normal, 3, waypoint, true);
    }
    EXPECT_EQ(doc.GetWaypointBits(Difficulty::Hell), 0xFFFFFFFFU);
    EXPECT_EQ(doc.GetWaypointBits(Difficulty::Normal), 0U);
    EXPECT_TRUE(doc.GetWaypoint(Difficulty::Hell, 3, 4)) << "bit 31 is still part of the field";
}

TEST(CharacterDocument, CharacterName)
{
    CharacterDocument doc;
    // The name field is 16 bytes, but at most 15 characters are written so a NUL can follow, here
    // at 8 + 15.
    doc.SetCharName("ABCDEFGHIJKLMNOPQRS"); // cut to 15
    EXPECT_EQ(doc.GetCharName(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(doc.CharacterHeader()[8 + 15], 0);

    // A shorter name writes its NUL at 8 + 2 and leaves the old bytes from 8 + 3 onward untouched.
    doc.SetCharName("Bo");
    EXPECT_EQ(doc.GetCharName(), "Bo");
    EXPECT_EQ(doc.CharacterHeader()[8 + 2], 0);
    EXPECT_EQ(doc.CharacterHeader()[8 + 3], 'D') << "bytes after the NUL stay";

    // A decoded name with no NUL in its 16 bytes takes all of them.
    auto bytes = SaveFileBuilder{}.build();
    for (std::size_t i = 0; i < CharNameSize; ++i)
        bytes[CharNameOffset + i] = static_cast<std::uint8_t>('a' + i);
    EXPECT_EQ(CharacterCodec::decode(bytes).GetCharName(), "abcdefghijklmnop") << "no NUL: all 16";

    // The explicit length stores exactly those five bytes; the 0xC4 byte is stored and returned
    // unchanged, not converted.
    doc.SetCharName(std::string("\xC4rger", 5)); // 8-bit text stays bytes
    EXPECT_EQ(doc.GetCharName(), std::string("\xC4rger", 5));
}

TEST(CharacterDocument, CopiesOwnTheirItems)
{
    // Changing the copy's item must not reach the original, and the two items must live at
    // different addresses.
    CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(1).build());
    CharacterDocument copy = doc;
    copy.Item(0).SetQuantity(77);
    EXPECT_NE(doc.Item(0).GetQuantity(), 77U);
    EXPECT_NE(&copy.Item(0), &doc.Item(0));
}

