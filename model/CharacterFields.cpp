/*
 * Describes each character value the program exposes as one row of a constant table, holding its
 * display data, its place in the file and a getter and setter that call CharacterDocument's
 * accessors. Values travel as FieldValue variants: numbers are widened to int64 on the way out and
 * cut to the setter's own type on the way in, so generic code can read, edit and format any field
 * without knowing its C++ type. A compile-time check ties each FieldId to its table index. The
 * presence helpers map a row's presence bit to the document's optional-field flags, and fieldText
 * renders a value according to the row's shape.
 */
#include "CharacterFields.h"

#include <stdexcept>

#include "CharacterText.h"

namespace quillet {

using namespace layout;

namespace {

using D = CharacterDocument;
using V = FieldValue;

// A value that is not a number, such as the string held for the name, reads as 0.
std::int64_t num(const V& value)
{
    const auto* number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

// The setters take the low bytes of what they are given, as the boxes store
// typed numbers: a wider value wraps.
template <typename Int>
Int low(const V& value)
{
    // Going through uint64 keeps the low bits of the Int's width. For example, -1 given to a
    // uint16 setter becomes 65535, and 70000 becomes 4464.
    return static_cast<Int>(static_cast<std::uint64_t>(num(value)));
}

// Deduces the parameter type from a pointer to a one-argument member setter, so setNumber can cut
// a value to exactly that width. A setter with any other signature matches no specialization and
// fails to compile.
template <typename Setter>
struct SetterArgument;
template <typename Int>
struct SetterArgument<void (D::*)(Int)> {
    using type = Int;
};

template <auto Get>
V getNumber(const D& d)
{
    // int64 holds every getter result type in the table without loss, including the unsigned
    // 32-bit experience.
    return static_cast<std::int64_t>((d.*Get)());
}

template <auto Set>
void setNumber(D& d, const V& v)
{
    (d.*Set)(low<typename SetterArgument<decltype(Set)>::type>(v));
}

// Optional fields and the item count follow other sections: no fixed offset.
constexpr std::size_t NoOffset = 0;

// Rows must follow FieldId numbering. A presence bit of 0 marks a field that is always present.
// Optional fields and the item count use NoOffset because their position depends on earlier
// sections. DifficultyAllowed and ProgressFlags name the same byte, so editing either one changes
// the other.
constexpr std::array<CharacterField, 22> Fields = {{
    {FieldId::CharName, "Character name", "name", 0, FieldShape::Text, FieldGroup::Identity, FieldBlock::Header,
     CharNameOffset, CharNameSize, [](const D& d) -> V { return d.GetCharName(); },
     [](D& d, const V& v) {
         // A value that is not a string writes an empty name: a NUL at the name's first byte.
         const auto* name = std::get_if<std::string>(&v);
         d.SetCharName(name ? *name : std::string());
     }},
    {FieldId::CharClass, "Class", "class", 0, FieldShape::ClassName, FieldGroup::Identity, FieldBlock::Header,
     CharClassOffset, 2, getNumber<&D::GetCharClass>, setNumber<&D::SetCharClass>},
    {FieldId::DifficultyAllowed, "Difficulty allowed", "difficultyAllowed", 0, FieldShape::DifficultyName,
     FieldGroup::Identity, FieldBlock::Header, ProgressFlagsOffset, 1,
     [](const D& d) -> V { return static_cast<std::int64_t>(d.GetHighestDifficulty()); },
     [](D& d, const V& v) { d.SetHighestDifficulty(static_cast<HighestDifficulty>(low<std::uint8_t>(v))); }},
    {FieldId::ProgressFlags, "Progress flags", "progressFlags", 0, FieldShape::Hex, FieldGroup::Identity,
     FieldBlock::Header, ProgressFlagsOffset, 1, getNumber<&D::GetProgressFlags>, setNumber<&D::SetProgressFlags>},
    {FieldId::SelectScreenLevel, "Select-screen level", "selectScreenLevel", 0, FieldShape::Number,
     FieldGroup::Identity, FieldBlock::Header, SelectScreenLevelOffset, 2,
     getNumber<&D::GetSelectScreenLevel>, setNumber<&D::SetSelectScreenLevel>},
    {FieldId::Level, "Level", "level", 0, FieldShape::Number, FieldGroup::Progress, FieldBlock::Vitals, LevelOffset, 4,
     getNumber<&D::GetLevel>, setNumber<&D::SetLevel>},
    {FieldId::Experience, "Experience", "experience", ExperienceBit, FieldShape::Number, FieldGroup::Progress,
     FieldBlock::Optional, NoOffset, OptionalFieldSize, getNumber<&D::GetExperience>, setNumber<&D::SetExperience>},
    {FieldId::Strength, "Strength", "strength", 0, FieldShape::Number, FieldGroup::Attribute, FieldBlock::Header,
     StrengthOffset, 4, getNumber<&D::GetStrength>, setNumber<&D::SetStrength>},
    {FieldId::Energy, "Energy", "energy", 0, FieldShape::Number, FieldGroup::Attribute, FieldBlock::Header,
     EnergyOffset, 4, getNumber<&D::GetEnergy>, setNumber<&D::SetEnergy>},
    {FieldId::Dexterity, "Dexterity", "dexterity", 0, FieldShape::Number, FieldGroup::Attribute, FieldBlock::Header,
     DexterityOffset, 4, getNumber<&D::GetDexterity>, setNumber<&D::SetDexterity>},
    {FieldId::Vitality, "Vitality", "vitality", 0, FieldShape::Number, FieldGroup::Attribute, FieldBlock::Header,
     VitalityOffset, 4, getNumber<&D::GetVitality>, setNumber<&D::SetVitality>},
    {FieldId::Life, "Life", "life", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals, LifeOffset, 4,
     getNumber<&D::GetLife>, setNumber<&D::SetLife>},
    {FieldId::MaxLife, "Max life", "maxLife", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals,
     MaxLifeOffset, 4, getNumber<&D::GetMaxLife>, setNumber<&D::SetMaxLife>},
    {FieldId::Mana, "Mana", "mana", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals, ManaOffset, 4,
     getNumber<&D::GetMana>, setNumber<&D::SetMana>},
    {FieldId::MaxMana, "Max mana", "maxMana", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals,
     MaxManaOffset, 4, getNumber<&D::GetMaxMana>, setNumber<&D::SetMaxMana>},
    {FieldId::Stamina, "Stamina", "stamina", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals,
     StaminaOffset, 2, getNumber<&D::GetStamina>, setNumber<&D::SetStamina>},
    {FieldId::MaxStamina, "Max stamina", "maxStamina", 0, FieldShape::Number, FieldGroup::Vital, FieldBlock::Vitals,
     MaxStaminaOffset, 2, getNumber<&D::GetMaxStamina>, setNumber<&D::SetMaxStamina>},
    {FieldId::StatPoints, "Stat points", "statPoints", StatPointsBit, FieldShape::Number, FieldGroup::Points,
     FieldBlock::Optional, NoOffset, OptionalFieldSize, getNumber<&D::GetStatPoints>, setNumber<&D::SetStatPoints>},
    {FieldId::SkillPoints, "Skill points", "skillPoints", SkillPointsBit, FieldShape::Number, FieldGroup::Points,
     FieldBlock::Optional, NoOffset, OptionalFieldSize, getNumber<&D::GetSkillPoints>, setNumber<&D::SetSkillPoints>},
    {FieldId::GoldPerson, "Gold on person", "goldOnPerson", GoldPersonBit, FieldShape::Number, FieldGroup::Gold,
     FieldBlock::Optional, NoOffset, OptionalFieldSize, getNumber<&D::GetGoldPerson>, setNumber<&D::SetGoldPerson>},
    {FieldId::GoldStash, "Gold in stash", "goldInStash", GoldStashBit, FieldShape::Number, FieldGroup::Gold,
     FieldBlock::Optional, NoOffset, OptionalFieldSize, getNumber<&D::GetGoldStash>, setNumber<&D::SetGoldStash>},
    {FieldId::ItemCount, "Item count", "itemCount", 0, FieldShape::Number, FieldGroup::Items, FieldBlock::ItemCount,
     NoOffset, ItemCountSize, getNumber<&D::GetItemCount>, setNumber<&D::SetItemCount>},
}};

// Runs at compile time, so a reordered row or id stops the build instead of making characterField
// return the wrong row.
constexpr bool idsInOrder()
{
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (static_cast<std::size_t>(Fields[i].id) != i)
            return false;
    return true;
}
// The ids number the table, so a look-up is an index.
static_assert(idsInOrder());

} // namespace

std::span<const CharacterField> characterFields() { return Fields; }

const CharacterField& characterField(FieldId id)
{
    // at() throws for an id that lies past the table.
    return Fields.at(static_cast<std::size_t>(id));
}

bool isPresent(const CharacterField& field, const CharacterDocument& doc)
{
    // Each nonzero presence bit used in the table must have a case here, since any other bit falls
    // through to the throw.
    switch (field.presenceBit) {
    case 0: return true;
    case StatPointsBit: return doc.HasStatPoints();
    case SkillPointsBit: return doc.HasSkillPoints();
    case ExperienceBit: return doc.HasExperience();
    case GoldPersonBit: return doc.HasGoldPerson();
    case GoldStashBit: return doc.HasGoldStash();
    }
    throw std::logic_error("CharacterFields: unknown presence bit");
}

void setPresent(const CharacterField& field, CharacterDocument& doc, bool on)
{
    switch (field.presenceBit) {
    // A field that is always present has nothing to toggle, so the request is ignored.
    case 0: return;
    case StatPointsBit: doc.SetHasStatPoints(on); return;
    case SkillPointsBit: doc.SetHasSkillPoints(on); return;
    case ExperienceBit: doc.SetHasExperience(on); return;
    case GoldPersonBit: doc.SetHasGoldPerson(on); return;
    case GoldStashBit: doc.SetHasGoldStash(on); return;
    }
    throw std::logic_error("CharacterFields: unknown presence bit");
}

// Presence is not checked: an absent optional field still yields its held value, and the name
// yields 0.
std::int64_t fieldNumber(const CharacterField& field, const CharacterDocument& doc) { return num(field.get(doc)); }

std::string fieldText(const CharacterField& field, const CharacterDocument& doc)
{
    if (!isPresent(field, doc))
        return NoValue;
    const FieldValue value = field.get(doc);
    switch (field.shape) {
    // The name is held as raw bytes and is converted from Latin-1 to UTF-8 only for display.
    case FieldShape::Text: return text::latin1ToUtf8(std::get<std::string>(value));
    case FieldShape::ClassName: return text::className(low<std::uint16_t>(value));
    // Formatted from the whole progress flags byte, not from the getter's mapped value, so a
    // stored 2 is passed through as stored.
    case FieldShape::DifficultyName: return text::difficultyAllowedName(doc.GetProgressFlags());
    // Two hex digits per byte of width, so the 1-byte progress flags show two digits.
    case FieldShape::Hex: return text::hex(low<std::uint32_t>(value), 2 * static_cast<int>(field.width));
    case FieldShape::Number: break;
    }
    // Number-shaped fields, and any shape the switch does not return for, are shown in decimal.
    return std::to_string(num(value));
}

} // namespace quillet
