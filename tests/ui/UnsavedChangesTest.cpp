// No edit is lost without a word: a character is modified when the bytes it
// would write differ from the ones last read or written, and closing one
// (its close box, File > Close, Exit) asks what to do with the change.

#include <filesystem>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "kit/WindowCaption.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// A fixture over WindowTest whose helpers open a save, type into the character window's fields as
// a user would, and count the open windows; every check goes through the form and its workspace.
class UnsavedChangesTest : public WindowTest {
protected:
    // Builds a one-item save with a known level and a strength of 10 and opens it under the given
    // name, so each test knows the file's bytes before any edit; 7 is the level the file checks
    // below compare against.
    TMDIChild* open(const char* name, int level = 7)
    {
        // Decoding the builder's bytes gives the document in the same shape a file read would.
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(1).build());
        doc.SetLevel(level);
        doc.SetStrength(10);
        return openSave(doc, name);
    }
    // The text is typed and the field then left for CharNameEdit, as a user tabbing away would;
    // the session is read only after that.
    void typeLevel(TMDIChild* window, const char* level)
    {
        typeAndLeave(control<QLineEdit>(window, "LevelEdit"), QString::fromLatin1(level),
                     control<QLineEdit>(window, "CharNameEdit"));
    }
    void typeStrength(TMDIChild* window, const char* strength)
    {
        typeAndLeave(control<QLineEdit>(window, "StrengthEdit"), QString::fromLatin1(strength),
                     control<QLineEdit>(window, "CharNameEdit"));
    }
    // Counts every MDI subwindow, so an item editor open beside a character counts as one more.
    int characters() const { return static_cast<int>(form.mdiArea()->subWindowList().size()); }
};

// The flag follows bytes, not edit history: a change typed and then typed back clears it, and a
// write makes the written bytes the new baseline.
TEST_F(UnsavedChangesTest, ModifiedMeansDifferentBytes)
{
    TMDIChild* window = open("hero.vks", 7);
    ui::CharacterSession* session = window->session();
    EXPECT_FALSE(session->isModified());
    // Taken from the field rather than written out, so typing it back gives exactly the text the
    // window showed.
    const QString strength = control<QLineEdit>(window, "StrengthEdit")->text(); // 10, as opened
    typeStrength(window, "85");
    EXPECT_TRUE(session->isModified());
    typeStrength(window, strength.toLatin1().constData()); // and back: nothing would change on disk
    EXPECT_FALSE(session->isModified());
    typeLevel(window, "9");
    // An empty name writes to the window's own file.
    ASSERT_TRUE(form.workspace().write(window->session(), QString()));
    EXPECT_FALSE(session->isModified()) << "saved bytes are the new baseline";

    // Closing an unmodified window asks nothing.
    window->close();
    // settle() runs the pending events, so the window is gone before it is counted.
    settle();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(characters(), 0);
}

// Each answer is tried on a fresh window holding level 8 over a file holding 7; the file's level
// afterwards shows whether anything was written.
TEST_F(UnsavedChangesTest, ClosingAModifiedCharacterAsks)
{
    struct Case {
        const char* answer;
        bool saveWorks;
        bool staysOpen;
        int levelOnDisk;
    };
    // A failed save acts like Cancel: the window stays and the file keeps level 7.
    const Case cases[] = {
        {"Cancel", true, true, 7},
        {"Discard", true, false, 7},
        {"Save", true, false, 8},
        {"Save", false, true, 7}, // the save fails: nothing closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.saveWorks ? "" : ", failing"));
        dialogs.questions.clear();
        dialogs.messages.clear();
        // A QPointer becomes null when its window is deleted, which is how staysOpen is checked
        // without touching a dead pointer.
        QPointer<TMDIChild> window = open("hero.vks", 7);
        typeLevel(window, "8");
        const std::string path = dir.file("hero.vks");
        // With a directory at the backup's name the write fails and the file keeps level 7.
        if (!c.saveWorks)
            std::filesystem::create_directory(path + ".bak"); // the backup cannot be kept
        dialogs.choices = {QString::fromLatin1(c.answer)};
        form.FileCloseItemClick();
        settle();
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].caption, "Unsaved changes");
        EXPECT_EQ(dialogs.questions[0].text, "Save the changes to hero.vks?");
        // offered holds the buttons of each question asked; back() is this close's.
        EXPECT_EQ(dialogs.offered.back(), QStringList({"Save", "Discard", "Cancel"}));
        EXPECT_EQ(!window.isNull(), c.staysOpen);
        EXPECT_EQ(CharacterCodec::decode(readBytes(path)).GetLevel(), c.levelOnDisk);
        // A window still open is discarded, so the next case starts with no windows and the count
        // below holds.
        if (window) {
            dialogs.choices = {QStringLiteral("Discard")};
            window->close();
            settle();
        }
        // The backup, a directory in the failing case, is removed so it cannot make the next
        // case's save fail.
        std::filesystem::remove_all(path + ".bak");
        EXPECT_EQ(characters(), 0);
    }
}

