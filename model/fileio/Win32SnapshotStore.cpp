/*
 * Keeps crash-recovery snapshots in a per-user autosave folder and tells whose each one is. Each
 * editor takes a claim: a file named by its id, with its first byte held under an exclusive lock.
 * Any process can then learn whether that editor still runs by trying a shared lock on the same
 * byte, as claimHeld does. Snapshot names carry their owner's id, and a claim writes and removes
 * only its own. findSnapshots judges the other editors' snapshots, deletes damaged and expired
 * ones and tidies the claims of dead editors. The public functions check the folder's trust before
 * they delete anything.
 */
#include "SnapshotStore.h"
#include "FileLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <io.h>

#include "CharacterCodec.h"
#include "fileio/Win32.h"
#include "fileio/Win32Replace.h"
#include "fileio/SnapshotJudgement.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// The most bytes judge reads from one snapshot file: the offset of the path, 65536 bytes more, one
// record, the largest file the codec accepts and the hash.
constexpr std::size_t MaxSnapshotFile = SnapshotPathAt + 65536 + SnapshotRecordSize + CharacterCodec::MaxFileSize
                                        + SnapshotHashSize;

// Every name in the folder.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A listing error ends the loop quietly, so an unreadable folder yields fewer names or none
    // rather than a failure.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(utf8Of(it->path().filename()));
    return names;
}

fs::path fileIn(const std::string& folder, const std::string& name)
{
    return pathOf(folder) / pathOf(name);
}

