// Reading a character from its file and writing it back: what opens, what
// the file holds afterwards, and where the binding then points.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "FileIO.h"
#include "SaveFileAdmission.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::layout;
using quillet::testing::SaveFileBuilder;
using quillet::testing::StateHome;
using quillet::testing::TempDir;
using quillet::testing::readBytes;
using quillet::testing::writeBytes;

TEST(CharacterFile, UntouchedFilesComeBackByteForByte)
{
    // Every part the codec keeps: optional fields, foreign mask bits, items
    // against a count that disagrees, and trailing bytes.
    const auto original = SaveFileBuilder{}
                              .withFieldMask(~PresenceBits | StatPointsBit | GoldStashBit)
                              .withItems(3)
                              .withItemCount(2)
                              .withTrailing(26)
                              .build();
    TempDir dir;
    writeBytes(dir.file("in.vks"), original);

    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(dir.file("in.vks"), doc), LoadResult::Loaded);
    EXPECT_EQ(file.fileName(), dir.file("in.vks"));
    // The list holds the 3 items actually read, not the stored count of 2.
    EXPECT_EQ(doc.itemListCount(), 3U);

    const SaveResult saved = file.save(doc, dir.file("out.vks"));
    ASSERT_TRUE(saved.ok()) << saved.text();
    // An unedited document writes the original bytes back, and the binding moves to the path it
    // was saved under.
    EXPECT_EQ(readBytes(dir.file("out.vks")), original);
    EXPECT_EQ(file.fileName(), dir.file("out.vks"));
}

// A header-only file without presence bits saves as the 645-byte minimum.
TEST(CharacterFile, ShortFileSavesWhole)
{
    auto headerOnly = SaveFileBuilder{}.build();
    // Cutting to HeaderSize drops the vitals and the item count. Both read as zero, and the save
    // pads the file back to MinimumFileSize.
    headerOnly.resize(HeaderSize);
    TempDir dir;
    writeBytes(dir.file("short.vks"), headerOnly);
    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(dir.file("short.vks"), doc), LoadResult::Loaded);
    EXPECT_EQ(doc.GetLevel(), 0);
    EXPECT_EQ(doc.GetItemCount(), 0);
    ASSERT_TRUE(file.save(doc, dir.file("short.vks")).ok());
    EXPECT_EQ(readBytes(dir.file("short.vks")).size(), MinimumFileSize);
}

