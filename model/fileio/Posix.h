#pragma once

// The system calls the file layer shares, kept to this folder so that the
// rest of the model never sees them; another platform brings its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "FileIO.h"

namespace quillet::fileio::detail {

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
    bool closeNow();

private:
    int m_fd;
};

NodeKind nodeKindOf(mode_t mode);

// Follows symbolic links to the file that would really be written, so that
// the link itself survives the rename. A dangling link resolves to the path
// it names.
fs::path resolveLinks(fs::path path);

fs::path folderOf(const fs::path& target);

fs::path absolutePath(const fs::path& path);

// Writes all of `data` from the start of the file; `written` tells how far
// it got. False with errno set on failure.
bool writeAll(int fd, std::span<const std::uint8_t> data, std::size_t& written);

// Reads up to `size` bytes from the start of the file; fewer when it ends sooner.
bool readAllAt(int fd, std::size_t size, std::vector<std::uint8_t>& into);

// Whether the file behind fd now holds exactly `expected`.
bool holds(int fd, std::span<const std::uint8_t> expected);

bool sameFile(const struct stat& a, const struct stat& b);

void syncFolder(const fs::path& folder);

} // namespace quillet::fileio::detail
