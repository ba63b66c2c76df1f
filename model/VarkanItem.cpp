/*
 * Reads and changes the named bit fields of one item's record, which is kept as its ItemRecordSize
 * bytes. Every field position and width comes from itembits, and each access goes through the bits
 * helpers. The rarity setters keep set item and rare implying magic. GetPosition and SetPosition
 * encode a place across the store code, location code, equipped slot and grid fields, and
 * withoutPlace clears all of them.
 */
#include "VarkanItem.h"

#include <algorithm>

#include "Bits.h"

namespace quillet {

using namespace itembits;

VarkanItem::VarkanItem(std::span<const std::uint8_t> raw)
{
    // Bytes past the first ItemRecordSize are ignored; rows, columns and description start at zero
    // and empty.
    std::copy_n(raw.begin(), ItemRecordSize, m_raw.begin());
}

bool VarkanItem::IsIdentified() const { return bits::getBit(m_raw, Identified); }
void VarkanItem::SetIdentified(bool on) { bits::setBit(m_raw, Identified, on); }
bool VarkanItem::IsSocketed() const { return bits::getBit(m_raw, Socketed); }
void VarkanItem::SetSocketed(bool on) { bits::setBit(m_raw, Socketed, on); }
bool VarkanItem::IsNewbie() const { return bits::getBit(m_raw, Newbie); }
void VarkanItem::SetNewbie(bool on) { bits::setBit(m_raw, Newbie, on); }
// Two bits wide, so the count is 0 to 3.
unsigned VarkanItem::GetGemCount() const { return bits::getBits(m_raw, GemCount, GemCountWidth); }
unsigned VarkanItem::GetBaseType() const { return bits::getBits(m_raw, BaseType, BaseTypeWidth); }
void VarkanItem::SetBaseType(unsigned baseType) { bits::setBits(m_raw, BaseType, BaseTypeWidth, baseType); }

bool VarkanItem::IsSetItem() const { return bits::getBit(m_raw, SetItem); }
bool VarkanItem::IsRare() const { return bits::getBit(m_raw, Rare); }
bool VarkanItem::IsMagic() const { return bits::getBit(m_raw, Magic); }
bool VarkanItem::IsFlag2() const { return bits::getBit(m_raw, Flag2); }
void VarkanItem::SetFlag2(bool on) { bits::setBit(m_raw, Flag2, on); }

// Turning set item off leaves magic on: after SetSetItem(true) and then SetSetItem(false), IsMagic
// is still true.
void VarkanItem::SetSetItem(bool on)
{
    bits::setBit(m_raw, SetItem, on);
    if (on)
        bits::setBit(m_raw, Magic, true);
}

void VarkanItem::SetRare(bool on)
{
    bits::setBit(m_raw, Rare, on);
    if (on)
        bits::setBit(m_raw, Magic, true);
}

// After SetMagic(false), an item can read IsRare true while IsMagic is false.
void VarkanItem::SetMagic(bool on)
{
    bits::setBit(m_raw, Magic, on);
    if (!on)
        bits::setBit(m_raw, SetItem, false); // rare deliberately stays
}

std::uint32_t VarkanItem::GetQuantity() const { return bits::getBits(m_raw, Quantity, QuantityWidth); }
void VarkanItem::SetQuantity(std::uint32_t quantity) { bits::setBits(m_raw, Quantity, QuantityWidth, quantity); }

// Both durabilities are 8-bit fields, so the narrowing cast loses nothing.
std::uint8_t VarkanItem::GetCurrentDurability() const
{
    return static_cast<std::uint8_t>(bits::getBits(m_raw, CurrentDurability, DurabilityWidth));
}
void VarkanItem::SetCurrentDurability(std::uint8_t durability)
{
    bits::setBits(m_raw, CurrentDurability, DurabilityWidth, durability);
}
std::uint8_t VarkanItem::GetMaxDurability() const
{
    return static_cast<std::uint8_t>(bits::getBits(m_raw, MaxDurability, DurabilityWidth));
}
void VarkanItem::SetMaxDurability(std::uint8_t durability)
{
    bits::setBits(m_raw, MaxDurability, DurabilityWidth, durability);
}

void VarkanItem::GetPosition(ItemContainer& container, int& row, int& column) const
{
    // The order of the tests matters: it is how the game tells places apart.
    if (!bits::getBit(m_raw, StoreCode)) {
        // Bit StoreCode is the store code's lowest bit. It is clear for StoreInventory (0) and
        // StoreStash (4), which differ only at StoreCode + 2, and set for StoreCube (3) and
        // StoreNotInGrid (255).
        container = bits::getBit(m_raw, StoreCode + 2) ? ItemContainer::Stash : ItemContainer::Inventory;
        row = static_cast<int>(bits::getBits(m_raw, GridRow, GridRowWidth));
        column = static_cast<int>(bits::getBits(m_raw, GridColumn, GridColumnWidth));
    } else if (m_raw[StoreLastByte] == 0) {
        // The store code's top three bits lie in byte StoreLastByte. They are set for
        // StoreNotInGrid and clear for StoreCube, so a zero byte here means the cube.
        container = ItemContainer::Cube;
        row = static_cast<int>(bits::getBits(m_raw, GridRow, GridRowWidth));
        column = static_cast<int>(bits::getBits(m_raw, GridColumn, GridColumnWidth));
    } else if (!bits::getBit(m_raw, LocationCode + 1)) {
        // Reached when the location code's second bit is clear, as for LocationEquipped (1).
        // LocationBelt (2) fails this test and passes the next one, while a code of 6 falls
        // through to None.
        container = ItemContainer::Equipped;
        row = static_cast<int>(bits::getBits(m_raw, EquippedSlotField, EquippedSlotWidth));
        column = 0;
    } else if (!bits::getBit(m_raw, LocationCode + 2)) {
        container = ItemContainer::Belt;
        row = static_cast<int>(bits::getBits(m_raw, BeltRow, BeltCoordWidth));
        column = static_cast<int>(bits::getBits(m_raw, BeltColumn, BeltCoordWidth));
    } else {
        container = ItemContainer::None;
    }
}

void VarkanItem::SetPosition(ItemContainer container, int row, int column)
{
    const auto r = static_cast<std::uint32_t>(row);
    const auto c = static_cast<std::uint32_t>(column);
    // Every place field is cleared first, so no code of the old place survives; Inventory needs
    // nothing more, because its store code is 0.
    bits::setBits(m_raw, StoreCode, StoreCodeWidth, 0);
    bits::setBits(m_raw, LocationCode, LocationCodeWidth, 0);
    bits::setBits(m_raw, EquippedSlotField, EquippedSlotWidth, 0);
    // Record bit 120 (top of MaxDurability) shares byte 15 and is never touched here.
    switch (container) {
    case ItemContainer::Stash:
    case ItemContainer::Inventory:
    case ItemContainer::Cube:
        if (container == ItemContainer::Stash)
            bits::setBits(m_raw, StoreCode, StoreCodeWidth, StoreStash);
        else if (container == ItemContainer::Cube)
            bits::setBits(m_raw, StoreCode, StoreCodeWidth, StoreCube);
        // The grid column (5 bits) and row (2 bits) together fill bits 121..127, so no old belt or
        // tail bits remain.
        bits::setBits(m_raw, GridRow, GridRowWidth, r);
        bits::setBits(m_raw, GridColumn, GridColumnWidth, c);
        break;
    case ItemContainer::Belt:
        bits::setBits(m_raw, StoreCode, StoreCodeWidth, StoreNotInGrid);
        bits::setBits(m_raw, LocationCode, LocationCodeWidth, LocationBelt);
        // The tail is zeroed before the 2-bit column and row are written into its low four bits,
        // which leaves its top three bits clear.
        bits::setBits(m_raw, PositionTail, PositionTailWidth, 0);
        bits::setBits(m_raw, BeltColumn, BeltCoordWidth, c);
        bits::setBits(m_raw, BeltRow, BeltCoordWidth, r);
        break;
    case ItemContainer::Equipped:
        bits::setBits(m_raw, StoreCode, StoreCodeWidth, StoreNotInGrid);
        bits::setBits(m_raw, LocationCode, LocationCodeWidth, LocationEquipped);
        // The slot number is taken from row; column is ignored.
        bits::setBits(m_raw, EquippedSlotField, EquippedSlotWidth, r);
        bits::setBits(m_raw, PositionTail, PositionTailWidth, 0);
        break;
    default:
        break;
    }
}

// Unlike SetPosition, this also zeroes the grid and belt coordinates. So the same item, placed by
// SetPosition at two different places, gives equal records here.
ItemRecord withoutPlace(const ItemRecord& record)
{
    ItemRecord raw = record;
    bits::setBits(raw, StoreCode, StoreCodeWidth, 0);
    bits::setBits(raw, LocationCode, LocationCodeWidth, 0);
    bits::setBits(raw, EquippedSlotField, EquippedSlotWidth, 0);
    bits::setBits(raw, PositionTail, PositionTailWidth, 0);
    return raw;
}

} // namespace quillet
