#pragma once

// The atomic write every file of the Windows layer goes through: the
// player's files, their first backups and the recovery copies.

#include <cstdint>
#include <filesystem>
#include <span>

#include "FileIO.h"
#include "fileio/Replacement.h"

namespace quillet::fileio::detail {

// Writes `data` to a new file beside `target`, flushed and read back, and
// renames it over the target by handle. A target another program holds open
// is waited for about two seconds, then left as it was (InUse).
AtomicResult writeAndRename(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                            DiskFingerprint* fingerprint = nullptr, WriteFailure* why = nullptr);

// The corrupting test seam, run on the open file at `handle` meant for `target`.
void corruptForTesting(void* handle, const std::filesystem::path& target);

} // namespace quillet::fileio::detail
