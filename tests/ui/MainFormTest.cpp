// The main window: commands, their enabling, the status line, dialogs and
// the window list.

#include <filesystem>
#include <functional>
#include <utility>

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "main/TAboutBox.h"
#include "main/TMainForm.h"
#include "kit/WindowCaption.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::TAboutBox;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

const char* const ChildCommands[] = {"FileCloseItem", "FileSaveItem", "FileSaveAsItem", "CutItem",
                                     "CopyItem",      "PasteItem",    "WindowCascadeItem", "WindowTileItem",
                                     "WindowArrangeItem", "WindowMinimizeItem"};
const char* const ChildButtons[] = {"SaveBtn", "CutBtn", "CopyBtn", "PasteBtn"};

class MainFormTest : public WindowTest {
protected:
    // Looks up a QAction on the form by its object name through control<>, so the tests can name
    // commands as the form's menus do.
    QAction* action(const char* name) { return control<QAction>(&form, name); }
    // The status bar's current temporary message, which is an empty string when nothing is shown.
    QString status() { return form.statusBar()->currentMessage(); }

    // Decodes the default save, sets its level, re-encodes it and writes it into dir, then returns
    // the path. For example, writeSave("hero.vks", 7) gives a file whose level decodes as 7, which
    // OpeningFiles uses to tell two windows on the same file apart.
    std::string writeSave(const std::string& name, std::int32_t level)
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.build());
        doc.SetLevel(level);
        writeBytes(dir.file(name), CharacterCodec::encode(doc));
        return dir.file(name);
    }
};

} // namespace

// The enabling rule is checked with zero children, then one, then zero again. New, Open, Exit,
// About and the Open and Exit buttons stay enabled in all three states.
TEST_F(MainFormTest, CommandsThatNeedAWindowFollowTheNumberOfChildren)
{
    // Compares every action in ChildCommands and every button in ChildButtons against on, and
    // requires the commands that never depend on a child to be enabled. Each name is streamed into
    // the failure so it says which control broke.
    auto expectEnabled = [&](bool on) {
        for (const char* name : ChildCommands)
            EXPECT_EQ(action(name)->isEnabled(), on) << name;
        for (const char* name : ChildButtons)
            EXPECT_EQ(control<QToolButton>(&form, name)->isEnabled(), on) << name;
        for (const char* name : {"FileNewItem", "FileOpenItem", "FileExitItem", "HelpAboutItem"})
            EXPECT_TRUE(action(name)->isEnabled()) << name;
        for (const char* name : {"OpenBtn", "ExitBtn"})
            EXPECT_TRUE(control<QToolButton>(&form, name)->isEnabled()) << name;
    };
    expectEnabled(false);

    action("FileNewItem")->trigger();
    ASSERT_EQ(children(), 1);
    expectEnabled(true);

    // Closing a child finishes in the event loop, so processEvents runs before the count is read;
    // without it the closed window may still be listed.
    action("FileCloseItem")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(children(), 0);
    expectEnabled(false);
}