HANDLE openShared(const fs::path& file, DWORD access, DWORD disposition)
{
    // Read, write and delete are shared so that other editors can probe or remove the same claim
    // while it is open here; FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it
    // points to.
    return ::CreateFileW(systemPath(file).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool lockFirstByte(HANDLE h, DWORD flags)
{
    OVERLAPPED at{};
    // Locks byte 0 alone without waiting: flags 0 asks for a shared lock and
    // LOCKFILE_EXCLUSIVE_LOCK for an exclusive one, and a conflicting lock makes the call fail at
    // once.
    return ::LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void unlockFirstByte(HANDLE h)
{
    OVERLAPPED at{};
    ::UnlockFileEx(h, 0, 1, 0, &at);
}

// Whether a running editor holds the claim `processId`; the system drops
// the lock when its process ends, however it ends.
bool claimHeld(const std::string& folder, std::uint64_t processId)
{
    // A missing claim file means no editor with that id is running.
    Handle h(openShared(fileIn(folder, claimFileName(processId)), GENERIC_READ, OPEN_EXISTING));
    if (!h.valid())
        return false;
    // A shared lock is refused while another handle holds the byte exclusively, as a live claim
    // does; any other failure counts as not held.
    if (!lockFirstByte(h.get(), 0))
        return ::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING;
    // The probe's own lock is released at once, so it never keeps an editor from its claim.
    unlockFirstByte(h.get());
    return false;
}

bool ownsAny(const std::vector<std::string>& names, std::uint64_t processId)
{
    for (const std::string& name : names)
        if (snapshotOwner(name) == processId)
            return true;
    return false;
}

// A dead editor's claim goes with its last snapshot; removed only while we
// hold its lock, so an editor taking it meanwhile keeps it.
void dropDeadClaim(const std::string& folder, std::uint64_t processId)
{
    // The claim stays while any snapshot in the folder still carries this id.
    if (ownsAny(namesIn(pathOf(folder)), processId))
        return;
    const fs::path claim = fileIn(folder, claimFileName(processId));
    Handle h(::CreateFileW(systemPath(claim).c_str(), GENERIC_READ | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // If the exclusive lock cannot be had, a live editor holds the claim and it is left alone.
    if (!h.valid() || !lockFirstByte(h.get(), LOCKFILE_EXCLUSIVE_LOCK))
        return;
    // The file goes when h closes at the end of the function, and the lock stays ours until then.
    FILE_DISPOSITION_INFO dispose{TRUE};
    ::SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose);
}

bool folderTrusted(const std::string& folder, RecoveryTrust& trust)
{
    // Starts as Trusted so that a folder that cannot be read returns false with Trusted, which
    // callers take as missing rather than untrusted.
    trust = RecoveryTrust::Trusted;
    const DWORD attributes = attributesOf(pathOf(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    trust = folderTrust(attributes);
    return trust == RecoveryTrust::Trusted;
}

bool makeFolder(const std::string& folder, WriteFailure* why)
{
    if (folder.empty()) {
        noteFailure(why, WriteFailure::Cause::NoRecoveryFolder, 0);
        return false;
    }
    std::error_code ec;
    fs::create_directories(pathOf(folder), ec);
    RecoveryTrust trust = RecoveryTrust::Trusted;
    if (folderTrusted(folder, trust))
        return true;
    // An untrusted folder reports its trust; otherwise the creation error is reported, which is 0
    // when create_directories succeeded but the folder still cannot be read.
    if (trust != RecoveryTrust::Trusted)
        noteRecoveryFailure(why, trust, folder);
    else
        noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, ec.value(), folder);
    return false;
}

std::optional<FoundSnapshot> judge(const std::string& folder, const std::string& name, std::uint64_t owner,
                                   std::int64_t now, const std::optional<std::string>& onlyPath)
{
    FoundSnapshot found;
    found.name = name;
    const fs::path file = fileIn(folder, name);
    // Checked before reading, so a running owner's unreadable snapshot is skipped rather than
    // deleted as damaged.
    const bool running = claimHeld(folder, owner);
    const DWORD attributes = attributesOf(file);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    // An untrusted copy is reported without being opened or deleted.
    if (copyTrust(attributes) != RecoveryTrust::Trusted) {
        found.state = SnapshotFound::NotTrusted;
        return found;
    }
    std::optional<Snapshot> parsed;
    {
        Handle h(openShared(file, GENERIC_READ, OPEN_EXISTING));
        std::vector<std::uint8_t> bytes;
        if (h.valid() && readAll(h.get(), bytes, MaxSnapshotFile))
            parsed = parseSnapshot(bytes);
    }
    // A snapshot whose recorded process id differs from the id in its name is treated as
    // unreadable.
    if (parsed && parsed->processId != owner)
        parsed.reset();
    // With a path filter, unreadable snapshots and those of other documents are left out entirely,
    // so no damaged copy is deleted then; an expired one for that path still is.
    if (onlyPath && (!parsed || parsed->path != *onlyPath))
        return std::nullopt;
    // A running owner's snapshot is reported as OwnerRunning and is not deleted.
    if (running) {
        if (!parsed)
            return std::nullopt;
        found.state = SnapshotFound::OwnerRunning;
    } else if (!parsed) {
        found.state = SnapshotFound::Damaged;
    } else if (snapshotExpired(parsed->takenAt, now)) {
        found.state = SnapshotFound::Expired;
    } else {
        found.state = SnapshotFound::Offered;
    }
    // Damaged and expired copies are deleted on sight; a damaged one comes back with no snapshot,
    // while an expired one still carries its parsed content.
    if (found.state == SnapshotFound::Damaged || found.state == SnapshotFound::Expired) {
        ::DeleteFileW(systemPath(file).c_str());
        if (found.state == SnapshotFound::Damaged)
            return found;
    }
    // Every path reaching here has a parsed snapshot: running owners without one and damaged
    // copies have returned above.
    found.snapshot = std::move(*parsed);

    judgeFoundBase(found);
    return found;
}

} // namespace

std::string snapshotFolder()
{
    return stateFolder(L"autosave");
}

std::unique_ptr<SnapshotClaim> SnapshotClaim::take(WriteFailure* why)
{
    const std::string folder = snapshotFolder();
    if (!makeFolder(folder, why))
        return nullptr;
    const std::uint64_t pid = ::GetCurrentProcessId();
    // Listed once, so snapshots that appear during the loop are not seen.
    const std::vector<std::string> names = namesIn(pathOf(folder));
    for (std::uint64_t round = 0; round < 4096; ++round) {
        // The process id fills the low 32 bits and the round sits above it: pid 1234 in round 1
        // gives 1234 + 2^32 = 4294968530. Up to 4096 ids per pid are tried.
        const std::uint64_t id = pid | round << 32;
        // An id that already names a snapshot is skipped, so a new editor never shares an id with
        // leftover snapshots.
        if (ownsAny(names, id))
            continue;
        // CREATE_NEW: a claim file left by a dead editor with the same pid is
        // its, not ours.
        HANDLE h = openShared(fileIn(folder, claimFileName(id)), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // An existing or busy claim file moves on to the next round; any other error means the
            // folder itself cannot be used.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || isInUse(error))
                continue;
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, errnoOf(error), folder);
            return nullptr;
        }
        // If the lock cannot be taken, this id is given up and the next is tried; the new file
        // stays behind.
        if (!lockFirstByte(h, LOCKFILE_EXCLUSIVE_LOCK)) {
            ::CloseHandle(h);
            continue;
        }
        // From here the descriptor owns the handle: closing m_handle closes the handle and so
        // releases the lock.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(h);
            // Reported as EMFILE; the handle is closed and the claim file stays behind.
            noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, EMFILE, folder);
            return nullptr;
        }
        return std::unique_ptr<SnapshotClaim>(new SnapshotClaim(id, fd));
    }
    // All 4096 ids for this pid were taken.
    noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, EEXIST, folder);
    return nullptr;
}

SnapshotClaim::SnapshotClaim(std::uint64_t processId, int handle) : m_processId(processId), m_handle(handle) {}

SnapshotClaim::~SnapshotClaim()
{
    // With no snapshot left, the claim goes with us; otherwise it stays
    // behind, unlocked, so a later editor given our pid takes another id.
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // Decided while the lock is still held, and only for a trusted folder; an untrusted one keeps
    // the claim file.
    const bool remove = folderTrusted(folder, trust) && !ownsAny(namesIn(pathOf(folder)), m_processId);
    ::_close(m_handle);
    if (remove)
        ::DeleteFileW(systemPath(fileIn(folder, claimFileName(m_processId))).c_str());
}

