#pragma once

// File access for the model: whole-file reads and careful replacement of a
// file's contents. This is the only model code that talks to the system;
// it is built in model/fileio, where the system calls stay, so another
// platform is another set of files behind these declarations (POSIX, and
// Win32 files for Windows). Paths are UTF-8 strings; on Windows they reach
// the system as UTF-16.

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

// Why a recovery folder or copy may not be used. Another user's folder or
// file, a link planted in its place, or one others can write would hand
// them the player's file, on the way out or on the way back.
enum class RecoveryTrust {
    Trusted,
    FolderNotYours,
    FolderIsLink,
    FolderNotAFolder,
    FolderOpenToOthers,
    CopyNotYours,
    CopyIsLink,
    CopyNotAFile,
    CopyOpenToOthers,
};

// What kind of thing stands at a path where a file was expected.
enum class NodeKind { File, Folder, Pipe, Device, Socket, Other };

struct Node {
    NodeKind kind = NodeKind::Other;
    std::uint64_t size = 0; // of a file
};

// What stands at `path` (links followed), or nothing, with the system's
// error number in `error` and in errno, when nothing can be seen there.
std::optional<Node> nodeAt(const std::string& path, int& error);

// Why a write did not happen, for telling the user the real cause.
struct WriteFailure {
    enum class Cause {
        None,
        System,                  // the system refused a step: `error` says why
        NotAFile,                // `node` stands at the name
        ReadBackDiffers,         // the bytes read back were not the ones written
        NoRecoveryFolder,        // neither XDG_STATE_HOME nor HOME names one
        RecoveryFolderUntrusted, // `trust` says why
        RecoveryFolderUnusable,  // it could not be made or written: `error` says why
        RecoveryNameTaken,       // another file's copy has the name this one needs
        InUse,                   // another program kept the file open past every retry
    };
    Cause cause = Cause::None;
    int error = 0; // errno of the step that failed, where there is one
    NodeKind node = NodeKind::File;
    RecoveryTrust trust = RecoveryTrust::Trusted;
    std::string folder; // the recovery folder, for its causes
};

// One line naming the cause for the user: the recovery folder's trouble,
// what stands at the name, a full disk, or the file name and the system's
// reason. Empty when nothing is known.
std::string failureText(const WriteFailure& failure, const std::string& path);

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
// On Windows nothing is rewritten in place: the new file is renamed over the
// target by handle, a target another program holds open is waited for about
// two seconds (InUse after that), and a target that cannot be replaced gives
// CannotCreate, the file untouched.
// Temporary files that a killed writer left for the same target are removed.
// With `fingerprint`, on Written it is set to the file as written.
// With `why`, a failure leaves its cause there.
WriteStatus replaceFileContents(const std::string& path, std::span<const std::uint8_t> data,
                                DiskFingerprint* fingerprint = nullptr, WriteFailure* why = nullptr);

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
// With `why`, a Failed backup leaves its cause there.
BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes, WriteFailure* why = nullptr);

// Where recovery copies are kept: $XDG_STATE_HOME/quillet/recovery, or
// ~/.local/state/quillet/recovery (on Windows %LOCALAPPDATA%\Quillet\recovery);
// empty when none can be named.
std::string recoveryFolder();

// `path` as the user would write it: a path inside $HOME starts with "~".
std::string displayPath(const std::string& path);

// The sentence telling the user what is wrong with the recovery folder or
// copy (empty for Trusted), naming the folder as displayPath does.
std::string recoveryTrustText(RecoveryTrust trust, const std::string& folder);

enum class RecoveryState {
    Offered,     // the file holds what a cut-off write of it leaves: worth offering
    Unneeded,    // the file holds the bytes kept or the complete new ones
    Damaged,     // the copy is not whole: its bytes are not the ones it recorded
    FileChanged, // the file was replaced or written by someone else since
    FileGone,    // no file is left at the path
    NotTrusted,  // the folder or the copy is another user's, a link or open to
                 // others: nothing was read from it
};

struct RecoveryCopy {
    std::string file; // where the copy lies
    RecoveryState state = RecoveryState::Damaged;
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // The target's bytes before the cut-off write; only for a whole copy.
    std::vector<std::uint8_t> bytes;
    // The file at the path as it was when the copy was judged: a document
    // made from the copy compares with this before it overwrites the file.
    std::optional<DiskFingerprint> disk;
    bool offered() const { return state == RecoveryState::Offered; }
};

// The recovery copy kept for the file at `path` (links followed, as when it
// was written), if there is one of at most maxBytes. It is offered only when
// it is whole and the file is still the one it was made from (same inode,
// written within a minute of the copy) holding neither the kept bytes nor
// the complete new ones, at a size the cut-off write could have left. The
// folder and the copy are read only when they are the user's own, private
// and not links.
std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes);

// The first step of rewriting `path` in place: keeps `oldBytes` as its
// recovery copy, with a note of the `newBytes` about to be written and of
// the file as it is now, and reads the copy back. False when no trustworthy
// copy could be made.
bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes);

// Deletes the recovery copy kept for `path`, if any.
void discardRecoveryCopy(const std::string& path);

// Test seam, off by default: when set, called for every file this layer
// writes (temporary files, backups, recovery copies, files rewritten in
// place) with its open descriptor (on Windows a C runtime descriptor over
// the file's handle) and the path it is meant to have, after
// the bytes are written and flushed and before they are read back, so a
// test can make a write land wrong. Pass nullptr to turn it off again.
using WriteCorrupter = std::function<void(int fd, const std::string& target)>;
void setWriteCorrupterForTesting(WriteCorrupter corrupter);

} // namespace quillet::fileio
