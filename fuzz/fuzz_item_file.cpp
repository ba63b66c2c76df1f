// Reads any bytes as an item file. Beyond "no crash": the description is
// never longer than the bytes after the header or the length N the file
// states, it is exactly those bytes up to the first zero, the record is the
// file's first 27 bytes with only the gem count cleared, and what was read
// writes out and reads back as the same item.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "Bits.h"
#include "ItemFile.h"

using namespace quillet;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "item file: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const auto item = parseItemFile(input);
    if (size < ItemRecordSize) {
        if (item)
            fail("an item from fewer than 27 bytes");
        return 0;
    }
    if (!item)
        fail("no item from a whole record");

    const std::string& description = item->Description();
    const std::size_t held = size > ItemFileHeaderSize ? size - ItemFileHeaderSize : 0;
    const std::size_t stated = size >= ItemFileHeaderSize ? bits::getU32(input, ItemFileHeaderSize - 4) : 0;
    if (description.size() > held)
        fail("description longer than the file holds");
    if (description.size() > stated)
        fail("description longer than the stated length");
    const auto text = input.subspan(std::min(size, ItemFileHeaderSize), std::min(held, stated));
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    if (!std::equal(text.begin(), end, description.begin(), description.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        fail("description is not the file's bytes up to the first zero");

    ItemRecord expected{};
    std::copy_n(input.begin(), ItemRecordSize, expected.begin());
    bits::setBits(expected, itembits::GemCount, itembits::GemCountWidth, 0);
    if (item->Raw() != expected)
        fail("record changed beyond the gem count");

    const auto again = parseItemFile(itemFileBytes(*item));
    if (!again || !(*again == *item))
        fail("written item does not read back the same");
    return 0;
}
