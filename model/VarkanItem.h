#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "SaveFileLayout.h"

namespace quillet {

using layout::ItemRecordSize;
using ItemRecord = std::array<std::uint8_t, ItemRecordSize>;

// Where an item lies. The numeric values are stored nowhere, but the editor's
// selection and the position encoding speak in them.
enum class ItemContainer : std::uint8_t {
    None = 0,
    Stash = 1,     // 6 columns x 4 rows
    Inventory = 2, // 10 x 4
    Belt = 3,      // 4 x 4, 1 x 1 items only
    Cube = 4,      // 3 x 4
    Equipped = 5,  // "row" is the slot number, column always 0
};

struct GridSize {
    int columns;
    int rows;
};

inline constexpr GridSize StashSize{6, 4};
inline constexpr GridSize InventorySize{10, 4};
inline constexpr GridSize BeltSize{4, 4};
inline constexpr GridSize CubeSize{3, 4};

// Equipped slot numbers as stored in the record's 4-bit slot field.
enum class EquippedSlot : std::uint8_t {
    Head = 1,
    Amulet = 2,
    Chest = 3,
    Weapon = 4,
    Shield = 5,
    Ring1 = 6,
    Ring2 = 7,
    Belt = 8,
    Feet = 9,
    Hand = 10,
};
inline constexpr int EquippedSlotCount = 10;

// One item: its record bytes exactly as stored, plus the size in cells and a
// description that live only in memory and in item files. Only the named bit
// fields are ever decoded or changed; every other bit travels untouched.
class VarkanItem {
public:
    VarkanItem() = default;
    explicit VarkanItem(const ItemRecord& raw) : m_raw(raw) {}
    // Takes the first ItemRecordSize bytes; the caller guarantees there are that many.
    explicit VarkanItem(std::span<const std::uint8_t> raw);

    const ItemRecord& Raw() const { return m_raw; }

    std::uint32_t Rows() const { return m_rows; }
    void SetRows(std::uint32_t rows) { m_rows = rows; }
    std::uint32_t Columns() const { return m_columns; }
    void SetColumns(std::uint32_t columns) { m_columns = columns; }
    const std::string& Description() const { return m_description; } // 8-bit bytes
    void SetDescription(std::string description) { m_description = std::move(description); }

    bool IsIdentified() const;
    void SetIdentified(bool on);
    bool IsSocketed() const;
    void SetSocketed(bool on);
    bool IsNewbie() const;
    void SetNewbie(bool on);
    unsigned GetGemCount() const;
    unsigned GetBaseType() const;
    void SetBaseType(unsigned baseType);

    // Set item and "rare" imply magic; clearing magic also clears set item.
    bool IsSetItem() const;
    void SetSetItem(bool on);
    bool IsRare() const;
    void SetRare(bool on);
    bool IsMagic() const;
    void SetMagic(bool on);
    bool IsFlag2() const;
    void SetFlag2(bool on);

    std::uint32_t GetQuantity() const;
    void SetQuantity(std::uint32_t quantity);
    std::uint8_t GetCurrentDurability() const;
    void SetCurrentDurability(std::uint8_t durability);
    std::uint8_t GetMaxDurability() const;
    void SetMaxDurability(std::uint8_t durability);

    // For a record that decodes to no place the editor knows (container None),
    // row and column are left as the caller had them.
    void GetPosition(ItemContainer& container, int& row, int& column) const;
    // Any container value other than 1..5 clears the place codes and leaves
    // byte 15 as it is.
    void SetPosition(ItemContainer container, int row, int column);

    friend bool operator==(const VarkanItem&, const VarkanItem&) = default;

private:
    ItemRecord m_raw{};
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    std::string m_description;
};

// Record bit positions of the fields above; the item-file reader needs the gem
// count's place to clear it.
namespace itembits {
inline constexpr std::size_t Identified = 20;
inline constexpr std::size_t Socketed = 27;
inline constexpr std::size_t Newbie = 33;
inline constexpr std::size_t EquippedSlotField = 48, EquippedSlotWidth = 4;
inline constexpr std::size_t GemCount = 53, GemCountWidth = 2;
inline constexpr std::size_t BaseType = 68, BaseTypeWidth = 9;
inline constexpr std::size_t LocationCode = 78, LocationCodeWidth = 3;
inline constexpr std::size_t SetItem = 81;
inline constexpr std::size_t Rare = 82;
inline constexpr std::size_t Magic = 83;
inline constexpr std::size_t Flag2 = 84;
inline constexpr std::size_t Quantity = 85, QuantityWidth = 20;
inline constexpr std::size_t CurrentDurability = 105, DurabilityWidth = 8;
inline constexpr std::size_t MaxDurability = 113;
inline constexpr std::size_t GridColumn = 121, GridColumnWidth = 5;
inline constexpr std::size_t GridRow = 126, GridRowWidth = 2;
inline constexpr std::size_t BeltColumn = 121, BeltRow = 123, BeltCoordWidth = 2;
inline constexpr std::size_t PositionTail = 121, PositionTailWidth = 7; // bits 121..127
inline constexpr std::size_t StoreCode = 203, StoreCodeWidth = 8;
inline constexpr std::size_t StoreLastByte = 26; // bits 208..215

inline constexpr std::uint32_t StoreInventory = 0;
inline constexpr std::uint32_t StoreCube = 3;
inline constexpr std::uint32_t StoreStash = 4;
inline constexpr std::uint32_t StoreNotInGrid = 255;
inline constexpr std::uint32_t LocationEquipped = 1;
inline constexpr std::uint32_t LocationBelt = 2;
} // namespace itembits

// The record with every field that tells where it lies in a character
// cleared (store, location, equipped slot and grid place): how the vault
// keeps an item, and how an item is known again once a character has placed
// it somewhere.
ItemRecord withoutPlace(const ItemRecord& record);

} // namespace quillet
