// The player's original is kept as "<name>.bak" the first time a save
// replaces it, and a save that cannot keep it does not happen.

#include <filesystem>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

CharacterDocument edited(std::int32_t level)
{
    CharacterDocument doc = CharacterDocument::FromBytes(SaveFileBuilder{}.withItems(1).build());
    doc.SetLevel(level);
    return doc;
}

} // namespace

TEST(Backup, TheFirstSaveOverAFileKeepsItsBytesAndLaterSavesLeaveThemAlone)
{
    TempDir dir;
    const std::string hero = dir.file("Hero.vks");
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(3).build();
    writeBytes(hero, original);

    ASSERT_TRUE(edited(5).Save(hero, SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original);
    ASSERT_TRUE(edited(6).Save(hero, SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original) << "the first backup is never replaced";
    EXPECT_EQ(readBytes(hero), edited(6).ToBytes());

    // A new name has nothing to keep; the plain save makes no backup at all.
    ASSERT_TRUE(edited(7).Save(dir.file("Other.vks"), SaveBackup::KeepOriginal).ok());
    ASSERT_TRUE(edited(8).Save(dir.file("Other.vks")).ok());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hero.vks", "Hero.vks.bak", "Other.vks"}));
}

TEST(Backup, ALinkedFileIsCopiedAndTheBackupLiesBesideTheLink)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "saves");
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.build();
    writeBytes(dir.file("saves/real.vks"), original);
    std::filesystem::create_symlink(dir.path() / "saves/real.vks", dir.path() / "Hero.vks");

    ASSERT_TRUE(edited(9).Save(dir.file("Hero.vks"), SaveBackup::KeepOriginal).ok());
    EXPECT_EQ(readBytes(dir.file("Hero.vks.bak")), original);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "Hero.vks.bak"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Hero.vks"));
    EXPECT_EQ(readBytes(dir.file("saves/real.vks")), edited(9).ToBytes());
}

TEST(Backup, WhenTheBackupCannotBeMadeNothingIsSaved)
{
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(2).build();

    // Something other than a file already holds the backup's name.
    TempDir dir;
    const std::string hero = dir.file("Hero.vks");
    writeBytes(hero, original);
    std::filesystem::create_directory(dir.file("Hero.vks.bak"));
    CharacterDocument doc = edited(10);
    const SaveResult refused = doc.Save(hero, SaveBackup::KeepOriginal);
    EXPECT_EQ(refused.error, SaveError::BackupFailed);
    EXPECT_EQ(refused.text(), "Could not make a backup copy of the existing file");
    EXPECT_EQ(readBytes(hero), original);
    EXPECT_EQ(doc.FileName(), "");

    // The disk fills while the copy is written: no partial backup is left to
    // pass for the original later, and the file is untouched.
    TempDir full;
    writeBytes(full.file("Hero.vks"), original);
    const std::string result = runInChild({static_cast<long>(original.size() / 2), false}, [&] {
        CharacterDocument d = edited(11);
        return std::string(d.Save(full.file("Hero.vks"), SaveBackup::KeepOriginal).text());
    });
    EXPECT_EQ(result, "Could not make a backup copy of the existing file");
    EXPECT_EQ(readBytes(full.file("Hero.vks")), original);
    EXPECT_EQ(full.entries(), std::vector<std::string>{"Hero.vks"});
}
