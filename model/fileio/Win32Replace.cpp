#include "fileio/Win32Replace.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "fileio/ContentHash.h"
#include "fileio/Win32.h"
#include "fileio/Win32Disk.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

namespace {

void noteError(WriteFailure* why, DWORD error)
{
    noteFailure(why, WriteFailure::Cause::System, errnoOf(error));
}

// Removes temporary files named with `prefix` that no writer holds: a live
// writer keeps its file open without sharing until it has its final name.
void removeLeftovers(const fs::path& folder, const std::wstring& prefix)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = systemPath(folder / prefix) + L"*";
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            ::DeleteFileW(systemPath(folder / found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// A new empty file in `folder` named `prefix` plus six random characters,
// open for writing, reading and renaming, and shared with no one.
HANDLE createTemporary(const fs::path& folder, const std::wstring& prefix, fs::path& tempPath, DWORD& error)
{
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::GetCurrentProcessId()));
    constexpr std::wstring_view Letters = L"abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = prefix;
        for (int i = 0; i < 6; ++i)
            name += Letters[random() % Letters.size()];
        tempPath = folder / name;
        HANDLE h = ::CreateFileW(systemPath(tempPath).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    error = ERROR_FILE_EXISTS;
    return INVALID_HANDLE_VALUE;
}

// FileRenameInfoEx, which MinGW's headers name only for targets newer than
// the one a Windows 10 build names; the class's number is fixed.
constexpr auto RenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

bool unsupported(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION
           || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Renames the file open as `h` to `target`, replacing what has the name.
// With POSIX semantics the old file's open handles keep it; without, a
// target open elsewhere refuses the rename.
bool renameByHandle(HANDLE h, const fs::path& target, bool posixSemantics)
{
    const std::wstring name = systemPath(target);
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    if (posixSemantics)
        info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    else
        info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.c_str(), nameBytes);
    return ::SetFileInformationByHandle(h, posixSemantics ? RenameInfoEx : FileRenameInfo, info,
                                        static_cast<DWORD>(buffer.size()))
           != 0;
}

void deleteOnClose(HANDLE h)
{
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
}

} // namespace

namespace detail {

void corruptForTesting(void* handle, const fs::path& target)
{
    const WriteCorrupter& corrupter = writeCorrupter();
    if (!corrupter)
        return;
    // The seam speaks C runtime descriptors; one over a copy of the handle
    // leaves ours open when it is closed.
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(copy);
        return;
    }
    corrupter(fd, utf8Of(target));
    ::_close(fd);
}

AtomicResult writeAndRename(const fs::path& target, std::span<const std::uint8_t> data, DiskFingerprint* fingerprint,
                            WriteFailure* why)
{
    const fs::path folder = folderOf(target);
    const std::wstring prefix = pathOf(temporaryPrefix(utf8Of(target.filename()))).wstring();
    removeLeftovers(folder, prefix);

    fs::path tempPath;
    DWORD error = 0;
    Handle h(createTemporary(folder, prefix, tempPath, error));
    if (!h.valid()) {
        noteError(why, error);
        return AtomicResult::NoTemporary;
    }
    auto discard = [&](AtomicResult result) {
        deleteOnClose(h.get());
        h.closeNow();
        ::DeleteFileW(systemPath(tempPath).c_str()); // when the handle could not mark it
        return result;
    };
    if (!writeAll(h.get(), data) || !::FlushFileBuffers(h.get())) {
        noteError(why, ::GetLastError());
        return discard(AtomicResult::WriteFailed);
    }
    corruptForTesting(h.get(), target);
    if (!holds(h.get(), data)) {
        noteFailure(why, WriteFailure::Cause::ReadBackDiffers, 0);
        return discard(AtomicResult::WriteFailed);
    }
    DiskFingerprint landed;
    if (fingerprint != nullptr && !fingerprintOf(h.get(), contentHash(data), landed)) {
        noteError(why, ::GetLastError());
        return discard(AtomicResult::WriteFailed);
    }

    bool posixSemantics = true;
    auto rename = [&] {
        if (posixSemantics) {
            if (renameByHandle(h.get(), target, true))
                return true;
            const DWORD refused = ::GetLastError();
            if (!unsupported(refused)) {
                ::SetLastError(refused);
                return false;
            }
            posixSemantics = false; // an older system, or a file system without them
        }
        return renameByHandle(h.get(), target, false);
    };
    bool renamed = retryWhileInUse(rename, error);
    if (!renamed && unsupported(error)) {
        // The last way: by name, which needs our handle closed first.
        h.closeNow();
        renamed = retryWhileInUse(
            [&] {
                return ::MoveFileExW(systemPath(tempPath).c_str(), systemPath(target).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       != 0;
            },
            error);
    }
    if (!renamed) {
        // Only a rename refused past every retry means the save is held open:
        // a folder that refuses a new file refuses it at once.
        noteFailure(why, isInUse(error) ? WriteFailure::Cause::InUse : WriteFailure::Cause::System, errnoOf(error));
        return discard(isInUse(error) ? AtomicResult::InUse : AtomicResult::RenameRefused);
    }
    // A rename keeps the file's index and modification time.
    if (fingerprint != nullptr)
        *fingerprint = landed;
    return AtomicResult::Written;
}

} // namespace detail

WriteStatus replaceFileContents(const std::string& path, std::span<const std::uint8_t> data,
                                DiskFingerprint* fingerprint, WriteFailure* why)
{
    if (path.empty())
        return WriteStatus::CannotCreate;
    const fs::path target = resolveLinks(pathOf(path));

    const DWORD attributes = ::GetFileAttributesW(systemPath(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        noteFailure(why, WriteFailure::Cause::NotAFile, 0);
        if (why != nullptr)
            why->node = NodeKind::Folder;
        return WriteStatus::CannotCreate;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        noteFailure(why, WriteFailure::Cause::System, EACCES);
        return WriteStatus::CannotCreate;
    }

    // Nothing is ever rewritten in place here: where the new file cannot take
    // the name (the game holds it, the folder refuses) the old one stays whole.
    return replaceOutcome(writeAndRename(target, data, fingerprint, why), utf8Of(target))
        .value_or(WriteStatus::CannotCreate);
}

} // namespace quillet::fileio
