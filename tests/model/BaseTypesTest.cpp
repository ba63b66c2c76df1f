#include "BaseTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

using namespace quillet;

namespace {

bool isSized(std::string_view text)
{
    return text.find(':') != std::string_view::npos;
}

} // namespace

TEST(BaseTypes, TableIsBuiltOnceAndKeepsItsTexts)
{
    const auto& first = baseTypeTexts();
    const auto& second = baseTypeTexts();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first[0x1FF].data(), second[0x1FF].data());
}

TEST(BaseTypes, EveryTextCarriesItsOwnId)
{
    // Each text names its id as "(0x...)"; a shifted or dropped entry breaks the match.
    const auto& texts = baseTypeTexts();
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        const std::string_view text = texts[id];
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
            EXPECT_TRUE(text.ends_with(suffix)) << text;
        } else {
            ++unsized;
            char expected[32];
            std::snprintf(expected, sizeof expected, "Unknown (0x%03zX)", id);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(sizes.ItemTypeRows[id], 1u) << text;
            EXPECT_EQ(sizes.ItemTypeColumns[id], 1u) << text;
        }
    }
    EXPECT_EQ(sized, 360u);
    EXPECT_EQ(unsized, 152u);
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
    EXPECT_EQ(sizes.ItemTypeRows[0x008], 1u);
    EXPECT_EQ(sizes.ItemTypeColumns[0x008], 1u);
    for (std::size_t id = 0; id < BaseTypeCount; ++id) {
        EXPECT_EQ(sizes.ItemTypeRows[id], 1u) << "id " << id;
        EXPECT_EQ(sizes.ItemTypeColumns[id], 1u) << "id " << id;
    }
}
