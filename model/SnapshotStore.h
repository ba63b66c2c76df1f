#pragma once

// Background snapshots of characters' unsaved edits, kept in the user's own
// state folder, never beside the save where the game or a sync folder would
// pick them up, and offered back after a crash. Built in model/fileio, one
// set of files per platform, like FileIO.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileIO.h"
#include "fileio/SnapshotFormat.h"

namespace quillet::fileio {

using Snapshot = detail::Snapshot;
using BaseFile = detail::BaseFile;
using BaseState = detail::BaseState;

// $XDG_STATE_HOME/quillet/autosave, or ~/.local/state/quillet/autosave (on
// Windows %LOCALAPPDATA%\Quillet\autosave); empty when none can be named.
std::string snapshotFolder();

// A running editor's hold on its snapshots: an exclusive lock on the file
// claimFileName(processId()) in the store, kept for as long as the process
// lives (the system drops it when the process dies, however it dies), so
// another editor never offers snapshots that are still being kept. An
// unlocked claim file is a dead editor's. A new editor given the pid of a
// dead one takes another id, so it never mistakes the dead one's snapshots
// for its own.
class SnapshotClaim {
public:
    // Takes this process's claim, making the folder (0700) if need be;
    // nullptr, with the reason in `why`, when the store cannot be used.
    static std::unique_ptr<SnapshotClaim> take(WriteFailure* why = nullptr);
    ~SnapshotClaim();
    SnapshotClaim(const SnapshotClaim&) = delete;
    SnapshotClaim& operator=(const SnapshotClaim&) = delete;

    std::uint64_t processId() const { return m_processId; }

    // Writes (or replaces) the snapshot named `name` (from snapshotFileName
    // or unsavedSnapshotFileName) as a private file, atomically and read
    // back; false, with the reason in `why`, when it could not be.
    bool write(const std::string& name, const Snapshot& snapshot, WriteFailure* why = nullptr) const;
    // Removes one of this editor's snapshots, if it is there.
    void remove(const std::string& name) const;
    // Removes every snapshot this editor wrote: a normal exit.
    void removeAll() const;

private:
    SnapshotClaim(std::uint64_t processId, int handle);
    std::uint64_t m_processId = 0;
    int m_handle = -1;
};

// The claim file of the editor `processId` (an id from SnapshotClaim).
std::string claimFileName(std::uint64_t processId);

enum class SnapshotFound {
    Offered,      // whole, its editor gone: worth offering
    OwnerRunning, // its editor still holds its claim: not ours to offer
    Damaged,      // torn, or its bytes do not match its hash: removed
    Expired,      // older than 30 days: removed
    NotTrusted,   // the folder or the file is another user's, a link or open to others: left, unread
};

struct FoundSnapshot {
    std::string name; // in the store
    SnapshotFound state = SnapshotFound::Damaged;
    Snapshot snapshot; // for Offered and OwnerRunning
    // The file at the snapshot's path now, against the one the edits
    // started from; and its fingerprint, for a later changed-on-disk check.
    BaseState base = BaseState::Same;
    std::optional<DiskFingerprint> disk;
};

// Every snapshot in the store at `now` (seconds since the epoch), skipping
// those of `self` (this editor's own, nullable). Damaged and expired ones are
// removed as they are found and still reported, so the player can be told.
// With `path`, only the snapshots of that save file. A folder that is not
// trusted is one NotTrusted entry with an empty name.
std::vector<FoundSnapshot> findSnapshots(const SnapshotClaim* self, std::int64_t now,
                                         const std::optional<std::string>& path = std::nullopt);

// Removes a snapshot another editor left behind (after Recover has taken its
// bytes, or Discard); false when it is still claimed by a running editor.
bool removeFoundSnapshot(const std::string& name);

} // namespace quillet::fileio
