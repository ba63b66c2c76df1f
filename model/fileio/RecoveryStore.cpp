/*
 * Keeps, finds and removes the recovery copy of a file in a per-user folder under the state
 * directory. writeRecoveryCopy makes that folder 0700, refuses a copy name that holds another
 * target's copy, and writes the copy atomically with mode 0600. findRecoveryCopy opens the folder
 * without following links and checks that both the folder and the copy are the user's own and
 * closed to others. It then reads the copy relative to that open folder and passes its bytes to
 * judgeRecoveryCopy. discardRecoveryCopy unlinks a copy only after the same checks, and only when
 * its header names the same target.
 */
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
#include "fileio/RecoveryFormat.h"
#include "fileio/RecoveryJudgement.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// The target path a recovery copy names, read from its header alone;
// `pathLength` is the length expected.
std::optional<std::string> recoveryOwner(int fd, std::size_t pathLength)
{
    // Only the header up to the end of a path of the expected length is read; parseRecoveryPath
    // decides whether those bytes name a path, and a read that fails gives nothing.
    std::vector<std::uint8_t> head;
    bool firstLayout = false;
    if (!readAllAt(fd, RecoveryPathAt + pathLength, head))
        return std::nullopt;
    return parseRecoveryPath(head, firstLayout);
}

std::optional<std::string> recoveryOwner(const fs::path& file, std::size_t pathLength)
{
    // O_NOFOLLOW keeps a link at the copy's name from being followed, and O_NONBLOCK keeps a FIFO
    // there from blocking the open.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    return recoveryOwner(fd.get(), pathLength);
}

bool openToOthers(const struct stat& st)
{
    // Any group or other permission bit counts: 0640 or 0700|0001 is open to others, while 0600
    // and 0700 are not.
    return (st.st_mode & 077) != 0;
}

} // namespace

namespace detail {

// The checks run in this order, so a link is reported as a link before its type, owner or mode is
// looked at; with a stat taken from an open descriptor the link case cannot arise.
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

int openRecoveryFolder(const std::string& folder, RecoveryTrust& trust)
{
    trust = RecoveryTrust::Trusted;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // The open failed, so lstat explains why: a link refused by O_NOFOLLOW, or a plain file. When
    // lstat also fails, `trust` stays Trusted, which callers read as no folder at all.
    if (fd < 0) {
        if (::lstat(folder.c_str(), &st) == 0)
            trust = folderTrust(st);
        return -1;
    }
    // The stat of the descriptor itself is judged, so the folder checked is the one that later
    // openat calls read from.
    if (::fstat(fd, &st) != 0 || (trust = folderTrust(st)) != RecoveryTrust::Trusted) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool makePrivateFolder(const fs::path& folder, RecoveryTrust& trust)
{
    trust = RecoveryTrust::Trusted;
    fs::path partial;
    // Each prefix of the path is created with 0700, and one that already exists is accepted; the
    // modes of existing parents are left alone, and only the last folder is judged.
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    // lstat, so a link put at the folder's name is reported as FolderIsLink rather than judged by
    // its target.
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    trust = folderTrust(st);
    // Only a folder that is the user's own and too open is repaired. When chmod fails, trust stays
    // FolderOpenToOthers and the result is false. A false result with trust Trusted leaves the
    // cause in errno.
    if (trust == RecoveryTrust::FolderOpenToOthers && ::chmod(folder.c_str(), 0700) == 0)
        trust = RecoveryTrust::Trusted; // our own folder, merely too open: closed now
    return trust == RecoveryTrust::Trusted;
}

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
    // Empty when neither XDG_STATE_HOME nor HOME gives an absolute path.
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
    const fs::path copyFile = fs::path(folderName) / recoveryFileName(absoluteTarget);

    // Another file's copy under the same hash is not ours to overwrite.
    if (::access(copyFile.c_str(), F_OK) == 0 && recoveryOwner(copyFile, absoluteTarget.size()) != absoluteTarget) {
        noteFailure(why, WriteFailure::Cause::RecoveryNameTaken, 0, folderName);
        return std::nullopt;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The copy records wall-clock seconds at the time of writing, with the target's old and new
    // bytes and its record.
    const std::vector<std::uint8_t> copy = recoveryCopyBytes(absoluteTarget, now.tv_sec, oldBytes, newBytes, file);

    WriteFailure copyWhy;
    if (writeAndRename(copyFile, copy, nullptr, 0600, nullptr, &copyWhy) != AtomicResult::Written) {
        // read back before it took its name, like every file written here
        noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, copyWhy.error, folderName);
        return std::nullopt;
    }
    return copyFile;
}
std::string stateFolder(const std::string& leaf)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    // A relative XDG_STATE_HOME is ignored. For example, with it unset and HOME=/home/u, the
    // recovery folder is /home/u/.local/state/quillet/recovery.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        base = fs::path(home) / ".local" / "state";
    }
    return (base / "quillet" / leaf).string();
}
} // namespace detail

std::string recoveryFolder()
{
    return stateFolder("recovery");
}

std::string displayPath(const std::string& path)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return path;
    std::string_view base = home;
    // Trailing slashes are trimmed down to a single "/", so HOME=/home/u/ compares as /home/u.
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    if (path == base)
        return "~";
    // The slash check keeps /home/u2 from being taken as under /home/u, so /home/u/notes gives
    // ~/notes and /home/u2 stays unchanged. A HOME of "/" abbreviates nothing but "/" itself.
    if (base != "/" && path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/')
        return "~" + path.substr(base.size());
    return path;
}

std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return std::nullopt;
    // The path is resolved the same way as in keepRecoveryCopy and discardRecoveryCopy, so every
    // spelling of one file leads to the same copy name.
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    const std::string name = recoveryFileName(absoluteTarget);
    RecoveryCopy copy;
    copy.file = (fs::path(folder) / name).string();

    // Nothing is read from a folder or copy another user could have put there.
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openRecoveryFolder(folder, trust));
    if (!dir.valid()) {
        struct stat entry {};
        // An untrusted folder is reported only when something sits at this file's copy name;
        // otherwise the file simply has no copy.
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
        // A refused open other than ENOENT (a link under O_NOFOLLOW, for one) is explained by an
        // lstat-like fstatat. A trusted but unopenable copy keeps its default state.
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

    // The largest copy maxBytes of content can give: content, path, header and record. A bigger
    // file is not read at all.
    const std::size_t limit = maxBytes + absoluteTarget.size() + RecoveryPathAt + RecoveryRecordSize;
    if (static_cast<std::uint64_t>(copyStat.st_size) > limit)
        return copy;
    std::vector<std::uint8_t> stored;
    if (!readAllAt(fd.get(), static_cast<std::size_t>(copyStat.st_size), stored))
        return copy;
    return judgeRecoveryCopy(std::move(copy), stored, absoluteTarget, maxBytes);
}

bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes)
{
    if (path.empty())
        return false;
    const std::string absoluteTarget = absolutePath(resolveLinks(path)).string();
    FileRecord file;
    struct stat st {};
    // The target as it is now is read whole, with no size limit, to hash it. When it cannot be
    // read or stat'ed, the copy records a default FileRecord.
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
    // The copy is unlinked only if it is a trusted regular file whose header names this target, so
    // a copy of another file under the same name survives. Every failure is silent.
    if (fd.valid() && ::fstat(fd.get(), &st) == 0 && copyTrust(st) == RecoveryTrust::Trusted
        && recoveryOwner(fd.get(), absoluteTarget.size()) == absoluteTarget)
        ::unlinkat(dir.get(), name.c_str(), 0);
}

} // namespace quillet::fileio
