#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QUndoGroup>

#include "CharacterDocument.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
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
    EXPECT_EQ(workspace.activeSession(), session) << "the item editor's character is the active one";
    EXPECT_EQ(workspace.history()->activeStack(), session->history());

    const QPointer<CharacterSession> kept = session;
    ASSERT_TRUE(first->close());
    EXPECT_EQ(workspace.characterWindow(session), nullptr) << "a closed window no longer counts, though not yet deleted";
    EXPECT_EQ(workspace.itemEditor(session), nullptr);
    EXPECT_FALSE(kept.isNull()) << "its views are still going";
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(workspace.characterWindow(second->session()), second);
}
