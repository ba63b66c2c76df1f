// Find Items through the real windows: open characters with their unsaved
// edits, the vault and save folders searched together, the results
// filtered as the query is typed, and each result reached from its row.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "Vault.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "find/FindFolders.h"
#include "find/FindItemsForm.h"
#include "find/FindResultsModel.h"
#include "items/TItemEditForm.h"
#include "items/VaultForm.h"
#include "kit/CellGrid.h"
#include "main/VaultDesk.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "session/VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::FindItemsForm;
using quillet::ui::FindResultsModel;
using quillet::ui::TItemEditForm;
using quillet::ui::TMDIChild;

namespace {

// Base type of every ring in these tests; the queries find it by the name ring and by the text
// 0x119.
constexpr unsigned Ring = 0x119;

// item takes the row before the column. The quantity is 0 unless given, so only the rings that are
// given one sort as 2, 9 and 10 in the quantity column.
VarkanItem ring(ItemContainer container, int row, int column, std::uint32_t quantity = 0)
{
    VarkanItem it = item(Ring, container, row, column);
    it.SetQuantity(quantity);
    return it;
}

// Builds a character whose items are in the order given. The stored count is set from the vector's
// size after appending, so an empty vector gives a count of 0.
CharacterDocument character(const char* name, const std::vector<VarkanItem>& items)
{
    CharacterDocument doc;
    doc.SetCharName(name);
    for (const VarkanItem& it : items)
        doc.appendItem(it);
    doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
    return doc;
}

// Each test gets its own home window over the scratch folder dir. find is null until openFind
// runs, and most helpers dereference it, so openFind has to come first.
class FindItemsTest : public OwnHomeWindowTest {
protected:

    // A save file in a folder of the scratch folder, not opened.
    std::string writeSave(const std::string& name, const CharacterDocument& doc)
    {
        const std::string file = dir.file(name);
        // Parent folders are created first, so names such as saves/old/cy.vks put files into
        // nested folders that the folder search has to reach.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        writeBytes(file, CharacterCodec::encode(doc));
        return file;
    }
    TMDIChild* openFile(const std::string& file) { return form.CreateMDIChild(QString::fromStdString(file)); }