TEST_F(MainFormTest, TheStatusLineShowsMenuHintsAndClearsOverToolButtons)
{
    // The File menu is opened through the menu bar so that its hints reach the status line.
    // Waiting for the popup to be exposed makes sure the first hint is read only after the menu is
    // shown.
    QMenu* file = control<QMenu>(&form, "File1");
    form.menuBar()->setActiveAction(file->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    EXPECT_EQ(status(), "File related commands");
    // Making an item the menu's active action replaces the menu's own hint with that item's hint.
    file->setActiveAction(action("FileNewItem"));
    EXPECT_EQ(status(), "Create a new file");
    file->setActiveAction(action("FileOpenItem"));
    EXPECT_EQ(status(), "Open an existing file");
    // Closing the menu must also clear the hint it left on the status line.
    file->close();
    EXPECT_EQ(status(), "") << "a hint goes with its menu";

    // A message is put up first so that the clearing done by entering a tool button can be seen.
    form.statusBar()->showMessage("something");
    QEvent enter(QEvent::Enter);
    // An Enter event sent straight to OpenBtn must clear the status line; the button's text
    // appears only as its tooltip.
    QApplication::sendEvent(control<QToolButton>(&form, "OpenBtn"), &enter);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(control<QToolButton>(&form, "OpenBtn")->toolTip(), "Open");
}

// With the answers queue empty, the Open request is recorded but returns no file, so no child
// appears.
TEST_F(MainFormTest, OpeningFiles)
{
    // Cancelled: nothing happens.
    action("FileOpenItem")->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Select character save file to open");
    EXPECT_EQ(dialogs.requests[0].filter, "Varkan II save files (*.vks)|*.vks|All files (*.*)|*.*");
    EXPECT_EQ(dialogs.requests[0].defaultExtension, "vks");
    EXPECT_EQ(dialogs.requests[0].kind, ui::FileDialogRequest::Kind::Open);
    EXPECT_EQ(children(), 0);

    // A file that is gone: reported, and no window is left behind.
    dialogs.answers.push_back(QString::fromStdString(dir.file("missing.vks")));
    action("FileOpenItem")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(dialogs.messages[0].text, "Failed to open file\nmissing.vks: No such file or directory.");
    // Any window begun for the missing file must be gone once the queued events run.
    QApplication::processEvents();
    EXPECT_EQ(children(), 0);

    // The same file twice, asked and agreed to: two windows that do not
    // share edits.
    const QString hero = QString::fromStdString(writeSave("hero.vks", 7));
    dialogs.answers = {hero, hero};
    // This choice answers the "already open" question that the second open asks.
    dialogs.choices = {QStringLiteral("Open a second copy")};
    action("FileOpenItem")->trigger();
    // The menu command and the toolbar button each take one answer from the queue, so both windows
    // end up on hero.
    control<QToolButton>(&form, "OpenBtn")->click();
    ASSERT_EQ(children(), 2);
    EXPECT_EQ(dialogs.questions.back().text, "hero.vks is already open.");
    // The second request starts from the path the first request returned.
    EXPECT_EQ(dialogs.requests.back().initialName, hero) << "the dialog offers the name it returned last";
    auto* first = qobject_cast<TMDIChild*>(form.mdiArea()->subWindowList()[0]);
    auto* second = qobject_cast<TMDIChild*>(form.mdiArea()->subWindowList()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->caption(), hero);
    // Raising the first window's level to 50 leaves the second at 7, so each window holds its own
    // document.
    first->session()->edit(QStringLiteral("Level"), [](CharacterDocument& d) { d.SetLevel(50); });
    EXPECT_EQ(second->document().GetLevel(), 7);
}

TEST_F(MainFormTest, SaveAndSaveAs)
{
    // No window: neither command does anything, and no dialog appears.
    action("FileSaveItem")->trigger();
    // With no child both actions are disabled, and QAction::trigger does nothing on a disabled
    // action.
    action("FileSaveAsItem")->trigger();
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    action("FileNewItem")->trigger();
    auto* hero = qobject_cast<TMDIChild*>(form.mdiArea()->currentSubWindow());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->caption(), "NewHero");
    EXPECT_EQ(control<QLineEdit>(hero, "CharNameEdit")->text(), "NewHero");

    // A new character has nowhere to go yet: Save asks where, as Save As does.
    action("FileSaveItem")->trigger(); // and the dialog is cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, ui::FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.requests[0].title, "Save character as...");
    // A new character is offered its name with ".vks" added, here "NewHero.vks".
    EXPECT_EQ(dialogs.requests[0].initialName, "NewHero.vks") << "a new character's name is offered";
    EXPECT_TRUE(dialogs.messages.empty());
    // A cancelled save writes nothing, so dir has no entries.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});

    // Into a folder that does not exist: reported, caption unchanged.
    dialogs.answers.push_back(QString::fromStdString(dir.file("nowhere/hero.vks")));
    action("FileSaveAsItem")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error saving the character");
    EXPECT_EQ(dialogs.messages[0].text, "Could not write to the specified path\nhero.vks: No such file or directory.");
    EXPECT_EQ(hero->caption(), "NewHero");
    EXPECT_EQ(status(), "") << "no success to tell";

    // Save writes the new character, its name included, and takes the new
    // name; Save follows it from then on.
    const QString target = QString::fromStdString(dir.file("hero.vks"));
    // Save takes this answer because the child has no file yet. The requests then number three:
    // the cancelled one, the failed Save As and this one.
    dialogs.answers.push_back(target);
    action("FileSaveItem")->trigger();
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[2].kind, ui::FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.requests[2].defaultExtension, "vks");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(hero->caption(), target);
    // The expected bytes are a default CharacterDocument with only the name set, encoded. The file
    // must match them byte for byte and be 645 bytes long.
    CharacterDocument named;
    named.SetCharName("NewHero");
    EXPECT_EQ(readBytes(target.toStdString()), CharacterCodec::encode(named));
    EXPECT_EQ(readBytes(target.toStdString()).size(), 645u);
    // On success the status line shows "Saved " and the full path. It is cleared here so that the
    // next save's message is seen afresh.
    EXPECT_EQ(status(), "Saved " + target);
    form.statusBar()->clearMessage();

    // Leaving LevelEdit for CharNameEdit commits the typed 4 before SaveBtn is clicked, so the
    // file then decodes to level 4 with no new dialog.
    typeAndLeave(control<QLineEdit>(hero, "LevelEdit"), "4", control<QLineEdit>(hero, "CharNameEdit"));
    control<QToolButton>(&form, "SaveBtn")->click();
    EXPECT_EQ(CharacterCodec::decode(readBytes(target.toStdString())).GetLevel(), 4);
    EXPECT_EQ(dialogs.requests.size(), 3u) << "a saved character's Save never asks";
    EXPECT_EQ(status(), "Saved " + target);

    // Save As offers a saved character its own file, and a new one its name,
    // tidied, in the folder last saved to.
    action("FileSaveAsItem")->trigger();
    ASSERT_EQ(dialogs.requests.size(), 4u);
    EXPECT_EQ(dialogs.requests[3].initialName, target);
    action("FileNewItem")->trigger();
    // The name "Mule/2" is offered as "Mule2.vks" inside dir, the folder last saved to, so the
    // slash is dropped from the file name.
    typeAndLeave(control<QLineEdit>(form.mdiArea()->currentSubWindow(), "CharNameEdit"), "Mule/2",
                 control<QLineEdit>(form.mdiArea()->currentSubWindow(), "LevelEdit"));
    action("FileSaveAsItem")->trigger();
    ASSERT_EQ(dialogs.requests.size(), 5u);
    EXPECT_EQ(dialogs.requests[4].initialName, QString::fromStdString(dir.file("Mule2.vks")));
}

