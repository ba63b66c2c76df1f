/*
 * Takes an exclusive lock on the first byte of a lock file, creating the file if it is absent, and
 * waits up to patience for another holder to let go. The open shares every kind of access, so a
 * competing holder shows only as a failed lock attempt, which is retried every 5 ms. The returned
 * FileLock owns the handle, and destroying it closes the handle and releases the lock.
 */
#include "FileLock.h"

#include <thread>

#include "fileio/Win32.h"
#include "fileio/WriteFailure.h"

namespace quillet::fileio {

using namespace detail;

std::unique_ptr<FileLock> FileLock::take(const std::string& lockPath, std::chrono::milliseconds patience,
                                         WriteFailure* why)
{
    HANDLE h = ::CreateFileW(systemPath(pathOf(lockPath)).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        noteFailure(why, WriteFailure::Cause::System, errnoOf(::GetLastError()));
        return nullptr;
    }
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        OVERLAPPED at{};
        // LOCKFILE_FAIL_IMMEDIATELY makes the call return at once instead of blocking, so the
        // deadline below can be checked.
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            break;
        const DWORD error = ::GetLastError();
        // Only a lock violation is waited out; any other error fails at once as System. With a
        // patience of zero, exactly one attempt is made.
        const bool timedOut = error == ERROR_LOCK_VIOLATION && std::chrono::steady_clock::now() >= until;
        if (error != ERROR_LOCK_VIOLATION || timedOut) {
            ::CloseHandle(h);
            noteFailure(why, timedOut ? WriteFailure::Cause::InUse : WriteFailure::Cause::System,
                                errnoOf(error));
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::unique_ptr<FileLock>(new FileLock(reinterpret_cast<std::intptr_t>(h)));
}

FileLock::~FileLock()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

} // namespace quillet::fileio
