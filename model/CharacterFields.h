#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "CharacterDocument.h"

// The character's single-valued fields, each named once: what the
// comparison, the check and the command line call it, where its bytes lie
// and how it is read and written. Views that list fields iterate this table
// so that a field added here reaches all of them.
namespace quillet {

// What an optional field that the file leaves out reads as.
inline constexpr const char* NoValue = "(none)";

enum class FieldId : std::uint8_t {
    CharName,
    CharClass,
    DifficultyAllowed,
    ProgressFlags,
    SelectScreenLevel,
    Level,
    Experience,
    Strength,
    Energy,
    Dexterity,
    Vitality,
    Life,
    MaxLife,
    Mana,
    MaxMana,
    Stamina,
    MaxStamina,
    StatPoints,
    SkillPoints,
    GoldPerson,
    GoldStash,
    ItemCount,
};

// How a value reads in words: a number, a number in hex ("0x0D"), the name's
// bytes, or a name the number stands for.
enum class FieldShape : std::uint8_t { Number, Hex, Text, ClassName, DifficultyName };

// What the rules read a field as. Vitals and points may not go below 0, gold
// has its limit, the item count its own check.
enum class FieldGroup : std::uint8_t { Identity, Progress, Attribute, Vital, Points, Gold, Items };

// Where the bytes lie: at a header offset, inside the vitals block, as an
// optional field behind its presence bit, or as the item count.
enum class FieldBlock : std::uint8_t { Header, Vitals, Optional, ItemCount };

// The name's text or any other field's number.
using FieldValue = std::variant<std::int64_t, std::string>;

struct CharacterField {
    FieldId id;
    const char* caption; // "Max life"
    const char* jsonKey; // "maxLife"
    std::uint32_t presenceBit; // the FieldMask bit of an optional field; 0 for one always stored
    FieldShape shape;
    FieldGroup group;
    FieldBlock block;
    std::size_t offset; // in the header or the vitals block
    std::size_t width;  // bytes
    FieldValue (*get)(const CharacterDocument&);
    // Numbers wider than the field keep their low bytes, as the document's setters do.
    void (*set)(CharacterDocument&, const FieldValue&);
};

// Every field, in the order the comparison and the command line give them.
std::span<const CharacterField> characterFields();
const CharacterField& characterField(FieldId id);

// Whether the file stores the field: always, unless it is optional and its
// presence flag is off.
bool isPresent(const CharacterField& field, const CharacterDocument& doc);
// Turns an optional field on or off; a field always stored is left alone.
void setPresent(const CharacterField& field, CharacterDocument& doc, bool on);

// The value as the comparison and the command line's text show it, in
// UTF-8; NoValue for an absent optional field.
std::string fieldText(const CharacterField& field, const CharacterDocument& doc);
// The number a field holds (0 for the name, which holds text).
std::int64_t fieldNumber(const CharacterField& field, const CharacterDocument& doc);

// One named bit of a bit set: its caption in the comparison and the command
// line, and the longer label of its box on the sheet.
struct NamedBit {
    int bit;
    const char* caption;
    const char* label;
};

// The quest status bits the user may set, lowest first; 7, 8, 9, 13 and 14
// are the game's own and never change here.
inline constexpr std::array<NamedBit, 11> QuestStatusBitTable = {{
    {0, "Completion Flag 1", "Completion Flag 1"},
    {1, "Return for reward", "Return for reward (free imbues and hirelings:)"},
    {2, "Quest Started", "Quest Started"},
    {3, "Stage 4", "Stage 4"},
    {4, "Stage 1", "Stage 1 (for multi-part quests)"},
    {5, "Stage 2", "Stage 2"},
    {6, "Stage 3", "Stage 3"},
    {10, "Stage 5", "Stage 5"},
    {11, "Stage 6", "Stage 6"},
    {12, "Completion Flag 2", "Completion Flag 2"},
    {15, "Quest Completed (multiplayer)", "Quest Completed (multiplayer)"},
}};

template <std::size_t N>
constexpr std::uint32_t maskOf(const std::array<NamedBit, N>& table)
{
    std::uint32_t mask = 0;
    for (const NamedBit& named : table)
        mask |= 1U << named.bit;
    return mask;
}

} // namespace quillet