bool SnapshotClaim::write(const std::string& name, const Snapshot& snapshot, WriteFailure* why) const
{
    // A name owned by another id is refused with EINVAL, so this claim never overwrites another
    // editor's snapshot.
    if (snapshotOwner(name) != m_processId) {
        noteFailure(why, WriteFailure::Cause::System, EINVAL);
        return false;
    }
    const std::string folder = snapshotFolder();
    if (!makeFolder(folder, why))
        return false;
    WriteFailure writeWhy;
    // The inner failure's cause is dropped: only its errno reaches the caller, under
    // RecoveryFolderUnusable.
    if (writeAndRename(fileIn(folder, name), snapshotBytes(snapshot), nullptr, &writeWhy) != AtomicResult::Written) {
        noteFailure(why, WriteFailure::Cause::RecoveryFolderUnusable, writeWhy.error, folder);
        return false;
    }
    return true;
}

void SnapshotClaim::remove(const std::string& name) const
{
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // Names owned by other ids, and any name in an untrusted folder, are ignored without a report.
    if (snapshotOwner(name) == m_processId && folderTrusted(folder, trust))
        ::DeleteFileW(systemPath(fileIn(folder, name)).c_str());
}

void SnapshotClaim::removeAll() const
{
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    if (!folderTrusted(folder, trust))
        return;
    for (const std::string& name : namesIn(pathOf(folder)))
        if (snapshotOwner(name) == m_processId)
            ::DeleteFileW(systemPath(fileIn(folder, name)).c_str());
}

std::vector<FoundSnapshot> findSnapshots(const SnapshotClaim* self, std::int64_t now,
                                         const std::optional<std::string>& path)
{
    std::vector<FoundSnapshot> found;
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // A missing or unnamed folder gives an empty list; an untrusted one gives a single entry with
    // state NotTrusted and no name.
    if (folder.empty() || !folderTrusted(folder, trust)) {
        if (trust != RecoveryTrust::Trusted) {
            found.emplace_back();
            found.back().state = SnapshotFound::NotTrusted;
        }
        return found;
    }
    std::optional<std::string> onlyPath;
    // An empty path means no filter; a given one is made absolute before it is compared with the
    // path stored in each snapshot.
    if (path && !path->empty())
        onlyPath = utf8Of(absolutePath(pathOf(*path)));
    std::vector<std::uint64_t> owners;
    for (const std::string& name : namesIn(pathOf(folder))) {
        // A claim left by a dead editor with no snapshot is tidied below,
        // so editors killed before their first snapshot leave nothing.
        if (const auto claimant = claimOwner(name)) {
            if (self == nullptr || *claimant != self->processId())
                owners.push_back(*claimant);
            continue;
        }
        const auto owner = snapshotOwner(name);
        // Names that are neither claims nor snapshots are skipped, as are this editor's own
        // snapshots.
        if (!owner || (self != nullptr && *owner == self->processId()))
            continue;
        if (auto judged = judge(folder, name, *owner, now, onlyPath)) {
            // Owners of copies just deleted are gathered so that their claims can be dropped
            // below.
            if (judged->state == SnapshotFound::Damaged || judged->state == SnapshotFound::Expired)
                owners.push_back(*owner);
            found.push_back(std::move(*judged));
        }
    }
    // An owner can appear more than once; dropDeadClaim keeps a claim whose id still has a
    // snapshot and does nothing once the file is gone.
    for (const std::uint64_t owner : owners)
        if (!claimHeld(folder, owner))
            dropDeadClaim(folder, owner);
    return found;
}

bool removeFoundSnapshot(const std::string& name)
{
    const auto owner = snapshotOwner(name);
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // Refused when the name carries no owner, the folder is untrusted or the owner still runs.
    if (!owner || !folderTrusted(folder, trust) || claimHeld(folder, *owner))
        return false;
    const fs::path file = fileIn(folder, name);
    const DWORD attributes = attributesOf(file);
    // An untrusted copy is left in place, yet true is returned, as it is when the file was already
    // gone.
    if (attributes != INVALID_FILE_ATTRIBUTES && copyTrust(attributes) == RecoveryTrust::Trusted)
        ::DeleteFileW(systemPath(file).c_str());
    dropDeadClaim(folder, *owner);
    return true;
}

bool editorRunning(std::uint64_t processId)
{
    const std::string folder = snapshotFolder();
    RecoveryTrust trust = RecoveryTrust::Trusted;
    // A store that cannot be read cannot tell: a real claim is taken to be
    // alive, as settling a live editor's marks could lose its items.
    if (!folderTrusted(folder, trust))
        return processId != 0;
    // An id of 0 is reported as not running.
    return processId != 0 && claimHeld(folder, processId);
}

} // namespace quillet::fileio
