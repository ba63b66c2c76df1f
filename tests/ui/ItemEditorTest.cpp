// The item editor driven through its grids, shapes and property controls;
// colours are read from grabbed pixels, values from the document's items.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "SaveFileBuilder.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"
#include "kit/WindowCaption.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::SlotShape;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// Drives the item editor through clicks, key presses, typed text and check boxes, then checks both
// what it paints and what reaches the character document. ItemEditorTest opens a document built
// from the given items and keeps the character window and its editor. Its helpers click grid
// cells, press slot shapes, read one pixel at an offset inside a cell, and reach the document's
// items and named controls. The QPoint constants name fixed offsets within a cell, so a pixel
// check reads the frame, the ground band or the cell's middle. The tests cover the editor's
// lifetime, whole-item selection, belt and slot painting, gemmed items, ignored sizes, items
// outside their grid, number limits, flag coupling and when typed values are applied.
const QColor Black(0, 0, 0), Navy(0, 0, 128), Silver(192, 192, 192), Yellow(255, 255, 0), Gray(128, 128, 128);

class ItemEditorTest : public WindowTest {
protected:
    // ignoreSizes goes to openItemEditor; when true, every item is treated as one cell.
    TItemEditForm* openEditor(const std::vector<VarkanItem>& items, bool ignoreSizes = false)
    {
        CharacterDocument doc;
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
        // Kept so tests can reach the character's document, session and buttons.
        character = openSave(doc);
        return editor = openItemEditor(character, ignoreSizes);
    }

    CellGrid* grid(const char* name) { return control<CellGrid>(editor, name); }
    // Column comes before row, and the click lands on the cell's centre.
    void clickCell(const char* name, int column, int row)
    {
        QTest::mouseClick(grid(name), Qt::LeftButton, {}, grid(name)->cellRect(column, row).center());
    }
    // A press alone is what the tests below use to select a slot.
    void pressShape(const char* name) { QTest::mousePress(control<SlotShape>(editor, name), Qt::LeftButton); }
    // The colour at a point of a cell, in the cell's own coordinates.
    QColor pixel(const char* name, int column, int row, QPoint at)
    {
        const QImage image = grid(name)->grab().toImage();
        return image.pixelColor(grid(name)->cellRect(column, row).topLeft() + at);
    }
    // A reference into the document's own list; tests compare its address with SelectedItem, which
    // proves the editor points into that list.
    const VarkanItem& docItem(std::size_t i) { return character->document().Item(i); }
    QLineEdit* box(const char* name) { return control<QLineEdit>(editor, name); }
    QCheckBox* check(const char* name) { return control<QCheckBox>(editor, name); }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

// The edge points lie 2 pixels in from a side, where the selection's black frame falls; Corner is
// 3 in from two sides, and Middle at (12,12) reads the inside of a cell.
const QPoint Corner(3, 3), Middle(12, 12), LeftEdge(2, 12), TopEdge(12, 2), RightEdge(22, 12), BottomEdge(12, 22);
// An item's ground shows in a band along its outline, between the selection's
// frame and the picture of its kind: on the left of a cell in the item's
// first column, on the right of one in its last.
const QPoint LeftBand(5, 12), RightBand(19, 12);

} // namespace

// Opens an editor on an empty character and checks its lifetime: one editor per character, a fresh
// one after closing, and none once the character window closes.
TEST_F(ItemEditorTest, OpensAtMostOneEditorPerCharacterAndForgetsItWhenClosed)
{
    openEditor({});
    // The caption is the save's path followed by a fixed warning.
    EXPECT_EQ(ui::shownCaption(editor),
              QString::fromStdString(path)
                  + " - Warning: Item editing has a high chance of your character getting hosed.  BACKUP FIRST");
    // Nothing is selected when the editor opens, and the type list of 512 entries has no current
    // entry.
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::None);
    EXPECT_EQ(control<QLabel>(editor, "RawDataLabel")->text(), "") << "no control shows its own name";
    EXPECT_FALSE(box("ItemDescriptionEdit")->isEnabled());
    EXPECT_EQ(control<QComboBox>(editor, "ItemTypeComboBox")->count(), 512);
    EXPECT_EQ(control<QComboBox>(editor, "ItemTypeComboBox")->currentIndex(), -1);

    // Clicking the edit button again brings back the same editor: two subwindows, the character
    // and one editor.
    control<QPushButton>(character, "ItemEditButton")->click();
    EXPECT_EQ(form.workspace().itemEditor(character->session()), editor);
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 2);

    // Leaves a selection in place, so the reopened editor's None proves it is a new one.
    clickCell("StashGrid", 1, 1);
    editor->close();
    // Runs the posted deferred deletes so the closed editor is destroyed before the workspace is
    // asked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.workspace().itemEditor(character->session()), nullptr);
    control<QPushButton>(character, "ItemEditButton")->click();
    ASSERT_NE(form.workspace().itemEditor(character->session()), nullptr);
    EXPECT_EQ(form.workspace().itemEditor(character->session())->SelectedContainer(), ItemContainer::None) << "a fresh editor";

    // QPointer turns null when its object is destroyed, which tells whether closing the character
    // took the editor with it.
    QPointer<TItemEditForm> second = form.workspace().itemEditor(character->session());
    character->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "closing the character window closes its editor";
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
}

