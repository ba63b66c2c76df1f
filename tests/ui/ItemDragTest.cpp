// Items dragged by hand: within a character, between two characters,
// to and from the vault, item files dropped in and dragged out. A real drag
// cannot run offscreen, so each drag is begun as the grid begins one and
// its drag and drop events are sent as the platform would send them.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "ItemFile.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "items/ItemDrag.h"
#include "items/TItemEditForm.h"
#include "items/VaultForm.h"
#include "kit/CellGrid.h"
#include "kit/Dialogs.h"
#include "kit/SlotShape.h"
#include "main/VaultDesk.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::CharacterSession;
using quillet::ui::ItemDrag;
using quillet::ui::SlotShape;
using quillet::ui::TItemEditForm;
using quillet::ui::TMDIChild;

namespace {

// Item drags are exercised here by asking a view's ItemDrag for the mime data a press would carry,
// then sending that data to a grid cell or equipment slot through over() and drop(). Results are
// compared as sorted "type@where row,column" strings: holding() reads them from a document, at()
// builds the expected ones, and with() derives expected lists from FirstBefore and SecondBefore.
// DragTable runs every DragCase against the same two characters and checks the drop action,
// refusal message, question, holdings, undo step counts and cells, then undoes each character back
// to its starting bytes. The remaining tests cover undo across two characters, dropped item files,
// the exported bytes a drag carries, foreign drag data and the vault. beginDrag or beginVaultDrag
// must come before over() or drop(), and ItemDrag::finishDrag() ends the drag afterwards.
constexpr unsigned Ring = 0x119; // 1 x 1

// Maps a container to the object name of its CellGrid. Equipped and any other container give
// nullptr, so callers deal with Equipped first; holding() writes "slot" in its place.
const char* gridName(ItemContainer container)
{
    switch (container) {
    case ItemContainer::Stash: return "StashGrid";
    case ItemContainer::Inventory: return "InventoryGrid";
    case ItemContainer::Cube: return "CubeGrid";
    case ItemContainer::Belt: return "BeltGrid";
    default: return nullptr;
    }
}

// "type@where row,column" for each item, sorted: what a character holds.
std::vector<std::string> holding(const CharacterDocument& doc)
{
    // Equipped items are written with column 0 and their slot number as the row, so a sallet on
    // the head reads "<type>@slot 1,0". Sorting makes the comparison independent of item order in
    // the list.
    std::vector<std::string> found;
    for (std::size_t i = 0; i < doc.itemListCount(); ++i) {
        ItemContainer c = ItemContainer::None;
        int row = 0;
        int column = 0;
        doc.Item(i).GetPosition(c, row, column);
        const char* where = c == ItemContainer::Equipped ? "slot" : gridName(c);
        found.push_back(std::to_string(doc.Item(i).GetBaseType()) + "@" + where + " " + std::to_string(row) + ","
                        + std::to_string(c == ItemContainer::Equipped ? 0 : column));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Takes row before column, while cell() and Place2 take column before row. An axe at column 5, row
// 0 is at(Axe, "InventoryGrid", 0, 5).
std::string at(unsigned type, const char* where, int row, int column)
{
    return std::to_string(type) + "@" + where + " " + std::to_string(row) + "," + std::to_string(column);
}

class ItemDragTest : public OwnHomeWindowTest {
protected:
    // Ends any drag a test left open before the window is torn down, since a failed ASSERT can
    // return between beginDrag and drop.
    void TearDown() override
    {
        ItemDrag::finishDrag();
        OwnHomeWindowTest::TearDown();
    }

    // Builds and saves a character from the given items and opens its item editor.
    TItemEditForm* openCharacter(const std::vector<VarkanItem>& items, const std::string& name)
    {
        CharacterDocument doc;
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        // The count field is set to match the appended list; DragTable later checks that
        // GetItemCount and itemListCount still agree after each drag.
        doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
        TMDIChild* window = openSave(doc, name);
        // The file each character was saved to is recorded after openSave, and the vault test
        // decodes paths.back() to see what the saved file still holds.
        paths.push_back(path);
        return openItemEditor(window);
    }

    // The drag helper is found as a child of the editor or vault view; beginDrag and
    // beginVaultDrag are called on it.
    static ItemDrag* dragOf(QWidget* view) { return view->findChild<ItemDrag*>(); }

    // A target: a grid cell, or a slot when `grid` is nullptr.
    struct Target {
        QWidget* widget;
        QPoint point;
    };
    // For Equipped, row is the slot number and column is ignored. The point is the centre of the
    // slot shape or of the grid cell at (column, row), so the drop lands inside that one cell.
    static Target cell(QWidget* view, ItemContainer container, int column, int row)
    {
        if (container == ItemContainer::Equipped) {
            auto* shape = view->findChild<SlotShape*>(slotName(row));
            return {shape, shape->rect().center()};
        }
        auto* grid = view->findChild<CellGrid*>(QLatin1String(gridName(container)));
        return {grid, grid->cellRect(column, row).center()};
    }
    static QString slotName(int slot)
    {
        // Indexed by slot number from 1 to 10. Slots 6 and 7 are the two ring slots, and slot 4 is
        // the weapon slot used by AnotherCharactersSlot.
        static const char* names[] = {"", "HeadShape", "AmuletShape", "ChestShape", "WeaponShape", "ShieldShape",
                                      "RingShape1", "RingShape2", "BeltShape", "FeetShape", "HandShape"};
        return QLatin1String(names[slot]);
    }

    // Enters and moves over the target as a drag does; the action the
    // target would take there.
    static Qt::DropAction over(const Target& t, const QMimeData& data, bool ctrl)
    {
        // Both move and copy are offered, as a platform drag offers them; only the modifier tells
        // the target which one to choose.
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        QDragEnterEvent enter(t.point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(t.widget, &enter);
        // A refused enter is followed by no move event, which mirrors a real drag and leaves any
        // refusal message in the status bar.
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(t.point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(t.widget, &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    // Enters, drops there, and lets what the drop asked for happen; whether
    // the target took the drop.
    static bool drop(const Target& t, const QMimeData& data, bool ctrl)
    {
        // Enter and move come first, so the target has the drag state a real drag would have built
        // up before the drop.
        over(t, data, ctrl);
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        QDropEvent dropped(t.point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(t.widget, &dropped);
        // The drag is ended before pending events run, so whatever the drop queued happens with no
        // drag left open. The return value is whether the drop was accepted, not whether anything
        // changed: a cancelled Replace question still returns true.
        ItemDrag::finishDrag();
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
    static void undoAll(CharacterSession* session)
    {
        // Undoes every step so the session's bytes can be compared with those captured before the
        // drag.
        while (session->history()->canUndo())
            session->undo();
    }

    std::string vaultPath() const { return dir.file("data/quillet/vault.json"); }
    ui::VaultForm* openVault()
    {
        // Opens the vault through its menu action, as a user would, and returns the vault's
        // window.
        control<QAction>(&form, "FileVaultItem")->trigger();
        return form.workspace().vault()->window();
    }

    std::vector<std::string> paths;
};

struct Place2 {
    // Indexes the editors array in DragTable: 0 is first.vks and 1 is second.vks.
    int editor; // 0 or 1
    ItemContainer container;
    int column;
    int row; // the slot for Equipped
};

struct DragCase {
    const char* name;
    Place2 from; // the cell pressed
    Place2 to;   // the cell the cursor is over at the drop
    bool ctrl;
    // The answer is queued before the drag, so it is there when the drop asks "Replace item".
    const char* answer; // to "Replace item", if asked
    const char* refusal; // in the status line, or nullptr
    bool asked;
    std::vector<std::string> first;  // what each character holds afterwards
    std::vector<std::string> second;
    // Expected undo history counts after the drop. A move between characters adds one step to
    // each, a copy adds a step only to the receiver, and a refusal or Cancel adds none.
    int firstSteps;
    int secondSteps;
};

std::vector<std::string> with(std::vector<std::string> items, const std::vector<std::string>& gone,
                              const std::vector<std::string>& added)
{
    // Each entry of gone must be present in items. The result is re-sorted so it compares directly
    // with holding().
    for (const std::string& g : gone)
        items.erase(std::find(items.begin(), items.end(), g));
    items.insert(items.end(), added.begin(), added.end());
    std::sort(items.begin(), items.end());
    return items;
}

// The first character: an axe (3 x 2) grabbed anywhere, a ring, a sallet on
// the head and a gemmed dagger in the stash; the second: a dagger.
const std::vector<std::string> FirstBefore = with({at(Axe, "InventoryGrid", 0, 0), at(Ring, "InventoryGrid", 0, 3),
                                                    at(Dagger, "StashGrid", 0, 0), at(Sallet, "slot", 1, 0)},
                                                   {}, {});
const std::vector<std::string> SecondBefore = {at(Dagger, "InventoryGrid", 0, 0)};

class DragTable : public ItemDragTest, public ::testing::WithParamInterface<DragCase> {};

// Each case runs its drag once, then checks the result and undoes each character on its own.
TEST_P(DragTable, MovesCopiesOrRefusesWithOneStepInEachCharacterTouched)
{
    const DragCase& c = GetParam();
    TItemEditForm* editors[] = {
        openCharacter({item(Axe, ItemContainer::Inventory, 0, 0), item(Ring, ItemContainer::Inventory, 0, 3),
                       item(Sallet, ItemContainer::Equipped, 1, 0), item(Dagger, ItemContainer::Stash, 0, 0, 1)},
                      "first.vks"),
        openCharacter({item(Dagger, ItemContainer::Inventory, 0, 0)}, "second.vks")};
    CharacterSession* sessions[] = {editors[0]->session(), editors[1]->session()};
    // These bytes are captured before the drag so the final loop can check that undo restores them
    // exactly.
    const std::vector<std::uint8_t> before[] = {sessions[0]->currentBytes(), sessions[1]->currentBytes()};
    ASSERT_EQ(holding(sessions[0]->document()), FirstBefore);

    std::unique_ptr<QMimeData> data(
        dragOf(editors[c.from.editor])->beginDrag(c.from.container, c.from.column, c.from.row));
    ASSERT_NE(data, nullptr);
    if (c.answer != nullptr)
        dialogs.choices.push_back(QLatin1String(c.answer));
    const Target target = cell(editors[c.to.editor], c.to.container, c.to.column, c.to.row);
    const Qt::DropAction action = over(target, *data, c.ctrl);
    if (c.refusal != nullptr) {
        EXPECT_EQ(action, Qt::IgnoreAction);
        EXPECT_EQ(form.statusBar()->currentMessage(), QLatin1String(c.refusal));
    } else {
        // With no refusal, Ctrl must give a copy and a plain drag a move.
        EXPECT_EQ(action, c.ctrl ? Qt::CopyAction : Qt::MoveAction);
    }
    if (auto* grid = qobject_cast<CellGrid*>(target.widget)) {
        // The drop mark must show whether the item fits, and it must agree with whether the case
        // is refused.
        EXPECT_EQ(grid->dropMarkFits(), c.refusal == nullptr);
    }
    EXPECT_EQ(drop(target, *data, c.ctrl), c.refusal == nullptr);
    if (auto* grid = qobject_cast<CellGrid*>(target.widget)) {
        EXPECT_TRUE(grid->dropMark().isNull()) << "the mark goes with the drag";
    }

    // A question is counted only when a drop lands on another item; cases that are refused before
    // dropping never ask one.
    EXPECT_EQ(dialogs.questions.size(), c.asked ? 1u : 0u);
    // No single key destroys an item: Enter is Cancel.
    if (c.asked) {
        EXPECT_EQ(dialogs.defaults.back(), "Cancel");
        EXPECT_EQ(dialogs.offered.back(), (QStringList{"Swap", "Replace", "Cancel"}));
    }
    EXPECT_EQ(holding(sessions[0]->document()), c.first);
    EXPECT_EQ(holding(sessions[1]->document()), c.second);
    EXPECT_EQ(sessions[0]->history()->count(), c.firstSteps);
    EXPECT_EQ(sessions[1]->history()->count(), c.secondSteps);
    // What the cells show is what the list says.
    for (TItemEditForm* editor : editors) {
        const CharacterSession* s = editor->session();
        for (std::size_t i = 0; i < s->document().itemListCount(); ++i) {
            const Footprint f = footprintOf(s->document().Item(i));
            EXPECT_EQ(editor->Cells().At(f.container, f.column, f.row), &s->document().Item(i));
        }
    }
    EXPECT_EQ(sessions[0]->document().GetItemCount(), sessions[0]->document().itemListCount());
    EXPECT_EQ(sessions[1]->document().GetItemCount(), sessions[1]->document().itemListCount());

    // Each character's own undo puts back its bytes exactly.
    for (int i : {0, 1}) {
        undoAll(sessions[i]);
        EXPECT_EQ(sessions[i]->currentBytes(), before[i]) << i;
    }
}

const ItemContainer Inv = ItemContainer::Inventory;
const ItemContainer Slot = ItemContainer::Equipped;

// In MoveByTheCellGrabbed the axe is pressed at column 1, row 1, one cell right of and below its
// top-left at column 0, row 0. Dropped at column 6, row 1, its top-left lands at column 5, row 0.
// MoveOverItsOwnCells overlaps only the axe's old cells and is allowed. AnotherItemInTheWay puts
// the two-column axe over the ring at column 3, row 0. OntoAnItem drops the ring on the axe's cell
// at column 1, row 2. Swap then puts the axe where the ring was.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTable,
    ::testing::Values(
        DragCase{"MoveByTheCellGrabbed", {0, Inv, 1, 1}, {0, Inv, 6, 1}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Axe, "InventoryGrid", 0, 0)}, {at(Axe, "InventoryGrid", 0, 5)}), SecondBefore, 1, 0},
        DragCase{"MoveOverItsOwnCells", {0, Inv, 0, 0}, {0, Inv, 1, 1}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Axe, "InventoryGrid", 0, 0)}, {at(Axe, "InventoryGrid", 1, 1)}), SecondBefore, 1, 0},
        DragCase{"CtrlCopies", {0, Inv, 3, 0}, {0, Inv, 7, 3}, true, nullptr, nullptr, false,
                 with(FirstBefore, {}, {at(Ring, "InventoryGrid", 3, 7)}), SecondBefore, 1, 0},
        DragCase{"TooFarDown", {0, Inv, 0, 0}, {0, Inv, 5, 2}, false, nullptr,
                 "Item would extend too far down from that space", false, FirstBefore, SecondBefore, 0, 0},
        DragCase{"OutTheRightSide", {0, Inv, 0, 2}, {0, Inv, 9, 3}, false, nullptr,
                 "Item would be out the right side of inventory", false, FirstBefore, SecondBefore, 0, 0},
        DragCase{"BeltTakesOneCell", {0, Inv, 0, 0}, {0, ItemContainer::Belt, 0, 0}, false, nullptr,
                 "Only items that are 1x1 can be loaded into the belt", false, FirstBefore, SecondBefore, 0, 0},
        DragCase{"AnotherItemInTheWay", {0, Inv, 0, 0}, {0, Inv, 2, 0}, false, nullptr,
                 "The space that item would take is already occupied (by an item besides the selected one)", false, FirstBefore, SecondBefore, 0, 0},
        DragCase{"RingToTheBelt", {0, Inv, 3, 0}, {0, ItemContainer::Belt, 1, 0}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3)}, {at(Ring, "BeltGrid", 0, 1)}), SecondBefore, 1, 0},
        DragCase{"OntoAnItemReplacesIt", {0, Inv, 3, 0}, {0, Inv, 1, 2}, false, "Replace", nullptr, true,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3), at(Axe, "InventoryGrid", 0, 0)},
                      {at(Ring, "InventoryGrid", 2, 1)}),
                 SecondBefore, 1, 0},
        DragCase{"OntoAnItemSwaps", {0, Inv, 3, 0}, {0, Inv, 1, 2}, false, "Swap", nullptr, true,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3), at(Axe, "InventoryGrid", 0, 0)},
                      {at(Ring, "InventoryGrid", 2, 1), at(Axe, "InventoryGrid", 0, 3)}),
                 SecondBefore, 1, 0},
        DragCase{"OntoAnItemCancelled", {0, Inv, 3, 0}, {0, Inv, 1, 2}, false, "Cancel", nullptr, true, FirstBefore,
                 SecondBefore, 0, 0},
        DragCase{"SlotToGrid", {0, Slot, 0, 1}, {0, Inv, 6, 2}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Sallet, "slot", 1, 0)}, {at(Sallet, "InventoryGrid", 2, 6)}), SecondBefore, 1, 0},
        DragCase{"GridToSlot", {0, Inv, 3, 0}, {0, Slot, 0, 6}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3)}, {at(Ring, "slot", 6, 0)}), SecondBefore, 1, 0},
        DragCase{"GemmedStays", {0, ItemContainer::Stash, 0, 1}, {0, Inv, 8, 0}, false, nullptr,
                 "The selected item is gemmed.  Gemmed items cannot currently be moved/removed.", false, FirstBefore, SecondBefore, 0, 0},
        DragCase{"MoveToAnotherCharacter", {0, Inv, 3, 0}, {1, Inv, 5, 1}, false, nullptr, nullptr, false,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3)}, {}),
                 with(SecondBefore, {}, {at(Ring, "InventoryGrid", 1, 5)}), 1, 1},
        DragCase{"CopyToAnotherCharacter", {0, Inv, 3, 0}, {1, Inv, 5, 1}, true, nullptr, nullptr, false, FirstBefore,
                 with(SecondBefore, {}, {at(Ring, "InventoryGrid", 1, 5)}), 0, 1},
        DragCase{"AnotherCharactersSlot", {1, Inv, 0, 1}, {0, Slot, 0, 4}, false, nullptr, nullptr, false,
                 with(FirstBefore, {}, {at(Dagger, "slot", 4, 0)}), {}, 1, 1},
        DragCase{"ReplacingInAnotherCharacter", {1, Inv, 0, 0}, {0, Inv, 3, 0}, false, "Replace", nullptr, true,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3)}, {at(Dagger, "InventoryGrid", 0, 3)}), {}, 1, 1},
        DragCase{"SwappingWithAnotherCharacter", {1, Inv, 0, 0}, {0, Inv, 3, 0}, false, "Swap", nullptr, true,
                 with(FirstBefore, {at(Ring, "InventoryGrid", 0, 3)}, {at(Dagger, "InventoryGrid", 0, 3)}),
                 {at(Ring, "InventoryGrid", 0, 0)}, 1, 1},
        DragCase{"TooBigForAnotherCharactersBelt", {1, Inv, 0, 0}, {0, ItemContainer::Belt, 2, 2}, true, nullptr,
                 "Only items that are 1x1 can be loaded into the belt", false, FirstBefore, SecondBefore, 0, 0}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(ItemDragTest, AMoveBetweenTwoCharactersIsUndoneInEachOnItsOwn)
{
    TItemEditForm* first = openCharacter({item(Ring, ItemContainer::Inventory, 0, 3)}, "first.vks");
    TItemEditForm* second = openCharacter({}, "second.vks");
    CharacterSession* a = first->session();
    CharacterSession* b = second->session();
    const auto aBefore = a->currentBytes();
    const auto bBefore = b->currentBytes();

    std::unique_ptr<QMimeData> data(dragOf(first)->beginDrag(Inv, 3, 0));
    // The ring goes from the first character's inventory to the second's stash at column 2, row 1,
    // which holding() writes as "StashGrid 1,2".
    ASSERT_TRUE(drop(cell(second, ItemContainer::Stash, 2, 1), *data, false));
    const auto aAfter = a->currentBytes();
    const auto bAfter = b->currentBytes();
    EXPECT_EQ(holding(a->document()), std::vector<std::string>{});
    EXPECT_EQ(holding(b->document()), std::vector<std::string>{at(Ring, "StashGrid", 1, 2)});

    // The second's undo leaves the first without it: one step each, not a
    // step that spans both.
    b->undo();
    EXPECT_EQ(b->currentBytes(), bBefore);
    EXPECT_EQ(a->currentBytes(), aAfter);
    a->undo();
    EXPECT_EQ(a->currentBytes(), aBefore);
    // Redo is checked in either order, and both characters stay modified afterwards.
    b->redo();
    a->redo();
    EXPECT_EQ(a->currentBytes(), aAfter);
    EXPECT_EQ(b->currentBytes(), bAfter);
    EXPECT_TRUE(a->isModified());
    EXPECT_TRUE(b->isModified());
}

