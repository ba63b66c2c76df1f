#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ByteDelta.h"

using namespace quillet;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that do not repeat within 251, so a change has one place it can be.
Bytes pattern(std::size_t size, int seed = 0)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) % 251);
    return bytes;
}

Bytes changed(Bytes bytes, std::initializer_list<std::size_t> at)
{
    for (std::size_t i : at)
        bytes[i] ^= 0xFF;
    return bytes;
}

Bytes inserted(Bytes bytes, std::size_t at, const Bytes& more)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
    return bytes;
}

Bytes erased(Bytes bytes, std::size_t at, std::size_t count)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
    return bytes;
}

struct DeltaCase {
    std::string name;
    Bytes before;
    Bytes after;
    std::size_t ranges;
    std::size_t keptBytes;
};

class ByteDeltaTable : public testing::TestWithParam<DeltaCase> {};

} // namespace

// Each side comes back exactly from the other, and only the differing bytes
// are kept.
TEST_P(ByteDeltaTable, RoundTripsExactlyKeepingOnlyWhatDiffers)
{
    const DeltaCase& c = GetParam();
    const ByteDelta delta = ByteDelta::between(c.before, c.after);
    EXPECT_EQ(delta.after(c.before), c.after);
    EXPECT_EQ(delta.before(c.after), c.before);
    EXPECT_EQ(delta.rangeCount(), c.ranges);
    EXPECT_EQ(delta.keptBytes(), c.keptBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteDeltaTable,
    testing::Values(
        DeltaCase{"empty", {}, {}, 0, 0},
        DeltaCase{"fromEmpty", {}, pattern(5), 1, 5},
        DeltaCase{"toEmpty", pattern(5), {}, 1, 5},
        DeltaCase{"same", pattern(1000), pattern(1000), 0, 0},
        DeltaCase{"oneByte", pattern(1000), changed(pattern(1000), {500}), 1, 2},
        DeltaCase{"firstAndLastByte", pattern(1000), changed(pattern(1000), {0, 999}), 2, 4},
        DeltaCase{"disjointRanges", pattern(1000), changed(pattern(1000), {100, 101, 102, 700}), 2, 8},
        // Close changes go together with the few equal bytes between them.
        DeltaCase{"nearbyBytes", pattern(1000), changed(pattern(1000), {100, 104}), 1, 10},
        DeltaCase{"grow", pattern(1000), inserted(pattern(1000), 600, pattern(30, 7)), 1, 30},
        DeltaCase{"growAtStart", pattern(1000), inserted(pattern(1000), 0, pattern(30, 7)), 1, 30},
        DeltaCase{"growAtEnd", pattern(1000), inserted(pattern(1000), 1000, pattern(30, 7)), 1, 30},
        DeltaCase{"shrink", pattern(1000), erased(pattern(1000), 400, 30), 1, 30},
        DeltaCase{"wholeChange", pattern(100), pattern(100, 50), 1, 200},
        // An item added: its count near the start changes, the item goes in
        // further on, and a byte after it changes too.
        DeltaCase{"countInsertAndChangeAfter", pattern(5000),
                  changed(inserted(changed(pattern(5000), {10}), 3000, pattern(40, 9)), {4500}), 3, 2 + 40 + 2},
        DeltaCase{"countAndRemoval", pattern(5000), erased(changed(pattern(5000), {10}), 2000, 40), 2, 2 + 40}),
    [](const testing::TestParamInfo<DeltaCase>& info) { return info.param.name; });

// Many random edits of many kinds at once: whatever the difference keeps,
// both sides come back exactly.
TEST(ByteDelta, RandomEditsRoundTripExactly)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 300; ++round) {
        Bytes before(random() % 3000);
        for (auto& b : before)
            b = static_cast<std::uint8_t>(random() % 4); // few values: many chance matches
        Bytes after = before;
        const int edits = static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = after.empty() ? 0 : random() % after.size();
            switch (random() % 3) {
            case 0:
                if (!after.empty())
                    after[at] = static_cast<std::uint8_t>(random() % 4);
                break;
            case 1:
                after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), random() % 50,
                             static_cast<std::uint8_t>(random() % 4));
                break;
            default:
                after.erase(after.begin() + static_cast<std::ptrdiff_t>(at),
                            after.begin() + static_cast<std::ptrdiff_t>(std::min(after.size(), at + random() % 50)));
            }
        }
        const ByteDelta delta = ByteDelta::between(before, after);
        ASSERT_EQ(delta.after(before), after) << "round " << round;
        ASSERT_EQ(delta.before(after), before) << "round " << round;
        ASSERT_LE(delta.keptBytes(), before.size() + after.size()) << "round " << round;
    }
}

// An item pasted or removed anywhere, with the count in front of it changed
// too, at every offset within a word: only the run and the changed bytes
// are kept, however the comparison steps over the equal bytes.
TEST(ByteDelta, OneRunAndChangesInPlaceKeepOnlyThemAtAnyOffset)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Bytes before(600 + random() % 3000);
        for (auto& b : before)
            b = static_cast<std::uint8_t>(random());
        const std::size_t count = 1 + random() % 40;
        const std::size_t at = 60 + random() % (before.size() - 100); // apart from the count
        Bytes run(count);
        for (auto& b : run)
            b = static_cast<std::uint8_t>(random());
        const std::size_t changedAt = random() % 10;
        Bytes after = changed(inserted(before, at, run), {changedAt});
        // Chance matches at the edges of the run can only make it smaller.
        const std::size_t most = count + 2;
        for (const auto& [from, to] : {std::pair{before, after}, std::pair{after, before}}) {
            const ByteDelta delta = ByteDelta::between(from, to);
            ASSERT_EQ(delta.after(from), to) << "round " << round;
            ASSERT_LE(delta.keptBytes(), most) << "round " << round << " at " << at << " count " << count;
        }
    }
}
