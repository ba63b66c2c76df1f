#pragma once

// Item files: one item record, its size in cells and its description.
//   0   27  record bytes
//   27  4   Rows     (little-endian, unsigned)
//   31  4   Columns
//   35  4   N, the description's length
//   39  N   description bytes, no terminator
// Gems set into an item are never part of the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FileIO.h"
#include "VarkanItem.h"

namespace quillet {

inline constexpr std::size_t ItemFileHeaderSize = ItemRecordSize + 3 * 4;

std::vector<std::uint8_t> itemFileBytes(const VarkanItem& item);

// Reads an item the way the editor imports one: the gem count is cleared,
// Rows and Columns are as stored (missing ones are 0), and the description
// ends at the first zero byte. A length beyond the data is cut to the data.
// Fewer than 27 bytes hold no item.
std::optional<VarkanItem> parseItemFile(std::span<const std::uint8_t> bytes);

enum class ItemFileWrite { Written, CannotCreate, WriteFailed };
// With `why`, a failure leaves its cause there (see fileio::failureText).
ItemFileWrite writeItemFile(const std::string& path, const VarkanItem& item, fileio::WriteFailure* why = nullptr);

enum class ItemFileRead { Read, CannotOpen, TooShort };
struct ItemFileReadResult {
    ItemFileRead status = ItemFileRead::CannotOpen;
    std::optional<VarkanItem> item;
    // Why there is no item, naming the file: "axe.ite is 20 bytes; an item
    // file is at least 27."
    std::string reason;
};
ItemFileReadResult readItemFile(const std::string& path);

} // namespace quillet
