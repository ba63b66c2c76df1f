// The background snapshot's bytes: what is written reads back the same, a
// damaged or foreign file is refused without a crash, and the two judgements
// made of a snapshot found again.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "fileio/ContentHash.h"
#include "fileio/SnapshotFormat.h"
#include "SnapshotStore.h"

using namespace quillet;
using namespace quillet::fileio::detail;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

Snapshot savedSnapshot(std::size_t characterSize = 16)
{
    Snapshot snapshot;
    snapshot.path = "/home/player/saves/Kiri.vk2";
    snapshot.base = BaseFile{1234, 1'700'000'000, 999'999'999, 0x0123456789ABCDEFULL};
    snapshot.takenAt = 1'765'000'000;
    snapshot.processId = 4242;
    snapshot.character = pattern(characterSize);
    return snapshot;
}

Snapshot unsavedSnapshot()
{
    Snapshot snapshot;
    snapshot.takenAt = 1'765'000'001;
    snapshot.processId = 77;
    snapshot.character = pattern(9);
    return snapshot;
}

// Where each field of a snapshot's record starts, in order.
struct Field {
    const char* name;
    std::size_t at;
};

std::vector<Field> fieldsOf(const Snapshot& snapshot)
{
    const std::size_t base = SnapshotPathAt + snapshot.path.size();
    const std::size_t character = base + SnapshotRecordSize;
    return {{"magic", 0},
            {"version", SnapshotVersionAt},
            {"path length", SnapshotPathLengthAt},
            {"path", SnapshotPathAt},
            {"base flag", base},
            {"base size", base + 1},
            {"base seconds", base + 9},
            {"base nanoseconds", base + 17},
            {"base hash", base + 25},
            {"taken at", base + 33},
            {"process", base + 41},
            {"character length", base + 49},
            {"character", character},
            {"hash", character + snapshot.character.size()}};
}

// Puts a right hash back after a change, so only the layout can refuse it.
void reseal(Bytes& bytes)
{
    const std::size_t at = bytes.size() - SnapshotHashSize;
    bits::setLE(bytes, at, SnapshotHashSize, fnv1a64(std::span<const std::uint8_t>(bytes).first(at)));
}

// Each case is written with snapshotBytes and parsed back. It must compare equal field by field,
// and its length must be exactly header, path, fixed record, character and hash added up, with no
// padding anywhere.
TEST(SnapshotFormat, RoundTripsWithAndWithoutAPath)
{
    // The smallest int64 modification time, a takenAt of -1 and the largest uint64 process id
    // check that signed and unsigned fields keep their full width and sign through the
    // little-endian encoding.
    Snapshot extremes = savedSnapshot();
    extremes.base->modifiedSeconds = std::numeric_limits<std::int64_t>::min();
    extremes.takenAt = -1;
    extremes.processId = std::numeric_limits<std::uint64_t>::max();
    Snapshot empty = unsavedSnapshot();
    // Zero character bytes puts the hash directly after the character length field.
    empty.character.clear();
    Snapshot largest = savedSnapshot(CharacterCodec::MaxFileSize);

    const struct {
        const char* name;
        Snapshot snapshot;
    } cases[] = {{"saved", savedSnapshot()},
                 {"never saved", unsavedSnapshot()},
                 {"extreme numbers", extremes},
                 {"no bytes", empty},
                 {"largest save file", largest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = snapshotBytes(c.snapshot);
        const auto parsed = parseSnapshot(bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.snapshot);
        EXPECT_EQ(bytes.size(), SnapshotPathAt + c.snapshot.path.size() + SnapshotRecordSize
                                    + c.snapshot.character.size() + SnapshotHashSize);
    }
}

// Each field is read at the offset fieldsOf gives, so this checks the writer against the hand-made
// table as well as the values themselves.
TEST(SnapshotFormat, LaysOutEveryFieldWhereTheLayoutSays)
{
    const Snapshot snapshot = savedSnapshot();
    const Bytes bytes = snapshotBytes(snapshot);
    std::map<std::string, std::size_t> at;
    for (const Field& field : fieldsOf(snapshot))
        at[field.name] = field.at;
    // The magic is the six ASCII bytes QLTSNP at offset 0, and the version that follows is 1.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "QLTSNP");
    EXPECT_EQ(bits::getLE(bytes, at["version"], 2), 1u);
    EXPECT_EQ(bits::getLE(bytes, at["path length"], 4), snapshot.path.size());
    EXPECT_EQ(bits::getLE(bytes, at["base flag"], 1), 1u);
    EXPECT_EQ(bits::getLE(bytes, at["base size"], 8), 1234u);
    EXPECT_EQ(bits::getLE(bytes, at["base nanoseconds"], 8), 999'999'999u);
    EXPECT_EQ(bits::getLE(bytes, at["base hash"], 8), 0x0123456789ABCDEFULL);
    EXPECT_EQ(bits::getLE(bytes, at["taken at"], 8), 1'765'000'000u);
    EXPECT_EQ(bits::getLE(bytes, at["process"], 8), 4242u);
    EXPECT_EQ(bits::getLE(bytes, at["character length"], 4), 16u);
    // The stored hash is fnv1a64 over every byte before it, so a change anywhere in the body shows
    // up as a mismatch.
    EXPECT_EQ(bits::getLE(bytes, at["hash"], 8), fnv1a64(std::span<const std::uint8_t>(bytes).first(at["hash"])));
}

// Both shapes are tried because an unsaved snapshot has an empty path and no base, which shifts
// every later offset.
TEST(SnapshotFormat, RefusesEveryTornOrFlippedRecord)
{
    for (const Snapshot& snapshot : {savedSnapshot(), unsavedSnapshot()}) {
        SCOPED_TRACE(snapshot.path.empty() ? "never saved" : "saved");
        const Bytes bytes = snapshotBytes(snapshot);
        // Every prefix, from 0 bytes up to one byte short, must be refused, as must the whole
        // record with one trailing byte. A torn write can stop at any length, and the parser must
        // not read past what is there.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(parseSnapshot(std::span(bytes).first(cut))) << "cut at " << cut;
        Bytes longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(parseSnapshot(longer)) << "a byte past the end";

        const auto fields = fieldsOf(snapshot);
        // Bit 0x10 is flipped in every byte, the hash bytes included. fieldsOf is sorted by
        // offset, so the last field starting at or before i names the field holding byte i in the
        // failure message.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            Bytes flipped = bytes;
            flipped[i] ^= 0x10;
            std::string field;
            for (const Field& f : fields)
                if (f.at <= i)
                    field = f.name;
            EXPECT_FALSE(parseSnapshot(flipped)) << "flipped byte " << i << " in the " << field;
        }
    }
}

// Each change below is followed by reseal, so the hash matches again and only the parser's
// structural checks can refuse the record.
TEST(SnapshotFormat, RefusesARecordItsLayoutCannotHoldEvenWhenItsHashIsRight)
{
    const Snapshot snapshot = savedSnapshot();
    const Bytes good = snapshotBytes(snapshot);
    const std::size_t base = SnapshotPathAt + snapshot.path.size();
    // The character length is the last field of the fixed record, because the character bytes
    // start right at base + SnapshotRecordSize.
    const std::size_t characterLength = base + SnapshotRecordSize - SnapshotCharacterLengthSize;
    // body is every byte the hash covers.
    const std::size_t body = good.size() - SnapshotHashSize;

    // A path one byte past the end sets the length to the largest that still leaves room for the
    // record with an empty character, plus one. A cleared base flag keeps the base fields filled
    // in.
    const struct {
        const char* name;
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"an unknown newer version", [](Bytes& b) { bits::setLE(b, SnapshotVersionAt, 2, 2); }},
        {"version zero", [](Bytes& b) { bits::setLE(b, SnapshotVersionAt, 2, 0); }},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }},
        {"a path one byte past the end",
         [&](Bytes& b) { bits::setLE(b, SnapshotPathLengthAt, 4, body - SnapshotPathAt - SnapshotRecordSize + 1); }},
        {"the largest path length", [](Bytes& b) { bits::setLE(b, SnapshotPathLengthAt, 4, 0xFFFFFFFF); }},
        {"a path one byte shorter", [&](Bytes& b) { bits::setLE(b, SnapshotPathLengthAt, 4, snapshot.path.size() - 1); }},
        {"a base flag neither 0 nor 1", [&](Bytes& b) { b[base] = 2; }},
        {"no base but a base size", [&](Bytes& b) { b[base] = 0; }},
        {"a character longer than its bytes",
         [&](Bytes& b) { bits::setLE(b, characterLength, 4, snapshot.character.size() + 1); }},
        {"a character shorter than its bytes",
         [&](Bytes& b) { bits::setLE(b, characterLength, 4, snapshot.character.size() - 1); }},
        {"the largest character length", [&](Bytes& b) { bits::setLE(b, characterLength, 4, 0xFFFFFFFF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.change(bytes);
        reseal(bytes);
        EXPECT_FALSE(parseSnapshot(bytes));
    }
    // Resealing an unchanged record writes back the same hash, so the refusals above come from the
    // changes themselves.
    Bytes resealed = good;
    reseal(resealed);
    EXPECT_TRUE(parseSnapshot(resealed)) << "resealing alone changes nothing";
}

TEST(SnapshotFormat, RefusesACharacterLargerThanASaveFileCanBe)
{
    // CharacterCodec::MaxFileSize is the bound. snapshotBytes still writes a character one byte
    // over it, but parseSnapshot refuses to read it back.
    const Bytes atLimit = snapshotBytes(savedSnapshot(CharacterCodec::MaxFileSize));
    const Bytes overLimit = snapshotBytes(savedSnapshot(CharacterCodec::MaxFileSize + 1));
    EXPECT_TRUE(parseSnapshot(atLimit));
    EXPECT_FALSE(parseSnapshot(overLimit));
}

// 500 paths under two process ids give 2000 names, half for saved and half for unsaved characters,
// plus one for the empty path. The set must hold every one of them, so no two names are equal.
TEST(SnapshotFormat, NamesCannotCollideBetweenPathsEditorsOrUnsavedCharacters)
{
    std::set<std::string> names;
    std::size_t made = 0;
    for (int i = 0; i < 500; ++i) {
        const std::string path = "/home/player/saves/Character" + std::to_string(i) + ".vk2";
        for (std::uint64_t process : {1u, 2u}) {
            names.insert(snapshotFileName(path, process));
            names.insert(unsavedSnapshotFileName(process, static_cast<std::uint64_t>(i)));
            made += 2;
        }
    }
    names.insert(snapshotFileName("", 1));
    ++made;
    EXPECT_EQ(names.size(), made);
    // The same path and process always give the same name, which is how an editor finds its own
    // snapshot again.
    EXPECT_EQ(snapshotFileName("/a/b.vk2", 9), snapshotFileName("/a/b.vk2", 9)) << "found again by the same editor";
    // Names may contain only lowercase letters, digits, hyphens and dots.
    for (const std::string& name : names)
        EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz-."), std::string::npos) << name;
}

// The owner read back from a name decides whose files an editor removes.
TEST(SnapshotFormat, TellsTheEditorOfEverySnapshotAndClaimNameAndNoOtherName)
{
    // The same owner value is used for a saved name, an unsaved name with the largest counter, and
    // a claim name. Each must give that owner back, and owner 0 must read back as 0, not as
    // nothing.
    constexpr std::uint64_t Owner = 0x0000000300004d2aULL;
    const std::string saved = snapshotFileName("/a/b.vk2", Owner);
    const std::string unsaved = unsavedSnapshotFileName(Owner, 0xffffffffffffffffULL);
    const std::string claim = quillet::fileio::claimFileName(Owner);
    EXPECT_EQ(snapshotOwner(saved), Owner);
    EXPECT_EQ(snapshotOwner(unsaved), Owner);
    EXPECT_EQ(claimOwner(claim), Owner);
    EXPECT_EQ(snapshotOwner(snapshotFileName("/a/b.vk2", 0)), 0u);
    // A claim name, a name with one character dropped, changed or added, or a name with a prefix
    // or suffix must not read as any editor's snapshot, so an editor never removes a file it did
    // not name.
    for (const std::string& foreign :
         {claim, saved.substr(1), "x" + saved, saved + ".tmp", ".quillet-0123abcd-" + saved.substr(0, 6),
          std::string(saved).replace(3, 1, "A"), std::string(saved).replace(16, 1, "_"),
          std::string(unsaved).replace(8, 1, "g"), std::string("")})
        EXPECT_EQ(snapshotOwner(foreign), std::nullopt) << foreign;
    // claimOwner likewise refuses a snapshot name and any claim name with a character added or
    // removed.
    for (const std::string& foreign : {saved, claim + "0", claim.substr(0, claim.size() - 1), "claim-" + saved})
        EXPECT_EQ(claimOwner(foreign), std::nullopt) << foreign;
}

// A snapshot is expired only when now - takenAt is strictly more than 30 days. Exactly 30 days is
// still kept, and a takenAt later than now, from a clock set back, is kept too.
TEST(SnapshotFormat, ExpiresOnlyPastThirtyDays)
{
    constexpr std::int64_t Now = 1'765'000'000;
    // 30 days is 2,592,000 seconds.
    constexpr std::int64_t Days30 = 30LL * 24 * 60 * 60;
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::int64_t takenAt;
        std::int64_t now;
        bool expired;
    } cases[] = {
        {"just taken", Now, Now, false},
        {"just under", Now - Days30 + 1, Now, false},
        {"at thirty days", Now - Days30, Now, false},
        {"just over", Now - Days30 - 1, Now, true},
        {"a year old", Now - 365 * 24 * 3600, Now, true},
        {"from a clock set back since", Now + Days30 * 2, Now, false},
        {"earliest time a file can hold", Min, Now, true},
        {"latest time a file can hold", Max, Now, false},
        {"the widest gap", Min, Max, true},
    };
    // The widest gap, Max - Min, does not fit in int64, yet it must still be judged as expired.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshotExpired(c.takenAt, c.now), c.expired);
    }
}

