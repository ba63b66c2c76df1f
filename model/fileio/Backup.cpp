#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FileIO.h"
#include "fileio/Posix.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

BackupStatus backUpOnce(const std::string& path, std::size_t maxBytes, WriteFailure* why)
{
    struct stat original {};
    if (path.empty() || ::stat(path.c_str(), &original) != 0 || !S_ISREG(original.st_mode))
        return BackupStatus::NotNeeded;
    const std::string backup = path + ".bak";
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0) {
        // Only a file of its own is the player's original: a link, even a
        // hard one to the file itself, would be rewritten with it.
        if (!S_ISREG(existing.st_mode) || sameFile(existing, original))
            return BackupStatus::NameTaken;
        return BackupStatus::AlreadyThere;
    }
    if (errno == ENAMETOOLONG)
        return BackupStatus::NameTooLong;
    if (errno != ENOENT) {
        noteSystemFailure(why);
        return BackupStatus::Failed;
    }
    errno = 0;
    const auto bytes = readRegularFile(path, maxBytes);
    if (!bytes) {
        noteFailure(why, WriteFailure::Cause::System, errno != 0 ? errno : EIO);
        return BackupStatus::Failed;
    }
    if (replaceFileContents(backup, *bytes, nullptr, why) == WriteStatus::Written)
        return BackupStatus::Made;
    // A partial copy would pass for the original next time.
    ::unlink(backup.c_str());
    return BackupStatus::Failed;
}
} // namespace quillet::fileio
