// Undo and redo through the real windows: every kind of committed edit is one
// step of its character's history, and undoing or redoing it puts back the
// whole character in the character window and its item editor, as saving
// then shows byte for byte.

#include <functional>

#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterRules.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::CharacterSession;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// What a window shows, control by control, to compare before and after. A
// greyed box keeps whatever it showed last, which is no value of the
// character's; so do the item editor's labels while no item is selected.
QStringList shown(QWidget* window)
{
    // Entries are grouped by control type in findChildren order, so two snapshots of the same
    // window line up entry by entry. A null window, such as a missing item editor in a
    // character-only case, gives an empty list, and two empty lists compare equal.
    QStringList lines;
    if (window == nullptr)
        return lines;
    for (const QLineEdit* box : window->findChildren<QLineEdit*>())
        lines << box->objectName() + (box->isEnabled() ? " = " + box->text() : " (off)");
    for (const QCheckBox* box : window->findChildren<QCheckBox*>())
        lines << box->objectName() + (box->isChecked() ? " [x]" : " [ ]") + (box->isEnabled() ? "" : " (off)");
    // For a list, only the selected index is recorded, not its text.
    for (const QComboBox* list : window->findChildren<QComboBox*>())
        lines << list->objectName() + (list->isEnabled() ? " #" + QString::number(list->currentIndex()) : " (off)");
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        lines << button->objectName() + " '" + button->text() + (button->isEnabled() ? "'" : "' (off)");
    const auto* editor = qobject_cast<TItemEditForm*>(window);
    // Labels of any other window are always listed. The item editor's labels are listed only while
    // an item is selected. Unnamed labels are skipped in both cases.
    if (editor == nullptr || editor->SelectedItem() != nullptr)
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (!label->objectName().isEmpty())
                lines << label->objectName() + ": " + label->text();
    return lines;
}

// Opens one character window, and optionally its item editor, inside the inherited main form. Its
// helpers act as a user would: typing into a box and then leaving it, clicking buttons and grid
// cells, and firing menu actions with a chosen window active.
class UndoTest : public WindowTest {
protected:
    // A character at level 10 with a hand axe in the stash at 0,0 and an
    // emerald in the inventory at 0,0, optionally with its item editor.
    void open(const std::string& name, bool items = false)
    {
        // The save is built with only the presence bits in its field mask and then decoded. The
        // fields the cases edit then get known starting values, and the experience is the amount
        // for level 10, so level and experience agree.
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        doc.SetCharName("Hero");
        doc.SetLevel(10);
        doc.SetExperience(rules::ExperienceForLevel(10, 0));
        doc.SetStrength(30);
        doc.SetGoldPerson(100);
        doc.SetCharClass(1);
        doc.appendItem(item(HandAxe, ItemContainer::Stash, 0, 0));
        doc.appendItem(item(Emerald, ItemContainer::Inventory, 0, 0));
        // The count is set after the two appends so the document reports two items, as the later
        // caption checks expect ("Number of items: 2").
        doc.SetItemCount(2);
        // runCase and savedBytes later read the file at path as the bytes on disk for this
        // character.
        character = openSave(doc, name);
        ASSERT_NE(character, nullptr);
        // Cleared so a case without items never holds the previous case's editor pointer.
        editor = nullptr;
        if (items) {
            editor = openItemEditor(character);
            ASSERT_NE(editor, nullptr);
        }
    }
    void closeCharacter()
    {
        character->close(); // modified: the fake answers Discard
        // Flushing deferred deletes destroys the closed window now, before the next case opens
        // another one. The pointers are cleared because they would dangle afterwards.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        character = nullptr;
        editor = nullptr;
    }

    CharacterSession* session() { return character->session(); }
    // The document as it would encode right now, without touching the disk. savedBytes, by
    // contrast, writes the file and reads it back.
    std::vector<std::uint8_t> bytes() { return CharacterCodec::encode(session()->document()); }
    std::vector<std::uint8_t> savedBytes()
    {
        // The write uses an empty name, and the tests rely on it landing at path, the file this
        // character was opened from.
        EXPECT_TRUE(form.workspace().write(character->session(), QString()));
        return readBytes(path);
    }

