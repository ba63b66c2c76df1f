// Save failures made real: missing and read-only folders, a full file
// system, and writes that the kernel stops part-way through (a file-size
// limit in a child process). In every case the existing file must survive
// byte for byte and no temporary file may be left behind.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "ItemFile.h"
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

// The text, the document's FileName afterwards and whether the save
// succeeded, in one string so a child can hand all three to the parent.
std::string saveAndDescribe(CharacterDocument doc, const std::string& path)
{
    const SaveResult r = doc.Save(path);
    return std::string(r.ok() ? "ok" : r.text()) + "|" + doc.FileName();
}

std::string saveInChild(const ChildLimits& limits, const std::string& path)
{
    return runInChild(limits, [&] { return saveAndDescribe(editedDocument(), path); });
}

struct StoppedWrites {
    std::size_t tried = 0;
    std::size_t intact = 0;
    std::vector<std::string> problems;
    std::string fullWrite; // what the write said with room for every byte
    std::vector<std::uint8_t> afterFullWrite;

    std::string report() const
    {
        std::ostringstream out;
        for (std::size_t i = 0; i < problems.size() && i < 10; ++i)
            out << problems[i] << "\n";
        if (problems.size() > 10)
            out << "... and " << problems.size() - 10 << " more\n";
        return out.str();
    }
};