TEST_F(ItemEditorTest, SelectingAPartOfAnItemSelectsTheWholeItemFromItsTopLeftCell)
{
    openEditor({item(Axe, ItemContainer::Inventory, 0, 4), item(Emerald, ItemContainer::Stash, 0, 0)});
    clickCell("InventoryGrid", 5, 2); // lower-right cell of a 3 x 2 item at column 4
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Inventory);
    EXPECT_EQ(editor->SelectedRow(), 0);
    EXPECT_EQ(editor->SelectedColumn(), 4);
    // The selection is the document's item itself, not a copy.
    EXPECT_EQ(editor->SelectedItem(), &docItem(0));
    EXPECT_EQ(control<QLabel>(editor, "RowsLabel")->text(), "Rows: 3");
    EXPECT_EQ(control<QLabel>(editor, "ColumnsLabel")->text(), "Columns: 2");

    // One yellow block, framed in black along its outline only.
    for (int r = 0; r < 3; ++r)
        for (int c = 4; c < 6; ++c)
            EXPECT_EQ(pixel("InventoryGrid", c, r, c == 4 ? LeftBand : RightBand), Yellow) << c << "," << r;
    EXPECT_EQ(pixel("InventoryGrid", 4, 0, TopEdge), Black);
    EXPECT_EQ(pixel("InventoryGrid", 4, 0, LeftEdge), Black);
    // A point at the right edge of cell (4,0), 5 pixels down, where a frame around that one cell
    // would be black; it is yellow because the cell is not on the item's right outline.
    EXPECT_EQ(pixel("InventoryGrid", 4, 0, QPoint(RightEdge.x(), LeftBand.x())), Yellow) << "no frame between its cells";
    EXPECT_EQ(pixel("InventoryGrid", 5, 1, RightEdge), Black);
    // The middle row's cell at the top-edge height: no frame between rows either.
    EXPECT_EQ(pixel("InventoryGrid", 5, 1, QPoint(RightBand.x(), TopEdge.y())), Yellow);
    EXPECT_EQ(pixel("InventoryGrid", 4, 2, BottomEdge), Black);
    // An empty neighbouring cell stays silver, and the unselected stash emerald stays navy.
    EXPECT_EQ(pixel("InventoryGrid", 6, 0, Middle), Silver);
    EXPECT_EQ(pixel("StashGrid", 0, 0, LeftBand), Navy);

    // An empty stash cell: a gray square; the axe goes back to navy and the
    // controls keep its values, disabled.
    clickCell("StashGrid", 3, 2);
    EXPECT_EQ(editor->SelectedItem(), nullptr);
    // An empty selected cell draws a gray middle inside a black frame.
    EXPECT_EQ(pixel("StashGrid", 3, 2, Middle), Gray);
    EXPECT_EQ(pixel("StashGrid", 3, 2, Corner), Black);
    EXPECT_EQ(pixel("InventoryGrid", 5, 2, RightBand), Navy);
    // The labels keep the axe's values after the selection leaves it.
    EXPECT_EQ(control<QLabel>(editor, "RowsLabel")->text(), "Rows: 3");
    for (const char* name : {"CurrentDurabilityEdit", "QuantityEdit", "ItemDescriptionEdit"})
        EXPECT_FALSE(box(name)->isEnabled()) << name;
    // Load stays available on an empty place, while Remove has nothing to remove.
    EXPECT_TRUE(control<QPushButton>(editor, "LoadButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(editor, "RemoveButton")->isEnabled());
}

TEST_F(ItemEditorTest, BeltAndSlotsPaintByTheirOwnRules)
{
    // An axe on the belt at row 1, column 2, a sallet in equipped slot 3, which ChestShape shows,
    // and an emerald in equipped slot 0.
    openEditor({item(Axe, ItemContainer::Belt, 1, 2), item(Sallet, ItemContainer::Equipped, 3, 0),
                item(Emerald, ItemContainer::Equipped, 0, 0)});
    // The belt cell below the axe, (2,2), is silver, so the axe covers only its own cell.
    EXPECT_EQ(pixel("BeltGrid", 2, 1, LeftBand), Navy) << "a belt item covers one cell whatever its size";
    EXPECT_EQ(pixel("BeltGrid", 2, 2, Middle), Silver);
    clickCell("BeltGrid", 2, 1);
    EXPECT_EQ(editor->SelectedItem(), &docItem(0));
    EXPECT_EQ(pixel("BeltGrid", 2, 1, LeftBand), Yellow);
    EXPECT_EQ(pixel("BeltGrid", 2, 1, Corner), Black);

    // Grabs a slot shape and reads one pixel in the shape's own coordinates.
    auto shapeAt = [&](const char* name, QPoint at) { return control<SlotShape>(editor, name)->grab().toImage().pixelColor(at); };
    EXPECT_EQ(shapeAt("ChestShape", {32, 12}), Navy);
    // Slot 0 holds the emerald, yet HeadShape stays silver.
    EXPECT_EQ(shapeAt("HeadShape", {23, 23}), Silver) << "slot 0 has no shape";
    // Pressing a shape sets the container to Equipped and the row to its slot, 3, while the column
    // stays at 2 from the belt click.
    pressShape("ChestShape");
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Equipped);
    EXPECT_EQ(editor->SelectedRow(), 3);
    EXPECT_EQ(editor->SelectedColumn(), 2) << "the column of the last grid selection stays";
    EXPECT_EQ(editor->SelectedItem(), &docItem(1));
    EXPECT_EQ(shapeAt("ChestShape", {32, 12}), Yellow);
    // A selected shape draws with a 5-pixel pen, and its pen goes back to 1 when another slot is
    // pressed.
    EXPECT_EQ(control<SlotShape>(editor, "ChestShape")->penWidth(), 5);
    EXPECT_EQ(pixel("BeltGrid", 2, 1, LeftBand), Navy);

    // An empty slot, pressed: gray inside a black outline, and nothing selected.
    pressShape("RingShape1");
    EXPECT_EQ(editor->SelectedItem(), nullptr);
    EXPECT_EQ(shapeAt("RingShape1", {12, 11}), Gray);
    EXPECT_EQ(shapeAt("RingShape1", {2, 2}), Black) << "5-pixel outline";
    EXPECT_EQ(control<SlotShape>(editor, "ChestShape")->penWidth(), 1);
    EXPECT_EQ(shapeAt("ChestShape", {32, 12}), Navy);
}

