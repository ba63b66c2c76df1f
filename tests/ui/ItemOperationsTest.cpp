// Moving items in and out of characters: item files, removal, base-type
// changes and the clipboard, through the real windows with dialogs answered
// in code; then the cells, the item list, the count and the saved bytes.

#include <csignal>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/resource.h>

#include <tuple>

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "ItemFile.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"
#include "SaveFileBuilder.h"
#include "ItemFixtures.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::SlotShape;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// Tests the ways items enter or leave a character through the item editor in the real main window:
// loading and saving item files, removal, base-type changes, and cut, copy and paste between
// characters. File names, button choices and answers are queued on the dialogs fixture before the
// step that asks for them. ItemOperationsTest opens a character with its editor and writes item
// files whose stored sizes are wrong. It also wraps clicks, menu actions and the recorded
// messages. Each test then checks the editor's cells, the document's item list and stored count,
// the undo history or the bytes written to disk.
constexpr unsigned Ring = 0x119; // 1 x 1

class ItemOperationsTest : public WindowTest {
protected:
    // Opens a character with these items and its item editor.
    TItemEditForm* open(const std::vector<VarkanItem>& items, const std::string& name = "hero.vks",
                        bool ignoreSizes = false)
    {
        CharacterDocument doc;
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
        // character and editor are overwritten on each call; a test that opens a second character
        // keeps its own pointer to the first.
        character = openSave(doc, name);
        return editor = openItemEditor(character, ignoreSizes);
    }

    // An item file of that base type; the sizes stored in it are wrong on purpose.
    QString itemFile(unsigned type, const std::string& name, const std::string& description = {})
    {
        // Two gems and 7 x 7 sizes go into the file, so tests can show that a loaded item takes
        // its sizes from the table and carries no gems.
        VarkanItem it = item(type, ItemContainer::Stash, 1, 1, 2);
        it.SetRows(7);
        it.SetColumns(7);
        it.SetDescription(description);
        // EXPECT rather than ASSERT, because ASSERT macros need a function returning void.
        EXPECT_EQ(writeItemFile(dir.file(name), it), ItemFileWrite::Written);
        return QString::fromStdString(dir.file(name));
    }

    void clickCell(const char* grid, int column, int row)
    {
        auto* g = control<CellGrid>(editor, grid);
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(column, row).center());
    }
    void pressShape(const char* name) { QTest::mousePress(control<SlotShape>(editor, name), Qt::LeftButton); }
    void click(const char* button) { control<QPushButton>(editor, button)->click(); }
    // The path is queued as the file dialog's answer before the click that opens it.
    void loadFile(const QString& path)
    {
        dialogs.answers.push_back(path);
        click("LoadButton");
    }
    // Activates the editor's subwindow first: the main window's item actions act on the active
    // subwindow, and with a character window active they do nothing.
    void menu(const char* action)
    {
        form.mdiArea()->setActiveSubWindow(editor);
        control<QAction>(&form, action)->trigger();
    }
    const CharacterDocument& doc() { return character->document(); }
    // The editor's cell map: null for an empty cell, otherwise the occupying item.
    VarkanItem* at(ItemContainer c, int column, int row) { return editor->Cells().At(c, column, row); }
    // Joins each message as "caption: text", so whole messages compare as one vector; a caption
    // that ends in a colon gives the "Notice:: " seen below.
    std::vector<QString> messageTexts()
    {
        std::vector<QString> texts;
        for (const ShownMessage& m : dialogs.messages)
            texts.push_back(m.caption + ": " + m.text);
        return texts;
    }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

} // namespace