    FindItemsForm* openFind()
    {
        control<QAction>(&form, "EditFindItem")->trigger();
        find = form.findChild<FindItemsForm*>();
        EXPECT_NE(find, nullptr);
        return find;
    }
    void addFolder(const std::string& folder)
    {
        // The folder picker's answer is queued before the button is clicked, and the search the
        // button starts is waited for, so the results are complete when the helper returns.
        dialogs.answers.push_back(QString::fromStdString(dir.file(folder)));
        control<QPushButton>(find, "FindAddFolderButton")->click();
        waitForSearch();
    }
    void waitForSearch()
    {
        QElapsedTimer waited;
        waited.start();
        // Polls for up to 30 s; if the search is still running after that, the EXPECT below fails.
        while (find->isSearching() && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The finished signal reaches the window on the next turn.
        QApplication::processEvents();
        EXPECT_FALSE(find->isSearching());
    }
    void type(const QString& text) { typeInto(control<QLineEdit>(find, "FindText"), text); }
    QTableView* results() { return control<QTableView>(find, "FindResults"); }
    // A column of the results as shown, top to bottom.
    QStringList column(int which)
    {
        QStringList texts;
        // The view's model is the filtered and sorted one, so the rows come back in the order
        // shown, not in the order the results model holds them.
        QAbstractItemModel* shown = results()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            texts << shown->index(row, which).data().toString();
        return texts;
    }
    QString hitCount() { return control<QLabel>(find, "FindHitCount")->text(); }
    // Gives -1 when no row has the text; activate asserts that the row is not negative.
    int rowWhere(int which, const QString& text) { return static_cast<int>(column(which).indexOf(text)); }
    // Enter on a row, as the player activates it.
    void activate(int row)
    {
        ASSERT_GE(row, 0);
        results()->setFocus();
        results()->setCurrentIndex(results()->model()->index(row, 0));
        QTest::keyClick(results(), Qt::Key_Return);
    }
    // Moves the current row without pressing Enter, so the buttons that act on the selection can
    // be checked without activating the row.
    void select(int row) { results()->setCurrentIndex(results()->model()->index(row, 0)); }

    FindItemsForm* find = nullptr;
};

} // namespace

// Two open characters (one with an unsaved move), a folder holding one of
// them on disk, another character and a file that cannot be read.
TEST_F(FindItemsTest, FindsAcrossOpenCharactersAndAFolderAndNarrowsAsTyped)
{
    // Ann is saved under saves/ and is also open. Cy is only on disk, in saves/old. Bo is open but
    // outside saves/. empty.vks is a zero-byte file that cannot be read.
    const std::string ann = writeSave("saves/ann.vks", character("Ann", {ring(ItemContainer::Inventory, 0, 0, 10),
                                                                         item(GreatAxe, ItemContainer::Stash, 0, 0)}));
    writeSave("saves/old/cy.vks", character("Cy", {ring(ItemContainer::Stash, 0, 2, 2), item(Dagger, ItemContainer::Cube, 0, 0)}));
    writeBytes(dir.file("saves/empty.vks"), {});
    const std::string bo = writeSave("bo.vks", character("Bo", {ring(ItemContainer::Belt, 0, 1, 9)}));
    TMDIChild* annWindow = openFile(ann);
    ASSERT_NE(openFile(bo), nullptr);
    ASSERT_NE(annWindow, nullptr);
    // Not saved: the find sees the ring where it is now.
    annWindow->session()->edit(QStringLiteral("Move"), [](CharacterDocument& doc) {
        doc.Item(0).SetPosition(ItemContainer::Inventory, 1, 3);
    });

    openFind();
    addFolder("saves");
    // The folder was asked for with a folder dialog; it is listed once and stored in
    // find-folders.json under the scratch state folder.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, ui::FileDialogRequest::Kind::Folder);
    EXPECT_EQ(control<QListWidget>(find, "FindFolders")->count(), 1);
    EXPECT_EQ(ui::readFindFolders(QString::fromStdString(dir.file("state/quillet/find-folders.json"))),
              QStringList{QString::fromStdString(dir.file("saves"))});
    const QListWidget* unreadable = control<QListWidget>(find, "FindUnreadable");
    ASSERT_EQ(unreadable->count(), 1);
    EXPECT_EQ(unreadable->item(0)->text(), QString::fromStdString(dir.file("saves/empty.vks"))
                                               + QStringLiteral(": empty.vks is 0 bytes; a save file is at least 581."));

    // Ann once, as her window holds her; Cy from the folder.
    EXPECT_EQ(hitCount(), QStringLiteral("5 items found"));
    // Places read column,row, so Ann's ring, moved with SetPosition(Inventory, 1, 3), shows as
    // inventory 3,1. Unsorted rows list Ann, then Bo, then the folder's Cy. Matching ignores case
    // and also accepts the base type in hex, so 0x119 finds only the rings and 0x27 only Cy's
    // dagger.
    const struct {
        const char* text;
        QStringList places;
    } typed[] = {
        {"r", {"inventory 3,1", "stash 0,0", "belt 1,0", "stash 2,0", "cube 0,0"}},
        {"ring", {"inventory 3,1", "belt 1,0", "stash 2,0"}},
        {"RiNg", {"inventory 3,1", "belt 1,0", "stash 2,0"}},
        {"0x119", {"inventory 3,1", "belt 1,0", "stash 2,0"}},
        {"0x27", {"cube 0,0"}},
        {"great", {"stash 0,0"}},
        {"sword", {}},
    };
    for (const auto& c : typed) {
        SCOPED_TRACE(c.text);
        type(QLatin1String(c.text));
        EXPECT_EQ(column(FindResultsModel::PlaceColumn), c.places);
    }
    type(QStringLiteral("ring"));
    EXPECT_EQ(hitCount(), QStringLiteral("3 items found"));
    // The three ring rows, unsorted: the open characters in the order they were opened, then Cy
    // from the folder.
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Ann", "Bo", "Cy"}));
    choose(control<QComboBox>(find, "FindContainer"), 1); // stash
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Cy"}));
    choose(control<QComboBox>(find, "FindContainer"), 0);
    // A path too long for its column is there whole in its tooltip.
    const QModelIndex file = results()->model()->index(0, FindResultsModel::FileColumn);
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString(), QString::fromStdString(ann));

