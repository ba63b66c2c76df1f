/*
 * Tests itemPlace, findItems and the filter-name helpers on one CharacterDocument. itemPlace turns
 * an item's container and position into text and separate fields. findItems applies an ItemQuery
 * to the document's items and returns hits that point back to each item's index. The fixture holds
 * seven items that each differ in container, flags or durability, so each filter case lists
 * exactly which labels it should return, in list order. Places are also checked against
 * checkCharacter, which offers a Remove mend for exactly the items whose place is outside.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Bits.h"
#include "CharacterCheck.h"
#include "CharacterDocument.h"
#include "ItemFixtures.h"
#include "ItemQuery.h"

using namespace quillet;
using quillet::testing::item;

namespace {

constexpr unsigned Ring = 0x119; // 281
constexpr unsigned Amulet = 0x117;

// Takes the item by value and returns the changed copy, so fixtures can be built in one
// expression. Both values are narrowed to a byte.
VarkanItem withDurability(VarkanItem it, int current, int max)
{
    it.SetCurrentDurability(static_cast<std::uint8_t>(current));
    it.SetMaxDurability(static_cast<std::uint8_t>(max));
    return it;
}

// A record that decodes to no container: store code 255, location code 6.
VarkanItem inNoContainer(unsigned type)
{
    // Starts from an ordinary inventory item and overwrites only the store and location codes,
    // leaving the type and all other fields as item() made them.
    ItemRecord raw = item(type, ItemContainer::Inventory, 0, 0).Raw();
    bits::setBits(raw, itembits::StoreCode, itembits::StoreCodeWidth, itembits::StoreNotInGrid);
    bits::setBits(raw, itembits::LocationCode, itembits::LocationCodeWidth, 6);
    return VarkanItem(raw);
}

// One character holding one item of each kind the filters tell apart; the
// labels name them in the expectations, in list order.
struct Labelled {
    const char* label;
    VarkanItem item;
};

// Built fresh on each call. The tests look up labels by hit.index, so this order must match the
// order in which items are appended to the document.
std::vector<Labelled> fixture()
{
    VarkanItem ring = item(Ring, ItemContainer::Inventory, 0, 2);
    ring.SetMagic(true);
    ring.SetIdentified(true);
    // The axe at 30 of 40, handAxe at 5 of 20 and lostAxe at 12 of 40 give the durability cases
    // three distinct current values.
    VarkanItem axe = withDurability(item(quillet::testing::Axe, ItemContainer::Stash, 0, 0), 30, 40);
    axe.SetSocketed(true);
    VarkanItem handAxe = withDurability(item(quillet::testing::HandAxe, ItemContainer::Equipped, 4, 0), 5, 20);
    handAxe.SetSetItem(true); // makes it magic too
    handAxe.SetNewbie(true);
    VarkanItem dagger = item(quillet::testing::Dagger, ItemContainer::Cube, 1, 1);
    dagger.SetIdentified(true);
    // lostAxe sits at stash column 12, which the place cases show lies outside the grids, and
    // nowhere decodes to no container. These two are what the Outside filter returns.
    return {
        {"ring", ring},
        {"axe", axe},
        {"handAxe", handAxe},
        {"emerald", item(quillet::testing::Emerald, ItemContainer::Belt, 0, 1)},
        {"dagger", dagger},
        {"lostAxe", withDurability(item(quillet::testing::GreatAxe, ItemContainer::Stash, 0, 12), 12, 40)},
        {"nowhere", inNoContainer(Amulet)},
    };
}

} // namespace

TEST(ItemQuery, PlacesReadAsTheResultsShowThemAndItemsOutsideTheGridsAreTold)
{
    struct Case {
        VarkanItem item;
        std::string text;
        std::string container;
        int column, row, slot;
    };
    // The text gives the column, then the row, so item(Ring, Inventory, 0, 2) reads "inventory
    // 2,0". For Equipped, the first position is the slot. Inventory column 9 is inside and 10 is
    // outside. Equipped slot 10 is inside, while 0 and 11 are outside. Fields that do not apply
    // are -1.
    const Case cases[] = {
        {item(Ring, ItemContainer::Inventory, 0, 2), "inventory 2,0", "inventory", 2, 0, -1},
        {item(Ring, ItemContainer::Equipped, 3, 0), "equipped slot 3", "equipped", -1, -1, 3},
        {item(Ring, ItemContainer::Belt, 3, 3), "belt 3,3", "belt", 3, 3, -1},
        // The top-left cell decides: a 4 x 2 axe running past the bottom still shows in the stash.
        {item(quillet::testing::GreatAxe, ItemContainer::Stash, 3, 5), "stash 5,3", "stash", 5, 3, -1},
        {item(Ring, ItemContainer::Stash, 0, 12), "outside the grids: stash column 12", "outside", 12, 0, -1},
        {item(Ring, ItemContainer::Cube, 2, 3), "outside the grids: cube column 3", "outside", 3, 2, -1},
        {item(Ring, ItemContainer::Inventory, 1, 10), "outside the grids: inventory column 10", "outside", 10, 1, -1},
        {item(Ring, ItemContainer::Inventory, 1, 9), "inventory 9,1", "inventory", 9, 1, -1},
        {item(Ring, ItemContainer::Equipped, 0, 0), "outside the grids: equipped slot 0", "outside", -1, -1, 0},
        {item(Ring, ItemContainer::Equipped, 11, 0), "outside the grids: equipped slot 11", "outside", -1, -1, 11},
        {item(Ring, ItemContainer::Equipped, 10, 0), "equipped slot 10", "equipped", -1, -1, 10},
        {inNoContainer(Ring), "outside the grids: no container", "outside", -1, -1, -1},
    };
    // containerName() gives "outside" exactly when outside is set, whatever container the record
    // names.
    for (const Case& c : cases) {
        const ItemPlace place = itemPlace(c.item);
        EXPECT_EQ(place.text, c.text);
        EXPECT_EQ(place.containerName(), c.container) << c.text;
        EXPECT_EQ(place.outside, c.container == "outside") << c.text;
        EXPECT_EQ(place.column, c.column) << c.text;
        EXPECT_EQ(place.row, c.row) << c.text;
        EXPECT_EQ(place.slot, c.slot) << c.text;

        // Outside means what the check calls unreachable: offered Remove.
        CharacterDocument doc;
        doc.appendItem(c.item);
        doc.SetItemCount(1);
        // Each case uses a fresh document that holds only this item, so any Remove mend found
        // belongs to it.
        bool removable = false;
        for (const Finding& finding : checkCharacter(doc))
            for (const Mend& mend : finding.mends)
                removable = removable || mend.text == "Remove";
        EXPECT_EQ(removable, place.outside) << c.text;
    }
}

TEST(ItemQuery, EachFilterTakesExactlyTheItemsItNames)
{
    struct Case {
        const char* name;
        ItemQuery query;
        std::vector<std::string> expected;
    };
    // Each helper builds an ItemQuery that sets one criterion and leaves the rest at their
    // defaults, so each case tests one filter, except the one that combines text and container.
    const auto text = [](const char* t) {
        ItemQuery q;
        q.text = t;
        return q;
    };
    const auto in = [](ContainerFilter filter, const char* t = "") {
        ItemQuery q;
        q.text = t;
        q.container = filter;
        return q;
    };
    const auto flag = [](ItemFlag which, FlagFilter value) {
        ItemQuery q;
        q.flag(which) = value;
        return q;
    };
    const auto durability = [](std::optional<int> min, std::optional<int> max) {
        ItemQuery q;
        q.minDurability = min;
        q.maxDurability = max;
        return q;
    };
    const std::vector<std::string> all = {"ring", "axe", "handAxe", "emerald", "dagger", "lostAxe", "nowhere"};
    // Text is trimmed and matched without regard to case, as part of the name or of the id in hex
    // or decimal. "8" finds the ring through 281, and ")0x" finds nothing, so a match never spans
    // name and id together. Durability bounds are inclusive and compare the current value: 5 to 12
    // keeps handAxe at 5 and lostAxe at 12. A minimum above the maximum keeps nothing. Items built
    // without durability fall under a maximum of 5.
    const Case cases[] = {
        {"emptyTakesAll", text(""), all},
        {"blankTakesAll", text("  "), all},
        {"name", text("ring"), {"ring"}},
        {"nameIgnoresCase", text("RiNg"), {"ring"}},
        {"nameSurroundingSpaceIgnored", text(" ring "), {"ring"}},
        {"partOfNames", text("axe"), {"axe", "handAxe", "lostAxe"}},
        {"twoWords", text("hand axe"), {"handAxe"}},
        {"hexId", text("0x119"), {"ring"}},
        {"hexIdUpperCase", text("0X119"), {"ring"}},
        {"decimalId", text("281"), {"ring"}},
        {"digitInNamesAndIds", text("8"), {"ring", "lostAxe"}}, // 281; Great Axe (0x08)
        // Ids are also written without leading zeros: the axe (0x01) is "0x1".
        {"hexIdPrefix", text("0x1"), {"ring", "axe", "emerald", "nowhere"}},
        {"hexAsTheNameWritesIt", text("0x01"), {"axe"}},
        {"noMatchAcrossNameAndId", text(")0x"), {}},
        {"nothing", text("sword of nobody"), {}},
        {"stash", in(ContainerFilter::Stash), {"axe"}},
        {"inventory", in(ContainerFilter::Inventory), {"ring"}},
        {"cube", in(ContainerFilter::Cube), {"dagger"}},
        {"belt", in(ContainerFilter::Belt), {"emerald"}},
        {"equipped", in(ContainerFilter::Equipped), {"handAxe"}},
        {"outside", in(ContainerFilter::Outside), {"lostAxe", "nowhere"}},
        {"textAndContainer", in(ContainerFilter::Stash, "axe"), {"axe"}},
        {"magic", flag(ItemFlag::Magic, FlagFilter::Yes), {"ring", "handAxe"}},
        {"notMagic", flag(ItemFlag::Magic, FlagFilter::No), {"axe", "emerald", "dagger", "lostAxe", "nowhere"}},
        {"set", flag(ItemFlag::Set, FlagFilter::Yes), {"handAxe"}},
        {"socketed", flag(ItemFlag::Socketed, FlagFilter::Yes), {"axe"}},
        {"identified", flag(ItemFlag::Identified, FlagFilter::Yes), {"ring", "dagger"}},
        {"notIdentified", flag(ItemFlag::Identified, FlagFilter::No),
         {"axe", "handAxe", "emerald", "lostAxe", "nowhere"}},
        {"newbie", flag(ItemFlag::Newbie, FlagFilter::Yes), {"handAxe"}},
        {"durabilityAtLeast", durability(12, std::nullopt), {"axe", "lostAxe"}},
        {"durabilityAtMost", durability(std::nullopt, 5), {"ring", "handAxe", "emerald", "dagger", "nowhere"}},
        {"durabilityBetween", durability(5, 12), {"handAxe", "lostAxe"}},
        {"durabilityExactly", durability(12, 12), {"lostAxe"}},
        {"durabilityEmptyRange", durability(13, 12), {}},
    };

    // Items are appended in fixture order, so a hit's index is also its position in the fixture.
    const std::vector<Labelled> items = fixture();
    CharacterDocument doc;
    for (const Labelled& labelled : items)
        doc.appendItem(labelled.item);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        // Besides giving the label, each hit must carry an item equal to the one stored at its
        // index and the place that itemPlace gives for it.
        for (const ItemHit& hit : findItems(doc, c.query)) {
            found.push_back(items.at(hit.index).label);
            EXPECT_EQ(hit.item, items.at(hit.index).item);
            EXPECT_EQ(hit.place.text, itemPlace(hit.item).text);
        }
        // Comparing whole vectors checks the order of the hits as well as which items match.
        EXPECT_EQ(found, c.expected);
    }
}

TEST(ItemQuery, ContainerAndFlagNamesReadBackAndFlagsAreListedInOrder)
{
    // Walks every ContainerFilter from 0 up to Outside, assuming the enum values run consecutively
    // from zero. Each name must read back to its own filter.
    for (int i = 0; i <= static_cast<int>(ContainerFilter::Outside); ++i) {
        const auto filter = static_cast<ContainerFilter>(i);
        EXPECT_EQ(containerFilterNamed(containerFilterName(filter)), filter);
    }
    // Names read back without regard to case, and unknown or empty names give nullopt.
    EXPECT_EQ(containerFilterNamed("Stash"), ContainerFilter::Stash);
    EXPECT_EQ(containerFilterNamed("grid"), std::nullopt);
    EXPECT_EQ(containerFilterNamed(""), std::nullopt);

    const std::vector<Labelled> items = fixture();
    // Flag names come in a fixed order: handAxe lists magic, set and newbie, while the emerald,
    // with no flags set, gives an empty list.
    EXPECT_EQ(itemFlagNames(items[2].item), (std::vector<std::string_view>{"magic", "set", "newbie"}));
    EXPECT_EQ(itemFlagNames(items[3].item), std::vector<std::string_view>{});
}