// The Window menu is rebuilt on aboutToShow with one checkable entry per child, numbered &1, &2
// and so on. The active child's entry is checked, and an ampersand in a caption is doubled so that
// Qt shows it instead of taking it as a shortcut marker.
TEST_F(MainFormTest, TheWindowMenuListsTheChildrenAndActivatesTheChosenOne)
{
    // The ampersand in the file name exercises that escaping.
    const QString a = QString::fromStdString(writeSave("a&b.vks", 1));
    // CreateMDIChild opens the file directly, without going through a dialog.
    form.CreateMDIChild(a);
    action("FileNewItem")->trigger();

    QMenu* menu = control<QMenu>(&form, "Window1");
    // Emitting aboutToShow by hand rebuilds the entries without showing the menu.
    emit menu->aboutToShow();
    QStringList entries;
    QAction* firstEntry = nullptr;
    for (QAction* entry : menu->actions()) {
        // Only checkable actions are window entries; any other action in the menu is skipped.
        if (entry->isCheckable()) {
            // A checked entry gets "*" appended; the new window was opened last, so it is the
            // active one.
            entries << entry->text() + (entry->isChecked() ? "*" : "");
            if (firstEntry == nullptr)
                firstEntry = entry;
        }
    }
    // For a path ending in a&b.vks, the first entry reads "&1 " followed by the path with
    // a&&b.vks.
    EXPECT_EQ(entries, QStringList({"&1 " + QString(a).replace("&", "&&"), "&2 NewHero*"}));

    // Triggering the first entry must make the window on file a the current one.
    firstEntry->trigger();
    EXPECT_EQ(ui::shownCaption(form.mdiArea()->currentSubWindow()), a);
    emit menu->aboutToShow(); // rebuilt, not appended
    int checkable = 0;
    for (QAction* entry : menu->actions())
        checkable += entry->isCheckable();
    // Rebuilding again must leave two entries, not four.
    EXPECT_EQ(checkable, 2);
}

