#include "fileio/AtomicReplace.h"

#include <cerrno>
#include <random>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fileio/ContentHash.h"
#include "fileio/DiskFingerprint.h"
#include "fileio/Posix.h"
#include "fileio/RecoveryStore.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// Whether the bytes just written and flushed to fd read back as `data`: a
// write the system reported as done can still have landed wrong.
bool landedAsMeant(int fd, const fs::path& target, std::span<const std::uint8_t> data)
{
    if (const WriteCorrupter& corrupter = writeCorrupter())
        corrupter(fd, target.string());
    return holds(fd, data);
}

// Removes temporary files named with `prefix` whose writer is gone: a live
// writer holds a lock on its file until the file has its final name.
void removeLeftovers(const fs::path& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        FileDescriptor fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its writer is still at work
        // Unlinked only while we hold the lock, and only if the name still
        // means the file we locked: a writer that got there first has renamed it.
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new, locked, empty file in `folder` named `prefix` plus six random
// characters. The lock lives on the open file, so a dup of the descriptor
// keeps it after the writing descriptor is closed.
int createTemporary(const fs::path& folder, const std::string& prefix, mode_t mode, fs::path& tempPath)
{
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i)
            name += Letters[random() % Letters.size()];
        tempPath = folder / name;
        const int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Someone clearing leftovers may lock or remove the file before we
        // lock it; a file that is not still ours under its name is given up.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(tempPath.c_str(), &named) == 0 && sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

namespace detail {

AtomicResult writeAndRename(const fs::path& target, std::span<const std::uint8_t> data, const struct stat* existing,
                            mode_t mode, DiskFingerprint* fingerprint, WriteFailure* why)
{
    const fs::path folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target.filename().string());
    removeLeftovers(folder, prefix);

    fs::path tempPath;
    FileDescriptor fd(createTemporary(folder, prefix, existing != nullptr ? 0600 : mode, tempPath));
    if (!fd.valid()) {
        noteSystemFailure(why);
        return AtomicResult::NoTemporary;
    }
    FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    auto discard = [&](AtomicResult result) {
        ::unlink(tempPath.c_str());
        return result;
    };
    if (!lock.valid()) {
        noteSystemFailure(why);
        return discard(AtomicResult::WriteFailed);
    }

    if (existing != nullptr) {
        // Best effort: an owner change needs privileges, and the data matter more.
        ::fchmod(fd.get(), existing->st_mode & 07777);
        if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
            // Owner kept as ours; permission bits were still copied.
        }
    }

    std::size_t written = 0;
    struct stat landed {};
    if (!writeAll(fd.get(), data, written) || ::fsync(fd.get()) != 0) {
        noteSystemFailure(why);
        return discard(AtomicResult::WriteFailed);
    }
    if (!landedAsMeant(fd.get(), target, data)) {
        noteFailure(why, WriteFailure::Cause::ReadBackDiffers, 0);
        return discard(AtomicResult::WriteFailed);
    }
    if (::fstat(fd.get(), &landed) != 0 || !fd.closeNow()) {
        noteSystemFailure(why);
        return discard(AtomicResult::WriteFailed);
    }
    // The lock is still held through `lock` while the file takes its name.
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        noteSystemFailure(why);
        return discard(AtomicResult::RenameRefused);
    }
    syncFolder(folder);
    // A rename keeps the file's inode and modification time.
    if (fingerprint != nullptr)
        *fingerprint = fingerprintOf(landed, contentHash(data));
    return AtomicResult::Written;
}

} // namespace detail