TEST_F(ItemOperationsTest, LoadingChecksThePlaceInOrder)
{
    // Each case loads an item file into a fresh character that holds a dagger at inventory row 1,
    // column 1. The rows show which refusal wins: a hand axe at belt row 2 is refused for
    // extending down, not for being larger than 1 x 1. A sallet at (0,0) overlaps the dagger's
    // cell (1,1). The same sallet loads into the belt when sizes are ignored.
    const struct {
        ItemContainer container;
        int column, row; // for Equipped: row is the slot
        unsigned type;
        const char* refusal; // nullptr: loaded
        bool ignoreSizes;
    } cases[] = {
        {ItemContainer::Inventory, 8, 2, Sallet, nullptr, false},
        {ItemContainer::Inventory, 8, 3, Sallet, "Item would extend too far down from that space", false},
        {ItemContainer::Inventory, 9, 2, Sallet, "Item would be out the right side of inventory", false},
        {ItemContainer::Stash, 5, 0, Sallet, "Item would be out the right side of the stash", false},
        {ItemContainer::Cube, 2, 0, Sallet, "Item would be out the right side of the cube", false},
        {ItemContainer::Inventory, 0, 0, Sallet, "The space that item would take is already occupied (by an item besides the selected one)", false},
        {ItemContainer::Belt, 0, 2, HandAxe, "Item would extend too far down from that space", false},
        {ItemContainer::Belt, 0, 0, HandAxe, "Only items that are 1x1 can be loaded into the belt", false},
        {ItemContainer::Belt, 3, 3, Emerald, nullptr, false},
        {ItemContainer::Equipped, 0, 1, GreatAxe, nullptr, false},
        {ItemContainer::Belt, 0, 0, Sallet, nullptr, true},
    };
    // Indexed by the container's integer value, so the order must follow ItemContainer's; equipped
    // places are reached through a shape instead.
    const char* grids[] = {"", "StashGrid", "InventoryGrid", "BeltGrid", "CubeGrid"};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.container) << " " << c.column << "," << c.row << " type " << c.type);
        dialogs.messages.clear();
        open({item(Dagger, ItemContainer::Inventory, 1, 1)}, "hero.vks", c.ignoreSizes);
        // HeadShape is slot 1, the row given by the Equipped case.
        if (c.container == ItemContainer::Equipped)
            pressShape("HeadShape");
        else
            clickCell(grids[static_cast<int>(c.container)], c.column, c.row);
        loadFile(itemFile(c.type, "in.ite", "x"));
        if (c.refusal != nullptr) {
            // A refusal shows exactly one error, and both the list and the count stay at 1.
            EXPECT_EQ(messageTexts(), std::vector<QString>{QStringLiteral("Error: ") + QLatin1String(c.refusal)});
            EXPECT_EQ(doc().itemListCount(), 1u);
            EXPECT_EQ(doc().GetItemCount(), 1);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
            ASSERT_EQ(doc().itemListCount(), 2u);
            EXPECT_EQ(doc().GetItemCount(), 2);
            const VarkanItem& loaded = doc().Item(1);
            EXPECT_EQ(editor->SelectedItem(), &loaded);
            // Equipped places are keyed with column 0 and the slot as the row.
            EXPECT_EQ(at(c.container, c.container == ItemContainer::Equipped ? 0 : c.column, c.row), &loaded);
            EXPECT_EQ(loaded.GetGemCount(), 0u) << "an item file never brings gems";
            // The expected rows come from the size table for the type, or 1 when sizes are
            // ignored, never the 7 stored in the file.
            EXPECT_EQ(loaded.Rows(), c.ignoreSizes ? 1u : buildItemSizeTables(false).ItemTypeRows[c.type])
                << "sizes come from the table, not the file";
            EXPECT_EQ(loaded.Description(), "x");
        }
        // Closes and destroys the character so the next case opens a clean one.
        character->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ItemOperationsTest, AOneCellItemReplacesABigOneAndRemoveLeavesThePlaceSelected)
{
    // The axe covers columns 4 and 5 of rows 0 to 2; its lower-right cell is clicked and Replace
    // is queued for the question.
    open({item(Axe, ItemContainer::Inventory, 0, 4), item(Dagger, ItemContainer::Stash, 0, 0)});
    clickCell("InventoryGrid", 5, 2);
    dialogs.choices.push_back("Replace");
    loadFile(itemFile(Emerald, "gem.ite"));
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The question names the axe by its top-left place, column then row, "4,0".
    EXPECT_EQ(dialogs.questions[0].text, "Replace Axe (0x01) at inventory 4,0?");
    VarkanItem* emerald = at(ItemContainer::Inventory, 4, 0);
    ASSERT_NE(emerald, nullptr);
    EXPECT_EQ(emerald->GetBaseType(), Emerald);
    // The axe's other five cells are empty; only the emerald's one cell is taken.
    for (int c = 4; c < 6; ++c)
        for (int r = 0; r < 3; ++r) {
            if (c != 4 || r != 0) {
                EXPECT_EQ(at(ItemContainer::Inventory, c, r), nullptr) << c << "," << r;
            }
        }
    EXPECT_EQ(doc().GetItemCount(), 2);
    ASSERT_EQ(doc().itemListCount(), 2u);
    // The replacing item does not take the axe's index in the list.
    EXPECT_EQ(&doc().Item(1), emerald) << "a replacing item goes to the end of the list";

    // Removing leaves the place selected with no item, so another load goes straight to row 0,
    // column 4.
    click("RemoveButton");
    EXPECT_EQ(doc().GetItemCount(), 1);
    EXPECT_EQ(editor->SelectedItem(), nullptr);
    EXPECT_EQ(editor->SelectedRow(), 0);
    EXPECT_EQ(editor->SelectedColumn(), 4);
    loadFile(itemFile(Sallet, "sallet.ite"));
    EXPECT_EQ(doc().GetItemCount(), 2);
    // (5,1) is inside the sallet loaded at (4,0), and the character window's count label follows.
    EXPECT_EQ(at(ItemContainer::Inventory, 5, 1), &doc().Item(1));
    EXPECT_EQ(control<QLabel>(character, "ItemCountCaption")->text(), "Number of items: 2");
}

