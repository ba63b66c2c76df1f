#pragma once

// File access for the model: whole-file reads and careful replacement of a
// file's contents. This is the only model code that talks to the system.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillet::fileio {

// What a file on disk was when it was read or written: enough to tell later
// whether someone else (the game, say) has written it since.
struct DiskFingerprint {
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0; // modification time
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint64_t hash = 0; // contentHash of the bytes
    // Modified less than two seconds before the fingerprint was taken. File
    // times are coarse (a clock tick, two seconds on some file systems), so
    // a write after it may have left the same time behind.
    bool recentlyModified = false;
    bool operator==(const DiskFingerprint&) const = default;
};

// A fast non-cryptographic 64-bit hash of `bytes`, for telling contents
// apart; not stable across builds, so never stored in a file.
std::uint64_t contentHash(std::span<const std::uint8_t> bytes);

enum class DiskChange {
    Unchanged, // the same bytes as when the fingerprint was taken
    Changed,   // other bytes, or a file that can no longer be read to tell
    Missing,   // no regular file can be found at the path any more
};

// Whether the file at `path` (links followed) still holds what `known` saw.
// A different size: Changed. Size, modification time, inode and device all
// equal: Unchanged, without reading, unless `known` is recentlyModified.
// Otherwise the bytes are read and hashed, and equal bytes are Unchanged: a
// touch, or the game writing the same bytes again (even through a new file
// renamed into place), leaves nothing to reload. A file that cannot be read
// to tell is Changed.
DiskChange diskChanged(const std::string& path, const DiskFingerprint& known);

// The whole contents of a regular file (symbolic links followed). Folders,
// devices, pipes, unreadable files and files above maxBytes give nothing.
// With `fingerprint`, it is set to what was read (the file's size and times
// from before the read, the hash of the bytes delivered).
std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         DiskFingerprint* fingerprint = nullptr);

enum class WriteStatus {
    Written,
    CannotCreate, // nothing was written; an existing file is untouched
    WriteFailed,  // the write failed and the existing file is as it was
    LeftDamaged,  // rewritten in place, cut short and not put back; its recovery copy is kept
};

// Replaces the contents of `path` with `data` so that a failure never harms
// the existing file: the bytes go to a new file in the same folder, which is
// flushed to disk, read back and compared with `data`, and only then renamed
// over the target; a mismatch removes the new file and gives WriteFailed.
// The target's permission bits are kept, and a symbolic link stays a link
// while the file it points to gets the new bytes. Only regular files are written; an existing file we
// may not write is refused.
// Where the target cannot be replaced by another file (no new file can be
// made in its folder, the rename is refused, or it has other hard links that
// must see the new bytes) it is rewritten in place, but only after a verified
// copy of its bytes is kept in the recovery folder; that copy is put back if
// the write fails or does not read back as `data`, and without it nothing is
// written.
// Temporary files that a killed writer left for the same target are removed.
// With `fingerprint`, on Written it is set to the file as written.
WriteStatus replaceFileContents(const std::string& path, std::span<const std::uint8_t> data,
                                DiskFingerprint* fingerprint = nullptr);

// The fixed-length start of the names of the temporary files made while
// `fileName` (a name without folder) is replaced. Short, so that every name
// the system accepts can be replaced; and a lock is held on each such file
// for as long as its writer lives, which tells a leftover from one in use.
std::string temporaryPrefix(const std::string& fileName);

enum class BackupStatus {
    NotNeeded,    // there is no regular file at `path` to keep
    AlreadyThere, // `<path>.bak` is a regular file: the first backup is never replaced
    Made,
    Failed,       // nothing usable could be written; no partial backup is left
    NameTooLong,  // the system takes no name as long as `<path>.bak`
    NameTaken,    // a link, folder or other non-file has the name, or it is the file itself
};

// Before a file is replaced for the first time, keeps a byte-for-byte copy of
// it beside it as `<path>.bak` (of the file a symbolic link points to, when
// `path` is one), written with the same care as replaceFileContents.
BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes);

// Where recovery copies are kept: $XDG_STATE_HOME/quillet/recovery, or
// ~/.local/state/quillet/recovery; empty when neither can be named.
std::string recoveryFolder();

struct RecoveryCopy {
    std::string file;                // where the copy lies
    std::vector<std::uint8_t> bytes; // the target's bytes before the cut-off write
    // The file has not changed since that write was cut off, and holds
    // neither these bytes nor the complete new ones: the copy is worth offering.
    bool newerAndDifferent = false;
};

// The recovery copy kept for the file at `path` (links followed, as when it
// was written), if there is one of at most maxBytes.
std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes);

// The first step of rewriting `path` in place: keeps `oldBytes` as its
// recovery copy, with a note of the `newBytes` about to be written, and reads
// the copy back. False when no trustworthy copy could be made.
bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes);

// Deletes the recovery copy kept for `path`, if any.
void discardRecoveryCopy(const std::string& path);

// Test seam, off by default: when set, called for every file this layer
// writes (temporary files, backups, recovery copies, files rewritten in
// place) with its open descriptor and the path it is meant to have, after
// the bytes are written and flushed and before they are read back, so a
// test can make a write land wrong. Pass nullptr to turn it off again.
using WriteCorrupter = std::function<void(int fd, const std::string& target)>;
void setWriteCorrupterForTesting(WriteCorrupter corrupter);

} // namespace quillet::fileio
