// The store of background snapshots on a real state folder: an editor's
// claim and what it keeps, and what a later editor finds there: offered,
// still kept by a running editor, damaged or expired (removed), or left
// unread where another user could have put it.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "SaveFileBuilder.h"
#include "SnapshotStore.h"

using namespace quillet;
using namespace quillet::testing;
using namespace quillet::fileio;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Wall-clock seconds, the clock takenAt and expiry are measured on.
std::int64_t nowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The autosave folder sits beside the recovery folder under the StateHome. The first test checks
// that snapshotFolder() agrees with this.
fs::path autosaveFolder(const StateHome& home)
{
    return home.recoveryFolder().parent_path() / "autosave";
}

// Directory order is unspecified, so names are sorted before being compared with sorted
// expectations.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A claim takes this id when no claim file for it already exists.
std::uint64_t currentPid()
{
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

#ifndef _WIN32
// lstat reports a symlink's own mode rather than its target's. Only the permission bits, 07777,
// are kept.
mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}
#endif

// The snapshot an editor keeps of the save at `path` (none: never saved),
// read as `base` when it was opened.
Snapshot snapshotOf(const std::string& path, const Bytes& base, std::uint64_t owner, const Bytes& edited)
{
    // A base is recorded only for a non-empty path where readRegularFile finds a regular file. It
    // pairs the bytes passed in with the modification time read from disk now, much as an editor
    // records the file it opened.
    Snapshot snapshot;
    snapshot.path = path;
    DiskFingerprint disk;
    if (!path.empty() && readRegularFile(path, base.size(), &disk))
        snapshot.base = detail::baseFileOf(base, disk.modifiedSeconds, disk.modifiedNanoseconds);
    snapshot.takenAt = nowSeconds();
    snapshot.processId = owner;
    snapshot.character = edited;
    return snapshot;
}

// An id no editor of this test holds: a crashed editor's.
constexpr std::uint64_t DeadEditor = 0x7fff0001;

} // namespace

// One claim covers one editor: a private folder and files, its own snapshots written and removed,
// and nothing left once it ends normally.
TEST(SnapshotStore, AClaimKeepsPrivateSnapshotsOfItsOwnAndTidiesUpOnANormalExit)
{
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    EXPECT_EQ(snapshotFolder(), folder.string());
    TempDir saves;
    const std::string save = saves.file("Kiri.vk2");
    const Bytes original = SaveFileBuilder{}.withItems(3).build();
    writeBytes(save, original);
    const Bytes edited = SaveFileBuilder{}.withItems(4).build();

    // With no claim file for this process yet, the claim's id is the process id itself.
    auto claim = SnapshotClaim::take();
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->processId(), currentPid());
#ifndef _WIN32
    // The folder is closed to everyone but its owner.
    EXPECT_EQ(modeOf(folder), 0700u);
#endif

    const std::string mine = detail::snapshotFileName(save, claim->processId());
    const std::string unsaved = detail::unsavedSnapshotFileName(claim->processId(), 1);
    // Compared with the very snapshot written: one made again may be taken a
    // second later.
    const Snapshot written = snapshotOf(save, original, claim->processId(), edited);
    ASSERT_TRUE(claim->write(mine, written));
    ASSERT_TRUE(claim->write(unsaved, snapshotOf({}, {}, claim->processId(), edited)));
#ifndef _WIN32
    EXPECT_EQ(modeOf(folder / mine), 0600u);
