/*
 * Reads and sets file metadata for tests, through the Win32 API on Windows and through stat and
 * std::filesystem elsewhere. statOf gives size, modification time as seconds and nanoseconds since
 * the Unix epoch, a file index and a device or volume number; setModifiedTime writes such a time
 * back, and timeNow reads the clock in the same split. Paths come as UTF-8 bytes.
 */
#include "DiskFiles.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace quillet::testing {

namespace chrono = std::chrono;

FileStat statOf(const std::string& path)
{
#ifdef _WIN32
    // The UTF-8 bytes become a wide name so non-ASCII paths open correctly.
    const std::wstring name = std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
    // No access rights are asked, only metadata; backup semantics lets a folder open too.
    HANDLE h = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    if (!ok)
        throw std::runtime_error("cannot look at " + path);
    // 100 ns steps since 1601.
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32)
                                                 | info.ftLastWriteTime.dwLowDateTime);
    // The seconds are shifted from the 1601 count to the 1970 one; the remainder in 100 ns steps
    // becomes nanoseconds.
    return {(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            ticks / 10'000'000 - 11'644'473'600, ticks % 10'000'000 * 100,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, info.dwVolumeSerialNumber};
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot look at " + path);
    return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino, st.st_dev};
#endif
}

void setModifiedTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    const chrono::sys_time<chrono::nanoseconds> when{chrono::seconds(seconds) + chrono::nanoseconds(nanoseconds)};
    std::filesystem::last_write_time(std::filesystem::path(std::u8string(path.begin(), path.end())),
                                     chrono::file_clock::from_sys(when));
}

TimePoint timeNow()
{
    const auto since = chrono::system_clock::now().time_since_epoch();
    const auto seconds = chrono::duration_cast<chrono::seconds>(since);
    // For example, 1.25 s after the epoch gives {1, 250000000}.
    return {seconds.count(), chrono::duration_cast<chrono::nanoseconds>(since - seconds).count()};
}

} // namespace quillet::testing
