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
#include "fileio/Posix.h"
#include "fileio/RecoveryFormat.h"

namespace quillet::fileio::detail {

// The file layer's folders under $XDG_STATE_HOME/quillet (or
// ~/.local/state/quillet): "recovery", "autosave"; empty when none can be named.
std::string stateFolder(const std::string& leaf);

// Whether a folder of the store, or a file in it, is the user's own, a
// plain folder or file, and closed to others.
RecoveryTrust folderTrust(const struct stat& st);
RecoveryTrust copyTrust(const struct stat& st);

// The folder, opened without following a link and only when it is the
// user's own and closed to others; `trust` says why not otherwise. Files are
// then opened relative to it, so the folder judged is the folder read,
// whatever is renamed meanwhile.
int openRecoveryFolder(const std::string& folder, RecoveryTrust& trust);

// Makes the folder (0700) if need be; false, with the reason in `trust` or
// in errno, when it cannot be used.
bool makePrivateFolder(const fs::path& folder, RecoveryTrust& trust);

FileRecord recordOf(const struct stat& st, std::uint64_t hash);

// Writes and verifies the recovery copy of `absoluteTarget`, whose file is
// `file` now; gives its path, or nothing when no trustworthy copy could be
// made (and none is left), with the reason in `why`.
std::optional<std::filesystem::path> writeRecoveryCopy(const std::string& absoluteTarget,
                                                       std::span<const std::uint8_t> oldBytes,
                                                       std::span<const std::uint8_t> newBytes, const FileRecord& file,
                                                       WriteFailure* why);

} // namespace quillet::fileio::detail
