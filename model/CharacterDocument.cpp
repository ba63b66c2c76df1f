/*
 * Implements CharacterDocument's accessors by reading and writing fixed offsets inside its raw
 * header and vitals byte arrays, using the bits helpers for values wider than one byte. Quest
 * words, act access bytes and waypoint bit fields are found by offsets computed from the
 * difficulty, act and quest indexes and looked up per difficulty with at(). The presence setters
 * update an optional field's flag and its bit in the header's field mask together. Values are
 * stored as given; only indexes and offsets are checked.
 */
#include "CharacterDocument.h"

#include <algorithm>
#include <cstring>

#include "Bits.h"

namespace quillet {

using namespace layout;

namespace {

// Each difficulty's quest block starts at its own offset, acts follow each other ActStride bytes
// apart, and each quest is a 2-byte word after QuestWordOffsetInAct. For example, act 1, quest 2
// is at the block offset + ActStride + QuestWordOffsetInAct + 4.
std::size_t questWordOffset(Difficulty d, int act, int quest)
{
    return QuestBlockOffset.at(static_cast<std::size_t>(d)) + ActStride * static_cast<std::size_t>(act)
           + QuestWordOffsetInAct + 2 * static_cast<std::size_t>(quest);
}

// The act access byte is the first byte of its act's stride, so it shares its base with that act's
// quest words.
std::size_t actAccessOffset(Difficulty d, int act)
{
    return QuestBlockOffset.at(static_cast<std::size_t>(d)) + ActStride * static_cast<std::size_t>(act);
}

// Act IV's hidden boxes 6 to 9 name bits beyond the field: no such waypoint.
constexpr std::size_t WaypointFieldBits = 32;

// All acts of one difficulty share one bit field, numbered act by act. For example, act 1,
// waypoint 3 is bit WaypointsPerAct + 3. Callers compare the result with WaypointFieldBits before
// shifting.
std::size_t waypointBit(int act, int waypoint)
{
    return WaypointsPerAct * static_cast<std::size_t>(act) + static_cast<std::size_t>(waypoint);
}

} // namespace

std::string CharacterDocument::GetCharName() const
{
    const auto begin = m_header.begin() + CharNameOffset;
    const auto end = std::find(begin, begin + CharNameSize, std::uint8_t{0});
    return std::string(begin, end);
}

void CharacterDocument::SetCharName(std::string_view name)
{
    // The clamp keeps the terminating NUL inside the name field. A 20-byte name writes its first
    // 15 bytes and a NUL at position 15. Only the bytes are copied: no encoding is converted here.
    const std::size_t length = std::min(name.size(), CharNameMaxLength);
    std::memcpy(m_header.data() + CharNameOffset, name.data(), length);
    m_header[CharNameOffset + length] = 0;
}

std::uint8_t CharacterDocument::GetProgressFlags() const { return m_header[ProgressFlagsOffset]; }
void CharacterDocument::SetProgressFlags(std::uint8_t flags) { m_header[ProgressFlagsOffset] = flags; }

HighestDifficulty CharacterDocument::GetHighestDifficulty() const
{
    // Mask and shift extract the difficulty bits. Stored values 0 and 1 map directly, and any
    // other value reads as Hell.
    switch ((GetProgressFlags() & ProgressDifficultyMask) >> ProgressDifficultyShift) {
    case 0:
        return HighestDifficulty::Normal;
    case 1:
        return HighestDifficulty::Nightmare;
    default:
        return HighestDifficulty::Hell;
    }
}

void CharacterDocument::SetHighestDifficulty(HighestDifficulty difficulty)
{
    // The old difficulty bits are cleared before the new value is ORed in, so all other flag bits
    // survive. The enum's numeric value is what gets stored, so Hell writes 3.
    auto flags = static_cast<std::uint8_t>(GetProgressFlags() & ~ProgressDifficultyMask);
    flags |= static_cast<std::uint8_t>(static_cast<unsigned>(difficulty) << ProgressDifficultyShift);
    // The beyond-Normal bit is kept consistent with the difficulty: it is cleared for Normal and
    // set for Nightmare and Hell.
    if (difficulty == HighestDifficulty::Normal)
        flags &= static_cast<std::uint8_t>(~ProgressBeyondNormalBit);
    else
        flags |= ProgressBeyondNormalBit;
    SetProgressFlags(flags);
}

std::uint16_t CharacterDocument::GetCharClass() const { return bits::getU16(m_header, CharClassOffset); }
void CharacterDocument::SetCharClass(std::uint16_t charClass) { bits::setU16(m_header, CharClassOffset, charClass); }
std::uint16_t CharacterDocument::GetSelectScreenLevel() const { return bits::getU16(m_header, SelectScreenLevelOffset); }
void CharacterDocument::SetSelectScreenLevel(std::uint16_t level) { bits::setU16(m_header, SelectScreenLevelOffset, level); }

std::uint8_t CharacterDocument::GetActAccessByte(Difficulty d, int act) const
{
    // m_header.at() throws std::out_of_range for an act whose offset falls past the header, so
    // nothing is read or written outside the array.
    return m_header.at(actAccessOffset(d, act));
}
void CharacterDocument::SetActAccessByte(Difficulty d, int act, std::uint8_t value)
{
    m_header.at(actAccessOffset(d, act)) = value;
}
bool CharacterDocument::IsActOpen(Difficulty d, int act) const { return GetActAccessByte(d, act) != 0; }
void CharacterDocument::SetActOpen(Difficulty d, int act, bool open)
{
    SetActAccessByte(d, act, open ? static_cast<std::uint8_t>(GetActAccessByte(d, act) | ActOpenBit) : 0);
}

std::uint16_t CharacterDocument::GetQuestWord(Difficulty d, int act, int quest) const
{
    return bits::getU16(m_header, questWordOffset(d, act, quest));
}
void CharacterDocument::SetQuestWord(Difficulty d, int act, int quest, std::uint16_t word)
{
    bits::setU16(m_header, questWordOffset(d, act, quest), word);
}

std::uint32_t CharacterDocument::GetWaypointBits(Difficulty d) const
{
    return bits::getU32(m_header, WaypointBitsOffset.at(static_cast<std::size_t>(d)));
}
void CharacterDocument::SetWaypointBits(Difficulty d, std::uint32_t value)
{
    bits::setU32(m_header, WaypointBitsOffset.at(static_cast<std::size_t>(d)), value);
}
bool CharacterDocument::GetWaypoint(Difficulty d, int act, int waypoint) const
{
    const std::size_t bit = waypointBit(act, waypoint);
    // The range test comes first, so a shift by 32 or more, which is undefined for a 32-bit value,
    // never happens.
    return bit < WaypointFieldBits && ((GetWaypointBits(d) >> bit) & 1U);
}
void CharacterDocument::SetWaypoint(Difficulty d, int act, int waypoint, bool on)
{
    const std::size_t position = waypointBit(act, waypoint);
    // An out-of-range waypoint is ignored, for the same reason: shifting 1U by 32 or more would be
    // undefined.
    if (position >= WaypointFieldBits)
        return;
    const std::uint32_t bit = 1U << position;
    const std::uint32_t value = GetWaypointBits(d);
    SetWaypointBits(d, on ? (value | bit) : (value & ~bit));
}

std::uint32_t CharacterDocument::GetFieldMask() const { return bits::getU32(m_header, FieldMaskOffset); }
void CharacterDocument::SetFieldMask(std::uint32_t mask) { bits::setU32(m_header, FieldMaskOffset, mask); }

// The in-memory flag and the mask bit are updated together. The mask is read fresh, so its other
// bits keep whatever they held, including bits set through SetFieldMask.
void CharacterDocument::setPresence(bool& flag, std::uint32_t maskBit, bool on)
{
    flag = on;
    const std::uint32_t mask = GetFieldMask();
    SetFieldMask(on ? (mask | maskBit) : (mask & ~maskBit));
}

void CharacterDocument::SetHasStatPoints(bool on) { setPresence(m_hasStatPoints, StatPointsBit, on); }
void CharacterDocument::SetHasSkillPoints(bool on) { setPresence(m_hasSkillPoints, SkillPointsBit, on); }
void CharacterDocument::SetHasExperience(bool on) { setPresence(m_hasExperience, ExperienceBit, on); }
void CharacterDocument::SetHasGoldPerson(bool on) { setPresence(m_hasGoldPerson, GoldPersonBit, on); }
void CharacterDocument::SetHasGoldStash(bool on) { setPresence(m_hasGoldStash, GoldStashBit, on); }

// Attributes are signed 32-bit values in the header. They have no presence flag and are always
// written.
std::int32_t CharacterDocument::GetStrength() const { return bits::getI32(m_header, StrengthOffset); }
void CharacterDocument::SetStrength(std::int32_t v) { bits::setI32(m_header, StrengthOffset, v); }
std::int32_t CharacterDocument::GetEnergy() const { return bits::getI32(m_header, EnergyOffset); }
void CharacterDocument::SetEnergy(std::int32_t v) { bits::setI32(m_header, EnergyOffset, v); }
std::int32_t CharacterDocument::GetDexterity() const { return bits::getI32(m_header, DexterityOffset); }
void CharacterDocument::SetDexterity(std::int32_t v) { bits::setI32(m_header, DexterityOffset, v); }
std::int32_t CharacterDocument::GetVitality() const { return bits::getI32(m_header, VitalityOffset); }
void CharacterDocument::SetVitality(std::int32_t v) { bits::setI32(m_header, VitalityOffset, v); }

// Vitals use offsets relative to the separate vitals block, not the header. Stamina and max
// stamina are 16-bit and the others are 32-bit, so a value passed to a stamina setter must fit in
// std::int16_t.
std::int32_t CharacterDocument::GetMaxLife() const { return bits::getI32(m_vitals, MaxLifeOffset); }
void CharacterDocument::SetMaxLife(std::int32_t v) { bits::setI32(m_vitals, MaxLifeOffset, v); }
std::int32_t CharacterDocument::GetLife() const { return bits::getI32(m_vitals, LifeOffset); }
void CharacterDocument::SetLife(std::int32_t v) { bits::setI32(m_vitals, LifeOffset, v); }
std::int32_t CharacterDocument::GetMaxMana() const { return bits::getI32(m_vitals, MaxManaOffset); }
void CharacterDocument::SetMaxMana(std::int32_t v) { bits::setI32(m_vitals, MaxManaOffset, v); }
std::int32_t CharacterDocument::GetMana() const { return bits::getI32(m_vitals, ManaOffset); }
void CharacterDocument::SetMana(std::int32_t v) { bits::setI32(m_vitals, ManaOffset, v); }
std::int16_t CharacterDocument::GetMaxStamina() const { return bits::getI16(m_vitals, MaxStaminaOffset); }
void CharacterDocument::SetMaxStamina(std::int16_t v) { bits::setI16(m_vitals, MaxStaminaOffset, v); }
std::int16_t CharacterDocument::GetStamina() const { return bits::getI16(m_vitals, StaminaOffset); }
void CharacterDocument::SetStamina(std::int16_t v) { bits::setI16(m_vitals, StaminaOffset, v); }
std::int32_t CharacterDocument::GetLevel() const { return bits::getI32(m_vitals, LevelOffset); }
void CharacterDocument::SetLevel(std::int32_t v) { bits::setI32(m_vitals, LevelOffset, v); }

} // namespace quillet
