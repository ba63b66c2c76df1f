/*
 * Catches termination signals through a self-pipe: the handler writes one byte per signal into a
 * non-blocking pipe, and a QSocketNotifier on the read end wakes the event loop, which drains the
 * pipe and emits received for each number. The pipe's ends are shared file-level state, so only
 * one instance may exist at a time.
 */
#include "EndSignals.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>
#endif

#include <QSocketNotifier>

namespace quillet::ui {

#ifndef _WIN32

namespace {

constexpr int Caught[] = {SIGTERM, SIGINT, SIGHUP};
int selfPipe[2] = {-1, -1};

void tellLoop(int signal)
{
    // Only what is safe in a handler: a byte into a pipe that never blocks.
    const int saved = errno;
    // One byte per signal is enough for these numbers.
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(selfPipe[1], &number, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    // On failure no handler is installed and m_notifier stays null, which the destructor checks.
    if (::pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep ending the editor at once
    m_notifier = new QSocketNotifier(selfPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = tellLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Caught)
        ::sigaction(signal, &action, nullptr);
}

EndSignals::~EndSignals()
{
    if (m_notifier == nullptr)
        return;
    // Default handling comes back before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (const int signal : Caught)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(selfPipe[0]);
    ::close(selfPipe[1]);
    selfPipe[0] = selfPipe[1] = -1;
}

void EndSignals::readPipe()
{
    unsigned char number = 0;
    // The read end does not block, so the loop ends once the pipe is empty.
    while (::read(selfPipe[0], &number, 1) == 1)
        emit received(number);
}

#else

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}
EndSignals::~EndSignals() = default;
void EndSignals::readPipe() {}

#endif

} // namespace quillet::ui
