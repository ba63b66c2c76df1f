// The vault through the real windows: items moved between characters and
// the vault with Cut and Paste, with every file on disk checked after each
// step, so that no step ever leaves an item in no file at all.

#include <filesystem>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterText.h"
#include "ItemFile.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "Vault.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "items/ItemNames.h"
#include "items/ItemPainter.h"
#include "items/VaultForm.h"
#include "kit/CellGrid.h"
#include "main/TMainForm.h"
#include "main/VaultDesk.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "VaultFile.h"
#include "session/VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::TItemEditForm;
using quillet::ui::TMDIChild;
using quillet::ui::VaultForm;

namespace {

// Built once on first use, as a function-local static, and shared by every parse of the vault file
// in these tests.
const ItemSizeTables& sizes()
{
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

// An Emerald in the inventory at 0,0; its quantity is what tells one ring from another, so the
// file checks compare lists of quantities.
VarkanItem ring(int quantity)
{
    VarkanItem it = item(Emerald, ItemContainer::Inventory, 0, 0);
    it.SetQuantity(static_cast<std::uint32_t>(quantity));
    return it;
}

class VaultWindowTest : public OwnHomeWindowTest {
protected:
    // The vault file lives under the test directory's data/quillet.
    std::string vaultPath() const { return dir.file("data/quillet/vault.json"); }

    // The items' quantities in each file, as they are on disk now: a ring's
    // quantity names it.
    std::vector<int> inVaultFile() const
    {
        // No file yet gives an empty list, as before any change to the vault.
        std::vector<int> found;
        if (!std::filesystem::exists(vaultPath()))
            return found;
        const auto bytes = readBytes(vaultPath());
        const VaultRead read = parseVault(std::string(bytes.begin(), bytes.end()), sizes());
        // A parse problem fails the test, yet the items read are still returned.
        EXPECT_EQ(read.problem, "");
        // Quantities come out page by page, in each page's item order.
        for (const VaultPage& page : read.pages)
            for (const VaultItem& kept : page.items)
                found.push_back(static_cast<int>(VarkanItem(kept.record).GetQuantity()));
        return found;
    }
    std::vector<int> inSaveFile(const std::string& file) const
    {
        // The character's file is read through the codec, in the order of the document's item
        // list.
        const CharacterDocument doc = CharacterCodec::decode(readBytes(file));
        std::vector<int> found;
        for (std::size_t i = 0; i < doc.itemListCount(); ++i)
            found.push_back(static_cast<int>(doc.Item(i).GetQuantity()));
        return found;
    }

    // A character holding these rings, with its item editor open.
    TItemEditForm* openCharacter(const std::vector<int>& rings, const std::string& name)
    {
        // Each ring goes to the next column of inventory row 0: {12, 13} puts ring 12 at column 0
        // and ring 13 at column 1, the cell clickEditorCell(1, 0) picks.
        CharacterDocument doc;
        int column = 0;
        for (int quantity : rings) {
            VarkanItem it = ring(quantity);
            it.SetPosition(ItemContainer::Inventory, 0, column++);
            doc.appendItem(it);
        }
        // The item count is set to match the list just appended.
        doc.SetItemCount(static_cast<std::uint16_t>(rings.size()));
        // The tests read the fixture's path right after this call, for the file just opened.
        character = openSave(doc, name);
        return editor = openItemEditor(character);
    }
    // The same action serves whether the vault is open or not; the workspace's vault window is
    // returned, the same one each time.
    VaultForm* openVault()
    {
        control<QAction>(&form, "FileVaultItem")->trigger();
        return vault = form.workspace().vault()->window();
    }
    void clickEditorCell(int column, int row)
    {
        // The editor is made the active subwindow so that the menu actions that follow go to it.
        form.mdiArea()->setActiveSubWindow(editor);
        auto* grid = control<CellGrid>(editor, "InventoryGrid");
        // cellRect maps a column and row to pixels; clicking its centre selects that cell.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(column, row).center());
    }
    void clickVaultCell(int column, int row)
    {
        // Same as clickEditorCell, for the vault's grid.
        form.mdiArea()->setActiveSubWindow(vault);
        auto* grid = control<CellGrid>(vault, "VaultGrid");
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(column, row).center());
    }
    // Actions are found by object name on the main form.
    void menu(const char* action) { control<QAction>(&form, action)->trigger(); }
    QString properties() { return control<QLabel>(vault, "VaultItemProperties")->text(); }

    // Set by the openers and null until then.
    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
    VaultForm* vault = nullptr;
};

TEST_F(VaultWindowTest, OneVaultWindowOpensFromTheFileMenu)
{
    VaultForm* first = openVault();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // A new vault shows one page, and nothing is selected.
    EXPECT_EQ(control<QTabBar>(first, "VaultPages")->tabText(0), "Page 1");
    EXPECT_EQ(properties(), "No item selected");
    // A second open returns the same window and adds no subwindow.
    EXPECT_EQ(openVault(), first);
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(std::filesystem::exists(vaultPath())) << "nothing is written before a change";
}

// Every window of the workspace shows the program's own mark in its title
// bar, not the toolkit's: each one's mark is drawn as the character window's.
TEST_F(VaultWindowTest, EveryKindOfWindowCarriesTheProgramsIcon)
{
    openCharacter({1}, "hero.vks");
    openVault();
    menu("EditFindItem");
    const QList<QMdiSubWindow*> windows = form.mdiArea()->subWindowList();
    // Four subwindows: the character, its item editor, the vault and the window EditFindItem
    // opens.
    ASSERT_EQ(windows.size(), 4);
    // Finds where the style puts the system-menu icon in this window's title bar and grabs those
    // pixels, so what is compared is what is drawn, not an icon object.
    auto markOf = [&](QMdiSubWindow* window) {
        // Each window is made active before its grab, so all are drawn in the same title-bar
        // state.
        form.mdiArea()->setActiveSubWindow(window);
        QStyleOptionTitleBar bar;
        bar.initFrom(window);
        bar.titleBarFlags = window->windowFlags();
        bar.titleBarState = window->windowState();
        bar.subControls = QStyle::SC_All;
        bar.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window));
        const QRect mark = window->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarSysMenu, window);
        return window->grab().toImage().copy(mark);
    };
    // The character window's mark is the one every other must match.
    const QImage ours = markOf(character);
    ASSERT_FALSE(ours.isNull());
    for (QMdiSubWindow* window : windows)
        EXPECT_EQ(markOf(window), ours) << window->objectName().toStdString();
}