    // Numbers sort as numbers, texts as texts.
    results()->sortByColumn(FindResultsModel::QuantityColumn, Qt::AscendingOrder);
    // Quantities sort as numbers; sorted as text, 10 would come before 2 and 9.
    EXPECT_EQ(column(FindResultsModel::QuantityColumn), QStringList({"2", "9", "10"}));
    results()->sortByColumn(FindResultsModel::PlaceColumn, Qt::AscendingOrder);
    // Places sort as text: belt, then inventory, then stash.
    EXPECT_EQ(column(FindResultsModel::PlaceColumn), QStringList({"belt 1,0", "inventory 3,1", "stash 2,0"}));
    results()->sortByColumn(FindResultsModel::FileColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Cy", "Ann", "Bo"})); // saves/… after bo.vks
    results()->sortByColumn(FindResultsModel::CharacterColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Cy", "Bo", "Ann"}));
    // A new letter keeps the order chosen.
    type(QStringLiteral("rin"));
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Cy", "Bo", "Ann"}));

    // Remembered for the next window.
    find->close();
    // The new window reads its folder list back from find-folders.json and searches the folder
    // again; it starts with no query, so all five items are counted.
    settle();
    openFind();
    EXPECT_EQ(control<QListWidget>(find, "FindFolders")->count(), 1);
    waitForSearch();
    EXPECT_EQ(hitCount(), QStringLiteral("5 items found"));
    control<QListWidget>(find, "FindFolders")->setCurrentRow(0);
    // Removing the only folder drops Cy's two items and leaves the stored list empty.
    control<QPushButton>(find, "FindRemoveFolderButton")->click();
    waitForSearch();
    EXPECT_EQ(hitCount(), QStringLiteral("3 items found")); // Ann and Bo, open
    EXPECT_EQ(ui::readFindFolders(QString::fromStdString(dir.file("state/quillet/find-folders.json"))), QStringList());
}

TEST_F(FindItemsTest, ActivatingAResultShowsTheItemSelectedInItsEditor)
{
    // Cy's ring lies in the stash at column 2, row 0, with no quantity set.
    const std::string cy = writeSave("saves/cy.vks", character("Cy", {item(Dagger, ItemContainer::Cube, 0, 0),
                                                                      ring(ItemContainer::Stash, 0, 2)}));
    TMDIChild* ann = openFile(writeSave("ann.vks", character("Ann", {item(Sallet, ItemContainer::Equipped, 1, 0),
                                                                     ring(ItemContainer::Inventory, 1, 3)})));
    ASSERT_NE(ann, nullptr);
    openFind();
    addFolder("saves");
    type(QStringLiteral("ring"));

    // Cy is not open: his file opens, and his editor shows the ring.
    activate(rowWhere(FindResultsModel::CharacterColumn, QStringLiteral("Cy")));
    // Activating the row opened Cy's file, so his window is found by matching each session's file
    // name against the path that was written.
    TMDIChild* cyWindow = nullptr;
    for (ui::CharacterSession* session : form.workspace().sessions())
        if (session->fileName() == cy)
            cyWindow = form.workspace().characterWindow(session);
    ASSERT_NE(cyWindow, nullptr);
    TItemEditForm* cyEditor = form.workspace().itemEditor(cyWindow->session());
    ASSERT_NE(cyEditor, nullptr);
    // The current sub-window is Cy's item editor, not his character window.
    EXPECT_EQ(form.mdiArea()->currentSubWindow(), cyEditor);
    EXPECT_EQ(cyEditor->SelectedContainer(), ItemContainer::Stash);
    EXPECT_EQ(cyEditor->SelectedColumn(), 2);
    EXPECT_EQ(cyEditor->SelectedRow(), 0);
    ASSERT_NE(cyEditor->SelectedItem(), nullptr);
    EXPECT_EQ(cyEditor->SelectedItem()->GetBaseType(), Ring);
    // Its grid's cursor is on it, so no other cell looks selected and the
    // arrow keys start from the ring.
    auto* stash = control<ui::CellGrid>(cyEditor, "StashGrid");
    EXPECT_EQ(std::pair(stash->currentColumn(), stash->currentRow()), std::pair(2, 0));
    EXPECT_EQ(QApplication::focusWidget(), stash);

    // Cy's ring is listed once, now from his window.
    settle();
    // Cy is now open, and settle lets the find window take his items from that window; his ring is
    // still listed only once.
    EXPECT_EQ(column(FindResultsModel::CharacterColumn), QStringList({"Ann", "Cy"}));
    activate(rowWhere(FindResultsModel::CharacterColumn, QStringLiteral("Ann")));
    TItemEditForm* annEditor = form.workspace().itemEditor(ann->session());
    ASSERT_NE(annEditor, nullptr);
    EXPECT_EQ(annEditor->SelectedContainer(), ItemContainer::Inventory);
    EXPECT_EQ(annEditor->SelectedColumn(), 3);
    EXPECT_EQ(annEditor->SelectedRow(), 1);
    auto* inventory = control<ui::CellGrid>(annEditor, "InventoryGrid");
    EXPECT_EQ(std::pair(inventory->currentColumn(), inventory->currentRow()), std::pair(3, 1));
    EXPECT_EQ(QApplication::focusWidget(), inventory);

    // An equipped item is selected in its slot.
    type(QStringLiteral("sallet"));
    // Only Ann's sallet matches, so it is row 0.
    activate(0);
    EXPECT_EQ(annEditor->SelectedContainer(), ItemContainer::Equipped);
    EXPECT_EQ(annEditor->SelectedRow(), 1);
    ASSERT_NE(annEditor->SelectedItem(), nullptr);
    EXPECT_EQ(annEditor->SelectedItem()->GetBaseType(), Sallet);
    // An equipped item has no grid cell: the editor reports its slot through SelectedRow, here 1,
    // and the focus goes to the figure widget named EquippedGroupBox.
    EXPECT_EQ(QApplication::focusWidget(), annEditor->findChild<QWidget*>(QStringLiteral("EquippedGroupBox")));
}

// While the window is open, the editors mark the cells of what matches.
TEST_F(FindItemsTest, EditorsMarkTheMatchingItemsWhileTheWindowIsOpen)
{
    TMDIChild* ann = openFile(writeSave("ann.vks", character("Ann", {ring(ItemContainer::Inventory, 1, 3),
                                                                     item(Dagger, ItemContainer::Inventory, 0, 0)})));
    ASSERT_NE(ann, nullptr);
    TItemEditForm* editor = openItemEditor(ann);
    ASSERT_NE(editor, nullptr);
    ui::CellGrid* grid = control<ui::CellGrid>(editor, "InventoryGrid");
    // Counts the pure magenta pixels in a grab of the inventory grid; this is the colour the test
    // looks for as the mark.
    const auto marked = [&] {
        const QImage shown = grid->grab().toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixelColor(x, y) == QColor(255, 0, 255);
        return count;
    };
    const ui::ItemEditModel& items = *editor->items();
    const VarkanItem& annRing = ann->session()->document().Item(0);
    const VarkanItem& dagger = ann->session()->document().Item(1);
    // The count is zero before the find window opens, so no other part of the grid is drawn in
    // that colour.
    EXPECT_EQ(marked(), 0);

    openFind();
    type(QStringLiteral("ring"));
    EXPECT_TRUE(items.isFindMarked(annRing));
    EXPECT_FALSE(items.isFindMarked(dagger));
    const int ringMarks = marked();
    EXPECT_GT(ringMarks, 0);
    type(QStringLiteral("0x27"));
    EXPECT_FALSE(items.isFindMarked(annRing));
    EXPECT_TRUE(items.isFindMarked(dagger));
    EXPECT_GT(marked(), ringMarks); // two cells, not one

    // Closing the find window clears the marks, both in the model and in the drawn grid.
    find->close();
    settle();
    EXPECT_FALSE(items.isFindMarked(dagger));
    EXPECT_EQ(marked(), 0);
}

TEST_F(FindItemsTest, AVaultHitShowsTheVaultWithTheItemSelected)
{
    // Works on the vault session directly, without opening its window. A page already exists, so
    // the added Rings page has index 1 and is listed as vault page 2.
    ui::VaultSession* vault = form.workspace().vault()->session();
    ASSERT_TRUE(vault->addPage(QStringLiteral("Rings")));
    VarkanItem kept = ring(ItemContainer::None, 0, 0);
    kept.SetMagic(true);
    ASSERT_TRUE(vault->put(VaultPlace{1, 3, 4}, withoutPlace(kept.Raw()), QStringLiteral("Put")));
    ASSERT_NE(openFile(writeSave("ann.vks", character("Ann", {ring(ItemContainer::Inventory, 0, 0)}))), nullptr);

    openFind();
    type(QStringLiteral("ring"));
    EXPECT_EQ(column(FindResultsModel::PlaceColumn), QStringList({"inventory 0,0", "vault page 2 (Rings) 3,4"}));
    EXPECT_EQ(column(FindResultsModel::FlagsColumn)[1], QStringLiteral("magic"));
    // The grids' containers hold no vault item.
    choose(control<QComboBox>(find, "FindContainer"), 2); // inventory
    EXPECT_EQ(column(FindResultsModel::PlaceColumn), QStringList({"inventory 0,0"}));
    choose(control<QComboBox>(find, "FindContainer"), 0);

    // Row 1 is the vault ring. Activating it makes the vault window current, with that place
    // selected.
    activate(1);
    ui::VaultForm* window = form.workspace().vault()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(form.mdiArea()->currentSubWindow(), window);
    EXPECT_EQ(window->selectedPlace(), (VaultPlace{1, 3, 4}));
    ASSERT_TRUE(window->selectedItem().has_value());

    // An item put in the vault while the window is open is found at once.
    ASSERT_TRUE(vault->putAnywhere(withoutPlace(ring(ItemContainer::None, 0, 0, 7).Raw()), QStringLiteral("Put")));
    // putAnywhere placed the new ring at page 1, 0,0, and it appears among the results without a
    // new search being started.
    settle();
    EXPECT_EQ(column(FindResultsModel::PlaceColumn),
              QStringList({"inventory 0,0", "vault page 1 (Page 1) 0,0", "vault page 2 (Rings) 3,4"}));
}

// Items no grid shows: each is removed or moved as one step of its
// character's history.
TEST_F(FindItemsTest, AnItemOutsideTheGridsIsRemovedOrMovedAsOneStep)
{
    // Column 12 lies past the right edge of the grids, which for the inventory ends at column 9,
    // so the first two rings are outside any grid and the third sits at inventory 0,0.
    TMDIChild* ann = openFile(writeSave("ann.vks", character("Ann", {ring(ItemContainer::Stash, 1, 12, 1),
                                                                     ring(ItemContainer::Inventory, 0, 12, 2),
                                                                     ring(ItemContainer::Inventory, 0, 0, 3)})));
    ASSERT_NE(ann, nullptr);
    ui::CharacterSession* session = ann->session();
    openFind();
    choose(control<QComboBox>(find, "FindContainer"), 6); // outside any grid
    EXPECT_EQ(column(FindResultsModel::PlaceColumn),
              QStringList({"outside the grids: stash column 12", "outside the grids: inventory column 12"}));
    QPushButton* remove = control<QPushButton>(find, "FindRemoveButton");
    QPushButton* move = control<QPushButton>(find, "FindMoveButton");
    // Both actions are off while no row is selected.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(move->isEnabled());

    select(0);
    EXPECT_TRUE(move->isEnabled());
    const int steps = session->history()->count();
    move->click();
    settle();
    // The move adds exactly one history step, and the ring leaves the list of items outside the
    // grids.
    EXPECT_EQ(session->history()->count(), steps + 1);
    EXPECT_EQ(column(FindResultsModel::PlaceColumn), QStringList({"outside the grids: inventory column 12"}));
    // The first free place: the inventory's 0,0 is taken.
    EXPECT_EQ(itemPlace(session->document().Item(0)).text, "inventory 1,0");

    // The remaining row is the inventory ring of quantity 2, at list index 1. Removing it leaves
    // two items, and the ring of quantity 3 moves from index 2 to index 1.
    select(0);
    remove->click();
    settle();
    EXPECT_EQ(session->history()->count(), steps + 2);
    EXPECT_EQ(hitCount(), QStringLiteral("0 items found"));
    // The item list and the stored item count both drop to two.
    ASSERT_EQ(session->document().itemListCount(), 2u);
    EXPECT_EQ(session->document().GetItemCount(), 2);
    EXPECT_EQ(session->document().Item(1).GetQuantity(), 3u);

    // Undo reverts only the last step, the removal; the moved ring stays at inventory 1,0, so one
    // row is outside the grids again.
    session->undo();
    settle();
    EXPECT_EQ(session->document().itemListCount(), 3u);
    EXPECT_EQ(column(FindResultsModel::PlaceColumn), QStringList({"outside the grids: inventory column 12"}));
    // An item in a grid is reached by its editor, not by these.
    choose(control<QComboBox>(find, "FindContainer"), 0);
    // With the grid ring at inventory 0,0 selected, Remove stays off.
    select(rowWhere(FindResultsModel::PlaceColumn, QStringLiteral("inventory 0,0")));
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(FindItemsTest, CancelStopsTheFolderSearchAndKeepsWhatWasRead)
{
    const CharacterDocument mule = character("Mule", {ring(ItemContainer::Inventory, 0, 0)});
    const auto bytes = CharacterCodec::encode(mule);
    std::filesystem::create_directories(dir.file("many"));
    // Three thousand readable saves, so the search is expected to be still running when Cancel is
    // clicked straight after the folder is added; the EXPECT on Cancel's state checks this.
    constexpr int Files = 3000;
    for (int i = 0; i < Files; ++i)
        writeBytes(dir.file("many/mule" + std::to_string(i) + ".vks"), bytes);

    openFind();
    dialogs.answers.push_back(QString::fromStdString(dir.file("many")));
    control<QPushButton>(find, "FindAddFolderButton")->click();
    QPushButton* cancel = control<QPushButton>(find, "FindCancelButton");
    EXPECT_TRUE(cancel->isEnabled());
    cancel->click();
    waitForSearch();
    EXPECT_FALSE(cancel->isEnabled());
    const QString progress = control<QLabel>(find, "FindProgress")->text();
    EXPECT_TRUE(progress.startsWith(QStringLiteral("Cancelled"))) << progress.toStdString();
    // Each mule holds one ring, so fewer hits than files means the search stopped early; the
    // results read before the cancel stay listed, and the count label matches them.
    const int found = find->results().rowCount();
    EXPECT_LT(found, Files);
    EXPECT_EQ(hitCount(), QStringLiteral("%1 items found").arg(found));
}
