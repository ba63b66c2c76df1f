/*
 * Tests the table of base-type texts and the two lookups built on it: the size tables from
 * buildItemSizeTables and the kind from itemKindOf. Each text names its own hex id. Sized texts
 * end in ":RxC" with the same numbers the size tables hold, and all other texts read "Unknown
 * (0x...)" and count as 1x1. Kinds are checked at the first and last id of each run and against
 * words in the names across the whole table.
 */
#include "BaseTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

using namespace quillet;

namespace {

// Only sized texts contain a colon, from their ":RxC" ending. "Unknown (0x...)" texts have none,
// so this one test splits the table in two.
bool isSized(std::string_view text)
{
    return text.find(':') != std::string_view::npos;
}

} // namespace

TEST(BaseTypes, TableIsBuiltOnceAndKeepsItsTexts)
{
    const auto& first = baseTypeTexts();
    const auto& second = baseTypeTexts();
    // The same address on both calls means the table is built once and then shared. The matching
    // data pointers for id 0x1FF show that its texts are not rebuilt either.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first[0x1FF].data(), second[0x1FF].data());
}

TEST(BaseTypes, EveryTextCarriesItsOwnId)
{
    // Each text names its id as "(0x...)"; a shifted or dropped entry breaks the match.
    const auto& texts = baseTypeTexts();
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        const std::string_view text = texts[id];
        // The digits lie between "(0x" and the next ")". For example, "Crown (0xb4):2x2" gives
        // "b4", which is 180, its id. Lower-case hex passes both isxdigit and stoul.
        const std::size_t open = text.find("(0x");
        ASSERT_NE(open, std::string_view::npos) << "id " << id << ": " << text;
        const std::size_t close = text.find(')', open);
        ASSERT_NE(close, std::string_view::npos) << "id " << id << ": " << text;
        const std::string digits(text.substr(open + 3, close - open - 3));
        ASSERT_FALSE(digits.empty()) << "id " << id;
        for (char c : digits)
            ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << "id " << id << ": " << text;
        EXPECT_EQ(std::stoul(digits, nullptr, 16), id) << text;
    }
}

// Every id is counted as either sized or unsized, so the totals 360 and 152 also fix BaseTypeCount
// at 512.
TEST(BaseTypes, SizedAndUnsizedEntriesHaveTheirShapes)
{
    const auto& texts = baseTypeTexts();
    const ItemSizeTables sizes = buildItemSizeTables(false);
    std::size_t sized = 0;
    std::size_t unsized = 0;
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        const std::string_view text = texts[id];
        if (isSized(text)) {
            ++sized;
            // Sized texts end "(0x..):RxC" with the parsed size and nothing after it.
            const std::string suffix = "):" + std::to_string(sizes.ItemTypeRows[id]) + "x"
                + std::to_string(sizes.ItemTypeColumns[id]);
            // For id 0x008, "Great Axe (0x08):4x2" must end with "):4x2", built from rows 4 and
            // columns 2 in the size tables.
            EXPECT_TRUE(text.ends_with(suffix)) << text;
        } else {
            ++unsized;
            char expected[32];
            // The "%03zX" format gives three upper-case hex digits padded with zeros, so id 0x133
            // must read "Unknown (0x133)" and id 5 would read "Unknown (0x005)".
            std::snprintf(expected, sizeof expected, "Unknown (0x%03zX)", id);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(sizes.ItemTypeRows[id], 1u) << text;
            EXPECT_EQ(sizes.ItemTypeColumns[id], 1u) << text;
        }
    }
    EXPECT_EQ(sized, 360u);
    EXPECT_EQ(unsized, 152u);
    // Ids 0 to 0x168 are 361 ids. With every id from 0x169 on unsized and 360 sized in total,
    // 0x133 is the single unsized id below 0x169.
    EXPECT_FALSE(isSized(texts[0x133]));
    for (std::size_t id = 0x169; id < BaseTypeCount; ++id)
        EXPECT_FALSE(isSized(texts[id])) << "id " << id;
}

TEST(BaseTypes, SizeDistribution)
{
    const auto& texts = baseTypeTexts();
    const ItemSizeTables sizes = buildItemSizeTables(false);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> counts;
    for (std::size_t id = 0; id < BaseTypeCount; ++id)
        if (isSized(texts[id]))
            ++counts[{sizes.ItemTypeRows[id], sizes.ItemTypeColumns[id]}];

    // The eight counts add up to 92+85+46+41+40+27+19+10 = 360, every sized text, so no shape
    // other than these eight occurs.
    const std::map<std::pair<std::uint32_t, std::uint32_t>, int> expected = {
        {{3, 2}, 92}, {{1, 1}, 85}, {{2, 2}, 46}, {{4, 2}, 41},
        {{3, 1}, 40}, {{2, 1}, 27}, {{4, 1}, 19}, {{1, 2}, 10},
    };
    EXPECT_EQ(counts, expected);
}

