// Every file written is read back before it counts: a write that lands wrong
// (made so here through the file layer's test seam) fails as a write error,
// and the file it was meant to replace keeps its old bytes.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// The opening of the text a failed save reports; the save writer's expected failure text is built
// from it.
constexpr const char* WriteFailed = "Error writing to file";

// How a write lands wrong, done to the open file after the write and flush.
struct Corruption {
    const char* name;
    // Called with the descriptor of the file just written.
    std::function<void(int fd)> apply;
};

// The seam's descriptor is a POSIX one, or on Windows one of the C runtime's.
#ifdef _WIN32
std::int64_t sizeOf(int fd)
{
    return ::_filelengthi64(fd);
}

bool readAt(int fd, unsigned char& b, std::int64_t at)
{
    // Seeks, then reads one byte; returns false if either step fails, so the caller writes
    // nothing.
    return ::_lseeki64(fd, at, SEEK_SET) == at && ::_read(fd, &b, 1) == 1;
}

void writeAt(int fd, unsigned char b, std::int64_t at)
{
    if (::_lseeki64(fd, at, SEEK_SET) == at)
        ::_write(fd, &b, 1);
}

// Sets the file's length, dropping bytes at the end.
void cutTo(int fd, std::int64_t size)
{
    ::_chsize_s(fd, size);
}
#else
std::int64_t sizeOf(int fd)
{
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_size;
}

bool readAt(int fd, unsigned char& b, std::int64_t at)
{
    // pread reads at the given offset without moving the file position.
    return ::pread(fd, &b, 1, at) == 1;
}

void writeAt(int fd, unsigned char b, std::int64_t at)
{
    ::pwrite(fd, &b, 1, at);
}

void cutTo(int fd, std::int64_t size)
{
    ::ftruncate(fd, size);
}
#endif

void flipByteAt(int fd, std::int64_t at)
{
    unsigned char b = 0;
    // XOR with 0xFF inverts every bit, so the byte written always differs from the one read. If
    // the read fails, nothing is written.
    if (readAt(fd, b, at))
        writeAt(fd, b ^ 0xFF, at);
}

const std::vector<Corruption>& corruptions()
{
    // The middle case flips byte size / 2, so a 10-byte file gets byte 5 flipped. The last two
    // cases cut the file one byte short, or write 'x' at offset size, one past the end, making the
    // file one byte longer.
    static const std::vector<Corruption> all = {
        {"first byte flipped", [](int fd) { flipByteAt(fd, 0); }},
        {"middle byte flipped", [](int fd) { flipByteAt(fd, sizeOf(fd) / 2); }},
        {"last byte flipped", [](int fd) { flipByteAt(fd, sizeOf(fd) - 1); }},
        {"last byte lost", [](int fd) { cutTo(fd, sizeOf(fd) - 1); }},
        {"a byte too many", [](int fd) { writeAt(fd, 'x', sizeOf(fd)); }},
    };
    return all;
}

// Makes the writes to targets that `chosen` picks land wrong, for the life of
// the object, and counts them.
class CorruptWrites {
public:
    // The callback captures this in order to count, so the object must stay in place while the
    // seam is set. Deleting the copy operations also leaves the class without implicit moves.
    CorruptWrites(std::function<void(int)> corrupt, std::function<bool(const std::string&)> chosen)
    {
        fileio::setWriteCorrupterForTesting([this, corrupt, chosen](int fd, const std::string& target) {
            // Writes to other targets pass through untouched and are not counted.
            if (!chosen(target))
                return;
            ++m_count;
            corrupt(fd);
        });
    }
    // Clears the seam on destruction, so later writes in the same test land unchanged.
    ~CorruptWrites() { fileio::setWriteCorrupterForTesting(nullptr); }
    CorruptWrites(const CorruptWrites&) = delete;
    CorruptWrites& operator=(const CorruptWrites&) = delete;
    int count() const { return m_count; }

private:
    int m_count = 0;
};

auto named(const std::string& path)
{
    // Matches only the exact path string given.
    return [path](const std::string& target) { return target == path; };
}

CharacterDocument edited()
{
    CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(4).withTrailing(2).build());
    // Called afresh each time, so the document saved and the bytes expected in Writer::meant come
    // from the same edits.
    doc.SetLevel(42);
    return doc;
}

VarkanItem exportedItem()
{
    VarkanItem item(ItemRecord{9, 8, 7, 6, 5, 4, 3, 2, 1});
    item.SetRows(3);
    item.SetColumns(1);
    item.SetDescription("Spear of the last gate");
    return item;
}

std::string itemWriteText(ItemFileWrite result)
{
    switch (result) {
    case ItemFileWrite::Written:
        return "written";
    case ItemFileWrite::CannotCreate:
        return "cannot create";
    case ItemFileWrite::WriteFailed:
        return "write failed";
    }
    // Any value outside the three named ones gives "?".
    return "?";
}

struct Writer {
    const char* name;
    std::function<std::string(const std::string& path)> write; // what the caller is told
    std::string failed;                                        // ... when the write landed wrong
    std::string succeeded;
    // The exact bytes the file must hold after a write with the seam off.
    std::vector<std::uint8_t> meant;
};

