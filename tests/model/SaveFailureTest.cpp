// Save failures made real: missing and read-only folders, full file systems
// (of space and of inodes), long names, hard links, writes that the kernel
// stops part-way through (a file-size limit in a child process) and writers
// killed outright. In every case the file on disk must hold its old bytes or
// the complete new ones, and no temporary file or recovery copy may be left.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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

constexpr const char* CouldNotWrite = "Could not write to the specified path";
constexpr const char* WriteFailed = "Error writing to file";

// A message's first line and the cause on its second.
std::string lines(const char* first, const std::string& cause)
{
    return std::string(first) + "\n" + cause;
}

CharacterDocument editedDocument()
{
    CharacterDocument doc =
        CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(5).withTrailing(3).build());
    doc.SetLevel(55);
    return doc;
}

// The text, the file name bound afterwards and whether the save succeeded,
// in one string so a child can hand all three to the parent.
std::string saveAndDescribe(const CharacterDocument& doc, const std::string& path)
{
    CharacterFile file;
    const SaveResult r = file.save(doc, path);
    return std::string(r.ok() ? "ok" : r.text()) + "|" + file.fileName();
}

#ifndef _WIN32
// What only POSIX has: children under limits and another user, and file
// systems of a chosen size in a mount namespace of their own.

std::string saveInChild(const ChildLimits& limits, const std::string& path)
{
    return runInChild(limits, [&] { return saveAndDescribe(editedDocument(), path); });
}

