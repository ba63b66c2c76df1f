#include "SnapshotStore.h"
#include "FileLock.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CharacterCodec.h"
#include "fileio/AtomicReplace.h"
#include "fileio/Posix.h"
#include "fileio/RecoveryStore.h"
#include "fileio/SnapshotJudgement.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// Longer than any snapshot a path the system takes can give: a bigger file
// is not one of ours, and is not read.
constexpr std::size_t MaxSnapshotFile = SnapshotPathAt + 65536 + SnapshotRecordSize + CharacterCodec::MaxFileSize
                                        + SnapshotHashSize;

// Every name in the folder open as `dirFd`.
std::vector<std::string> namesIn(int dirFd)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Whether a running editor holds the claim `processId`. A claim file that
// cannot be opened has no editor holding it.
bool claimHeld(int dirFd, std::uint64_t processId)
{
    FileDescriptor fd(::openat(dirFd, claimFileName(processId).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return false;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd.get(), LOCK_UN);
    return false;
}

bool ownsAny(const std::vector<std::string>& names, std::uint64_t processId)
{
    for (const std::string& name : names)
        if (snapshotOwner(name) == processId)
            return true;
    return false;
}

// Removes the claim file of a dead editor that has no snapshot left, so
// claims do not pile up. Unlinked only while locked by us and only if the
// name still means the file locked: an editor taking the claim meanwhile
// keeps it.
void dropDeadClaim(int dirFd, std::uint64_t processId)
{
    if (ownsAny(namesIn(dirFd), processId))
        return;
    const std::string name = claimFileName(processId);
    FileDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &opened) == 0
        && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
        ::unlinkat(dirFd, name.c_str(), 0);
}

// The claim file `processId` made and locked by us, or -1: taken by a live
// editor, or left by a dead one (whose snapshots still carry its id), or,
// with `refused` set, the folder would not take a new file.
int takeClaim(int dirFd, std::uint64_t processId, bool& refused)
{
    const std::string name = claimFileName(processId);
    const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    refused = fd < 0 && errno != EEXIST;
    if (fd < 0)
        return -1;
    // Someone tidying dead claims may lock or remove the new file before we
    // lock it: one that is not still ours under its name is given up.
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
        && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
        return fd;
    ::close(fd);
    return -1;
}

int openStore(RecoveryTrust& trust)
{
    const std::string folder = snapshotFolder();
    trust = RecoveryTrust::Trusted;
    return folder.empty() ? -1 : openRecoveryFolder(folder, trust);
}

std::optional<std::string> pathOf(const std::optional<std::string>& path)
{
    if (!path || path->empty())
        return std::nullopt;
    return absolutePath(*path).string();
}

// Judges one snapshot file; nullopt when it is not reported at all.
std::optional<FoundSnapshot> judge(int dirFd, const std::string& name, std::uint64_t owner, std::int64_t now,
                                   const std::optional<std::string>& onlyPath)
{
    FoundSnapshot found;
    found.name = name;
    const bool running = claimHeld(dirFd, owner);
    FileDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt; // gone meanwhile
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && copyTrust(st) != RecoveryTrust::Trusted) {
            found.state = SnapshotFound::NotTrusted;
            return found;
        }
        return std::nullopt;
    }
    if (::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    if (copyTrust(st) != RecoveryTrust::Trusted) {
        found.state = SnapshotFound::NotTrusted;
        return found;
    }

    std::vector<std::uint8_t> bytes;
    std::optional<Snapshot> parsed;
    if (static_cast<std::uint64_t>(st.st_size) <= MaxSnapshotFile
        && readAllAt(fd.get(), static_cast<std::size_t>(st.st_size), bytes))
        parsed = parseSnapshot(bytes);
    if (parsed && parsed->processId != owner)
        parsed.reset(); // renamed from another editor's: not to be trusted either
    if (onlyPath && (!parsed || parsed->path != *onlyPath))
        return std::nullopt;
    if (running) {
        if (!parsed)
            return std::nullopt; // its editor is still writing its own files
        found.state = SnapshotFound::OwnerRunning;
    } else if (!parsed) {
        found.state = SnapshotFound::Damaged;
    } else if (snapshotExpired(parsed->takenAt, now)) {
        found.state = SnapshotFound::Expired;
    } else {
        found.state = SnapshotFound::Offered;
    }
    if (found.state == SnapshotFound::Damaged || found.state == SnapshotFound::Expired) {
        ::unlinkat(dirFd, name.c_str(), 0);
        if (found.state == SnapshotFound::Damaged)
            return found;
    }
    found.snapshot = std::move(*parsed);

    judgeFoundBase(found);
    return found;
}

} // namespace

std::string snapshotFolder()
{
    return stateFolder("autosave");
}

