/*
 * Names the container filters and flags, works out where an item lies, and tests items against a
 * query. An ItemMatcher first marks which base types the query text hits, using search texts built
 * once for every type. findItems then walks the document's list in order and skips items whose
 * type fails. For each remaining item it works out the ItemPlace and keeps the item if its
 * container, flags and durability also pass. itemPlace decides "outside" from the decoded position
 * alone, and the Outside filter uses that same flag.
 */
#include "ItemQuery.h"

#include <array>
#include <cctype>

#include "CharacterText.h"
#include "ItemCells.h"

namespace quillet {

namespace {

// Indexed by the ContainerFilter value, so the order must stay that of the enum; FlagNames
// likewise follows ItemFlag.
constexpr std::array<std::string_view, 7> ContainerFilterNames = {"any",      "stash",    "inventory", "cube",
                                                                  "belt",     "equipped", "outside"};
constexpr std::array<std::string_view, ItemFlagCount> FlagNames = {"magic", "set", "socketed", "identified",
                                                                   "newbie"};

std::string lowered(std::string_view text)
{
    std::string out(text);
    // Goes through unsigned char because std::tolower is undefined for negative values other than
    // EOF.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// What a type is found by, in lower case: its name, its id in hex without
// leading zeros and in decimal. The line breaks keep a query from matching
// across two of them.
std::string typeSearchText(unsigned id)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    // Digits are taken from the low end and inserted at the front, and the loop always runs once,
    // so id 0 gives "0". For 281 the digits are 9, then 1 (rest 17), then 1 (rest 1), giving
    // "119".
    for (unsigned rest = id;; rest >>= 4) {
        hex.insert(hex.begin(), Digits[rest & 0xF]);
        if (rest < 16)
            break;
    }
    return lowered(text::itemTypeName(id)) + "\n0x" + hex + '\n' + std::to_string(id);
}

const std::array<std::string, BaseTypeCount>& typeSearchTexts()
{
    // Built on first use and then shared; a function-local static is initialised only once, even
    // with several threads.
    static const std::array<std::string, BaseTypeCount> texts = [] {
        std::array<std::string, BaseTypeCount> t;
        for (unsigned id = 0; id < BaseTypeCount; ++id)
            t[id] = typeSearchText(id);
        return t;
    }();
    return texts;
}

const char* gridWord(ItemContainer container)
{
    return container == ItemContainer::None ? "no container" : text::containerWord(container);
}

ItemContainer containerOf(ContainerFilter filter)
{
    switch (filter) {
    case ContainerFilter::Stash: return ItemContainer::Stash;
    case ContainerFilter::Inventory: return ItemContainer::Inventory;
    case ContainerFilter::Cube: return ItemContainer::Cube;
    case ContainerFilter::Belt: return ItemContainer::Belt;
    case ContainerFilter::Equipped: return ItemContainer::Equipped;
    // Any and Outside name no container; matches deals with both without calling this.
    case ContainerFilter::Any:
    case ContainerFilter::Outside: break;
    }
    return ItemContainer::None;
}

bool flagPasses(FlagFilter filter, bool on)
{
    // No passes only an item without the flag, Yes only one with it.
    return filter == FlagFilter::Any || (filter == FlagFilter::Yes) == on;
}

} // namespace

std::string_view containerFilterName(ContainerFilter filter)
{
    return ContainerFilterNames.at(static_cast<std::size_t>(filter));
}

std::optional<ContainerFilter> containerFilterNamed(std::string_view name)
{
    // Ignores case but not surrounding spaces.
    const std::string wanted = lowered(name);
    for (std::size_t i = 0; i < ContainerFilterNames.size(); ++i)
        if (ContainerFilterNames[i] == wanted)
            return static_cast<ContainerFilter>(i);
    return std::nullopt;
}

std::string_view itemFlagName(ItemFlag flag)
{
    return FlagNames.at(static_cast<std::size_t>(flag));
}

bool hasFlag(const VarkanItem& item, ItemFlag flag)
{
    switch (flag) {
    case ItemFlag::Magic: return item.IsMagic();
    case ItemFlag::Set: return item.IsSetItem();
    case ItemFlag::Socketed: return item.IsSocketed();
    case ItemFlag::Identified: return item.IsIdentified();
    case ItemFlag::Newbie: return item.IsNewbie();
    }
    return false;
}

std::vector<std::string_view> itemFlagNames(const VarkanItem& item)
{
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < ItemFlagCount; ++i)
        if (hasFlag(item, static_cast<ItemFlag>(i)))
            names.push_back(FlagNames[i]);
    return names;
}

