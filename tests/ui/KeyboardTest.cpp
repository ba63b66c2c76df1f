// The keyboard: the platform's standard keys through the window system, in a
// text box and on the item grids; access keys; the equipped figure by keys.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "session/CharacterSession.h"
#include "character/TMDIChild.h"
#include "items/EquippedFigure.h"
#include "items/TItemEditForm.h"
#include "kit/CellGrid.h"
#include "kit/SlotShape.h"
#include "main/TMainForm.h"
#include "main/Workspace.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CellGrid;
using quillet::ui::EquippedFigure;
using quillet::ui::SlotShape;
using quillet::ui::TItemEditForm;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

class KeyboardTest : public WindowTest {
protected:
    // A character with a dagger in the stash and its item editor.
    void openWithEditor()
    {
        CharacterDocument doc;
        doc.appendItem(item(Dagger, ItemContainer::Stash, 0, 0));
        doc.SetItemCount(1);
        character = openSave(doc);
        ASSERT_NE(character, nullptr);
        editor = openItemEditor(character);
        ASSERT_NE(editor, nullptr);
    }

    // The key as the window system delivers it to the window with the focus.
    void press(const QKeySequence& sequence)
    {
        ASSERT_FALSE(sequence.isEmpty());
        QTest::keySequence(form.windowHandle(), sequence);
        QApplication::processEvents();
    }
    // The platform's first key for the command; Save As and Quit, which some
    // platforms leave without one, have the common one then.
    void press(QKeySequence::StandardKey key)
    {
        QKeySequence fallback;
        if (key == QKeySequence::SaveAs)
            fallback = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        else if (key == QKeySequence::Quit)
            fallback = QKeySequence(Qt::CTRL | Qt::Key_Q);
        press(QKeySequence::keyBindings(key).value(0, fallback));
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(form.windowHandle(), key);
        QApplication::processEvents();
    }

    void clickCell(const char* grid, int column, int row)
    {
        auto* g = control<CellGrid>(editor, grid);
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(column, row).center());
    }
    const CharacterDocument& doc() { return character->document(); }
    VarkanItem* at(ItemContainer c, int column, int row) { return editor->Cells().At(c, column, row); }

    TMDIChild* character = nullptr;
    TItemEditForm* editor = nullptr;
};

} // namespace

TEST_F(KeyboardTest, FileKeysRunTheirCommands)
{
    press(QKeySequence::New);
    ASSERT_EQ(children(), 1);
    press(QKeySequence::Close);
    EXPECT_EQ(children(), 0);
    // Every key the platform has for Close, the child's own menu's among them.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        SCOPED_TRACE(key.toString().toStdString());
        form.FileNewItemClick();
        ASSERT_EQ(children(), 1);
        press(key);
        EXPECT_EQ(children(), 0);
    }

    press(QKeySequence::Open); // cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Select character save file to open");

    openWithEditor();
    typeAndLeave(control<QLineEdit>(character, "StrengthEdit"), "44", control<QLineEdit>(character, "CharNameEdit"));
    press(QKeySequence::Save);
    EXPECT_EQ(CharacterCodec::decode(readBytes(dir.file("hero.vks"))).GetStrength(), 44);
    const QString other = QString::fromStdString(dir.file("other.vks"));
    dialogs.answers.push_back(other);
    press(QKeySequence::SaveAs);
    EXPECT_EQ(dialogs.requests.back().title, "Save character as...");
    EXPECT_EQ(readBytes(other.toStdString()), readBytes(dir.file("hero.vks")));

    press(QKeySequence::Quit);
    EXPECT_FALSE(form.isVisible());
}

