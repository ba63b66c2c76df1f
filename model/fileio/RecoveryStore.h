#pragma once

// What the replacement of a file needs from the recovery store: a verified
// copy of the bytes about to be overwritten in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <sys/stat.h>

#include "FileIO.h"
#include "fileio/RecoveryFormat.h"

namespace quillet::fileio::detail {

FileRecord recordOf(const struct stat& st, std::uint64_t hash);

// Writes and verifies the recovery copy of `absoluteTarget`, whose file is
// `file` now; gives its path, or nothing when no trustworthy copy could be
// made (and none is left), with the reason in `why`.
std::optional<std::filesystem::path> writeRecoveryCopy(const std::string& absoluteTarget,
                                                       std::span<const std::uint8_t> oldBytes,
                                                       std::span<const std::uint8_t> newBytes, const FileRecord& file,
                                                       WriteFailure* why);

} // namespace quillet::fileio::detail
