#include "fileio/RecoveryFormat.h"

#include <algorithm>
#include <utility>

#include "Bits.h"
#include "fileio/ContentHash.h"

namespace quillet::fileio {

namespace detail {

namespace {

// A save runs its in-place write straight after the copy is made; a change
// to the file later than this after the copy came from somewhere else, and
// that change wins over the copy.
constexpr std::int64_t RecoveryWindowSeconds = 60;

// Appends `value` as a little-endian integer of `width` bytes.
void append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width)
{
    out.resize(out.size() + width);
    bits::setLE(out, out.size() - width, width, value);
}

} // namespace

std::string recoveryFileName(const std::string& absoluteTarget)
{
    return hex(fnv1a64(absoluteTarget), 16) + ".recovery";
}

std::optional<std::string> parseRecoveryPath(std::span<const std::uint8_t> file, bool& firstLayout)
{
    if (file.size() < RecoveryPathAt)
        return std::nullopt;
    const auto magic = file.first(RecoveryMagic.size());
    const bool current = std::equal(magic.begin(), magic.end(), RecoveryMagic.begin());
    firstLayout = std::equal(magic.begin(), magic.end(), FirstRecoveryMagic.begin());
    if (!current && !firstLayout)
        return std::nullopt;
    const std::uint64_t pathLength = bits::getLE(file, RecoveryMagic.size(), 4);
    if (file.size() - RecoveryPathAt < pathLength)
        return std::nullopt;
    const auto pathBytes = file.subspan(RecoveryPathAt, static_cast<std::size_t>(pathLength));
    return std::string(pathBytes.begin(), pathBytes.end());
}

std::optional<ParsedRecovery> parseRecovery(std::span<const std::uint8_t> file)
{
    ParsedRecovery parsed;
    auto path = parseRecoveryPath(file, parsed.firstLayout);
    if (!path)
        return std::nullopt;
    parsed.path = std::move(*path);
    if (parsed.firstLayout)
        return parsed;
    std::size_t at = RecoveryPathAt + parsed.path.size();
    if (file.size() - at < RecoveryRecordSize)
        return std::nullopt;
    auto next = [&] {
        const std::uint64_t value = bits::getLE(file, at, 8);
        at += 8;
        return value;
    };
    parsed.madeAt = static_cast<std::int64_t>(next());
    parsed.keptSize = next();
    parsed.keptHash = next();
    parsed.newSize = next();
    parsed.newHash = next();
    parsed.file.size = next();
    parsed.file.modifiedSeconds = static_cast<std::int64_t>(next());
    parsed.file.modifiedNanoseconds = static_cast<std::int64_t>(next());
    parsed.file.inode = next();
    parsed.file.device = next();
    parsed.file.hash = next();
    parsed.keptBytes = file.subspan(at);
    return parsed;
}

std::vector<std::uint8_t> recoveryCopyBytes(const std::string& absoluteTarget, std::int64_t madeAt,
                                            std::span<const std::uint8_t> oldBytes,
                                            std::span<const std::uint8_t> newBytes, const FileRecord& file)
{
    // Started from the magic rather than inserted into an empty vector,
    // which GCC 12 misreads as a write past its end.
    std::vector<std::uint8_t> copy(RecoveryMagic.begin(), RecoveryMagic.end());
    copy.reserve(RecoveryPathAt + absoluteTarget.size() + RecoveryRecordSize + oldBytes.size());
    append(copy, absoluteTarget.size(), 4);
    copy.insert(copy.end(), absoluteTarget.begin(), absoluteTarget.end());
    append(copy, static_cast<std::uint64_t>(madeAt), 8);
    append(copy, oldBytes.size(), 8);
    append(copy, fnv1a64(oldBytes), 8);
    append(copy, newBytes.size(), 8);
    append(copy, fnv1a64(newBytes), 8);
    for (const std::uint64_t value : {file.size, static_cast<std::uint64_t>(file.modifiedSeconds),
                                      static_cast<std::uint64_t>(file.modifiedNanoseconds), file.inode, file.device,
                                      file.hash})
        append(copy, value, 8);
    copy.insert(copy.end(), oldBytes.begin(), oldBytes.end());
    return copy;
}

// Judged by what the copy recorded: the same file, written soon after the copy, holding neither
// version whole, at a size the write could have left (it writes from the
// start, then cuts the file to the new size; putting the old bytes back cuts
// it to the old size).
RecoveryState judgeTarget(const ParsedRecovery& parsed, const DiskFingerprint& disk, std::span<const std::uint8_t> now)
{
    const std::uint64_t size = now.size();
    if (disk.inode != parsed.file.inode || disk.device != parsed.file.device)
        return RecoveryState::FileChanged; // another file took the name
    const std::uint64_t hash = fnv1a64(now);
    if ((size == parsed.file.size && hash == parsed.file.hash) || (size == parsed.keptSize && hash == parsed.keptHash)
        || (size == parsed.newSize && hash == parsed.newHash))
        return RecoveryState::Unneeded;
    if (disk.modifiedSeconds > parsed.madeAt + RecoveryWindowSeconds)
        return RecoveryState::FileChanged;
    const std::uint64_t longest = std::max(parsed.keptSize, parsed.newSize);
    if (size != parsed.newSize && (size < parsed.keptSize || size > longest))
        return RecoveryState::FileChanged;
    return RecoveryState::Offered;
}

} // namespace detail

std::string recoveryTrustText(RecoveryTrust trust, const std::string& folder)
{
    const std::string where = displayPath(folder);
    switch (trust) {
    case RecoveryTrust::Trusted:
        return {};
    case RecoveryTrust::FolderNotYours:
        return "The recovery folder " + where + " is not yours.";
    case RecoveryTrust::FolderIsLink:
        return "The recovery folder " + where + " is a link.";
    case RecoveryTrust::FolderNotAFolder:
        return "The recovery folder " + where + " is not a folder.";
    case RecoveryTrust::FolderOpenToOthers:
        return "The recovery folder " + where + " is open to other users.";
    case RecoveryTrust::CopyNotYours:
        return "The recovery copy in " + where + " is not yours.";
    case RecoveryTrust::CopyIsLink:
        return "The recovery copy in " + where + " is a link.";
    case RecoveryTrust::CopyNotAFile:
        return "The recovery copy in " + where + " is not a file.";
    case RecoveryTrust::CopyOpenToOthers:
        return "The recovery copy in " + where + " is open to other users.";
    }
    return {};
}

} // namespace quillet::fileio
