#pragma once

// A file's fingerprint from what Windows says of an open handle.

#include <cstdint>

#include <windows.h>

#include "FileIO.h"

namespace quillet::fileio::detail {

// The fingerprint of the file open as `h`, whose bytes hash to `hash`: the
// file index stands for the inode, the volume's serial number for the device.
bool fingerprintOf(HANDLE h, std::uint64_t hash, DiskFingerprint& into);

} // namespace quillet::fileio::detail