TEST_F(MainFormTest, MinimizeAllThenArrangeIconsLinesThemUpAlongTheBottom)
{
    for (int i = 0; i < 3; ++i)
        action("FileNewItem")->trigger();
    // Minimize must apply to every child, not just the active one.
    action("WindowMinimizeItem")->trigger();
    const QList<QMdiSubWindow*> windows = form.mdiArea()->subWindowList();
    for (QMdiSubWindow* w : windows)
        EXPECT_TRUE(w->isMinimized());

    for (QMdiSubWindow* w : windows)
        w->move(100, 50); // the user dragged the icons away
    // Arrange must set every icon on the viewport's bottom edge, side by side from x = 0 in list
    // order, each starting where the previous one ended.
    action("WindowArrangeItem")->trigger();
    const int bottom = form.mdiArea()->viewport()->height();
    int x = 0;
    for (QMdiSubWindow* w : windows) {
        // QRect::bottom() is one pixel above the bottom edge, hence the +1.
        EXPECT_EQ(w->geometry().bottom() + 1, bottom);
        EXPECT_EQ(w->x(), x);
        x += w->width();
    }
}

TEST_F(MainFormTest, ANewWindowNeverLandsExactlyOnAnOpenOne)
{
    // The character window is larger than this area: each cascade starts over.
    auto corners = [&] {
        QSet<QPoint> at;
        for (QMdiSubWindow* w : form.mdiArea()->subWindowList())
            at << w->pos();
        return at.size();
    };
    for (int i = 0; i < 4; ++i)
        action("FileNewItem")->trigger();
    EXPECT_EQ(corners(), 4);
    // Closing the second child frees its corner. Two more new windows must avoid all the remaining
    // corners, which gives 5 windows at 5 positions.
    form.mdiArea()->subWindowList()[1]->close();
    QApplication::processEvents();
    action("FileNewItem")->trigger();
    action("FileNewItem")->trigger();
    EXPECT_EQ(children(), 5);
    EXPECT_EQ(corners(), 5);
}

TEST_F(MainFormTest, EachAboutClickMakesAnotherBoxThatGoesAwayOnOk)
{
    // Two triggers must give two separate boxes, both children of the form.
    action("HelpAboutItem")->trigger();
    action("HelpAboutItem")->trigger();
    QList<TAboutBox*> boxes = form.findChildren<TAboutBox*>();
    ASSERT_EQ(boxes.size(), 2);
    TAboutBox* box = boxes[0];
    // The box must be modeless, visible, kept on top and 320 by 177 pixels, with OK as the default
    // button holding focus.
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "About Quillet");
    EXPECT_EQ(box->size(), QSize(320, 177));
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(control<QLabel>(box, "ProductNameLabel")->text(), "Quillet");
    EXPECT_EQ(control<QLabel>(box, "Version")->text(), "Version 1.1.1");
    auto* ok = control<QPushButton>(box, "OKButton");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(box->focusWidget(), ok);

    // The QPointer turns null once the box is deleted. Deferred deletes are delivered before the
    // check, so a deletion scheduled by OK has taken place by then.
    QPointer<TAboutBox> watched = box;
    ok->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // Only the clicked box goes; the other one stays.
    EXPECT_EQ(form.findChildren<TAboutBox*>().size(), 1);
}

