/*
 * Runs a function in a forked child, optionally as an unprivileged user and under a file-size
 * limit, and hands its returned text back through a pipe. The parent reads until the pipe closes,
 * then waits; any abnormal or nonzero exit turns the result into "<child failed>".
 */
#include "SaveFileBuilder.h"

#include <csignal>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Children under limits need fork, rlimits and user switching: POSIX only.

namespace quillet::testing {

std::string runInChild(const ChildLimits& limits, const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<child failed>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (limits.dropPrivileges && ::geteuid() == 0) {
            const gid_t nogroup = 65534;
            // If the switch fails, the child sends the NoUnprivilegedUser text and exits 0, so the
            // caller gets that text instead of fn's result.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0) {
                const std::string text = NoUnprivilegedUser;
                ::_exit(::write(fds[1], text.data(), text.size()) < 0 ? 3 : 0);
            }
        }
        if (limits.fileSizeLimit >= 0) {
            // Without this the kernel kills the writer instead of failing its write.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are equal, so the child cannot raise it again; a negative limit
            // leaves size unlimited.
            const rlimit lim{static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(4);
        }
        const std::string text = fn();
        const ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 5);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    // End of file comes once the child exits, since the parent closed its own write end.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return text;
}

} // namespace quillet::testing