TEST(BaseTypes, SpotChecks)
{
    struct Case {
        std::size_t id;
        std::string_view text;
        std::uint32_t rows;
        std::uint32_t columns;
    };
    // The texts are compared in full, so each entry's spacing, letter case and quotes are pinned
    // as they stand, such as "0xb4" and "Ancient Armor(0xC3)".
    const Case cases[] = {
        {0x000, "Hand Axe (0x00):3x1", 3, 1},
        {0x008, "Great Axe (0x08):4x2", 4, 2},
        {0x0B4, "Crown (0xb4):2x2", 2, 2},
        {0x0C3, "Ancient Armor(0xC3):3x2", 3, 2},
        {0x0D5, "Sash (0xD5):1x2", 1, 2},
        {0x10C, "\"Not translated\" (0x10C):1x1", 1, 1},
        {0x10F, "\"Not translated\" (0x10F):1x1", 1, 1},
        {0x133, "Unknown (0x133)", 1, 1},
        {0x134, "Horadric Cube (0x134):2x2", 2, 2},
        {0x168, "Perfect Skull (0x168):1x1", 1, 1},
        {0x169, "Unknown (0x169)", 1, 1},
        {0x1FF, "Unknown (0x1FF)", 1, 1},
    };
    const auto& texts = baseTypeTexts();
    const ItemSizeTables sizes = buildItemSizeTables(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts[c.id], c.text);
        EXPECT_EQ(sizes.ItemTypeRows[c.id], c.rows);
        EXPECT_EQ(sizes.ItemTypeColumns[c.id], c.columns);
    }
}

TEST(BaseTypes, IgnoringSizesMakesEveryType1x1)
{
    const ItemSizeTables sizes = buildItemSizeTables(true);
    // Id 0x008 is 4x2 when sizes are kept, so this first check shows the flag really overrides a
    // parsed size.
    EXPECT_EQ(sizes.ItemTypeRows[0x008], 1u);
    EXPECT_EQ(sizes.ItemTypeColumns[0x008], 1u);
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        EXPECT_EQ(sizes.ItemTypeRows[id], 1u) << "id " << id;
        EXPECT_EQ(sizes.ItemTypeColumns[id], 1u) << "id " << id;
    }
}