// The vault opens beside the item editor in use where the workspace has
// room, so items go between them by drag without moving a window first;
// where it has none, it cascades as any window does.
TEST_F(VaultWindowTest, TheVaultOpensBesideTheItemEditorWhereThereIsRoom)
{
    // The form is made wide enough for the editor and the vault side by side.
    form.resize(1400, 800);
    QApplication::processEvents();
    openCharacter({1}, "hero.vks");
    form.mdiArea()->setActiveSubWindow(editor);
    openVault();
    EXPECT_FALSE(vault->geometry().intersects(editor->geometry()));
    // geometry().right() is the last pixel inside the editor, so the vault's left edge one past it
    // touches without overlap.
    EXPECT_EQ(vault->x(), editor->geometry().right() + 1);
    EXPECT_EQ(vault->y(), editor->y());
    EXPECT_TRUE(form.mdiArea()->viewport()->rect().contains(vault->geometry()));
    vault->close();
    settle();

    // Only 100 pixels wider than the editor leaves no room beside it, so the vault is placed
    // elsewhere.
    form.resize(editor->width() + 100, 800);
    QApplication::processEvents();
    form.mdiArea()->setActiveSubWindow(editor);
    openVault();
    EXPECT_NE(vault->x(), editor->geometry().right() + 1);
}