#endif
    EXPECT_EQ(readBytes((folder / mine).string()), detail::snapshotBytes(written));
    // Another editor's name is never written, so its file is never overwritten.
    const std::string theirs = detail::snapshotFileName(save, DeadEditor);
    WriteFailure why;
    // A name built for another owner is refused before any file is created, and the reason is
    // reported through why.
    EXPECT_FALSE(claim->write(theirs, snapshotOf(save, original, DeadEditor, edited), &why));
    EXPECT_FALSE(fs::exists(folder / theirs));
    // The claim is itself a file in the folder, so it is listed alongside the two snapshots.
    // Nothing else, such as a temporary file, may be there.
    std::vector<std::string> kept{mine, claimFileName(claim->processId()), unsaved};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(folder), kept)
        << "no temporary file is left behind";
    // An editor's own snapshots are not offered to it.
    EXPECT_TRUE(findSnapshots(claim.get(), nowSeconds()).empty());
    EXPECT_EQ(readBytes(save), original) << "the save itself is never touched";

    // remove deletes one named snapshot. The snapshot is then written again so that removeAll has
    // something to clear.
    claim->remove(mine);
    EXPECT_FALSE(fs::exists(folder / mine));
    ASSERT_TRUE(claim->write(mine, snapshotOf(save, original, claim->processId(), edited)));
    // removeAll before reset is the normal exit. The claim file goes too, which differs from a
    // reset alone, as the later tests show.
    claim->removeAll();
    claim.reset();
    EXPECT_TRUE(namesIn(folder).empty()) << "a normal exit leaves nothing, not even the claim";
}

TEST(SnapshotStore, ASnapshotIsOfferedOnlyWhenWholeOfADeadEditorAndJudgedAgainstTheFileNow)
{
    const Bytes original = SaveFileBuilder{}.withItems(3).build();
    const Bytes edited = SaveFileBuilder{}.withItems(4).build();
    const Bytes gameSave = SaveFileBuilder{}.withItems(5).build();

    // Setup holds references to each case's loop locals, so a case's after callback can reach the
    // folder, the snapshot and the save.
    struct Setup {
        const fs::path& folder;
        const std::string& name; // of the snapshot, in the folder
        const std::string& save;
    };
    struct Case {
        const char* name;
        bool neverSaved;
        std::function<void(const Setup&)> after; // what happened since the snapshot was taken
        SnapshotFound state;
        BaseState base = BaseState::Same;
        bool left; // still in the store afterwards
        // disk is whether the found result carries a save read from the path now, which is
        // expected only where a regular file is still there.
        bool disk = false; // a save read at the path now
    };
    auto nothing = [](const Setup&) {};
    auto rewriteSnapshot = [](const fs::path& file, const std::function<void(Bytes&)>& change) {
        Bytes bytes = readBytes(file.string());
        change(bytes);
        writeBytes(file.string(), bytes);
    };
    // Damaged snapshots are removed as soon as they are found. Offered and NotTrusted ones stay in
    // the store; an Offered one stays until removeFoundSnapshot.
    const Case cases[] = {
        {"whole, its editor crashed", false, nothing, SnapshotFound::Offered, BaseState::Same, true, true},
        {"never saved", true, nothing, SnapshotFound::Offered, BaseState::Same, true},
        {"torn", false,
         [&](const Setup& s) { rewriteSnapshot(s.folder / s.name, [](Bytes& b) { b.resize(b.size() / 2); }); },
         SnapshotFound::Damaged, BaseState::Same, false},
        {"a byte flipped: its hash does not match", false,
         [&](const Setup& s) { rewriteSnapshot(s.folder / s.name, [](Bytes& b) { b[b.size() - 20] ^= 0x10; }); },
         SnapshotFound::Damaged, BaseState::Same, false},
        {"empty", false, [&](const Setup& s) { rewriteSnapshot(s.folder / s.name, [](Bytes& b) { b.clear(); }); },
         SnapshotFound::Damaged, BaseState::Same, false},
        {"the game saved over the file since", false, [&](const Setup& s) { writeBytes(s.save, gameSave); },
         SnapshotFound::Offered, BaseState::Changed, true, true},
        {"the file only touched since", false,
         [&](const Setup& s) {
             // Only the time moves and the bytes stay the same, so the base is still judged Same.
             fs::last_write_time(s.save, fs::last_write_time(s.save) + std::chrono::seconds(100));
         },
         SnapshotFound::Offered, BaseState::Same, true, true},
        {"the file gone since", false, [](const Setup& s) { fs::remove(s.save); }, SnapshotFound::Offered,
         BaseState::Gone, true},
        {"a folder now has the file's name", false,
         [](const Setup& s) {
             // A directory in the save's place is judged Changed, and no save is read from it.
             fs::remove(s.save);
             fs::create_directory(s.save);
         },
         SnapshotFound::Offered, BaseState::Changed, true},
#ifndef _WIN32
        {"open to others", false, [](const Setup& s) { fs::permissions(s.folder / s.name, fs::perms(0644)); },
         SnapshotFound::NotTrusted, BaseState::Same, true},
        {"a link in its place", false,
         [](const Setup& s) {
             // The snapshot's name becomes a symlink to the real file, so its contents are intact
             // but it is refused as NotTrusted.
             fs::rename(s.folder / s.name, s.folder / "elsewhere");
             fs::create_symlink(s.folder / "elsewhere", s.folder / s.name);
         },
         SnapshotFound::NotTrusted, BaseState::Same, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHome home;
        TempDir saves;
        const fs::path folder = autosaveFolder(home);
        const std::string save = c.neverSaved ? std::string() : saves.file("Kiri.vk2");
        if (!save.empty())
            writeBytes(save, original);
        // The crashed editor's snapshot, written by the store as it ran.
        std::string name;
        {
            // The claim ends when the scope ends, without removeAll, so its snapshot and claim
            // file stay behind like a crashed editor's.
            auto dead = SnapshotClaim::take();
            ASSERT_TRUE(dead);
            name = save.empty() ? detail::unsavedSnapshotFileName(dead->processId(), 7)
                                : detail::snapshotFileName(save, dead->processId());
            ASSERT_TRUE(dead->write(name, snapshotOf(save, original, dead->processId(), edited)));
        }
        // after runs once the dead editor is gone, changing the snapshot, the save or both.
        c.after({folder, name, save});

        // nullptr means no claim of the caller's own, so every snapshot in the folder is judged.
        const auto found = findSnapshots(nullptr, nowSeconds());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, name);
        EXPECT_EQ(found[0].state, c.state);
        // symlink_status counts a link that was left in place as present.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / name)), c.left);
        if (c.state == SnapshotFound::Offered) {
            EXPECT_EQ(found[0].base, c.base);
            EXPECT_EQ(found[0].snapshot.character, edited);
            EXPECT_EQ(found[0].snapshot.path, save);
            EXPECT_EQ(found[0].disk.has_value(), c.disk);
            // Removing the dead editor's only snapshot also removes its claim, leaving the folder
            // empty.
            EXPECT_TRUE(removeFoundSnapshot(name));
            EXPECT_TRUE(namesIn(folder).empty()) << "the dead editor's claim goes with its last snapshot";
        }
        if (c.state == SnapshotFound::Damaged) {
            EXPECT_TRUE(namesIn(folder).empty());
        }
    }
}