TEST_F(ItemDragTest, ItemFilesDroppedOnACellLoadAsLoadDoesAndOthersAreLeftToTheWindow)
{
    TItemEditForm* editor = openCharacter({item(Ring, ItemContainer::Inventory, 0, 0)}, "first.vks");
    VarkanItem axe = item(Axe, ItemContainer::Stash, 3, 3, 2);
    // After loading, the editor's item table must decide the size, and the loaded axe is checked
    // to be three rows tall.
    axe.SetRows(7); // wrong on purpose: the editor's table counts
    axe.SetColumns(7);
    ASSERT_EQ(writeItemFile(dir.file("axe.ite"), axe), ItemFileWrite::Written);
    // Ten bytes is below the minimum length that the refusal message reports.
    writeBytes(dir.file("short.item"), std::vector<std::uint8_t>(10, 1));
    auto files = [&](std::initializer_list<const char*> names) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const char* n : names)
            urls << QUrl::fromLocalFile(QString::fromStdString(dir.file(n)));
        data->setUrls(urls);
        return data;
    };

    const Target inventory = cell(editor, Inv, 4, 1);
    QMimeData text;
    text.setText("a ring");
    // Plain text, two files at once, a too-short file and a cell with no room are each refused at
    // the hover, before any drop. At column 9 there is no room for the two-column axe.
    EXPECT_EQ(over(inventory, text, false), Qt::IgnoreAction);
    EXPECT_EQ(over(inventory, *files({"axe.ite", "axe.ite"}), false), Qt::IgnoreAction);
    EXPECT_EQ(form.statusBar()->currentMessage(), "Drop one item file at a time on a cell");
    EXPECT_EQ(over(inventory, *files({"short.item"}), false), Qt::IgnoreAction);
    EXPECT_EQ(form.statusBar()->currentMessage(), "short.item is 10 bytes; an item file is at least 27.");
    EXPECT_EQ(over(cell(editor, Inv, 9, 0), *files({"axe.ite"}), false), Qt::IgnoreAction);

    // A file manager's drop is always a copy, so it never takes the file away.
    EXPECT_EQ(over(inventory, *files({"axe.ite"}), false), Qt::CopyAction);
    // The mark covers the axe's footprint from the hovered cell: 2 columns wide and 3 rows tall at
    // column 4, row 1.
    EXPECT_EQ(control<CellGrid>(editor, "InventoryGrid")->dropMark(), QRect(4, 1, 2, 3));
    EXPECT_TRUE(drop(inventory, *files({"axe.ite"}), false));
    CharacterSession* session = editor->session();
    EXPECT_EQ(holding(session->document()),
              (std::vector<std::string>{at(Axe, "InventoryGrid", 1, 4), at(Ring, "InventoryGrid", 0, 0)}));
    // A dropped file records the same undo step as Load Item. The loaded item is checked to be
    // three rows tall and to have no gems.
    EXPECT_EQ(session->history()->undoText(), "Load Item");
    EXPECT_EQ(editor->SelectedItem()->Rows(), 3u);
    EXPECT_EQ(editor->SelectedItem()->GetGemCount(), 0u);
    // Because the drop was a copy, the source file must still exist afterwards.
    EXPECT_TRUE(std::filesystem::exists(dir.file("axe.ite")));

    // Onto an item: asked as Load asks.
    dialogs.choices.push_back("Cancel");
    // The second drop lands on the ring at column 0, row 0. The queued Cancel answers the Replace
    // question, so the list still holds two items even though the drop is accepted.
    EXPECT_TRUE(drop(cell(editor, Inv, 0, 0), *files({"axe.ite"}), false));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].caption, "Replace item");
    EXPECT_EQ(session->document().itemListCount(), 2u);
}