// The names only need to be a prefix of the text. Entries at 0x200 and 0xFFFFFFFF skip the name
// check and show that itemKindOf gives Other past the end of the table, including at the top of
// the unsigned range.
TEST(BaseTypes, KindOfEachRunAndItsNeighbours)
{
    // The first and last id of each run, where an off-by-one would show.
    const struct {
        unsigned id;
        const char* name;
        ItemKind kind;
    } cases[] = {
        {0x000, "Hand Axe", ItemKind::Weapon},
        {0x04F, "Repeating Crossbow", ItemKind::Weapon},
        {0x050, "Rancid Gas Potion", ItemKind::Potion},
        {0x055, "Fulmination Potion", ItemKind::Potion},
        {0x056, "Decoy Gidbinn", ItemKind::Quest},
        {0x058, "Wirt's Leg", ItemKind::Weapon},
        {0x059, "Horadric Malus", ItemKind::Quest},
        {0x05C, "Shaft of the Horadric Staff", ItemKind::Quest},
        {0x05D, "Hatchet", ItemKind::Weapon},
        {0x0AC, "Chu-Ko-Nu", ItemKind::Weapon},
        {0x0AD, "Khalim's Flail", ItemKind::Quest},
        {0x0AE, "Khalim's Will", ItemKind::Quest},
        {0x0AF, "Cap", ItemKind::Armour},
        {0x0B0, "Skull Cap", ItemKind::Armour},
        {0x0C4, "Light Plate", ItemKind::Armour},
        {0x0C5, "Buckler", ItemKind::Shield},
        {0x0CA, "Gothic Shield", ItemKind::Shield},
        {0x0CB, "Leather Gloves", ItemKind::Armour},
        {0x0D9, "Plated Belt", ItemKind::Armour},
        {0x0DA, "Bone Helm", ItemKind::Armour},
        {0x0DB, "Bone Shield", ItemKind::Shield},
        {0x0DC, "Spiked Shield", ItemKind::Shield},
        {0x0DD, "War Hat", ItemKind::Armour},
        {0x0F2, "Mage Plate", ItemKind::Armour},
        {0x0F3, "Defender", ItemKind::Shield},
        {0x0F8, "Ancient Shield", ItemKind::Shield},
        {0x0F9, "Demonhide Gloves", ItemKind::Armour},
        {0x108, "Grim Helm", ItemKind::Armour},
        {0x109, "Grim Shield", ItemKind::Shield},
        {0x10A, "Barbed Shield", ItemKind::Shield},
        {0x10B, "Elixir of Mana", ItemKind::Potion},
        {0x10C, "\"Not translated\"", ItemKind::Other},
        {0x10F, "\"Not translated\"", ItemKind::Other},
        {0x110, "Stamina potion", ItemKind::Potion},
        {0x114, "Thawing potion", ItemKind::Potion},
        {0x115, "Tomb of Town Portal", ItemKind::ScrollOrBook},
        {0x116, "Tomb of Identify", ItemKind::ScrollOrBook},
        {0x117, "Amulet", ItemKind::RingOrAmulet},
        {0x118, "Top of the Horadric Staff", ItemKind::Quest},
        {0x119, "Ring", ItemKind::RingOrAmulet},
        {0x11A, "Gold", ItemKind::Other},
        {0x11B, "Scroll of Inufus", ItemKind::Quest},
        {0x11C, "Key to the Cairn Stones", ItemKind::Quest},
        {0x11D, "Arrows", ItemKind::Other},
        {0x11F, "Bolts", ItemKind::Other},
        {0x120, "Scroll of Town Portal", ItemKind::ScrollOrBook},
        {0x121, "Scroll of Identify", ItemKind::ScrollOrBook},
        {0x122, "Skeleton HRT", ItemKind::Other},
        {0x12D, "Key", ItemKind::Other},
        {0x12E, "The Black Tower Key", ItemKind::Quest},
        {0x12F, "Potion of Life", ItemKind::Potion},
        {0x130, "A Jade Figurine", ItemKind::Quest},
        {0x132, "Lam Esen's Tome", ItemKind::Quest},
        {0x133, "Unknown", ItemKind::Other},
        {0x134, "Horadric Cube", ItemKind::Quest},
        {0x136, "Mephisto's Soulstone", ItemKind::Quest},
        {0x137, "Book of Skill", ItemKind::ScrollOrBook},
        {0x138, "Khalim's Eye", ItemKind::Quest},
        {0x13A, "Khalim's Brain", ItemKind::Quest},
        {0x13B, "Ear", ItemKind::Other},
        {0x13C, "Chipped Amethyst", ItemKind::Gem},
        {0x159, "Perfect Diamond", ItemKind::Gem},
        {0x15A, "Minor Healing Potion", ItemKind::Potion},
        {0x163, "Super Mana Potion", ItemKind::Potion},
        {0x164, "Chipped Skull", ItemKind::Gem},
        {0x168, "Perfect Skull", ItemKind::Gem},
        {0x169, "Unknown", ItemKind::Other},
        {0x1FF, "Unknown", ItemKind::Other},
        {0x200, "past the table", ItemKind::Other},
        {0xFFFFFFFFu, "past the table", ItemKind::Other},
    };
    const auto& texts = baseTypeTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.id < BaseTypeCount)
            EXPECT_TRUE(texts[c.id].starts_with(c.name)) << texts[c.id];
        EXPECT_EQ(itemKindOf(c.id), c.kind);
    }
}

TEST(BaseTypes, KindsAgreeWithWhatTheNamesSay)
{
    // Across the whole table: every shield is a shield, every potion a
    // potion, every ring or amulet one, and every gem's name a gem.
    const auto& texts = baseTypeTexts();
    // "otion" matches both "Potion" and "potion", as in "Stamina potion". "Helm (" matches only a
    // name ending in "Helm" just before its id. Texts naming Horadric or Inufus are skipped
    // because, like "Scroll of Inufus", they are Quest items whatever word they contain.
    const std::pair<const char*, ItemKind> words[] = {
        {"Shield", ItemKind::Shield},       {"otion", ItemKind::Potion},   {"Amulet", ItemKind::RingOrAmulet},
        {"Ruby", ItemKind::Gem},            {"Topaz", ItemKind::Gem},      {"Saphirre", ItemKind::Gem},
        {"Emerald", ItemKind::Gem},         {"Diamond", ItemKind::Gem},    {"Amethyst", ItemKind::Gem},
        {"Armor", ItemKind::Armour},        {"Boots", ItemKind::Armour},   {"Helm (", ItemKind::Armour},
        {"Scroll of", ItemKind::ScrollOrBook}};
    std::map<ItemKind, int> seen;
    for (std::size_t id = 0; id < BaseTypeCount; ++id)
        for (const auto& [word, kind] : words)
            if (texts[id].find(word) != std::string_view::npos && texts[id].find("Horadric") == std::string_view::npos
                && texts[id].find("Inufus") == std::string_view::npos) {
                // A text that contains two of the words is checked, and counted, once for each of
                // them.
                EXPECT_EQ(itemKindOf(static_cast<unsigned>(id)), kind) << texts[id];
                ++seen[kind];
            }
    EXPECT_EQ(seen[ItemKind::Shield], 12); // Buckler, Defender, Scutum and the like say no "Shield"
    // 22 texts contain "otion" and none was skipped, so the counts also pin how many potion names
    // the table holds.
    EXPECT_EQ(seen[ItemKind::Potion], 22);
}
