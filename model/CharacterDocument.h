#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ItemList.h"
#include "SaveFileLayout.h"
#include "VarkanItem.h"

namespace quillet {

// Quest blocks and waypoints come once per difficulty, in this order.
enum class Difficulty : std::uint8_t { Normal = 0, Nightmare = 1, Hell = 2 };

// The highest difficulty a character may play, as the progress flags store it.
enum class HighestDifficulty : std::uint8_t { Normal = 0, Nightmare = 1, Hell = 3 };

// The parts of a character a view shows apart: the sheet (everything not
// below), the skill levels (and the class that names them), the acts with
// their quests and waypoints, and the items (with their count).
enum CharacterPart : unsigned { SheetPart = 0x1, SkillsPart = 0x2, ActsPart = 0x4, ItemsPart = 0x8 };

// The in-memory image of one save file: every byte of it, including the ones
// the program does not understand, held as fields. Nothing is validated or
// recomputed. CharacterCodec reads and writes the bytes, and CharacterFile
// ties a document to the file it came from.
class CharacterDocument {
public:
    // All ItemCount can count; the file format holds no more.
    static constexpr std::size_t MaxItems = 65535;

    CharacterDocument() = default; // a new character: all zero

    // Header fields.
    std::string GetCharName() const; // bytes before the first NUL, all 16 if none
    // At most 15 bytes and a NUL are written; the bytes after the NUL stay.
    void SetCharName(std::string_view name);
    std::uint8_t GetProgressFlags() const;
    void SetProgressFlags(std::uint8_t flags);
    HighestDifficulty GetHighestDifficulty() const; // a stored 2 reads as Hell
    void SetHighestDifficulty(HighestDifficulty difficulty);
    std::uint16_t GetCharClass() const;
    void SetCharClass(std::uint16_t charClass);
    std::uint16_t GetSelectScreenLevel() const;
    void SetSelectScreenLevel(std::uint16_t level);

    // Acts, quests and waypoints count from 0 here: act 0 is act I, quest 0
    // the first quest of its act, waypoint 0 the first of its act.
    std::uint8_t GetActAccessByte(Difficulty difficulty, int act) const;
    void SetActAccessByte(Difficulty difficulty, int act, std::uint8_t value);
    bool IsActOpen(Difficulty difficulty, int act) const;
    // Opening sets bit 0 and keeps the others; closing clears the whole byte.
    void SetActOpen(Difficulty difficulty, int act, bool open);
    std::uint16_t GetQuestWord(Difficulty difficulty, int act, int quest) const;
    void SetQuestWord(Difficulty difficulty, int act, int quest, std::uint16_t word);
    std::uint32_t GetWaypointBits(Difficulty difficulty) const;
    void SetWaypointBits(Difficulty difficulty, std::uint32_t bits);
    // A waypoint past the field's 32 bits (act IV has only three) reads as
    // unset and is never stored.
    bool GetWaypoint(Difficulty difficulty, int act, int waypoint) const;
    void SetWaypoint(Difficulty difficulty, int act, int waypoint, bool on);

    std::uint32_t GetFieldMask() const;
    // All 32 bits as given; the presence flags are not read back from it.
    void SetFieldMask(std::uint32_t mask);
    std::int32_t GetStrength() const;
    void SetStrength(std::int32_t value);
    std::int32_t GetEnergy() const;
    void SetEnergy(std::int32_t value);
    std::int32_t GetDexterity() const;
    void SetDexterity(std::int32_t value);
    std::int32_t GetVitality() const;
    void SetVitality(std::int32_t value);

    // Optional fields. Each presence setter also rewrites its own bit of
    // FieldMask, so the mask and the fields written never disagree.
    bool HasStatPoints() const { return m_hasStatPoints; }
    void SetHasStatPoints(bool on);
    bool HasSkillPoints() const { return m_hasSkillPoints; }
    void SetHasSkillPoints(bool on);
    bool HasExperience() const { return m_hasExperience; }
    void SetHasExperience(bool on);
    bool HasGoldPerson() const { return m_hasGoldPerson; }
    void SetHasGoldPerson(bool on);
    bool HasGoldStash() const { return m_hasGoldStash; }
    void SetHasGoldStash(bool on);

