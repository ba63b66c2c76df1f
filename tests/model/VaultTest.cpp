/*
 * Checks the item vault, whose pages are grids of cells where each item covers a rectangle of rows
 * and columns. An item may be placed only inside its page and over no other item. Every test
 * builds a Vault over one shared set of size tables and puts fixture items by page, column and
 * row. The tests then check placement, lookup by cell, the row-by-row search for a free place,
 * moves, page removal and renaming, and the all-or-nothing taking of pages read from a file.
 * Further tests cover the place-free form of a record, its hex text, and how many marked items a
 * character is found to hold.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include <tuple>

#include <gtest/gtest.h>

#include "ItemFixtures.h"
#include "Vault.h"
#include "VaultMarks.h"

namespace quillet {
namespace {

using testing::Axe;      // 3 rows x 2 columns
using testing::Emerald;  // 1 x 1
using testing::GreatAxe; // 4 x 2

// Builds the raw record of the fixture item of this type with container None at 0, 0, so two
// records of the same type compare equal.
ItemRecord record(unsigned type)
{
    return testing::item(type, ItemContainer::None, 0, 0).Raw();
}

const ItemSizeTables& sizes()
{
    // Built once on the first call and kept in a function-local static, so every Vault in these
    // tests shares the same tables.
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

TEST(Vault, StartsWithOneEmptyPageOfTenByTen)
{
    const Vault vault(sizes());
    ASSERT_EQ(vault.pages().size(), 1u);
    EXPECT_EQ(vault.pages()[0].name, "Page 1");
    EXPECT_EQ(vault.pages()[0].columns, 10);
    EXPECT_EQ(vault.pages()[0].rows, 10);
}

// An axe of 3 rows x 2 columns lies at column 4, row 2 of page 1; each case
// tries to put a second item.
struct Placing {
    const char* name;
    unsigned type;
    // Page index, column, row. The first axe covers columns 4 to 5 and rows 2 to 4.
    VaultPlace place;
    bool fits;
};

class VaultPlacing : public ::testing::TestWithParam<Placing> {};

TEST_P(VaultPlacing, ByFootprintInsideThePageAndOverNoOtherItem)
{
    Vault vault(sizes());
    ASSERT_TRUE(vault.put({0, 4, 2}, record(Axe)));
    const Placing& c = GetParam();
    // Keeps a copy of all pages, so the test can show that a refused put changed nothing.
    const auto before = vault.pages();
    EXPECT_EQ(vault.put(c.place, record(c.type)).has_value(), c.fits);
    // A refused put must leave every page as it was. An accepted one must append the item to page
    // 1's list at the requested column and row.
    if (!c.fits)
        EXPECT_EQ(vault.pages(), before);
    else
        EXPECT_EQ(vault.pages()[0].items.back(), (VaultItem{record(c.type), c.place.column, c.place.row}));
}

// In overlappingOneColumn, an axe at column 3, row 0 covers columns 3 to 4 and rows 0 to 2, so it
// shares cell 4, 2 with the first axe. In bottomEdgeExactly, a great axe at 8, 6 covers rows 6 to
// 9, the last of ten, while one row lower it would need row 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultPlacing,
    ::testing::Values(Placing{"topLeftCorner", GreatAxe, {0, 0, 0}, true},
                      Placing{"touchingOnTheLeft", Axe, {0, 2, 2}, true},
                      Placing{"touchingBelow", Emerald, {0, 4, 5}, true},
                      Placing{"onItsLastCell", Emerald, {0, 5, 4}, false},
                      Placing{"overlappingOneColumn", Axe, {0, 3, 0}, false},
                      Placing{"bottomEdgeExactly", GreatAxe, {0, 8, 6}, true},
                      Placing{"pastTheBottom", GreatAxe, {0, 8, 7}, false},
                      Placing{"pastTheRight", Axe, {0, 9, 0}, false},
                      Placing{"negative", Emerald, {0, -1, 0}, false},
                      Placing{"noSuchPage", Emerald, {1, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Vault, FindsTheItemOnEveryCellItCovers)
{
    Vault vault(sizes());
    ASSERT_TRUE(vault.put({0, 4, 2}, record(Axe)));
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            // Only columns 4 and 5 of rows 2 to 4 are covered; every other cell must find nothing.
            const bool covered = column >= 4 && column < 6 && row >= 2 && row < 5;
            EXPECT_EQ(vault.itemAt(0, column, row).has_value(), covered) << column << "," << row;
        }
}

TEST(Vault, FirstFreePlaceGoesRowByRowThenToTheNextPage)
{
    Vault vault(sizes());
    // This second page of 2 by 2 cells is too small for a 3-row axe, so the search has nowhere
    // else to go.
    vault.addPage("Rings", {2, 2});
    // Fill page 1 with great axes (4 x 2): five across, two bands down.
    for (int band = 0; band < 2; ++band)
        for (int column = 0; column < 10; column += 2)
            ASSERT_TRUE(vault.put({0, column, band * 4}, record(GreatAxe)));
    // Two rows left at the bottom: room for an emerald but not an axe.
    EXPECT_EQ(vault.firstFreePlace(vault.sizeOf(record(Emerald))), (VaultPlace{0, 0, 8}));
    EXPECT_EQ(vault.firstFreePlace(vault.sizeOf(record(Axe))), std::nullopt); // the 2 x 2 page is too small
    ASSERT_TRUE(vault.put({0, 0, 8}, record(Emerald)));
    // This overload is given page 0. Now that the emerald sits at column 0, row 8, the scan moves
    // one column right on the same row.
    EXPECT_EQ(vault.firstFreePlace(0, vault.sizeOf(record(Emerald))), (VaultPlace{0, 1, 8}));
}

TEST(Vault, MovesOnlyWhereTheItemFitsCountingItsOwnCellsAsFree)
{
    Vault vault(sizes());
    vault.addPage("Second");
    ASSERT_TRUE(vault.put({0, 0, 0}, record(Axe)));
    ASSERT_TRUE(vault.put({0, 2, 0}, record(Emerald)));
    EXPECT_TRUE(vault.move(0, 0, {0, 0, 1})); // one row down over its own cells
    EXPECT_FALSE(vault.move(0, 1, {0, 1, 1})); // onto the axe
    EXPECT_TRUE(vault.move(0, 1, {1, 9, 9}));
    // The moved emerald leaves page 1's list and is appended to the second page's list, so each
    // page lists only what lies on it.
    EXPECT_EQ(vault.pages()[0].items, (std::vector<VaultItem>{{record(Axe), 0, 1}}));
    EXPECT_EQ(vault.pages()[1].items, (std::vector<VaultItem>{{record(Emerald), 9, 9}}));
}

TEST(Vault, PagesWithItemsAndTheLastPageAreNeverRemoved)
{
    Vault vault(sizes());
    // With a single page, removal is refused even though that page is empty.
    EXPECT_EQ(vault.removePage(0), PageRefusal::LastPage);
    vault.addPage("Second");
    ASSERT_TRUE(vault.put({1, 0, 0}, record(Emerald)));
    EXPECT_EQ(vault.removePage(1), PageRefusal::HasItems);
    EXPECT_EQ(vault.removePage(2), PageRefusal::NoSuchPage);
    EXPECT_EQ(vault.renamePage(1, ""), PageRefusal::EmptyName);
    EXPECT_EQ(vault.renamePage(1, "Mule"), PageRefusal::None);
    // take removes item 0 of the second page. Page 1 never held items, so it can be removed, and
    // the renamed page becomes index 0.
    ASSERT_TRUE(vault.take(1, 0));
    EXPECT_EQ(vault.removePage(0), PageRefusal::None);
    ASSERT_EQ(vault.pages().size(), 1u);
    EXPECT_EQ(vault.pages()[0].name, "Mule");
}

struct Problem {
    const char* name;
    std::vector<VaultPage> pages;
    const char* problem; // nullptr: none
};

class VaultProblems : public ::testing::TestWithParam<Problem> {};

TEST_P(VaultProblems, PagesFromAFileAreTakenOnlyWhenWhole)
{
    const Problem& c = GetParam();
    // problemOf names the first fault it finds as text. replacePages must refuse exactly when a
    // problem is found, and a refusal must leave the vault's pages as they were.
    const auto problem = Vault::problemOf(c.pages, sizes());
    EXPECT_EQ(problem.value_or("none"), c.problem ? c.problem : "none");
    Vault vault(sizes());
    const auto before = vault.pages();
    EXPECT_EQ(vault.replacePages(c.pages), c.problem == nullptr);
    if (c.problem) {
        EXPECT_EQ(vault.pages(), before);
    }
}

// In outside, a 2-column axe at column 9 reaches column 10 of a 10-column page. In overlap, an axe
// at 4, 3 covers columns 4 to 5 and rows 3 to 5, which takes in the emerald at 5, 5, so item 3 is
// reported as covering item 1, counting from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultProblems,
    ::testing::Values(
        Problem{"whole", {{"A", 10, 10, {{record(Axe), 8, 7}, {record(Emerald), 0, 0}}}, {"B", 3, 4, {}}}, nullptr},
        Problem{"noName", {{"A", 10, 10, {}}, {"", 10, 10, {}}}, "page 2 has no name"},
        Problem{"tooWide", {{"A", 101, 10, {}}}, "page 1 is 101 x 10 cells; a page has 1 to 100 a side"},
        Problem{"noRows", {{"A", 10, 0, {}}}, "page 1 is 10 x 0 cells; a page has 1 to 100 a side"},
        Problem{"outside", {{"A", 10, 10, {{record(Axe), 9, 0}}}}, "item 1 on page 1 lies outside the page"},
        Problem{"overlap",
                {{"A", 10, 10, {{record(Emerald), 5, 5}, {record(Emerald), 0, 0}, {record(Axe), 4, 3}}}},
                "item 3 on page 1 covers item 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Vault, NoPagesAtAllBecomeOneEmptyPage)
{
    Vault vault(sizes());
    // An empty set is accepted rather than refused, and the vault still ends up with one page
    // holding no items.
    ASSERT_TRUE(vault.replacePages({}));
    ASSERT_EQ(vault.pages().size(), 1u);
    EXPECT_TRUE(vault.pages()[0].items.empty());
}

TEST(Vault, AnItemIsKnownAgainWhereverACharacterPlacesIt)
{
    const VarkanItem loose = testing::item(Axe, ItemContainer::None, 0, 0);
    // Each tuple is container, row, column, in the order SetPosition takes them.
    for (const auto& [container, row, column] : {std::tuple{ItemContainer::Stash, 1, 4}, {ItemContainer::Inventory, 3, 9},
                                                 {ItemContainer::Belt, 2, 3}, {ItemContainer::Cube, 0, 2},
                                                 {ItemContainer::Equipped, 4, 0}}) {
        VarkanItem placed = loose;
        placed.SetPosition(container, row, column);
        // The position is part of the raw record, so placing the item changes its bytes, yet
        // withoutPlace must give the same result as for the loose item.
        ASSERT_NE(placed.Raw(), loose.Raw());
        EXPECT_EQ(withoutPlace(placed.Raw()), withoutPlace(loose.Raw())) << static_cast<int>(container);
    }
    VarkanItem other = loose;
    // A change other than position must still tell the two records apart.
    other.SetCurrentDurability(7);
    EXPECT_NE(withoutPlace(other.Raw()), withoutPlace(loose.Raw()));
}

TEST(VaultRecordText, RoundTripsAndRefusesAnythingButFiftyFourHexDigits)
{
    ItemRecord raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 37 + 5);
    const std::string text = recordHex(raw);
    EXPECT_EQ(text.size(), 54u);
    EXPECT_EQ(text.substr(0, 6), "052a4f");
    EXPECT_EQ(recordFromHex(text), raw);
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-case digits must read back as the same record.
    EXPECT_EQ(recordFromHex(upper), raw);
    // These must be refused: one digit short, one too many, a non-hex first digit, a leading
    // space, and empty text.
    for (const std::string& bad : {text.substr(1), text + "0", "g" + text.substr(1), " " + text.substr(1), std::string()})
        EXPECT_EQ(recordFromHex(bad), std::nullopt) << bad;
}

// Which marked items a character holds, given the records its file holds:
// as many of each record as it holds beyond the smallest base of its marks.
struct Holding {
    const char* name;
    std::vector<std::uint32_t> bases; // one marked emerald for each
    int emeralds;                     // the character holds (besides an axe)
    // The number of ids heldOf is expected to return.
    std::size_t held;
};

class VaultMarksHeld : public ::testing::TestWithParam<Holding> {};

TEST_P(VaultMarksHeld, CountsIdenticalRecordsBeyondTheBase)
{
    const Holding& c = GetParam();
    std::vector<MarkedItem> marked;
    for (std::size_t i = 0; i < c.bases.size(); ++i) {
        VaultMark mark;
        mark.base = c.bases[i];
        // Ids count from 1, and each marked emerald gets the place-free record and its own base.
        marked.push_back({i + 1, withoutPlace(record(Emerald)), mark});
    }
    // An axe marked too, which the character does not hold.
    marked.push_back({99, withoutPlace(record(Axe)), VaultMark{}});
    std::vector<ItemRecord> held;
    for (int i = 0; i < c.emeralds; ++i)
        held.push_back(testing::item(Emerald, ItemContainer::Inventory, 0, i).Raw()); // placed: still the same item
    // In twoTakenOneKept, the bases are 2 and 3, so the smallest is 2; with three emeralds held, 3
    // - 2 gives 1 id. In neverMoreThanMarked, five emeralds are held against one mark with base 0,
    // and the result is still 1.
    const auto ids = heldOf(marked, held);
    EXPECT_EQ(ids.size(), c.held);
    // The axe with id 99 must never be counted, since no held record matches it.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 99u), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VaultMarksHeld,
    ::testing::Values(Holding{"takenAndHeld", {0}, 1, 1}, Holding{"takenNotHeld", {0}, 0, 0},
                      // Eight like rings of its own, one taken: only a ninth counts.
                      Holding{"eightOfItsOwnNotSaved", {8}, 8, 0}, Holding{"eightOfItsOwnAndTheTaken", {8}, 9, 1},
                      Holding{"twoTakenOneKept", {2, 3}, 3, 1}, Holding{"twoTakenBothKept", {2, 3}, 4, 2},
                      Holding{"neverMoreThanMarked", {0}, 5, 1},
                      // Given from a file holding two: saved without it, it holds one.
                      Holding{"givenAndSavedWithout", {1}, 1, 0}, Holding{"givenButDiscarded", {1}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillet
