/*
 * Turns how an atomic write ended into what the caller is told, and holds the one process-wide
 * test corrupter that setWriteCorrupterForTesting sets and writeCorrupter reads.
 */
#include "fileio/Replacement.h"

#include <utility>

#include "fileio/ContentHash.h"

namespace quillet::fileio {

namespace detail {

namespace {

WriteCorrupter& corrupterSlot()
{
    // A function-local static, built on first use and shared by the setter and the getter.
    static WriteCorrupter corrupter;
    return corrupter;
}

} // namespace

std::optional<WriteStatus> replaceOutcome(AtomicResult result, const std::string& target)
{
    switch (result) {
    case AtomicResult::Written:
        // The target now holds the new bytes, so its recovery copy is no longer needed.
        discardRecoveryCopy(target);
        return WriteStatus::Written;
    case AtomicResult::WriteFailed:
        return WriteStatus::WriteFailed;
    case AtomicResult::InUse:
        return WriteStatus::CannotCreate;
    case AtomicResult::NoTemporary:
    case AtomicResult::RenameRefused:
        return std::nullopt;
    }
    // Reached only for a value outside the enum's named cases.
    return WriteStatus::WriteFailed;
}

const WriteCorrupter& writeCorrupter()
{
    return corrupterSlot();
}

} // namespace detail

void setWriteCorrupterForTesting(WriteCorrupter corrupter)
{
    detail::corrupterSlot() = std::move(corrupter);
}

std::string temporaryPrefix(const std::string& fileName)
{
    // 24 characters with the six random ones: any name the system takes can be replaced.
    return ".quillet-" + detail::hex(detail::fnv1a64(fileName), 8) + "-";
}

} // namespace quillet::fileio
