// The recovery copy a file rewritten in place leaves while the write runs:
// found again for the same file, offered only when the file holds neither
// its old nor its complete new bytes and was not changed since, and gone
// after a save that completes.

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "FileIO.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr std::size_t Cap = CharacterDocument::MaxFileSize;

// Moves the file's modification time by `seconds` from now.
void touchBy(const std::string& path, long seconds)
{
    struct timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

TEST(Recovery, TheCopyIsOfferedOnlyForAWriteThatWasCutOff)
{
    const StateHome state;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(3).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(5).withTrailing(2).build();
    const std::vector<std::uint8_t> cut(next.begin(), next.begin() + 700);

    struct Case {
        const char* name;
        std::function<void(const std::string&)> crashLeft; // what the cut-off write left at the path
        bool offered;
    };
    const Case cases[] = {
        {"cut off mid-write", [&](const std::string& p) { writeBytes(p, cut); }, true},
        {"new bytes with old ones still after them", [&](const std::string& p) {
             std::vector<std::uint8_t> longer = next;
             longer.insert(longer.end(), old.begin(), old.begin() + 20);
             writeBytes(p, longer);
         }, true},
        {"file gone", [](const std::string& p) { std::filesystem::remove(p); }, true},
        {"cut off before writing", [&](const std::string& p) { writeBytes(p, old); }, false},
        {"cut off after writing everything", [&](const std::string& p) { writeBytes(p, next); }, false},
        {"changed elsewhere afterwards", [&](const std::string& p) {
             writeBytes(p, cut);
             touchBy(p, 3600);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("hero.vks");
        writeBytes(path, old);
        ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
        c.crashLeft(path);

        const auto copy = fileio::findRecoveryCopy(path, Cap);
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(copy->bytes, old);
        EXPECT_EQ(copy->newerAndDifferent, c.offered);
        EXPECT_EQ(std::filesystem::path(copy->file).parent_path(), state.recoveryFolder());

        // Nothing of it is found for another file, even one beside it.
        EXPECT_FALSE(fileio::findRecoveryCopy(dir.file("other.vks"), Cap).has_value());
        fileio::discardRecoveryCopy(path);
        EXPECT_FALSE(fileio::findRecoveryCopy(path, Cap).has_value());
    }
}

TEST(Recovery, TheCopyIsPrivateFoundThroughLinksAndGoneAfterASave)
{
    const StateHome state;
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(4).build();
    writeBytes(path, {1, 2, 3});
    ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));

    struct stat folder {};
    ASSERT_EQ(::stat(state.recoveryFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(state.recoveryCopies().size(), 1u);

    // The copy belongs to the file, whichever name leads to it.
    std::filesystem::create_symlink(path, dir.file("link.vks"));
    const auto viaLink = fileio::findRecoveryCopy(dir.file("link.vks"), Cap);
    ASSERT_TRUE(viaLink.has_value());
    EXPECT_TRUE(viaLink->newerAndDifferent);

    CharacterDocument doc;
    ASSERT_EQ(doc.LoadRecoveryCopy(path), LoadResult::Loaded);
    EXPECT_EQ(doc.ToBytes(), old);
    EXPECT_EQ(doc.FileName(), path);

    // Saving puts the recovered bytes in place, and the copy has done its work.
    ASSERT_TRUE(doc.Save(path).ok());
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(state.recoveryCopies().empty());
    EXPECT_EQ(doc.LoadRecoveryCopy(path), LoadResult::CannotOpen);
    EXPECT_EQ(doc.ToBytes(), old) << "a failed load leaves the document alone";
}

TEST(Recovery, TheFolderIsTheUsersStateFolder)
{
    TempDir home;
    const char* savedHome = std::getenv("HOME");
    const std::string previousHome = savedHome != nullptr ? savedHome : "";
    {
        const StateHome state;
        EXPECT_EQ(fileio::recoveryFolder(), state.recoveryFolder().string());
    }
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const std::string previousXdg = xdg != nullptr ? xdg : "";
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    EXPECT_EQ(fileio::recoveryFolder(), (home.path() / ".local/state/quillet/recovery").string());
    ::setenv("HOME", previousHome.c_str(), 1);
    if (xdg != nullptr)
        ::setenv("XDG_STATE_HOME", previousXdg.c_str(), 1);
}
