#pragma once

// Test support: what a file is on disk, and setting its modification time,
// the same way on every platform the model's tests run on.

#include <cstdint>
#include <string>

namespace quillet::testing {

// What the system says of the file at `path`, asked without the file layer.
struct FileStat {
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0; // the file index on Windows
    std::uint64_t device = 0; // the volume's serial number on Windows
};

// Throws when the file cannot be looked at.
FileStat statOf(const std::string& path);

// Sets the modification time to `seconds` after the epoch and `nanoseconds`
// more, to the precision this platform's file times keep (whole seconds on
// Windows, where the standard library goes through utime).
void setModifiedTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds);

// The time now, as seconds and nanoseconds after the epoch.
struct TimePoint {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};
TimePoint timeNow();

} // namespace quillet::testing