FlagFilter& ItemQuery::flag(ItemFlag which)
{
    switch (which) {
    case ItemFlag::Magic: return magic;
    case ItemFlag::Set: return set;
    case ItemFlag::Socketed: return socketed;
    case ItemFlag::Identified: return identified;
    // Newbie breaks out to the return below, which also covers a value outside the enum.
    case ItemFlag::Newbie: break;
    }
    return newbie;
}

FlagFilter ItemQuery::flag(ItemFlag which) const
{
    // The non-const overload only picks a member, so calling it through the cast changes nothing.
    return const_cast<ItemQuery*>(this)->flag(which);
}

std::string_view ItemPlace::containerName() const
{
    if (outside)
        return containerFilterName(ContainerFilter::Outside);
    if (vault)
        return "vault";
    return gridWord(container);
}

ItemPlace itemPlace(const VarkanItem& item)
{
    ItemPlace place;
    int row = 0;
    int column = 0;
    item.GetPosition(place.container, row, column);
    switch (place.container) {
    // No container means no cell or slot, so the text is fixed and no position is filled in.
    case ItemContainer::None:
        place.outside = true;
        place.text = "outside the grids: no container";
        return place;
    case ItemContainer::Equipped:
        place.slot = row;
        // The slot number is kept even when it lies outside 1..EquippedSlotCount; the text below
        // then gets the outside prefix.
        place.outside = row < 1 || row > EquippedSlotCount;
        break;
    case ItemContainer::Stash:
    case ItemContainer::Inventory:
    case ItemContainer::Cube:
    case ItemContainer::Belt: {
        place.column = column;
        place.row = row;
        // Only the top-left cell counts: an item that runs past an edge still
        // shows in its grid, where the editor can reach it.
        const GridSize size = CellTables::SizeOf(place.container);
        const bool columnOut = column >= size.columns;
        const bool rowOut = row >= size.rows;
        place.outside = columnOut || rowOut;
        // Example: a stash item whose column 12 is past the grid's columns reads "outside the
        // grids: stash column 12"; if its row is also out, ", row N" follows.
        if (place.outside) {
            place.text = std::string("outside the grids: ") + gridWord(place.container);
            if (columnOut)
                place.text += " column " + std::to_string(column);
            if (rowOut)
                place.text += std::string(columnOut ? "," : "") + " row " + std::to_string(row);
            return place;
        }
        break;
    }
    }
    // Only equipped items arrive here while outside, because grid items and no-container items
    // returned above.
    place.text = (place.outside ? "outside the grids: " : "") + text::placeText(item);
    return place;
}

ItemMatcher::ItemMatcher(const ItemQuery& query) : m_query(query)
{
    // An empty or all-space text sets every bit, so the type test passes each item.
    const std::string wanted = lowered(trimmed(query.text));
    const auto& texts = typeSearchTexts();
    for (std::size_t id = 0; id < BaseTypeCount; ++id)
        m_types.set(id, wanted.empty() || texts[id].find(wanted) != std::string::npos);
}

bool ItemMatcher::matches(const VarkanItem& item, const ItemPlace& place) const
{
    if (!matchesType(item.GetBaseType()))
        return false;
    switch (m_query.container) {
    case ContainerFilter::Any: break;
    case ContainerFilter::Outside:
        if (!place.outside)
            return false;
        break;
    case ContainerFilter::Stash:
    case ContainerFilter::Inventory:
    case ContainerFilter::Cube:
    case ContainerFilter::Belt:
    case ContainerFilter::Equipped:
        // An outside item fails every named container filter, even when its decoded container
        // matches, so the filters stay disjoint.
        if (place.outside || place.container != containerOf(m_query.container))
            return false;
        break;
    }
    for (std::size_t i = 0; i < ItemFlagCount; ++i) {
        const auto which = static_cast<ItemFlag>(i);
        if (!flagPasses(m_query.flag(which), hasFlag(item, which)))
            return false;
    }
    const int durability = item.GetCurrentDurability();
    // Both bounds are inclusive; a bound that is not set does not limit.
    if (m_query.minDurability && durability < *m_query.minDurability)
        return false;
    if (m_query.maxDurability && durability > *m_query.maxDurability)
        return false;
    return true;
}

std::vector<ItemHit> findItems(const CharacterDocument& document, const ItemQuery& query)
{
    const ItemMatcher matcher(query);
    std::vector<ItemHit> hits;
    for (std::size_t i = 0; i < document.itemListCount(); ++i) {
        const VarkanItem& item = document.Item(i);
        // Testing the cheap type bit first saves building the place text for items of other types.
        // matches repeats the test at little cost.
        if (!matcher.matchesType(item.GetBaseType()))
            continue;
        ItemPlace place = itemPlace(item);
        if (matcher.matches(item, place))
            hits.push_back({i, item, std::move(place)});
    }
    return hits;
}

} // namespace quillet
