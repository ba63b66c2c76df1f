#include "FileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::fileio {

namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { closeNow(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Reports whether the close itself succeeded: on some file systems that is
    // where a delayed write error finally shows.
    bool closeNow()
    {
        if (m_fd < 0)
            return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

// Follows symbolic links to the file that would really be written, so that
// the link itself survives the rename. A dangling link resolves to the path
// it names.
fs::path resolveLinks(fs::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

fs::path folderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t fnv1a64(std::string_view text)
{
    return fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The bijective finisher of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t h)
{
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
}

// The coarsest step of file times in use (FAT's).
constexpr std::int64_t CoarsestTimeStepNanoseconds = 2'000'000'000;

DiskFingerprint fingerprintOf(const struct stat& st, std::uint64_t hash)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1'000'000'000
                             + (now.tv_nsec - st.st_mtim.tv_nsec);
    DiskFingerprint f;
    f.recentlyModified = age < CoarsestTimeStepNanoseconds; // a time in the future counts too
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.modifiedSeconds = st.st_mtim.tv_sec;
    f.modifiedNanoseconds = st.st_mtim.tv_nsec;
    f.inode = st.st_ino;
    f.device = st.st_dev;
    f.hash = hash;
    return f;
}

std::string hex(std::uint64_t value, int digits)
{
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
    return out;
}

bool writeAll(int fd, std::span<const std::uint8_t> data, std::size_t& written)
{
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + written, data.size() - written, static_cast<off_t>(written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool readAllAt(int fd, std::size_t size, std::vector<std::uint8_t>& into)
{
    into.resize(size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, into.data() + filled, size - filled, static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    into.resize(filled);
    return true;
}

// Whether the file behind fd now holds exactly `expected`.
bool holds(int fd, std::span<const std::uint8_t> expected)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != expected.size())
        return false;
    std::vector<std::uint8_t> back;
    return readAllAt(fd, expected.size(), back) && std::equal(back.begin(), back.end(), expected.begin(), expected.end());
}

WriteCorrupter& writeCorrupter()
{
    static WriteCorrupter corrupter;
    return corrupter;
}

// Whether the bytes just written and flushed to fd read back as `data`: a
// write the system reported as done can still have landed wrong.
bool landedAsMeant(int fd, const fs::path& target, std::span<const std::uint8_t> data)
{
    if (const WriteCorrupter& corrupter = writeCorrupter())
        corrupter(fd, target.string());
    return holds(fd, data);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void syncFolder(const fs::path& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get()); // best effort: the data itself is already on disk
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

enum class AtomicResult { Written, NoTemporary, WriteFailed, RenameRefused };

// Writes `data` to a new file beside `target` and renames it over the target.
// `existing` (when given) lends its permission bits and owner; a new file is
// made with `mode` less the umask. `fingerprint`, when given, is set on Written.
AtomicResult writeAndRename(const fs::path& target, std::span<const std::uint8_t> data, const struct stat* existing,
                            mode_t mode = 0666, DiskFingerprint* fingerprint = nullptr)
{
    const fs::path folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target.filename().string());
    removeLeftovers(folder, prefix);

    fs::path tempPath;
    FileDescriptor fd(createTemporary(folder, prefix, existing != nullptr ? 0600 : mode, tempPath));
    if (!fd.valid())
        return AtomicResult::NoTemporary;
    FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    auto discard = [&](AtomicResult result) {
        ::unlink(tempPath.c_str());
        return result;
    };
    if (!lock.valid())
        return discard(AtomicResult::WriteFailed);

    if (existing != nullptr) {
        // Best effort: an owner change needs privileges, and the data matter more.
        ::fchmod(fd.get(), existing->st_mode & 07777);
        if (::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
            // Owner kept as ours; permission bits were still copied.
        }
    }

    std::size_t written = 0;
    struct stat landed {};
    if (!writeAll(fd.get(), data, written) || ::fsync(fd.get()) != 0 || !landedAsMeant(fd.get(), target, data)
        || ::fstat(fd.get(), &landed) != 0 || !fd.closeNow())
        return discard(AtomicResult::WriteFailed);
    // The lock is still held through `lock` while the file takes its name.
    if (::rename(tempPath.c_str(), target.c_str()) != 0)
        return discard(AtomicResult::RenameRefused);
    syncFolder(folder);
    // A rename keeps the file's inode and modification time.
    if (fingerprint != nullptr)
        *fingerprint = fingerprintOf(landed, contentHash(data));
    return AtomicResult::Written;
}

fs::path absolutePath(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

// Recovery copies ----------------------------------------------------------
//
// One file per target, named by a hash of the target's absolute path:
//   8   "QLTRCV01"
//   4   N, the path's length (little-endian), then N bytes of path
//   8   size of the bytes the cut-off write was putting in place
//   8   their FNV-1a hash
//   ... the target's bytes from before that write
// The path inside tells a hash collision from the target's own copy.

constexpr std::string_view RecoveryMagic = "QLTRCV01";

// A save runs its in-place write straight after the copy is made; a change
// to the file later than this after the copy came from somewhere else, and
// that change wins over the copy.
constexpr long RecoveryWindowSeconds = 60;

void putU64(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getU64(std::span<const std::uint8_t> in, std::size_t offset, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[offset + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

fs::path recoveryFileFor(const fs::path& folder, const std::string& absoluteTarget)
{
    return folder / (hex(fnv1a64(absoluteTarget), 16) + ".recovery");
}

struct ParsedRecovery {
    std::string path;
    std::uint64_t newSize = 0;
    std::uint64_t newHash = 0;
    std::span<const std::uint8_t> oldBytes;
};

std::optional<ParsedRecovery> parseRecovery(std::span<const std::uint8_t> file)
{
    constexpr std::size_t fixed = RecoveryMagic.size() + 4;
    if (file.size() < fixed || !std::equal(RecoveryMagic.begin(), RecoveryMagic.end(), file.begin()))
        return std::nullopt;
    const std::uint64_t pathLength = getU64(file, RecoveryMagic.size(), 4);
    if (file.size() - fixed < pathLength || file.size() - fixed - pathLength < 16)
        return std::nullopt;
    ParsedRecovery parsed;
    const auto pathBytes = file.subspan(fixed, static_cast<std::size_t>(pathLength));
    parsed.path.assign(pathBytes.begin(), pathBytes.end());
    const std::size_t sizes = fixed + static_cast<std::size_t>(pathLength);
    parsed.newSize = getU64(file, sizes, 8);
    parsed.newHash = getU64(file, sizes + 8, 8);
    parsed.oldBytes = file.subspan(sizes + 16);
    return parsed;
}

// The target path a recovery copy names, read from its header alone;
// `pathLength` is the length expected.
std::optional<std::string> recoveryOwner(const fs::path& file, std::size_t pathLength)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::vector<std::uint8_t> head;
    if (!fd.valid() || !readAllAt(fd.get(), RecoveryMagic.size() + 4 + pathLength + 16, head))
        return std::nullopt;
    const auto parsed = parseRecovery(head);
    if (!parsed)
        return std::nullopt;
    return parsed->path;
}

bool makePrivateFolder(const fs::path& folder)
{
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Another user's folder, or a link planted in its place, would hand them
    // the player's file.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

// Writes and verifies the recovery copy of `absoluteTarget`; gives its path,
// or nothing when no trustworthy copy could be made (and none is left).
std::optional<fs::path> writeRecoveryCopy(const std::string& absoluteTarget, std::span<const std::uint8_t> oldBytes,
                                         std::span<const std::uint8_t> newBytes)
{
    const std::string folderName = recoveryFolder();
    if (folderName.empty() || !makePrivateFolder(folderName))
        return std::nullopt;
    const fs::path file = recoveryFileFor(folderName, absoluteTarget);

    // Another file's copy under the same hash is not ours to overwrite.
    if (::access(file.c_str(), F_OK) == 0 && recoveryOwner(file, absoluteTarget.size()) != absoluteTarget)
        return std::nullopt;
    std::vector<std::uint8_t> copy;
    copy.reserve(RecoveryMagic.size() + 4 + absoluteTarget.size() + 16 + oldBytes.size());
    copy.insert(copy.end(), RecoveryMagic.begin(), RecoveryMagic.end());
    putU64(copy, absoluteTarget.size(), 4);
    copy.insert(copy.end(), absoluteTarget.begin(), absoluteTarget.end());
    putU64(copy, newBytes.size(), 8);
    putU64(copy, fnv1a64(newBytes), 8);
    copy.insert(copy.end(), oldBytes.begin(), oldBytes.end());

    if (writeAndRename(file, copy, nullptr, 0600) != AtomicResult::Written)
        return std::nullopt; // read back before it took its name, like every file written here
    return file;
}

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
WriteStatus writeInPlaceGuarded(const fs::path& target, std::span<const std::uint8_t> data, DiskFingerprint* fingerprint)
{
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return WriteStatus::CannotCreate;
    std::vector<std::uint8_t> old;
    try {
        if (!readAllAt(fd.get(), static_cast<std::size_t>(st.st_size), old) || old.size() != static_cast<std::size_t>(st.st_size))
            return WriteStatus::CannotCreate;
    } catch (const std::bad_alloc&) {
        return WriteStatus::CannotCreate;
    }
    const auto recovery = writeRecoveryCopy(absolutePath(target).string(), old, data);
    if (!recovery)
        return WriteStatus::CannotCreate;

    std::size_t written = 0;
    const bool ok = writeAll(fd.get(), data, written)
                    && (data.size() >= old.size() || ::ftruncate(fd.get(), static_cast<off_t>(data.size())) == 0)
                    && ::fsync(fd.get()) == 0 && landedAsMeant(fd.get(), target, data);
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

void setWriteCorrupterForTesting(WriteCorrupter corrupter)
{
    writeCorrupter() = std::move(corrupter);
}

std::string temporaryPrefix(const std::string& fileName)
{
    // 24 bytes with mkstemp's six: any name the system takes can be replaced.
    return ".quillet-" + hex(fnv1a64(fileName), 8) + "-";
}

std::uint64_t contentHash(std::span<const std::uint8_t> bytes)
{
    // Four multiply-xor lanes over 8-byte words keep the multiplier's latency
    // out of a load's time. Each step is a bijection of the lane, so bytes
    // that differ in one place always give different hashes.
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ULL;
    std::array<std::uint64_t, 4> lanes{1, 2, 3, 4};
    std::size_t at = 0;
    for (; bytes.size() - at >= 32; at += 32) {
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at + 8 * i, sizeof word);
            lanes[i] = (lanes[i] ^ word) * Multiplier;
        }
    }
    std::uint64_t hash = bytes.size();
    for (std::uint64_t lane : lanes)
        hash = mix(hash ^ lane);
    for (; at < bytes.size(); ++at)
        hash = (hash ^ bytes[at]) * Multiplier;
    return mix(hash);
}

DiskChange diskChanged(const std::string& path, const DiskFingerprint& known)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return DiskChange::Missing;
    const DiskFingerprint now = fingerprintOf(st, known.hash);
    if (now.size != known.size)
        return DiskChange::Changed;
    if (!known.recentlyModified && now.modifiedSeconds == known.modifiedSeconds
        && now.modifiedNanoseconds == known.modifiedNanoseconds && now.inode == known.inode && now.device == known.device)
        return DiskChange::Unchanged;
    DiskFingerprint read;
    const auto bytes = readRegularFile(path, static_cast<std::size_t>(known.size), &read);
    return bytes && bytes->size() == known.size && read.hash == known.hash ? DiskChange::Unchanged
                                                                             : DiskChange::Changed;
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         DiskFingerprint* fingerprint)
{
    if (path.empty())
        return std::nullopt;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return std::nullopt;

    // The size seen now is the snapshot we read; a file still being written
    // by someone else is not ours to chase.
    std::vector<std::uint8_t> bytes;
    if (!readAllAt(fd.get(), static_cast<std::size_t>(st.st_size), bytes))
        return std::nullopt;
    // Times from before the read and the hash of what was read: a write
    // racing the read shows as a change later, never hides one.
    if (fingerprint != nullptr)
        *fingerprint = fingerprintOf(st, contentHash(bytes));
    return bytes;
}

WriteStatus replaceFileContents(const std::string& path, std::span<const std::uint8_t> data,
                                DiskFingerprint* fingerprint)
{
    if (path.empty())
        return WriteStatus::CannotCreate;
    const fs::path target = resolveLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return WriteStatus::CannotCreate;

    // Every other name of the file must see the new bytes too.
    if (exists && existing.st_nlink > 1)
        return writeInPlaceGuarded(target, data, fingerprint);

    switch (writeAndRename(target, data, exists ? &existing : nullptr, 0666, fingerprint)) {
    case AtomicResult::Written:
        discardRecoveryCopy(target.string());
        return WriteStatus::Written;
    case AtomicResult::WriteFailed:
        return WriteStatus::WriteFailed;
    case AtomicResult::NoTemporary:
    case AtomicResult::RenameRefused:
        // Some files can be written but not replaced: in a read-only folder,
        // on a file system out of inodes, bind-mounted on their own, or
        // another user's file in a sticky folder.
        if (!exists)
            return WriteStatus::CannotCreate;
        return writeInPlaceGuarded(target, data, fingerprint);
    }
    return WriteStatus::WriteFailed;
}

BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes)
{
    struct stat original {};
    if (path.empty() || ::stat(path.c_str(), &original) != 0 || !S_ISREG(original.st_mode))
        return BackupStatus::NotNeeded;
    const std::string backup = path + ".bak";
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0) {
        // Only a file of its own is the player's original: a link, even a
        // hard one to the file itself, would be rewritten with it.
        if (!S_ISREG(existing.st_mode) || sameFile(existing, original))
            return BackupStatus::NameTaken;
        return BackupStatus::AlreadyThere;
    }
    if (errno == ENAMETOOLONG)
        return BackupStatus::NameTooLong;
    if (errno != ENOENT)
        return BackupStatus::Failed;
    const auto bytes = readRegularFile(path, maxBytes);
    if (!bytes)
        return BackupStatus::Failed;
    if (replaceFileContents(backup, *bytes) == WriteStatus::Written)
        return BackupStatus::Made;
    // A partial copy would pass for the original next time.
    ::unlink(backup.c_str());
    return BackupStatus::Failed;
}

std::string recoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        base = fs::path(home) / ".local" / "state";
    }
    return (base / "quillet" / "recovery").string();
}

std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return std::nullopt;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    const fs::path file = recoveryFileFor(folder, absoluteTarget);
    const auto stored = readRegularFile(file.string(), maxBytes + absoluteTarget.size() + 64);
    if (!stored)
        return std::nullopt;
    const auto parsed = parseRecovery(*stored);
    if (!parsed || parsed->path != absoluteTarget || parsed->oldBytes.size() > maxBytes)
        return std::nullopt;

    RecoveryCopy copy;
    copy.file = file.string();
    copy.bytes.assign(parsed->oldBytes.begin(), parsed->oldBytes.end());

    struct stat copyStat {};
    struct stat targetStat {};
    if (::stat(file.c_str(), &copyStat) != 0)
        return std::nullopt;
    if (::stat(absoluteTarget.c_str(), &targetStat) != 0) {
        copy.newerAndDifferent = true; // the file is gone; the copy is all there is
        return copy;
    }
    const bool newer = targetStat.st_mtim.tv_sec <= copyStat.st_mtim.tv_sec + RecoveryWindowSeconds;
    const auto now = readRegularFile(absoluteTarget, std::max<std::size_t>(maxBytes, static_cast<std::size_t>(parsed->newSize)));
    const bool differs = !now || *now != copy.bytes;
    const bool complete = now && now->size() == parsed->newSize && fnv1a64(*now) == parsed->newHash;
    copy.newerAndDifferent = newer && differs && !complete;
    return copy;
}

bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes)
{
    return !path.empty() && writeRecoveryCopy(absolutePath(resolveLinks(path)).string(), oldBytes, newBytes).has_value();
}

void discardRecoveryCopy(const std::string& path)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    const fs::path file = recoveryFileFor(folder, absoluteTarget);
    if (::access(file.c_str(), F_OK) == 0 && recoveryOwner(file, absoluteTarget.size()) == absoluteTarget)
        ::unlink(file.c_str());
}

} // namespace quillet::fileio
