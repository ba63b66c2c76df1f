/*
 * Keeps one recovery copy per edited file in the "recovery" folder under %LOCALAPPDATA%\Quillet,
 * named by recoveryFileName from the file's absolute, link-resolved path. Each operation refuses a
 * folder or copy that is a link or the wrong kind of node. Copies are read through a handle that
 * never follows a reparse point. The path stored at the head of a copy decides who owns it:
 * keeping overwrites, and discarding deletes, only a copy whose stored path equals this file's
 * path.
 */
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "FileIO.h"
#include "fileio/ContentHash.h"
#include "fileio/RecoveryFormat.h"
#include "fileio/RecoveryJudgement.h"
#include "fileio/Win32.h"
#include "fileio/Win32Disk.h"
#include "fileio/Win32Replace.h"

namespace quillet::fileio {

using namespace detail;

namespace detail {

RecoveryTrust folderTrust(DWORD attributes)
{
    // The link test comes first, so a linked folder reports FolderIsLink and not its kind.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RecoveryTrust::FolderIsLink;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RecoveryTrust::FolderNotAFolder;
    return RecoveryTrust::Trusted;
}

RecoveryTrust copyTrust(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RecoveryTrust::CopyIsLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return RecoveryTrust::CopyNotAFile;
    return RecoveryTrust::Trusted;
}

DWORD attributesOf(const fs::path& path)
{
    return ::GetFileAttributesW(systemPath(path).c_str());
}

std::string stateFolder(const wchar_t* leaf)
{
    // An unset or relative LOCALAPPDATA gives an empty string, which every caller here takes to
    // mean there is no store.
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || !fs::path(local).is_absolute())
        return {};
    return utf8Of(fs::path(local) / L"Quillet" / leaf);
}

} // namespace detail

namespace {

// A copy, opened as itself (never through a link) and readable by others.
HANDLE openCopy(const fs::path& file)
{
    // Without FILE_SHARE_WRITE the open fails while another program is writing the copy;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself and not its target.
    return ::CreateFileW(systemPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::optional<std::string> recoveryOwner(HANDLE h, std::size_t pathLength)
{
    std::vector<std::uint8_t> all;
    bool firstLayout = false;
    if (!readAll(h, all, std::numeric_limits<std::uint64_t>::max()))
        return std::nullopt;
    // Cut to the header plus the expected path's length, so the parsed path can be no longer than
    // the one it is compared with.
    all.resize(std::min(all.size(), RecoveryPathAt + pathLength));
    return parseRecoveryPath(all, firstLayout);
}

std::string absoluteTargetOf(const std::string& path)
{
    // The same normalisation in find, keep and discard makes all three reach the same copy name
    // for one file.
    return utf8Of(absolutePath(resolveLinks(pathOf(path))));
}

} // namespace

std::string recoveryFolder()
{
    return stateFolder(L"recovery");
}

std::string displayPath(const std::string& path)
{
    return path; // Windows users read whole paths: there is no "~" to shorten to
}

std::optional<RecoveryCopy> findRecoveryCopy(const std::string& path, std::size_t maxBytes)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return std::nullopt;
    const std::string absoluteTarget = absoluteTargetOf(path);
    RecoveryCopy copy;
    const fs::path copyFile = pathOf(folder) / pathOf(recoveryFileName(absoluteTarget));
    copy.file = utf8Of(copyFile);

    const DWORD folderAttributes = attributesOf(pathOf(folder));
    const DWORD copyAttributes = attributesOf(copyFile);
    // With no copy the result is nullopt, distinct from a copy returned with a state.
    if (copyAttributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    // The chained assignments leave in copy.trust the first check that failed; an unreadable
    // folder leaves trust as RecoveryCopy starts it.
    if (folderAttributes == INVALID_FILE_ATTRIBUTES
        || (copy.trust = folderTrust(folderAttributes)) != RecoveryTrust::Trusted
        || (copy.trust = copyTrust(copyAttributes)) != RecoveryTrust::Trusted) {
        copy.state = RecoveryState::NotTrusted;
        return copy;
    }
    Handle h(openCopy(copyFile));
    if (!h.valid())
        return copy; // there, but not readable: not whole as far as anyone can tell

    // Room for maxBytes of content plus the stored path, header and record; a larger copy fails
    // readAll and is returned unjudged.
    const std::size_t limit = maxBytes + absoluteTarget.size() + RecoveryPathAt + RecoveryRecordSize;
    std::vector<std::uint8_t> stored;
    if (!readAll(h.get(), stored, limit))
        return copy;
    return judgeRecoveryCopy(std::move(copy), stored, absoluteTarget, maxBytes);
}

bool keepRecoveryCopy(const std::string& path, std::span<const std::uint8_t> oldBytes,
                      std::span<const std::uint8_t> newBytes)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return false;
    const std::string absoluteTarget = absoluteTargetOf(path);
    FileRecord file;
    DiskFingerprint disk;
    // If the target cannot be read, file keeps its default-constructed record.
    if (const auto bytes = readRegularFile(absoluteTarget, std::numeric_limits<std::size_t>::max(), &disk))
        file = {disk.size, disk.modifiedSeconds, disk.modifiedNanoseconds, disk.inode, disk.device, fnv1a64(*bytes)};

    std::error_code ec;
    // Errors here are ignored; the attribute check after it decides whether the folder can be
    // used.
    fs::create_directories(pathOf(folder), ec);
    const DWORD folderAttributes = attributesOf(pathOf(folder));
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || folderTrust(folderAttributes) != RecoveryTrust::Trusted)
        return false;
    const fs::path copyFile = pathOf(folder) / pathOf(recoveryFileName(absoluteTarget));
    // Another file's copy under the same hash is not ours to overwrite.
    if (attributesOf(copyFile) != INVALID_FILE_ATTRIBUTES) {
        // An unreadable existing copy cannot be proven ours, so it is not overwritten.
        Handle h(openCopy(copyFile));
        if (!h.valid() || recoveryOwner(h.get(), absoluteTarget.size()) != absoluteTarget)
            return false;
    }
    // The copy is stamped with the current time in whole seconds.
    const auto copy = recoveryCopyBytes(absoluteTarget, static_cast<std::int64_t>(std::time(nullptr)), oldBytes,
                                        newBytes, file);
    return writeAndRename(copyFile, copy) == AtomicResult::Written;
}

void discardRecoveryCopy(const std::string& path)
{
    const std::string folder = recoveryFolder();
    if (path.empty() || folder.empty())
        return;
    const std::string absoluteTarget = absoluteTargetOf(path);
    const fs::path copyFile = pathOf(folder) / pathOf(recoveryFileName(absoluteTarget));
    // A link or folder under the copy's name is never deleted.
    const DWORD attributes = attributesOf(copyFile);
    if (attributes == INVALID_FILE_ATTRIBUTES || copyTrust(attributes) != RecoveryTrust::Trusted)
        return;
    bool ours = false;
    {
        Handle h(openCopy(copyFile));
        ours = h.valid() && recoveryOwner(h.get(), absoluteTarget.size()) == absoluteTarget;
    }
    // The ownership check runs in its own scope, so our handle is already closed when the file is
    // deleted.
    if (ours)
        ::DeleteFileW(systemPath(copyFile).c_str());
}

} // namespace quillet::fileio