struct StoppedWrites {
    std::size_t intact = 0;
    std::map<std::size_t, std::string> said; // by the number of bytes allowed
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

struct StopOptions {
    bool hardLinked = false;            // the target has a second name, so it is rewritten in place
    const StateHome* state = nullptr;   // whose recovery folder must be empty after each attempt
};

// Which limits a write is stopped at: every one below newSize. Under the
// sanitizers a forked child costs four or five times as much, so that build
// takes a fixed spread of them instead, from the first byte to the last (the
// normal build still tries every one).
#ifdef QUILLET_SAMPLED_LIMITS
constexpr bool EveryLimit = false;
#else
constexpr bool EveryLimit = true;
#endif
constexpr std::size_t SpreadSize = 64;

std::vector<std::size_t> limitsToTry(std::size_t newSize)
{
    std::vector<std::size_t> limits;
    if (EveryLimit || newSize <= SpreadSize) {
        for (std::size_t limit = 0; limit < newSize; ++limit)
            limits.push_back(limit);
    } else {
        for (std::size_t i = 0; i < SpreadSize; ++i)
            limits.push_back(i * (newSize - 1) / (SpreadSize - 1));
    }
    return limits;
}

// Lets `write` (run in a child) reach the disk with 0, 1, ..., newSize - 1
// bytes (or the spread above), then with all of them. Each stopped write must
// give the expected text (when `expected` is set), keep the old file and
// leave no temporary file or recovery copy. Where two neighbouring limits end
// differently, every limit between them is tried too, so a change of outcome
// is found at its exact byte in the spread as well.
StoppedWrites stopWriteAtOffsets(const std::vector<std::uint8_t>& old, std::size_t newSize,
                                 const std::function<std::string(const std::string&)>& write,
                                 const std::function<std::string(std::size_t)>& expected,
                                 const StopOptions& options = {})
{
    StoppedWrites run;
    TempDir dir;
    const std::string path = dir.file("target");
    std::vector<std::string> names{"target"};
    if (options.hardLinked) {
        writeBytes(path, old);
        std::filesystem::create_hard_link(path, dir.file("target.link"));
        names.push_back("target.link");
    }
    auto leftovers = [&](const std::string& where) {
        if (dir.entries() != names) {
            run.problems.push_back(where + "temporary file left behind");
            for (const std::string& name : dir.entries()) // so the next offset is judged on its own
                if (std::find(names.begin(), names.end(), name) == names.end())
                    std::filesystem::remove(dir.path() / name);
        }
        if (options.state != nullptr && !options.state->recoveryCopies().empty()) {
            run.problems.push_back(where + "recovery copy left behind");
            std::filesystem::remove_all(options.state->recoveryFolder());
        }
    };
    std::map<std::size_t, std::string> outcomes;
    auto stopAt = [&](std::size_t limit) {
        writeBytes(path, old);
        const std::string said = runInChild({static_cast<long>(limit), false}, [&] { return write(path); });
        run.said[limit] = said;
        const bool intact = readBytes(path) == old;
        run.intact += intact;
        outcomes[limit] = said + (intact ? "" : " (old file changed)");
        const std::string where = "stopped after " + std::to_string(limit) + " bytes: ";
        if (expected && said != expected(limit))
            run.problems.push_back(where + "said \"" + said + "\", expected \"" + expected(limit) + "\"");
        if (!intact)
            run.problems.push_back(where + "old file changed");
        leftovers(where);
    };
    const std::vector<std::size_t> limits = limitsToTry(newSize);
    for (const std::size_t limit : limits)
        stopAt(limit);
    for (std::size_t i = 1; i < limits.size(); ++i)
        if (outcomes[limits[i - 1]] != outcomes[limits[i]])
            for (std::size_t limit = limits[i - 1] + 1; limit < limits[i]; ++limit)
                stopAt(limit);
    writeBytes(path, old);
    run.fullWrite = runInChild({static_cast<long>(newSize), false}, [&] { return write(path); });
    run.afterFullWrite = readBytes(path);
    if (options.hardLinked && readBytes(dir.file("target.link")) != run.afterFullWrite)
        run.problems.push_back("the other name did not see the full write");
    leftovers("after the full write: ");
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

// Runs fn in a child with a tmpfs mounted on `folder` (open to all, with
// the given options: "size=...", "nr_inodes=..."); gives NoPrivateMount when
// this system allows no such mount.
std::string runOnSmallFileSystem(const std::string& folder, const std::string& options,
                                 const std::function<std::string()>& fn)
{
    return runInChild({}, [&]() -> std::string {
        const std::string all = "mode=0777," + options;
        if (!enterPrivateMountNamespace()
            || ::mount("quillet-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, all.c_str()) != 0)
            return NoPrivateMount;
        return fn();
    });
}

std::string runOnSmallFileSystem(const std::string& folder, std::size_t size, const std::function<std::string()>& fn)
{
    return runOnSmallFileSystem(folder, "size=" + std::to_string(size), fn);
}

std::size_t pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Writes to `path` until the file system has no room left.
void fillDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    const std::vector<char> block(512, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

// What became of a file after a save: its old bytes, the new ones, or neither.
std::string fate(const std::string& path, const std::vector<std::uint8_t>& old, const std::vector<std::uint8_t>& next)
{
    const std::vector<std::uint8_t> now = readBytes(path);
    return now == old ? "old kept" : now == next ? "new written" : "damaged (" + std::to_string(now.size()) + " bytes)";
}

const std::vector<std::uint8_t>& largeSave()
{
    static const std::vector<std::uint8_t> bytes = SaveFileBuilder{}.withItems(200).build();
    return bytes;
}
#endif

} // namespace

TEST(SaveFailure, WriteStoppedAtAnyPointLeavesTheOldFileIntact)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a child process stopped by a file-size limit";
#else
    // All five optional fields, items and trailing bytes: the write can stop
    // inside every kind of section.
    const std::vector<std::uint8_t> expectedBytes = CharacterCodec::encode(editedDocument());
    const auto run = stopWriteAtOffsets(
        SaveFileBuilder{}.withItems(2).build(), expectedBytes.size(),
        [](const std::string& path) { return saveAndDescribe(editedDocument(), path); },
        [](std::size_t) {
            // Only the temporary file was cut short, whatever the offset.
            return lines(WriteFailed, "target: File too large.") + "|";
        });
    EXPECT_EQ(run.intact, run.said.size());
    EXPECT_TRUE(run.problems.empty()) << run.report();
    EXPECT_TRUE(run.fullWrite.starts_with("ok|")) << run.fullWrite;
    EXPECT_EQ(run.afterFullWrite, expectedBytes);
#endif
}

TEST(SaveFailure, ItemFileWriteStoppedAtAnyPointLeavesTheOldFileIntact)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a child process stopped by a file-size limit";
#else
    VarkanItem item(ItemRecord{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    item.SetRows(2);
    item.SetColumns(3);
    item.SetDescription("Hammer of the fallen smith");
    const std::vector<std::uint8_t> expectedBytes = itemFileBytes(item);
    const auto run = stopWriteAtOffsets(
        itemFileBytes(VarkanItem{}), expectedBytes.size(),
        [&](const std::string& path) {
            const ItemFileWrite result = writeItemFile(path, item);
            return std::string(result == ItemFileWrite::Written        ? "written"
                               : result == ItemFileWrite::WriteFailed ? "write failed"
                                                                      : "cannot create");
        },
        [](std::size_t) { return std::string("write failed"); });
    EXPECT_EQ(run.intact, run.said.size());
    EXPECT_TRUE(run.problems.empty()) << run.report();
    EXPECT_EQ(run.fullWrite, "written");
    EXPECT_EQ(run.afterFullWrite, expectedBytes);
#endif
}

TEST(SaveFailure, PlacesThatCannotBeWritten)
{
    TempDir dir;
    // A folder that does not exist; the name is shown as the user wrote it.
    EXPECT_EQ(saveAndDescribe(editedDocument(), dir.file("missing/hero.vks")),
              lines(CouldNotWrite, "hero.vks: No such file or directory.") + "|");
    const std::u8string accented = u8"Ærin-勇者.vks";
    const std::string name(accented.begin(), accented.end());
    EXPECT_EQ(saveAndDescribe(editedDocument(), dir.file("missing") + "/" + name),
              lines(CouldNotWrite, name + ": No such file or directory.") + "|");

    // The target is a folder.
    std::filesystem::create_directory(dir.file("folder.vks"));
    EXPECT_EQ(saveAndDescribe(editedDocument(), dir.file("folder.vks")),
              lines(CouldNotWrite, "A folder now has this name.") + "|");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.vks")));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder.vks"});
}

TEST(SaveFailure, PlacesThatMayNotBeWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits, seen by a child running as another user";
#else
    TempDir dir;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(1).build();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all); // reachable once privileges drop

    if (saveInChild({-1, true}, dir.file("probe.vks")).starts_with(NoUnprivilegedUser))
        GTEST_SKIP() << "running as root without the right to drop privileges: permissions cannot be tested";
    const StateHome state;

    // A read-only file in a writable folder is refused, not replaced.
    writeBytes(dir.file("locked.vks"), old);
    ::chmod(dir.file("locked.vks").c_str(), 0444);
    EXPECT_EQ(saveInChild({-1, true}, dir.file("locked.vks")),
              lines(CouldNotWrite, "locked.vks: Permission denied.") + "|");
    EXPECT_EQ(readBytes(dir.file("locked.vks")), old);

    // A read-only folder: no new file can be made there ...
    std::filesystem::create_directory(dir.file("ro"));
    writeBytes(dir.file("ro/hero.vks"), old);
    ::chmod(dir.file("ro/hero.vks").c_str(), 0666);
    ::chmod(dir.file("ro").c_str(), 0555);
    EXPECT_EQ(saveInChild({-1, true}, dir.file("ro/new.vks")), lines(CouldNotWrite, "new.vks: Permission denied.") + "|");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ro/new.vks")));
    // ... but a writable file in it is still saved, in place, under a
    // recovery copy that goes once the new bytes are verified.
    EXPECT_EQ(saveInChild({-1, true}, dir.file("ro/hero.vks")), "ok|" + dir.file("ro/hero.vks"));
    EXPECT_EQ(readBytes(dir.file("ro/hero.vks")), CharacterCodec::encode(editedDocument()));
    EXPECT_EQ(namesIn(dir.file("ro")), std::vector<std::string>{"hero.vks"});
    EXPECT_TRUE(state.recoveryCopies().empty());

    // Without a place for the recovery copy nothing is written in place.
    writeBytes(dir.file("ro/hero.vks"), old);
    std::filesystem::remove_all(state.recoveryFolder().parent_path());
    ::chmod(state.recoveryFolder().parent_path().parent_path().c_str(), 0555);
    EXPECT_EQ(saveInChild({-1, true}, dir.file("ro/hero.vks")),
              lines(CouldNotWrite, "The recovery folder " + fileio::displayPath(state.recoveryFolder().string())
                                       + " cannot be written: Permission denied.")
                  + "|");
    EXPECT_EQ(readBytes(dir.file("ro/hero.vks")), old);
#endif
}

TEST(SaveFailure, TheSecondLineNamesTheRecoveryFolderThatStoppedAnInPlaceWrite)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows never rewrites a file in place, and owners and links are POSIX's";
#else
    // A second name forces the in-place write, which needs the recovery
    // folder; the folder is named as the user knows it, from their home.
    TempDir dir;
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::string hero = dir.file("hero.vks");
    writeBytes(hero, old);
    std::filesystem::create_hard_link(hero, dir.file("other.vks"));

    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path& folder)> spoil; // false: not possible here
        std::string cause;
    };
    const std::string folder = "The recovery folder ~/state/quillet/recovery";
    const Case cases[] = {
        {"another user's", [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f);
             return ::chown(f.c_str(), 65534, 65534) == 0;
         }, folder + " is not yours."},
        {"a link", [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f.string() + ".real");
             std::filesystem::create_symlink(f.string() + ".real", f);
             return true;
         }, folder + " is a link."},
        {"a file", [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f.parent_path());
             writeBytes(f.string(), {1});
             return true;
         }, folder + " is not a folder."},
        {"under a file", [](const std::filesystem::path& f) {
             writeBytes(f.parent_path().string(), {1});
             return true;
         }, folder + " cannot be written: Not a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StateHome state;
        const std::filesystem::path home = state.recoveryFolder().parent_path().parent_path().parent_path();
        if (!c.spoil(state.recoveryFolder())) {
            ADD_FAILURE() << "could not set up (needs root to give a folder away)";
            continue;
        }
        const std::string said = runInChild({}, [&] {
            ::setenv("HOME", home.c_str(), 1);
            return saveAndDescribe(editedDocument(), hero);
        });
        EXPECT_EQ(said, lines(CouldNotWrite, c.cause) + "|");
        EXPECT_EQ(readBytes(hero), old);
    }