TEST_F(ItemEditorTest, GemmedItemsCannotBeSocketedOrReplaced)
{
    // The fifth argument gives the dagger two gems.
    openEditor({item(Dagger, ItemContainer::Stash, 0, 0, 2)});
    // Enabled before anything is selected, so the last check shows that selecting an empty cell
    // leaves the box as it was.
    check("RareCheckBox")->setEnabled(true);
    clickCell("StashGrid", 0, 1);
    // With gems, the socketed flag and loading a replacement are both disabled, while the other
    // flags and Remove stay enabled.
    EXPECT_FALSE(check("SocketedCheckBox")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(editor, "LoadButton")->isEnabled());
    for (const char* name : {"IdentifiedCheckBox", "MagicCheckBox", "NewbieCheckBox", "Flag2CheckBox", "RareCheckBox"})
        EXPECT_TRUE(check(name)->isEnabled()) << name;
    EXPECT_TRUE(control<QPushButton>(editor, "RemoveButton")->isEnabled());
    clickCell("StashGrid", 4, 3);
    EXPECT_TRUE(check("RareCheckBox")->isEnabled()) << "keeps its state with nothing selected";
}

TEST_F(ItemEditorTest, IgnoringSizesMakesEveryItemOneCell)
{
    // The second argument turns on ignoring sizes.
    openEditor({item(Axe, ItemContainer::Inventory, 0, 0), item(Sallet, ItemContainer::Stash, 2, 4)}, true);
    // The cell below the axe is silver: the axe covers only its top-left cell.
    EXPECT_EQ(pixel("InventoryGrid", 0, 1, Middle), Silver);
    EXPECT_EQ(pixel("InventoryGrid", 0, 0, LeftBand), Navy);
    clickCell("StashGrid", 4, 2);
    EXPECT_EQ(control<QLabel>(editor, "RowsLabel")->text(), "Rows: 1");
    EXPECT_EQ(control<QLabel>(editor, "ColumnsLabel")->text(), "Columns: 1");
    // The document's item also stores one row, not just the drawing.
    EXPECT_EQ(docItem(0).Rows(), 1u);
}

