// The item editor without a mouse: the grids and the figure by keys, an item
// moved by Ctrl and an arrow, and what a screen reader finds and is told.

#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "items/EquippedFigure.h"
#include "items/TItemEditForm.h"
#include "session/ItemEditModel.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"
#include "session/CharacterSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::EquippedFigure;
using quillet::ui::SlotShape;
using quillet::ui::TItemEditForm;
using quillet::ui::TMDIChild;

namespace {

constexpr unsigned Ring = 0x119; // 1 x 1
constexpr unsigned Helm = 0xB1;  // 2 x 2

// Every test starts from the same five items, opened as a save and shown in the item editor; SetUp
// fails the test if either window does not open. item takes the row before the column.
class ItemAccessTest : public WindowTest {
protected:
    // A dagger in the stash; a sallet at inventory 8,0 with an emerald just
    // under it and a ring at 2,0; a helm on the head.
    void SetUp() override
    {
        WindowTest::SetUp();
        CharacterDocument doc;
        doc.appendItem(item(Dagger, ItemContainer::Stash, 0, 0));
        doc.appendItem(item(Sallet, ItemContainer::Inventory, 0, 8));
        doc.appendItem(item(Emerald, ItemContainer::Inventory, 2, 8));
        doc.appendItem(item(Ring, ItemContainer::Inventory, 0, 2));
        doc.appendItem(item(Helm, ItemContainer::Equipped, 1, 0));
        // The stored item count is set by hand to match the five items appended.
        doc.SetItemCount(5);
        character = openSave(doc);
        ASSERT_NE(character, nullptr);
        editor = openItemEditor(character);
        ASSERT_NE(editor, nullptr);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys are sent to the form's window, so they reach whichever widget has the focus, as
        // typing would; processEvents then runs any work the key queued.
        QTest::keyClick(form.windowHandle(), key, modifiers);
        QApplication::processEvents();
    }
    CellGrid* grid(const char* name) { return control<CellGrid>(editor, name); }
    ui::CharacterSession* session() { return character->session(); }
    // The document as it would be saved, compared with the bytes from the start to show whether a
    // key changed anything.
    std::vector<std::uint8_t> bytes() { return CharacterCodec::encode(session()->document()); }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

} // namespace

// Arrows move the current cell and stop at the edges; Ctrl with an arrow
// moves the selected item one cell, as one undo step, unless it would leave
// the grid or cover another item. Each row starts from the file's items.
TEST_F(ItemAccessTest, KeysMoveTheCellAndCtrlArrowsMoveTheItem)
{
    const std::vector<std::uint8_t> original = bytes();
    constexpr ItemContainer N = ItemContainer::None;
    // The sallet covers inventory columns 8 to 9 and rows 0 to 1. Ctrl+Down from it would cover
    // the emerald at 8,2, so nothing changes, while the emerald on its own moves down to 8,3. The
    // dagger is selected from stash 0,1, and Ctrl+Down moves its top to 0,1.
    const struct {
        const char* name;
        const char* grid;
        int column, row; // selected with Space before the key
        Qt::Key key;
        bool ctrl;
        int toColumn, toRow;    // the current cell after the key
        ItemContainer moved;    // None: no byte changes
        int itemColumn, itemRow; // where the moved item is then
    } cases[] = {
        {"leftEdge", "InventoryGrid", 0, 1, Qt::Key_Left, false, 0, 1, N, 0, 0},
        {"topEdge", "InventoryGrid", 4, 0, Qt::Key_Up, false, 4, 0, N, 0, 0},
        {"rightEdge", "InventoryGrid", 9, 3, Qt::Key_Right, false, 9, 3, N, 0, 0},
        {"bottomEdge", "InventoryGrid", 9, 3, Qt::Key_Down, false, 9, 3, N, 0, 0},
        {"right", "InventoryGrid", 4, 1, Qt::Key_Right, false, 5, 1, N, 0, 0},
        {"down", "StashGrid", 5, 2, Qt::Key_Down, false, 5, 3, N, 0, 0},
        {"end", "InventoryGrid", 4, 1, Qt::Key_End, false, 9, 1, N, 0, 0},
        {"home", "CubeGrid", 2, 3, Qt::Key_Home, false, 0, 3, N, 0, 0},
        {"cubeRightEdge", "CubeGrid", 2, 0, Qt::Key_Right, false, 2, 0, N, 0, 0},
        {"beltBottomEdge", "BeltGrid", 3, 3, Qt::Key_Down, false, 3, 3, N, 0, 0},
        {"ctrlLeftMoves", "InventoryGrid", 9, 1, Qt::Key_Left, true, 8, 1, ItemContainer::Inventory, 7, 0},
        {"ctrlRightAtEdge", "InventoryGrid", 8, 0, Qt::Key_Right, true, 8, 0, N, 0, 0},
        {"ctrlUpAtEdge", "InventoryGrid", 8, 0, Qt::Key_Up, true, 8, 0, N, 0, 0},
        {"ctrlDownOverItem", "InventoryGrid", 8, 0, Qt::Key_Down, true, 8, 0, N, 0, 0},
        {"ctrlUpOverItem", "InventoryGrid", 8, 2, Qt::Key_Up, true, 8, 2, N, 0, 0},
        {"ctrlDownSmall", "InventoryGrid", 8, 2, Qt::Key_Down, true, 8, 3, ItemContainer::Inventory, 8, 3},
        {"ctrlDownTall", "StashGrid", 0, 1, Qt::Key_Down, true, 0, 2, ItemContainer::Stash, 0, 1},
        {"ctrlOnEmptyCell", "CubeGrid", 1, 1, Qt::Key_Right, true, 1, 1, N, 0, 0},
    };
    // For each case the grid takes the focus, the cursor goes to the cell, Space selects whatever
    // lies there, and then the key is pressed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellGrid* g = grid(c.grid);
        g->setFocus(Qt::TabFocusReason);
        g->setCurrentCell(c.column, c.row);
        press(Qt::Key_Space);
        ASSERT_TRUE(g->hasFocus());
        VarkanItem* selected = editor->SelectedItem();
        press(c.key, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_TRUE(g->hasFocus());
        EXPECT_EQ(g->currentColumn(), c.toColumn);
        EXPECT_EQ(g->currentRow(), c.toRow);
        if (c.moved == ItemContainer::None) {
            // A case that changes nothing must leave the bytes as loaded and add no history step.
            EXPECT_EQ(bytes(), original);
            EXPECT_EQ(session()->history()->count(), 0);
            continue;
        }
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(editor->SelectedItem(), selected) << "the moved item stays selected";
        // The moved item is found at its new top-left cell. In ctrlLeftMoves the sallet goes to
        // 7,0 while the cursor steps from 9,1 to 8,1.
        EXPECT_EQ(editor->Cells().At(c.moved, c.itemColumn, c.itemRow), selected);
        EXPECT_EQ(editor->SelectedColumn(), c.itemColumn);
        EXPECT_EQ(editor->SelectedRow(), c.itemRow);
        EXPECT_EQ(session()->history()->count(), 1);
        // Undoing and then clearing the history returns the next case to the file's items and a
        // step count of zero.
        session()->undo();
        EXPECT_EQ(bytes(), original);
        session()->history()->clear();
    }
}

// The figure's edges: a key with no slot that way leaves the slot as it is.
TEST_F(ItemAccessTest, FigureArrowsStopAtItsEdges)
{
    // Pressing a slot shape with the mouse gives the figure the focus on that slot. Head is slot 1
    // and hands slot 10, so a key with no slot in its direction leaves the starting number, and a
    // following Ctrl+Right must add no history step.
    auto* figure = control<EquippedFigure>(editor, "EquippedGroupBox");
    const struct {
        const char* from;
        Qt::Key key;
        int slot;
    } cases[] = {
        {"HeadShape", Qt::Key_Up, 1},   {"HandShape", Qt::Key_Left, 10}, {"HandShape", Qt::Key_Down, 10},
        {"FeetShape", Qt::Key_Right, 9}, {"FeetShape", Qt::Key_Down, 9},  {"HeadShape", Qt::Key_Right, 2},
        {"BeltShape", Qt::Key_Up, 3},   {"ChestShape", Qt::Key_Right, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.key);
        QTest::mousePress(control<SlotShape>(editor, c.from), Qt::LeftButton);
        ASSERT_TRUE(figure->hasFocus());
        press(c.key);
        EXPECT_EQ(figure->currentSlot(), c.slot);
        EXPECT_EQ(editor->SelectedRow(), c.slot);
        press(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(session()->history()->count(), 0) << "equipped items do not step";
    }
}

// The focus is drawn: the grid's outer line and the figure's frame change
// colour when they take it.
TEST_F(ItemAccessTest, GridsAndFigureShowTheFocus)
{
    // Each grid is grabbed once with the focus on the figure and once with the focus on itself.
    // The top-left pixel and the middle of the bottom edge, both on the outer line, must differ
    // between the two grabs.
    for (const char* name : {"StashGrid", "BeltGrid"}) {
        SCOPED_TRACE(name);
        CellGrid* g = grid(name);
        control<EquippedFigure>(editor, "EquippedGroupBox")->setFocus(); // elsewhere
        QApplication::processEvents();
        const QImage without = g->grab().toImage();
        g->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage with = g->grab().toImage();
        EXPECT_NE(with.pixelColor(0, 0), without.pixelColor(0, 0));
        const QPoint bottom(g->width() / 2, g->height() - 1);
        EXPECT_NE(with.pixelColor(bottom), without.pixelColor(bottom));
    }
    auto* figure = control<EquippedFigure>(editor, "EquippedGroupBox");
    const QImage without = figure->grab().toImage();
    figure->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_NE(figure->grab().toImage(), without);
}

namespace {

// One accessibility event as the handler received it; the name is copied when the event arrives,
// so later changes to the cell do not alter what was recorded.
struct Told {
    QAccessible::Event type;
    QObject* object;
    int child;
    QString name; // of the child told, or of the object
};
// Where keepEvent stores events. It is non-null only while an AccessibilityOn is alive, so events
// at any other time are dropped.
std::vector<Told>* told = nullptr;

void keepEvent(QAccessibleEvent* event)
{
    if (told == nullptr)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    told->push_back({event->type(), event->object(), event->child(), name});
}

// Events reach our handler only while accessibility is on.
class AccessibilityOn {
public:
    // The handler is installed before accessibility is turned on, and on destruction accessibility
    // is turned off before the handler is removed, so events are recorded only while the vector is
    // in use.
    explicit AccessibilityOn(std::vector<Told>& into)
    {
        told = &into;
        QAccessible::installUpdateHandler(keepEvent);
        QAccessible::setActive(true);
    }
    ~AccessibilityOn()
    {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        told = nullptr;
    }
};

} // namespace

TEST_F(ItemAccessTest, TheGridsAreTablesOfNamedCells)
{
    CellGrid* inventory = grid("InventoryGrid");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(inventory);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Inventory");
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnCount(), 10);
    EXPECT_EQ(cells->rowCount(), 4);
    // The inventory is 10 columns by 4 rows, with one child per cell, so 40 children.
    EXPECT_EQ(table->childCount(), 40);

    const struct {
        int column, row;
        const char* name;
    } named[] = {
        {2, 0, "Inventory 2,0: Ring (0x119)"},  {3, 0, "Inventory 3,0: empty"},
        {9, 1, "Inventory 9,1: Sallet (0xDE)"}, {8, 2, "Inventory 8,2: Emerald (0x14D)"},
        {9, 3, "Inventory 9,3: empty"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.name);
        // cellAt takes the row first, while the names read column,row.
        QAccessibleInterface* cell = cells->cellAt(n.row, n.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), n.name);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->columnIndex(), n.column);
        EXPECT_EQ(place->rowIndex(), n.row);
        EXPECT_EQ(cell->parent(), table);
        EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
        // The cell's rectangle is in screen coordinates and is centred where the grid's own
        // cellRect lands once mapped to global coordinates.
        EXPECT_EQ(cell->rect().center(), inventory->mapToGlobal(inventory->cellRect(n.column, n.row).center()));
    }
    // Row 4 and column 10 are each one past the edge, and give null.
    EXPECT_EQ(cells->cellAt(4, 0), nullptr);
    EXPECT_EQ(cells->cellAt(0, 10), nullptr);

    // A cell's name follows the item: cut, it is empty.
    inventory->setFocus(Qt::TabFocusReason);
    inventory->setCurrentCell(2, 0);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    // Space selected the ring at 2,0, which is then taken out through the model, as Cut does.
    editor->items()->takeOutItem(editor->SelectedItem(), QStringLiteral("Cut"));
    EXPECT_EQ(cells->cellAt(0, 2)->text(QAccessible::Name), "Inventory 2,0: empty");

    for (const char* name : {"StashGrid", "CubeGrid", "BeltGrid"}) {
        QAccessibleInterface* other = QAccessible::queryAccessibleInterface(grid(name));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->role(), QAccessible::Table);
        EXPECT_FALSE(other->text(QAccessible::Name).isEmpty()) << name;
    }
    // Row 3, column 2 of the cube is named 2,3.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid("CubeGrid"))->tableInterface()->cellAt(3, 2)->text(
                  QAccessible::Name),
              "Horadric Cube 2,3: empty");
}

