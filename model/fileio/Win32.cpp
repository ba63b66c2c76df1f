/*
 * Helpers the Windows file layer shares: turning UTF-8 text into paths and back, building absolute
 * wide paths with the long-path prefix, following symbolic links, mapping system errors to errno
 * values, and reading or writing a whole file through an open handle. writeAll and readAll each
 * move to offset zero first, so a handle can be passed in at any position. holds builds on readAll
 * to compare a file with the bytes it should contain. Handle owns one HANDLE, closes it once, and
 * then marks it invalid.
 */
#include "fileio/Win32.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quillet::fileio::detail {

bool Handle::closeNow()
{
    // A handle that was never opened, or is already closed, counts as closed successfully, so the
    // destructor can run safely after closeNow.
    if (!valid())
        return true;
    const BOOL ok = ::CloseHandle(m_h);
    // Marked invalid even when CloseHandle fails, so the destructor never closes the same value a
    // second time.
    m_h = INVALID_HANDLE_VALUE;
    return ok != 0;
}

fs::path pathOf(const std::string& utf8)
{
    // The bytes go in as char8_t so that the path reads them as UTF-8 and not in the active code
    // page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path absolutePath(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // On failure the path comes back as given, possibly still relative; lexically_normal removes
    // "." and folds ".." as text only, without looking at the disk.
    return ec ? path : absolute.lexically_normal();
}

fs::path folderOf(const fs::path& target)
{
    // A bare name such as "save.dat" has no parent, so its folder is the current one.
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::wstring systemPath(const fs::path& path)
{
    // make_preferred turns every '/' into '\', which is needed because the prefixed form skips the
    // system's separator conversion.
    std::wstring text = absolutePath(path).make_preferred().wstring();
    // A path that already has the prefix comes back unchanged, so the prefix is never doubled.
    if (text.starts_with(L"\\\\?\\"))
        return text;
    // "\\host\share\f" becomes "\\?\UNC\host\share\f": the two leading backslashes are replaced
    // and not kept.
    if (text.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + text.substr(2);
    return L"\\\\?\\" + text;
}

fs::path resolveLinks(fs::path path)
{
    // At most 40 hops, so a loop of links ends; after the last hop the path reached is returned
    // even if it is still a link.
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec))
            return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        // A relative target is joined to the link's folder without normalising, e.g. link
        // "C:\a\s.dat" naming "..\b\s.dat" gives "C:\a\..\b\s.dat".
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// Any error not listed below becomes EIO.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

bool isInUse(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool writeAll(HANDLE h, std::span<const std::uint8_t> data)
{
    LARGE_INTEGER start{};
    // The data is written from offset zero whatever the handle's position was.
    if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return false;
    std::size_t written = 0;
    while (written < data.size()) {
        // Each call writes at most 2^30 bytes (1 GiB) because WriteFile takes a DWORD count; 3.5
        // GiB goes out in four calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(h, data.data() + written, chunk, &n, nullptr))
            return false;
        if (n == 0) {
            ::SetLastError(ERROR_DISK_FULL); // nothing taken and no error given: no room
            return false;
        }
        written += n;
    }
    // Truncates at the current position, so any older, longer content past the new bytes is cut
    // off.
    return ::SetEndOfFile(h) != 0;
}

bool readAll(HANDLE h, std::vector<std::uint8_t>& into, std::uint64_t limit)
{
    LARGE_INTEGER size{};
    LARGE_INTEGER start{};
    // A file larger than limit fails before any byte is read; the size is taken once, so a file
    // that grows meanwhile is read only up to that size.
    if (!::GetFileSizeEx(h, &size) || static_cast<std::uint64_t>(size.QuadPart) > limit
        || !::SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return false;
    into.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t filled = 0;
    while (filled < into.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size() - filled, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(h, into.data() + filled, chunk, &n, nullptr))
            return false;
        // The file ended before the size seen at the start: reading stops and keeps what arrived.
        if (n == 0)
            break;
        filled += n;
    }
    // Shrinks the buffer to the bytes actually read when the file turned out shorter.
    into.resize(filled);
    return true;
}

bool holds(HANDLE h, std::span<const std::uint8_t> expected)
{
    std::vector<std::uint8_t> back;
    // The limit is expected.size(), so a file even one byte longer fails readAll; a shorter one
    // fails the four-iterator equal, which compares lengths too.
    return readAll(h, back, expected.size()) && std::equal(back.begin(), back.end(), expected.begin(), expected.end());
}

NodeKind nodeKindOf(DWORD attributes)
{
    // Directory is tested first, so attributes with both the directory and device bits read as
    // Folder.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return NodeKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return NodeKind::Device;
    return NodeKind::File;
}

} // namespace quillet::fileio::detail
