#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet {

inline constexpr std::size_t BaseTypeCount = 512;

// The list shown for an item's base type; the index is the 9-bit BaseType id.
// Texts are exactly as the game's players know them, odd spacing and case included.
const std::array<std::string_view, BaseTypeCount>& baseTypeTexts();

// Rows (height) and columns (width) in grid cells of every base type.
struct ItemSizeTables {
    std::array<std::uint32_t, BaseTypeCount> ItemTypeRows{};
    std::array<std::uint32_t, BaseTypeCount> ItemTypeColumns{};
};

// With ignoreItemSizes every type is 1 x 1. Otherwise the size is read from
// the text after its first ':' ("R" 'x' "C"); a text without ':' is 1 x 1.
ItemSizeTables buildItemSizeTables(bool ignoreItemSizes);

// What a base type is to a player, as the game sorts its items; the editor
// draws each kind with a picture of its own.
enum class ItemKind { Weapon, Armour, Shield, Potion, RingOrAmulet, Gem, ScrollOrBook, Quest, Other };

// Any id outside the table is Other.
ItemKind itemKindOf(unsigned baseType);

} // namespace quillet