#endif
}

TEST(SaveFailure, AFullDiskSaysSoEvenWithTheBackupInPlace)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a small file system in a mount namespace of its own";
#else
    TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::string said = runOnSmallFileSystem(disk, 4 * pageSize(), [&] {
        const std::string path = disk + "/hero.vks";
        writeBytes(path, old);
        writeBytes(path + ".bak", old);
        fillDisk(disk + "/filler");
        const SaveResult r = CharacterFile().save(CharacterCodec::decode(largeSave()), path, SaveBackup::KeepOriginal);
        return r.text() + (readBytes(path) == old ? ", old kept" : ", changed");
    });
    if (said == NoPrivateMount)
        GTEST_SKIP() << "no private mount namespace for a small tmpfs here (needs root or user namespaces)";
    EXPECT_EQ(said, lines(WriteFailed, "The disk is full.") + ", old kept");
#endif
}

TEST(SaveFailure, SymbolicLinkStaysALinkWhetherTheSaveFailsOrNot)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Wine makes no symbolic links, and the write is stopped by a file-size limit";
#else
    TempDir dir;
    std::filesystem::create_directory(dir.file("saves"));
    std::filesystem::create_directory(dir.file("links"));
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    writeBytes(dir.file("saves/hero.vks"), old);
    std::filesystem::create_symlink("../saves/hero.vks", dir.file("links/hero.vks"));
    const std::string link = dir.file("links/hero.vks");

    // The temporary file belongs beside the file the link names, and goes
    // again when the write stops inside the items.
    EXPECT_EQ(saveInChild({700, false}, link), lines(WriteFailed, "hero.vks: File too large.") + "|");
    EXPECT_EQ(readBytes(dir.file("saves/hero.vks")), old);
    EXPECT_EQ(namesIn(dir.file("saves")), std::vector<std::string>{"hero.vks"});
    EXPECT_EQ(namesIn(dir.file("links")), std::vector<std::string>{"hero.vks"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    EXPECT_EQ(saveInChild({}, link), "ok|" + link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "../saves/hero.vks");
    EXPECT_EQ(readBytes(dir.file("saves/hero.vks")), CharacterCodec::encode(editedDocument()));
    EXPECT_EQ(namesIn(dir.file("saves")), std::vector<std::string>{"hero.vks"});
#endif
}

TEST(SaveFailure, FullDiskLeavesTheOldFileIntact)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a small file system in a mount namespace of its own";
#else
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
            std::string line = saveAndDescribe(CharacterCodec::decode(next), path);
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
    // Neither failure touched the file, so neither says it may be damaged.
    const std::string full = lines(WriteFailed, "The disk is full.");
    EXPECT_EQ(said, full + "| old kept hero.vks\n" + full + "| old kept hero.vks\n" + "ok|"
                        + disk + "/hero.vks new written hero.vks\n");
#endif
}

