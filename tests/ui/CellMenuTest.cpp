// The menu on a cell or slot: on every grid kind it selects its cell first,
// offers what the menu bar and the editor's buttons offer there, and its
// commands change the same bytes and history as theirs do.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "ItemFile.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "character/TMDIChild.h"
#include "find/FindItemsForm.h"
#include "items/EquippedFigure.h"
#include "items/TItemEditForm.h"
#include "items/VaultForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"
#include "main/VaultDesk.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::TItemEditForm;
using quillet::ui::TMDIChild;

namespace {

const char* const CommandNames[] = {"CellCutItem",    "CellCopyItem",   "CellPasteItem",
                                    "CellExportItem", "CellRemoveItem", "CellFindSimilarItem"};

// The menu open now, found as a user sees it: the active popup.
QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Which of the six commands the menu has enabled, in menu order.
std::vector<bool> enabledCommands(QMenu* menu)
{
    std::vector<bool> enabled;
    for (const char* name : CommandNames) {
        auto* action = menu->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        enabled.push_back(action != nullptr && action->isEnabled());
    }
    return enabled;
}

// Right click (or the menu key) on a widget at a point of it.
void askForMenu(QWidget* widget, QPoint at, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    if (QWidget* open = QApplication::activePopupWidget())
        open->hide();
    QContextMenuEvent event(reason, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// Chooses a command of the open menu, which then goes as a chosen menu does.
void choose(const char* name)
{
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>(QLatin1String(name));
    ASSERT_NE(action, nullptr) << name;
    menu->hide();
    action->trigger();
}

// A cell of a grid or a slot of the figure, with an emerald lying there.
struct Place {
    const char* name;
    ItemContainer container;
    int column;
    int row; // the slot for the figure
    const char* widget; // the grid, or the slot's shape
};

void PrintTo(const Place& place, std::ostream* out)
{
    *out << place.name;
}

class CellMenuTest : public WindowTest, public ::testing::WithParamInterface<Place> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const Place& place = GetParam();
        CharacterDocument doc;
        doc.appendItem(item(Emerald, place.container, place.row, place.column));
        doc.SetItemCount(1);
        character = openSave(doc);
        ASSERT_NE(character, nullptr);
        editor = openItemEditor(character);
        ASSERT_NE(editor, nullptr);
    }

    ui::CharacterSession* session() { return character->session(); }
    std::vector<std::uint8_t> bytes() { return CharacterCodec::encode(session()->document()); }
    // The menu on the place (or, for a grid, another cell of it).
    void menuOn(int column, int row, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
    {
        const Place& place = GetParam();
        if (place.container == ItemContainer::Equipped) {
            // The shape ignores it and its figure takes it, as from Qt.
            auto* shape = control<ui::SlotShape>(editor, place.widget);
            askForMenu(shape, shape->rect().center(), reason);
            return;
        }
        auto* grid = control<CellGrid>(editor, place.widget);
        askForMenu(grid, grid->cellRect(column, row).center(), reason);
    }
    bool selected(int column, int row)
    {
        const Place& place = GetParam();
        return editor->SelectedContainer() == place.container && editor->SelectedColumn() == column
               && editor->SelectedRow() == row;
    }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

TEST_P(CellMenuTest, SelectsItsPlaceAndOffersWhatTheMenuBarAndButtonsDo)
{
    const Place& place = GetParam();
    if (place.container != ItemContainer::Equipped) {
        // An empty cell: the clipboard's commands as the menu bar has them,
        // the item's own ones not, as the editor's buttons are then.
        const int column = place.column == 0 ? 1 : 0;
        menuOn(column, 0);
        EXPECT_TRUE(selected(column, 0));
        ASSERT_NE(openMenu(), nullptr);
        EXPECT_EQ(openMenu()->objectName(), "CellMenu");
        EXPECT_EQ(enabledCommands(openMenu()), (std::vector<bool>{true, true, true, false, false, false}));
        EXPECT_FALSE(control<QPushButton>(editor, "RemoveButton")->isEnabled());
        // The menu key opens it on the current cell.
        menuOn(column, 0, QContextMenuEvent::Keyboard);
        ASSERT_NE(openMenu(), nullptr);
        EXPECT_TRUE(selected(column, 0));
    }
    EXPECT_FALSE(selected(place.column, place.row));
    menuOn(place.column, place.row);
    EXPECT_TRUE(selected(place.column, place.row));
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(enabledCommands(openMenu()), std::vector<bool>(6, true));
    EXPECT_TRUE(control<QPushButton>(editor, "RemoveButton")->isEnabled());
    openMenu()->hide();
}

TEST_P(CellMenuTest, CutAndPasteDoWhatTheMenuBarDoes)
{
    const Place& place = GetParam();
    const std::vector<std::uint8_t> original = bytes();
    menuOn(place.column, place.row);
    choose("CellCutItem");
    const std::vector<std::uint8_t> cutByMenu = bytes();
    ASSERT_NE(cutByMenu, original);
    EXPECT_EQ(session()->history()->undoText(), "Cut Item");
    ASSERT_TRUE(form.ClipboardItem().has_value());
    EXPECT_EQ(form.ClipboardItem()->GetBaseType(), Emerald);

    // The same through the menu bar, from the same start.
    session()->undo();
    ASSERT_EQ(bytes(), original);
    control<QAction>(&form, "CutItem")->trigger();
    EXPECT_EQ(bytes(), cutByMenu);

    // Pasted back by the menu on the empty place: the file's bytes again.
    menuOn(place.column, place.row);
    choose("CellPasteItem");
    EXPECT_EQ(session()->history()->undoText(), "Paste Item");
    EXPECT_EQ(bytes(), original);
}

TEST_P(CellMenuTest, RemoveAndExportDoWhatTheEditorsButtonsDo)
{
    const Place& place = GetParam();
    menuOn(place.column, place.row);
    dialogs.answers.push_back(QString::fromStdString(dir.file("menu.ite")));
    choose("CellExportItem");
    dialogs.answers.push_back(QString::fromStdString(dir.file("button.ite")));
    control<QPushButton>(editor, "SaveButton")->click();
    ASSERT_TRUE(std::filesystem::exists(dir.file("menu.ite")));
    EXPECT_EQ(readBytes(dir.file("menu.ite")), readBytes(dir.file("button.ite")));

    const std::vector<std::uint8_t> original = bytes();
    control<QPushButton>(editor, "RemoveButton")->click();
    const std::vector<std::uint8_t> removedByButton = bytes();
    ASSERT_NE(removedByButton, original);
    session()->undo();
    menuOn(place.column, place.row);
    choose("CellRemoveItem");
    EXPECT_EQ(bytes(), removedByButton);
    EXPECT_EQ(session()->history()->undoText(), "Remove Item");
}

TEST_P(CellMenuTest, FindSimilarLooksForTheItemsType)
{
    const Place& place = GetParam();
    menuOn(place.column, place.row);
    choose("CellFindSimilarItem");
    auto* find = qobject_cast<ui::FindItemsForm*>(form.mdiArea()->activeSubWindow());
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(control<QLineEdit>(find, "FindText")->text(), "Emerald (0x14D)");
    EXPECT_EQ(find->sorted()->rowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CellMenuTest,
    ::testing::Values(Place{"stash", ItemContainer::Stash, 2, 1, "StashGrid"},
                      Place{"inventory", ItemContainer::Inventory, 0, 0, "InventoryGrid"},
                      Place{"cube", ItemContainer::Cube, 1, 2, "CubeGrid"},
                      Place{"belt", ItemContainer::Belt, 3, 0, "BeltGrid"},
                      Place{"equipped", ItemContainer::Equipped, 0, 6, "RingShape1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The vault's page: the same menu, its Export... and Remove the vault's own.
class VaultCellMenuTest : public OwnHomeWindowTest {};

TEST_F(VaultCellMenuTest, OffersAndDoesWhatTheVaultDoesOnTheCell)
{
    control<QAction>(&form, "FileVaultItem")->trigger();
    ui::VaultForm* vault = form.workspace().vault()->window();
    ASSERT_NE(vault, nullptr);
    ui::VaultSession* session = form.workspace().vault()->session();
    ASSERT_TRUE(session->put({0, 2, 1}, item(Emerald, ItemContainer::None, 0, 0).Raw(), "Paste"));
    const ItemRecord kept = session->vault().pages()[0].items[0].record;
    auto* grid = control<CellGrid>(vault, "VaultGrid");
    auto menuOn = [&](int column, int row) {
        askForMenu(grid, grid->cellRect(column, row).center());
        EXPECT_EQ(vault->selectedPlace(), (VaultPlace{0, column, row}));
        EXPECT_NE(openMenu(), nullptr);
    };

    menuOn(0, 0);
    EXPECT_EQ(enabledCommands(openMenu()), (std::vector<bool>{true, true, true, false, false, false}));
    menuOn(2, 1);
    EXPECT_EQ(enabledCommands(openMenu()), std::vector<bool>(6, true));
    dialogs.answers.push_back(QString::fromStdString(dir.file("kept.ite")));
    choose("CellExportItem");
    const ItemFileReadResult written = readItemFile(dir.file("kept.ite"));
    ASSERT_TRUE(written.item.has_value()) << written.reason;
    EXPECT_EQ(written.item->Raw(), kept);

    menuOn(2, 1);
    choose("CellCopyItem");
    ASSERT_TRUE(form.ClipboardItem().has_value());
    EXPECT_EQ(form.ClipboardItem()->Raw(), kept);
    menuOn(0, 0);
    choose("CellPasteItem");
    EXPECT_EQ(session->history()->undoText(), "Paste Item");
    ASSERT_EQ(session->vault().pages()[0].items.size(), 2u);

    menuOn(2, 1);
    choose("CellRemoveItem");
    EXPECT_EQ(session->history()->undoText(), "Remove Item");
    ASSERT_EQ(session->vault().pages()[0].items.size(), 1u);
    EXPECT_EQ(session->vault().pages()[0].items[0].column, 0);

    menuOn(0, 0);
    choose("CellFindSimilarItem");
    auto* find = qobject_cast<ui::FindItemsForm*>(form.mdiArea()->activeSubWindow());
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(control<QLineEdit>(find, "FindText")->text(), "Emerald (0x14D)");
}

} // namespace
