#include "fileio/RecoveryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Bits.h"
#include "fileio/AtomicReplace.h"
#include "fileio/ContentHash.h"
#include "fileio/Posix.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// Recovery copies ----------------------------------------------------------
//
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

// A save runs its in-place write straight after the copy is made; a change
// to the file later than this after the copy came from somewhere else, and
// that change wins over the copy.
constexpr std::int64_t RecoveryWindowSeconds = 60;

// Appends `value` as a little-endian integer of `width` bytes.
void append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width)
{
    out.resize(out.size() + width);
    bits::setLE(out, out.size() - width, width, value);
}

std::string recoveryFileName(const std::string& absoluteTarget)
{
    return hex(fnv1a64(absoluteTarget), 16) + ".recovery";
}

fs::path recoveryFileFor(const fs::path& folder, const std::string& absoluteTarget)
{
    return folder / recoveryFileName(absoluteTarget);
}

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

// The target path a recovery copy of either layout names, from its start.
std::optional<std::string> parseRecoveryPath(std::span<const std::uint8_t> file, bool& firstLayout)
{
    if (file.size() < RecoveryPathAt)
        return std::nullopt;
    const auto magic = file.first(RecoveryMagic.size());
    const bool current = std::equal(magic.begin(), magic.end(), RecoveryMagic.begin());
    firstLayout = std::equal(magic.begin(), magic.end(), FirstRecoveryMagic.begin());
    if (!current && !firstLayout)
        return std::nullopt;
    const std::uint64_t pathLength = bits::getLE(file, RecoveryMagic.size(), 4);
    if (file.size() - RecoveryPathAt < pathLength)
        return std::nullopt;
    const auto pathBytes = file.subspan(RecoveryPathAt, static_cast<std::size_t>(pathLength));
    return std::string(pathBytes.begin(), pathBytes.end());
}

std::optional<ParsedRecovery> parseRecovery(std::span<const std::uint8_t> file)
{
    ParsedRecovery parsed;
    auto path = parseRecoveryPath(file, parsed.firstLayout);
    if (!path)
        return std::nullopt;
    parsed.path = std::move(*path);
    if (parsed.firstLayout)
        return parsed;
    std::size_t at = RecoveryPathAt + parsed.path.size();
    if (file.size() - at < RecoveryRecordSize)
        return std::nullopt;
    auto next = [&] {
        const std::uint64_t value = bits::getLE(file, at, 8);
        at += 8;
        return value;
    };
    parsed.madeAt = static_cast<std::int64_t>(next());
    parsed.keptSize = next();
    parsed.keptHash = next();
    parsed.newSize = next();
    parsed.newHash = next();
    parsed.file.size = next();
    parsed.file.modifiedSeconds = static_cast<std::int64_t>(next());
    parsed.file.modifiedNanoseconds = static_cast<std::int64_t>(next());
    parsed.file.inode = next();
    parsed.file.device = next();
    parsed.file.hash = next();
    parsed.keptBytes = file.subspan(at);
    return parsed;
}

// The target path a recovery copy names, read from its header alone;
// `pathLength` is the length expected.
std::optional<std::string> recoveryOwner(int fd, std::size_t pathLength)
{
    std::vector<std::uint8_t> head;
    bool firstLayout = false;
    if (!readAllAt(fd, RecoveryPathAt + pathLength, head))
        return std::nullopt;
    return parseRecoveryPath(head, firstLayout);
}

std::optional<std::string> recoveryOwner(const fs::path& file, std::size_t pathLength)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    return recoveryOwner(fd.get(), pathLength);
}

bool openToOthers(const struct stat& st)
{
    return (st.st_mode & 077) != 0;
}

RecoveryTrust folderTrust(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return RecoveryTrust::FolderIsLink;
    if (!S_ISDIR(st.st_mode))
        return RecoveryTrust::FolderNotAFolder;
    if (st.st_uid != ::geteuid())
        return RecoveryTrust::FolderNotYours;
    return openToOthers(st) ? RecoveryTrust::FolderOpenToOthers : RecoveryTrust::Trusted;
}

RecoveryTrust copyTrust(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return RecoveryTrust::CopyIsLink;
    if (!S_ISREG(st.st_mode))
        return RecoveryTrust::CopyNotAFile;
    if (st.st_uid != ::geteuid())
        return RecoveryTrust::CopyNotYours;
    return openToOthers(st) ? RecoveryTrust::CopyOpenToOthers : RecoveryTrust::Trusted;
}

// The recovery folder, opened without following a link and only when it is
// the user's own and closed to others; `trust` says why not otherwise.
// Copies are then opened relative to it, so the folder judged is the folder
// read, whatever is renamed meanwhile.
int openRecoveryFolder(const std::string& folder, RecoveryTrust& trust)
{
    trust = RecoveryTrust::Trusted;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        if (::lstat(folder.c_str(), &st) == 0)
            trust = folderTrust(st);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || (trust = folderTrust(st)) != RecoveryTrust::Trusted) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Makes the recovery folder if need be; false, with the reason in `trust`
