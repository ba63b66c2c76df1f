#pragma once

// What the player looks for among items, and where each found item lies,
// shared by the Find Items window and the command line's find.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BaseTypes.h"
#include "CharacterDocument.h"
#include "VarkanItem.h"

namespace quillet {

// Where an item is looked for. Outside takes the items that lie in no grid
// or slot the item editor shows (a grid column past the edge, a slot other
// than 1..10, no container at all); the other filters take only items inside
// their grid, so the choices split the items between them.
enum class ContainerFilter : std::uint8_t { Any, Stash, Inventory, Cube, Belt, Equipped, Outside };

// The names the command line and its JSON use: "any", "stash", ..., "outside".
std::string_view containerFilterName(ContainerFilter filter);
std::optional<ContainerFilter> containerFilterNamed(std::string_view name);

enum class FlagFilter : std::uint8_t { Any, Yes, No };

// The flags a query can ask for, in the order they are listed.
enum class ItemFlag : std::uint8_t { Magic, Set, Socketed, Identified, Newbie };
inline constexpr std::size_t ItemFlagCount = 5;
std::string_view itemFlagName(ItemFlag flag); // "magic", "set", ...
bool hasFlag(const VarkanItem& item, ItemFlag flag);
// The names of the flags the item has, in list order.
std::vector<std::string_view> itemFlagNames(const VarkanItem& item);

struct ItemQuery {
    // Matched, ignoring case, as part of the type's name ("Ring (0x119)") or
    // of its id written "0x119" or "281". Empty matches every item.
    std::string text;
    ContainerFilter container = ContainerFilter::Any;
    FlagFilter magic = FlagFilter::Any;
    FlagFilter set = FlagFilter::Any;
    FlagFilter socketed = FlagFilter::Any;
    FlagFilter identified = FlagFilter::Any;
    FlagFilter newbie = FlagFilter::Any;
    // Current durability, both ends included.
    std::optional<int> minDurability;
    std::optional<int> maxDurability;

    FlagFilter& flag(ItemFlag which);
    FlagFilter flag(ItemFlag which) const;
};

// Where an item lies, as the results show it and as data.
struct ItemPlace {
    ItemContainer container = ItemContainer::None; // as the record decodes
    bool outside = false;                           // in no grid or slot the editor shows
    bool vault = false;                             // kept in the vault, on a page of cells
    // The grid cell (belt included); -1 for equipped items and none.
    int column = -1;
    int row = -1;
    int slot = -1; // the equipped slot number; -1 for the others
    // "inventory 2,0", "equipped slot 3", "outside the grids: stash column 12".
    std::string text;
    // What the container filters and the JSON call it: "outside" for items
    // outside, "vault" for the vault's.
    std::string_view containerName() const;
};

ItemPlace itemPlace(const VarkanItem& item);

// A query made ready to test many items quickly: the type text is matched
// against the 512 base types once, so each item costs a few comparisons.
class ItemMatcher {
public:
    explicit ItemMatcher(const ItemQuery& query);
    bool matches(const VarkanItem& item, const ItemPlace& place) const;
    bool matchesType(unsigned baseType) const { return m_types.test(baseType % BaseTypeCount); }

private:
    std::bitset<BaseTypeCount> m_types;
    ItemQuery m_query;
};

// One item that matched, by its index in the character's item list.
struct ItemHit {
    std::size_t index = 0;
    VarkanItem item;
    ItemPlace place;
};

// The items of one character that match, in list order.
std::vector<ItemHit> findItems(const CharacterDocument& document, const ItemQuery& query);

} // namespace quillet