// The base is judged by size and content hash, not by modification time. A new time over the same
// bytes is Same, while one changed byte at the same size, or the same hash at another size, is
// Changed.
TEST(SnapshotFormat, JudgesWhetherTheFileIsStillTheOneTheEditsStartedFrom)
{
    const Bytes read = pattern(300);
    Bytes savedOver = read;
    savedOver[150] ^= 1;
    Bytes grown = read;
    grown.push_back(0);
    // The recorded base is pattern(300) at a fixed time and nanosecond count. The cases below vary
    // the bytes or the time around it.
    const BaseFile recorded = baseFileOf(read, 1'700'000'000, 5);
    const struct {
        const char* name;
        std::optional<BaseFile> recorded;
        std::optional<BaseFile> now;
        BaseState state;
    } cases[] = {
        {"untouched", recorded, baseFileOf(read, 1'700'000'000, 5), BaseState::Same},
        {"same bytes, new time", recorded, baseFileOf(read, 1'700'100'000, 0), BaseState::Same},
        {"saved over at the same size", recorded, baseFileOf(savedOver, 1'700'000'000, 5), BaseState::Changed},
        {"saved over at another size", recorded, baseFileOf(grown, 1'700'100'000, 0), BaseState::Changed},
        {"same hash, another size", recorded, BaseFile{301, 1'700'000'000, 5, recorded.hash}, BaseState::Changed},
        {"removed", recorded, std::nullopt, BaseState::Gone},
        {"never saved, nothing there", std::nullopt, std::nullopt, BaseState::Same},
        {"never saved, a file there", std::nullopt, recorded, BaseState::Changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeBase(c.recorded, c.now), c.state);
    }
}

} // namespace
