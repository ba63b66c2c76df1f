#pragma once

// The atomic write that every file of the layer goes through, for the
// recovery store's copies as much as for the player's files.

#include <cstdint>
#include <filesystem>
#include <span>

#include <sys/stat.h>

#include "FileIO.h"
#include "fileio/Replacement.h"

namespace quillet::fileio::detail {

// Writes `data` to a new file beside `target` and renames it over the target
// (never InUse here).
// `existing` (when given) lends its permission bits and owner; a new file is
// made with `mode` less the umask. `fingerprint`, when given, is set on
// Written; `why`, when given, gets the cause of a failure.
AtomicResult writeAndRename(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                            const struct stat* existing, mode_t mode = 0666, DiskFingerprint* fingerprint = nullptr,
                            WriteFailure* why = nullptr);

} // namespace quillet::fileio::detail
