// Check Character through the real windows: the list of what the game would
// not accept, its Mend buttons (each an edit of the character, undone like
// any other), and the count of problems after a save.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStatusBar>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterRules.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "session/CharacterSession.h"
#include "character/CheckCharacterDialog.h"
#include "character/FindingListModel.h"
#include "character/TMDIChild.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CheckCharacterDialog;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

// Helpers that drive Check Character as a user would: open a character, trigger the menu item,
// find the dialog's table and press its mend cells, waiting for the list to catch up after each
// click.
class CheckCharacterTest : public WindowTest {
protected:
    // Level 10 with its select-screen level, two items in the stash;
    // broken lets experience, gold and the item count go wrong.
    TMDIChild* open(const std::string& name, bool broken)
    {
        // The character is built in memory and handed to openSave under name, so the window starts
        // from this exact content.
        CharacterDocument doc;
        doc.SetLevel(10);
        doc.SetSelectScreenLevel(10);
        doc.SetHasExperience(true);
        // In the broken case, 5 is below ExperienceForLevel(10, 0), the lowest experience for
        // level 10, so the check reports it and offers that lowest value as the mend.
        doc.SetExperience(broken ? 5 : rules::ExperienceForLevel(10, 0));
        doc.SetHasGoldPerson(true);
        // One past GoldLimit(10) gives the gold finding, whose mend sets gold back to exactly the
        // limit.
        doc.SetGoldPerson(broken ? static_cast<std::int32_t>(rules::GoldLimit(10)) + 1 : 100);
        doc.appendItem(item(HandAxe, ItemContainer::Stash, 0, 0));
        doc.appendItem(item(Emerald, ItemContainer::Stash, 0, 2));
        // Two items are appended, so a count of 3 disagrees with the list and the mend reads "Set
        // the item count to 2".
        doc.SetItemCount(broken ? 3 : 2);
        return openSave(doc, name);
    }
    CheckCharacterDialog* check(TMDIChild* window)
    {
        // The window is made active first so the check runs on this character and not on another
        // open one.
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "FileCheckItem")->trigger();
        const QList<CheckCharacterDialog*> dialogs = form.findChildren<CheckCharacterDialog*>();
        // Each check can leave a dialog behind, so the last one found is taken as the one just
        // opened; nullptr if none appeared.
        return dialogs.isEmpty() ? nullptr : dialogs.constLast();
    }
    static QTableView* view(CheckCharacterDialog* dialog)
    {
        // Looked up by object name; null if the dialog has no table of that name.
        return dialog->findChild<QTableView*>(QStringLiteral("FindingList"));
    }
    // The cells of the list that hold a mend, row by row.
    static QModelIndexList mendCells(CheckCharacterDialog* dialog)
    {
        // Cells are gathered row by row, left to right, so the first cell is the first button of
        // the first row with any; the key test relies on this order.
        QModelIndexList cells;
        const QAbstractItemModel* model = view(dialog)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data(ui::FindingListModel::IsMendRole).toBool())
                    cells << model->index(row, column);
        return cells;
    }
    // Clicks a row's first or second mend button as a user does, and lets
    // the list catch up.
    static void clickMend(CheckCharacterDialog* dialog, int row, int mend)
    {
        QTableView* list = view(dialog);
        ASSERT_NE(list, nullptr);
        // Mend buttons start at MendColumn: mend 0 is a row's first button, mend 1 its second.
        const QModelIndex cell = list->model()->index(row, ui::FindingListModel::MendColumn + mend);
        // A fatal assertion here only leaves this helper, so the caller carries on with its next
        // line.
        ASSERT_TRUE(cell.data(ui::FindingListModel::IsMendRole).toBool()) << "no button there";
        // Scrolled into view first so visualRect gives a rectangle inside the viewport and the
        // click lands on the button.
        list->scrollTo(cell);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cell).center());
        // The list refreshes only once pending events run, so without settling it would still show
        // the findings from before the mend.
        settle();
    }
};

} // namespace

