#pragma once

#include <array>
#include <cstdint>

// The game's rules that tie level, experience and gold together. The editor
// keeps them so that a character it writes does not crash the game.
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

} // namespace quillet::rules