// Whatever puts an item where one lies asks first; Cancel leaves the
// character and the clipboard as they were, Replace is one step.
TEST_F(ItemOperationsTest, AnItemIsReplacedOnlyWhenTheUserSaysSo)
{
    const struct {
        const char* way;
        const char* answer;
    } cases[] = {{"Load", "Cancel"}, {"Load", "Replace"}, {"Paste", "Cancel"}, {"Paste", "Replace"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + " " + c.answer);
        dialogs.questions.clear();
        dialogs.offered.clear();
        // A 1 x 1 ring at inventory row 0, column 2.
        VarkanItem ring = item(Ring, ItemContainer::Inventory, 0, 2);
        open({ring, item(Emerald, ItemContainer::Stash, 0, 0)});
        const QString file = itemFile(Emerald, "gem.ite");
        clickCell("StashGrid", 0, 0);
        menu("CopyItem");
        clickCell("InventoryGrid", 2, 0);
        // Encoded before the attempt, so Cancel and Undo can be compared byte for byte.
        const std::vector<std::uint8_t> before = CharacterCodec::encode(doc());

        dialogs.choices.push_back(c.answer);
        if (std::string(c.way) == "Load")
            loadFile(file);
        else
            menu("PasteItem");
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].caption, "Replace item");
        EXPECT_EQ(dialogs.questions[0].text, "Replace Ring (0x119) at inventory 2,0?");
        // Only Replace and Cancel are offered here.
        EXPECT_EQ(dialogs.offered[0], QStringList({"Replace", "Cancel"}));
        EXPECT_TRUE(dialogs.messages.empty());
        // The clipboard still holds the emerald after either answer.
        ASSERT_TRUE(form.ClipboardItem().has_value()) << "the held item stays held";
        EXPECT_EQ(form.ClipboardItem()->GetBaseType(), Emerald);
        EXPECT_EQ(doc().GetItemCount(), 2);
        ASSERT_EQ(doc().itemListCount(), 2u);
        VarkanItem* there = at(ItemContainer::Inventory, 2, 0);
        ASSERT_NE(there, nullptr);
        // Cancel leaves the bytes unchanged and adds no undo step; Replace adds exactly one, and
        // undoing it restores the original bytes.
        if (std::string(c.answer) == "Cancel") {
            EXPECT_EQ(CharacterCodec::encode(doc()), before);
            EXPECT_EQ(there->GetBaseType(), Ring);
            EXPECT_EQ(character->session()->history()->count(), 0);
        } else {
            EXPECT_EQ(there->GetBaseType(), Emerald);
            EXPECT_EQ(editor->SelectedItem(), there);
            EXPECT_EQ(character->session()->history()->count(), 1);
            menu("EditUndoItem");
            EXPECT_EQ(CharacterCodec::encode(doc()), before);
            EXPECT_EQ(at(ItemContainer::Inventory, 2, 0)->GetBaseType(), Ring);
        }
        character->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ItemOperationsTest, ItemFilesRoundTripAndRefuseWhatTheyCannotHold)
{
    // A dagger with one gem.
    open({item(Dagger, ItemContainer::Stash, 0, 0, 1)});
    clickCell("StashGrid", 0, 0);
    const QString out = QString::fromStdString(dir.file("dagger.ite"));
    dialogs.answers.push_back(out);
    click("SaveButton");
    // Saving a gemmed item shows one notice before the file is written.
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Notice:: Selected item is gemmed, and the gems will NOT be saved with it"});
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Save item as...");
    EXPECT_EQ(dialogs.requests[0].filter, "Item files (*.item,*.ite)|*.item;*.ite|All files (*.*)|*.*");
    EXPECT_EQ(dialogs.requests[0].defaultExtension, "ite");
    EXPECT_EQ(dialogs.requests[0].initialName, "*.ite");
    const std::vector<std::uint8_t> bytes = readBytes(out.toStdString());
    // 39 bytes: the 27-byte record and then three 32-bit fields, with 2 at offset 27 and the
    // description's length, 0, at offset 35.
    ASSERT_EQ(bytes.size(), 39u) << "an empty description";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 27, doc().Item(0).Raw().begin())) << "gem count kept";
    EXPECT_EQ(bits::getU32(bytes, 27), 2u);
    EXPECT_EQ(bits::getU32(bytes, 35), 0u);

    // A description ends at its first zero byte; a short file is no item.
    std::vector<std::uint8_t> file = itemFileBytes(item(Emerald, ItemContainer::None, 0, 0));
    // A description length of 5 followed by "ab", a zero and "cd": the loaded description is "ab".
    bits::setU32(file, 35, 5);
    file.insert(file.end(), {'a', 'b', 0, 'c', 'd'});
    writeBytes(dir.file("ab.ite"), file);
    // 20 bytes, short of the 27 an item needs.
    writeBytes(dir.file("short.ite"), std::vector<std::uint8_t>(20, 1));
    dialogs.messages.clear();
    // An empty cell, so a good file loads without a question.
    clickCell("StashGrid", 3, 3);
    loadFile(QString::fromStdString(dir.file("short.ite")));
    // A missing file's message carries the system's error text after the name.
    loadFile(QString::fromStdString(dir.file("missing.ite")));
    EXPECT_EQ(messageTexts(),
              (std::vector<QString>{"Error opening file: Error opening file\nshort.ite is 20 bytes; an item file is at least 27.",
                                    "Error opening file: Error opening file\nmissing.ite: No such file or directory."}));
    loadFile(QString::fromStdString(dir.file("ab.ite")));
    ASSERT_NE(editor->SelectedItem(), nullptr);
    EXPECT_EQ(editor->SelectedItem()->Description(), "ab");
}