// On a grid the editing keys move items; in a text box they edit its text
// and leave the items and the item clipboard alone.
TEST_F(KeyboardTest, EditingKeysActOnItemsOnAGridAndOnTextInABox)
{
    openWithEditor();
    clickCell("StashGrid", 0, 0);
    ASSERT_TRUE(control<CellGrid>(editor, "StashGrid")->hasFocus());
    press(QKeySequence::Copy);
    ASSERT_TRUE(form.ClipboardItem().has_value());
    EXPECT_EQ(form.ClipboardItem()->GetBaseType(), Dagger);

    clickCell("StashGrid", 3, 0);
    press(QKeySequence::Paste);
    ASSERT_NE(at(ItemContainer::Stash, 3, 0), nullptr);
    EXPECT_EQ(doc().GetItemCount(), 2);
    press(QKeySequence::Undo);
    EXPECT_EQ(at(ItemContainer::Stash, 3, 0), nullptr);
    EXPECT_EQ(doc().GetItemCount(), 1);
    press(QKeySequence::Redo);
    ASSERT_NE(at(ItemContainer::Stash, 3, 0), nullptr);
    press(QKeySequence::Cut);
    EXPECT_EQ(at(ItemContainer::Stash, 3, 0), nullptr);
    EXPECT_EQ(doc().GetItemCount(), 1);

    // The description box of the selected dagger.
    clickCell("StashGrid", 0, 0);
    const std::vector<std::uint8_t> before = CharacterCodec::encode(doc());
    const int steps = character->session()->history()->count();
    QLineEdit* box = control<QLineEdit>(editor, "ItemDescriptionEdit");
    ASSERT_TRUE(box->isEnabled());
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(box, "keen");
    box->selectAll();
    press(QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keen");
    press(QKeySequence::Cut);
    EXPECT_EQ(box->text(), "");
    press(QKeySequence::Paste);
    press(QKeySequence::Paste);
    EXPECT_EQ(box->text(), "keenkeen");
    press(QKeySequence::Undo);
    EXPECT_NE(box->text(), "keenkeen") << "undo took back typing in the box";
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(CharacterCodec::encode(doc()), before) << "no item was cut, pasted or undone";
    EXPECT_EQ(character->session()->history()->count(), steps);
    EXPECT_EQ(form.ClipboardItem()->GetBaseType(), Dagger) << "the held item is still the cut one";
}

// Alt and a letter opens one menu, then one letter picks one item.
TEST_F(KeyboardTest, EveryMenuHasUniqueAccessKeys)
{
    // The Window menu with more windows than digits, and Undo named by a step.
    for (int i = 0; i < 11; ++i)
        form.FileNewItemClick();
    auto* hero = qobject_cast<TMDIChild*>(form.mdiArea()->currentSubWindow());
    ASSERT_NE(hero, nullptr);
    typeAndLeave(control<QLineEdit>(hero, "StrengthEdit"), "44", control<QLineEdit>(hero, "CharNameEdit"));
    auto checkUnique = [](const QString& where, const QList<QAction*>& actions) {
        QSet<QKeySequence> seen;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            // Window entries past the ninth have no digit of their own.
            if (key.isEmpty() && action->isCheckable() && action->text().section(' ', 0, 0).toInt() >= 10)
                continue;
            EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << action->text().toStdString();
            EXPECT_FALSE(seen.contains(key)) << where.toStdString() << ": " << action->text().toStdString();
            seen.insert(key);
        }
        return seen.size();
    };
    EXPECT_EQ(checkUnique("menu bar", form.menuBar()->actions()), 4);
    for (QAction* top : form.menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        checkUnique(top->text(), menu->actions());
    }
    EXPECT_TRUE(control<QAction>(&form, "EditUndoItem")->text().startsWith("&Undo "));
    EXPECT_EQ(control<QMenu>(&form, "Window1")->actions().size(), 4 + 1 + 11);
}

TEST_F(KeyboardTest, TheEquippedFigureIsReachedByTabAndWalkedByArrows)
{
    openWithEditor();
    auto* figure = control<EquippedFigure>(editor, "EquippedGroupBox");
    // A grid reached by Tab selects its current cell with Space, as the
    // figure its current slot.
    control<CellGrid>(editor, "CubeGrid")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_TRUE(control<CellGrid>(editor, "BeltGrid")->hasFocus());
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::None);
    press(Qt::Key_Space);
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Belt);
    press(Qt::Key_Tab);
    ASSERT_TRUE(figure->hasFocus()) << "after the grids, Tab reaches the figure";
    EXPECT_TRUE(control<SlotShape>(editor, "HeadShape")->focusMark());
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Belt) << "arriving selects nothing yet";
    press(Qt::Key_Space);
    EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Equipped);
    EXPECT_EQ(editor->SelectedRow(), 1);

    // Each arrow goes to the nearest slot that way and selects it; none
    // that way leaves the slot as it is.
    const struct {
        Qt::Key key;
        int slot;
    } walk[] = {{Qt::Key_Down, 3},  {Qt::Key_Left, 4},  {Qt::Key_Down, 6}, {Qt::Key_Right, 8}, {Qt::Key_Right, 7},
                {Qt::Key_Up, 5},    {Qt::Key_Right, 9}, {Qt::Key_Right, 9}, {Qt::Key_Return, 9}};
    for (const auto& step : walk) {
        press(step.key);
        EXPECT_EQ(editor->SelectedContainer(), ItemContainer::Equipped);
        EXPECT_EQ(editor->SelectedRow(), step.slot) << "after key " << step.key;
        EXPECT_EQ(figure->currentSlot(), step.slot);
        EXPECT_TRUE(figure->hasFocus());
    }

    // A click takes the focus too and the keys go on from the slot clicked.
    clickCell("StashGrid", 2, 2);
    QTest::mousePress(control<SlotShape>(editor, "HandShape"), Qt::LeftButton);
    ASSERT_TRUE(figure->hasFocus());
    EXPECT_EQ(editor->SelectedRow(), 10);
    press(Qt::Key_Up);
    EXPECT_EQ(editor->SelectedRow(), 4);

    // Tab goes on to the properties, right of the figure.
    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, figure);
    EXPECT_TRUE(editor->isAncestorOf(next));
    EXPECT_EQ(qobject_cast<CellGrid*>(next), nullptr) << next->objectName().toStdString();
    EXPECT_FALSE(control<SlotShape>(editor, "WeaponShape")->focusMark()) << "the mark goes with the focus";
}