TEST_F(ItemAccessTest, TheFigureIsAGroupOfTenNamedSlots)
{
    auto* figure = control<EquippedFigure>(editor, "EquippedGroupBox");
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(figure);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Equipped Items");
    ASSERT_EQ(group->childCount(), 10);
    // Children in index order 0 to 9, head first; only the head holds an item from SetUp.
    const char* names[] = {"Head: Helm (0xB1)", "Amulet: empty", "Chest: empty", "Weapon: empty", "Shield: empty",
                           "Ring 1: empty",     "Ring 2: empty", "Belt: empty",  "Feet: empty",   "Hands: empty"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(names[i]);
        QAccessibleInterface* slot = group->child(i);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->text(QAccessible::Name), names[i]);
        EXPECT_EQ(slot->parent(), group);
        EXPECT_EQ(group->indexOfChild(slot), i);
    }
    // Pressing the head shape makes child 0 selected and focused, and leaves the other children
    // unselected.
    QTest::mousePress(control<SlotShape>(editor, "HeadShape"), Qt::LeftButton);
    EXPECT_TRUE(group->child(0)->state().selected);
    EXPECT_TRUE(group->child(0)->state().focused);
    EXPECT_FALSE(group->child(1)->state().selected);
}

// The focused cell or slot follows the keys: the table's focus child and
// the focus event told with its child. Qt passes events to a handler only
// while accessibility is on, which the offscreen platform never turns on;
// under a desktop with accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
// the events are checked too.
TEST_F(ItemAccessTest, TheCurrentCellAndSlotAreAnnounced)
{
    std::vector<Told> events;
    AccessibilityOn on(events);
    // Whether Qt accepted the active flag. The focus-child checks always run; the event checks run
    // only when it did.
    const bool told = QAccessible::isActive();
    CellGrid* inventory = grid("InventoryGrid");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(inventory);
    inventory->setFocus(Qt::TabFocusReason);
    inventory->setCurrentCell(1, 0);
    events.clear();
    const struct {
        Qt::Key key;
        int child;
        const char* name;
    } steps[] = {{Qt::Key_Right, 2, "Inventory 2,0: Ring (0x119)"}, {Qt::Key_Down, 12, "Inventory 2,1: empty"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        press(step.key);
        QAccessibleInterface* focused = table->focusChild();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(table->indexOfChild(focused), step.child);
        EXPECT_EQ(focused->text(QAccessible::Name), step.name);
        EXPECT_TRUE(focused->state().focused);
        if (told) {
            ASSERT_FALSE(events.empty());
            const Told& last = events.back();
            EXPECT_EQ(last.type, QAccessible::Focus);
            EXPECT_EQ(last.object, inventory);
            EXPECT_EQ(last.child, step.child);
            EXPECT_EQ(last.name, step.name);
        }
    }

    auto* figure = control<EquippedFigure>(editor, "EquippedGroupBox");
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(figure);
    figure->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(table->focusChild(), nullptr) << "not while the focus is elsewhere";
    events.clear();
    press(Qt::Key_Down); // head to chest
    ASSERT_NE(group->focusChild(), nullptr);
    EXPECT_EQ(group->indexOfChild(group->focusChild()), 2);
    EXPECT_EQ(group->focusChild()->text(QAccessible::Name), "Chest: empty");
    if (told) {
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().type, QAccessible::Focus);
        EXPECT_EQ(events.back().object, figure);
        EXPECT_EQ(events.back().child, 2);
        EXPECT_EQ(events.back().name, "Chest: empty");
    }

    // Nothing is told for a grid without the focus.
    events.clear();
    // Moving the cursor on the unfocused cube grid must produce no event from that grid.
    grid("CubeGrid")->setCurrentCell(1, 1);
    for (const Told& t : events)
        EXPECT_NE(t.object, grid("CubeGrid"));
}