// or in errno, when it cannot be used.
bool makePrivateFolder(const fs::path& folder, RecoveryTrust& trust)
{
    trust = RecoveryTrust::Trusted;
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    trust = folderTrust(st);
    if (trust == RecoveryTrust::FolderOpenToOthers && ::chmod(folder.c_str(), 0700) == 0)
        trust = RecoveryTrust::Trusted; // our own folder, merely too open: closed now
    return trust == RecoveryTrust::Trusted;
}

// Whether `now` (the file at the target) is what a cut-off in-place write of
// the recorded new bytes over the kept ones leaves, judged by what the copy
// recorded: the same file, written soon after the copy, holding neither
// version whole, at a size the write could have left (it writes from the
// start, then cuts the file to the new size; putting the old bytes back cuts
// it to the old size).
RecoveryState judgeTarget(const ParsedRecovery& parsed, const DiskFingerprint& disk, std::span<const std::uint8_t> now)
{
    const std::uint64_t size = now.size();
    if (disk.inode != parsed.file.inode || disk.device != parsed.file.device)
        return RecoveryState::FileChanged; // another file took the name
    const std::uint64_t hash = fnv1a64(now);
    if ((size == parsed.file.size && hash == parsed.file.hash) || (size == parsed.keptSize && hash == parsed.keptHash)
        || (size == parsed.newSize && hash == parsed.newHash))
        return RecoveryState::Unneeded;
    if (disk.modifiedSeconds > parsed.madeAt + RecoveryWindowSeconds)
        return RecoveryState::FileChanged;
    const std::uint64_t longest = std::max(parsed.keptSize, parsed.newSize);
    if (size != parsed.newSize && (size < parsed.keptSize || size > longest))
        return RecoveryState::FileChanged;
    return RecoveryState::Offered;
}

} // namespace

namespace detail {

FileRecord recordOf(const struct stat& st, std::uint64_t hash)
{
    return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino, st.st_dev, hash};
}

std::optional<fs::path> writeRecoveryCopy(const std::string& absoluteTarget, std::span<const std::uint8_t> oldBytes,
                                         std::span<const std::uint8_t> newBytes, const FileRecord& file,
                                         WriteFailure* why)
{
    const std::string folderName = recoveryFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    if (folderName.empty()) {
        noteFailure(why, WriteFailure::Cause::NoRecoveryFolder, 0);
        return std::nullopt;
    }
    if (!makePrivateFolder(folderName, trust)) {
        if (trust != RecoveryTrust::Trusted)
            noteRecoveryFailure(why, trust, folderName);
        else
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errno, folderName);
        return std::nullopt;
    }
    const fs::path copyFile = recoveryFileFor(folderName, absoluteTarget);

    // Another file's copy under the same hash is not ours to overwrite.
    if (::access(copyFile.c_str(), F_OK) == 0 && recoveryOwner(copyFile, absoluteTarget.size()) != absoluteTarget) {
        noteFailure(why, WriteFailure::Cause::RecoveryNameTaken, 0, folderName);
        return std::nullopt;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::vector<std::uint8_t> copy;
    copy.reserve(RecoveryPathAt + absoluteTarget.size() + RecoveryRecordSize + oldBytes.size());
    copy.insert(copy.end(), RecoveryMagic.begin(), RecoveryMagic.end());
    append(copy, absoluteTarget.size(), 4);
    copy.insert(copy.end(), absoluteTarget.begin(), absoluteTarget.end());
    append(copy, static_cast<std::uint64_t>(now.tv_sec), 8);
    append(copy, oldBytes.size(), 8);
    append(copy, fnv1a64(oldBytes), 8);
    append(copy, newBytes.size(), 8);
    append(copy, fnv1a64(newBytes), 8);
    for (const std::uint64_t value : {file.size, static_cast<std::uint64_t>(file.modifiedSeconds),
                                      static_cast<std::uint64_t>(file.modifiedNanoseconds), file.inode, file.device,
                                      file.hash})
        append(copy, value, 8);
    copy.insert(copy.end(), oldBytes.begin(), oldBytes.end());

    WriteFailure copyWhy;
    if (writeAndRename(copyFile, copy, nullptr, 0600, nullptr, &copyWhy) != AtomicResult::Written) {
        // read back before it took its name, like every file written here
        noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, copyWhy.error, folderName);
        return std::nullopt;
    }
    return copyFile;
}
} // namespace detail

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

std::string displayPath(const std::string& path)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return path;
    std::string_view base = home;
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    if (path == base)
        return "~";
    if (base != "/" && path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/')
        return "~" + path.substr(base.size());
    return path;
}

