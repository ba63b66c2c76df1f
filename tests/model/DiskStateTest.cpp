// What a document's file was on disk when it was read or written, and
// whether someone has written it since: real files, rewritten in the ways
// the game or the user might between a load and the check.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "DiskFiles.h"
#include "FileIO.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;
using fileio::DiskChange;
using fileio::DiskFingerprint;

namespace {

// Sets both parts of the modification time, so a case can put a rewritten file back on the exact
// second and nanosecond a fingerprint recorded.
void setModified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    setModifiedTime(path, seconds, nanoseconds);
}

// Last modified an hour ago: its time alone tells a later write.
void settle(const std::string& path)
{
    // An hour back from now is far from the load, so a settled file loads with recentlyModified
    // false, as both tests assert before any rewrite.
    setModified(path, timeNow().seconds - 3600, 123456789);
}

// The fingerprint must describe the file now at `path`.
void expectDescribes(const DiskFingerprint& f, const std::string& path)
{
    // Compares every recorded field with a fresh stat of the path, and the hash with one computed
    // from the bytes read now, so a fingerprint passes only if both the file's metadata and its
    // content match.
    const FileStat st = statOf(path);
    EXPECT_EQ(f.size, st.size);
    EXPECT_EQ(f.modifiedSeconds, st.modifiedSeconds);
    EXPECT_EQ(f.modifiedNanoseconds, st.modifiedNanoseconds);
    EXPECT_EQ(f.inode, st.inode);
    EXPECT_EQ(f.device, st.device);
    EXPECT_EQ(f.hash, fileio::contentHash(readBytes(path)));
}

// Turns the result into a word so that a failed comparison prints a readable name; any value other
// than Unchanged or Changed prints as missing.
std::string describe(DiskChange c)
{
    return c == DiskChange::Unchanged ? "unchanged" : c == DiskChange::Changed ? "changed" : "missing";
}

} // namespace

TEST(DiskState, LoadAndSaveRecordTheFileAsItIsOnDisk)
{
    const StateHome state;
    TempDir dir;
    const std::string hero = dir.file("hero.vks");
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(3).build();
    writeBytes(hero, old);
    settle(hero);

    // A CharacterFile that has neither loaded nor saved holds no disk state.
    EXPECT_EQ(CharacterFile{}.diskState(), nullptr);

    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(hero, doc), LoadResult::Loaded);
    ASSERT_TRUE(file.diskState() != nullptr);
    expectDescribes(*file.diskState(), hero);
    EXPECT_FALSE(file.diskState()->recentlyModified);
    EXPECT_EQ(file.changedOnDisk(), DiskChange::Unchanged);

    // A save replaces the file with a new one, and the document follows it.
    doc.SetLevel(70);
    // The save has just written the file, so its fingerprint counts as recently modified, and its
    // hash is that of the encoded document rather than of the old bytes.
    ASSERT_TRUE(file.save(doc, hero).ok());
    expectDescribes(*file.diskState(), hero);
    EXPECT_TRUE(file.diskState()->recentlyModified);
    EXPECT_EQ(file.diskState()->hash, fileio::contentHash(CharacterCodec::encode(doc)));
    EXPECT_EQ(file.changedOnDisk(), DiskChange::Unchanged);

    // A failed save keeps what the document knew.
    const DiskFingerprint before = *file.diskState();
    // The folder in this path does not exist, so the save fails, and the fingerprint taken before
    // must come through equal.
    ASSERT_FALSE(file.save(doc, dir.file("missing/hero.vks")).ok());
    EXPECT_EQ(*file.diskState(), before);

#ifndef _WIN32 // Windows never rewrites a file in place
    // Rewritten in place (a second name forces it), the file keeps its inode.
    std::filesystem::create_hard_link(hero, dir.file("other.vks"));
    // The link made above gives the file a second name. Since `before` was taken after the first
    // save, an equal inode shows that this save wrote into that same file.
    doc.SetLevel(71);
    ASSERT_TRUE(file.save(doc, hero).ok());
    expectDescribes(*file.diskState(), hero);
    EXPECT_EQ(file.diskState()->inode, before.inode);
    EXPECT_EQ(file.changedOnDisk(), DiskChange::Unchanged);
#endif

    // A recovered document holds bytes the file does not, and knows the
    // cut-off file it was loaded over.
    const std::vector<std::uint8_t> saved = CharacterCodec::encode(doc);
    const std::vector<std::uint8_t> longer = SaveFileBuilder{}.withItems(5).build();
    ASSERT_TRUE(fileio::keepRecoveryCopy(hero, saved, longer));
    // Cuts the longer build to the saved length plus ten bytes, so what is on disk is neither the
    // recovered bytes nor the whole longer file.
    writeBytes(hero, std::vector<std::uint8_t>(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(saved.size() + 10)));
    ASSERT_EQ(file.loadRecoveryCopy(hero, doc), LoadResult::Loaded);
    // The document now holds exactly the recovered bytes, while the fingerprint describes the
    // cut-off file, and a check against it reports Unchanged.
    EXPECT_EQ(CharacterCodec::encode(doc), saved);
    expectDescribes(*file.diskState(), hero);
    EXPECT_EQ(file.changedOnDisk(), DiskChange::Unchanged);
    // The original bytes differ from the cut-off file the fingerprint describes, so the check now
    // reports Changed.
    writeBytes(hero, old);
    EXPECT_EQ(file.changedOnDisk(), DiskChange::Changed);
    // Drops the recovery copy kept above.
    fileio::discardRecoveryCopy(hero);
}

