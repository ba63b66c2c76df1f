#pragma once

// An advisory lock that editors sharing one file (the vault, from two
// desktop sessions or two machines on one home folder) take around each
// read-modify-write, so that neither writes over what the other just wrote.
// The system drops it when its process ends, however it ends.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "FileIO.h"

namespace quillet::fileio {

class FileLock {
public:
    // Locks `lockPath` (made if need be, private to the user), waiting up to
    // `patience` for another holder; nullptr, with the reason in `why`, when
    // it cannot be had.
    static std::unique_ptr<FileLock> take(const std::string& lockPath,
                                          std::chrono::milliseconds patience = std::chrono::seconds(5),
                                          WriteFailure* why = nullptr);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle;
};

// Whether the editor that took the autosave claim `processId` still runs.
bool editorRunning(std::uint64_t processId);

} // namespace quillet::fileio