    QLineEdit* box(QWidget* window, const char* name) { return control<QLineEdit>(window, name); }
    void type(const char* name, const char* text)
    {
        // Leaving the box is what commits the typed text. Focus moves to LevelEdit, or to
        // CharNameEdit when LevelEdit itself is typed, so the focus always goes to a different
        // box.
        typeAndLeave(box(character, name), QString::fromLatin1(text), box(character, name == std::string("LevelEdit") ? "CharNameEdit" : "LevelEdit"));
    }
    void typeItem(const char* name, const char* text)
    {
        // The same pattern for the item editor: leave to QuantityEdit, or to CurrentDurabilityEdit
        // when QuantityEdit is typed.
        typeAndLeave(box(editor, name), QString::fromLatin1(text), box(editor, name == std::string("QuantityEdit") ? "CurrentDurabilityEdit" : "QuantityEdit"));
    }
    void click(QWidget* window, const char* name) { control<QAbstractButton>(window, name)->click(); }
    void clickCell(const char* grid, int column, int row)
    {
        auto* g = control<CellGrid>(editor, grid);
        // Clicks the centre of the cell's rectangle, so the grid selects that cell as a real mouse
        // click would.
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(column, row).center());
    }
    QAction* action(const char* name) { return control<QAction>(&form, name); }
    // A menu command with this window active, as a user picks it.
    void menu(QWidget* window, const char* name)
    {
        // Undo, redo and the clipboard actions work on the active subwindow's character, so the
        // window is made active before the action fires.
        form.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window));
        action(name)->trigger();
    }
    // The item covering a cell, as seen by the editor's grids. Any covered cell finds it: after
    // the paste below, the copy is read at 5,1 and is also the item selected at 5,0.
    VarkanItem* at(ItemContainer c, int column, int row) { return editor->Cells().At(c, column, row); }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

// Declared ahead because UndoEdits names it in cases() before its members are defined.
struct EditCase;

// One edit of each kind, each on a character of its own.
class UndoEdits : public UndoTest {
protected:
    static std::vector<EditCase> cases();
    void runCase(const EditCase& c);
};

// One row of the case table. step is both the file stem and the expected text after "&Undo ".
// items says whether the item editor opens. prepare runs before the baseline snapshots are taken.
// edit must make exactly one history step.
struct EditCase {
    const char* step;
    bool items;
    std::function<void(UndoEdits&)> prepare; // not part of the step: selecting, showing a quest
    std::function<void(UndoEdits&)> edit;
};

} // namespace