// At a large scale the workspace is smaller than a page of the vault: the
// window then opens within the workspace and scrolls, tabs first, so no
// control is out of reach.
TEST_F(VaultWindowTest, AVaultLargerThanTheWorkspaceScrollsWithinIt)
{
    // A small form, so a vault page cannot fit in the workspace.
    form.resize(480, 320);
    QApplication::processEvents();
    VaultForm* shown = openVault();
    QApplication::processEvents();
    const QRect area = form.mdiArea()->viewport()->rect();
    // The test means nothing unless the vault's wanted height exceeds the workspace's.
    ASSERT_LT(area.height(), shown->widget()->sizeHint().height()) << "the workspace must be the smaller";
    EXPECT_TRUE(area.contains(shown->geometry())) << "vault at " << shown->geometry().y() << "+"
                                                  << shown->geometry().height() << " in " << area.height();

    auto* scroller = qobject_cast<QScrollArea*>(shown->widget());
    ASSERT_NE(scroller, nullptr);
    // Across, there must be room for the page plus a vertical scroll bar.
    ASSERT_LT(shown->widget()->sizeHint().width() + 30, area.width()) << "room across for a scroll bar";
    EXPECT_GE(scroller->viewport()->width(), scroller->widget()->sizeHint().width())
        << "the upright scroll bar is given its room, so nothing is squeezed or scrolls across";
    auto* tabs = control<QTabBar>(shown, "VaultPages");
    EXPECT_GT(tabs->height(), 0) << "the page tabs are measured with their tab";
    // The tab bar's top-left corner lying in the viewport shows the scroll starts at the top.
    EXPECT_TRUE(scroller->viewport()->rect().contains(tabs->mapTo(scroller->viewport(), QPoint(0, 0))))
        << "it opens at the top";
    auto* exportPage = control<QPushButton>(shown, "VaultExportPageButton");
    // ensureWidgetVisible scrolls the area until the button shows; its whole rectangle must then
    // lie in the viewport.
    scroller->ensureWidgetVisible(exportPage);
    const QRect button(exportPage->mapTo(scroller->viewport(), QPoint(0, 0)), exportPage->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(button)) << "the lowest button is reached by scrolling";
}

TEST_F(VaultWindowTest, AnItemCutIntoTheVaultIsInAFileAtEveryStep)
{
    // Ring 11 sits at column 0 and ring 12 at column 1 of the mule's inventory.
    openCharacter({11, 12}, "mule.vks");
    const std::string mule = path;
    openVault();
    clickEditorCell(0, 0);
    menu("CutItem");
    // The ring goes to column 3, row 2 of the vault page.
    clickVaultCell(3, 2);
    menu("PasteItem");
    // The vault's file holds it at once; the character's file still does
    // too until it is saved: killed now, the editor loses nothing.
    EXPECT_EQ(inVaultFile(), std::vector<int>{11});
    EXPECT_EQ(inSaveFile(mule), (std::vector<int>{11, 12}));
    EXPECT_TRUE(properties().startsWith("Emerald")) << properties().toStdString();
    QAccessibleTableInterface* page =
        QAccessible::queryAccessibleInterface(control<CellGrid>(vault, "VaultGrid"))->tableInterface();
    ASSERT_NE(page, nullptr);
    // The table interface is asked row first: cellAt(2, 3) is row 2, column 3, the cell the ring
    // went to, while its name gives column then row, "3,2"; its neighbour at column 2 is empty.
    EXPECT_EQ(page->cellAt(2, 3)->text(QAccessible::Name), "Vault page 3,2: Emerald (0x14D)");
    EXPECT_EQ(page->cellAt(2, 2)->text(QAccessible::Name), "Vault page 2,2: empty");
    // The properties show the ring's bytes with its place removed, as withoutPlace gives them.
    EXPECT_TRUE(properties().contains(ui::rawBytesText(withoutPlace(ring(11).Raw()))));
    // The bytes break across lines rather than widen the window past its page.
    EXPECT_LE(control<QLabel>(vault, "VaultItemProperties")->minimumSizeHint().width(),
              control<CellGrid>(vault, "VaultGrid")->sizeHint().width());

    form.mdiArea()->setActiveSubWindow(editor);
    // Saving the character settles it: its file drops ring 11 and only the vault holds it.
    menu("FileSaveItem");
    EXPECT_EQ(inSaveFile(mule), std::vector<int>{12});
    EXPECT_EQ(inVaultFile(), std::vector<int>{11});
}

// A ring cut from the vault and pasted into a character, then each way the
// story can end; the files on disk after each step.
struct Ending {
    const char* name;
    const char* action; // what the player does after the paste
    std::vector<int> vaultAfter;
    std::vector<int> characterAfter;
};

