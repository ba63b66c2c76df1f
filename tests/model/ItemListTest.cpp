#include <vector>

#include <gtest/gtest.h>

#include "ItemList.h"

using namespace quillet;

namespace {
VarkanItem numbered(unsigned n)
{
    VarkanItem item;
    item.SetQuantity(n);
    return item;
}

std::vector<unsigned> quantities(const ItemList& list)
{
    std::vector<unsigned> q;
    for (std::size_t i = 0; i < list.size(); ++i)
        q.push_back(list.at(i).GetQuantity());
    return q;
}
} // namespace

// Windows hold on to listed items by address, through any number of appends
// and removals of other items.
TEST(ItemList, ListedItemsNeverMove)
{
    ItemList list;
    list.reserve(5);
    std::vector<const VarkanItem*> addresses;
    for (unsigned i = 0; i < 100; ++i)
        addresses.push_back(&list.append(numbered(i)));
    for (std::size_t i = 99; i >= 1; i -= 3) // every third from the end
        list.erase(i);
    std::vector<unsigned> expected;
    for (unsigned i = 0; i < 100; ++i)
        if (i == 0 || (99 - i) % 3 != 0)
            expected.push_back(i);
    for (unsigned i = 100; i < 200; ++i) {
        list.append(numbered(i));
        expected.push_back(i);
    }
    EXPECT_EQ(quantities(list), expected);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const unsigned n = list.at(i).GetQuantity();
        if (n < 100) {
            EXPECT_EQ(&list.at(i), addresses[n]) << "item " << n << " moved";
        }
    }
    EXPECT_EQ(list.indexOf(addresses[0]), 0U);
    EXPECT_EQ(list.indexOf(nullptr), list.size());
}

TEST(ItemList, ErasedItemsAreGoneAndCopiesAreIndependent)
{
    ItemList list;
    for (unsigned i = 0; i < 4; ++i)
        // Longer than any short-string buffer, so a description not freed on erase shows as a leak.
        list.append(numbered(i)).SetDescription(std::string(40, 'd').append(std::to_string(i)));
    const VarkanItem* erased = &list.at(1);
    list.erase(1);
    list.erase(17); // past the end: nothing happens
    EXPECT_EQ(quantities(list), (std::vector<unsigned>{0, 2, 3}));
    EXPECT_EQ(list.indexOf(erased), list.size());

    ItemList copy = list;
    copy.at(0).SetQuantity(99);
    EXPECT_EQ(list.at(0).GetQuantity(), 0U);
    EXPECT_EQ(copy.at(2).Description(), std::string(40, 'd') + "3");
    EXPECT_NE(&copy.at(0), &list.at(0));
}