TEST(SaveFailure, FailedSaveLeavesTheDocumentUnchanged)
{
    TempDir dir;
    writeBytes(dir.file("hero.vks"), SaveFileBuilder{}.build());
    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.load(dir.file("hero.vks"), doc), LoadResult::Loaded);
    const auto before = CharacterCodec::encode(doc);
    EXPECT_EQ(file.save(doc, dir.file("missing/other.vks")).text(), lines(CouldNotWrite, "other.vks: No such file or directory."));
    EXPECT_EQ(file.fileName(), dir.file("hero.vks"));
    EXPECT_EQ(CharacterCodec::encode(doc), before);
}

TEST(SaveFailure, InPlaceWriteStoppedAtAnyPointPutsTheOldBytesBack)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows never rewrites a file in place";
#else
    // A second name forces the in-place path; the recovery copy is written
    // under the same file-size limit, so small limits stop it first. Run on
    // a file system in memory, where a thousand saves' flushes cost nothing.
    TempDir memory;
    const std::string failures = runOnSmallFileSystem(memory.path().string(), "size=64m", [&] {
        ::setenv("TMPDIR", memory.path().c_str(), 1); // the folders below go there
        const StateHome state;
        const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
        auto next = [] {
            CharacterDocument doc = CharacterCodec::decode(
                SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(12).withTrailing(3).build());
            doc.SetLevel(56);
            return doc;
        };
        const std::vector<std::uint8_t> expectedBytes = CharacterCodec::encode(next());
        const auto run = stopWriteAtOffsets(
            old, expectedBytes.size(), [&](const std::string& path) { return saveAndDescribe(next(), path); }, nullptr,
            {.hardLinked = true, .state = &state});

        std::ostringstream out;
        out << run.report();
        auto check = [&out](bool ok, const std::string& what) {
            if (!ok)
                out << what << "\n";
        };
        check(run.intact == run.said.size(), "old file changed");
        // Until the whole copy fits nothing is written ("could not write");
        // from then on the in-place write starts, fails and is put back.
        const std::string refused =
            lines(CouldNotWrite, "The recovery folder " + fileio::displayPath(state.recoveryFolder().string())
                                     + " cannot be written: File too large.")
            + "|";
        const std::string putBack = lines(WriteFailed, "target: File too large.") + "|";
        const auto firstPutBack =
            std::find_if(run.said.begin(), run.said.end(), [&](const auto& s) { return s.second == putBack; });
        check(firstPutBack != run.said.end(), "the in-place write was never reached");
        check(firstPutBack == run.said.end() || firstPutBack->first >= old.size(),
              "written in place without a complete recovery copy");
        check(std::all_of(run.said.begin(), firstPutBack, [&](const auto& s) { return s.second == refused; }),
              "before the copy fits, not refused");
        check(std::all_of(firstPutBack, run.said.end(), [&](const auto& s) { return s.second == putBack; }),
              "after the copy fits, not put back");
        check(run.fullWrite.starts_with("ok|"), "the full write said " + run.fullWrite);
        check(run.afterFullWrite == expectedBytes, "the full write left other bytes");
        return out.str();
    });
    if (failures == NoPrivateMount)
        GTEST_SKIP() << "no private mount namespace for a file system in memory (needs root or user namespaces)";
    EXPECT_EQ(failures, "");
