#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::fileio {

namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { closeNow(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Reports whether the close itself succeeded: on some file systems that is
    // where a delayed write error finally shows.
    bool closeNow()
    {
        if (m_fd < 0)
            return true;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

// Follows symbolic links to the file that would really be written, so that
// the link itself survives the rename. A dangling link resolves to the path
// it names.
fs::path resolveLinks(fs::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

fs::path folderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool writeAll(int fd, std::span<const std::uint8_t> data, std::size_t& written)
{
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int createTemporaryBeside(const fs::path& target, fs::path& tempPath)
{
    static unsigned counter = 0;
    const fs::path folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Hidden, and named after the target so a leftover explains itself.
        std::string name = ".";
        name += target.filename().string();
        name += ".quillet-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(++counter);
        tempPath = folder / name;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolder(const fs::path& target)
{
    const fs::path folder = folderOf(target);
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get()); // best effort: the data itself is already on disk
}

WriteOutcome writeInPlace(const fs::path& target, std::span<const std::uint8_t> data)
{
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid())
        return {WriteStatus::CannotCreate, 0};
    std::size_t written = 0;
    if (!writeAll(fd.get(), data, written))
        return {WriteStatus::WriteFailed, written};
    if (::fsync(fd.get()) != 0 || !fd.closeNow())
        return {WriteStatus::WriteFailed, written};
    return {WriteStatus::Written, written};
}

} // namespace

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes)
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
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

WriteOutcome replaceFileContents(const std::string& path, std::span<const std::uint8_t> data)
{
    if (path.empty())
        return {WriteStatus::CannotCreate, 0};
    const fs::path target = resolveLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (S_ISDIR(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return {WriteStatus::CannotCreate, 0};

    fs::path tempPath;
    FileDescriptor fd(createTemporaryBeside(target, tempPath));
    if (!fd.valid())
        return writeInPlace(target, data);

    auto discard = [&](WriteOutcome outcome) {
        fd.closeNow();
        ::unlink(tempPath.c_str());
        return outcome;
    };

    if (exists) {
        // Best effort: an owner change needs privileges, and the data matter more.
        ::fchmod(fd.get(), existing.st_mode & 07777);
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
            // Owner kept as ours; permission bits were still copied.
        }
    }

    std::size_t written = 0;
    if (!writeAll(fd.get(), data, written))
        return discard({WriteStatus::WriteFailed, written});
    if (::fsync(fd.get()) != 0)
        return discard({WriteStatus::WriteFailed, written});
    if (!fd.closeNow()) {
        ::unlink(tempPath.c_str());
        return {WriteStatus::WriteFailed, written};
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        // Some files can be written but not replaced: a file bind-mounted on
        // its own, or another user's file in a sticky folder.
        ::unlink(tempPath.c_str());
        return writeInPlace(target, data);
    }
    syncFolder(target);
    return {WriteStatus::Written, written};
}

BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes)
{
    struct stat original {};
    if (path.empty() || ::stat(path.c_str(), &original) != 0 || !S_ISREG(original.st_mode))
        return BackupStatus::NotNeeded;
    const std::string backup = path + ".bak";
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0) {
        // A file of that name is the player's original: keep it. Anything
        // else in its place (a folder, a dangling link) leaves no backup.
        struct stat target {};
        return ::stat(backup.c_str(), &target) == 0 && S_ISREG(target.st_mode) ? BackupStatus::AlreadyThere
                                                                               : BackupStatus::Failed;
    }
    const auto bytes = readRegularFile(path, maxBytes);
    if (!bytes)
        return BackupStatus::Failed;
    if (replaceFileContents(backup, *bytes).status == WriteStatus::Written)
        return BackupStatus::Made;
    // A partial copy would pass for the original next time.
    ::unlink(backup.c_str());
    return BackupStatus::Failed;
}

} // namespace quillet::fileio
