#pragma once

#include <array>

// The names the character window shows for skill slots, waypoints and
// quests, letter for letter as the editor has always shown them, misspellings
// included: players search for them as they are.
namespace quillet::ui::names {

inline constexpr int ClassCount = 5;
inline constexpr int SkillSlots = 30;
inline constexpr int Acts = 4;
inline constexpr int WaypointBoxes = 9;
inline constexpr int MaxQuests = 6;

extern const std::array<std::array<const char*, SkillSlots>, ClassCount> SkillNameTable;
extern const std::array<std::array<const char*, WaypointBoxes>, Acts> WaypointNames; // nullptr: no waypoint
extern const std::array<std::array<const char*, MaxQuests>, Acts> QuestNames;       // nullptr: no quest

int questCount(int act); // act 1..4

} // namespace quillet::ui::names