    std::int32_t GetStatPoints() const { return m_statPoints; }
    void SetStatPoints(std::int32_t value) { m_statPoints = value; }
    std::int32_t GetSkillPoints() const { return m_skillPoints; }
    void SetSkillPoints(std::int32_t value) { m_skillPoints = value; }
    std::uint32_t GetExperience() const { return m_experience; }
    void SetExperience(std::uint32_t value) { m_experience = value; }
    std::int32_t GetGoldPerson() const { return m_goldPerson; }
    void SetGoldPerson(std::int32_t value) { m_goldPerson = value; }
    std::int32_t GetGoldStash() const { return m_goldStash; }
    void SetGoldStash(std::int32_t value) { m_goldStash = value; }

    // Vitals.
    std::int32_t GetMaxLife() const;
    void SetMaxLife(std::int32_t value);
    std::int32_t GetLife() const;
    void SetLife(std::int32_t value);
    std::int32_t GetMaxMana() const;
    void SetMaxMana(std::int32_t value);
    std::int32_t GetMana() const;
    void SetMana(std::int32_t value);
    std::int16_t GetMaxStamina() const;
    void SetMaxStamina(std::int16_t value);
    std::int16_t GetStamina() const;
    void SetStamina(std::int16_t value);
    std::int32_t GetLevel() const;
    void SetLevel(std::int32_t value);

    std::uint8_t GetSkillLevel(int slot) const { return m_skillLevels.at(static_cast<std::size_t>(slot)); }
    void SetSkillLevel(int slot, std::uint8_t level) { m_skillLevels.at(static_cast<std::size_t>(slot)) = level; }

    // As held; the item operations keep it in step, nothing recomputes it.
    std::uint16_t GetItemCount() const { return m_itemCount; }
    void SetItemCount(std::uint16_t count) { m_itemCount = count; }

    // ItemList: file order, owned by the document. Items keep their address
    // while they are in the list, so windows may refer to them.
    std::size_t itemListCount() const { return m_items.size(); }
    VarkanItem& Item(std::size_t index) { return m_items.at(index); }
    const VarkanItem& Item(std::size_t index) const { return m_items.at(index); }
    VarkanItem& appendItem(VarkanItem item) { return m_items.append(std::move(item)); }
    void deleteItem(std::size_t index) { m_items.erase(index); }
    // Index of the listed item at that address, or itemListCount() if none.
    std::size_t indexOfItem(const VarkanItem* item) const { return m_items.indexOf(item); }

    std::span<const std::uint8_t> TrailingBytes() const { return {m_trailing.data(), m_trailingLength}; }

    // Read access to whole blocks, for viewers and tests.
    std::span<const std::uint8_t, layout::HeaderSize> CharacterHeader() const { return m_header; }
    std::span<const std::uint8_t, layout::VitalsSize> VitalsBlock() const { return m_vitals; }
    std::span<const std::uint8_t, layout::PreSkillSize> PreSkillBytes() const { return m_preSkill; }
    std::span<const std::uint8_t, layout::SkillCount> SkillLevels() const { return m_skillLevels; }
    std::span<const std::uint8_t, layout::PostSkillSize> PostSkillBytes() const { return m_postSkill; }

private:
    // The byte format reads and writes the blocks whole.
    friend class CharacterCodec;

    void setPresence(bool& flag, std::uint32_t maskBit, bool on);

    std::array<std::uint8_t, layout::HeaderSize> m_header{};
    bool m_hasStatPoints = false;
    bool m_hasSkillPoints = false;
    bool m_hasExperience = false;
    bool m_hasGoldPerson = false;
    bool m_hasGoldStash = false;
    std::int32_t m_statPoints = 0;
    std::int32_t m_skillPoints = 0;
    std::array<std::uint8_t, layout::VitalsSize> m_vitals{};
    std::uint32_t m_experience = 0;
    std::int32_t m_goldPerson = 0;
    std::int32_t m_goldStash = 0;
    std::array<std::uint8_t, layout::PreSkillSize> m_preSkill{};
    std::array<std::uint8_t, layout::SkillCount> m_skillLevels{};
    std::array<std::uint8_t, layout::PostSkillSize> m_postSkill{};
    std::uint16_t m_itemCount = 0;
    ItemList m_items;
    std::array<std::uint8_t, ItemRecordSize - 1> m_trailing{};
    std::size_t m_trailingLength = 0;
};

} // namespace quillet