TEST_F(CheckCharacterTest, ListsProblemsWithTheirMendsAndNoneForAGoodCharacter)
{
    QAction* item = control<QAction>(&form, "FileCheckItem");
    EXPECT_EQ(item->text(), "C&heck Character...");
    EXPECT_EQ(item->statusTip(), "Look for values the game will not accept");
    // Disabled while no character is open.
    EXPECT_FALSE(item->isEnabled());

    TMDIChild* good = open("good.vks", false);
    EXPECT_TRUE(item->isEnabled());
    CheckCharacterDialog* list = check(good);
    ASSERT_NE(list, nullptr);
    // A good character gives a single line and not one mend cell.
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});
    EXPECT_TRUE(mendCells(list).isEmpty());

    TMDIChild* broken = open("broken.vks", true);
    list = check(broken);
    ASSERT_NE(list, nullptr);
    const QStringList lines = list->lines();
    // Exactly three findings, in order: experience, gold, item count; the checks below depend on
    // that order.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("Problem: ")) << line.toStdString();
    const std::uint32_t lowest = rules::ExperienceForLevel(10, 0);
    // The trailing space keeps "Experience 5" from matching a longer number such as 50.
    EXPECT_TRUE(lines[0].contains("Experience 5 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[Set experience to %1]").arg(lowest)));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[Set gold on person to %1]").arg(rules::GoldLimit(10))));
    EXPECT_TRUE(lines[2].endsWith("[Set the item count to 2]"));
    // One mend button per finding.
    EXPECT_EQ(mendCells(list).size(), 3);
}

TEST_F(CheckCharacterTest, AMendIsAnEditTheWindowShowsAndUndoTakesBack)
{
    TMDIChild* window = open("mend.vks", true);
    CheckCharacterDialog* list = check(window);
    ASSERT_NE(list, nullptr);
    const QStringList before = list->lines();
    const std::uint32_t lowest = rules::ExperienceForLevel(10, 0);

    // Row 0, first button: the experience mend.
    clickMend(list, 0, 0);
    EXPECT_EQ(window->document().GetExperience(), lowest);
    EXPECT_EQ(control<QLineEdit>(window, "ExperienceEdit")->text(), QString::number(lowest));
    // The list is checked again after the edit: the experience finding drops out and the other two
    // move up, which is before.mid(1).
    EXPECT_EQ(list->lines(), before.mid(1)) << "checked again: the experience is in range";
    // A mend is a single undoable step.
    EXPECT_EQ(window->session()->history()->count(), 1);
    EXPECT_EQ(control<QAction>(&form, "EditUndoItem")->text(), QStringLiteral("&Undo Set experience to %1").arg(lowest));

    // The rest, one click each; nothing is left.
    for (int left = 2; left > 0; --left) {
        ASSERT_EQ(mendCells(list).size(), left);
        clickMend(list, 0, 0);
    }
    EXPECT_TRUE(mendCells(list).isEmpty());
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});
    // The window's caption shows the item count the last mend set.
    EXPECT_EQ(control<QLabel>(window, "ItemCountCaption")->text(), "Number of items: 2");
    EXPECT_EQ(window->session()->history()->count(), 3);

    form.mdiArea()->setActiveSubWindow(window);
    control<QAction>(&form, "EditUndoItem")->trigger();
    settle();
    // Undo takes back only the item-count mend, so of [experience, gold, count] only the count
    // line returns, which is before.mid(2).
    EXPECT_EQ(list->lines(), before.mid(2)) << "undo brings the item count back, and its finding";

    window->close(); // the fake answers Discard
    // Closing schedules deletion; flushing deferred deletes lets the dialog's removal be seen now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<CheckCharacterDialog*>().isEmpty()) << "the list goes with its character";
}

TEST_F(CheckCharacterTest, SavingSaysHowManyProblemsTheFileHas)
{
    // A good file's save message has no tail; the broken file's three findings give the plural
    // form.
    const struct {
        bool broken;
        const char* tail;
    } cases[] = {{false, ""}, {true, "; 3 problems: see Check Character"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        TMDIChild* window = open(c.broken ? "bad.vks" : "fine.vks", c.broken);
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "FileSaveItem")->trigger();
        // The message names the file at path, the one just opened.
        EXPECT_EQ(form.statusBar()->currentMessage(), "Saved " + QString::fromStdString(path) + c.tail);
    }
    // One problem left: the word is singular.
    TMDIChild* window = open("one.vks", true);
    // Experience and gold are set right in one edit, leaving only the item count of 3 against 2
    // items: one problem.
    window->session()->edit(QStringLiteral("Mend"), [](CharacterDocument& d) {
        d.SetExperience(rules::ExperienceForLevel(10, 0));
        d.SetGoldPerson(1);
    });
    control<QAction>(&form, "FileSaveItem")->trigger();
    EXPECT_EQ(form.statusBar()->currentMessage(), "Saved " + QString::fromStdString(path) + "; 1 problem: see Check Character");
}

