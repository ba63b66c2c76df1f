// The player's original is kept as "<name>.bak" the first time a save
// replaces it, and a save that cannot keep it does not happen.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Decodes a fresh one-item save and changes only its level, so two calls with the same level give
// documents that encode to the same bytes; the first test depends on this when it compares the
// saved file with a fresh encode.
CharacterDocument edited(std::int32_t level)
{
    CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(1).build());
    doc.SetLevel(level);
    return doc;
}

} // namespace

// Between the two saves the level goes from 5 to 6, so the file on disk differs each time, yet the
// backup must still hold the bytes written before either save.
TEST(Backup, TheFirstSaveOverAFileKeepsItsBytesAndLaterSavesLeaveThemAlone)
{
    TempDir dir;
    const std::string hero = dir.file("Hero.vks");
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(3).build();
    writeBytes(hero, original);

    // ASSERT rather than EXPECT, since reading the backup after a failed save would check nothing.
    ASSERT_TRUE(CharacterFile().save(edited(5), hero, SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original);
    ASSERT_TRUE(CharacterFile().save(edited(6), hero, SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original) << "the first backup is never replaced";
    EXPECT_EQ(readBytes(hero), CharacterCodec::encode(edited(6)));

    // A new name has nothing to keep; the plain save makes no backup at all.
    ASSERT_TRUE(CharacterFile().save(edited(7), dir.file("Other.vks"), SaveBackup::KeepOriginal).ok());
    ASSERT_TRUE(CharacterFile().save(edited(8), dir.file("Other.vks")).ok());
    // The exact list shows that neither save of "Other.vks" made a backup, and that no temporary
    // file is left over from any of the four saves.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hero.vks", "Hero.vks.bak", "Other.vks"}));
}

// The save follows the link in two ways: the backup gets the target's bytes as a regular file next
// to the link, and the new content reaches the target while the link itself stays a link.
TEST(Backup, ALinkedFileIsCopiedAndTheBackupLiesBesideTheLink)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Wine makes no symbolic links";
#else
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "saves");
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.build();
    writeBytes(dir.file("saves/real.vks"), original);
    // The link points to the target by its full path, so the link and "saves/real.vks" name the
    // same file.
    std::filesystem::create_symlink(dir.path() / "saves/real.vks", dir.path() / "Hero.vks");

    ASSERT_TRUE(CharacterFile().save(edited(9), dir.file("Hero.vks"), SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "Hero.vks.bak"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Hero.vks"));
    // The target now holds the new document, so the save wrote through the link instead of
    // replacing the link with a regular file.
    EXPECT_EQ(readBytes(dir.file("saves/real.vks")), CharacterCodec::encode(edited(9)));
#endif
}

TEST(Backup, WhenTheBackupCannotBeMadeNothingIsSaved)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the disk fills through a child's file-size limit";
#else
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(2).build();

    // The disk fills while the copy is written: no partial backup is left to
    // pass for the original later, and the file is untouched.
    TempDir full;
    writeBytes(full.file("Hero.vks"), original);
    // The child's file-size limit is half the original's size, so copying the whole original into
    // the backup must stop partway; the save's message comes back to the parent as a string.
    const std::string result = runInChild({static_cast<long>(original.size() / 2), false}, [&] {
        CharacterFile file;
        CharacterDocument d = edited(11);
        return std::string(file.save(d, full.file("Hero.vks"), SaveBackup::KeepOriginal).text());
    });
    // The message has a fixed first line, then the backup's name and the system's error text.
    EXPECT_EQ(result, "Could not make a backup copy of the existing file\nHero.vks.bak: File too large.");
    EXPECT_EQ(readBytes(full.file("Hero.vks")), original);
    // Only the original is left, so the partial backup was removed before the save gave up.
    EXPECT_EQ(full.entries(), std::vector<std::string>{"Hero.vks"});
#endif
}

// Each case either puts something other than a real backup at "<target>.bak" or picks a name with
// no room for ".bak". The save is then refused with the case's message, and the file and folder
// stay exactly as they were.
TEST(Backup, OnlyARealFileCountsAsTheBackup)
{
    constexpr const char* Taken = "Could not make a backup copy of the existing file\nA link or folder already has that name.";
    constexpr const char* TooLong = "Could not make a backup copy of the existing file\nThe name is too long to add .bak.";
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(2).build();
    struct Case {
        const char* name;
        std::string target; // the save file's name
        std::function<void(const TempDir&, const std::string& hero)> occupy; // puts something at "<target>.bak"
        const char* text;
    };
    // The names of 252 and 255 bytes become 256 and 259 bytes with ".bak" added. That is past the
    // usual 255-byte limit on a file name, so both expect TooLong with nothing put in place.
    const Case cases[] = {
#ifndef _WIN32 // Wine makes no symbolic links
        {"link to another file", "a.vks",
         [](const TempDir& d, const std::string& hero) {
             writeBytes(d.file("other.vks"), SaveFileBuilder{}.build());
             std::filesystem::create_symlink("other.vks", hero + ".bak");
         },
         Taken},
        {"link to the file itself", "d.vks",
         [](const TempDir&, const std::string& hero) { std::filesystem::create_symlink("d.vks", hero + ".bak"); }, Taken},
        {"dangling link", "e.vks",
         [](const TempDir&, const std::string& hero) { std::filesystem::create_symlink("nowhere", hero + ".bak"); }, Taken},
#endif
        {"hard link to the file itself", "h.vks",
         [](const TempDir&, const std::string& hero) { std::filesystem::create_hard_link(hero, hero + ".bak"); }, Taken},
        {"folder", "f.vks", [](const TempDir&, const std::string& hero) { std::filesystem::create_directory(hero + ".bak"); },
         Taken},
        {"name of 252 bytes", std::string(248, 'n') + ".vks", [](const TempDir&, const std::string&) {}, TooLong},
        {"name of 255 bytes", std::string(251, 'n') + ".vks", [](const TempDir&, const std::string&) {}, TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string hero = dir.file(c.target);
        writeBytes(hero, original);
        c.occupy(dir, hero);
        // The folder listing is taken after occupy has run, so the case's own link or folder
        // counts as part of the state the save must leave alone.
        const std::vector<std::string> before = dir.entries();
        CharacterFile file;
        CharacterDocument doc = edited(10);
        EXPECT_EQ(file.save(doc, hero, SaveBackup::KeepOriginal).text(), c.text);
        EXPECT_EQ(readBytes(hero), original);
        EXPECT_EQ(dir.entries(), before);
        // A fresh CharacterFile whose save was refused still has an empty file name, so the
        // refused path is not taken on as the current file.
        EXPECT_EQ(file.fileName(), "");
    }
}
