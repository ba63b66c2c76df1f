/*
 * Encodes and decodes the snapshot layout, and names snapshot and claim files so that the owning
 * editor's id can be read back from a name alone. Names use lower-case hex, so each id has one
 * spelling. Also judges a snapshot's age and whether the file its edits started from has changed.
 */
#include "fileio/SnapshotFormat.h"

#include <algorithm>

#include "Bits.h"
#include "CharacterCodec.h"
#include "SnapshotStore.h"
#include "fileio/ContentHash.h"

namespace quillet::fileio::detail {

namespace {

void append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width)
{
    // Grows the buffer by `width` bytes and writes `value` little-endian into them; for example,
    // 0x0102 at width 2 appends 02 01.
    out.resize(out.size() + width);
    bits::setLE(out, out.size() - width, width, value);
}

// The 16 lower-case hex digits at the start of `text`, as a number.
std::optional<std::uint64_t> hexAt(std::string_view text)
{
    // Upper-case digits are rejected, so "00000000000000ff" gives 255 while "00000000000000FF"
    // gives nothing. Characters after the first 16 are not looked at.
    if (text.size() < 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text.substr(0, 16)) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

constexpr std::string_view SnapshotSuffix = ".snapshot";
constexpr std::string_view UnsavedPrefix = "unsaved-";
constexpr std::string_view ClaimPrefix = "claim-";

} // namespace

BaseFile baseFileOf(std::span<const std::uint8_t> bytes, std::int64_t modifiedSeconds,
                    std::int64_t modifiedNanoseconds)
{
    return {bytes.size(), modifiedSeconds, modifiedNanoseconds, fnv1a64(bytes)};
}

std::vector<std::uint8_t> snapshotBytes(const Snapshot& snapshot)
{
    // Started from the magic, as the recovery copy is, for GCC 12's sake.
    std::vector<std::uint8_t> out(SnapshotMagic.begin(), SnapshotMagic.end());
    out.reserve(SnapshotPathAt + snapshot.path.size() + SnapshotRecordSize + snapshot.character.size()
                + SnapshotHashSize);
    append(out, SnapshotVersion, 2);
    append(out, snapshot.path.size(), 4);
    out.insert(out.end(), snapshot.path.begin(), snapshot.path.end());
    // With no base, the flag is 0 and the base is written as zeros, which is the only form
    // parseSnapshot accepts for a missing base.
    const BaseFile base = snapshot.base.value_or(BaseFile{});
    append(out, snapshot.base ? 1 : 0, SnapshotBaseFlagSize);
    for (const std::uint64_t value : {base.size, static_cast<std::uint64_t>(base.modifiedSeconds),
                                      static_cast<std::uint64_t>(base.modifiedNanoseconds), base.hash})
        append(out, value, 8);
    append(out, static_cast<std::uint64_t>(snapshot.takenAt), SnapshotTakenAtSize);
    append(out, snapshot.processId, SnapshotProcessSize);
    append(out, snapshot.character.size(), SnapshotCharacterLengthSize);
    out.insert(out.end(), snapshot.character.begin(), snapshot.character.end());
    // The seal covers every byte before it, magic included.
    append(out, fnv1a64(out), SnapshotHashSize);
    return out;
}

std::optional<Snapshot> parseSnapshot(std::span<const std::uint8_t> file)
{
    // The smallest whole snapshot, with an empty path and an empty character; this bound also
    // keeps the subtraction below from wrapping.
    if (file.size() < SnapshotPathAt + SnapshotRecordSize + SnapshotHashSize)
        return std::nullopt;
    const auto magic = file.first(SnapshotMagic.size());
    if (!std::equal(magic.begin(), magic.end(), SnapshotMagic.begin())
        || bits::getU16(file, SnapshotVersionAt) != SnapshotVersion)
        return std::nullopt;
    const auto body = file.first(file.size() - SnapshotHashSize);
    if (bits::getLE(file, body.size(), SnapshotHashSize) != fnv1a64(body))
        return std::nullopt;

    // Whole and sealed, yet every length is still checked against what is
    // there: the hash guards against damage, not against a crafted file.
    Snapshot snapshot;
    const std::uint64_t pathLength = bits::getU32(body, SnapshotPathLengthAt);
    // The path must leave room for the fixed record. A 32-bit length larger than what remains is
    // rejected before any slice is taken.
    if (body.size() - SnapshotPathAt - SnapshotRecordSize < pathLength)
        return std::nullopt;
    const auto pathBytes = body.subspan(SnapshotPathAt, static_cast<std::size_t>(pathLength));
    snapshot.path.assign(pathBytes.begin(), pathBytes.end());
    std::size_t at = SnapshotPathAt + pathBytes.size();
    auto next = [&](std::size_t width) {
        const std::uint64_t value = bits::getLE(body, at, width);
        at += width;
        return value;
    };
    // The record's fixed fields are all inside the body, as the path check above left
    // SnapshotRecordSize bytes after the path.
    const std::uint64_t hasBase = next(SnapshotBaseFlagSize);
    BaseFile base;
    base.size = next(8);
    base.modifiedSeconds = static_cast<std::int64_t>(next(8));
    base.modifiedNanoseconds = static_cast<std::int64_t>(next(8));
    base.hash = next(8);
    // A flag other than 0 or 1, or a non-zero base under flag 0, is rejected, so each snapshot has
    // exactly one encoding.
    if (hasBase == 1)
        snapshot.base = base;
    else if (hasBase != 0 || base != BaseFile{})
        return std::nullopt;
    snapshot.takenAt = static_cast<std::int64_t>(next(SnapshotTakenAtSize));
    snapshot.processId = next(SnapshotProcessSize);
    const std::uint64_t characterLength = next(SnapshotCharacterLengthSize);
    // The character must fill exactly the rest of the body; a byte too many or too few rejects the
    // file.
    if (characterLength > CharacterCodec::MaxFileSize || body.size() - at != characterLength)
        return std::nullopt;
    const auto character = body.subspan(at);
    snapshot.character.assign(character.begin(), character.end());
    return snapshot;
}

std::string snapshotFileName(const std::string& absolutePath, std::uint64_t processId)
{
    // 16 hex digits of the path's hash, a dash, then the 16-digit editor id, which snapshotOwner
    // reads back from after the dash.
    return hex(fnv1a64(absolutePath), 16) + "-" + hex(processId, 16) + ".snapshot";
}

std::string unsavedSnapshotFileName(std::uint64_t processId, std::uint64_t sequence)
{
    // A path's name is all hex digits before its first dash, so "unsaved"
    // cannot be one.
    return "unsaved-" + hex(processId, 16) + "-" + hex(sequence, 16) + ".snapshot";
}

std::optional<std::uint64_t> snapshotOwner(std::string_view name)
{
    // hash16-owner16.snapshot, or unsaved-owner16-sequence16.snapshot
    constexpr std::size_t Length = 16 + 1 + 16 + SnapshotSuffix.size();
    if (!name.ends_with(SnapshotSuffix))
        return std::nullopt;
    if (name.starts_with(UnsavedPrefix)) {
        name.remove_prefix(UnsavedPrefix.size());
        if (name.size() != Length || name[16] != '-' || !hexAt(name.substr(17)))
            return std::nullopt;
        return hexAt(name);
    }
    if (name.size() != Length || name[16] != '-' || !hexAt(name))
        return std::nullopt;
    return hexAt(name.substr(17));
}

std::optional<std::uint64_t> claimOwner(std::string_view name)
{
    // Exactly "claim-" followed by 16 lower-case hex digits.
    if (!name.starts_with(ClaimPrefix) || name.size() != ClaimPrefix.size() + 16)
        return std::nullopt;
    return hexAt(name.substr(ClaimPrefix.size()));
}

bool snapshotExpired(std::int64_t takenAt, std::int64_t now)
{
    // The difference taken unsigned: the times come from a file and may be
    // anywhere in their range.
    return takenAt < now
           && static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(takenAt)
                  > static_cast<std::uint64_t>(SnapshotMaxAgeSeconds);
}

BaseState judgeBase(const std::optional<BaseFile>& recorded, const std::optional<BaseFile>& now)
{
    // With no file there now, the result is Gone if the edits started from one and Same if they
    // did not. With a file there but none recorded, it is Changed.
    if (!now)
        return recorded ? BaseState::Gone : BaseState::Same;
    if (!recorded)
        return BaseState::Changed;
    // Times are not compared, only size and hash.
    return recorded->size == now->size && recorded->hash == now->hash ? BaseState::Same : BaseState::Changed;
}

} // namespace quillet::fileio::detail

namespace quillet::fileio {

std::string claimFileName(std::uint64_t processId)
{
    // The inverse of claimOwner: "claim-" and the id as 16 hex digits.
    return std::string(detail::ClaimPrefix) + detail::hex(processId, 16);
}

} // namespace quillet::fileio