// Runs the same steps once for each Ending given to INSTANTIATE_TEST_SUITE_P below.
class VaultTakenTest : public VaultWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(VaultTakenTest, TheVaultDropsAnItemOnlyOnceItsCharacterIsSavedHoldingIt)
{
    openCharacter({12}, "hero.vks");
    const std::string hero = path;
    openVault();
    // Ring 21 goes straight into the vault's session, which writes the vault file at once.
    ASSERT_TRUE(form.workspace().vault()->session()->putAnywhere(ring(21).Raw(), "Paste"));
    clickVaultCell(0, 0);
    menu("CutItem");
    EXPECT_EQ(inVaultFile(), std::vector<int>{21}) << "a cut leaves the item in the vault until it is pasted";
    // Column 5 of the character's inventory, clear of ring 12 at column 0.
    clickEditorCell(5, 0);
    menu("PasteItem");
    EXPECT_EQ(inVaultFile(), std::vector<int>{21});
    // The paste changes only the open character; its file keeps ring 12 alone until it is saved.
    EXPECT_EQ(inSaveFile(hero), std::vector<int>{12});
    clickVaultCell(0, 0);
    // Until then the vault's copy is marked as taken, with the character's file name.
    EXPECT_TRUE(properties().endsWith("Taken by hero.vks")) << properties().toStdString();

    const std::string action = GetParam().action;
    if (action == "save") {
        form.mdiArea()->setActiveSubWindow(editor);
        menu("FileSaveItem");
    } else if (action == "undo") {
        form.mdiArea()->setActiveSubWindow(editor);
        menu("EditUndoItem");
        QApplication::processEvents();
    } else if (action == "closeUnsaved" || action == "closeSaved") {
        // The close question gets Save or Discard according to the ending.
        dialogs.choices.push_back(action == "closeSaved" ? "Save" : "Discard");
        character->close();
        settle();
    } else if (action == "exitSaved") {
        // Exit asks about every modified character before anything closes.
        dialogs.choices.push_back("Save");
        // confirmCloseAll asks about the modified character and saves it before any window closes;
        // the close comes after.
        ASSERT_TRUE(form.workspace().confirmCloseAll());
        character->close();
        settle();
    }
    EXPECT_EQ(inVaultFile(), GetParam().vaultAfter);
    EXPECT_EQ(inSaveFile(hero), GetParam().characterAfter);
    // An ending where the vault gave the ring up leaves nothing more to check there.
    if (GetParam().vaultAfter.empty())
        return;
    // Otherwise the ring is back in the vault, no longer marked as taken, and it can be cut and
    // pasted at 9,9 with the file still holding ring 21 alone.
    clickVaultCell(0, 0);
    EXPECT_FALSE(properties().contains("Taken by")) << properties().toStdString();
    // Back in the vault: it can be cut and moved again.
    menu("CutItem");
    clickVaultCell(9, 9);
    menu("PasteItem");
    EXPECT_EQ(inVaultFile(), GetParam().vaultAfter);
    // The ring is the only item of page 0, so items.at(0) is it.
    EXPECT_EQ(vault->session()->vault().pages()[0].items.at(0).column, 9);
}