// Items the item editor cannot show: past the inventory's right side, in
// slot 0 and slot 13, in no container. Each can move to the first free place
// (a ring already holds inventory 0,0), where the editor then finds it, or
// go as the editor's Remove takes an item; each is one step Undo takes back.
TEST_F(CheckCharacterTest, AnItemNoWindowShowsMovesToAFreePlaceOrGoes)
{
    // One ring at inventory 0,0 holds a valid place; the other four items are ones the editor
    // cannot show.
    constexpr unsigned Ring = 0x119;
    CharacterDocument doc;
    doc.SetLevel(1);
    doc.SetSelectScreenLevel(1);
    doc.appendItem(item(Ring, ItemContainer::Inventory, 0, 0));
    doc.appendItem(item(Ring, ItemContainer::Inventory, 0, 12));
    doc.appendItem(item(Ring, ItemContainer::Equipped, 0, 0));
    doc.appendItem(item(Ring, ItemContainer::Equipped, 13, 0));
    ItemRecord raw = item(Emerald, ItemContainer::Belt, 0, 0).Raw();
    // Sets a low bit of byte 10 of the raw record, giving the emerald a location code with no
    // place.
    raw[10] |= 0x01; // a location code the game has no place for
    doc.appendItem(VarkanItem(raw));
    // Five items and a count of 5, so the count itself brings no finding here.
    doc.SetItemCount(5);
    path = dir.file("lost.vks");
    // Encoded to bytes and opened from disk through CreateMDIChild, so the window reads the items
    // as a file gives them.
    writeBytes(path, CharacterCodec::encode(doc));
    TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    // The item editor is opened before the check so its inventory grid can be asked later where
    // each item went.
    window->ItemEditButtonClick();
    ui::TItemEditForm* editor = form.workspace().itemEditor(window->session());
    ASSERT_NE(editor, nullptr);
    auto* inventory = control<ui::CellGrid>(editor, "InventoryGrid");
    ui::CharacterSession* session = window->session();

    CheckCharacterDialog* list = check(window);
    ASSERT_NE(list, nullptr);
    const QStringList before = list->lines();
    // Free places 1,0 to 4,0 are handed out in list order, so no two findings offer the same
    // place, and 0,0 is skipped because the first ring holds it.
    const QStringList expected = {
        "Problem: Item Ring (0x119), inventory 12,0 lies outside the inventory. "
        "[Move to a free place (inventory 1,0)] [Remove]",
        "Problem: Item Ring (0x119), equipped slot 0 is in no slot; slots run from 1 to 10. "
        "[Move to a free place (inventory 2,0)] [Remove]",
        "Problem: Item Ring (0x119), equipped slot 13 is in no slot; slots run from 1 to 10. "
        "[Move to a free place (inventory 3,0)] [Remove]",
        "Problem: Item Emerald (0x14D) lies in no container. [Move to a free place (inventory 4,0)] [Remove]",
    };
    ASSERT_EQ(before, expected);
    // Two ways side by side: each button says which, and each is seen whole.
    const QAbstractItemModel* model = view(list)->model();
    for (int mend = 0; mend < 2; ++mend) {
        const QModelIndex cell = model->index(0, ui::FindingListModel::MendColumn + mend);
        const QString word = mend == 0 ? QStringLiteral("Move to a free place") : QStringLiteral("Remove");
        EXPECT_EQ(cell.data().toString(), word);
        // Each button column is at least as wide as its word, so neither label is cut.
        EXPECT_GE(view(list)->columnWidth(cell.column()), view(list)->fontMetrics().horizontalAdvance(word));
    }

    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // Document item 0 is the ring at 0,0, so finding row r belongs to item r + 1.
        const std::size_t index = static_cast<std::size_t>(row) + 1;
        const unsigned type = session->document().Item(index).GetBaseType();

        clickMend(list, row, 0);
        ItemContainer container = ItemContainer::None;
        int at = 0;
        int column = 0;
        session->document().Item(index).GetPosition(container, at, column);
        EXPECT_EQ(container, ItemContainer::Inventory);
        EXPECT_EQ(column, row + 1);
        EXPECT_EQ(at, 0);
        // Emitting selectCell stands in for picking the cell, and the editor then reports the item
        // found there.
        emit inventory->selectCell(row + 1, 0);
        ASSERT_NE(editor->SelectedItem(), nullptr) << "the item editor finds it where it went";
        EXPECT_EQ(editor->SelectedItem()->GetBaseType(), type);
        QStringList left = before;
        left.removeAt(row);
        EXPECT_EQ(list->lines(), left);
        // History is cleared at the end of each pass, so one step here means the move alone.
        EXPECT_EQ(session->history()->count(), 1);
        EXPECT_EQ(control<QAction>(&form, "EditUndoItem")->text(),
                  QStringLiteral("&Undo Move to a free place (inventory %1,0)").arg(row + 1));
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "EditUndoItem")->trigger();
        settle();
        // Undoing the move brings back every finding exactly as before.
        EXPECT_EQ(list->lines(), before);

        // After the undo, Remove is a new step that replaces the undone move on the stack, so the
        // count stays at 1.
        clickMend(list, row, 1);
        EXPECT_EQ(session->document().itemListCount(), 4u);
        // Removing lowers both the item list and the stored count, 5 to 4, so no count finding
        // appears.
        EXPECT_EQ(session->document().GetItemCount(), 4);
        EXPECT_EQ(session->history()->count(), 1) << "one step, the one undone replaced";
        EXPECT_EQ(control<QAction>(&form, "EditUndoItem")->text(), QStringLiteral("&Undo Remove"));
        EXPECT_EQ(list->lines().size(), 3);
        // The ring at 0,0 is still found, so removing another item moved nothing else.
        emit inventory->selectCell(0, 0);
        EXPECT_NE(editor->SelectedItem(), nullptr) << "the other items stay where they were";
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "EditUndoItem")->trigger();
        settle();
        EXPECT_EQ(session->document().itemListCount(), 5u);
        EXPECT_EQ(list->lines(), before);
        // Cleared so the next pass starts with an empty history.
        session->history()->clear();
    }
}

