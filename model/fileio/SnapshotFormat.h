#pragma once

// The layout of a background snapshot of a character's unsaved edits, and
// the judgements made of one when it is found again: plain bytes and plain
// functions, the same on every platform.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::fileio::detail {

// One file per open character, all integers little-endian:
//   6   "QLTSNP"
//   2   format version
//   4   N, the save file's path length, then N bytes of path (none for a
//       character never saved)
//   1   1 when the edits started from a file, else 0
//   32  that file: size, modification time (seconds, nanoseconds), FNV-1a
//       hash of its bytes; all zero when there is none
//   8   when the snapshot was taken (seconds since the epoch)
//   8   the process id of the editor that took it
//   4   M, the character's length, then M bytes of character
//   8   FNV-1a hash of every byte before it
// The hashes are FNV-1a because they outlive the program that wrote them.
constexpr std::string_view SnapshotMagic = "QLTSNP";
constexpr std::uint16_t SnapshotVersion = 1;
constexpr std::size_t SnapshotVersionAt = SnapshotMagic.size();
constexpr std::size_t SnapshotPathLengthAt = SnapshotVersionAt + 2;
constexpr std::size_t SnapshotPathAt = SnapshotPathLengthAt + 4;
// What follows the path up to the character's bytes.
constexpr std::size_t SnapshotBaseFlagSize = 1;
constexpr std::size_t SnapshotBaseSize = 32;
constexpr std::size_t SnapshotTakenAtSize = 8;
constexpr std::size_t SnapshotProcessSize = 8;
constexpr std::size_t SnapshotCharacterLengthSize = 4;
constexpr std::size_t SnapshotHashSize = 8;
constexpr std::size_t SnapshotRecordSize = SnapshotBaseFlagSize + SnapshotBaseSize + SnapshotTakenAtSize
                                           + SnapshotProcessSize + SnapshotCharacterLengthSize;
// Snapshots older than this are removed instead of offered.
constexpr std::int64_t SnapshotMaxAgeSeconds = 30 * 24 * 60 * 60;

// The file a character's edits started from, as it was read.
struct BaseFile {
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t hash = 0; // FNV-1a of its bytes
    bool operator==(const BaseFile&) const = default;
};

struct Snapshot {
    std::string path; // empty for a character never saved
    std::optional<BaseFile> base;
    std::int64_t takenAt = 0;
    std::uint64_t processId = 0;
    std::vector<std::uint8_t> character;
    bool operator==(const Snapshot&) const = default;
};

// The identity of `bytes` read from a file with that modification time.
BaseFile baseFileOf(std::span<const std::uint8_t> bytes, std::int64_t modifiedSeconds,
                    std::int64_t modifiedNanoseconds);

std::vector<std::uint8_t> snapshotBytes(const Snapshot& snapshot);

// Anything but a whole snapshot of this version, holding a character no
// larger than a save file can be, gives nullopt.
std::optional<Snapshot> parseSnapshot(std::span<const std::uint8_t> file);

// The name in the store of the snapshot the editor `processId` keeps of the
// character saved at `absolutePath`; two editors with the same file open
// keep one each.
std::string snapshotFileName(const std::string& absolutePath, std::uint64_t processId);
// The same for a character never saved, the editor's `sequence`-th.
std::string unsavedSnapshotFileName(std::uint64_t processId, std::uint64_t sequence);

// The editor whose snapshot `name` is (an id from SnapshotClaim), or
// nullopt for a name that is not a snapshot's.
std::optional<std::uint64_t> snapshotOwner(std::string_view name);
// The same for the name of a claim file.
std::optional<std::uint64_t> claimOwner(std::string_view name);

// Older than SnapshotMaxAgeSeconds at `now`; one from a clock set back
// since is kept.
bool snapshotExpired(std::int64_t takenAt, std::int64_t now);

enum class BaseState {
    Same,    // the file the edits started from, or none was and none is
    Changed, // another file, or a new one, now has the name
    Gone,    // the file the edits started from is no longer there
};

// Judges the file at the snapshot's path now (nullopt when there is none)
// against the one the edits started from. The same bytes with a new time are
// the same file: a copy or a sync touched it, nobody saved over the edits.
BaseState judgeBase(const std::optional<BaseFile>& recorded, const std::optional<BaseFile>& now);

} // namespace quillet::fileio::detail
