/*
 * Checks the workspace that ties each open character's session to its window, its item editor and
 * its unsaved edits. One test follows sessions as windows and editors open and close: lookups stop
 * at once when a window closes, and the session lives on until deferred deletes run. The other
 * drives the snapshot keeper through leaving for another program, closing with each answer, and
 * the desktop session ending, and counts the snapshot files this process owns. Dialog answers are
 * set beforehand through the fixture's dialogs, and each case closes its window with Discard so
 * the next starts with no snapshots.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QUndoGroup>

#include "CharacterDocument.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "main/Workspace.h"
#include "SaveFileBuilder.h"
#include "SnapshotStore.h"
#include "session/CharacterSession.h"
#include "session/SnapshotKeeper.h"
#include "WindowTest.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CharacterSession;
using quillet::ui::TMDIChild;

namespace {

using WorkspaceTest = WindowTest;

} // namespace

// Each character is found by its session, its window and its item editor,
// until its window closes; the session itself goes after the window.
TEST_F(WorkspaceTest, KnowsEachCharacterBySessionUntilItsWindowCloses)
{
    ui::Workspace& workspace = form.workspace();
    TMDIChild* first = openSave(CharacterDocument(), "first.vks");
    TMDIChild* second = openSave(CharacterDocument(), "second.vks");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CharacterSession* session = first->session();
    EXPECT_EQ(workspace.characterWindow(session), first);
    EXPECT_EQ(workspace.characterWindow(second->session()), second);
    EXPECT_EQ(workspace.activeSession(), second->session());

    ui::TItemEditForm* editor = openItemEditor(first);
    EXPECT_EQ(workspace.itemEditor(session), editor);
    EXPECT_EQ(workspace.itemEditor(second->session()), nullptr);
    // Opening the editor makes its character the active one, and the workspace's undo group
    // follows to that session's history.
    EXPECT_EQ(workspace.activeSession(), session) << "the item editor's character is the active one";
    EXPECT_EQ(workspace.history()->activeStack(), session->history());

    // The guarded pointer turns null only when the session is deleted.
    const QPointer<CharacterSession> kept = session;
    // The window no longer counts as soon as its close succeeds, but deletion waits for the event
    // loop.
    ASSERT_TRUE(first->close());
    EXPECT_EQ(workspace.characterWindow(session), nullptr) << "a closed window no longer counts, though not yet deleted";
    EXPECT_EQ(workspace.itemEditor(session), nullptr);
    EXPECT_FALSE(kept.isNull()) << "its views are still going";
    settle();
    // Deferred deletes are run by hand, after which the session must be gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(workspace.characterWindow(second->session()), second);
}

// Every open character's unsaved edits are kept in the background until its
// window closes: gone with Discard or Save, kept through a Cancel, and the
// end of the desktop session asks where it may and keeps them where not.
TEST_F(WorkspaceTest, KeepsASnapshotOfEachModifiedCharacterUntilItsWindowCloses)
{
    ui::Workspace& workspace = form.workspace();
    ui::SnapshotKeeper& keeper = workspace.snapshots();
    // The keeper must hold a claim, whose process id marks this process's files.
    ASSERT_NE(keeper.claim(), nullptr);
    // With both delays an hour, no snapshot falls due by time; only the steps in each case write
    // one.
    keeper.setDelays(std::chrono::hours(1), std::chrono::hours(1));
    const std::uint64_t self = keeper.claim()->processId();
    // Waits for pending writes, then lists the shared folder and keeps the snapshots this process
    // owns that parse; a folder error ends the listing quietly.
    auto ours = [&] {
        keeper.waitForWrites();
        std::vector<fileio::detail::Snapshot> found;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(fileio::snapshotFolder(), ec), end; !ec && it != end; it.increment(ec))
            if (fileio::detail::snapshotOwner(it->path().filename().string()) == self)
                if (auto parsed = fileio::detail::parseSnapshot(readBytes(it->path().string())))
                    found.push_back(*parsed);
        return found;
    };
    // The state changes are emitted directly on the application object, as a switch away and back
    // would.
    auto leaveForAnotherProgram = [] {
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    };

    // Each case names a step taken after one edit, and whether exactly one snapshot is left after
    // it.
    struct Case {
        const char* name;
        std::function<void(TMDIChild*)> then;
        bool kept;
    };
    const Case cases[] = {
        {"the editor left for another program", [&](TMDIChild*) { leaveForAnotherProgram(); }, true},
        {"closed with Discard",
         [&](TMDIChild* window) {
             leaveForAnotherProgram();
             dialogs.choices = {QStringLiteral("Discard")};
             ASSERT_TRUE(window->close());
         },
         false},
        {"closed with Save",
         [&](TMDIChild* window) {
             leaveForAnotherProgram();
             dialogs.choices = {QStringLiteral("Save")};
             ASSERT_TRUE(window->close());
         },
         false},
        {"a close cancelled",
         [&](TMDIChild* window) {
             leaveForAnotherProgram();
             dialogs.choices = {QStringLiteral("Cancel")};
             ASSERT_FALSE(window->close());
         },
         true},
        {"the desktop session ending, no question allowed",
         [&](TMDIChild*) { ASSERT_TRUE(workspace.keepForSessionEnd(false)); }, true},
        {"the desktop session ending, the edits discarded",
         [&](TMDIChild*) {
             leaveForAnotherProgram();
             dialogs.choices = {QStringLiteral("Discard")};
             ASSERT_TRUE(workspace.keepForSessionEnd(true));
         },
         false},
        {"the desktop session ending, called off",
         [&](TMDIChild*) {
             leaveForAnotherProgram();
             dialogs.choices = {QStringLiteral("Cancel")};
             ASSERT_FALSE(workspace.keepForSessionEnd(true));
         },
         true},
    };
    // Each case opens a fresh window, makes one edit to the level, and finds nothing written
    // before the step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMDIChild* window = openSave(CharacterDocument(), "kept.vks");
        ASSERT_NE(window, nullptr);
        CharacterSession* session = window->session();
        ASSERT_TRUE(session->edit(QStringLiteral("Level"), [](CharacterDocument& d) { d.SetLevel(d.GetLevel() + 1); }));
        EXPECT_TRUE(ours().empty()) << "not before it is due";
        c.then(window);
        const auto found = ours();
        ASSERT_EQ(found.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            // The snapshot holds the session's current bytes, with the edited level.
            EXPECT_EQ(found[0].character, session->currentBytes());
        }

        // Closing with Discard clears any snapshot, so the next case starts from none.
        dialogs.choices = {QStringLiteral("Discard")};
        window->close();
        settle();
        EXPECT_TRUE(ours().empty());
    }
}