TEST(CharacterFile, OnlySaveFilesOpenAndEveryRefusalSaysWhy)
{
    TempDir dir;
    const auto save = SaveFileBuilder{}.withItems(1).build();
    // Writes the first length bytes of the save under name and returns that file's path.
    auto cut = [&](const std::string& name, std::size_t length) {
        writeBytes(dir.file(name), std::vector<std::uint8_t>(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(length)));
        return dir.file(name);
    };
    std::filesystem::create_directory(dir.file("folder.vks"));
    // A whole save file named as an item file is still not opened as one.
    writeBytes(dir.file("ring.ite"), save);
    // The upper-case ".ITEM" name is refused the same way, so the item-file check accepts both
    // extensions in either case.
    writeBytes(dir.file("RING.ITEM"), save);
    const std::string large = dir.file("large.vks");
    writeBytes(large, {});
    // resize_file grows the empty file to one byte past MaxFileSize without writing its contents.
    // The expected message quotes both that size and the limit.
    std::filesystem::resize_file(large, CharacterCodec::MaxFileSize + 1);

    // Each row gives a path, the expected kind of refusal and the exact text shown. The size
    // refusals put the limits at 581 and 1770136 bytes.
    const struct {
        std::string path;
        NotASaveFile why;
        std::string reason;
    } refused[] = {
        {dir.file("missing.vks"), NotASaveFile::Unreadable, "missing.vks: No such file or directory."},
        {"", NotASaveFile::Unreadable, "No file was named."},
        {dir.file("folder.vks"), NotASaveFile::NotAFile, "folder.vks is a folder, not a save file."},
        {dir.file("folder.vks") + "/", NotASaveFile::NotAFile, dir.file("folder.vks") + "/ is a folder, not a save file."},
#ifndef _WIN32 // a device by a name Windows does not have
        {"/dev/null", NotASaveFile::NotAFile, "null is not a regular file."},
#endif
        {cut("empty.vks", 0), NotASaveFile::TooShort, "empty.vks is 0 bytes; a save file is at least 581."},
        {cut("scrap.vks", 44), NotASaveFile::TooShort, "scrap.vks is 44 bytes; a save file is at least 581."},
        {cut("short.vks", 580), NotASaveFile::TooShort, "short.vks is 580 bytes; a save file is at least 581."},
        {large, NotASaveFile::TooLarge, "large.vks is 1770137 bytes; a save file is at most 1770136."},
        {dir.file("ring.ite"), NotASaveFile::ItemFile,
         "ring.ite is an item file. Items are loaded in the item editor, with \"Load item into selected slot\"."},
        {dir.file("RING.ITEM"), NotASaveFile::ItemFile,
         "RING.ITEM is an item file. Items are loaded in the item editor, with \"Load item into selected slot\"."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        CharacterFile file;
        CharacterDocument doc;
        // Level 12 is set beforehand so the check below can see that a refused load writes nothing
        // into the document.
        doc.SetLevel(12);
        SaveFileRefusal refusal;
        EXPECT_EQ(file.load(c.path, doc, &refusal), LoadResult::CannotOpen);
        EXPECT_EQ(refusal.why, c.why);
        EXPECT_EQ(refusal.reason, c.reason);
        EXPECT_EQ(doc.GetLevel(), 12) << "a refused file leaves the document as it was";
        // A refused load binds no file name.
        EXPECT_TRUE(file.fileName().empty());
    }

    // From a header's length on, a file opens; what it lacks reads as zero.
    for (std::size_t length : {HeaderSize, MinimumFileSize - 1}) {
        SCOPED_TRACE(length);
        const std::string path = cut("hero" + std::to_string(length) + ".vks", length);
        CharacterFile file;
        CharacterDocument doc;
        // The refusal is prefilled so the test can see that a successful load leaves it alone.
        SaveFileRefusal refusal{NotASaveFile::TooShort, "untouched"};
        ASSERT_EQ(file.load(path, doc, &refusal), LoadResult::Loaded);
        EXPECT_EQ(refusal.reason, "untouched");
        EXPECT_EQ(file.fileName(), path);
        const auto written = CharacterCodec::encode(doc);
        ASSERT_GE(written.size(), length);
        // The re-encoded bytes must begin with exactly the bytes the file held; anything past them
        // is what the codec supplies for the missing parts.
        EXPECT_TRUE(std::equal(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(length), written.begin()));
    }
}

TEST(CharacterFile, NewDocumentSaves645ZeroBytes)
{
    TempDir dir;
    CharacterFile file;
    CharacterDocument doc;
    // An empty path fails with the generic write message and creates nothing in the folder.
    const SaveResult noName = file.save(doc, "");
    EXPECT_EQ(noName.text(), "Could not write to the specified path");
    EXPECT_TRUE(dir.entries().empty());

    ASSERT_TRUE(file.save(doc, dir.file("new.vks")).ok());
    // A default-constructed document encodes as MinimumFileSize zero bytes, and the binding takes
    // the new path.
    EXPECT_EQ(readBytes(dir.file("new.vks")), std::vector<std::uint8_t>(MinimumFileSize, 0));
    EXPECT_EQ(file.fileName(), dir.file("new.vks"));
}

TEST(CharacterFile, SaveKeepsPermissionsAndSymbolicLinks)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits, and symbolic links Wine cannot make";
#else
    TempDir dir;
    const auto original = SaveFileBuilder{}.withItems(1).build();
    writeBytes(dir.file("real.vks"), original);
    ::chmod(dir.file("real.vks").c_str(), 0640);
    // The link's target is relative, naming real.vks in the same folder.
    std::filesystem::create_symlink("real.vks", dir.file("link.vks"));

    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(dir.file("link.vks"), doc), LoadResult::Loaded);
    doc.SetLevel(42);
    // Saving through the link must write into real.vks and leave link.vks a symbolic link.
    ASSERT_TRUE(file.save(doc, dir.file("link.vks")).ok());

    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.vks")));
    EXPECT_EQ(CharacterCodec::decode(readBytes(dir.file("real.vks"))).GetLevel(), 42);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("real.vks").c_str(), &st), 0);
    // The mask 07777 keeps the permission bits along with setuid, setgid and sticky, and drops the
    // file-type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(dir.entries().size(), 2U) << "no temporary file left behind";
#endif
}


TEST(CharacterFile, AFailedLoadOrSaveLeavesTheBindingAsItWas)
{
    const StateHome state;
    TempDir dir;
    writeBytes(dir.file("hero.vks"), SaveFileBuilder{}.withItems(1).build());
    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(dir.file("hero.vks"), doc), LoadResult::Loaded);
    ASSERT_NE(file.diskState(), nullptr);
    // The fingerprint taken after the good load is the reference every failed call below is
    // compared against.
    const fileio::DiskFingerprint disk = *file.diskState();

    CharacterDocument other;
    EXPECT_EQ(file.load(dir.file("missing.vks"), other), LoadResult::CannotOpen);
    EXPECT_EQ(file.loadRecoveryCopy(dir.file("hero.vks"), other), LoadResult::CannotOpen) << "no copy was kept";
    // A save into a folder that does not exist must fail.
    EXPECT_FALSE(file.save(doc, dir.file("missing/hero.vks")).ok());
    EXPECT_EQ(file.fileName(), dir.file("hero.vks"));
    ASSERT_NE(file.diskState(), nullptr);
    // After a failed load, a failed recovery load and a failed save, the binding still names
    // hero.vks with the same fingerprint.
    EXPECT_EQ(*file.diskState(), disk);
}