// Lets `write` (run in a child) reach the disk with exactly 0, 1, ...,
// newSize - 1 bytes, then with all of them. Each stopped write must give the
// expected text, keep the old file and leave no temporary file.
StoppedWrites stopWriteAtEveryOffset(const std::vector<std::uint8_t>& old, std::size_t newSize,
                                     const std::function<std::string(const std::string&)>& write,
                                     const std::function<std::string(std::size_t)>& expected)
{
    StoppedWrites run;
    TempDir dir;
    const std::string path = dir.file("target");
    for (std::size_t limit = 0; limit < newSize; ++limit) {
        writeBytes(path, old);
        const std::string said = runInChild({static_cast<long>(limit), false}, [&] { return write(path); });
        ++run.tried;
        const bool intact = readBytes(path) == old;
        run.intact += intact;
        const std::string where = "stopped after " + std::to_string(limit) + " bytes: ";
        if (said != expected(limit))
            run.problems.push_back(where + "said \"" + said + "\", expected \"" + expected(limit) + "\"");
        if (!intact)
            run.problems.push_back(where + "old file changed");
        if (dir.entries() != std::vector<std::string>{"target"}) {
            run.problems.push_back(where + "temporary file left behind");
            for (const std::string& name : dir.entries()) // so the next offset is judged on its own
                if (name != "target")
                    std::filesystem::remove(dir.path() / name);
        }
    }
    writeBytes(path, old);
    run.fullWrite = runInChild({static_cast<long>(newSize), false}, [&] { return write(path); });
    run.afterFullWrite = readBytes(path);
    if (dir.entries() != std::vector<std::string>{"target"})
        run.problems.push_back("temporary file left behind after the full write");
    return run;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr const char* NoPrivateMount = "<no private mount>";

bool writeText(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of the child's own, so a test file system vanishes with
// the child and is never seen outside it.
bool enterPrivateMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount, a user namespace of our own may still give it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny")
            || !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs fn in a child with a tmpfs of `size` bytes mounted on `folder`; gives
// NoPrivateMount when this system allows no such mount.
std::string runOnSmallFileSystem(const std::string& folder, std::size_t size, const std::function<std::string()>& fn)
{
    return runInChild({}, [&]() -> std::string {
        const std::string options = "size=" + std::to_string(size) + ",mode=0700";
        if (!enterPrivateMountNamespace()
            || ::mount("quillet-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return NoPrivateMount;
        return fn();
    });
}

} // namespace

TEST(SaveFailure, WriteStoppedAtAnyPointLeavesTheOldFileIntact)
{
    // All five optional fields, items and trailing bytes: the write can stop
    // inside every kind of section.
    const std::vector<std::uint8_t> expectedBytes = editedDocument().ToBytes();
    const auto run = stopWriteAtEveryOffset(
        SaveFileBuilder{}.withItems(2).build(), expectedBytes.size(),
        [](const std::string& path) { return saveAndDescribe(editedDocument(), path); },
        [](std::size_t written) {
            // As Save decides: only a header that is not complete is reported as such.
            return std::string(written < layout::HeaderSize ? HeaderFailed : WriteFailed) + "|";
        });
    EXPECT_EQ(run.tried, expectedBytes.size());
    EXPECT_EQ(run.intact, run.tried);
    EXPECT_TRUE(run.problems.empty()) << run.report();
    EXPECT_TRUE(run.fullWrite.starts_with("ok|")) << run.fullWrite;
    EXPECT_EQ(run.afterFullWrite, expectedBytes);
}

TEST(SaveFailure, ItemFileWriteStoppedAtAnyPointLeavesTheOldFileIntact)
{
    VarkanItem item(ItemRecord{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    item.SetRows(2);
    item.SetColumns(3);
    item.SetDescription("Hammer of the fallen smith");
    const std::vector<std::uint8_t> expectedBytes = itemFileBytes(item);
    const auto run = stopWriteAtEveryOffset(
        itemFileBytes(VarkanItem{}), expectedBytes.size(),
        [&](const std::string& path) {
            const ItemFileWrite result = writeItemFile(path, item);
            return std::string(result == ItemFileWrite::Written        ? "written"
                               : result == ItemFileWrite::WriteFailed ? "write failed"
                                                                      : "cannot create");
        },
        [](std::size_t) { return std::string("write failed"); });
    EXPECT_EQ(run.tried, expectedBytes.size());
    EXPECT_EQ(run.intact, run.tried);
    EXPECT_TRUE(run.problems.empty()) << run.report();
    EXPECT_EQ(run.fullWrite, "written");
    EXPECT_EQ(run.afterFullWrite, expectedBytes);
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

TEST(SaveFailure, SymbolicLinkStaysALinkWhetherTheSaveFailsOrNot)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("saves"));
    std::filesystem::create_directory(dir.file("links"));
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    writeBytes(dir.file("saves/hero.vks"), old);
    std::filesystem::create_symlink("../saves/hero.vks", dir.file("links/hero.vks"));
    const std::string link = dir.file("links/hero.vks");

    // The temporary file belongs beside the file the link names, and goes
    // again when the write stops inside the items.
    EXPECT_EQ(saveInChild({700, false}, link), std::string(WriteFailed) + "|");
    EXPECT_EQ(readBytes(dir.file("saves/hero.vks")), old);
    EXPECT_EQ(namesIn(dir.file("saves")), std::vector<std::string>{"hero.vks"});
    EXPECT_EQ(namesIn(dir.file("links")), std::vector<std::string>{"hero.vks"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    EXPECT_EQ(saveInChild({}, link), "ok|" + link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "../saves/hero.vks");
    EXPECT_EQ(readBytes(dir.file("saves/hero.vks")), editedDocument().ToBytes());
    EXPECT_EQ(namesIn(dir.file("saves")), std::vector<std::string>{"hero.vks"});
}

TEST(SaveFailure, FullDiskLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    // tmpfs counts whole pages: a disk of two, files of less than one and of
    // between one and two.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t itemsForMoreThanAPage = page / layout::ItemRecordSize + 1;
    const std::vector<std::uint8_t> small = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> large = SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(itemsForMoreThanAPage).build();
    ASSERT_LT(small.size(), page);
    ASSERT_GT(large.size(), page);
    ASSERT_LE(large.size(), 2 * page);

    const std::string said = runOnSmallFileSystem(disk, 2 * page, [&] {
        const std::string path = disk + "/hero.vks";
        auto attempt = [&](const std::vector<std::uint8_t>& old, const std::vector<std::uint8_t>& next) {
            writeBytes(path, old);
            std::string line = saveAndDescribe(CharacterDocument::FromBytes(next), path);
            line += readBytes(path) == old ? " old kept" : readBytes(path) == next ? " new written" : " damaged";
            for (const std::string& name : namesIn(disk))
                line += " " + name;
            return line + "\n";
        };
        return attempt(large, small)  // the old file fills the disk: not even the header fits
               + attempt(small, large) // one page free: the header is written, the rest is not
               + attempt(small, SaveFileBuilder{}.withItems(3).build()); // the failed attempts gave their room back
    });
    if (said == NoPrivateMount)
        GTEST_SKIP() << "no private mount namespace for a small tmpfs here (needs root or user namespaces)";
    EXPECT_EQ(said, std::string(HeaderFailed) + "| old kept hero.vks\n" + WriteFailed + "| old kept hero.vks\n" + "ok|"
                        + disk + "/hero.vks new written hero.vks\n");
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
