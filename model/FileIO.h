#pragma once

// File access for the model: whole-file reads and careful replacement of a
// file's contents. This is the only model code that talks to the system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillet::fileio {

// The whole contents of a regular file (symbolic links followed). Folders,
// devices, pipes, unreadable files and files above maxBytes give nothing.
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes);

enum class WriteStatus {
    Written,
    CannotCreate, // nothing was written; an existing file is untouched
    WriteFailed,  // a write, flush or close failed after `bytesWritten` bytes
};

struct WriteOutcome {
    WriteStatus status = WriteStatus::Written;
    std::size_t bytesWritten = 0;
};

// Replaces the contents of `path` with `data` so that a failure never harms
// the existing file: the bytes go to a new file in the same folder, which is
// flushed to disk and then renamed over the target. The target's permission
// bits are kept, and a symbolic link stays a link while the file it points
// to gets the new bytes. An existing file we may not write is refused.
// Only when no file can be created in the folder, or the target cannot be
// replaced by another, is it rewritten in place (what was written before a
// failure then stays on disk).
WriteOutcome replaceFileContents(const std::string& path, std::span<const std::uint8_t> data);

enum class BackupStatus {
    NotNeeded,    // there is no regular file at `path` to keep
    AlreadyThere, // `<path>.bak` exists: the first backup is never replaced
    Made,
    Failed,       // nothing usable could be written; no partial backup is left
};

// Before a file is replaced for the first time, keeps a byte-for-byte copy of
// it beside it as `<path>.bak` (of the file a symbolic link points to, when
// `path` is one), written with the same care as replaceFileContents.
BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes);

} // namespace quillet::fileio