TEST_F(ItemEditorTest, ItemsOutsideTheirGridShowWhatFitsAndAreSavedAsRead)
{
    // Places outside their grids: an axe at stash row 2, column 5, an emerald at cube column 20, a
    // sallet in equipped slot 13, and an emerald with no container.
    const std::vector<VarkanItem> items = {item(Axe, ItemContainer::Stash, 2, 5), item(Emerald, ItemContainer::Cube, 0, 20),
                                           item(Sallet, ItemContainer::Equipped, 13, 0), item(Emerald, ItemContainer::None, 0, 0)};
    openEditor(items);
    // The stash axe's cells that fall inside the grid, rows 2 and 3 of column 5, are painted, and
    // clicking one selects it.
    EXPECT_EQ(pixel("StashGrid", 5, 2, LeftBand), Navy);
    EXPECT_EQ(pixel("StashGrid", 5, 3, LeftBand), Navy);
    clickCell("StashGrid", 5, 3);
    EXPECT_EQ(editor->SelectedItem(), &docItem(0));
    // Writing with an empty name goes to the same path; the bytes must match what was read, so
    // out-of-grid positions are saved unchanged.
    const std::vector<std::uint8_t> before = readBytes(path);
    form.workspace().write(character->session(), QString());
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(ItemEditorTest, NumberBoxesKeepToTheirFields)
{
    openEditor({item(Axe, ItemContainer::Inventory, 0, 0)});
    clickCell("InventoryGrid", 0, 0);
    const VarkanItem& axe = docItem(0);
    // Moving the focus here is what makes a box apply its text.
    QWidget* away = check("IdentifiedCheckBox");

    // The rows run in order on the same axe, and shown is the box's text after leaving it. A
    // rejected entry shows the last accepted value: after 524288 is refused, -7 is refused too and
    // the box still reads 524287. The empty entry gets a different caption and is left blank.
    const struct {
        const char* box;
        const char* typed;
        const char* caption; // empty: stored without a message
        const char* text;
        const char* shown;
    } cases[] = {
        {"CurrentDurabilityEdit", "255", "", "", "255"},
        {"CurrentDurabilityEdit", "256", "Number too big", "Max durability is 255", "255"},
        {"MaxDurabilityEdit", "0", "", "", "0"},
        {"MaxDurabilityEdit", "-1", "Number too small", "Min durability is 0", "0"},
        {"QuantityEdit", "524287", "", "", "524287"},
        {"QuantityEdit", "524288", "Number too big", "Max quantity is 524287", "524287"},
        {"QuantityEdit", "-7", "Number too small", "Min quantity is 0", "524287"},
        {"QuantityEdit", "", "Varkan II Character Editor", "'' is not a valid integer value.", ""},
    };
    for (const auto& c : cases) {
        // Labels each failure with the box and the text typed.
        SCOPED_TRACE(::testing::Message() << c.box << " " << c.typed);
        dialogs.messages.clear();
        typeAndLeave(box(c.box), QLatin1String(c.typed), away);
        EXPECT_EQ(box(c.box)->text(), QLatin1String(c.shown));
        // An empty caption marks a row expected to show no message.
        if (*c.caption == 0) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].caption, QLatin1String(c.caption));
            EXPECT_EQ(dialogs.messages[0].text, QLatin1String(c.text));
        }
    }
    // The stored values after all rows: the refused and empty entries left 255, 0 and 524287 in
    // place.
    EXPECT_EQ(axe.GetCurrentDurability(), 255);
    EXPECT_EQ(axe.GetMaxDurability(), 0);
    EXPECT_EQ(axe.GetQuantity(), 524287u);
}