TEST_F(MainFormTest, DroppedFilesOpenAndOtherDropsAreRefused)
{
    const QString a = QString::fromStdString(writeSave("a.vks", 1));
    const QString b = QString::fromStdString(writeSave("b.vks", 2));
    // Sends a drag enter at the centre of the MDI area and, only if the form accepts it, a drop.
    // The return value says whether the drag was accepted.
    auto dropOnto = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = form.mdiArea()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        return true;
    };

    // A drag that holds a non-local URL is refused as a whole, even when it is mixed with a local
    // file.
    EXPECT_FALSE(dropOnto({QUrl("https://example.org/hero.vks")}));
    EXPECT_FALSE(dropOnto({QUrl::fromLocalFile(a), QUrl("https://example.org/hero.vks")}));
    EXPECT_EQ(children(), 0);

    // Two local files open as two windows, in the order they were dropped.
    EXPECT_TRUE(dropOnto({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    ASSERT_EQ(children(), 2);
    EXPECT_EQ(ui::shownCaption(form.mdiArea()->subWindowList()[0]), a);
    EXPECT_EQ(ui::shownCaption(form.mdiArea()->subWindowList()[1]), b);

    // Dropped again, an open file comes to the front: no second copy.
    form.mdiArea()->setActiveSubWindow(form.mdiArea()->subWindowList()[1]);
    EXPECT_TRUE(dropOnto({QUrl::fromLocalFile(a)}));
    EXPECT_EQ(children(), 2);
    EXPECT_EQ(form.mdiArea()->activeSubWindow(), form.mdiArea()->subWindowList()[0]);

    // A missing local file is still accepted at drag time. The failure comes when it is opened, as
    // one error message, and the two windows stay.
    EXPECT_TRUE(dropOnto({QUrl::fromLocalFile(QString::fromStdString(dir.file("gone.vks")))}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Failed to open file\ngone.vks: No such file or directory.");
    EXPECT_EQ(children(), 2);
}

// What is not a save file never opens as a character, whether picked in
// File > Open or dropped; from a header's length on, a file opens. An item
// file opens into the vault.
TEST_F(MainFormTest, OnlySaveFilesOpenAsCharacters)
{
    // The default save, whose leading bytes cut writes out at each length.
    const auto save = SaveFileBuilder{}.build();
    // Writes the first length bytes of save to name in dir and returns the path, so each case file
    // is a prefix of a valid save.
    auto cut = [&](const std::string& name, std::size_t length) {
        writeBytes(dir.file(name), std::vector<std::uint8_t>(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(length)));
        return QString::fromStdString(dir.file(name));
    };
    // A folder named saves, given to both ways of opening as if it were a file.
    std::filesystem::create_directory(dir.file("saves"));
    // Each case pairs a path with the text expected after "Failed to open file\n"; an empty reason
    // means the file must open.
    const struct {
        QString file;
        QString reason; // empty: opens
    } cases[] = {
        {cut("empty.vks", 0), "empty.vks is 0 bytes; a save file is at least 581."},
        {cut("scrap.vks", 44), "scrap.vks is 44 bytes; a save file is at least 581."},
        {cut("short.vks", 580), "short.vks is 580 bytes; a save file is at least 581."},
        // An item file goes to the vault, and one too short to hold an item is refused.
        {cut("ring.ite", 20), "ring.ite is 20 bytes; an item file is at least 27."},
        {QString::fromStdString(dir.file("saves")), "saves is a folder, not a save file."},
        {cut("header.vks", 581), {}},
    };
    // Unlike dropOnto, this requires every drag to be accepted, so any refusal must come from
    // opening the file and not from the drag.
    const auto drop = [&](const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = form.mdiArea()->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
    };
    // Opens through File > Open, with file queued as the dialog's answer.
    const auto pick = [&](const QString& file) {
        dialogs.answers = {file};
        action("FileOpenItem")->trigger();
    };
    // Every case runs both ways, and the trace names the file and the way so that a failure shows
    // which run it was.
    for (const auto& c : cases) {
        for (const auto& [way, open] : {std::pair<const char*, std::function<void(const QString&)>>{"File > Open", pick},
                                        {"drop", drop}}) {
            SCOPED_TRACE(c.file.toStdString() + " by " + way);
            // Clearing the messages lets each run see only its own error.
            dialogs.messages.clear();
            // The bytes are read before opening and compared afterwards, so neither a refused file
            // nor an opened one may be written. The folder case reads nothing.
            const std::vector<std::uint8_t> before = QFileInfo(c.file).isFile() ? readBytes(c.file.toStdString())
                                                                                 : std::vector<std::uint8_t>{};
            open(c.file);
            QApplication::processEvents();
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(dialogs.messages.empty());
                ASSERT_EQ(children(), 1);
                EXPECT_EQ(static_cast<TMDIChild*>(form.mdiArea()->currentSubWindow())->caption(), c.file);
                // An opened file's window is closed so that the check after the branch, and the
                // next run, start with no child.
                form.mdiArea()->closeAllSubWindows();
                QApplication::processEvents();
            } else {
                ASSERT_EQ(dialogs.messages.size(), 1u);
                EXPECT_EQ(dialogs.messages[0].caption, "Error");
                EXPECT_EQ(dialogs.messages[0].text, "Failed to open file\n" + c.reason);
            }
            EXPECT_EQ(children(), 0);
            if (QFileInfo(c.file).isFile()) {
                EXPECT_EQ(readBytes(c.file.toStdString()), before) << "the file is left as it was";
            }
        }
    }
}
