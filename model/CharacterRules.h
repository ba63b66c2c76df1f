#pragma once

#include <array>
#include <cstdint>

#include "CharacterDocument.h"
#include "CharacterFields.h"

// The game's rules that tie level, experience and gold together, and the
// edits the character window offers in one step. The editor keeps them so
// that a character it writes does not crash the game.
namespace quillet::rules {

inline constexpr int MaxLevel = 99;

// Entry L is the highest experience of level L; entry L-1 the boundary below.
extern const std::array<std::uint32_t, MaxLevel + 1> ExperienceTable;

// The largest amount of gold the game keeps, on the person or in the stash.
std::uint32_t GoldLimit(std::uint32_t level);

// The level that experience belongs to, searched from the current level, so
// an experience equal to a boundary keeps whichever side it is reached from.
std::uint32_t LevelForExperience(std::uint32_t currentLevel, std::uint32_t experience);

// A level above 99 (read unsigned, so every negative too) counts as 99.
std::uint32_t ClampLevel(std::int32_t level);

// Experience moved into the range of the given level (already clamped).
std::uint32_t ExperienceForLevel(std::uint32_t level, std::uint32_t experience);

// Level and experience as the window applies them once a box was read.
// Experience moves the level from where it stands; a level is clamped and
// pulls the experience into its range. Either way the experience field is
// kept only when it is not zero.
void applyExperience(CharacterDocument& doc, std::uint32_t experience);
void applyLevel(CharacterDocument& doc, std::int32_t level);

enum class GoldPlace { Person, Stash };

// Stores the amount, or the limit for the character's level when the amount
// read unsigned (so every negative too) is above it; the game would zero it.
// Returns whether the limit was stored instead. The field is kept when the
// stored amount is not zero.
bool applyGold(CharacterDocument& doc, GoldPlace place, std::int32_t amount);

enum class PointsKind { Stat, Skill };

// Stores the points as given; the field is kept only for a positive value.
void applyPoints(CharacterDocument& doc, PointsKind kind, std::int32_t points);

inline constexpr std::uint8_t MaxSkillLevel = 20;

// Every skill slot to MaxSkillLevel.
void maxSkills(CharacterDocument& doc);

// The highest difficulty as a list index 0..2; a stored 3 shows as Hell.
int shownDifficulty(std::uint8_t progressFlags);
// Index 0, 1 or 2 makes Normal, Nightmare or Hell the highest allowed; any
// other index changes nothing.
void setDifficultyAllowed(CharacterDocument& doc, int index);

// The quest status bits the user may set, as QuestStatusBitTable names them.
inline constexpr auto QuestStatusMask = static_cast<std::uint16_t>(maskOf(QuestStatusBitTable));
static_assert(QuestStatusMask == 0x9C7F);
inline constexpr std::array<int, QuestStatusBitTable.size()> QuestStatusBits = [] {
    std::array<int, QuestStatusBitTable.size()> bits{};
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = QuestStatusBitTable[i].bit;
    return bits;
}();

// The word with its status bits taken from status; the rest stays.
std::uint16_t withQuestStatus(std::uint16_t word, std::uint16_t status);

// Every waypoint of acts I to IV set (bits 0 to 29; 30 and 31 stay as they
// are) and acts II to IV opened.
void setAllWaypoints(CharacterDocument& doc, Difficulty difficulty);

// The COW LEVEL edit: act IV's second and third quests get both completion
// flags, keeping their other bits; act I's fourth quest gets a fixed status
// in place of whatever status it had.
void applyCowLevel(CharacterDocument& doc, Difficulty difficulty);

} // namespace quillet::rules