// A new character has no file yet, so Save first asks for a name; cancelling that leaves the
// window open and still modified.
TEST_F(UnsavedChangesTest, ANewCharacterIsSavedAsAskedOrStays)
{
    form.FileNewItemClick();
    // The new window is the active subwindow; a null here means File > New opened nothing.
    QPointer<TMDIChild> hero = qobject_cast<TMDIChild*>(form.mdiArea()->currentSubWindow());
    ASSERT_TRUE(hero);
    typeLevel(hero, "3");

    dialogs.choices = {QStringLiteral("Save")}; // and the Save As dialog is cancelled
    hero->close();
    settle();
    ASSERT_TRUE(hero);
    // NewHero is the name shown before any file exists.
    EXPECT_EQ(dialogs.questions.back().text, "Save the changes to NewHero?");

    const QString target = QString::fromStdString(dir.file("new.vks"));
    dialogs.choices = {QStringLiteral("Save")};
    // This time the file dialog answers with a path, so Save writes there and the window can
    // close.
    dialogs.answers = {target};
    hero->close();
    settle();
    EXPECT_FALSE(hero);
    // Level 3 was typed before either close, so the file holds the edit.
    EXPECT_EQ(CharacterCodec::decode(readBytes(target.toStdString())).GetLevel(), 3);
}

// Follows the "*" mark through an edit, undo, redo and a write, in the title bar and the Window
// menu alike, then the numbering of a second window on one file.
TEST_F(UnsavedChangesTest, ModifiedWindowsAndSecondWindowsOnAFileShowIt)
{
    const QString path = QString::fromStdString(dir.file("hero.vks"));
    TMDIChild* first = open("hero.vks");
    control<QPushButton>(first, "ItemEditButton")->click();
    ui::TItemEditForm* firstEditor = form.workspace().itemEditor(first->session());
    ASSERT_NE(firstEditor, nullptr);
    // Every item editor's caption ends with this, after the mark, so an editor shows its
    // character's state too.
    const QString warning =
        QStringLiteral(" - Warning: Item editing has a high chance of your character getting hosed.  BACKUP FIRST");
    // aboutToShow is emitted so the menu builds its window list; only the checkable entries are
    // windows, numbered &1, &2 in order.
    auto windowMenu = [&] {
        QMenu* menu = control<QMenu>(&form, "Window1");
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction* entry : menu->actions())
            if (entry->isCheckable())
                entries << entry->text();
        return entries;
    };
    // Every window shows, in its title bar and in the Window menu, whether
    // its character differs from the file.
    auto expectMark = [&](const char* mark) {
        // Captions are read only after the pending events have run.
        QApplication::processEvents();
        EXPECT_EQ(ui::shownCaption(first), path + mark);
        EXPECT_EQ(ui::shownCaption(firstEditor), path + mark + warning);
        EXPECT_EQ(windowMenu(), QStringList({"&1 " + path + mark, "&2 " + path + mark + warning}));
    };
    expectMark("");
    typeLevel(first, "9");
    expectMark("*");
    // Undo brings the bytes back to the file's, so the mark goes; redo brings it back.
    first->session()->undo();
    expectMark("");
    first->session()->redo();
    expectMark("*");
    ASSERT_TRUE(form.workspace().write(first->session(), QString()));
    expectMark("");

    // The same file again: its window and editor say which they are.
    TMDIChild* second = form.CreateMDIChild(path);
    ASSERT_NE(second, nullptr);
    control<QPushButton>(second, "ItemEditButton")->click();
    ASSERT_NE(form.workspace().itemEditor(second->session()), nullptr);
    EXPECT_EQ(second->caption(), path + " (2)");
    EXPECT_EQ(ui::shownCaption(form.workspace().itemEditor(second->session())), path + " (2)" + warning);
    // A different file opened after it gets no number.
    EXPECT_EQ(open("other.vks")->caption(), QString::fromStdString(dir.file("other.vks")));

    // A name with the mark's own placeholder in it shows as it is.
    TMDIChild* odd = open("odd[*].vks");
    typeLevel(odd, "3");
    QApplication::processEvents();
    EXPECT_EQ(ui::shownCaption(odd), QString::fromStdString(dir.file("odd[*].vks")) + "*");
}

// Exit stops at the first Cancel with no window closed, and any answer given before that Cancel is
// not acted on.
TEST_F(UnsavedChangesTest, CancelOnExitKeepsEveryWindow)
{
    TMDIChild* first = open("first.vks");
    open("second.vks");
    TMDIChild* third = open("third.vks");
    typeLevel(first, "20");
    typeLevel(third, "30");
    // Two answers for the two modified characters; second.vks is unmodified and is not asked
    // about, and the Cancel ends the exit.
    dialogs.choices = {QStringLiteral("Discard"), QStringLiteral("Cancel")};
    form.FileExitItemClick();
    settle();
    EXPECT_EQ(dialogs.questions.size(), 2u) << "only the modified characters are asked about";
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(characters(), 3);

    // The discard given before the cancel was not kept: asked again.
    dialogs.choices = {QStringLiteral("Cancel")};
    // first was answered Discard during the exit, yet it is still modified and asks again.
    first->close();
    settle();
    EXPECT_EQ(dialogs.questions.size(), 3u);
    EXPECT_EQ(characters(), 3);

    // One Discard for each modified window, so the exit goes through and the form closes.
    dialogs.choices = {QStringLiteral("Discard"), QStringLiteral("Discard")};
    form.FileExitItemClick();
    settle();
    EXPECT_FALSE(form.isVisible());
}

} // namespace

