#include <cstdint>

#include <gtest/gtest.h>

#include "CharacterRules.h"

using namespace quillet::rules;

TEST(CharacterRules, LevelFollowsExperienceFromWhereItStarts)
{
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
    EXPECT_EQ(GoldLimit(0), 50000u);
    EXPECT_EQ(GoldLimit(4), 50000u);
    EXPECT_EQ(GoldLimit(5), 100000u);
    EXPECT_EQ(GoldLimit(99), 1000000u);
}
