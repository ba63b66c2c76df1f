#pragma once

// Byte layout of a character save file. Only the header has fixed file
// offsets; the sections after it follow one another with no padding, and the
// optional ones are present only when their FieldMask bit is set.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillet::layout {

inline constexpr std::size_t ItemRecordSize = 27;

// CharacterHeader (file offsets)
inline constexpr std::size_t HeaderSize = 581;
inline constexpr std::size_t CharNameOffset = 8;
inline constexpr std::size_t CharNameSize = 16;
inline constexpr std::size_t CharNameMaxLength = 15; // one byte is always left for the NUL
inline constexpr std::size_t ProgressFlagsOffset = 25;
inline constexpr std::size_t CharClassOffset = 34;
inline constexpr std::size_t SelectScreenLevelOffset = 36;
inline constexpr std::array<std::size_t, 3> QuestBlockOffset{138, 234, 330}; // Normal, Nightmare, Hell
inline constexpr std::array<std::size_t, 3> WaypointBitsOffset{438, 462, 486};
inline constexpr std::size_t FieldMaskOffset = 561;
inline constexpr std::size_t StrengthOffset = 565;
inline constexpr std::size_t EnergyOffset = 569;
inline constexpr std::size_t DexterityOffset = 573;
inline constexpr std::size_t VitalityOffset = 577;

// ProgressFlags: highest difficulty in bits 2-3, "beyond Normal" in bit 0.
inline constexpr std::uint8_t ProgressDifficultyMask = 0x0C;
inline constexpr unsigned ProgressDifficultyShift = 2;
inline constexpr std::uint8_t ProgressBeyondNormalBit = 0x01;

// QuestBlock (offsets inside one 96-byte block); acts 0..3, quests 0..5.
inline constexpr std::size_t QuestBlockSize = 96;

// The header's ranges of the acts: the three quest blocks, then the three
// waypoint fields, with other header bytes before, between and after.
inline constexpr std::size_t QuestBlocksBegin = QuestBlockOffset.front();
inline constexpr std::size_t QuestBlocksEnd = QuestBlockOffset.back() + QuestBlockSize;
inline constexpr std::size_t WaypointBitsBegin = WaypointBitsOffset.front();
inline constexpr std::size_t WaypointBitsEnd =
    WaypointBitsOffset.back() + (WaypointBitsOffset[1] - WaypointBitsOffset[0]);
static_assert(CharClassOffset + 2 <= QuestBlocksBegin && QuestBlocksEnd <= WaypointBitsBegin
              && WaypointBitsEnd <= HeaderSize);

inline constexpr std::size_t ActCount = 4;
inline constexpr std::size_t QuestsPerAct = 6;
inline constexpr std::size_t ActStride = 16;
inline constexpr std::size_t QuestWordOffsetInAct = 4;
inline constexpr std::uint8_t ActOpenBit = 0x01;

// WaypointBits: bit 9 * act + waypoint.
inline constexpr std::size_t WaypointsPerAct = 9;

// FieldMask presence bits, in file order of their sections.
inline constexpr std::uint32_t StatPointsBit = 0x1000;
inline constexpr std::uint32_t SkillPointsBit = 0x2000;
inline constexpr std::uint32_t ExperienceBit = 0x200000;
inline constexpr std::uint32_t GoldPersonBit = 0x400000;
inline constexpr std::uint32_t GoldStashBit = 0x800000;
inline constexpr std::uint32_t PresenceBits =
    StatPointsBit | SkillPointsBit | ExperienceBit | GoldPersonBit | GoldStashBit;

inline constexpr std::size_t OptionalFieldSize = 4;

// VitalsBlock (offsets inside the 28-byte block)
inline constexpr std::size_t VitalsSize = 28;
inline constexpr std::size_t MaxLifeOffset = 1;
inline constexpr std::size_t LifeOffset = 5;
inline constexpr std::size_t MaxManaOffset = 9;
inline constexpr std::size_t ManaOffset = 13;
inline constexpr std::size_t MaxStaminaOffset = 17; // 16-bit
inline constexpr std::size_t StaminaOffset = 21;    // 16-bit
inline constexpr std::size_t LevelOffset = 24;

inline constexpr std::size_t PreSkillSize = 2;
inline constexpr std::size_t SkillCount = 30;
inline constexpr std::size_t PostSkillSize = 2;
inline constexpr std::size_t ItemCountSize = 2;

// A file with no optional fields and no items.
inline constexpr std::size_t MinimumFileSize =
    HeaderSize + VitalsSize + PreSkillSize + SkillCount + PostSkillSize + ItemCountSize;
static_assert(MinimumFileSize == 645);

} // namespace quillet::layout
