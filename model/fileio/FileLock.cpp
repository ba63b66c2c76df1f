/*
 * Takes an exclusive advisory lock on a lock file, retrying every 5 ms until it is granted or the
 * patience runs out. It returns an owner whose destructor closes the descriptor, which drops the
 * lock.
 */
#include "FileLock.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fileio/WriteFailure.h"

namespace quillet::fileio {

std::unique_ptr<FileLock> FileLock::take(const std::string& lockPath, std::chrono::milliseconds patience,
                                         WriteFailure* why)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        detail::noteFailure(why, WriteFailure::Cause::System, errno);
        return nullptr;
    }
    const auto until = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Only a lock held by someone else counts toward the timeout; an interrupted call retries
        // however late it is.
        const bool timedOut = error == EWOULDBLOCK && std::chrono::steady_clock::now() >= until;
        if ((error != EWOULDBLOCK && error != EINTR) || timedOut) {
            ::close(fd);
            detail::noteFailure(why, timedOut ? WriteFailure::Cause::InUse : WriteFailure::Cause::System, error);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock()
{
    ::close(static_cast<int>(m_handle));
}

} // namespace quillet::fileio