std::vector<Writer> writers()
{
    return {
        {"save",
         [](const std::string& path) {
             CharacterFile file;
             CharacterDocument doc = edited();
             const SaveResult r = file.save(doc, path);
             // Joins the result and the CharacterFile's file name with '|'. The expected failure
             // text has nothing after the '|', so a failed save must leave that name empty; on
             // success only the "ok|" prefix is checked.
             return std::string(r.ok() ? "ok" : r.text()) + "|" + file.fileName();
         },
         std::string(WriteFailed) + "\ntarget: the bytes read back were not the ones written.|", "ok|", CharacterCodec::encode(edited())},
        {"item export", [](const std::string& path) { return itemWriteText(writeItemFile(path, exportedItem())); },
         "write failed", "written", itemFileBytes(exportedItem())},
    };
}

} // namespace

TEST(VerifiedWrite, AWriteThatLandsWrongLeavesTheOldFileAndNoTemporaryFile)
{
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    for (const Writer& w : writers()) {
        for (const Corruption& c : corruptions()) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            TempDir dir;
            const std::string path = dir.file("target");
            writeBytes(path, old);
            {
                // Corrupts only writes that name the target itself. Exactly one such write must
                // happen, and it must fail.
                CorruptWrites corrupt(c.apply, named(path));
                EXPECT_EQ(w.write(path), w.failed);
                EXPECT_EQ(corrupt.count(), 1);
            }
            // The old bytes must stay, and the folder must hold only the target, so no temporary
            // file is left behind.
            EXPECT_EQ(readBytes(path), old);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});

            // A new name gets no file at all.
            {
                CorruptWrites corrupt(c.apply, named(dir.file("new")));
                std::string failed = w.failed; // the message names the file
                // The message names the file written to. Replacing the six letters of "target" in
                // "target:" with "new" gives "new:". The item writer's text names no file, so it
                // stays as it is.
                if (const auto at = failed.find("target:"); at != std::string::npos)
                    failed.replace(at, 6, "new");
                EXPECT_EQ(w.write(dir.file("new")), failed);
            }
            // The failed write must create neither the new file nor a temporary file.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
        }
        // With the seam off the same write goes through.
        SCOPED_TRACE(w.name);
        TempDir dir;
        const std::string path = dir.file("target");
        writeBytes(path, old);
        // Only a prefix is checked, because after a successful save the file name follows "ok|".
        EXPECT_TRUE(w.write(path).starts_with(w.succeeded));
        EXPECT_EQ(readBytes(path), w.meant);
    }
}

TEST(VerifiedWrite, ABackupThatLandsWrongStopsTheSave)
{
    TempDir dir;
    const std::string hero = dir.file("Hero.vks");
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(3).build();
    writeBytes(hero, old);
    CharacterFile file;
    CharacterDocument doc = edited();
    {
        // Flips the first byte of the backup copy only; the save must stop before writing
        // Hero.vks.
        CorruptWrites corrupt(corruptions().front().apply, named(hero + ".bak"));
        EXPECT_EQ(file.save(doc, hero, SaveBackup::KeepOriginal).text(),
                  "Could not make a backup copy of the existing file\nHero.vks.bak: the bytes read back were not the ones written.");
        EXPECT_EQ(corrupt.count(), 1);
    }
    EXPECT_EQ(readBytes(hero), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Hero.vks"}) << "no backup that could pass for the original";
    // A failed save must not take on the file name.
    EXPECT_EQ(file.fileName(), "");
}

TEST(VerifiedWrite, InPlaceWritesAndTheirRecoveryCopiesAreReadBackToo)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows never rewrites a file in place";
#else
    // A second name makes the save rewrite the file in place.
    const StateHome state;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    struct Case {
        const char* name;
        bool corruptTarget; // else the recovery copy
        std::string text;
    };
    const Case cases[] = {
        {"the file itself lands wrong: old bytes put back", true,
         std::string(WriteFailed) + "\nhero.vks: the bytes read back were not the ones written."},
        {"the recovery copy lands wrong: nothing written", false,
         "Could not write to the specified path\nThe recovery folder "
             + fileio::displayPath(state.recoveryFolder().string()) + " cannot be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string hero = dir.file("hero.vks");
        writeBytes(hero, old);
        // The hard link is the second name that makes the save write in place. other.vks shares
        // the same bytes, so it must read the old bytes too.
        std::filesystem::create_hard_link(hero, dir.file("other.vks"));
        CharacterFile file;
        CharacterDocument doc = edited();
        {
            // Uses the last corruption, which adds one byte. When corruptTarget is false, every
            // target except hero is chosen, which here is the recovery copy.
            CorruptWrites corrupt(corruptions().back().apply, [&](const std::string& target) {
                return (target == hero) == c.corruptTarget;
            });
            EXPECT_EQ(file.save(doc, hero).text(), c.text);
            EXPECT_EQ(corrupt.count(), 1);
        }
        // Both names must keep the old bytes in either case, and no recovery copy may be left
        // behind.
        EXPECT_EQ(readBytes(hero), old);
        EXPECT_EQ(readBytes(dir.file("other.vks")), old);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hero.vks", "other.vks"}));
        EXPECT_TRUE(state.recoveryCopies().empty());
    }
#endif
}