TEST_F(ItemOperationsTest, AFailedExportKeepsTheFileThatWasThere)
{
    open({item(Dagger, ItemContainer::Stash, 0, 0)});
    clickCell("StashGrid", 0, 0);
    const std::string target = dir.file("old.ite");
    // 100 recognisable bytes, to check that a failed export leaves them as they are.
    const std::vector<std::uint8_t> old(100, 0xAB);
    writeBytes(target, old);

    // A directory that does not exist: the file cannot be opened.
    dialogs.answers.push_back(QString::fromStdString(dir.file("nowhere/new.ite")));
    click("SaveButton");
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Error: Failed to open file\nnew.ite: No such file or directory."});

    // A write the kernel stops part-way: the old file stays and nothing is left beside it.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit tight = saved;
    tight.rlim_cur = 20;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    dialogs.answers.push_back(QString::fromStdString(target));
    click("SaveButton");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(messageTexts().back(), "Error: Error writing to file\nold.ite: File too large.");
    // The old bytes stay, and the directory holds only the save and the old file, with nothing
    // else beside them.
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hero.vks", "old.ite"}));
}

TEST_F(ItemOperationsTest, BaseTypeChangesFitTheItemsPlaceOrAreRefusedWhenTheListIsLeft)
{
    // A dagger at stash row 0, column 5; emeralds at inventory (8,0) and (9,1) in column, row
    // terms; and a one-gem emerald on the belt.
    open({item(Dagger, ItemContainer::Stash, 0, 5), item(Emerald, ItemContainer::Inventory, 0, 8),
          item(Emerald, ItemContainer::Inventory, 1, 9), item(Emerald, ItemContainer::Belt, 0, 0, 1)});
    auto* list = control<QComboBox>(editor, "ItemTypeComboBox");
    // Moving the focus here from the type list is what applies or refuses the choice.
    QWidget* away = control<QLineEdit>(editor, "QuantityEdit");

    // Each row picks a type that cannot fit: a sallet past the stash's right side, a great axe
    // below the inventory, a sallet at (8,0) overlapping the emerald at (9,1), and a dagger on the
    // belt.
    const struct {
        const char* grid;
        int column, row;
        unsigned type;
        const char* refusal;
    } cases[] = {
        {"StashGrid", 5, 0, Sallet, "Item would extend out the right side"},
        {"InventoryGrid", 9, 1, GreatAxe, "Item would extend out the bottom"},
        {"InventoryGrid", 8, 0, Sallet, "That item would overlap another item in this position"},
        {"BeltGrid", 0, 0, Dagger, "Only 1x1 items can go in the belt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        dialogs.messages.clear();
        clickCell(c.grid, c.column, c.row);
        const unsigned before = editor->SelectedItem()->GetBaseType();
        // The list's index is the base type's value.
        choose(list, static_cast<int>(c.type));
        // While choosing, the item keeps its type and no message shows; the refusal comes only
        // when the list is left, and the list then goes back to the old type.
        EXPECT_EQ(editor->SelectedItem()->GetBaseType(), before) << "refused while choosing, silently";
        EXPECT_TRUE(dialogs.messages.empty());
        leaveTo(away);
        EXPECT_EQ(messageTexts(), std::vector<QString>{QStringLiteral("Error: ") + QLatin1String(c.refusal)});
        EXPECT_EQ(list->currentIndex(), static_cast<int>(before));
    }

    // Growing to the right and down from the top-left cell, then the gemmed warning.
    clickCell("InventoryGrid", 8, 0);
    choose(list, static_cast<int>(Dagger));
    EXPECT_EQ(at(ItemContainer::Inventory, 8, 1), editor->SelectedItem());
    choose(list, static_cast<int>(Emerald));
    EXPECT_EQ(at(ItemContainer::Inventory, 8, 1), nullptr);
    clickCell("BeltGrid", 0, 0);
    dialogs.messages.clear();
    // The belt emerald has a gem, so entering and leaving the list, even unchanged, gives the
    // warning.
    list->setFocus();
    leaveTo(away);
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Warning: The selected item is gemmed.  This can cause problems if the new itemtype doesn't have enough sockets"});
}

TEST_F(ItemOperationsTest, GemmedItemsStayWhereTheyAre)
{
    // A dagger with three gems.
    open({item(Dagger, ItemContainer::Stash, 0, 0, 3)});
    clickCell("StashGrid", 0, 0);
    const std::vector<QString> refusal{
        "Sorry, can't do that yet: The selected item is gemmed.  Gemmed items cannot currently be moved/removed."};
    // Remove, cut and paste onto the item each give the same refusal.
    click("RemoveButton");
    EXPECT_EQ(messageTexts(), refusal);
    dialogs.messages.clear();
    menu("CutItem");
    EXPECT_EQ(messageTexts(), refusal);
    ASSERT_TRUE(form.ClipboardItem().has_value()) << "the copy is still held";
    dialogs.messages.clear();
    menu("PasteItem");
    EXPECT_EQ(messageTexts(), refusal);
    dialogs.messages.clear();
    dialogs.answers.push_back(itemFile(Emerald, "gem.ite"));
    editor->findChild<QPushButton*>("LoadButton")->setEnabled(true); // disabled for gemmed items; the handler refuses too
    click("LoadButton");
    EXPECT_EQ(messageTexts(), refusal);
    // The refusal comes before any file dialog is requested.
    EXPECT_TRUE(dialogs.requests.empty()) << "refused before the dialog";
    EXPECT_EQ(doc().itemListCount(), 1u);
    // The dagger still fills stash (0,1), a cell below its top-left.
    EXPECT_EQ(at(ItemContainer::Stash, 0, 1), &doc().Item(0));
}

TEST_F(ItemOperationsTest, NothingIsPlacedBeforeAPlaceIsSelected)
{
    open({item(Dagger, ItemContainer::Stash, 0, 0)});
    const std::vector<std::uint8_t> before = CharacterCodec::encode(doc());
    // Load with nothing selected asks for no file.
    click("LoadButton");
    form.mdiArea()->setActiveSubWindow(editor);
    clickCell("StashGrid", 0, 0);
    menu("CopyItem");
    // The item is copied and the editor reopened; the new editor has no selection, so Paste places
    // nothing.
    editor->close();
    control<QPushButton>(character, "ItemEditButton")->click();
    // Fetched from the workspace, because the old pointer's editor was closed.
    editor = form.workspace().itemEditor(character->session());
    menu("PasteItem");
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(CharacterCodec::encode(doc()), before);

    // A character window active: the clipboard commands do nothing.
    form.mdiArea()->setActiveSubWindow(character);
    for (const char* name : {"CutItem", "CopyItem", "PasteItem"})
        control<QAction>(&form, name)->trigger();
    EXPECT_EQ(CharacterCodec::encode(doc()), before);
    EXPECT_TRUE(form.ClipboardItem().has_value());
}

TEST_F(ItemOperationsTest, ItemsMoveBetweenCharactersThroughTheClipboard)
{
    // A stackable emerald with a quantity and a description, to see which of them survives a cut
    // and paste.
    VarkanItem ring = item(Emerald, ItemContainer::Inventory, 3, 3);
    ring.SetQuantity(17);
    ring.SetDescription("kept only in item files");
    open({ring, item(Dagger, ItemContainer::Stash, 0, 0)}, "giver.vks");
    TMDIChild* giver = character;
    clickCell("InventoryGrid", 3, 3);
    // The cut removes it from the giver, whose file is written before its window closes.
    menu("CutItem");
    EXPECT_EQ(doc().GetItemCount(), 1);
    form.workspace().write(giver->session(), QString());
    giver->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The taker holds a sallet at (0,0); the held item is pasted at inventory (5,0) and then,
    // through the toolbar button, at belt (1,1), so pasting keeps the item held.
    open({item(Sallet, ItemContainer::Inventory, 0, 0)}, "taker.vks");
    clickCell("InventoryGrid", 5, 0);
    menu("PasteItem");
    clickCell("BeltGrid", 1, 1);
    control<QToolButton>(&form, "PasteBtn")->click();
    EXPECT_EQ(doc().GetItemCount(), 3);
    ASSERT_EQ(doc().itemListCount(), 3u);
    // Both copies keep the quantity but lose the description.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(doc().Item(i).GetQuantity(), 17u);
        EXPECT_EQ(doc().Item(i).Description(), "") << "descriptions stay behind";
    }
    // Save through the main window while the editor is active: its character is saved.
    menu("FileSaveItem");

    const CharacterDocument giverFile = CharacterCodec::decode(readBytes(dir.file("giver.vks")));
    EXPECT_EQ(giverFile.GetItemCount(), 1);
    ASSERT_EQ(giverFile.itemListCount(), 1u);
    EXPECT_EQ(giverFile.Item(0).GetBaseType(), Dagger);

    const CharacterDocument takerFile = CharacterCodec::decode(readBytes(dir.file("taker.vks")));
    EXPECT_EQ(takerFile.GetItemCount(), 3);
    ASSERT_EQ(takerFile.itemListCount(), 3u);
    ItemContainer c{};
    int row = -1, column = -1;
    // GetPosition fills the container, the row and the column.
    takerFile.Item(1).GetPosition(c, row, column);
    EXPECT_EQ(c, ItemContainer::Inventory);
    EXPECT_EQ(column, 5);
    takerFile.Item(2).GetPosition(c, row, column);
    EXPECT_EQ(c, ItemContainer::Belt);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // Apart from the place, the pasted record is the cut one.
    VarkanItem expected = ring;
    expected.SetPosition(ItemContainer::Inventory, 0, 5);
    EXPECT_EQ(takerFile.Item(1).Raw(), expected.Raw());

    // Save As with the editor active renames the character window.
    dialogs.answers.push_back(QString::fromStdString(dir.file("renamed.vks")));
    // Save As with the editor active gives the character window the new full path and writes the
    // same bytes.
    menu("FileSaveAsItem");
    EXPECT_EQ(character->caption(), QString::fromStdString(dir.file("renamed.vks")));
    EXPECT_EQ(readBytes(dir.file("renamed.vks")), readBytes(dir.file("taker.vks")));
}