TEST_F(ItemDragTest, ADragCarriesTheItemFileThatExportWrites)
{
    VarkanItem ring = item(Ring, ItemContainer::Inventory, 1, 2);
    ring.SetDescription("for the drag");
    TItemEditForm* editor = openCharacter({ring}, "first.vks");
    std::unique_ptr<QMimeData> data(dragOf(editor)->beginDrag(Inv, 2, 1));
    ASSERT_NE(data, nullptr);
    // Pressing a cell that holds no item returns no mime data.
    EXPECT_EQ(dragOf(editor)->beginDrag(Inv, 0, 0), nullptr) << "an empty cell starts no drag";
    ASSERT_EQ(data->urls().size(), 1);
    const QString dragged = data->urls().front().toLocalFile();
    EXPECT_TRUE(dragged.endsWith(".ite"));
    EXPECT_TRUE(dragged.startsWith(ui::dragFolder()));
    // The folder for drag files must not be readable by group or others.
    EXPECT_EQ(QFileInfo(ui::dragFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // The same bytes as the item's own Export, and as the drag's own type.
    control<CellGrid>(editor, "InventoryGrid")->setFocus();
    // Clicking the ring's cell selects it, so the Save button exports that ring to the path queued
    // for the file dialog.
    QTest::mouseClick(control<CellGrid>(editor, "InventoryGrid"), Qt::LeftButton, {},
                      control<CellGrid>(editor, "InventoryGrid")->cellRect(2, 1).center());
    dialogs.answers.push_back(QString::fromStdString(dir.file("exported.ite")));
    control<QPushButton>(editor, "SaveButton")->click();
    const auto exported = readBytes(dir.file("exported.ite"));
    // Both the file named by the drag's URL and the data under the item mime type must match
    // Export's bytes exactly.
    EXPECT_EQ(readBytes(ui::localPath(dragged)), exported);
    const QByteArray own = data->data(ui::ItemMimeType);
    EXPECT_EQ(std::vector<std::uint8_t>(own.begin(), own.end()), exported);
}

TEST_F(ItemDragTest, ADragFromAnotherRunCopiesTheBytesItCarries)
{
    TItemEditForm* editor = openCharacter({}, "first.vks");
    // The data holds only item bytes under the item mime type, with no URL and no drag begun in
    // this run. The editor must treat it as a copy.
    QMimeData data;
    const auto bytes = itemFileBytes(item(Ring, ItemContainer::Stash, 0, 0));
    data.setData(ui::ItemMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    const Target target = cell(editor, ItemContainer::Cube, 1, 1);
    EXPECT_EQ(over(target, data, false), Qt::CopyAction);
    EXPECT_TRUE(drop(target, data, false));
    EXPECT_EQ(holding(editor->session()->document()), std::vector<std::string>{at(Ring, "CubeGrid", 1, 1)});
}

TEST_F(ItemDragTest, ToAndFromTheVaultTheItemIsInAFileAtEveryMoment)
{
    VarkanItem seven = item(Ring, ItemContainer::Inventory, 0, 0);
    // A quantity of 7 checks that the item's record arrives in the vault unchanged and stays there
    // when taken.
    seven.SetQuantity(7);
    TItemEditForm* editor = openCharacter({seven}, "first.vks");
    const std::string save = paths.back();
    ui::VaultForm* vault = openVault();
    ui::VaultSession* kept = vault->session();
    // Collects the quantity of every vault item across all pages, in page order.
    auto quantities = [&] {
        std::vector<int> q;
        for (const VaultPage& page : kept->vault().pages())
            for (const VaultItem& v : page.items)
                q.push_back(static_cast<int>(VarkanItem(v.record).GetQuantity()));
        return q;
    };

    // Character to vault: in the vault's file at once, and still in the
    // character's file until that is saved.
    std::unique_ptr<QMimeData> data(dragOf(editor)->beginDrag(Inv, 0, 0));
    const Target page{control<CellGrid>(vault, "VaultGrid"), control<CellGrid>(vault, "VaultGrid")->cellRect(4, 2).center()};
    EXPECT_EQ(over(page, *data, false), Qt::MoveAction);
    EXPECT_TRUE(drop(page, *data, false));
    EXPECT_EQ(quantities(), std::vector<int>{7});
    ASSERT_TRUE(std::filesystem::exists(vaultPath()));
    EXPECT_NE(readBytes(vaultPath()).size(), 0u);
    EXPECT_EQ(editor->session()->document().itemListCount(), 0u);
    EXPECT_EQ(CharacterCodec::decode(readBytes(save)).itemListCount(), 1u);
    EXPECT_EQ(editor->session()->history()->undoText(), "Move Item");

    // Back again: taken, not gone, until the character is saved holding it.
    const auto id = kept->vault().pages()[0].items[0].id;
    data.reset(dragOf(vault)->beginVaultDrag(4, 2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(over(cell(editor, Inv, 5, 3), *data, false), Qt::MoveAction);
    EXPECT_TRUE(drop(cell(editor, Inv, 5, 3), *data, false));
    EXPECT_EQ(holding(editor->session()->document()), std::vector<std::string>{at(Ring, "InventoryGrid", 3, 5)});
    // Moving the item out of the vault marks it taken but leaves its record in the vault, so
    // quantities() still reports 7.
    EXPECT_TRUE(kept->isTaken(id));
    EXPECT_EQ(quantities(), std::vector<int>{7});

    // A taken item cannot move again, only be copied.
    data.reset(dragOf(vault)->beginVaultDrag(4, 2));
    // Only the first 20 characters of the message are compared, because the rest names who took
    // the item.
    EXPECT_EQ(over(cell(editor, Inv, 7, 0), *data, false), Qt::IgnoreAction);
    EXPECT_EQ(form.statusBar()->currentMessage().left(20), "The item is taken by");
    // No drop follows a refused hover, so the drag is ended here by hand.
    ItemDrag::finishDrag();

    // Undone in the character: back in the vault, and still given by the
    // character, whose file holds it until it is saved without it.
    editor->session()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(kept->markText(id).toStdString(), "Given by first.vks");

    // Ctrl from the vault copies and marks nothing more.
    data.reset(dragOf(vault)->beginVaultDrag(4, 2));
    // A Ctrl drag from the vault copies the item and leaves the vault's mark unchanged.
    EXPECT_EQ(over(cell(editor, Inv, 1, 0), *data, true), Qt::CopyAction);
    EXPECT_TRUE(drop(cell(editor, Inv, 1, 0), *data, true));
    EXPECT_EQ(kept->markText(id).toStdString(), "Given by first.vks");
    EXPECT_EQ(editor->session()->history()->undoText(), "Copy Item");

    // Within the vault a drag moves the item to the cell under the one grabbed.
    data.reset(dragOf(vault)->beginVaultDrag(4, 2));
    // The item is pressed at column 4, row 2 and dropped on cell 0, 0, so it ends at column 0, row
    // 0. It is still the page's only item, showing the move does not copy it.
    EXPECT_TRUE(drop(Target{page.widget, control<CellGrid>(vault, "VaultGrid")->cellRect(0, 0).center()}, *data, false));
    ASSERT_EQ(kept->vault().pages()[0].items.size(), 1u);
    EXPECT_EQ(kept->vault().pages()[0].items[0].column, 0);
    EXPECT_EQ(kept->vault().pages()[0].items[0].row, 0);
}

} // namespace