#endif
}

TEST(SaveFailure, LongNamesOnAFullDiskAreReplacedWholeOrNotAtAll)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a small file system in a mount namespace of its own";
#else
    // The temporary file's name does not grow with the target's, so names up
    // to the system's limit of 255 bytes still go through a new file.
    const StateHome state;
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    constexpr std::size_t lengths[] = {200, 237, 245, 251, 255};

    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "as an unprivileged user" : "as root");
        std::string expected;
        const std::string said = runOnSmallFileSystem(disk, 4 * pageSize(), [&] {
            std::string out;
            for (const std::size_t length : lengths) {
                const std::string name = std::string(length - 4, 'n') + ".vks";
                const std::string path = disk + "/" + name;
                writeBytes(path, old);
                ::chmod(path.c_str(), 0666);
                fillDisk(disk + "/filler");
                const auto save = [&] {
                    return runInChild({-1, unprivileged},
                                      [&] { return saveAndDescribe(CharacterCodec::decode(largeSave()), path); });
                };
                const std::string full = save();
                if (full == NoUnprivilegedUser)
                    return full;
                out += std::to_string(length) + ": " + full.substr(0, full.find('|')) + ", " + fate(path, old, largeSave())
                       + " (" + std::to_string(namesIn(disk).size()) + " names)\n";
                ::unlink((disk + "/filler").c_str());
                const std::string room = save();
                out += std::to_string(length) + ": " + room.substr(0, room.find('|')) + ", "
                       + fate(path, old, largeSave()) + " (" + std::to_string(namesIn(disk).size()) + " names)\n";
                ::unlink(path.c_str());
            }
            return out;
        });
        if (said == NoPrivateMount)
            GTEST_SKIP() << "no private mount namespace for a small tmpfs here (needs root or user namespaces)";
        if (said == NoUnprivilegedUser)
            GTEST_SKIP() << "running as root without the right to drop privileges";
        for (const std::size_t length : lengths)
            expected += std::to_string(length) + ": " + lines(WriteFailed, "The disk is full.") + ", old kept (2 names)\n" + std::to_string(length)
                        + ": ok, new written (1 names)\n";
        EXPECT_EQ(said, expected);
        EXPECT_TRUE(state.recoveryCopies().empty());
    }