// Each name field becomes the case's test name; "saved", for one, expects an empty vault and {12,
// 21} in the character's file.
INSTANTIATE_TEST_SUITE_P(Endings, VaultTakenTest,
                         ::testing::Values(Ending{"saved", "save", {}, {12, 21}},
                                           Ending{"closedSaved", "closeSaved", {}, {12, 21}},
                                           Ending{"exitSaved", "exitSaved", {}, {12, 21}},
                                           Ending{"pasteUndone", "undo", {21}, {12}},
                                           Ending{"closedUnsaved", "closeUnsaved", {21}, {12}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ring cut from a character into the vault, and the character closed: its
// save still holds the ring, so a Discard lets the vault's copy go (the
// question says so), and a Save keeps it in the vault alone.
TEST_F(VaultWindowTest, AnItemGivenToTheVaultIsInOneFileHoweverItsCharacterCloses)
{
    // The same steps for each answer; the vault is closed at the end of a round so the next opens
    // it afresh.
    for (const char* answer : {"Discard", "Save"}) {
        SCOPED_TRACE(answer);
        openCharacter({12, 13}, "giver.vks");
        const std::string giver = path;
        openVault();
        // Column 1 of the inventory holds ring 13.
        clickEditorCell(1, 0);
        menu("CutItem");
        clickVaultCell(0, 0);
        menu("PasteItem");
        EXPECT_EQ(inVaultFile(), std::vector<int>{13});
        EXPECT_EQ(inSaveFile(giver), (std::vector<int>{12, 13})) << "in both files until the character settles";
        clickVaultCell(0, 0);
        EXPECT_TRUE(properties().endsWith("Given by giver.vks")) << properties().toStdString();

        dialogs.questions.clear();
        dialogs.choices.push_back(answer);
        character->close();
        settle();
        ASSERT_EQ(dialogs.questions.size(), 1u);
        // The question counts the items given to the vault and says where they go on a Discard.
        EXPECT_EQ(dialogs.questions[0].text.toStdString(),
                  "Save the changes to giver.vks?\n1 item given to the vault goes back to giver.vks if you discard.");
        if (std::string(answer) == "Discard") {
            EXPECT_EQ(inVaultFile(), std::vector<int>{});
            EXPECT_EQ(inSaveFile(giver), (std::vector<int>{12, 13}));
        } else {
            EXPECT_EQ(inVaultFile(), std::vector<int>{13});
            EXPECT_EQ(inSaveFile(giver), std::vector<int>{12});
            clickVaultCell(0, 0);
            EXPECT_FALSE(properties().contains("Given by")) << properties().toStdString();
        }
        vault->close();
        settle();
    }
}

TEST_F(VaultWindowTest, CtrlArrowMovesTheSelectedItemOneCellWhereItFits)
{
    openVault();
    ui::VaultSession* session = form.workspace().vault()->session();
    // Places are {page, column, row}: ring 1 at column 0 and ring 2 at column 2, both on row 0 of
    // page 0.
    ASSERT_TRUE(session->put({0, 0, 0}, ring(1).Raw(), "Paste"));
    ASSERT_TRUE(session->put({0, 2, 0}, ring(2).Raw(), "Paste"));
    // Where the first ring lies in the vault's file.
    auto firstRing = [&] {
        const auto bytes = readBytes(vaultPath());
        const VaultRead read = parseVault(std::string(bytes.begin(), bytes.end()), sizes());
        for (const VaultItem& kept : read.pages.at(0).items)
            if (VarkanItem(kept.record).GetQuantity() == 1)
                return QPoint(kept.column, kept.row);
        return QPoint(-1, -1);
    };
    clickVaultCell(0, 0);
    auto* grid = control<CellGrid>(vault, "VaultGrid");
    // History steps are counted so a refused move can be shown to add none.
    const int steps = session->history()->count();

    // Ring 1 moves from 0,0 to 1,0.
    QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(firstRing(), QPoint(1, 0));
    EXPECT_EQ(QPoint(grid->currentColumn(), grid->currentRow()), QPoint(1, 0)) << "the cursor goes with it";
    EXPECT_EQ(session->history()->count(), steps + 1);
    // Onto the other ring, and past the page's top: refused, nothing written.
    QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(firstRing(), QPoint(1, 0));
    EXPECT_EQ(QPoint(grid->currentColumn(), grid->currentRow()), QPoint(1, 0));
    EXPECT_EQ(form.statusBar()->currentMessage(), "The item does not fit there.");
    EXPECT_EQ(session->history()->count(), steps + 1);

    // Undo takes the one recorded move back, to 0,0.
    menu("EditUndoItem");
    EXPECT_EQ(firstRing(), QPoint(0, 0));
}

TEST_F(VaultWindowTest, AnItemFileOpensIntoTheVault)
{
    VarkanItem loose = ring(33);
    ASSERT_EQ(writeItemFile(dir.file("ring.ite"), loose), ItemFileWrite::Written);
    // The queued path answers the open dialog, so FileOpenItem opens the item file.
    dialogs.answers.push_back(QString::fromStdString(dir.file("ring.ite")));
    menu("FileOpenItem");
    EXPECT_EQ(inVaultFile(), std::vector<int>{33});
    EXPECT_EQ(form.statusBar()->currentMessage(), "Added ring.ite to the vault, page 1");
    // An item file opens no character window.
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 0) << "no character window for an item file";

    // Dropped on the window, as from a file manager.
    ASSERT_EQ(writeItemFile(dir.file("other.item"), ring(34)), ItemFileWrite::Written);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("other.item")))});
    const QPoint at = form.mdiArea()->geometry().center();
    // The enter is sent before the drop, as in a real drag, and both go to the form itself.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_EQ(inVaultFile(), (std::vector<int>{33, 34}));
    EXPECT_EQ(form.statusBar()->currentMessage(), "Added other.item to the vault, page 1");
}

