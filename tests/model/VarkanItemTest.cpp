/*
 * Checks that VarkanItem reads and writes each field of a raw ItemRecord in the bit range the
 * record keeps it in, and nowhere else. The helpers build starting records (all zeros, all ones
 * and a byte pattern), and changedBits diffs two records bit by bit. Several tests set a value and
 * then assert that this diff stays inside an allowed set of bits. Bit n of a record is bit n % 8
 * of byte n / 8, counted from the least significant. The position tests hold SetPosition,
 * GetPosition and withoutPlace to the same set of place fields.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Bits.h"
#include "VarkanItem.h"

using namespace quillet;

namespace {

ItemRecord filled(std::uint8_t value)
{
    ItemRecord r{};
    r.fill(value);
    return r;
}

// Byte i holds (i * 37 + 5) mod 256, so byte 0 is 5 and byte 1 is 42. Neighbouring bytes differ,
// so a setter that copies or shifts the wrong bits shows up where all-zero or all-one records
// could hide it.
ItemRecord patterned()
{
    ItemRecord r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(i * 37 + 5);
    return r;
}

// Record bits that differ between two records.
std::vector<std::size_t> changedBits(const ItemRecord& a, const ItemRecord& b)
{
    std::vector<std::size_t> changed;
    // Every bit is visited in ascending order, so the result lists positions from low to high;
    // equal records give an empty vector.
    for (std::size_t bit = 0; bit < ItemRecordSize * 8; ++bit)
        if (bits::getBit(a, bit) != bits::getBit(b, bit))
            changed.push_back(bit);
    return changed;
}

// One row per plain bit field: a name for messages, its first record bit and width, and lambdas
// for the matching setter and getter. The getter's result is widened to uint32 so every row
// compares the same way.
struct FieldCase {
    const char* name;
    std::size_t first;
    std::size_t width;
    std::function<void(VarkanItem&, std::uint32_t)> set;
    std::function<std::uint32_t(const VarkanItem&)> get;
};

std::vector<FieldCase> fieldCases()
{
    // These ranges are what the tests hold the setters to; quantity covers bits 85..104, so
    // currentDurability starts right after it, at 105.
    return {
        {"identified", 20, 1, [](VarkanItem& i, std::uint32_t v) { i.SetIdentified(v); }, [](const VarkanItem& i) { return std::uint32_t(i.IsIdentified()); }},
        {"socketed", 27, 1, [](VarkanItem& i, std::uint32_t v) { i.SetSocketed(v); }, [](const VarkanItem& i) { return std::uint32_t(i.IsSocketed()); }},
        {"newbie", 33, 1, [](VarkanItem& i, std::uint32_t v) { i.SetNewbie(v); }, [](const VarkanItem& i) { return std::uint32_t(i.IsNewbie()); }},
        {"baseType", 68, 9, [](VarkanItem& i, std::uint32_t v) { i.SetBaseType(v); }, [](const VarkanItem& i) { return i.GetBaseType(); }},
        {"flag2", 84, 1, [](VarkanItem& i, std::uint32_t v) { i.SetFlag2(v); }, [](const VarkanItem& i) { return std::uint32_t(i.IsFlag2()); }},
        {"quantity", 85, 20, [](VarkanItem& i, std::uint32_t v) { i.SetQuantity(v); }, [](const VarkanItem& i) { return i.GetQuantity(); }},
        {"currentDurability", 105, 8, [](VarkanItem& i, std::uint32_t v) { i.SetCurrentDurability(std::uint8_t(v)); }, [](const VarkanItem& i) { return std::uint32_t(i.GetCurrentDurability()); }},
        {"maxDurability", 113, 8, [](VarkanItem& i, std::uint32_t v) { i.SetMaxDurability(std::uint8_t(v)); }, [](const VarkanItem& i) { return std::uint32_t(i.GetMaxDurability()); }},
    };
}

} // namespace

TEST(VarkanItem, EverySetterChangesOnlyItsOwnBits)
{
    for (const FieldCase& field : fieldCases()) {
        // Width 1 gives 1, width 9 gives 511 and width 20 gives 0xFFFFF; the shift stays below 32
        // for every row.
        const std::uint32_t max = (1U << field.width) - 1;
        for (const ItemRecord& start : {filled(0x00), filled(0xFF), patterned()}) {
            // The alternating masks are cut to the width, so a width-8 field gets 0x55 and 0xAA
            // and a width-1 field gets 1 and 0. Because adjacent bits take opposite values, a
            // field stored one bit off is exposed.
            for (std::uint32_t value : {0U, max, 0x55555U & max, 0xAAAAAU & max}) {
                VarkanItem item(start);
                field.set(item, value);
                EXPECT_EQ(field.get(item), value) << field.name;
                // Any bit touched outside [first, first + width) fails, even when the getter
                // round-trips.
                for (std::size_t bit : changedBits(start, item.Raw()))
                    EXPECT_TRUE(bit >= field.first && bit < field.first + field.width)
                        << field.name << " changed record bit " << bit;
            }
            // Every bit of the field is reachable: storing max on zeros sets exactly the field.
            VarkanItem item(filled(0x00));
            field.set(item, max);
            EXPECT_EQ(changedBits(filled(0x00), item.Raw()).size(), field.width) << field.name;
        }
    }
}

TEST(VarkanItem, WideValuesAreCutToTheFieldWidth)
{
    VarkanItem item(filled(0x00));
    // baseType has 9 bits, 68..76, so 0x3FF keeps its low 9 bits, 0x1FF, and bit 77, the first bit
    // past the field, must stay clear.
    item.SetBaseType(0x3FF);
    EXPECT_EQ(item.GetBaseType(), 0x1FFU);
    EXPECT_FALSE(bits::getBit(item.Raw(), 77));
    // 20 bits from 85 end at 104; bit 105 is where currentDurability begins, so an uncut value
    // would spill into it.
    item.SetQuantity(0xFFFFFFFF);
    EXPECT_EQ(item.GetQuantity(), (1U << 20) - 1);
    EXPECT_FALSE(bits::getBit(item.Raw(), 105));
}

TEST(VarkanItem, FieldsSitWhereTheRecordKeepsThem)
{
    VarkanItem item(filled(0x00));
    // Bits 68..71 are the high nibble of byte 8 (0xF0), and bits 72..76 are the low five bits of
    // byte 9 (0x1F).
    item.SetBaseType(0x1FF); // bits 68..76
    EXPECT_EQ(item.Raw()[8], 0xF0);
    EXPECT_EQ(item.Raw()[9], 0x1F);
    item.SetMaxDurability(255); // bits 113..120: top bit is byte 15 bit 0
    // Bits 113..119 are bits 1..7 of byte 14, which gives 0xFE.
    EXPECT_EQ(item.Raw()[14], 0xFE);
    EXPECT_EQ(item.Raw()[15], 0x01);

    ItemRecord gems = filled(0x00);
    // 0x60 sets bits 5 and 6 of byte 6, which are record bits 53 and 54, and reads as count 3.
    // 0x20 sets only bit 53, so that bit is the low bit of the count.
    gems[6] = 0x60; // bits 53..54
    EXPECT_EQ(VarkanItem(gems).GetGemCount(), 3U);
    gems[6] = 0x20;
    EXPECT_EQ(VarkanItem(gems).GetGemCount(), 1U);
}

TEST(VarkanItem, FlagCoupling)
{
    struct Case {
        const char* call;
        std::function<void(VarkanItem&)> apply;
        // Starting and expected values of the set-item, rare and magic flags, which are record
        // bits 81, 82 and 83.
        bool startSet, startRare, startMagic;
        bool set, rare, magic;
    };
    // Setting set item or rare also sets magic. Clearing magic also clears set item but leaves
    // rare. Clearing set item or rare leaves the other two flags as they were.
    const std::vector<Case> cases{
        {"SetSetItem(true)", [](VarkanItem& i) { i.SetSetItem(true); }, false, false, false, true, false, true},
        {"SetSetItem(false)", [](VarkanItem& i) { i.SetSetItem(false); }, true, true, true, false, true, true},
        {"SetRare(true)", [](VarkanItem& i) { i.SetRare(true); }, false, false, false, false, true, true},
        {"SetRare(false)", [](VarkanItem& i) { i.SetRare(false); }, true, true, true, true, false, true},
        {"SetMagic(true)", [](VarkanItem& i) { i.SetMagic(true); }, false, false, false, false, false, true},
        {"SetMagic(false)", [](VarkanItem& i) { i.SetMagic(false); }, true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        // The flags are forced onto the patterned record, so the diff below shows that the coupled
        // setters never reach past bits 81..83.
        ItemRecord start = patterned();
        bits::setBit(start, 81, c.startSet);
        bits::setBit(start, 82, c.startRare);
        bits::setBit(start, 83, c.startMagic);
        VarkanItem item(start);
        c.apply(item);
        EXPECT_EQ(item.IsSetItem(), c.set) << c.call;
        EXPECT_EQ(item.IsRare(), c.rare) << c.call;
        EXPECT_EQ(item.IsMagic(), c.magic) << c.call;
        for (std::size_t bit : changedBits(start, item.Raw()))
            EXPECT_TRUE(bit >= 81 && bit <= 83) << c.call << " changed bit " << bit;
    }
}

TEST(VarkanItem, PositionRoundTripsForEveryContainerAndCell)
{
    struct Place {
        ItemContainer container;
        int rows;
        int columns;
        int firstRow;
    };
    // Rows and columns span each container's grid; equipped has one column and starts at row 1, so
    // slots 1..10 are tried.
    const Place places[] = {
        {ItemContainer::Stash, 4, 6, 0},
        {ItemContainer::Inventory, 4, 10, 0},
        {ItemContainer::Belt, 4, 4, 0},
        {ItemContainer::Cube, 4, 3, 0},
        {ItemContainer::Equipped, 11, 1, 1}, // slots 1..10, column 0
    };
    for (const ItemRecord& start : {filled(0x00), filled(0xFF), patterned()}) {
        for (const Place& p : places) {
            for (int row = p.firstRow; row < p.rows; ++row) {
                for (int column = 0; column < p.columns; ++column) {
                    ItemRecord record = start;
                    // Bits 211..215 are bits 3..7 of byte 26. With one of them set, a cube
                    // position decodes as equipped (see the test below), so they are cleared here.
                    // Bits 208..210 stay because SetPosition writes them.
                    record[26] &= 0x07; // bits 211..215 share the byte that tells the cube apart
                    VarkanItem item(record);
                    item.SetPosition(p.container, row, column);
                    ItemContainer c = ItemContainer::None;
                    int r = -1, col = -1;
                    item.GetPosition(c, r, col);
                    EXPECT_EQ(c, p.container);
                    EXPECT_EQ(r, row);
                    EXPECT_EQ(col, column);
                    // Bit 120 shares byte 15 with cell bits 121..127, so SetPosition has to write
                    // those seven bits without touching it.
                    EXPECT_EQ(bits::getBit(item.Raw(), 120), bits::getBit(record, 120)) << "bit 120 is durability";
                    for (std::size_t bit : changedBits(record, item.Raw())) {
                        // Slot 48..51, location code 78..80, cell 121..127 and store code 203..210
                        // are the same four fields that withoutPlace clears.
                        const bool positionBit = (bit >= 48 && bit <= 51) || (bit >= 78 && bit <= 80)
                                                 || (bit >= 121 && bit <= 127) || (bit >= 203 && bit <= 210);
                        EXPECT_TRUE(positionBit) << "SetPosition changed record bit " << bit;
                    }
                }
            }
        }
    }
}

TEST(VarkanItem, SetPositionEncodings)
{
    ItemRecord withBit120 = filled(0x00);
    withBit120[15] = 0x01;
    VarkanItem belt(withBit120);
    belt.SetPosition(ItemContainer::Belt, 2, 3);
    // A belt cell is row * 4 + column, here 2 * 4 + 3 = 11. It sits in bits 121..124 above the
    // kept bit 120, with store code 255 and location code 2.
    EXPECT_EQ(belt.Raw()[15], 0x01 | (11 << 1)) << "belt cell 11 in bits 121..124, bit 120 kept";
    EXPECT_EQ(bits::getBits(belt.Raw(), 203, 8), 255U);
    EXPECT_EQ(bits::getBits(belt.Raw(), 78, 3), 2U);

    VarkanItem equipped(filled(0xFF));
    equipped.SetPosition(ItemContainer::Equipped, 10, 0);
    // An equipped item keeps its slot in bits 48..51, with location code 1 and store code 255; the
    // all-ones start shows that the cell bits are zeroed.
    EXPECT_EQ(bits::getBits(equipped.Raw(), 48, 4), 10U);
    EXPECT_EQ(bits::getBits(equipped.Raw(), 78, 3), 1U);
    EXPECT_EQ(bits::getBits(equipped.Raw(), 203, 8), 255U);
    EXPECT_EQ(equipped.Raw()[15], 0x01) << "bits 121..127 cleared, bit 120 kept";

    VarkanItem stash(filled(0x00));
    stash.SetPosition(ItemContainer::Stash, 3, 5);
    // Store code 4 marks the stash and store code 3 the cube.
    EXPECT_EQ(bits::getBits(stash.Raw(), 203, 8), 4U);
    VarkanItem cube(filled(0x00));
    cube.SetPosition(ItemContainer::Cube, 1, 2);
    EXPECT_EQ(bits::getBits(cube.Raw(), 203, 8), 3U);
}

TEST(VarkanItem, CubeWithForeignBitsBesideTheStoreCodeDecodesAsEquipped)
{
    ItemRecord record = filled(0x00);
    // Bit 211 sits next to store code bits 203..210 in byte 26; with it set, GetPosition reports
    // equipped rather than cube.
    record[26] = 0x08; // bit 211
    VarkanItem item(record);
    item.SetPosition(ItemContainer::Cube, 1, 1);
    ItemContainer c = ItemContainer::None;
    int row = -1, column = -1;
    item.GetPosition(c, row, column);
    EXPECT_EQ(c, ItemContainer::Equipped);
}

TEST(VarkanItem, DecodingByLocationCodeWhenNotInAGrid)
{
    const struct {
        std::uint32_t location;
        ItemContainer expected;
    } cases[] = {
        {0, ItemContainer::Equipped}, {1, ItemContainer::Equipped}, {2, ItemContainer::Belt},
        {3, ItemContainer::Belt},     {4, ItemContainer::Equipped}, {5, ItemContainer::Equipped},
        {6, ItemContainer::None},     {7, ItemContainer::None},
    };
    for (const auto& c : cases) {
        ItemRecord record = filled(0x00);
        // Store code 255 puts the item in no grid, so the location code alone decides: 0, 1, 4 and
        // 5 mean equipped, 2 and 3 mean belt, and 6 and 7 mean none.
        bits::setBits(record, 203, 8, 255);
        bits::setBits(record, 78, 3, c.location);
        ItemContainer container = ItemContainer::Stash;
        int row = 77, column = 88;
        VarkanItem(record).GetPosition(container, row, column);
        EXPECT_EQ(container, c.expected) << "location " << c.location;
        // For none only row and column keep the caller's values; the container, which started as
        // Stash, is written as None.
        if (c.expected == ItemContainer::None) {
            EXPECT_EQ(row, 77) << "the caller's variables keep what they held";
            EXPECT_EQ(column, 88);
        }
    }
}

TEST(VarkanItem, ContainerNoneClearsThePlaceCodesAndKeepsByte15)
{
    // The out-of-range value 9 is handled like None.
    for (ItemContainer container : {ItemContainer::None, static_cast<ItemContainer>(9)}) {
        ItemRecord record = filled(0xFF);
        record[26] = 0xFF;
        // Byte 15 is row << 6 | column << 1 | bit 120, here 0x80 | 0x0E | 0x01 = 0x8F.
        record[15] = static_cast<std::uint8_t>((2 << 6) | (7 << 1) | 1); // row 2, column 7, bit 120
        VarkanItem item(record);
        item.SetPosition(container, 3, 3);
        EXPECT_EQ(item.Raw()[15], record[15]);
        EXPECT_EQ(bits::getBits(item.Raw(), 203, 8), 0U);
        EXPECT_EQ(bits::getBits(item.Raw(), 78, 3), 0U);
        EXPECT_EQ(bits::getBits(item.Raw(), 48, 4), 0U);
        ItemContainer c = ItemContainer::None;
        int row = -1, column = -1;
        item.GetPosition(c, row, column);
        // With store, location and slot codes all zero, GetPosition reads byte 15 as an inventory
        // cell, so row 2 and column 7 come back.
        EXPECT_EQ(c, ItemContainer::Inventory);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, 7);
    }
}

// The vault and the comparison both know an item again by this: it must
// clear every bit a move may rewrite, and keep every other bit.
TEST(VarkanItem, WithoutPlaceClearsExactlyThePlaceFields)
{
    std::vector<std::size_t> placeBits;
    // The place fields as (first bit, width) pairs: 4 + 3 + 7 + 8 = 22 bits in all.
    for (const auto& [first, width] : {std::pair<std::size_t, std::size_t>{48, 4}, {78, 3}, {121, 7}, {203, 8}})
        for (std::size_t bit = first; bit < first + width; ++bit)
            placeBits.push_back(bit);
    for (const ItemRecord& start : {filled(0xFF), patterned()}) {
        const ItemRecord loose = withoutPlace(start);
        for (std::size_t bit = 0; bit < ItemRecordSize * 8; ++bit) {
            const bool place = std::find(placeBits.begin(), placeBits.end(), bit) != placeBits.end();
            EXPECT_EQ(bits::getBit(loose, bit), place ? false : bits::getBit(start, bit)) << "bit " << bit;
        }
        for (ItemContainer container : {ItemContainer::Stash, ItemContainer::Inventory, ItemContainer::Belt,
                                        ItemContainer::Cube, ItemContainer::Equipped}) {
            VarkanItem moved(start);
            moved.SetPosition(container, 3, 2);
            // A move into any container must leave withoutPlace's result unchanged.
            EXPECT_EQ(withoutPlace(moved.Raw()), loose) << static_cast<int>(container);
        }
    }
}

TEST(VarkanItem, ValueSemantics)
{
    const ItemRecord record = patterned();
    VarkanItem fresh(record);
    EXPECT_EQ(fresh.Raw(), record);
    // A record alone gives zero rows and columns and an empty description; these values are held
    // beside the record, not in it.
    EXPECT_EQ(fresh.Rows(), 0U);
    EXPECT_EQ(fresh.Columns(), 0U);
    EXPECT_TRUE(fresh.Description().empty());

    fresh.SetRows(3);
    fresh.SetColumns(2);
    // The explicit length of 6 keeps the final byte, which is not ASCII, in the string.
    fresh.SetDescription(std::string("sword\xE9", 6));
    // The copy must not follow later changes to fresh, neither to its record nor to its
    // description.
    VarkanItem copy = fresh;
    fresh.SetQuantity(5);
    fresh.SetDescription("other");
    EXPECT_EQ(copy.Raw(), record);
    EXPECT_EQ(copy.Rows(), 3U);
    EXPECT_EQ(copy.Columns(), 2U);
    EXPECT_EQ(copy.Description(), std::string("sword\xE9", 6));
}