std::string recoveryTrustText(RecoveryTrust trust, const std::string& folder)
{
    const std::string where = displayPath(folder);
    switch (trust) {
    case RecoveryTrust::Trusted:
        return {};
    case RecoveryTrust::FolderNotYours:
        return "The recovery folder " + where + " is not yours.";
    case RecoveryTrust::FolderIsLink:
        return "The recovery folder " + where + " is a link.";
    case RecoveryTrust::FolderNotAFolder:
        return "The recovery folder " + where + " is not a folder.";
    case RecoveryTrust::FolderOpenToOthers:
        return "The recovery folder " + where + " is open to other users.";
    case RecoveryTrust::CopyNotYours:
        return "The recovery copy in " + where + " is not yours.";
    case RecoveryTrust::CopyIsLink:
        return "The recovery copy in " + where + " is a link.";
    case RecoveryTrust::CopyNotAFile:
        return "The recovery copy in " + where + " is not a file.";
    case RecoveryTrust::CopyOpenToOthers:
        return "The recovery copy in " + where + " is open to other users.";
    }
    return {};
}

std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return std::nullopt;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    const std::string name = recoveryFileName(absoluteTarget);
    RecoveryCopy copy;
    copy.file = (fs::path(folder) / name).string();

    // Nothing is read from a folder or copy another user could have put there.
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openRecoveryFolder(folder, trust));
    if (!dir.valid()) {
        struct stat entry {};
        if (trust == RecoveryTrust::Trusted || ::lstat(copy.file.c_str(), &entry) != 0)
            return std::nullopt; // no folder, or nothing in it for this file
        copy.state = RecoveryState::NotTrusted;
        copy.trust = trust;
        return copy;
    }
    FileDescriptor fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat copyStat {};
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        if (::fstatat(dir.get(), name.c_str(), &copyStat, AT_SYMLINK_NOFOLLOW) == 0
            && (copy.trust = copyTrust(copyStat)) != RecoveryTrust::Trusted)
            copy.state = RecoveryState::NotTrusted;
        return copy; // there, but not readable: not whole as far as anyone can tell
    }
    if (::fstat(fd.get(), &copyStat) != 0)
        return copy;
    if ((copy.trust = copyTrust(copyStat)) != RecoveryTrust::Trusted) {
        copy.state = RecoveryState::NotTrusted;
        return copy;
    }

    const std::size_t limit = maxBytes + absoluteTarget.size() + RecoveryPathAt + RecoveryRecordSize;
    if (static_cast<std::uint64_t>(copyStat.st_size) > limit)
        return copy;
    std::vector<std::uint8_t> stored;
    if (!readAllAt(fd.get(), static_cast<std::size_t>(copyStat.st_size), stored))
        return copy;
    bool firstLayout = false;
    if (const auto owner = parseRecoveryPath(stored, firstLayout); owner && *owner != absoluteTarget)
        return std::nullopt; // another file's copy under the same hash
    const auto parsed = parseRecovery(stored);
    if (!parsed || parsed->firstLayout || parsed->keptBytes.size() != parsed->keptSize
        || fnv1a64(parsed->keptBytes) != parsed->keptHash || parsed->keptSize > maxBytes)
        return copy; // cut short, flipped, or of a layout that cannot tell
    copy.bytes.assign(parsed->keptBytes.begin(), parsed->keptBytes.end());

    DiskFingerprint disk;
    const std::size_t reach = static_cast<std::size_t>(std::max<std::uint64_t>({maxBytes, parsed->newSize, parsed->keptSize}));
    const auto now = readRegularFile(absoluteTarget, reach, &disk);
    struct stat there {};
    if (!now) {
        copy.state = ::stat(absoluteTarget.c_str(), &there) == 0 ? RecoveryState::FileChanged : RecoveryState::FileGone;
        return copy;
    }
    copy.disk = disk;
    copy.state = judgeTarget(*parsed, disk, *now);
    return copy;
}

bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes)
{
    if (path.empty())
        return false;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    FileRecord file;
    struct stat st {};
    const auto bytes = readRegularFile(absoluteTarget, std::numeric_limits<std::size_t>::max());
    if (bytes && ::stat(absoluteTarget.c_str(), &st) == 0)
        file = recordOf(st, fnv1a64(*bytes));
    return writeRecoveryCopy(absoluteTarget, oldBytes, newBytes, file, nullptr).has_value();
}

void discardRecoveryCopy(const std::string& path)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return;
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openRecoveryFolder(folder, trust));
    if (!dir.valid())
        return;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    const std::string name = recoveryFileName(absoluteTarget);
    FileDescriptor fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.valid() && ::fstat(fd.get(), &st) == 0 && copyTrust(st) == RecoveryTrust::Trusted
        && recoveryOwner(fd.get(), absoluteTarget.size()) == absoluteTarget)
        ::unlinkat(dir.get(), name.c_str(), 0);
}

} // namespace quillet::fileio