TEST_F(VaultWindowTest, PagesAreAddedRenamedAndRemovedOnlyWhenEmpty)
{
    openVault();
    // Page 1 holds a ring, which is why removing it is refused below.
    ASSERT_TRUE(vault->session()->putAnywhere(ring(1).Raw(), "Paste"));
    control<QPushButton>(vault, "VaultAddPageButton")->click();
    auto* tabs = control<QTabBar>(vault, "VaultPages");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Page 2");
    EXPECT_EQ(tabs->currentIndex(), 1);
    typeInto(control<QLineEdit>(vault, "VaultPageName"), "Mule rings");
    control<QPushButton>(vault, "VaultRenamePageButton")->click();
    EXPECT_EQ(tabs->tabText(1), "Mule rings");

    // Index 0 is the page holding the ring.
    tabs->setCurrentIndex(0);
    control<QPushButton>(vault, "VaultRemovePageButton")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "A page that holds items cannot be removed.");
    EXPECT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    control<QPushButton>(vault, "VaultRemovePageButton")->click();
    EXPECT_EQ(tabs->count(), 1);
    // Each step is in the file and in the vault's own history.
    menu("EditUndoItem");
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Mule rings");
    const auto bytes = readBytes(vaultPath());
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Mule rings"), std::string::npos);
}

TEST_F(VaultWindowTest, AFolderOfItemFilesComesInAsOneStepAndAPageGoesOutAsItemFiles)
{
    std::filesystem::create_directories(dir.file("loose"));
    ASSERT_EQ(writeItemFile(dir.file("loose/ring.ite"), ring(41)), ItemFileWrite::Written);
    // The axe has quantity 0.
    ASSERT_EQ(writeItemFile(dir.file("loose/axe.item"), item(Axe, ItemContainer::Stash, 1, 1)), ItemFileWrite::Written);
    // 10 bytes, too short for an item file; notes.txt is not an item file and is not named in the
    // message.
    writeBytes(dir.file("loose/short.ite"), std::vector<std::uint8_t>(10, 1));
    writeBytes(dir.file("loose/notes.txt"), std::vector<std::uint8_t>(40, 1));
    openVault();
    dialogs.answers.push_back(QString::fromStdString(dir.file("loose")));
    control<QPushButton>(vault, "VaultImportFolderButton")->click();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, ui::FileDialogRequest::Kind::Folder);
    EXPECT_EQ(inVaultFile(), (std::vector<int>{0, 41})) << "the axe (quantity 0) first: files in name order";
    EXPECT_EQ(form.statusBar()->currentMessage(), "Imported 2 item files into the vault");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Not imported:\nshort.ite is 10 bytes; an item file is at least 27.");
    form.mdiArea()->setActiveSubWindow(vault);
    // Undo takes the whole import away in one step, and redo brings it back.
    menu("EditUndoItem");
    EXPECT_EQ(inVaultFile(), std::vector<int>{});
    menu("EditRedoItem");
    EXPECT_EQ(inVaultFile(), (std::vector<int>{0, 41}));

    std::filesystem::create_directories(dir.file("out"));
    // A second export into the same folder writes no file, since the first one's are there, and
    // says so in a message.
    for (int round = 0; round < 2; ++round) {
        dialogs.messages.clear();
        dialogs.answers.push_back(QString::fromStdString(dir.file("out")));
        control<QPushButton>(vault, "VaultExportPageButton")->click();
        EXPECT_EQ(form.statusBar()->currentMessage(), round == 0 ? "Exported 2 items of Page 1" : "Exported 0 items of Page 1");
        EXPECT_EQ(dialogs.messages.size(), round == 0 ? 0u : 1u) << "a second export leaves the first one's files alone";
    }
    // Files are named by page, column,row and type: the axe takes columns 0 and 1 from 0,0, so the
    // ring lies at 2,0.
    const auto exported = readItemFile(dir.file("out/Page 1 2,0 " + text::itemTypeName(Emerald) + ".ite"));
    ASSERT_TRUE(exported.item) << exported.reason;
    EXPECT_EQ(exported.item->GetQuantity(), 41u);
    EXPECT_EQ(exported.item->Raw(), withoutPlace(ring(41).Raw()));
    EXPECT_TRUE(readItemFile(dir.file("out/Page 1 0,0 Axe (0x01).ite")).item);
}