// Builds the table fresh on each call, one entry per kind of committed edit.
std::vector<EditCase> UndoEdits::cases()
{
    using Action = std::function<void(UndoEdits&)>;
    const Action none = [](UndoEdits&) {};
    // Stash cell 0,0 holds the hand axe placed by open.
    const Action selectAxe = [](UndoEdits& t) { t.clickCell("StashGrid", 0, 0); };
    // Wraps each lambda as an Action so every field in the brace list has the same type.
    auto edits = [](auto f) { return Action(f); };
    return {
        {"Level", false, none, edits([](UndoEdits& t) { t.type("LevelEdit", "30"); })},
        {"Experience", false, none, edits([](UndoEdits& t) { t.type("ExperienceEdit", "999999"); })},
        {"Gold on Person", false, none, edits([](UndoEdits& t) { t.type("GoldPersonEdit", "99999999"); })},
        {"Strength", false, none, edits([](UndoEdits& t) { t.type("StrengthEdit", "77"); })},
        {"Max Stamina", false, none, edits([](UndoEdits& t) { t.type("MaxStaminaEdit", "500"); })},
        {"Stat Points", false, none, edits([](UndoEdits& t) { t.type("StatPointsEdit", "12"); })},
        {"Select Screen Level", false, none, edits([](UndoEdits& t) { t.type("CharSelectLevelEdit", "42"); })},
        {"Character Name", false, none, edits([](UndoEdits& t) { t.type("CharNameEdit", "Zed"); })},
        {"Difficulty", false, none,
         edits([](UndoEdits& t) { choose(control<QComboBox>(t.character, "DifficultyComboBox"), 2); })},
        {"Class", false, none, edits([](UndoEdits& t) { choose(control<QComboBox>(t.character, "ClassComboBox"), 4); })},
        {"Skill Level", false,
         edits([](UndoEdits& t) { choose(control<QComboBox>(t.character, "SkillComboBox"), 3); }),
         edits([](UndoEdits& t) { t.type("SkillEdit", "15"); })},
        {"Max Skills", false, none, edits([](UndoEdits& t) { t.click(t.character, "MaxSkillsButton"); })},
        {"Act Enabled", false, none, edits([](UndoEdits& t) { t.click(t.character, "ActEnabledCheckBox"); })},
        {"Waypoint", false, none, edits([](UndoEdits& t) { t.click(t.character, "WayPoint3CheckBox"); })},
        {"Quest", false, none, edits([](UndoEdits& t) { t.click(t.character, "QuestStartedCheckBox"); })},
        {"Set All Waypoints", false, none, edits([](UndoEdits& t) { t.click(t.character, "SetWaypointsButton"); })},
        // Shown where the button shows its result, so the views compare.
        {"Cow Level", false, edits([](UndoEdits& t) { choose(control<QComboBox>(t.character, "QuestSelectionComboBox"), 3); }),
         edits([](UndoEdits& t) { t.click(t.character, "CowButton"); })},
        {"Durability", true, selectAxe, edits([](UndoEdits& t) { t.typeItem("CurrentDurabilityEdit", "5"); })},
        {"Quantity", true, selectAxe, edits([](UndoEdits& t) { t.typeItem("QuantityEdit", "9"); })},
        {"Identified", true, selectAxe, edits([](UndoEdits& t) { t.click(t.editor, "IdentifiedCheckBox"); })},
        {"Item Base Type", true, selectAxe,
         edits([](UndoEdits& t) { choose(control<QComboBox>(t.editor, "ItemTypeComboBox"), static_cast<int>(Dagger)); })},
        {"Remove Item", true, selectAxe, edits([](UndoEdits& t) { t.click(t.editor, "RemoveButton"); })},
        {"Load Item", true, edits([](UndoEdits& t) {
             // The item file is written before the load so the dialog's queued answer names an
             // existing file. Clicking cell 3,0, away from the axe, selects an empty place for the
             // load.
             VarkanItem loaded = item(Sallet, ItemContainer::Stash, 0, 0);
             ASSERT_EQ(writeItemFile(t.dir.file("sallet.item"), loaded), ItemFileWrite::Written);
             t.dialogs.answers.push_back(QString::fromStdString(t.dir.file("sallet.item")));
             t.clickCell("StashGrid", 3, 0);
         }),
         edits([](UndoEdits& t) { t.click(t.editor, "LoadButton"); })},
        {"Cut Item", true, selectAxe, edits([](UndoEdits& t) { t.menu(t.editor, "CutItem"); })},
        {"Paste Item", true, edits([](UndoEdits& t) {
             // Copying happens in prepare, so only the paste at the empty cell 5,0 counts as the
             // step.
             t.clickCell("StashGrid", 0, 0);
             t.menu(t.editor, "CopyItem");
             t.clickCell("StashGrid", 5, 0);
         }),
         edits([](UndoEdits& t) { t.menu(t.editor, "PasteItem"); })},
    };
}

