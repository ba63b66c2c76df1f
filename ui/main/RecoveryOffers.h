#pragma once

// What is kept aside to be offered back in the Recover window: snapshots of
// edits a crash left unsaved, and the copy a cut-off save left of the file.
// Gathered and judged here; the window and the workspace only show and act.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "FileIO.h"
#include "SnapshotStore.h"
#include "character/RecoverChangesDialog.h"

namespace quillet::ui {

struct KeptAside {
    enum class Kind { Snapshot, RecoveryCopy };
    Kind kind = Kind::Snapshot;
    std::string path; // the save file; empty for a character never saved
    std::string name; // a snapshot's name in the store
    fileio::BaseState base = fileio::BaseState::Same;
    std::vector<std::uint8_t> bytes; // the character offered back
    // The file as it is now, when it opens as a character: its bytes and
    // its fingerprint, for a save to tell a later write by someone else.
    std::optional<std::vector<std::uint8_t>> onDisk;
    std::optional<fileio::DiskFingerprint> disk;
    // The file a snapshot's edits started from, as it recorded it.
    std::optional<fileio::BaseFile> startedFrom;
    std::int64_t keptAt = 0; // seconds since the epoch

    // Answered Later, it is not asked about again while this editor runs.
    QString key() const;
};

struct GatheredOffers {
    std::vector<KeptAside> offers;
    // A line for the status bar: what was found damaged or too old and
    // removed, or left unread; empty when nothing was.
    QString note;
};

// The snapshots of editors no longer running (of the save file at `path`
// only, when given; an absolute path), as the store judges them at `now`.
GatheredOffers gatherSnapshots(const fileio::SnapshotClaim* self, std::int64_t now,
                               const std::optional<std::string>& path = std::nullopt);

// The recovery copy kept for `path` by a save that was cut off, when it is
// worth offering.
std::optional<KeptAside> recoveryCopyOffer(const std::string& path, const fileio::RecoveryCopy& copy);

// The row the Recover window shows for it.
RecoverRow rowOf(const KeptAside& kept);

} // namespace quillet::ui
