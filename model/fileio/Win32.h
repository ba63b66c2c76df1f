#pragma once

// What the Windows file layer shares: handles, UTF-16 paths, and the errors
// worth waiting out. The face is FileIO.h; paths cross it as UTF-8.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <windows.h>

#include "FileIO.h"

namespace quillet::fileio::detail {

namespace fs = std::filesystem;

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { closeNow(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    bool closeNow();

private:
    HANDLE m_h;
};

// A UTF-8 path from the face as a path the system takes in UTF-16.
fs::path pathOf(const std::string& utf8);
std::string utf8Of(const fs::path& path);

// The absolute form of `path` for the wide API, with the long-path prefix
// so that no name fails for being deep in the tree.
std::wstring systemPath(const fs::path& path);

fs::path absolutePath(const fs::path& path);
fs::path folderOf(const fs::path& target);

// A symbolic link is followed to the file it names, so the link survives.
fs::path resolveLinks(fs::path path);

// The errno closest to a system error, for failureText.
int errnoOf(DWORD error);

// Sharing, lock and access-denied errors: another program (the game, a
// virus scanner, a backup tool) has the file open, usually for a moment.
bool isInUse(DWORD error);

// Retries `step` while it fails with an in-use error, for about two seconds
// in all; the error of the last try is left in `error`.
template <typename Step>
bool retryWhileInUse(Step step, DWORD& error)
{
    static constexpr DWORD PausesMs[] = {0, 1, 10, 20, 40, 80, 160, 250, 250, 250, 250, 250, 250, 250};
    for (const DWORD pause : PausesMs) {
        ::Sleep(pause);
        if (step())
            return true;
        error = ::GetLastError();
        if (!isInUse(error))
            return false;
    }
    return false;
}

bool writeAll(HANDLE h, std::span<const std::uint8_t> data);
bool readAll(HANDLE h, std::vector<std::uint8_t>& into, std::uint64_t limit);
// Whether the file behind h now holds exactly `expected`.
bool holds(HANDLE h, std::span<const std::uint8_t> expected);

NodeKind nodeKindOf(DWORD attributes);

// The stores' folders under %LOCALAPPDATA%\Quillet: "recovery", "autosave";
// empty when none can be named.
std::string stateFolder(const wchar_t* leaf);
DWORD attributesOf(const fs::path& path);
// Whether a folder of the stores, or a file in it, may be used. The folders
// lie in the user's own profile, whose access list keeps other users out;
// what is left to refuse is a link or the wrong kind of thing.
RecoveryTrust folderTrust(DWORD attributes);
RecoveryTrust copyTrust(DWORD attributes);

} // namespace quillet::fileio::detail
