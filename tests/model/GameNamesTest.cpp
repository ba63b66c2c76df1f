#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "GameNames.h"

using namespace quillet::names;

namespace {

std::string text(const char* name) { return name ? name : "<none>"; }

} // namespace

// The quest and waypoint lists stop where the game's acts do, and nowhere else.
TEST(GameNames, EveryActListsItsQuestsAndWaypointsWithoutGaps)
{
    const struct {
        int act;
        int quests, waypoints;
    } cases[] = {{1, 6, 9}, {2, 6, 9}, {3, 6, 9}, {4, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        EXPECT_EQ(questCount(c.act), c.quests);
        const auto a = static_cast<std::size_t>(c.act - 1);
        for (std::size_t q = 0; q < MaxQuests; ++q)
            EXPECT_EQ(QuestNames[a][q] != nullptr, static_cast<int>(q) < c.quests) << q;
        for (std::size_t w = 0; w < WaypointBoxes; ++w)
            EXPECT_EQ(WaypointNames[a][w] != nullptr, static_cast<int>(w) < c.waypoints) << w;
    }
}

TEST(GameNames, SkillNameByClassAndSlot)
{
    const struct {
        int charClass, slot;
        const char* expected;
    } cases[] = {
        {0, 0, "Magic Arrow"},
        {0, 29, "Lightning Fury"},
        {1, 21, "Thunder Strom"}, // shown misspelt, as it always was
        {2, 8, "Corpe Explosion"},
        {3, 28, "Redemtion"},
        {4, 29, "Battle Command"},
        {-1, 0, nullptr},
        {ClassCount, 0, nullptr}, // a stored class the list does not know
        {0xFFFF, 0, nullptr},
        {0, -1, nullptr},
        {0, SkillSlots, nullptr}, // not the next class's first skill
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.charClass << "/" << c.slot);
        EXPECT_EQ(text(skillName(c.charClass, c.slot)), text(c.expected));
    }
}

// The ends of each list, where a copy most easily loses or shifts an entry.
TEST(GameNames, ListsKeepTheirOrderAndSpelling)
{
    const struct {
        const char* actual;
        const char* expected;
    } cases[] = {
        {ClassNames.front(), "Amazon"},        {ClassNames[2], "Necro"},
        {ClassNames.back(), "Barbarian"},      {DifficultyNames.front(), "Normal"},
        {DifficultyNames.back(), "Hell"},      {ActNames.front(), "I"},
        {ActNames.back(), "IV"},               {WaypointNames[0][0], "Rogue Encampment"},
        {WaypointNames[1][6], "Pallace Cellar"}, {WaypointNames[2][8], "Durance of Hate"},
        {WaypointNames[3][2], "River of Flame"}, {QuestNames[0][0], "Den of Evil"},
        {QuestNames[0][3], "The Search for Cain"}, {QuestNames[2][5], "The Guardian"},
        {QuestNames[3][2], "Hell's Forge"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.actual), text(c.expected));
}