TEST(DiskState, RewritesBetweenLoadAndCheck)
{
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(3).build();
    std::vector<std::uint8_t> sameSize = original;
    // Flipping one middle byte keeps the length, so only the content can tell this from the
    // original; the four-item build differs in length as well.
    sameSize[sameSize.size() / 2] ^= 0x5A;
    const std::vector<std::uint8_t> longer = SaveFileBuilder{}.withItems(4).build();

    struct Case {
        const char* name;
        bool settled; // the file was last written an hour before the load, not just now
        std::function<void(const TempDir&, const std::string& path, const DiskFingerprint& known)> rewrite;
        DiskChange expected;
    };
    // Writes a sibling file and renames it over the path, so the name ends up on a different file
    // from the one that was loaded.
    auto renameIn = [](const TempDir& dir, const std::string& path, const std::vector<std::uint8_t>& bytes) {
        writeBytes(dir.file("incoming"), bytes);
        std::filesystem::rename(dir.file("incoming"), path);
    };
    const Case cases[] = {
        {"untouched", true, [](auto&, auto&, auto&) {}, DiskChange::Unchanged},
        {"untouched, written just before the load", false, [](auto&, auto&, auto&) {}, DiskChange::Unchanged},
        {"other bytes of the same size", true, [&](auto&, auto& p, auto&) { writeBytes(p, sameSize); },
         DiskChange::Changed},
        {"other bytes of another size", true, [&](auto&, auto& p, auto&) { writeBytes(p, longer); },
         DiskChange::Changed},
        {"other bytes of the same size within the same time step", false,
         [&](auto&, auto& p, auto& known) {
             // Once the recorded time is restored, size and modification time both match and only
             // the bytes differ, so the check has to look past size and time to answer Changed.
             writeBytes(p, sameSize);
             setModified(p, known.modifiedSeconds, known.modifiedNanoseconds);
         },
         DiskChange::Changed},
        {"same bytes, new time", true, [](auto&, auto& p, auto&) { setModified(p, timeNow().seconds, 5); },
         DiskChange::Unchanged},
        {"same bytes written again", true, [&](auto&, auto& p, auto&) { writeBytes(p, original); },
         DiskChange::Unchanged},
        {"deleted", true, [](auto&, auto& p, auto&) { std::filesystem::remove(p); }, DiskChange::Missing},
        {"a folder in its place", true,
         [](auto&, auto& p, auto&) {
             // A directory left at the path counts as Missing, the same as deletion.
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         DiskChange::Missing},
        {"replaced by rename with other bytes", true, [&](auto& d, auto& p, auto&) { renameIn(d, p, sameSize); },
         DiskChange::Changed},
        {"replaced by rename with other bytes and the old time", true,
         [&](auto& d, auto& p, auto& known) {
             // The old time is put back on the renamed-in file, so size and time match the
             // fingerprint while the file and its bytes do not.
             renameIn(d, p, sameSize);
             setModified(p, known.modifiedSeconds, known.modifiedNanoseconds);
         },
         DiskChange::Changed},
        {"replaced by rename with the same bytes", true, [&](auto& d, auto& p, auto&) { renameIn(d, p, original); },
         DiskChange::Unchanged},
    };
    // Each case gets its own folder and a fresh load, so no rewrite sees another case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("hero.vks");
        writeBytes(path, original);
        if (c.settled)
            settle(path);
        CharacterFile file;
        CharacterDocument doc;
        ASSERT_EQ(file.load(path, doc), LoadResult::Loaded);
        ASSERT_TRUE(file.diskState() != nullptr);
        // A file written just before the load must load as recently modified, and a settled one as
        // not.
        ASSERT_EQ(file.diskState()->recentlyModified, !c.settled);
        // The rewrite receives the loaded fingerprint so that it can restore the recorded time.
        c.rewrite(dir, path, *file.diskState());
        EXPECT_EQ(describe(file.changedOnDisk()), describe(c.expected));
        // The free diskChanged, given the stored fingerprint, must answer as
        // CharacterFile::changedOnDisk does.
        EXPECT_EQ(describe(fileio::diskChanged(path, *file.diskState())), describe(c.expected));
    }
}

TEST(DiskState, ContentHashTellsApartBytesThatDifferInOnePlaceOrInLength)
{
    // 77 bytes: two full 32-byte blocks and a tail.
    const std::vector<std::uint8_t> bytes = pattern(77, 3);
    const std::uint64_t whole = fileio::contentHash(bytes);
    // Each of the 77 bytes is flipped at its lowest and at its highest bit, 154 variants in all,
    // and none may hash like the original.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80}) {
            std::vector<std::uint8_t> changed = bytes;
            changed[i] ^= flip;
            EXPECT_NE(fileio::contentHash(changed), whole) << "byte " << i << " flipped by " << int(flip);
        }
    }
    // Runs of zeros from 0 to 70 bytes differ in nothing but length, so 71 distinct hashes show
    // that the length alone changes the result.
    std::set<std::uint64_t> byLength;
    for (std::size_t n = 0; n <= 70; ++n)
        byLength.insert(fileio::contentHash(std::vector<std::uint8_t>(n, 0)));
    EXPECT_EQ(byLength.size(), 71u) << "runs of zeros of every length differ";
}