void UndoEdits::runCase(const EditCase& c)
{
    // Each case gets its own file named after the step, so no two cases share a save on disk.
    open(std::string(c.step) + ".vks", c.items);
    c.prepare(*this);
    // The window whose menu actions are checked and triggered: the item editor for item edits,
    // otherwise the character window.
    QWidget* window = c.items ? static_cast<QWidget*>(editor) : character;
    const std::vector<std::uint8_t> before = readBytes(path);
    // Before any edit, the encoded document must equal the file. Otherwise, "undo restores the
    // bytes on disk" would prove nothing.
    ASSERT_EQ(bytes(), before);
    // Both windows are snapshotted. In character-only cases editor is null, so its snapshots are
    // empty lists.
    const QStringList characterBefore = shown(character);
    const QStringList editorBefore = shown(editor);

    c.edit(*this);
    const std::vector<std::uint8_t> after = bytes();
    // Fatal, because an edit that changes no byte makes no step and every later check would fail
    // for that reason.
    ASSERT_NE(after, before) << "the edit changed nothing";
    // Exactly one step, even though prepare may have selected cells, chosen a quest or copied an
    // item.
    EXPECT_EQ(session()->history()->count(), 1);
    // The action's text and enabled state follow the active subwindow, so the case's window is
    // made active before they are read.
    form.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window));
    EXPECT_EQ(action("EditUndoItem")->text(), QStringLiteral("&Undo ") + c.step);
    EXPECT_TRUE(action("EditUndoItem")->isEnabled());
    EXPECT_FALSE(action("EditRedoItem")->isEnabled());
    const QStringList characterAfter = shown(character);
    const QStringList editorAfter = shown(editor);
    // Dialog messages are counted now so undo and redo can be shown to add none.
    const std::size_t messages = dialogs.messages.size();

    menu(window, "EditUndoItem");
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(session()->isModified()) << "back to the bytes on disk";
    EXPECT_EQ(shown(character), characterBefore);
    EXPECT_EQ(shown(editor), editorBefore);
    EXPECT_EQ(action("EditRedoItem")->text(), QStringLiteral("&Redo ") + c.step);
    EXPECT_TRUE(session()->history()->canRedo()) << "a refill ran a handler that made an edit";
    // The undone document, written back to the same file, must be byte for byte the original.
    EXPECT_EQ(savedBytes(), before);

    menu(window, "EditRedoItem");
    // Redo must restore both the bytes and the exact control states captured right after the edit.
    EXPECT_EQ(bytes(), after);
    EXPECT_EQ(shown(character), characterAfter);
    EXPECT_EQ(shown(editor), editorAfter);
    EXPECT_EQ(savedBytes(), after);
    // Undo then redo moves within the stack without adding a step, so the count is still one.
    EXPECT_EQ(session()->history()->count(), 1);
    EXPECT_EQ(dialogs.messages.size(), messages) << "undo and redo ask and say nothing";
    closeCharacter();
}