namespace {

// The list as a fresh check of the character would show it.
QStringList freshLines(const CharacterDocument& doc)
{
    // Rebuilds the expected text straight from checkCharacter: the severity name, ": ", the
    // finding text, then " [mend]" for each mend; no findings gives the single "No problems found"
    // line.
    const std::vector<Finding> findings = checkCharacter(doc);
    if (findings.empty())
        return {QStringLiteral("No problems found")};
    QStringList lines;
    for (const Finding& finding : findings) {
        QString line = QString::fromLatin1(severityName(finding.severity)) + QStringLiteral(": ")
                       + QString::fromStdString(finding.text);
        for (const Mend& mend : finding.mends)
            line += QStringLiteral(" [") + QString::fromStdString(mend.text) + u']';
        lines << line;
    }
    return lines;
}

} // namespace

// Edits at the top, middle and end of the list, mends that shift the rows
// after them, a change that empties it: after each, and after each undo and
// redo, the list is what a fresh check shows, row for row, with a button
// for every mend. Edits that come together are checked once, after them.
TEST_F(CheckCharacterTest, TheListIsWhatAFreshCheckShowsAfterEveryEditUndoAndRedo)
{
    constexpr int Items = 60;
    CharacterDocument doc;
    doc.SetLevel(1);
    doc.SetSelectScreenLevel(1);
    for (int i = 0; i < Items; ++i) {
        // Stacked in the stash, so most overlap; every seventh outside it.
        VarkanItem stacked = item(Emerald, ItemContainer::Stash, i % 4, i % 7 == 6 ? 12 : (i / 4) % 6);
        stacked.SetMaxDurability(10);
        // Every third item gets current durability 11 against a maximum of 10.
        stacked.SetCurrentDurability(i % 3 == 0 ? 11 : 10);
        doc.appendItem(stacked);
    }
    doc.SetItemCount(Items);
    path = dir.file("many.vks");
    writeBytes(path, CharacterCodec::encode(doc));
    TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
    ASSERT_NE(window, nullptr);
    ui::CharacterSession* session = window->session();
    CheckCharacterDialog* list = check(window);
    ASSERT_NE(list, nullptr);

    // After settling, no refresh is pending, the lines equal a fresh check, the header has one row
    // per line and there is one mend cell per " [" in the fresh text.
    const auto matches = [&](const char* after) {
        SCOPED_TRACE(after);
        settle();
        EXPECT_FALSE(list->refreshPending());
        const QStringList fresh = freshLines(session->document());
        EXPECT_EQ(list->lines(), fresh);
        EXPECT_EQ(view(list)->verticalHeader()->count(), fresh.size()) << "the view was told of every row";
        int mends = 0;
        for (const QString& line : fresh)
            mends += static_cast<int>(line.count(QStringLiteral(" [")));
        EXPECT_EQ(mendCells(list).size(), mends);
    };
    const auto edit = [&](const char* what, const std::function<void(CharacterDocument&)>& change) {
        session->edit(QString::fromLatin1(what), change);
    };
    matches("opening");
    const QStringList opened = list->lines();
    ASSERT_GT(opened.size(), 40);

    edit("Experience", [](CharacterDocument& d) {
        d.SetHasExperience(true);
        d.SetExperience(400000);
    });
    // Without settling, the first edit leaves a refresh pending and the old lines still shown.
    EXPECT_TRUE(list->refreshPending()) << "the check waits for the edits of the moment";
    EXPECT_EQ(list->lines(), opened);
    // The second edit comes before any settle, so matches sees both at once, and the list is
    // checked once for them.
    edit("Level", [](CharacterDocument& d) { d.SetLevel(3); });
    matches("two edits at the top, checked once");
    // Items / 2 + 1 is item 31, in the middle of the list.
    edit("Durability", [](CharacterDocument& d) { d.Item(Items / 2 + 1).SetCurrentDurability(40); });
    matches("a note in the middle");
    // Items - 1 is item 59, the last one.
    edit("Durability", [](CharacterDocument& d) { d.Item(Items - 1).SetCurrentDurability(0); });
    matches("a note at the end");
    // The rows of items no window shows: a Move then a Remove button.
    const auto rowsWithTwoMends = [&] {
        QList<int> rows;
        for (const QModelIndex& cell : mendCells(list))
            if (cell.column() == ui::FindingListModel::MendColumn + 1)
                rows << cell.row();
        return rows;
    };
    ASSERT_GE(rowsWithTwoMends().size(), 3);
    // Removing an item shifts the rows after it and changes the free places the others are
    // offered.
    clickMend(list, rowsWithTwoMends()[0], 1);
    matches("an item removed: the items after it have other free places");
    // The rows are found again because the removal shifted them.
    clickMend(list, rowsWithTwoMends()[1], 0);
    matches("an item moved");
    edit("Gold", [](CharacterDocument& d) {
        d.SetHasGoldPerson(true);
        d.SetGoldPerson(-5);
    });
    matches("gold");
    // Everything is emptied in one edit, which leaves nothing for the check to report.
    edit("Items", [](CharacterDocument& d) {
        while (d.itemListCount() > 0)
            d.deleteItem(0);
        d.SetItemCount(0);
        d.SetHasGoldPerson(false);
        d.SetHasExperience(false);
        d.SetLevel(1);
    });
    matches("nothing left to tell");
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});

    const int steps = session->history()->count();
    // Eight edits: experience, level, two durabilities, the remove, the move, gold and the
    // emptying.
    ASSERT_EQ(steps, 8);
    // Each undo is checked on its own, back to the list as the file opened.
    for (int i = 0; i < steps; ++i) {
        session->undo();
        matches("undo");
    }
    EXPECT_EQ(list->lines(), opened);
    // Redoing every step returns to the empty list.
    for (int i = 0; i < steps; ++i) {
        session->redo();
        matches("redo");
    }
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});
}

