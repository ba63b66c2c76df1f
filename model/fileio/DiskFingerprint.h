#pragma once

// How the file layer takes a file's fingerprint from what the system says of it.

#include <cstdint>

#include <sys/stat.h>

#include "FileIO.h"

namespace quillet::fileio::detail {

// The fingerprint of the file `st` describes, whose bytes hash to `hash`.
DiskFingerprint fingerprintOf(const struct stat& st, std::uint64_t hash);

} // namespace quillet::fileio::detail
