#include "fileio/DiskFingerprint.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>

#include "fileio/Posix.h"

namespace quillet::fileio {

namespace detail {

// The coarsest step of file times in use (FAT's).
constexpr std::int64_t CoarsestTimeStepNanoseconds = 2'000'000'000;

DiskFingerprint fingerprintOf(const struct stat& st, std::uint64_t hash)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1'000'000'000
                             + (now.tv_nsec - st.st_mtim.tv_nsec);
    DiskFingerprint f;
    f.recentlyModified = age < CoarsestTimeStepNanoseconds; // a time in the future counts too
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.modifiedSeconds = st.st_mtim.tv_sec;
    f.modifiedNanoseconds = st.st_mtim.tv_nsec;
    f.inode = st.st_ino;
    f.device = st.st_dev;
    f.hash = hash;
    return f;
}
} // namespace detail

using namespace detail;

std::optional<Node> nodeAt(const std::string& path, int& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    return Node{nodeKindOf(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

DiskChange diskChanged(const std::string& path, const DiskFingerprint& known)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return DiskChange::Missing;
    const DiskFingerprint now = fingerprintOf(st, known.hash);
    if (now.size != known.size)
        return DiskChange::Changed;
    if (!known.recentlyModified && now.modifiedSeconds == known.modifiedSeconds
        && now.modifiedNanoseconds == known.modifiedNanoseconds && now.inode == known.inode && now.device == known.device)
        return DiskChange::Unchanged;
    DiskFingerprint read;
    const auto bytes = readRegularFile(path, static_cast<std::size_t>(known.size), &read);
    return bytes && bytes->size() == known.size && read.hash == known.hash ? DiskChange::Unchanged
                                                                             : DiskChange::Changed;
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                         DiskFingerprint* fingerprint)
{
    if (path.empty())
        return std::nullopt;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return std::nullopt;

    // The size seen now is the snapshot we read; a file still being written
    // by someone else is not ours to chase.
    std::vector<std::uint8_t> bytes;
    if (!readAllAt(fd.get(), static_cast<std::size_t>(st.st_size), bytes))
        return std::nullopt;
    // Times from before the read and the hash of what was read: a write
    // racing the read shows as a change later, never hides one.
    if (fingerprint != nullptr)
        *fingerprint = fingerprintOf(st, contentHash(bytes));
    return bytes;
}
} // namespace quillet::fileio
