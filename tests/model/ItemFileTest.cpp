/*
 * Checks the item-file format in both directions. itemFileBytes and writeItemFile put the item's
 * raw record at the front, then write rows, columns and description length as 32-bit fields at
 * offsets 27, 31 and 35, then the description bytes. parseItemFile and readItemFile turn such
 * bytes back into a VarkanItem, clear its gem count and end the description at its first zero
 * byte. Short or inconsistent inputs are tested for whether an item still results, and failed
 * reads and writes for their status and a reason that names the file.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bits.h"
#include "ItemFile.h"
#include "SaveFileAdmission.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using quillet::testing::TempDir;
using quillet::testing::readBytes;
using quillet::testing::writeBytes;

namespace {

// Every byte is set nonzero in a pattern of 1, 0x12, 0x23 and so on, repeating every 15 bytes, so
// a field that the reader or writer clears or shifts stands out. The gem count is then set to 2 so
// that clearing it on read can be seen.
ItemRecord gemmedRecord()
{
    ItemRecord r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>(0x11 * (i % 15) + 1);
    bits::setBits(r, itembits::GemCount, itembits::GemCountWidth, 2);
    return r;
}

// Builds item-file bytes by hand, independently of itemFileBytes: the record is copied, resized to
// ItemFileHeaderSize and given the three header fields. The length is stored as given, so it can
// disagree with text.size() on purpose.
std::vector<std::uint8_t> itemFile(const ItemRecord& record, std::uint32_t rows, std::uint32_t columns,
                                   std::uint32_t length, const std::vector<std::uint8_t>& text)
{
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    bytes.resize(ItemFileHeaderSize);
    bits::setU32(bytes, 27, rows);
    bits::setU32(bytes, 31, columns);
    bits::setU32(bytes, 35, length);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

} // namespace

TEST(ItemFile, WritesRecordAsHeldSizeAndDescription)
{
    VarkanItem item(gemmedRecord());
    item.SetRows(3);
    item.SetColumns(2);
    const auto empty = itemFileBytes(item);
    // An empty description gives only the header, 39 bytes, which end with the length field at
    // offsets 35 to 38.
    ASSERT_EQ(empty.size(), 39U);
    EXPECT_TRUE(std::equal(item.Raw().begin(), item.Raw().end(), empty.begin())) << "gem count and position kept";
    EXPECT_EQ(bits::getU32(empty, 27), 3U);
    EXPECT_EQ(bits::getU32(empty, 31), 2U);
    EXPECT_EQ(std::vector<std::uint8_t>(empty.end() - 4, empty.end()), std::vector<std::uint8_t>(4, 0));

    // The description is written byte for byte: the final 0xB0, outside ASCII, comes back
    // unchanged, and the size grows to 39 + 4 = 43.
    item.SetDescription(std::string("Axe\xB0", 4));
    const auto described = itemFileBytes(item);
    ASSERT_EQ(described.size(), 43U);
    EXPECT_EQ(bits::getU32(described, 35), 4U);
    EXPECT_EQ(described.back(), 0xB0);
}

TEST(ItemFile, ReadingClearsGemsAndCutsTheDescriptionAtItsFirstZero)
{
    const ItemRecord record = gemmedRecord();
    // The stored length is 5, but a zero byte sits at index 2, so only "ab" is kept.
    const auto item = parseItemFile(itemFile(record, 4, 2, 5, {'a', 'b', 0, 'c', 'd'}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetGemCount(), 0U);
    EXPECT_EQ(item->Description(), "ab");
    EXPECT_EQ(item->Rows(), 4U) << "as stored; the editor replaces it from the base-type table";
    EXPECT_EQ(item->Columns(), 2U);
    ItemRecord expected = record;
    bits::setBits(expected, itembits::GemCount, itembits::GemCountWidth, 0);
    EXPECT_EQ(item->Raw(), expected) << "only the gem count changes";
}

TEST(ItemFile, OddLengthsAreReadSafely)
{
    const ItemRecord record = gemmedRecord();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool hasItem;
        std::string description;
    } cases[] = {
        {"emptyDescription", itemFile(record, 1, 1, 0, {}), true, ""},
        {"lengthBeyondTheData", itemFile(record, 1, 1, 0xFFFFFFFF, {'x', 'y', 'z'}), true, "xyz"},
        {"lengthPartlyBeyond", itemFile(record, 1, 1, 10, {'h', 'i'}), true, "hi"},
        {"noTerminatorNeeded", itemFile(record, 1, 1, 3, {'a', 'b', 'c', 'd'}), true, "abc"},
        {"recordOnly", std::vector<std::uint8_t>(record.begin(), record.end()), true, ""},
        {"lengthCutOff", std::vector<std::uint8_t>(38, 7), true, ""},
        {"tooShort", std::vector<std::uint8_t>(26, 7), false, ""},
        {"nothing", {}, false, ""},
    };
    // The declared length is bounded by the bytes present: 0xFFFFFFFF over three bytes reads
    // "xyz", and 10 over two reads "hi". A length of 3 over four bytes stops at "abc". Inputs of
    // 26 bytes or fewer give no item. The bare record, and 38 bytes that end inside the length
    // field, still give an item with an empty description.
    for (const auto& c : cases) {
        const auto item = parseItemFile(c.bytes);
        EXPECT_EQ(item.has_value(), c.hasItem) << c.name;
        if (item) {
            EXPECT_EQ(item->Description(), c.description) << c.name;
        }
    }
}

TEST(ItemFile, FilesOnDisk)
{
    TempDir dir;
    VarkanItem item(gemmedRecord());
    item.SetRows(2);
    item.SetColumns(1);
    item.SetDescription("Grandfather's axe");
    // The file on disk must hold exactly the bytes that itemFileBytes gives for the same item.
    ASSERT_EQ(writeItemFile(dir.file("axe.ite"), item), ItemFileWrite::Written);
    EXPECT_EQ(readBytes(dir.file("axe.ite")), itemFileBytes(item));

    // Reading from disk follows the same rules as parseItemFile, so the gem count of 2 from
    // gemmedRecord comes back as 0, and success leaves the reason empty.
    const ItemFileReadResult read = readItemFile(dir.file("axe.ite"));
    ASSERT_EQ(read.status, ItemFileRead::Read);
    EXPECT_EQ(read.item->Description(), "Grandfather's axe");
    EXPECT_EQ(read.item->GetGemCount(), 0U);

    EXPECT_EQ(read.reason, "");

    // What gives no item says why, naming the file.
    writeBytes(dir.file("short.ite"), std::vector<std::uint8_t>(10, 1));
    std::filesystem::create_directory(dir.file("saves"));
    const struct {
        std::string path;
        ItemFileRead status;
        std::string reason;
    } refused[] = {
        {dir.file("short.ite"), ItemFileRead::TooShort, "short.ite is 10 bytes; an item file is at least 27."},
        {dir.file("none.ite"), ItemFileRead::CannotOpen, "none.ite: No such file or directory."},
        {dir.file("saves"), ItemFileRead::CannotOpen, "saves is a folder, not an item file."},
    };
    // Each refusal gives no item and a reason that names only the file's last path component. The
    // reasons are a size below 27, the system's open error, and a folder in place of a file.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const ItemFileReadResult result = readItemFile(c.path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.item);
        EXPECT_EQ(result.reason, c.reason);
    }

    // A path whose parent folders do not exist and a path that is itself a folder both report
    // CannotCreate.
    EXPECT_EQ(writeItemFile(dir.file("no/such/folder/axe.ite"), item), ItemFileWrite::CannotCreate);
    std::filesystem::create_directory(dir.file("folder.ite"));
    EXPECT_EQ(writeItemFile(dir.file("folder.ite"), item), ItemFileWrite::CannotCreate);
}

namespace quillet {
namespace {

TEST(ItemFileName, IsToldByItsSuffixInAnyCase)
{
    // A name counts when its final suffix is .ite or .item in any letter case, and a folder part
    // such as dir.vks is ignored. A bare "ite", a further suffix after .ite, and .items are
    // rejected.
    for (const char* name : {"ring.ite", "RING.ITE", "old.Item", "dir.vks/ring.ite"})
        EXPECT_TRUE(isItemFileName(name)) << name;
    for (const char* name : {"hero.vks", "ite", "ring.ite.vks", "ring.items", ""})
        EXPECT_FALSE(isItemFileName(name)) << name;
}

} // namespace
} // namespace quillet