TEST_F(ItemEditorTest, FlagBoxesCoupleMagicSetItemAndSpecialFlag1)
{
    openEditor({item(Axe, ItemContainer::Inventory, 0, 0)});
    // Cell (1,1) lies inside the axe's footprint, so the axe is selected.
    clickCell("InventoryGrid", 1, 1);
    const VarkanItem& axe = docItem(0);

    // Checking Set item also sets and checks Magic.
    check("SetItemCheckBox")->click();
    EXPECT_TRUE(axe.IsSetItem() && axe.IsMagic());
    EXPECT_TRUE(check("MagicCheckBox")->isChecked());
    check("RareCheckBox")->click();
    EXPECT_TRUE(axe.IsRare());
    // Unchecking Magic clears Set item too, but the rare flag stays set.
    check("MagicCheckBox")->click();
    EXPECT_FALSE(axe.IsMagic());
    EXPECT_FALSE(axe.IsSetItem());
    EXPECT_TRUE(axe.IsRare()) << "special flag 1 stays";
    EXPECT_FALSE(check("SetItemCheckBox")->isChecked());
    EXPECT_TRUE(check("RareCheckBox")->isChecked());

    // Each of the other four flags starts clear, so one click sets it.
    for (const char* name : {"SocketedCheckBox", "IdentifiedCheckBox", "NewbieCheckBox", "Flag2CheckBox"})
        check(name)->click();
    EXPECT_TRUE(axe.IsSocketed() && axe.IsIdentified() && axe.IsNewbie() && axe.IsFlag2());
    // The raw line follows the record: 27 bytes as "XX ".
    const QString raw = control<QLabel>(editor, "RawDataLabel")->text();
    EXPECT_EQ(raw.size(), 81);
    // The first three bytes formatted two wide in base 16, zero-filled and upper-cased, must open
    // the label.
    EXPECT_EQ(raw.left(9), QStringLiteral("%1 %2 %3 ").arg(axe.Raw()[0], 2, 16, QChar('0')).arg(axe.Raw()[1], 2, 16, QChar('0')).arg(axe.Raw()[2], 2, 16, QChar('0')).toUpper());
}

TEST_F(ItemEditorTest, TypedValuesReachTheirItemBeforeTheSelectionMoves)
{
    openEditor({item(Dagger, ItemContainer::Stash, 0, 0), item(Sallet, ItemContainer::Equipped, 1, 0)});
    clickCell("StashGrid", 0, 0);
    // The text is typed but the box is not left.
    typeInto(box("ItemDescriptionEdit"), QStringLiteral("Zoë's"));
    clickCell("InventoryGrid", 3, 3); // the grid takes the focus: the box is left
    // Clicking the grid applies the text, which is stored as the single byte 0xEB, the Latin-1
    // form of ë.
    EXPECT_EQ(docItem(0).Description(), "Zo\xEB's");

    // HeadShape shows slot 1, where the sallet is.
    pressShape("HeadShape");
    typeInto(box("CurrentDurabilityEdit"), "77");
    pressShape("ChestShape"); // the figure takes the focus: the typed value is applied first
    EXPECT_EQ(docItem(1).GetCurrentDurability(), 77);

    // Cell (0,1) selects the dagger again: its description is shown as stored, and the durability
    // box now reads the dagger's 0.
    clickCell("StashGrid", 0, 1);
    EXPECT_EQ(box("ItemDescriptionEdit")->text(), QStringLiteral("Zoë's"));
    EXPECT_EQ(box("CurrentDurabilityEdit")->text(), "0");
}

TEST_F(ItemEditorTest, TheArrowKeysSelectCellsLikeTheMouse)
{
    // A sallet in the cube at row 1, column 1.
    openEditor({item(Sallet, ItemContainer::Cube, 1, 1)});
    CellGrid* cube = grid("CubeGrid");
    clickCell("CubeGrid", 0, 0);
    // Down from (0,0) reaches the empty cell (0,1), and Right then reaches the sallet's top-left
    // (1,1).
    QTest::keyClick(cube, Qt::Key_Down);
    EXPECT_EQ(editor->SelectedItem(), nullptr);
    EXPECT_EQ(editor->SelectedRow(), 1);
    QTest::keyClick(cube, Qt::Key_Right);
    EXPECT_EQ(editor->SelectedItem(), &docItem(0));
    QTest::keyClick(cube, Qt::Key_Right);
    QTest::keyClick(cube, Qt::Key_Right); // the edge stops the move
    // Column 2 is the last the cube grid moves to.
    EXPECT_EQ(cube->currentColumn(), 2);
    // (2,1) lies inside the sallet, so the selection stays at its top-left column 1.
    EXPECT_EQ(editor->SelectedColumn(), 1) << "still the item's top-left cell";
    EXPECT_EQ(cube->toolTip(), "Horadric cube slots");
}

TEST_F(ItemEditorTest, SavingTheCharacterTakesAValueStillBeingTypedInTheEditor)
{
    openEditor({item(Dagger, ItemContainer::Stash, 0, 0)});
    clickCell("StashGrid", 0, 0);
    // The quantity is typed and the box is not left before saving.
    typeInto(box("QuantityEdit"), "321");
    // Saving through the main window's action applies the pending text, as the decoded file shows.
    control<QAction>(&form, "FileSaveItem")->trigger();
    const CharacterDocument saved = CharacterCodec::decode(readBytes(path));
    ASSERT_EQ(saved.itemListCount(), 1u);
    EXPECT_EQ(saved.Item(0).GetQuantity(), 321u);
}
