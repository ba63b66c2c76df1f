// Save failures made real: missing and read-only folders, and writes that the
// kernel stops part-way through (a file-size limit in a child process). In
// every case the existing file must survive byte for byte.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr const char* CouldNotWrite = "Could not write to the specified path";
constexpr const char* HeaderFailed = "Failed to write character header.  File may be corrupted";
constexpr const char* WriteFailed = "Error writing to file";

CharacterDocument editedDocument()
{
    CharacterDocument doc =
        CharacterDocument::FromBytes(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(5).withTrailing(3).build());
    doc.SetLevel(55);
    return doc;
}

// Saves in a child and reports the text, the document's FileName afterwards
// and whether the save succeeded, so the parent can check all three.
std::string saveInChild(const ChildLimits& limits, const std::string& path)
{
    return runInChild(limits, [&] {
        CharacterDocument doc = editedDocument();
        const SaveResult r = doc.Save(path);
        return std::string(r.ok() ? "ok" : r.text()) + "|" + doc.FileName();
    });
}

} // namespace

TEST(SaveFailure, WriteStoppedAtAnyPointLeavesTheOldFileIntact)
{
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::size_t newSize = editedDocument().ToBytes().size();
    const struct {
        long limit;
        const char* expected;
    } cases[] = {
        {0, HeaderFailed},
        {1, HeaderFailed},
        {580, HeaderFailed},
        {581, WriteFailed}, // header complete, the optional fields fail
        {600, WriteFailed},
        {700, WriteFailed}, // inside the items
        {static_cast<long>(newSize) - 1, WriteFailed}, // only the trailing bytes are missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        TempDir dir;
        writeBytes(dir.file("hero.vks"), old);
        const std::string result = saveInChild({c.limit, false}, dir.file("hero.vks"));
        EXPECT_EQ(result, std::string(c.expected) + "|");
        EXPECT_EQ(readBytes(dir.file("hero.vks")), old);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"hero.vks"}) << "temporary file left behind";
    }

    TempDir dir;
    writeBytes(dir.file("hero.vks"), old);
    EXPECT_EQ(saveInChild({static_cast<long>(newSize), false}, dir.file("hero.vks")), "ok|" + dir.file("hero.vks"));
    EXPECT_EQ(readBytes(dir.file("hero.vks")), editedDocument().ToBytes());
}

TEST(SaveFailure, PlacesThatCannotBeWritten)
{
    TempDir dir;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(1).build();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all); // reachable once privileges drop

    // A folder that does not exist.
    EXPECT_EQ(saveInChild({}, dir.file("missing/hero.vks")), std::string(CouldNotWrite) + "|");

    // The target is a folder.
    std::filesystem::create_directory(dir.file("folder.vks"));
    EXPECT_EQ(saveInChild({}, dir.file("folder.vks")), std::string(CouldNotWrite) + "|");

    if (saveInChild({-1, true}, dir.file("probe.vks")).starts_with(NoUnprivilegedUser))
        GTEST_SKIP() << "running as root without the right to drop privileges: permissions cannot be tested";

    // A read-only file in a writable folder is refused, not replaced.
    writeBytes(dir.file("locked.vks"), old);
    ::chmod(dir.file("locked.vks").c_str(), 0444);
    EXPECT_EQ(saveInChild({-1, true}, dir.file("locked.vks")), std::string(CouldNotWrite) + "|");
    EXPECT_EQ(readBytes(dir.file("locked.vks")), old);

    // A read-only folder: no new file can be made there ...
    std::filesystem::create_directory(dir.file("ro"));
    writeBytes(dir.file("ro/hero.vks"), old);
    ::chmod(dir.file("ro/hero.vks").c_str(), 0666);
    ::chmod(dir.file("ro").c_str(), 0555);
    EXPECT_EQ(saveInChild({-1, true}, dir.file("ro/new.vks")), std::string(CouldNotWrite) + "|");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ro/new.vks")));
    // ... but a writable file in it is still saved, in place.
    EXPECT_EQ(saveInChild({-1, true}, dir.file("ro/hero.vks")), "ok|" + dir.file("ro/hero.vks"));
    EXPECT_EQ(readBytes(dir.file("ro/hero.vks")), editedDocument().ToBytes());
}

TEST(SaveFailure, FailedSaveLeavesTheDocumentUnchanged)
{
    TempDir dir;
    writeBytes(dir.file("hero.vks"), SaveFileBuilder{}.build());
    CharacterDocument doc;
    ASSERT_EQ(doc.Load(dir.file("hero.vks")), LoadResult::Loaded);
    const auto before = doc.ToBytes();
    EXPECT_EQ(doc.Save(dir.file("missing/other.vks")).text(), CouldNotWrite);
    EXPECT_EQ(doc.FileName(), dir.file("hero.vks"));
    EXPECT_EQ(doc.ToBytes(), before);
}
