/*
 * Converts between an item and the item-file layout described in ItemFile.h, and reads and writes
 * such files on disk. parseItemFile reads the bytes leniently: a file that holds the whole record
 * yields an item, even when the numbers or the description after it are cut short. readItemFile
 * checks the path and the size before it reads, and turns each failure into a status and a
 * sentence; writeItemFile folds the four outcomes of fileio::replaceFileContents into three.
 */
#include "ItemFile.h"

#include <algorithm>
#include <cerrno>

#include "Bits.h"
#include "FileIO.h"
#include "FileReasons.h"

namespace quillet {

namespace {
// The three numbers follow the record directly: Rows at 27, Columns at 31 and the length at 35;
// the description starts at ItemFileHeaderSize, 39.
constexpr std::size_t RowsOffset = ItemRecordSize;
constexpr std::size_t ColumnsOffset = RowsOffset + 4;
constexpr std::size_t LengthOffset = ColumnsOffset + 4;

// An item file never needs more than the record, three numbers and a
// description; this keeps a wrong pick (a film, a disk image) out of memory.
constexpr std::size_t MaxItemFileSize = 16 * 1024 * 1024;

// Reads a number only when all four of its bytes are present, and 0 otherwise. A 33-byte file
// gives Rows from bytes 27..30 but Columns 0, since 31 + 4 > 33.
std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset + 4 <= bytes.size() ? bits::getU32(bytes, offset) : 0;
}
} // namespace

std::vector<std::uint8_t> itemFileBytes(const VarkanItem& item)
{
    const std::string& description = item.Description();
    std::vector<std::uint8_t> bytes(ItemFileHeaderSize + description.size());
    std::copy(item.Raw().begin(), item.Raw().end(), bytes.begin());
    bits::setU32(bytes, RowsOffset, item.Rows());
    bits::setU32(bytes, ColumnsOffset, item.Columns());
    bits::setU32(bytes, LengthOffset, static_cast<std::uint32_t>(description.size()));
    std::copy(description.begin(), description.end(), bytes.begin() + ItemFileHeaderSize);
    return bytes;
}

std::optional<VarkanItem> parseItemFile(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < ItemRecordSize)
        return std::nullopt;
    ItemRecord record{};
    std::copy_n(bytes.begin(), ItemRecordSize, record.begin());
    // Gems never travel with an item file.
    bits::setBits(record, itembits::GemCount, itembits::GemCountWidth, 0);

    VarkanItem item(record);
    item.SetRows(u32At(bytes, RowsOffset));
    item.SetColumns(u32At(bytes, ColumnsOffset));
    // Without the whole header there is no stored length to go by, so no description is set.
    if (bytes.size() >= ItemFileHeaderSize) {
        const std::size_t available = bytes.size() - ItemFileHeaderSize;
        // A stored length of 1000 with 12 bytes after the header reads those 12 bytes; a zero byte
        // among them ends the text earlier.
        const std::size_t length = std::min<std::size_t>(u32At(bytes, LengthOffset), available);
        const auto text = bytes.subspan(ItemFileHeaderSize, length);
        const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
        item.SetDescription(std::string(text.begin(), end));
    }
    return item;
}

ItemFileWrite writeItemFile(const std::string& path, const VarkanItem& item, fileio::WriteFailure* why)
{
    switch (fileio::replaceFileContents(path, itemFileBytes(item), nullptr, why)) {
    case fileio::WriteStatus::Written:
        return ItemFileWrite::Written;
    case fileio::WriteStatus::CannotCreate:
        return ItemFileWrite::CannotCreate;
    case fileio::WriteStatus::WriteFailed:
    // A file left damaged is reported to callers as a failed write.
    case fileio::WriteStatus::LeftDamaged:
        return ItemFileWrite::WriteFailed;
    }
    return ItemFileWrite::WriteFailed;
}

ItemFileReadResult readItemFile(const std::string& path)
{
    constexpr const char* ItemFile = "an item file";
    unsigned long long size = 0;
    if (std::string why = reasons::notARegularFile(path, ItemFile, &size); !why.empty())
        return {ItemFileRead::CannotOpen, std::nullopt, std::move(why)};
    // Refused on its size alone, so an oversized file is never loaded.
    if (size > MaxItemFileSize)
        return {ItemFileRead::CannotOpen, std::nullopt, reasons::tooLarge(path, size, ItemFile, MaxItemFileSize)};
    // Cleared so that a failed read that sets no error code reports EIO rather than a stale code.
    errno = 0;
    const auto bytes = fileio::readRegularFile(path, MaxItemFileSize);
    if (!bytes)
        return {ItemFileRead::CannotOpen, std::nullopt, reasons::systemError(path, errno != 0 ? errno : EIO)};
    auto item = parseItemFile(*bytes);
    // parseItemFile fails only when there are fewer bytes than the record, hence TooShort.
    if (!item)
        return {ItemFileRead::TooShort, std::nullopt, reasons::tooShort(path, bytes->size(), ItemFile, ItemRecordSize)};
    return {ItemFileRead::Read, std::move(item), {}};
}

} // namespace quillet