TEST_F(UndoEdits, EveryKindOfEditIsOneStepUndoneAndRedoneInBothWindows)
{
    // Cases run in order on one fixture. Each opens and closes its own character, so no window
    // state carries over between them.
    for (const EditCase& c : cases()) {
        SCOPED_TRACE(c.step);
        runCase(c);
        // A fatal failure inside runCase only returns from runCase, so the loop stops here rather
        // than running later cases on a half-set-up window.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(UndoTest, TwentyMixedEditsUndoToTheStartAndRedoToTheEnd)
{
    open("chain.vks", true);
    // states[k] holds the bytes after k edits; states[0] is the character as opened.
    std::vector<std::vector<std::uint8_t>> states{bytes()};
    for (int i = 0; i < 20; ++i) {
        // Five kinds of edit rotate, and each typed value differs from the one before it. Level
        // goes 11, 16, 21, 26 and strength goes 41, 46, 51, 56.
        switch (i % 5) {
        case 0: type("LevelEdit", QByteArray::number(11 + i).constData()); break;
        case 1: type("StrengthEdit", QByteArray::number(40 + i).constData()); break;
        case 2: click(character, "WayPoint2CheckBox"); break;
        case 3:
            // Selecting the axe is not a step. The durability typed is i (3, 8, 13, 18), so it is
            // never the same twice.
            clickCell("StashGrid", 0, 0);
            typeItem("CurrentDurabilityEdit", QByteArray::number(i).constData());
            break;
        case 4:
            // The item goes and comes back, one step each.
            clickCell("InventoryGrid", 0, 0);
            // The emerald is present on the first and third rounds. So i=4 and i=14 cut it, and
            // i=9 and i=19 paste it back into the still-selected cell 0,0.
            if (at(ItemContainer::Inventory, 0, 0) != nullptr) {
                menu(editor, "CutItem");
            } else {
                menu(editor, "PasteItem");
            }
            break;
        }
        states.push_back(bytes());
        // Every edit must change the bytes; otherwise it would make no step and the count of 20
        // would fall short.
        ASSERT_NE(states.back(), states[states.size() - 2]) << "edit " << i;
    }
    ASSERT_EQ(session()->history()->count(), 20);
    for (int i = 19; i >= 0; --i) {
        // Undo alternates between the character (even i) and the editor (odd i), which shows both
        // windows drive one history. Undoing edit i must give states[i].
        menu(i % 2 == 0 ? static_cast<QWidget*>(character) : editor, "EditUndoItem");
        ASSERT_EQ(bytes(), states[static_cast<std::size_t>(i)]) << "undoing edit " << i;
    }
    // Undo is disabled at the bottom of the stack.
    EXPECT_FALSE(action("EditUndoItem")->isEnabled());
    EXPECT_EQ(savedBytes(), states.front());
    for (int i = 0; i < 20; ++i) {
        // Redo alternates the other way round, again on the shared history.
        menu(i % 2 == 0 ? static_cast<QWidget*>(editor) : character, "EditRedoItem");
        ASSERT_EQ(bytes(), states[static_cast<std::size_t>(i) + 1]) << "redoing edit " << i;
    }
    EXPECT_FALSE(action("EditRedoItem")->isEnabled());
    EXPECT_EQ(savedBytes(), states.back());
    // After every step is redone, the count caption must agree with the document's item count.
    EXPECT_EQ(control<QLabel>(character, "ItemCountCaption")->text(), QStringLiteral("Number of items: ") +
                                                                         QString::number(session()->document().GetItemCount()));
}

TEST_F(UndoTest, UndoingRemoveAndPasteShowsTheItemAtItsPlace)
{
    open("items.vks", true);
    clickCell("StashGrid", 0, 0);
    // The durability is changed first, so undoing the removal must bring back the edited axe, with
    // 7 showing in its box.
    typeItem("CurrentDurabilityEdit", "7");
    click(editor, "RemoveButton");
    ASSERT_EQ(at(ItemContainer::Stash, 0, 0), nullptr);
    ASSERT_EQ(session()->document().GetItemCount(), 1);

    menu(editor, "EditUndoItem");
    // Looking the axe up at 0,2, not at the clicked 0,0, shows that its whole place is filled
    // again.
    VarkanItem* back = at(ItemContainer::Stash, 0, 2); // the axe is three rows high
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetBaseType(), HandAxe);
    EXPECT_EQ(editor->SelectedItem(), back) << "its place was still selected";
    EXPECT_EQ(box(editor, "CurrentDurabilityEdit")->text(), "7");
    EXPECT_TRUE(box(editor, "CurrentDurabilityEdit")->isEnabled());
    EXPECT_EQ(control<QLabel>(character, "ItemCountCaption")->text(), "Number of items: 2");

    // Copy the axe, paste it into an empty place, undo: the place is empty
    // and still selected; redo: the copy is back there.
    menu(editor, "CopyItem");
    clickCell("StashGrid", 5, 0);
    // Pastes at the selected empty cell 5,0, which raises the count caption to three.
    menu(editor, "PasteItem");
    ASSERT_NE(at(ItemContainer::Stash, 5, 0), nullptr);
    EXPECT_EQ(control<QLabel>(character, "ItemCountCaption")->text(), "Number of items: 3");
    menu(editor, "EditUndoItem");
    EXPECT_EQ(at(ItemContainer::Stash, 5, 0), nullptr);
    // Undoing the paste keeps column 5 selected but with no item there, so the item boxes are
    // disabled.
    EXPECT_EQ(editor->SelectedItem(), nullptr);
    EXPECT_EQ(editor->SelectedColumn(), 5);
    EXPECT_FALSE(box(editor, "CurrentDurabilityEdit")->isEnabled());
    EXPECT_EQ(control<QLabel>(character, "ItemCountCaption")->text(), "Number of items: 2");
    menu(editor, "EditRedoItem");
    // The redone copy covers 5,1 as well, and the selection again refers to it.
    ASSERT_NE(at(ItemContainer::Stash, 5, 1), nullptr);
    EXPECT_EQ(at(ItemContainer::Stash, 5, 1)->GetBaseType(), HandAxe);
    EXPECT_EQ(editor->SelectedItem(), at(ItemContainer::Stash, 5, 0));
}

TEST_F(UndoTest, UndoingACutLeavesTheClipboardHoldingTheItem)
{
    open("cut.vks", true);
    clickCell("InventoryGrid", 0, 0);
    menu(editor, "CutItem");
    ASSERT_TRUE(form.ClipboardItem().has_value());
    // Undo puts the emerald back in the document but leaves the form's clipboard alone, because
    // the clipboard is not part of the history.
    menu(editor, "EditUndoItem");
    ASSERT_NE(at(ItemContainer::Inventory, 0, 0), nullptr);
    ASSERT_TRUE(form.ClipboardItem().has_value());
    EXPECT_EQ(form.ClipboardItem()->GetBaseType(), Emerald);
}

TEST_F(UndoTest, EditsThatChangeNoByteAreNoStep)
{
    open("same.vks", true);
    // Of the nine actions, only the first Max Skills and the first Set All Waypoints change bytes.
    // That gives two steps, the last being Set All Waypoints.
    type("LevelEdit", "10");                 // as it is
    type("StrengthEdit", "030");             // the same number
    type("CharNameEdit", "Hero");            // typed away and back
    // Class 1 is the class the character was opened with.
    choose(control<QComboBox>(character, "ClassComboBox"), 1);
    click(character, "MaxSkillsButton");     // a step
    click(character, "MaxSkillsButton");     // already at the most: none
    click(character, "SetWaypointsButton");  // a step
    click(character, "SetWaypointsButton");  // none
    clickCell("StashGrid", 0, 0);
    // The quantity typed is the axe's own, read from the selected item, so leaving the box changes
    // nothing.
    typeItem("QuantityEdit", QString::number(editor->SelectedItem()->GetQuantity()).toLatin1().constData());
    EXPECT_EQ(session()->history()->count(), 2);
    EXPECT_EQ(session()->history()->undoText(), "Set All Waypoints");
}

TEST_F(UndoTest, TheMenuFollowsTheActiveCharacterAndAppliesWhatIsBeingTyped)
{
    QAction* undo = action("EditUndoItem");
    QAction* redo = action("EditRedoItem");
    // With no character open, nothing can be undone and the text names no step.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo");
    EXPECT_EQ(undo->statusTip(), "Undo the last change");
    EXPECT_EQ(redo->statusTip(), "Redo the change last undone");
    // The platform's keys (pressed in the keyboard tests).
    EXPECT_EQ(undo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    EXPECT_EQ(redo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Redo));
    // Menu layout: Undo, Redo, a separator, then Cut.
    auto* editMenu = control<QMenu>(&form, "Edit1");
    const QList<QAction*> entries = editMenu->actions();
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries[0], undo);
    EXPECT_EQ(entries[1], redo);
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->objectName(), "CutItem");

    open("first.vks", true);
    TMDIChild* first = character;
    TItemEditForm* firstEditor = editor;
    type("StrengthEdit", "50");
    open("second.vks");
    TMDIChild* second = character;
    // Opening a second character makes it active, and its empty history disables Undo even though
    // the first character has a step.
    EXPECT_FALSE(undo->isEnabled()) << "the second character has no history";

    // Activating the first character's item editor switches the menu to that character's history.
    form.mdiArea()->setActiveSubWindow(firstEditor);
    EXPECT_TRUE(undo->isEnabled()) << "the editor's character's history";
    EXPECT_EQ(undo->text(), "&Undo Strength");

    // A value typed and not left is applied first: the menu offers it, and
    // Undo takes it back.
    form.mdiArea()->setActiveSubWindow(first);
    // LevelEdit is typed but not left, so the history still holds only the Strength step.
    typeInto(box(first, "LevelEdit"), "44");
    // Emitting aboutToShow is what opening the Edit menu does. The pending Level text is committed
    // then, so Undo names Level.
    emit editMenu->aboutToShow();
    EXPECT_EQ(undo->text(), "&Undo Level");
    // Strength is typed without leaving the box. Triggering Undo first commits 61 as a step and
    // then undoes it, so strength is back at 50, Redo offers Strength, and the history holds
    // Strength, Level and Strength: three steps.
    typeInto(box(first, "StrengthEdit"), "61");
    undo->trigger();
    EXPECT_EQ(first->document().GetStrength(), 50);
    EXPECT_EQ(redo->text(), "&Redo Strength");
    EXPECT_EQ(first->session()->history()->count(), 3);

    form.mdiArea()->setActiveSubWindow(second);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    form.mdiArea()->setActiveSubWindow(first);
    EXPECT_TRUE(redo->isEnabled());
    // Closing the first character and flushing its deletion removes its history from the menu. The
    // second character still has none.
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.mdiArea()->setActiveSubWindow(second);
    EXPECT_FALSE(redo->isEnabled());
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // Once the last character is gone and posted events have run, the actions are back to their
    // empty state.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo");
}