#endif
}

TEST(SaveFailure, AFileThatCannotBeReplacedIsRewrittenUnderARecoveryCopy)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows never rewrites a file in place";
#else
    // Out of inodes, no temporary file can be made; a read-only folder allows
    // none to an unprivileged user. The file is written in place, and when
    // the disk is full as well, put back.
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> small = SaveFileBuilder{}.withItems(3).build();

    struct Case {
        const char* name;
        const char* options;
        bool readOnlyFolder;
        bool unprivileged;
    };
    const Case cases[] = {
        {"no free inodes, as root", "nr_inodes=8,size=65536", false, false},
        {"no free inodes, unprivileged", "nr_inodes=8,size=65536", false, true},
        {"read-only folder, unprivileged", "size=65536", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StateHome state; // fresh, so its folder belongs to whoever saves
        const std::string said = runOnSmallFileSystem(disk, c.options, [&]() -> std::string {
            const std::string folder = disk + "/saves";
            ::mkdir(folder.c_str(), 0777);
            const std::string path = folder + "/hero.vks";
            writeBytes(path, old);
            ::chmod(path.c_str(), 0666);
            // Use up the inodes: one file per name until none can be made.
            for (int i = 0; i < 64; ++i) {
                const int fd = ::open((folder + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0)
                    break;
                ::close(fd);
            }
            if (c.readOnlyFolder)
                ::chmod(folder.c_str(), 0555);
            const std::vector<std::string> names = namesIn(folder);
            auto save = [&](const std::vector<std::uint8_t>& next) {
                const std::string r = runInChild({-1, c.unprivileged},
                                                 [&] { return saveAndDescribe(CharacterCodec::decode(next), path); });
                if (r == NoUnprivilegedUser)
                    return r;
                return r.substr(0, r.find('|')) + ", " + fate(path, old, next)
                       + (namesIn(folder) == names ? "" : ", names changed")
                       + (state.recoveryCopies().empty() ? "" : ", recovery copy left") + "\n";
            };
            std::string out = save(small);
            writeBytes(path, old);
            fillDisk(folder + "/f0"); // no inode is left for a file of its own
            return out + save(largeSave());
        });
        if (said == NoPrivateMount)
            GTEST_SKIP() << "no private mount namespace for a small tmpfs here (needs root or user namespaces)";
        if (said.find(NoUnprivilegedUser) != std::string::npos)
            GTEST_SKIP() << "running as root without the right to drop privileges";
        EXPECT_EQ(said, "ok, new written\n" + lines(WriteFailed, "The disk is full.") + ", old kept\n");
    }
#endif
}

TEST(SaveFailure, EveryNameOfAHardLinkedFileSeesTheNewBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows replaces a file with other names, never rewrites it in place";
#else
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "as an unprivileged user" : "as root");
        const StateHome state;
        writeBytes(dir.file("a.vks"), old);
        ::chmod(dir.file("a.vks").c_str(), 0666);
        std::filesystem::create_hard_link(dir.file("a.vks"), dir.file("b.vks"));
        const std::string said = saveInChild({-1, unprivileged}, dir.file("a.vks"));
        if (said == NoUnprivilegedUser)
            GTEST_SKIP() << "running as root without the right to drop privileges";
        EXPECT_EQ(said, "ok|" + dir.file("a.vks"));
        EXPECT_EQ(readBytes(dir.file("a.vks")), CharacterCodec::encode(editedDocument()));
        EXPECT_EQ(readBytes(dir.file("b.vks")), CharacterCodec::encode(editedDocument()));
        EXPECT_EQ(std::filesystem::hard_link_count(dir.file("a.vks")), 2u);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.vks", "b.vks"}));
        EXPECT_TRUE(state.recoveryCopies().empty());
        std::filesystem::remove(dir.file("a.vks"));
        std::filesystem::remove(dir.file("b.vks"));
    }
