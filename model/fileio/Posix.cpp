/*
 * Thin wrappers over the POSIX calls the file layer shares: a descriptor owner that closes at most
 * once, and read and write loops that retry interrupted calls until done. Also a read-back check
 * of what a descriptor holds, plus helpers for following links, paths and syncing a folder.
 */
#include "fileio/Posix.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quillet::fileio::detail {

bool FileDescriptor::closeNow()
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    // Cleared before the result is returned, so the destructor never closes the same number again,
    // even after a failed close.
    m_fd = -1;
    return rc == 0;
}

NodeKind nodeKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return NodeKind::File;
    if (S_ISDIR(mode))
        return NodeKind::Folder;
    if (S_ISFIFO(mode))
        return NodeKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return NodeKind::Device;
    if (S_ISSOCK(mode))
        return NodeKind::Socket;
    return NodeKind::Other;
}

fs::path resolveLinks(fs::path path)
{
    // Forty hops bound a cycle of links; a path that is still a link after that is returned as it
    // stands.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        // A relative link target is read against the link's own folder, so a/b pointing to c gives
        // a/c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

fs::path folderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

fs::path absolutePath(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

bool writeAll(int fd, std::span<const std::uint8_t> data, std::size_t& written)
{
    written = 0;
    while (written < data.size()) {
        // Positional writes ignore the file offset, so a partial write resumes exactly where it
        // stopped.
        const ssize_t n = ::pwrite(fd, data.data() + written, data.size() - written, static_cast<off_t>(written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC; // no byte taken and no error given: no room
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool readAllAt(int fd, std::size_t size, std::vector<std::uint8_t>& into)
{
    into.resize(size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, into.data() + filled, size - filled, static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file before `size` is still a success; the vector is shrunk to what was actually
        // read.
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    into.resize(filled);
    return true;
}

bool holds(int fd, std::span<const std::uint8_t> expected)
{
    struct stat st {};
    // A size mismatch fails before any read, so a longer file never passes for holding a matching
    // prefix.
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != expected.size())
        return false;
    std::vector<std::uint8_t> back;
    return readAllAt(fd, expected.size(), back) && std::equal(back.begin(), back.end(), expected.begin(), expected.end());
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void syncFolder(const fs::path& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get()); // best effort: the data itself is already on disk
}

} // namespace quillet::fileio::detail