TEST(SnapshotStore, AnExpiredSnapshotIsRemovedAndOneFromAClockSetBackIsKept)
{
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    const Bytes edited = SaveFileBuilder{}.withItems(2).build();
    std::string name;
    {
        auto dead = SnapshotClaim::take();
        ASSERT_TRUE(dead);
        name = detail::unsavedSnapshotFileName(dead->processId(), 1);
        ASSERT_TRUE(dead->write(name, snapshotOf({}, {}, dead->processId(), edited)));
    }
    const std::int64_t takenAt = nowSeconds();
    // Looking from an hour before the snapshot was taken makes it a snapshot from a clock set
    // back, which is kept and offered.
    const auto early = findSnapshots(nullptr, takenAt - 3600);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].state, SnapshotFound::Offered);
    // Five seconds inside the maximum age it is still offered.
    const auto atLimit = findSnapshots(nullptr, takenAt + detail::SnapshotMaxAgeSeconds - 5);
    ASSERT_EQ(atLimit.size(), 1u);
    EXPECT_EQ(atLimit[0].state, SnapshotFound::Offered);
    // Five seconds past the maximum age it is Expired. It is removed along with the dead editor's
    // claim, so the folder ends up empty.
    const auto late = findSnapshots(nullptr, takenAt + detail::SnapshotMaxAgeSeconds + 5);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].state, SnapshotFound::Expired);
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST(SnapshotStore, AnotherEditorsSnapshotsAreNotOfferedWhileItRunsAndAreAfterItsEnd)
{
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    const Bytes edited = SaveFileBuilder{}.withItems(2).build();
    // Two claims in one process get distinct ids, so one can stand for another running editor.
    auto self = SnapshotClaim::take();
    ASSERT_TRUE(self);
    auto other = SnapshotClaim::take();
    ASSERT_TRUE(other);
    const std::string name = detail::unsavedSnapshotFileName(other->processId(), 1);
    ASSERT_TRUE(other->write(name, snapshotOf({}, {}, other->processId(), edited)));

    // other's claim is still held, so its snapshot is reported as OwnerRunning and refused for
    // removal.
    auto found = findSnapshots(self.get(), nowSeconds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, SnapshotFound::OwnerRunning);
    EXPECT_EQ(found[0].snapshot.character, edited);
    EXPECT_FALSE(removeFoundSnapshot(name));
    EXPECT_TRUE(fs::exists(folder / name));

    // Ended without removing its snapshots, as a polite end on a signal does.
    other.reset();
    found = findSnapshots(self.get(), nowSeconds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, SnapshotFound::Offered);
}