TEST_F(UndoTest, SavingKeepsTheHistoryAndTheFileName)
{
    open("kept.vks");
    const QString caption = character->windowTitle();
    type("LevelEdit", "20");
    // The save makes the file hold level 20, and this becomes the unmodified point.
    ASSERT_TRUE(form.workspace().write(character->session(), QString()));
    EXPECT_FALSE(session()->isModified());
    type("StrengthEdit", "90");

    // Undoing Strength returns to the bytes just saved. Undoing again goes past the save to level
    // 10, which the file no longer holds.
    menu(character, "EditUndoItem");
    EXPECT_FALSE(session()->isModified()) << "back to the bytes last saved";
    menu(character, "EditUndoItem");
    EXPECT_TRUE(session()->isModified()) << "before the save: the file holds level 20";
    EXPECT_EQ(session()->document().GetLevel(), 10U);

    // The queued answer gives the Save As dialog its new path.
    dialogs.answers.push_back(QString::fromStdString(dir.file("elsewhere.vks")));
    action("FileSaveAsItem")->trigger();
    ASSERT_EQ(session()->fileName(), dir.file("elsewhere.vks"));
    const QString newCaption = character->windowTitle();
    EXPECT_NE(newCaption, caption);
    // Redoing both steps changes neither the file name nor the caption back, because neither is
    // part of the history.
    menu(character, "EditRedoItem");
    menu(character, "EditRedoItem");
    EXPECT_EQ(session()->fileName(), dir.file("elsewhere.vks"));
    EXPECT_EQ(character->windowTitle(), newCaption);
    EXPECT_EQ(session()->document().GetStrength(), 90);
    EXPECT_EQ(session()->file().changedOnDisk(), fileio::DiskChange::Unchanged)
        << "the file's fingerprint is not part of the history";
}

