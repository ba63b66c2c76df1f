#include "fileio/Win32Disk.h"

#include <cerrno>

#include "fileio/Win32.h"

namespace quillet::fileio {

namespace detail {

namespace {

// File times count 100 ns steps from 1601; the fingerprint counts from 1970.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t EpochDifferenceSeconds = 11'644'473'600;
// The coarsest step of file times in use (FAT's).
constexpr std::int64_t CoarsestTimeStepTicks = 2 * TicksPerSecond;

std::int64_t ticksOf(FILETIME t)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

} // namespace

bool fingerprintOf(HANDLE h, std::uint64_t hash, DiskFingerprint& into)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    FILETIME nowTime{};
    ::GetSystemTimePreciseAsFileTime(&nowTime);
    const std::int64_t modified = ticksOf(info.ftLastWriteTime);
    into.recentlyModified = ticksOf(nowTime) - modified < CoarsestTimeStepTicks; // a time in the future counts too
    into.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    into.modifiedSeconds = modified / TicksPerSecond - EpochDifferenceSeconds;
    into.modifiedNanoseconds = modified % TicksPerSecond * 100;
    into.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    into.device = info.dwVolumeSerialNumber;
    into.hash = hash;
    return true;
}

} // namespace detail

using namespace detail;

namespace {

// Opened for reading while letting others read, write and rename it: a look
// must never get in the game's way. Folders do not open this way.
HANDLE openForLook(const fs::path& path)
{
    return ::CreateFileW(systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::optional<Node> nodeAt(const std::string& path, int& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExW(systemPath(pathOf(path)).c_str(), GetFileExInfoStandard, &data)) {
        // errno too, as a failed stat sets it: callers tell a failed look-up
        // from a folder or device by it.
        error = path.empty() ? ENOENT : errnoOf(::GetLastError());
        errno = error;
        return std::nullopt;
    }
    return Node{nodeKindOf(data.dwFileAttributes), (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

DiskChange diskChanged(const std::string& path, const DiskFingerprint& known)
{
    if (path.empty())
        return DiskChange::Missing;
    Handle h(openForLook(pathOf(path)));
    DiskFingerprint now;
    if (!h.valid()) {
        // A folder refuses a plain open; a file held by the game is there but unreadable.
        const DWORD attributes = ::GetFileAttributesW(systemPath(pathOf(path)).c_str());
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ? DiskChange::Missing
                                                                                                : DiskChange::Changed;
    }
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !fingerprintOf(h.get(), known.hash, now))
        return DiskChange::Missing;
    if (now.size != known.size)
        return DiskChange::Changed;
    if (!known.recentlyModified && now.modifiedSeconds == known.modifiedSeconds
        && now.modifiedNanoseconds == known.modifiedNanoseconds && now.inode == known.inode && now.device == known.device)
        return DiskChange::Unchanged;
    std::vector<std::uint8_t> bytes;
    return readAll(h.get(), bytes, known.size) && bytes.size() == known.size && contentHash(bytes) == known.hash
               ? DiskChange::Unchanged
               : DiskChange::Changed;
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         DiskFingerprint* fingerprint)
{
    if (path.empty())
        return std::nullopt;
    Handle h(openForLook(pathOf(path)));
    if (!h.valid()) {
        errno = errnoOf(::GetLastError()); // as a failed open sets it: the reason a load gives
        return std::nullopt;
    }
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        return std::nullopt;
    // The fingerprint's times come from before the read, as on every platform:
    // a write racing the read shows as a change later, never hides one.
    DiskFingerprint before;
    if (!fingerprintOf(h.get(), 0, before))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!readAll(h.get(), bytes, maxBytes))
        return std::nullopt;
    if (fingerprint != nullptr) {
        *fingerprint = before;
        fingerprint->hash = contentHash(bytes);
    }
    return bytes;
}

} // namespace quillet::fileio
