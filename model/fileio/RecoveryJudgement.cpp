/*
 * Decides what a stored recovery copy is worth against its target. It rejects a copy naming
 * another path and returns unverifiable copies as given. Otherwise it loads the kept bytes and
 * judges the target's current bytes and metadata.
 */
#include "fileio/RecoveryJudgement.h"

#include <algorithm>

#include "fileio/ContentHash.h"
#include "fileio/RecoveryFormat.h"

namespace quillet::fileio::detail {

std::optional<RecoveryCopy> judgeRecoveryCopy(RecoveryCopy copy, std::span<const std::uint8_t> stored,
                                              const std::string& absoluteTarget, std::size_t maxBytes)
{
    bool firstLayout = false;
    // A copy whose path cannot be parsed falls through here; only a readable, different path
    // rejects it.
    if (const auto owner = parseRecoveryPath(stored, firstLayout); owner && *owner != absoluteTarget)
        return std::nullopt; // another file's copy under the same hash
    const auto parsed = parseRecovery(stored);
    if (!parsed || parsed->firstLayout || parsed->keptBytes.size() != parsed->keptSize
        || fnv1a64(parsed->keptBytes) != parsed->keptHash || parsed->keptSize > maxBytes)
        return copy; // cut short, flipped, or of a layout that cannot tell
    copy.bytes.assign(parsed->keptBytes.begin(), parsed->keptBytes.end());

    DiskFingerprint disk;
    // Reading up to the largest recorded size lets a target left oversized by a half-done write
    // still be read and judged.
    const std::size_t reach = static_cast<std::size_t>(std::max<std::uint64_t>({maxBytes, parsed->newSize, parsed->keptSize}));
    const auto now = readRegularFile(absoluteTarget, reach, &disk);
    if (!now) {
        int error = 0;
        copy.state = nodeAt(absoluteTarget, error) ? RecoveryState::FileChanged : RecoveryState::FileGone;
        return copy;
    }
    copy.disk = disk;
    copy.state = judgeTarget(*parsed, disk, *now);
    return copy;
}

} // namespace quillet::fileio::detail
