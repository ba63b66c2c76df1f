/*
 * Makes a one-time ".bak" copy beside a file. The link-resolved original is copied to a randomly
 * named temporary file in the backup's folder, with retries while another program holds it. The
 * copy is then flushed and compared with bytes read fresh from the original. Only a verified copy
 * is renamed to the backup name; on any failure the temporary is deleted and a cause is recorded
 * in why. An existing backup is left as it is; one that is a folder, a link or the original file
 * itself reports NameTaken instead.
 */
#include <cerrno>
#include <random>
#include <string>

#include "FileIO.h"
#include "fileio/Win32.h"
#include "fileio/Win32Replace.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

// Applies to the backup's last name component: a 252-unit name plus ".bak" is 256 and is refused.
constexpr std::size_t LongestName = 255; // UTF-16 units in one name

bool sameFile(const fs::path& a, const fs::path& b)
{
    // Opened with no access rights, only to read the file's identity; FILE_FLAG_BACKUP_SEMANTICS
    // lets folders open too.
    auto identity = [](const fs::path& p, BY_HANDLE_FILE_INFORMATION& info) {
        Handle h(::CreateFileW(systemPath(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return h.valid() && ::GetFileInformationByHandle(h.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    // Two names are the same file when the volume serial and the 64-bit file index match, which
    // also catches hard links.
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber
           && x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

} // namespace

BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes, WriteFailure* why)
{
    if (path.empty())
        return BackupStatus::NotNeeded;
    // Resolving links means the attribute check, the copy and the read-back all use the file the
    // link names.
    const fs::path original = resolveLinks(pathOf(path));
    const DWORD attributes = ::GetFileAttributesW(systemPath(original).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return BackupStatus::NotNeeded;
    // Built from the path as given and not the resolved one, so a link "a.sav" is backed up as
    // "a.sav.bak" beside the link.
    const fs::path backup = pathOf(path + ".bak");
    if (backup.filename().wstring().size() > LongestName)
        return BackupStatus::NameTooLong;
    const DWORD existing = ::GetFileAttributesW(systemPath(backup).c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        // Only a file of its own is the player's original: a link, even a
        // hard one to the file itself, would be rewritten with it.
        if ((existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || sameFile(backup, original))
            return BackupStatus::NameTaken;
        return BackupStatus::AlreadyThere;
    }
    // The last error still comes from the GetFileAttributesW call above; only "not found" means
    // the name is free.
    if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        noteFailure(why, WriteFailure::Cause::System, errnoOf(error));
        return BackupStatus::Failed;
    }

    // Copied under a temporary name, checked against the original, and only
    // then given the backup's name, which it never takes from another file:
    // a partial copy would pass for the original next time.
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::GetCurrentProcessId()));
    // A random number below 1000000 is appended; the generator is seeded once per process, mixing
    // in the process id so that two instances started together pick different names.
    const fs::path temp = folderOf(backup)
                          / pathOf(temporaryPrefix(utf8Of(backup.filename())) + std::to_string(random() % 1000000));
    DWORD error = 0;
    // Passing TRUE makes CopyFileW fail instead of overwriting if the temporary name already
    // exists.
    const bool copied = retryWhileInUse(
        [&] { return ::CopyFileW(systemPath(original).c_str(), systemPath(temp).c_str(), TRUE) != 0; }, error);
    if (!copied) {
        noteFailure(why, isInUse(error) ? WriteFailure::Cause::InUse : WriteFailure::Cause::System, errnoOf(error));
        return BackupStatus::Failed;
    }
    // If the original cannot be read within maxBytes, there is nothing to compare against and the
    // backup fails.
    const auto want = readRegularFile(utf8Of(original), maxBytes);
    bool verified = false;
    {
        // Opened with no sharing, so no other process can change the temporary while it is flushed
        // and checked.
        Handle h(::CreateFileW(systemPath(temp).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (want && h.valid() && ::FlushFileBuffers(h.get())) {
            corruptForTesting(h.get(), backup);
            verified = holds(h.get(), *want);
        }
    }
    if (!verified) {
        ::DeleteFileW(systemPath(temp).c_str());
        // An unreadable original is recorded as System with EIO; a copy that differs is recorded
        // as ReadBackDiffers with no errno.
        noteFailure(why, want ? WriteFailure::Cause::ReadBackDiffers : WriteFailure::Cause::System, want ? 0 : EIO);
        return BackupStatus::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the rename fails if a file took the backup name meanwhile,
    // so an existing backup is never replaced.
    if (!::MoveFileExW(systemPath(temp).c_str(), systemPath(backup).c_str(), MOVEFILE_WRITE_THROUGH)) {
        // The error is recorded before DeleteFileW, which would overwrite the last error.
        noteFailure(why, WriteFailure::Cause::System, errnoOf(::GetLastError()));
        ::DeleteFileW(systemPath(temp).c_str());
        return BackupStatus::Failed;
    }
    return BackupStatus::Made;
}

} // namespace quillet::fileio
