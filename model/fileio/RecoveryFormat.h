#pragma once

// The layout of a recovery copy and the judgement of a target against it:
// plain bytes, the same on every platform, so the system side of the
// recovery store is all another platform brings.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileIO.h"

namespace quillet::fileio::detail {

// One file per target, named by a hash of the target's absolute path, all
// integers little-endian:
//   8   "QLTRCV02"
//   4   N, the path's length, then N bytes of path
//   8   when the copy was made (seconds since the epoch)
//   16  size and FNV-1a hash of the bytes kept
//   16  size and FNV-1a hash of the bytes the cut-off write was putting in place
//   48  the file when the copy was made: size, modification time (seconds,
//       nanoseconds), inode, device, FNV-1a hash of its bytes
//   ... the bytes kept: the target's bytes from before that write
// The path inside tells a hash collision from the target's own copy. The
// hashes are FNV-1a because they outlive the program that wrote them.
constexpr std::string_view RecoveryMagic = "QLTRCV02";
// Copies of the first layout, which recorded nothing of the bytes kept: they
// still name their target, but can never prove themselves whole.
constexpr std::string_view FirstRecoveryMagic = "QLTRCV01";
constexpr std::size_t RecoveryPathAt = RecoveryMagic.size() + 4;
constexpr std::size_t RecoveryRecordSize = 8 + 16 + 16 + 48;

// What a copy recorded of the file it was made from.
struct FileRecord {
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint64_t hash = 0;
};

struct ParsedRecovery {
    std::string path;
    bool firstLayout = false; // only the path can be trusted to be read
    std::int64_t madeAt = 0;
    std::uint64_t keptSize = 0;
    std::uint64_t keptHash = 0;
    std::uint64_t newSize = 0;
    std::uint64_t newHash = 0;
    FileRecord file;
    std::span<const std::uint8_t> keptBytes;
};

std::string recoveryFileName(const std::string& absoluteTarget);

// The whole copy of `oldBytes` for `absoluteTarget`, made at `madeAt`.
std::vector<std::uint8_t> recoveryCopyBytes(const std::string& absoluteTarget, std::int64_t madeAt,
                                            std::span<const std::uint8_t> oldBytes,
                                            std::span<const std::uint8_t> newBytes, const FileRecord& file);

// The target path a recovery copy of either layout names, from its start.
std::optional<std::string> parseRecoveryPath(std::span<const std::uint8_t> file, bool& firstLayout);

std::optional<ParsedRecovery> parseRecovery(std::span<const std::uint8_t> file);

// Whether `now` (the file at the target, seen as `disk`) is what a cut-off
// in-place write of the recorded new bytes over the kept ones leaves.
RecoveryState judgeTarget(const ParsedRecovery& parsed, const DiskFingerprint& disk, std::span<const std::uint8_t> now);

} // namespace quillet::fileio::detail