#endif
}

TEST(SaveFailure, OnlyFilesAreWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: pipes, devices, sockets and links to them (a folder is tested above)";
#else
    TempDir dir;
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make; // false: not possible here
        std::filesystem::file_type type;
        const char* cause;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, std::filesystem::file_type::fifo,
         "A pipe now has this name."},
        {"device",
         [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; },
         std::filesystem::file_type::character, "A device now has this name."},
        {"socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (fd < 0 || p.size() >= sizeof address.sun_path)
                 return false;
             std::copy(p.begin(), p.end(), address.sun_path);
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         std::filesystem::file_type::socket, "A socket now has this name."},
        {"folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
         std::filesystem::file_type::directory, "A folder now has this name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".vks");
        if (!c.make(path))
            continue; // a device node needs a right a container may not give
        for (const std::string& target : {path, dir.file(std::string(c.name) + "-link.vks")}) {
            if (target != path)
                std::filesystem::create_symlink(path, target);
            EXPECT_EQ(saveInChild({}, target), lines(CouldNotWrite, c.cause) + "|");
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), c.type);
        }
    }
    EXPECT_EQ(dir.entries().size(), 2 * std::size(cases) - (std::filesystem::exists(dir.file("device.vks")) ? 0 : 2));
#endif
}

TEST(SaveFailure, NothingIsWrittenThatCouldNotBeReadBack)
{
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    // The largest file there is: every optional field, 65,535 records and a
    // trailing part of 26 bytes.
    const std::vector<std::uint8_t> atCap =
        SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(CharacterDocument::MaxItems).withTrailing(26).build();
    ASSERT_EQ(atCap.size(), CharacterCodec::MaxFileSize);

    CharacterFile file;
    CharacterDocument doc = CharacterCodec::decode(atCap);
    ASSERT_TRUE(file.save(doc, path).ok());
    CharacterFile reopenedFile;
    CharacterDocument reopened;
    ASSERT_EQ(reopenedFile.load(path, reopened), LoadResult::Loaded);
    EXPECT_EQ(CharacterCodec::encode(reopened), atCap);

    // One more record: refused before anything (backup included) is written.
    doc.appendItem(VarkanItem{});
    for (const SaveBackup backup : {SaveBackup::None, SaveBackup::KeepOriginal}) {
        const SaveResult r = file.save(doc, path, backup);
        EXPECT_EQ(r.text(), lines(WriteFailed, "hero.vks: a save file holds at most 65535 items."));
        EXPECT_EQ(readBytes(path), atCap);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"hero.vks"});
    }
    EXPECT_EQ(file.save(doc, dir.file("new.vks")).text(), lines(WriteFailed, "new.vks: a save file holds at most 65535 items."));
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.vks")));

    // A file one byte above the limit does not open.
    std::vector<std::uint8_t> above = atCap;
    above.push_back(7);
    writeBytes(path, above);
    EXPECT_EQ(reopenedFile.load(path, reopened), LoadResult::CannotOpen);
}

#ifndef _WIN32
namespace {

// Forks a child that saves a and b in turn until it is killed; the child
// works on its own copies of both.
pid_t startSaving(const std::string& path, CharacterDocument& a, CharacterDocument& b)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (unsigned i = 0;; ++i)
            CharacterFile().save(i % 2 == 0 ? a : b, path);
    }
    return pid;
}

// Names in the folder other than the given ones.
std::vector<std::string> strangers(const std::string& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> out;
    for (const std::string& name : namesIn(folder))
        if (std::find(known.begin(), known.end(), name) == known.end())
            out.push_back(name);
    return out;
}

} // namespace
#endif