namespace {

// Puts `old` back into the file behind fd, rewriting only the blocks that
// differ: those past what the failed write reached are still the old ones,
// and may lie where the failure forbids writing.
bool putBack(int fd, std::span<const std::uint8_t> old)
{
    struct stat st {};
    std::vector<std::uint8_t> now;
    if (::fstat(fd, &st) != 0 || !readAllAt(fd, static_cast<std::size_t>(st.st_size), now))
        return false;
    constexpr std::size_t Block = 4096;
    for (std::size_t at = 0; at < old.size(); at += Block) {
        const std::size_t length = std::min(Block, old.size() - at);
        const auto want = old.subspan(at, length);
        if (at + length <= now.size() && std::equal(want.begin(), want.end(), now.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::pwrite(fd, want.data() + done, length - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
    }
    if (now.size() != old.size() && ::ftruncate(fd, static_cast<off_t>(old.size())) != 0)
        return false;
    return ::fsync(fd) == 0 && holds(fd, old);
}

// The last resort for a file that cannot be replaced: rewritten in place,
// with a verified copy of its bytes kept elsewhere until the new ones are
// verified in turn.
WriteStatus writeInPlaceGuarded(const fs::path& target, std::span<const std::uint8_t> data, DiskFingerprint* fingerprint,
                                WriteFailure* why)
{
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        noteSystemFailure(why);
        return WriteStatus::CannotCreate;
    }
    if (!S_ISREG(st.st_mode)) {
        noteFailure(why, WriteFailure::Cause::NotAFile, 0);
        if (why != nullptr)
            why->node = nodeKindOf(st.st_mode);
        return WriteStatus::CannotCreate;
    }
    std::vector<std::uint8_t> old;
    try {
        if (!readAllAt(fd.get(), static_cast<std::size_t>(st.st_size), old) || old.size() != static_cast<std::size_t>(st.st_size)) {
            noteSystemFailure(why);
            return WriteStatus::CannotCreate;
        }
    } catch (const std::bad_alloc&) {
        noteFailure(why, WriteFailure::Cause::System, ENOMEM);
        return WriteStatus::CannotCreate;
    }
    const auto recovery = writeRecoveryCopy(absolutePath(target).string(), old, data, recordOf(st, fnv1a64(old)), why);
    if (!recovery)
        return WriteStatus::CannotCreate;

    std::size_t written = 0;
    bool ok = writeAll(fd.get(), data, written)
              && (data.size() >= old.size() || ::ftruncate(fd.get(), static_cast<off_t>(data.size())) == 0)
              && ::fsync(fd.get()) == 0;
    if (!ok)
        noteSystemFailure(why);
    else if (!(ok = landedAsMeant(fd.get(), target, data)))
        noteFailure(why, WriteFailure::Cause::ReadBackDiffers, 0);
    struct stat landed {};
    if (ok && fingerprint != nullptr && ::fstat(fd.get(), &landed) == 0)
        *fingerprint = fingerprintOf(landed, contentHash(data));
    if (ok || putBack(fd.get(), old)) {
        ::unlink(recovery->c_str());
        return ok ? WriteStatus::Written : WriteStatus::WriteFailed;
    }
    return WriteStatus::LeftDamaged;
}

} // namespace

WriteStatus replaceFileContents(const std::string& path, std::span<const std::uint8_t> data,
                                DiskFingerprint* fingerprint, WriteFailure* why)
{
    if (path.empty())
        return WriteStatus::CannotCreate; // nowhere named: nothing more to say
    const fs::path target = resolveLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        noteFailure(why, WriteFailure::Cause::NotAFile, 0);
        if (why != nullptr)
            why->node = nodeKindOf(existing.st_mode);
        return WriteStatus::CannotCreate;
    }
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        noteSystemFailure(why);
        return WriteStatus::CannotCreate;
    }

    // Every other name of the file must see the new bytes too.
    if (exists && existing.st_nlink > 1)
        return writeInPlaceGuarded(target, data, fingerprint, why);

    const AtomicResult result = writeAndRename(target, data, exists ? &existing : nullptr, 0666, fingerprint, why);
    if (const auto status = replaceOutcome(result, target.string()))
        return *status;
    // Some files can be written but not replaced: in a read-only folder, on a
    // file system out of inodes, bind-mounted on their own, or another user's
    // file in a sticky folder.
    if (!exists)
        return WriteStatus::CannotCreate;
    return writeInPlaceGuarded(target, data, fingerprint, why);
}

} // namespace quillet::fileio
