#pragma once

#include <array>

// The names shown for classes, skill slots, waypoints and quests, letter for
// letter as the editor has always shown them, misspellings included: players
// search for them as they are.
namespace quillet::names {

inline constexpr int ClassCount = 5;
inline constexpr int SkillSlots = 30;
inline constexpr int Acts = 4;
inline constexpr int WaypointBoxes = 9;
inline constexpr int MaxQuests = 6;
inline constexpr int DifficultyCount = 3;

inline constexpr std::array<const char*, ClassCount> ClassNames = {"Amazon", "Sorceress", "Necro", "Paladin",
                                                                    "Barbarian"};
inline constexpr std::array<const char*, DifficultyCount> DifficultyNames = {"Normal", "Nightmare", "Hell"};
inline constexpr std::array<const char*, Acts> ActNames = {"I", "II", "III", "IV"};

extern const std::array<std::array<const char*, SkillSlots>, ClassCount> SkillNameTable;
extern const std::array<std::array<const char*, WaypointBoxes>, Acts> WaypointNames; // nullptr: no waypoint
extern const std::array<std::array<const char*, MaxQuests>, Acts> QuestNames;       // nullptr: no quest

int questCount(int act); // act 1..4

// A stored class outside the list has no skill names: nullptr.
const char* skillName(int charClass, int slot);

} // namespace quillet::names
