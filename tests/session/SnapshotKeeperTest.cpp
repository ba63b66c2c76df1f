// The background snapshots of a modified character, on a real state folder:
// written a moment after the last edit, or a while after the first of a run
// that never pauses, or at once when asked; gone when the character is
// saved, undone back, closed without saving, or the editor ends normally;
// kept when it ends on a signal.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterSession.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "SnapshotKeeper.h"
#include "SnapshotStore.h"

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;
using quillet::ui::CharacterSession;
using quillet::ui::SnapshotKeeper;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Long enough never to come during a test.
constexpr auto Never = 60s;

// Returns what edit returns, so callers can ASSERT that the level change was accepted; each call
// is one edit named "Level".
bool setLevel(CharacterSession& s, int level)
{
    return s.edit(QStringLiteral("Level"), [level](CharacterDocument& d) { d.SetLevel(level); });
}

// A character loaded from its file and watched by a keeper of its own, in a
// state folder of its own.
struct Scene {
    Scene()
    {
        path = dir.file("hero.vks");
        // The builder's bytes are decoded and encoded once before being written, so `original` is
        // exactly what the codec produces and matches the save byte for byte in the later
        // comparisons.
        original = CharacterCodec::encode(
            CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(3).build()));
        writeBytes(path, original);
        // Stored instead of asserted because a constructor cannot use ASSERT; SetUp and the case
        // loop check it.
        loaded = session->load(path) == LoadResult::Loaded;
        keeper->watch(session.get());
    }

    // This editor's snapshots in the store, read back whole.
    std::vector<fileio::Snapshot> snapshots() const
    {
        // The keeper's pending writes are waited for first, so each file listed below is read back
        // whole.
        keeper->waitForWrites();
        std::vector<fileio::Snapshot> found;
        const fs::path folder = fileio::snapshotFolder();
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Files whose names snapshotOwner rejects are skipped; only the rest are parsed.
            if (!fileio::detail::snapshotOwner(entry.path().filename().string()))
                continue;
            auto parsed = fileio::detail::parseSnapshot(readBytes(entry.path().string()));
            // An accepted file that fails to parse fails the test instead of being dropped
            // quietly.
            EXPECT_TRUE(parsed) << entry.path();
            if (parsed)
                found.push_back(*parsed);
        }
        return found;
    }

    // Runs the event loop until a snapshot is there, or for `limit`.
    bool waitForSnapshot(std::chrono::milliseconds limit = 5s)
    {
        QElapsedTimer clock;
        clock.start();
        // Each round gives the event loop up to 10 ms for the keeper's timers, then rereads the
        // folder; with the 5 s default that is a few hundred rounds at most.
        while (clock.elapsed() < limit.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!snapshots().empty())
                return true;
        }
        return false;
    }

    // Declared first, so it is built before the keeper's claim is taken and destroyed after it.
    StateHome home;
    TempDir dir;
    std::string path;
    Bytes original;
    bool loaded = false;
    // Declared before the keeper, so the keeper is destroyed first.
    std::unique_ptr<CharacterSession> session = std::make_unique<CharacterSession>();
    std::unique_ptr<SnapshotKeeper> keeper = std::make_unique<SnapshotKeeper>(fileio::SnapshotClaim::take());
};

// Each test gets a fresh Scene: its own temp folder, state folder, session and keeper.
class SnapshotKeeperTest : public ::testing::Test, public Scene {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded);
        // The keeper built without a claim is tried in the last test; here a claim is required.
        ASSERT_TRUE(keeper->claim());
    }
};

} // namespace

TEST_F(SnapshotKeeperTest, ASnapshotFollowsTheLastEditAfterAQuietMomentAndHoldsTheCharacterAsItIsThen)
{
    // Quiet delay 1000 ms: edits at 0 and 600 ms, check at 1200 ms. A timer counted from the first
    // edit would have fired at 1000 ms; one counted from the last is due at 1600 ms.
    keeper->setDelays(1000ms, Never);
    ASSERT_TRUE(setLevel(*session, 20));
    QTest::qWait(600);
    ASSERT_TRUE(setLevel(*session, 21));
    QTest::qWait(600);
    EXPECT_TRUE(snapshots().empty()) << "the wait runs from the last edit, not the first";
    ASSERT_TRUE(waitForSnapshot());
    const auto kept = snapshots();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].character, session->currentBytes());
    EXPECT_EQ(kept[0].path, fs::path(path).lexically_normal().string());
    EXPECT_EQ(kept[0].processId, keeper->claim()->processId());
    const fileio::DiskFingerprint* disk = session->file().diskState();
    ASSERT_NE(disk, nullptr);
    // The base is derived from the original bytes and the file's modification time as the session
    // recorded it on load.
    EXPECT_EQ(kept[0].base, fileio::detail::baseFileOf(original, disk->modifiedSeconds, disk->modifiedNanoseconds));
    EXPECT_EQ(readBytes(path), original) << "the save itself is not touched";
}

TEST_F(SnapshotKeeperTest, EditsThatNeverPauseAreStillKeptAWhileAfterTheFirst)
{
    // With the quiet delay at Never, only the 200 ms limit from the first edit of a run can write.
    // An edit every 20 ms never leaves a pause.
    keeper->setDelays(Never, 200ms);
    QElapsedTimer clock;
    clock.start();
    bool keptWhileEditing = false;
    for (int level = 20; clock.elapsed() < 5000 && !keptWhileEditing; ++level) {
        // level % 90 + 2 keeps levels in 2..91, and consecutive values always differ (e.g. 108
        // gives 20, 109 gives 21), so every edit changes the bytes.
        ASSERT_TRUE(setLevel(*session, level % 90 + 2));
        QTest::qWait(20);
        keptWhileEditing = !snapshots().empty();
    }
    EXPECT_TRUE(keptWhileEditing);
    EXPECT_GE(clock.elapsed(), 200);
}