TEST_F(UndoTest, TheHistoryKeepsTheLastThousandSteps)
{
    open("many.vks");
    // HistoryLimit + 5 edits set strength to 1001, 1002, and so on, each edit being one step.
    for (int i = 1; i <= CharacterSession::HistoryLimit + 5; ++i)
        session()->edit(QStringLiteral("Strength"),
                        [i](CharacterDocument& d) { d.SetStrength(1000 + i); });
    // The stack keeps only the limit, so the five oldest steps are dropped.
    EXPECT_EQ(session()->history()->count(), CharacterSession::HistoryLimit);
    // Undoing every kept step lands on the value after the fifth edit, 1005, not the opened 30.
    // The box shows it too.
    while (session()->history()->canUndo())
        session()->undo();
    EXPECT_EQ(session()->document().GetStrength(), 1005) << "the five oldest steps went";
    EXPECT_EQ(box(character, "StrengthEdit")->text(), "1005");
}

TEST_F(UndoTest, TheBoxWithTheFocusShowsTheValuePutBack)
{
    open("focus.vks");
    type("ExperienceEdit", "999999"); // the level follows
    // The level box no longer shows 10, because the experience edit raised the level with it.
    ASSERT_NE(box(character, "LevelEdit")->text(), "10");
    // The focus is in the box, nothing typed: undo applies the box as it
    // stands (no change) and then shows the level put back.
    box(character, "LevelEdit")->setFocus(Qt::MouseFocusReason);
    menu(character, "EditUndoItem");
    EXPECT_EQ(box(character, "LevelEdit")->text(), "10");
    // Leaving it applies nothing: the step stays there to redo.
    leaveTo(box(character, "StrengthEdit"));
    // The box now shows 10, which the document also holds, so leaving it finds nothing to commit.
    // A new step here would have ended the redo.
    EXPECT_TRUE(session()->history()->canRedo());
    EXPECT_EQ(session()->document().GetLevel(), 10U);
}