TEST(SnapshotStore, ARunningEditorsSnapshotsAreNotOfferedUntilItDiesHoweverItDies)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the other editor is a forked child";
#else
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    const Bytes edited = SaveFileBuilder{}.withItems(2).build();
    auto self = SnapshotClaim::take();
    ASSERT_TRUE(self);

    // Another editor in its own process, killed without a word once it has
    // written its snapshot.
    int ready[2];
    // The pipe makes the parent wait until the child has written its snapshot before it looks.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes its own claim, writes one unsaved snapshot, reports 'y' or 'n', and sleeps
    // in pause until it is killed. _exit keeps it from running the test framework's exit code.
    if (child == 0) {
        auto claim = SnapshotClaim::take();
        const bool wrote = claim && claim->write(detail::unsavedSnapshotFileName(claim->processId(), 1),
                                                  snapshotOf({}, {}, claim->processId(), edited));
        const char answer = wrote ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    // The child's claim takes the child's pid as its id, so the expected name is built from it.
    const std::string name = detail::unsavedSnapshotFileName(static_cast<std::uint64_t>(child), 1);

    auto found = findSnapshots(self.get(), nowSeconds());
    EXPECT_EQ(answer, 'y');
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, name);
    EXPECT_EQ(found[0].state, SnapshotFound::OwnerRunning);
    EXPECT_EQ(found[0].snapshot.character, edited);
    EXPECT_FALSE(removeFoundSnapshot(name));
    EXPECT_TRUE(fs::exists(folder / name));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    found = findSnapshots(self.get(), nowSeconds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, SnapshotFound::Offered);
    EXPECT_TRUE(removeFoundSnapshot(name));
    // Only this editor's own claim is left. The child's claim went with its last snapshot.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{claimFileName(self->processId())});
#endif
}

// A crash leaves a claim file named for the pid. A later process that gets the same pid must not
// take over that claim or hide its snapshot.
TEST(SnapshotStore, ANewEditorGivenADeadOnesPidTakesAnotherIdAndLeavesItsSnapshotsOffered)
{
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    const std::uint64_t pid = currentPid();
    const Bytes edited = SaveFileBuilder{}.withItems(2).build();
    const std::string deadName = detail::unsavedSnapshotFileName(pid, 1);
    {
        // A crash: the claim stays behind, unlocked, with its snapshot.
        auto dead = SnapshotClaim::take();
        ASSERT_TRUE(dead);
        ASSERT_EQ(dead->processId(), pid);
        ASSERT_TRUE(dead->write(deadName, snapshotOf({}, {}, pid, edited)));
    }
    // The claim file outlives the claim that made it.
    ASSERT_TRUE(fs::exists(folder / claimFileName(pid)));

    auto claim = SnapshotClaim::take();
    ASSERT_TRUE(claim);
    // A claim file for the pid already exists, so the new claim takes another id.
    EXPECT_NE(claim->processId(), pid);
    // A second editor in the same process cannot share the claim either.
    auto second = SnapshotClaim::take();
    ASSERT_TRUE(second);
    EXPECT_NE(second->processId(), claim->processId());
    EXPECT_NE(second->processId(), pid);

    // removeAll clears only files under this claim's id.
    claim->removeAll();
    EXPECT_TRUE(fs::exists(folder / deadName)) << "a normal exit removes only its own";
    const auto found = findSnapshots(claim.get(), nowSeconds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, deadName);
    EXPECT_EQ(found[0].state, SnapshotFound::Offered);

    // With the dead editor's last snapshot taken back, its pid is free again.
    EXPECT_TRUE(removeFoundSnapshot(deadName));
    EXPECT_FALSE(fs::exists(folder / claimFileName(pid)));
    second.reset();
    claim.reset();
    auto again = SnapshotClaim::take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->processId(), pid);
}

