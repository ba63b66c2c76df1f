// The editor as users run it, started by the same code, with one edit made
// to the character it opens, through its session, once the window is up:
// a real editor process with an unsaved edit, for tests that end it from
// outside. Prints "edited" when the edit is made.
//
//   quillet_editing_editor FILE
//
// QUILLET_TEST_QUIET_MS, when set, is the snapshot keeper's wait after the
// last edit (and its longest wait); QUILLET_TEST_NO_EDIT leaves the
// character unmodified; QUILLET_TEST_CUT_TO_VAULT makes the edit a Cut of
// the character's first item in its item editor and a Paste of it into the
// vault, as a player does with the menu.

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "CharacterDocument.h"
#include "character/TMDIChild.h"
#include "main/CommandLine.h"
#include "main/Startup.h"
#include "main/TMainForm.h"
#include "items/TItemEditForm.h"
#include "main/VaultDesk.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "session/SnapshotKeeper.h"

using namespace quillet;
using namespace quillet::ui;

namespace {

// Once the file's window is there, which the opener may leave for a later
// turn of the event loop.
void editOnceOpen(int triesLeft)
{
    TMainForm* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TMainForm*>(widget))
            form = found;
    CharacterSession* session = nullptr;
    if (form != nullptr)
        for (QMdiSubWindow* window : form->mdiArea()->subWindowList())
            if (auto* character = qobject_cast<TMDIChild*>(window))
                session = character->session();
    if (session == nullptr) {
        if (triesLeft > 0) {
            QTimer::singleShot(50, [triesLeft] { editOnceOpen(triesLeft - 1); });
            return;
        }
        std::fputs("no character open\n", stdout);
        std::fflush(stdout);
        QApplication::exit(2);
        return;
    }
    if (qEnvironmentVariableIsSet("QUILLET_TEST_QUIET_MS")) {
        const std::chrono::milliseconds quiet{qEnvironmentVariableIntValue("QUILLET_TEST_QUIET_MS")};
        form->workspace().snapshots().setDelays(quiet, quiet);
    }
    if (qEnvironmentVariableIsSet("QUILLET_TEST_CUT_TO_VAULT")) {
        Workspace& workspace = form->workspace();
        workspace.openItemEditor(session, false);
        form->mdiArea()->setActiveSubWindow(workspace.itemEditor(session));
        ItemContainer container = ItemContainer::None;
        int row = 0;
        int column = 0;
        session->document().Item(0).GetPosition(container, row, column);
        workspace.itemEditor(session)->items()->selectCell(container, column, row);
        workspace.cut();
        workspace.vault()->show();
        workspace.paste();
        // The removal is counted on the next turn of the event loop.
        QTimer::singleShot(0, session, [session] {
            std::fputs(session->isModified() ? "edited\n" : "unmodified\n", stdout);
            std::fflush(stdout);
        });
        return;
    } else if (!qEnvironmentVariableIsSet("QUILLET_TEST_NO_EDIT")) {
        const int level = session->document().GetLevel();
        session->edit(QStringLiteral("Level"), [level](CharacterDocument& d) { d.SetLevel(level % 90 + 1); });
    }
    std::fputs(session->isModified() ? "edited\n" : "unmodified\n", stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] { editOnceOpen(200); });
    return runEditor(app, filesFromArguments(QApplication::arguments()), false);
}
