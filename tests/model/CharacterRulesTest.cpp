/*
 * Tests the character rules: how level and experience pull each other into range, gold limits by
 * level, points, maximum skills, the difficulty bits in the progress flags, quest status words,
 * waypoints and the cow level. Most document tests start from a patterned file with every optional
 * field present and apply one rule. They then put back the change the rule should make and compare
 * the encoded bytes with the original, so any write outside the rule's target shows up.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterRules.h"
#include "SaveFileBuilder.h"

using namespace quillet::rules;

TEST(CharacterRules, LevelFollowsExperienceFromWhereItStarts)
{
    // From the cases, level 1 spans experience 0 to 500, level 2 spans 500 to 1500, and level 99
    // starts at 3520485255, with neighbours sharing their edge value. An edge value keeps the
    // level it is reached from, so 500 stays at level 1 from level 1 and at level 2 from level 2.
    const struct {
        std::uint32_t level, experience, expected;
    } cases[] = {
        {10, 0, 1},           // falls to the lowest level with a boundary above 0
        {0, 0, 0},            // level 0 is only reached from level 0
        {1, 500, 1},          // a boundary value stays on the side it is reached from
        {2, 500, 2},
        {1, 501, 2},
        {5, 3837739017u, 99},
        {5, 0xFFFFFFFFu, 99},
        {150, 1500, 3},       // above 99 counts as 99, and 1500 is reached from above
        {0xFFFFFFFDu, 3520485255u, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " / " << c.experience);
        EXPECT_EQ(LevelForExperience(c.level, c.experience), c.expected);
    }
}

TEST(CharacterRules, ExperienceFollowsLevel)
{
    // ClampLevel turns anything above 99, and any negative number, into 99. ExperienceForLevel
    // then moves the experience into that level's range: 900 at level 1 drops to 500 and 200 at
    // level 2 rises to 501, while 1000 stays. At level 99, 0xFFFFFFFF is capped at 3837739017.
    const struct {
        std::int32_t typed;
        std::uint32_t experience, level, expected;
    } cases[] = {
        {0, 1234, 0, 0},
        {1, 900, 1, 500},
        {2, 200, 2, 501},
        {2, 2000, 2, 1500},
        {2, 1000, 2, 1000},
        {150, 0, 99, 3520485255u},
        {100, 0, 99, 3520485255u},
        {-3, 0, 99, 3520485255u},
        {99, 0xFFFFFFFFu, 99, 3837739017u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed << " / " << c.experience);
        const std::uint32_t level = ClampLevel(c.typed);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(ExperienceForLevel(level, c.experience), c.expected);
    }
}

TEST(CharacterRules, GoldLimitStepsEveryFiveLevels)
{
    // The cases agree with 50000 for each completed five levels plus one: level 4 gives 50000,
    // level 5 gives 100000, and level 99 gives 20 times 50000.
    EXPECT_EQ(GoldLimit(0), 50000u);
    EXPECT_EQ(GoldLimit(4), 50000u);
    EXPECT_EQ(GoldLimit(5), 100000u);
    EXPECT_EQ(GoldLimit(99), 1000000u);
}

namespace {

using quillet::CharacterCodec;
using quillet::CharacterDocument;
using quillet::Difficulty;
using quillet::testing::SaveFileBuilder;

// Every byte patterned and every optional field present, so a stray write
// or a presence bit changed by mistake shows in the bytes.
CharacterDocument patterned()
{
    // Putting PresenceBits in the mask turns on every optional field, so each one has bytes in the
    // file.
    return CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(quillet::layout::PresenceBits).build());
}

std::uint32_t fieldMaskOf(const CharacterDocument& doc)
{
    // Reads the mask from encoded bytes, so it shows what a save would write.
    return quillet::bits::getU32(CharacterCodec::encode(doc), quillet::layout::FieldMaskOffset);
}

constexpr Difficulty AllDifficulties[] = {Difficulty::Normal, Difficulty::Nightmare, Difficulty::Hell};

} // namespace

TEST(CharacterRules, ExperienceMovesTheLevelFromWhereItStands)
{
    // The document's level is set first; applyExperience then stores the experience and lets the
    // level follow from where it stood. From level 40, 1501 falls to level 3.
    const struct {
        std::int32_t level;
        std::uint32_t experience;
        std::int32_t expectedLevel;
    } cases[] = {
        {1, 500, 1},       // the top of level 1
        {1, 501, 2},       // one past it
        {2, 500, 2},       // the same edge reached from above
        {2, 499, 1},
        {3, 1500, 3},      // an edge keeps the side it is reached from
        {2, 1500, 2},
        {40, 1501, 3},
        {5, 0, 1},
        {0, 0, 0},
        {-1, 1000, 2},     // a negative level counts as 99
        {1, 3837739017u, 99},
        {1, 0xFFFFFFFFu, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " / " << c.experience);
        CharacterDocument doc = patterned();
        doc.SetLevel(c.level);
        applyExperience(doc, c.experience);
        // The encode-decode round trip checks what a save keeps, including that the experience
        // field is present exactly when the value is not zero.
        const CharacterDocument saved = CharacterCodec::decode(CharacterCodec::encode(doc));
        EXPECT_EQ(saved.GetLevel(), c.expectedLevel);
        EXPECT_EQ(saved.HasExperience(), c.experience != 0);
        EXPECT_EQ(saved.GetExperience(), c.experience);
        EXPECT_EQ(saved.GetGoldPerson(), doc.GetGoldPerson()) << "the fields after it stay in place";
    }
}

TEST(CharacterRules, LevelPullsTheExperienceIntoItsRange)
{
    // applyLevel clamps the typed level and pulls the stored experience into its range. At level
    // 2, 499 rises to 501, 500 on the shared edge stays, and 1501 falls to 1500.
    const struct {
        std::uint32_t experience;
        std::int32_t typed, level;
        std::uint32_t expected;
    } cases[] = {
        {0, 1, 1, 0},               // level 1 starts at 0: nothing to pull
        {900, 1, 1, 500},
        {499, 2, 2, 501},           // just below the range
        {500, 2, 2, 500},           // the shared edge counts as inside
        {1500, 2, 2, 1500},         // its top edge
        {1501, 2, 2, 1500},
        {1234, 0, 0, 0},            // level 0 holds no experience: the field goes
        {0, 99, 99, 3520485255u},
        {0, 100, 99, 3520485255u},
        {0, -1, 99, 3520485255u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed << " / " << c.experience);
        CharacterDocument doc;
        doc.SetExperience(c.experience);
        // Presence follows the value, so a zero experience starts with the field absent.
        doc.SetHasExperience(c.experience != 0);
        applyLevel(doc, c.typed);
        const CharacterDocument saved = CharacterCodec::decode(CharacterCodec::encode(doc));
        EXPECT_EQ(saved.GetLevel(), c.level);
        EXPECT_EQ(saved.GetExperience(), c.expected);
        EXPECT_EQ(saved.HasExperience(), c.expected != 0);
    }
}

TEST(CharacterRules, GoldAboveTheLevelsLimitIsCut)
{
    // Each case sets a level and asks applyGold to store an amount at one place. It names what is
    // stored and whether applyGold reports a cut. Negative amounts, INT32_MIN included, are cut to
    // the full limit rather than stored.
    const struct {
        const char* name;
        GoldPlace place;
        std::int32_t level, amount, stored;
        bool cut;
    } cases[] = {
        {"atLimit", GoldPlace::Person, 4, 50000, 50000, false},
        {"aboveLimit", GoldPlace::Person, 4, 50001, 50000, true},
        {"nextStep", GoldPlace::Stash, 5, 100000, 100000, false},
        {"aboveNextStep", GoldPlace::Stash, 5, 100001, 100000, true},
        {"level99", GoldPlace::Stash, 99, 1000001, 1000000, true},
        {"zero", GoldPlace::Stash, 1, 0, 0, false},
        {"negative", GoldPlace::Person, 1, -1, 50000, true},
        {"mostNegative", GoldPlace::Stash, 1, INT32_MIN, 50000, true},
        // The limit is 32 bits wide and wraps to 0 at this level: nothing is kept.
        {"limitWrapsToZero", GoldPlace::Person, 1342177275, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterDocument doc = patterned();
        doc.SetLevel(c.level);
        const CharacterDocument before = doc;
        EXPECT_EQ(applyGold(doc, c.place, c.amount), c.cut);
        const bool person = c.place == GoldPlace::Person;
        EXPECT_EQ(person ? doc.GetGoldPerson() : doc.GetGoldStash(), c.stored);
        // The place's presence bit follows the stored amount, so zero, or a limit that wrapped to
        // zero, leaves the field out.
        EXPECT_EQ(person ? doc.HasGoldPerson() : doc.HasGoldStash(), c.stored != 0);
        // Only this place changed: put it back and the file is as it was.
        if (person) {
            doc.SetGoldPerson(before.GetGoldPerson());
            doc.SetHasGoldPerson(true);
        } else {
            doc.SetGoldStash(before.GetGoldStash());
            doc.SetHasGoldStash(true);
        }
        EXPECT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(before));
    }
}

TEST(CharacterRules, PointsAreKeptOnlyWhenPositive)
{
    // Points are stored as typed, even when zero or negative; only the presence bit decides
    // whether a save keeps them.
    const struct {
        PointsKind kind;
        std::int32_t points;
        bool kept;
    } cases[] = {
        {PointsKind::Stat, 1, true},   {PointsKind::Stat, 0, false},  {PointsKind::Stat, -5, false},
        {PointsKind::Skill, 12, true}, {PointsKind::Skill, 0, false}, {PointsKind::Skill, INT32_MIN, false},
        {PointsKind::Skill, INT32_MAX, true},
    };
    for (const auto& c : cases) {
        const bool stat = c.kind == PointsKind::Stat;
        SCOPED_TRACE(::testing::Message() << (stat ? "stat " : "skill ") << c.points);
        CharacterDocument doc = patterned();
        const CharacterDocument before = doc;
        applyPoints(doc, c.kind, c.points);
        EXPECT_EQ(stat ? doc.GetStatPoints() : doc.GetSkillPoints(), c.points) << "stored as typed";
        const std::uint32_t bit = stat ? quillet::layout::StatPointsBit : quillet::layout::SkillPointsBit;
        // When the points are not positive the mask loses just this kind's bit; otherwise it stays
        // the same.
        EXPECT_EQ(fieldMaskOf(doc), c.kept ? fieldMaskOf(before) : fieldMaskOf(before) & ~bit);
        const CharacterDocument saved = CharacterCodec::decode(CharacterCodec::encode(doc));
        EXPECT_EQ(stat ? saved.HasStatPoints() : saved.HasSkillPoints(), c.kept);
        EXPECT_EQ(stat ? saved.GetSkillPoints() : saved.GetStatPoints(),
                  stat ? before.GetSkillPoints() : before.GetStatPoints())
            << "the other kind stays";
        EXPECT_EQ(saved.GetLevel(), before.GetLevel());
    }
}

TEST(CharacterRules, MaxSkillsRaisesEverySlotAndNothingElse)
{
    CharacterDocument doc = patterned();
    // Slot 0 starts at zero, so raising it shows, while slot 29 shows lowering.
    doc.SetSkillLevel(0, 0);
    doc.SetSkillLevel(29, 255); // above the maximum: lowered too
    const CharacterDocument before = doc;
    maxSkills(doc);
    for (int slot = 0; slot < 30; ++slot) {
        EXPECT_EQ(doc.GetSkillLevel(slot), MaxSkillLevel) << slot;
        doc.SetSkillLevel(slot, before.GetSkillLevel(slot));
    }
    // Once every slot is put back the bytes match, so maxSkills wrote nothing outside the 30 skill
    // slots.
    EXPECT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(before));
}

TEST(CharacterRules, ShownDifficultyReadsBitsTwoAndThree)
{
    const struct {
        std::uint8_t flags;
        int shown;
    } cases[] = {{0x00, 0}, {0xF3, 0}, {0x04, 1}, {0x05, 1}, {0x08, 2}, {0x0C, 2}, {0xFF, 2}, {0xF7, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(shownDifficulty(c.flags), c.shown) << int(c.flags);
}

TEST(CharacterRules, DifficultyAllowedWritesTheProgressFlagsAndNothingElse)
{
    // The expected flags for each chosen index: 0 clears bits 0, 2 and 3; 1 sets bits 0 and 2 and
    // clears bit 3; 2 sets bits 0, 2 and 3; any other index leaves the flags as they were. Flags
    // 0x08 with index 1 give 0x05.
    const auto windowMask = [](int index, std::uint8_t flags) -> std::uint8_t {
        switch (index) {
        case 0: return flags & 0xF2;
        case 1: return (flags | 0x05) & 0xF7;
        case 2: return flags | 0x0D;
        default: return flags;
        }
    };
    const CharacterDocument base = patterned();
    // Indexes -1 and 3 are outside the window's choices and must leave all 256 flag values alone.
    for (const int index : {-1, 0, 1, 2, 3}) {
        for (int flags = 0; flags < 256; ++flags) {
            SCOPED_TRACE(::testing::Message() << "index " << index << " flags " << flags);
            CharacterDocument doc = base;
            doc.SetProgressFlags(static_cast<std::uint8_t>(flags));
            const CharacterDocument before = doc;
            setDifficultyAllowed(doc, index);
            ASSERT_EQ(doc.GetProgressFlags(), windowMask(index, static_cast<std::uint8_t>(flags)));
            if (index >= 0 && index <= 2) {
                ASSERT_EQ(shownDifficulty(doc.GetProgressFlags()), index) << "what was chosen is shown again";
            }
            doc.SetProgressFlags(before.GetProgressFlags());
            // ASSERT stops at the first failing combination, so a wrong rule gives one report
            // instead of hundreds.
            ASSERT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(before));
        }
    }
}

TEST(CharacterRules, QuestStatusReplacesOnlyTheBitsWithABox)
{
    // Builds the mask from the list of box bits, so each box owns one bit and QuestStatusMask
    // holds no others.
    std::uint16_t fromBits = 0;
    for (const int bit : QuestStatusBits)
        fromBits |= static_cast<std::uint16_t>(1u << bit);
    EXPECT_EQ(fromBits, QuestStatusMask) << "every box has a bit of the mask and no more";

    const struct {
        std::uint16_t word, status, expected;
    } cases[] = {
        {0x0000, 0xFFFF, 0x9C7F}, // status bits outside the mask are ignored
        {0xFFFF, 0x0000, 0x6380}, // bits 7, 8, 9, 13 and 14 stay
        {0x6380, 0x0001, 0x6381},
        {0xA5A5, 0x5A5A, 0x39DA},
        {0x1234, 0x1234, 0x1234},
    };
    // withQuestStatus keeps the word's bits outside the mask and takes the status's bits inside
    // it. With 0xA5A5 and 0x5A5A, 0xA5A5 & 0x6380 is 0x2180 and 0x5A5A & 0x9C7F is 0x185A, which
    // together give 0x39DA.
    for (const auto& c : cases)
        EXPECT_EQ(withQuestStatus(c.word, c.status), c.expected) << std::hex << c.word << " " << c.status;
}

TEST(CharacterRules, SetAllWaypointsSetsThirtyBitsAndOpensActsTwoToFour)
{
    // setAllWaypoints sets bits 0 to 29 and leaves bits 30 and 31. For act indexes 1 to 3 it sets
    // bit 0 of the access byte and keeps its other bits; act index 0's byte is left as given.
    const struct {
        std::uint32_t bits, expected;
        std::uint8_t access;
    } cases[] = {
        {0x00000000u, 0x3FFFFFFFu, 0x00},
        {0x80000000u, 0xBFFFFFFFu, 0x86}, // bits 30 and 31 stay as they were
        {0x40000001u, 0x7FFFFFFFu, 0x01},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFE},
    };
    for (const Difficulty d : AllDifficulties) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << int(d) << " 0x" << std::hex << c.bits);
            CharacterDocument doc = patterned();
            doc.SetWaypointBits(d, c.bits);
            for (int act = 0; act < 4; ++act)
                doc.SetActAccessByte(d, act, c.access);
            const CharacterDocument before = doc;
            setAllWaypoints(doc, d);
            EXPECT_EQ(doc.GetWaypointBits(d), c.expected);
            EXPECT_EQ(doc.GetActAccessByte(d, 0), c.access) << "act I is not touched";
            for (int act = 1; act < 4; ++act)
                EXPECT_EQ(doc.GetActAccessByte(d, act), c.access | 0x01) << act;
            doc.SetWaypointBits(d, c.bits);
            for (int act = 1; act < 4; ++act)
                doc.SetActAccessByte(d, act, c.access);
            // Putting back the waypoint bits and the three access bytes must restore the exact
            // bytes, so nothing else in any difficulty was written.
            EXPECT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(before)) << "the other difficulties stay";
        }
    }
}

TEST(CharacterRules, CowLevelKeepsTheOtherBitsOfActFoursWords)
{
    // applyCowLevel rewrites three quest words. Word 1 of act index 3 and word 3 of act index 0
    // take the statuses 0x1001 and 0x900E through the status mask, keeping bits outside it, so
    // 0x6380 becomes 0x7381. Word 2 of act index 3 only gains the bits 0x1001, so 0x0FFE becomes
    // 0x1FFF and 0xFFFF stays.
    const struct {
        std::uint16_t terrorsEnd, hellsForge, searchForCain;
        std::uint16_t terrorsEndAfter, hellsForgeAfter, searchForCainAfter;
    } cases[] = {
        {0x0000, 0x0000, 0x0000, 0x1001, 0x1001, 0x900E},
        {0x6380, 0x0FFE, 0xFFFF, 0x7381, 0x1FFF, 0xF38E}, // bits outside the status mask are kept
        {0x1001, 0xFFFF, 0x9C7F, 0x1001, 0xFFFF, 0x900E}, // status bits not in the new status are cleared
    };
    for (const Difficulty d : AllDifficulties) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << int(d) << " 0x" << std::hex << c.terrorsEnd << " " << c.hellsForge
                                              << " " << c.searchForCain);
            CharacterDocument doc = patterned();
            doc.SetQuestWord(d, 3, 1, c.terrorsEnd);
            doc.SetQuestWord(d, 3, 2, c.hellsForge);
            doc.SetQuestWord(d, 0, 3, c.searchForCain);
            const CharacterDocument before = doc;
            applyCowLevel(doc, d);
            EXPECT_EQ(doc.GetQuestWord(d, 3, 1), c.terrorsEndAfter);
            EXPECT_EQ(doc.GetQuestWord(d, 3, 2), c.hellsForgeAfter);
            EXPECT_EQ(doc.GetQuestWord(d, 0, 3), c.searchForCainAfter);
            doc.SetQuestWord(d, 3, 1, c.terrorsEnd);
            doc.SetQuestWord(d, 3, 2, c.hellsForge);
            doc.SetQuestWord(d, 0, 3, c.searchForCain);
            EXPECT_EQ(CharacterCodec::encode(doc), CharacterCodec::encode(before)) << "no other word or difficulty changes";
        }
    }
}

// The window's boxes count from 1: box n of act a is bit 9 * (a - 1) + n - 1.
// Act IV's boxes 4 and 5 are the field's last two bits; 6 to 9 are beyond it.
TEST(CharacterRules, WaypointBoxesMapToTheirBitsUpToTheEndOfTheField)
{
    const struct {
        int act, box, bit; // bit -1: beyond the field
    } cases[] = {
        {1, 1, 0}, {1, 9, 8}, {2, 1, 9}, {3, 9, 26}, {4, 1, 27}, {4, 3, 29},
        {4, 4, 30}, {4, 5, 31}, {4, 6, -1}, {4, 9, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "act " << c.act << " box " << c.box);
        // A box beyond the field maps to no bit, so setting it must leave all 32 bits clear.
        const std::uint32_t bit = c.bit < 0 ? 0 : 1u << c.bit;
        CharacterDocument doc;
        doc.SetWaypoint(Difficulty::Nightmare, c.act - 1, c.box - 1, true);
        EXPECT_EQ(doc.GetWaypointBits(Difficulty::Nightmare), bit);
        EXPECT_EQ(doc.GetWaypoint(Difficulty::Nightmare, c.act - 1, c.box - 1), c.bit >= 0);

        doc.SetWaypointBits(Difficulty::Nightmare, 0xFFFFFFFFu);
        EXPECT_EQ(doc.GetWaypoint(Difficulty::Nightmare, c.act - 1, c.box - 1), c.bit >= 0);
        doc.SetWaypoint(Difficulty::Nightmare, c.act - 1, c.box - 1, false);
        // With every bit set first, clearing a box beyond the field must leave all 32 bits set,
        // which ~0 expresses.
        EXPECT_EQ(doc.GetWaypointBits(Difficulty::Nightmare), ~bit);
        // Only Nightmare's waypoint bits may move.
        EXPECT_EQ(doc.GetWaypointBits(Difficulty::Normal) | doc.GetWaypointBits(Difficulty::Hell), 0u);
    }
}