// The folder is refused as a whole if it is a link or open to others. Nothing is read from it,
// written to it or removed from it until it is a private directory again.
TEST(SnapshotStore, NothingIsReadFromOrWrittenToAFolderAnotherUserCouldHaveFilled)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a folder swapped for a symbolic link, which Wine cannot make, and permission bits";
#else
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    const Bytes edited = SaveFileBuilder{}.withItems(2).build();
    std::string name;
    {
        auto dead = SnapshotClaim::take();
        ASSERT_TRUE(dead);
        name = detail::unsavedSnapshotFileName(dead->processId(), 1);
        ASSERT_TRUE(dead->write(name, snapshotOf({}, {}, dead->processId(), edited)));
    }
    // The folder swapped for a link to one of the same contents.
    const fs::path real = folder.parent_path() / "elsewhere";
    // The real folder is moved aside and a directory symlink with the old name points to it, so
    // the same files can be reached through the link.
    fs::rename(folder, real);
    fs::create_directory_symlink(real, folder);

    const auto found = findSnapshots(nullptr, nowSeconds());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, SnapshotFound::NotTrusted);
    // The whole folder is refused, so the result names no single snapshot.
    EXPECT_TRUE(found[0].name.empty());
    EXPECT_FALSE(removeFoundSnapshot(name));
    EXPECT_TRUE(fs::exists(real / name));

    WriteFailure why;
    EXPECT_FALSE(SnapshotClaim::take(&why));
    EXPECT_EQ(why.cause, WriteFailure::Cause::RecoveryFolderUntrusted);
    EXPECT_EQ(why.trust, RecoveryTrust::FolderIsLink);
    // The real folder still holds only the dead editor's claim and snapshot: take wrote nothing
    // through the link.
    EXPECT_EQ(namesIn(real), (std::vector<std::string>{claimFileName(currentPid()), name}));

    // One of ours merely opened to others is closed again and used.
    fs::remove(folder);
    fs::rename(real, folder);
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(findSnapshots(nullptr, nowSeconds())[0].state, SnapshotFound::NotTrusted);
    EXPECT_TRUE(SnapshotClaim::take());
    EXPECT_EQ(modeOf(folder), 0700u);
#endif
}

// A claim file that no one holds and that has no snapshots is removed by a search, while claims
// still held stay.
TEST(SnapshotStore, AClaimLeftByADeadEditorWithNoSnapshotIsTidiedByTheNextLook)
{
    StateHome home;
    const fs::path folder = autosaveFolder(home);
    auto live = SnapshotClaim::take();
    ASSERT_TRUE(live);
    // Killed before its first snapshot: the claim file stays, held by no one.
    std::ofstream(folder / claimFileName(DeadEditor)).flush();
    ASSERT_TRUE(fs::exists(folder / claimFileName(DeadEditor)));

    auto self = SnapshotClaim::take();
    ASSERT_TRUE(self);
    // There are no snapshots, so nothing is found, but the search tidies the unheld claim as it
    // goes.
    EXPECT_TRUE(findSnapshots(self.get(), nowSeconds()).empty());
    std::vector<std::string> left{claimFileName(live->processId()), claimFileName(self->processId())};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(folder), left) << "the dead claim goes; claims still held stay";
    live->removeAll();
    self->removeAll();
}