TEST(SaveFailure, AKilledSaveLeavesOldOrNewBytesAndTheNextSaveClearsUp)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: writers forked and killed; WindowsReplace has the Windows case";
#else
    const StateHome state;
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    const std::vector<std::uint8_t> original = SaveFileBuilder{}.withItems(10000).build();
    CharacterDocument a = CharacterCodec::decode(original);
    CharacterDocument b = a;
    a.SetLevel(1);
    b.SetLevel(2);
    b.deleteItem(0);
    CharacterDocument c = a;
    c.SetLevel(3);
    const std::vector<std::vector<std::uint8_t>> allowed{original, CharacterCodec::encode(a), CharacterCodec::encode(b)};
    const std::vector<std::uint8_t> cBytes = CharacterCodec::encode(c);

    // Kills fall anywhere within about two saves.
    writeBytes(path, original);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CharacterFile().save(a, path).ok());
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(0, std::max<long>(2 * oneSave.count(), 200));

    struct Variant {
        const char* name;
        bool hardLinked;
        int runs;
    };
    // Under the sanitizers a forked writer costs several times as much: a
    // few kills there look for memory errors, the normal build for where
    // they land.
    const int share = EveryLimit ? 1 : 5;
    for (const Variant& v :
         {Variant{"replaced", false, 50 / share}, Variant{"rewritten in place", true, 20 / share}}) {
        SCOPED_TRACE(v.name);
        std::vector<std::string> known{"hero.vks"};
        if (v.hardLinked) {
            std::filesystem::create_hard_link(path, dir.file("other.vks"));
            known.push_back("other.vks");
        }
        int leftovers = 0;
        int recovered = 0;
        for (int run = 0; run < v.runs; ++run) {
            writeBytes(path, original);
            const pid_t pid = startSaving(path, a, b);
            ASSERT_GT(pid, 0);
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);

            const std::vector<std::uint8_t> now = readBytes(path);
            const bool whole = std::find(allowed.begin(), allowed.end(), now) != allowed.end();
            leftovers += !strangers(dir.path(), known).empty();
            if (!whole) {
                // Only an in-place write can be cut off, and then its copy is offered.
                const auto copy = fileio::findRecoveryCopy(path, CharacterCodec::MaxFileSize);
                ASSERT_TRUE(v.hardLinked) << "run " << run << ": a replaced file was left with " << now.size() << " bytes";
                ASSERT_TRUE(copy && copy->offered()) << "run " << run << ": damaged, and no recovery copy offered";
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), copy->bytes), allowed.end());
                ++recovered;
            }
            ASSERT_TRUE(CharacterFile().save(c, path).ok());
            EXPECT_EQ(readBytes(path), cBytes);
            EXPECT_EQ(strangers(dir.path(), known), std::vector<std::string>{}) << "run " << run;
            EXPECT_TRUE(state.recoveryCopies().empty()) << "run " << run;
        }
        std::cout << v.name << ": " << v.runs << " kills, " << leftovers << " left a temporary file, " << recovered
                  << " needed the recovery copy\n";
        if (!v.hardLinked && EveryLimit) {
            EXPECT_GT(leftovers, 0) << "no kill landed while a temporary file existed: cleanup went unseen";
        }
    }
#endif
}

TEST(SaveFailure, OnlyTemporaryFilesOfDeadWritersForTheSameTargetAreRemoved)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a live writer is a forked child holding a lock; WindowsReplace has the Windows case";
#else
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    writeBytes(path, SaveFileBuilder{}.build());
    const std::string dead = fileio::temporaryPrefix("hero.vks") + "dead01";
    const std::string live = fileio::temporaryPrefix("hero.vks") + "live01";
    const std::string otherTarget = fileio::temporaryPrefix("other.vks") + "dead02";
    for (const std::string& name : {dead, live, otherTarget})
        writeBytes(dir.file(name), {1, 2, 3});

    // A writer still at work holds its lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(dir.file(live).c_str(), O_RDONLY);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        const char byte = locked ? 'y' : 'n';
        ::_exit(::write(ready[1], &byte, 1) == 1 ? (::pause(), 0) : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(CharacterFile().save(editedDocument(), path).ok());
    EXPECT_EQ(dir.entries(), sorted({"hero.vks", live, otherTarget}));

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(CharacterFile().save(editedDocument(), path).ok());
    EXPECT_EQ(dir.entries(), sorted({"hero.vks", otherTarget}));
#endif
}