// What becomes of a written snapshot when the player goes on.
TEST_F(SnapshotKeeperTest, TheSnapshotGoesWhenTheEditsAreSavedUndoneOrLetGoAndStaysOtherwise)
{
    // `then` runs after the first snapshot exists; `kept` is whether exactly one snapshot should
    // still be there.
    struct Case {
        const char* name;
        std::function<void(Scene&)> then;
        bool kept;
    };
    const Case cases[] = {
        {"another edit", [](Scene& t) { setLevel(*t.session, 33); }, true},
        {"saved", [](Scene& t) { ASSERT_TRUE(t.session->save(t.path).ok()); }, false},
        {"saved as another file", [](Scene& t) { ASSERT_TRUE(t.session->save(t.dir.file("other.vks")).ok()); },
         false},
        {"undone back to the saved bytes", [](Scene& t) { t.session->undo(); }, false},
        {"edited back to the saved bytes", [](Scene& t) { setLevel(*t.session, t.session->lastSaved().GetLevel()); },
         false},
        {"closed with Discard", [](Scene& t) { t.keeper->forget(t.session.get()); }, false},
        {"its edits discarded, the window still open, then the editor ending",
         [](Scene& t) {
             t.keeper->discard(t.session.get());
             t.keeper->finish();
         },
         false},
        {"its edits discarded, then edited again",
         [](Scene& t) {
             t.keeper->discard(t.session.get());
             setLevel(*t.session, 31);
         },
         true},
        {"the session gone", [](Scene& t) { t.session.reset(); }, false},
        {"the editor ending normally, a snapshot of its own left over",
         [](Scene& t) {
             // forget comes first so no watched session remains when finish runs.
             t.keeper->forget(t.session.get()); // every window closed first
             const fileio::SnapshotClaim& claim = *t.keeper->claim();
             fileio::Snapshot stray;
             stray.processId = claim.processId();
             // A second snapshot of this process under number 99, so finish must remove more than
             // the ones it wrote itself.
             ASSERT_TRUE(claim.write(fileio::detail::unsavedSnapshotFileName(claim.processId(), 99), stray));
             t.keeper->finish();
         },
         false},
        {"the editor ending with the character still modified",
         [](Scene& t) {
             setLevel(*t.session, 32);
             t.keeper->finish();
             t.session.reset();
         },
         true},
        {"the editor ending on a signal, then its sessions going",
         [](Scene& t) {
             // keepAllNow followed by stop, with no finish, is the signal path; the snapshot must
             // outlive the session.
             t.keeper->keepAllNow();
             t.keeper->stop();
             t.session.reset();
         },
         true},
    };
    // Each case builds its own Scene, so the cases share no state with each other or with the
    // fixture's scene.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene t;
        ASSERT_TRUE(t.loaded && t.keeper->claim());
        // A 10 ms quiet delay makes the first snapshot appear almost at once.
        t.keeper->setDelays(10ms, Never);
        ASSERT_TRUE(setLevel(*t.session, 30));
        ASSERT_TRUE(t.waitForSnapshot());
        c.then(t);
        // 50 ms is five times the quiet delay, so a snapshot re-armed by `then` would already be
        // on disk.
        QTest::qWait(50); // any snapshot still due is written meanwhile
        EXPECT_EQ(t.snapshots().size(), c.kept ? 1u : 0u);
    }
}

TEST_F(SnapshotKeeperTest, ACharacterNeverSavedIsKeptUnderANumberOfItsOwnWithoutABase)
{
    // With both delays at Never, only flush writes.
    keeper->setDelays(Never, Never);
    CharacterSession first;
    CharacterSession second;
    keeper->watch(&first);
    keeper->watch(&second);
    ASSERT_TRUE(setLevel(first, 5));
    ASSERT_TRUE(setLevel(second, 6));
    keeper->flush();
    const auto kept = snapshots();
    // The fixture's loaded session is watched too but not edited, so only the two new sessions
    // give snapshots.
    ASSERT_EQ(kept.size(), 2u) << "one each, the loaded character not being modified";
    for (const fileio::Snapshot& snapshot : kept) {
        EXPECT_TRUE(snapshot.path.empty());
        EXPECT_FALSE(snapshot.base);
    }
    EXPECT_NE(kept[0].character, kept[1].character);

    // Saved for the first time: its number goes with the edits it kept.
    ASSERT_TRUE(first.save(dir.file("first.vks")).ok());
    // Only the second session's snapshot should remain.
    EXPECT_EQ(snapshots().size(), 1u);
}

TEST_F(SnapshotKeeperTest, FlushWritesWhatIsDueAtOnceAndNothingForACharacterWithNothingNew)
{
    keeper->setDelays(Never, Never);
    // Flushing with nothing modified must write nothing.
    keeper->flush();
    EXPECT_TRUE(snapshots().empty());
    ASSERT_TRUE(setLevel(*session, 40));
    keeper->flush();
    ASSERT_EQ(snapshots().size(), 1u);
    EXPECT_EQ(snapshots()[0].character, session->currentBytes());
}

TEST_F(SnapshotKeeperTest, AStoreThatCannotBeUsedKeepsNothingAndHarmsNothing)
{
    // A keeper given a null claim; every call below must run without writing to the store.
    SnapshotKeeper inert(nullptr);
    inert.setDelays(1ms, 1ms);
    inert.watch(session.get());
    ASSERT_TRUE(setLevel(*session, 41));
    QTest::qWait(20);
    inert.flush();
    inert.keepAllNow();
    inert.finish();
    EXPECT_TRUE(snapshots().empty());
}
