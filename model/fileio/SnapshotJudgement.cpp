/*
 * Sets a found snapshot's base state from whatever is at its save path now, recording the file's
 * fingerprint when it can be read.
 */
#include "fileio/SnapshotJudgement.h"

#include "CharacterCodec.h"

namespace quillet::fileio::detail {

void judgeFoundBase(FoundSnapshot& found)
{
    if (found.snapshot.path.empty()) {
        // A character never saved has no file to compare, so the result is Same, or Gone if a base
        // was somehow recorded.
        found.base = judgeBase(found.snapshot.base, std::nullopt);
        return;
    }
    DiskFingerprint disk;
    const auto bytes = readRegularFile(found.snapshot.path, CharacterCodec::MaxFileSize, &disk);
    int error = 0;
    if (bytes) {
        found.disk = disk;
        found.base = judgeBase(found.snapshot.base, baseFileOf(*bytes, disk.modifiedSeconds, disk.modifiedNanoseconds));
    } else if (nodeAt(found.snapshot.path, error)) {
        found.base = BaseState::Changed;
    } else {
        found.base = judgeBase(found.snapshot.base, std::nullopt);
    }
}

} // namespace quillet::fileio::detail