// A cut pasted onto another character's item: Swap sends that item to where
// the cut one was, one step in each character, and both saves hold one each.
TEST_F(ItemOperationsTest, APasteOntoAnItemSwapsItToWhereTheCutOneWas)
{
    // The emerald sits at the giver's inventory row 1, column 3, which is cell (3,1).
    VarkanItem ring = item(Emerald, ItemContainer::Inventory, 1, 3);
    ring.SetQuantity(17);
    open({ring}, "giver.vks");
    TMDIChild* giver = character;
    clickCell("InventoryGrid", 3, 1);
    menu("CutItem");

    open({item(Dagger, ItemContainer::Inventory, 0, 0)}, "taker.vks");
    TMDIChild* taker = character;
    // Any cell of the dagger counts as pasting onto it.
    clickCell("InventoryGrid", 0, 1); // the dagger's lower cell
    dialogs.choices.push_back("Swap");
    menu("PasteItem");
    ASSERT_EQ(dialogs.offered.size(), 1u);
    // With Swap offered, the buttons are Swap, Replace and Cancel, and Cancel is the default.
    EXPECT_EQ(dialogs.offered[0], (QStringList{"Swap", "Replace", "Cancel"}));
    EXPECT_EQ(dialogs.defaults[0], "Cancel");
    // One undo step in the taker; two in the giver, as the message says.
    EXPECT_EQ(taker->session()->history()->count(), 1);
    EXPECT_EQ(giver->session()->history()->count(), 2) << "the cut, then the dagger put where the ring was";

    for (TMDIChild* window : {giver, taker})
        ASSERT_TRUE(form.workspace().write(window->session(), QString()));
    const CharacterDocument giverFile = CharacterCodec::decode(readBytes(dir.file("giver.vks")));
    const CharacterDocument takerFile = CharacterCodec::decode(readBytes(dir.file("taker.vks")));
    ASSERT_EQ(giverFile.itemListCount(), 1u);
    ASSERT_EQ(takerFile.itemListCount(), 1u);
    EXPECT_EQ(giverFile.Item(0).GetBaseType(), Dagger);
    EXPECT_EQ(takerFile.Item(0).GetQuantity(), 17u);
    ItemContainer c{};
    int row = -1, column = -1;
    giverFile.Item(0).GetPosition(c, row, column);
    // The dagger ends up at the emerald's old place in the giver, row 1, column 3.
    EXPECT_EQ((std::tuple(c, row, column)), std::tuple(ItemContainer::Inventory, 1, 3));
}