std::unique_ptr<SnapshotClaim> SnapshotClaim::take(WriteFailure* why)
{
    const std::string folder = snapshotFolder();
    if (folder.empty()) {
        noteFailure(why, WriteFailure::Cause::NoRecoveryFolder, 0);
        return nullptr;
    }
    RecoveryTrust trust = RecoveryTrust::Trusted;
    if (!makePrivateFolder(folder, trust)) {
        if (trust != RecoveryTrust::Trusted)
            noteRecoveryFailure(why, trust, folder);
        else
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errno, folder);
        return nullptr;
    }
    FileDescriptor dir(openRecoveryFolder(folder, trust));
    if (!dir.valid()) {
        if (trust != RecoveryTrust::Trusted)
            noteRecoveryFailure(why, trust, folder);
        else
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errno, folder);
        return nullptr;
    }

    // The pid itself, unless a dead editor with the same pid left its claim
    // or snapshots: then the pid with a count above it, so that its
    // snapshots are never taken for ours.
    const std::uint64_t pid = static_cast<std::uint32_t>(::getpid());
    const std::vector<std::string> names = namesIn(dir.get());
    for (std::uint64_t round = 0; round < 4096; ++round) {
        const std::uint64_t id = pid | round << 32;
        if (ownsAny(names, id))
            continue;
        bool refused = false;
        const int fd = takeClaim(dir.get(), id, refused);
        if (fd >= 0)
            return std::unique_ptr<SnapshotClaim>(new SnapshotClaim(id, fd));
        if (refused) {
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errno, folder);
            return nullptr;
        }
    }
    noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, EEXIST, folder);
    return nullptr;
}

SnapshotClaim::SnapshotClaim(std::uint64_t processId, int handle) : m_processId(processId), m_handle(handle) {}

SnapshotClaim::~SnapshotClaim()
{
    // With no snapshot left, the claim goes with us; otherwise it stays
    // behind, unlocked, so a later editor given our pid takes another id.
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openStore(trust));
    if (dir.valid() && !ownsAny(namesIn(dir.get()), m_processId))
        ::unlinkat(dir.get(), claimFileName(m_processId).c_str(), 0);
    ::close(m_handle);
}

bool SnapshotClaim::write(const std::string& name, const Snapshot& snapshot, WriteFailure* why) const
{
    if (snapshotOwner(name) != m_processId) {
        noteFailure(why, WriteFailure::Cause::System, EINVAL);
        return false; // not a name of ours: no other editor's file is overwritten
    }
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    if (folder.empty()) {
        noteFailure(why, WriteFailure::Cause::NoRecoveryFolder, 0);
        return false;
    }
    if (!makePrivateFolder(folder, trust)) {
        if (trust != RecoveryTrust::Trusted)
            noteRecoveryFailure(why, trust, folder);
        else
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errno, folder);
        return false;
    }
    WriteFailure writeWhy;
    if (writeAndRename(fs::path(folder) / name, snapshotBytes(snapshot), nullptr, 0600, nullptr, &writeWhy)
        != AtomicResult::Written) {
        noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, writeWhy.error, folder);
        return false;
    }
    return true;
}

void SnapshotClaim::remove(const std::string& name) const
{
    if (snapshotOwner(name) != m_processId)
        return;
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openStore(trust));
    if (dir.valid())
        ::unlinkat(dir.get(), name.c_str(), 0);
}

void SnapshotClaim::removeAll() const
{
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openStore(trust));
    if (!dir.valid())
        return;
    for (const std::string& name : namesIn(dir.get()))
        if (snapshotOwner(name) == m_processId)
            ::unlinkat(dir.get(), name.c_str(), 0);
}

std::vector<FoundSnapshot> findSnapshots(const SnapshotClaim* self, std::int64_t now,
                                         const std::optional<std::string>& path)
{
    std::vector<FoundSnapshot> found;
    const std::string folder = snapshotFolder();
    if (folder.empty())
        return found;
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openRecoveryFolder(folder, trust));
    if (!dir.valid()) {
        // Nothing is read from a folder another user could have filled.
        if (trust != RecoveryTrust::Trusted) {
            found.emplace_back();
            found.back().state = SnapshotFound::NotTrusted;
        }
        return found;
    }
    const std::optional<std::string> onlyPath = pathOf(path);
    std::vector<std::uint64_t> owners;
    for (const std::string& name : namesIn(dir.get())) {
        // A claim left by a dead editor with no snapshot is tidied below,
        // so editors killed before their first snapshot leave nothing.
        if (const auto claimant = claimOwner(name)) {
            if (self == nullptr || *claimant != self->processId())
                owners.push_back(*claimant);
            continue;
        }
        const auto owner = snapshotOwner(name);
        if (!owner || (self != nullptr && *owner == self->processId()))
            continue;
        if (auto judged = judge(dir.get(), name, *owner, now, onlyPath)) {
            if (judged->state == SnapshotFound::Damaged || judged->state == SnapshotFound::Expired)
                owners.push_back(*owner);
            found.push_back(std::move(*judged));
        }
    }
    for (const std::uint64_t owner : owners)
        if (!claimHeld(dir.get(), owner))
            dropDeadClaim(dir.get(), owner);
    return found;
}

bool removeFoundSnapshot(const std::string& name)
{
    const auto owner = snapshotOwner(name);
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openStore(trust));
    if (!owner || !dir.valid() || claimHeld(dir.get(), *owner))
        return false;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && copyTrust(st) == RecoveryTrust::Trusted)
        ::unlinkat(dir.get(), name.c_str(), 0);
    dropDeadClaim(dir.get(), *owner);
    return true;
}

bool editorRunning(std::uint64_t processId)
{
    RecoveryTrust trust = RecoveryTrust::Trusted;
    FileDescriptor dir(openStore(trust));
    // A store that cannot be read cannot tell: a real claim is taken to be
    // alive, as settling a live editor's marks could lose its items.
    if (!dir.valid())
        return processId != 0;
    return processId != 0 && claimHeld(dir.get(), processId);
}

} // namespace quillet::fileio