// With the focus in the list the arrows go from button to button, past
// rows that have none and never onto a sentence, and Space or Enter mends.
TEST_F(CheckCharacterTest, TheKeysGoFromMendToMend)
{
    TMDIChild* window = open("keys.vks", true);
    CheckCharacterDialog* list = check(window);
    ASSERT_NE(list, nullptr);
    // The dialog must be on screen and active for focus and key clicks to reach the table.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    list->activateWindow();
    QTableView* table = view(list);
    table->setFocus(Qt::TabFocusReason);
    // Lets the focus change take effect before currentIndex is read.
    QApplication::processEvents();
    const QModelIndexList cells = mendCells(list);
    ASSERT_EQ(cells.size(), 3);
    // Focus lands on the first button, the experience mend in row 0.
    EXPECT_EQ(table->currentIndex(), cells[0]) << "the focus comes to the first button";

    // Down goes to the next button, the gold mend in row 1.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex(), cells[1]);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->currentIndex(), cells[1]) << "a sentence takes no focus";
    // Space presses the current button: gold goes to the limit and its finding drops out.
    QTest::keyClick(table, Qt::Key_Space);
    settle();
    EXPECT_EQ(window->document().GetGoldPerson(), static_cast<std::int32_t>(rules::GoldLimit(10)));
    EXPECT_EQ(list->lines().size(), 2);
    // The experience mend is now the first cell; Return presses it.
    table->setCurrentIndex(mendCells(list).constFirst());
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    EXPECT_EQ(window->document().GetExperience(), rules::ExperienceForLevel(10, 0));
    // Two mends by key, two steps in the history.
    EXPECT_EQ(window->session()->history()->count(), 2);
}