TEST_F(VaultWindowTest, AVaultThatCannotBeReadIsShownReadOnlyAndLeftAlone)
{
    std::filesystem::create_directories(dir.file("data/quillet"));
    // A vault file naming format 9, as the note below reports.
    const std::vector<std::uint8_t> newer{'{', '"', 'f', 'o', 'r', 'm', 'a', 't', '"', ':', '9', '}'};
    writeBytes(vaultPath(), newer);
    openCharacter({5}, "hero.vks");
    openVault();
    auto* note = control<QLabel>(vault, "VaultReadOnlyNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The vault is read-only: it was written in format 9 by a newer Quillet");
    EXPECT_FALSE(control<QPushButton>(vault, "VaultAddPageButton")->isEnabled());
    clickEditorCell(0, 0);
    menu("CutItem");
    clickVaultCell(0, 0);
    menu("PasteItem");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text,
              "The vault is read-only: it was written in format 9 by a newer Quillet");
    // The bytes are unchanged and no backup was made, so nothing was written.
    EXPECT_EQ(readBytes(vaultPath()), newer);
    EXPECT_FALSE(std::filesystem::exists(vaultPath() + ".bak"));
}

} // namespace

TEST_F(VaultWindowTest, VaultItemsAreDrawnAsOneShapeWithTheirTooltip)
{
    openVault();
    VarkanItem axe = item(Axe, ItemContainer::Inventory, 0, 0); // 3 rows x 2 columns
    axe.SetMagic(true);
    axe.SetCurrentDurability(7);
    axe.SetMaxDurability(30);
    ASSERT_TRUE(form.workspace().vault()->session()->putAnywhere(axe.Raw(), "Paste"));
    auto* grid = control<CellGrid>(vault, "VaultGrid");
    // Page 0, column 0, row 0: the first free place on an empty vault.
    const auto place = form.workspace().vault()->session()->vault().itemAt(0, 0, 0);
    ASSERT_TRUE(place.has_value()) << "put in the first free place";

    // The axe's footprint: 2 columns by 3 rows from 0,0.
    const QRect footprint = grid->cellsRect(0, 0, 2, 3);
    // RGB32 makes pixelColor compare colours without alpha.
    const QImage image = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int lines = 0;
    int ink = 0;
    // Every pixel of the footprint is counted as grid-line grey or as magic ink.
    for (int y = footprint.top(); y <= footprint.bottom(); ++y)
        for (int x = footprint.left(); x <= footprint.right(); ++x) {
            lines += image.pixelColor(x, y) == QColor(64, 64, 64);
            ink += image.pixelColor(x, y) == ui::ItemPainter::MagicInk;
        }
    EXPECT_EQ(lines, 0) << "no line between the cells of one item";
    // More than 200 ink pixels shows the item is filled with the magic colour.
    EXPECT_GT(ink, 200);
    EXPECT_EQ(image.pixelColor(grid->cellRect(2, 0).center()), QColor(192, 192, 192)) << "an empty cell";

    // Cell 1,2 is the axe's bottom-right cell, and any of its cells gives the whole item's
    // tooltip; cell 2,0 is empty and gives none.
    EXPECT_EQ(grid->cellToolTip(1, 2), "Axe (0x01)\nDurability 7/30\nQuantity 0\nMagic");
    EXPECT_EQ(grid->cellToolTip(2, 0), "");
}