namespace {

// The game writes the file while it is open here: Save asks before it
// replaces that, and a file that is gone is simply written.
TEST_F(UnsavedChangesTest, SaveAsksBeforeReplacingAFileChangedOnDisk)
{
    struct Case {
        const char* name;
        bool rewrite;      // another program writes other bytes
        bool remove;       // the file is gone
        const char* answer;
        bool asked;
        int levelOnDisk;   // 0: no file
    };
    // Each case opens hero.vks at level 7, types 9 and writes: level 9 on disk means the write
    // went through, 40 that the other program's bytes were kept.
    const Case cases[] = {
        {"untouched", false, false, "", false, 9},
        {"rewritten, kept", true, false, "Cancel", true, 40},
        {"rewritten, replaced", true, false, "Save Anyway", true, 9},
        {"deleted", false, true, "", false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.questions.clear();
        TMDIChild* window = open("hero.vks", 7);
        const std::string path = dir.file("hero.vks");
        typeLevel(window, "9");
        // The file gets other bytes, level 40, while the window is open, as when the game saves.
        if (c.rewrite) {
            CharacterDocument game = CharacterCodec::decode(readBytes(path));
            game.SetLevel(40);
            writeBytes(path, CharacterCodec::encode(game));
        }
        if (c.remove)
            std::filesystem::remove(path);
        // Cases with an empty answer queue nothing, and they must not ask.
        if (*c.answer != '\0')
            dialogs.choices = {QString::fromLatin1(c.answer)};
        // An empty name writes to the window's own file, which in the deleted case is written
        // anew.
        const bool saved = form.workspace().write(window->session(), QString());
        EXPECT_EQ(!dialogs.questions.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(dialogs.questions[0].caption, "File changed on disk");
            EXPECT_EQ(dialogs.questions[0].text,
                      QString::fromStdString(path)
                          + " was changed by another program since it was opened here (the game may have saved this "
                            "character). Saving now replaces those changes.");
            EXPECT_EQ(dialogs.offered.back(), QStringList({"Save Anyway", "Cancel"}));
        }
        // The write reports success exactly when level 9 reaches the disk.
        EXPECT_EQ(saved, c.levelOnDisk == 9);
        EXPECT_EQ(CharacterCodec::decode(readBytes(path)).GetLevel(), c.levelOnDisk);
        // Discard is queued in case the close asks, so no window is left for the next case.
        dialogs.choices = {QStringLiteral("Discard")};
        window->close();
        settle();
        // The backup is removed so the next case starts without one.
        std::filesystem::remove(path + ".bak");
    }
}

// Two windows of one file: a save from one is told as such in the other,
// not taken for the game's; what the game writes after it is the game's.
TEST_F(UnsavedChangesTest, ASaveFromTheOtherWindowOfAFileIsToldAsSuch)
{
    TMDIChild* first = open("hero.vks", 7);
    const std::string path = dir.file("hero.vks");
    TMDIChild* second = form.CreateMDIChild(QString::fromStdString(path));
    ASSERT_NE(second, nullptr);
    typeLevel(first, "9");
    typeLevel(second, "11");
    // first writes level 9; second still holds an unsaved 11 and last saw the file at level 7.
    ASSERT_TRUE(form.workspace().write(first->session(), QString()));

    // Each attempt is answered Cancel, so nothing is written; the question's text is returned, or
    // an empty string if none was asked.
    const auto askedOnSave = [&](TMDIChild* window) {
        dialogs.questions.clear();
        dialogs.choices = {QStringLiteral("Cancel")};
        EXPECT_FALSE(form.workspace().write(window->session(), QString()));
        return dialogs.questions.empty() ? QString() : dialogs.questions.back().text;
    };
    EXPECT_EQ(askedOnSave(second), QString::fromStdString(path)
                                       + " was saved from the other window of hero.vks since it was opened here. "
                                         "Saving now replaces what was saved there.");

    // The file now differs from what the first window wrote too, so second names another program
    // instead of the other window.
    CharacterDocument game = CharacterCodec::decode(readBytes(path));
    game.SetLevel(40);
    writeBytes(path, CharacterCodec::encode(game));
    EXPECT_TRUE(askedOnSave(second).contains("was changed by another program"));
    // The Cancel left the game's level 40 on disk.
    EXPECT_EQ(CharacterCodec::decode(readBytes(path)).GetLevel(), 40);

    // A Discard is queued for each window, for whichever of them asks on closing.
    dialogs.choices = {QStringLiteral("Discard"), QStringLiteral("Discard")};
    second->close();
    first->close();
    settle();
}

} // namespace