TEST_F(ItemOperationsTest, CopyWithNothingSelectedEmptiesTheClipboard)
{
    open({item(Dagger, ItemContainer::Stash, 0, 0)});
    clickCell("StashGrid", 0, 0);
    menu("CopyItem");
    ASSERT_TRUE(form.ClipboardItem().has_value());
    // Copying from an empty cell clears the clipboard, so the paste after it adds nothing.
    clickCell("StashGrid", 4, 0);
    menu("CopyItem");
    EXPECT_FALSE(form.ClipboardItem().has_value());
    menu("PasteItem");
    EXPECT_EQ(doc().itemListCount(), 1u);
}

TEST_F(ItemOperationsTest, ACharacterHoldsNoMoreThanItsCountCanSay)
{
    open({item(Dagger, ItemContainer::Stash, 0, 0)});
    // Sets the stored count to 65535, the largest a 16-bit count holds.
    character->session()->edit(QStringLiteral("Item Count"), [](CharacterDocument& d) { d.SetItemCount(65535); });
    clickCell("StashGrid", 0, 0);
    menu("CopyItem");
    clickCell("StashGrid", 3, 0); // an empty place: the item would be one more
    const std::vector<std::uint8_t> before = CharacterCodec::encode(doc());
    menu("PasteItem");
    loadFile(itemFile(Emerald, "gem.ite"));
    const QString full = "Error: This character cannot hold more items";
    // Both the paste and the load onto an empty cell are refused with the same message and leave
    // the bytes unchanged.
    EXPECT_EQ(messageTexts(), (std::vector<QString>{full, full}));
    EXPECT_EQ(CharacterCodec::encode(doc()), before);
    EXPECT_EQ(at(ItemContainer::Stash, 3, 0), nullptr);

    // Replacing the selected item adds none, so it is allowed.
    dialogs.messages.clear();
    clickCell("StashGrid", 0, 0);
    // Replacing the selected item keeps the count at 65535 and the list at one item.
    dialogs.choices.push_back("Replace");
    loadFile(itemFile(Emerald, "gem2.ite"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(doc().GetItemCount(), 65535);
    EXPECT_EQ(doc().itemListCount(), 1u);
    EXPECT_EQ(doc().Item(0).GetBaseType(), Emerald);
}
