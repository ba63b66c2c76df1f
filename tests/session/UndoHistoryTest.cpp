// A character's history without windows: every step comes back exactly in
// both directions however it was made, steps keep what differs rather than
// whole copies, and a byte budget drops the oldest steps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "CharacterSession.h"
#include "ItemEditModel.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CharacterSession;

namespace {

using Bytes = std::vector<std::uint8_t>;

class UndoHistoryTest : public ::testing::Test {
protected:
    // A character with `count` emeralds in the stash, each of its own
    // quantity, and an empty inventory.
    void open(int count)
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        doc.SetCharName("Hero");
        for (int i = 0; i < count; ++i) {
            VarkanItem emerald = item(Emerald, ItemContainer::Stash, i % 4, i % 6);
            emerald.SetQuantity(static_cast<std::uint32_t>(i));
            doc.appendItem(emerald);
        }
        doc.SetItemCount(static_cast<std::uint16_t>(count));
        const std::string path = dir.file("hero.vks");
        writeBytes(path, CharacterCodec::encode(doc));
        ASSERT_EQ(session.load(path), LoadResult::Loaded);
        items.emplace(session, false);
    }

    Bytes bytes() const { return CharacterCodec::encode(session.document()); }

    void setLevel(int level)
    {
        session.edit(QStringLiteral("Level"), [level](CharacterDocument& d) { d.SetLevel(level); });
    }

    TempDir dir;
    CharacterSession session;
    // Declared after the session it follows, so it goes first.
    std::optional<ui::ItemEditModel> items;
};

} // namespace

// A thousand steps of every kind (a field, an item changed in place, one
// pasted and removed through the lazily made bytes, one taken from the
// middle of the list, keystrokes joined into one step): undoing one at a
// time passes back through every state exactly, down to the file as read,
// and redoing comes back up the same way. The history holds far less than a
// copy of the file per step.
TEST_F(UndoHistoryTest, AThousandStepsUndoAndRedoExactly)
{
    open(300);
    std::vector<Bytes> states{bytes()};
    const std::size_t fileSize = states.front().size();
    VarkanItem pasted = item(Emerald, ItemContainer::Inventory, 1, 3);
    pasted.SetRows(1);
    pasted.SetColumns(1);
    for (int i = 0; states.size() <= CharacterSession::HistoryLimit; ++i) {
        switch (i % 6) {
        case 0:
            setLevel(i % 90 + 2);
            break;
        case 1:
            session.edit(QStringLiteral("Quantity"), [i](CharacterDocument& d) {
                d.Item(static_cast<std::size_t>(i) % d.itemListCount()).SetQuantity(static_cast<std::uint32_t>(5000 + i));
            });
            break;
        case 2:
            items->selectCell(ItemContainer::Inventory, 3, 1);
            ASSERT_EQ(PlacementCheck(items->cells(), items->selection(), items->selectedItem(), 1, 1), PlacementRefusal::None);
            items->putAtSelection(pasted, QStringLiteral("Paste"));
            break;
        case 3:
            items->selectCell(ItemContainer::Inventory, 3, 1);
            ASSERT_NE(items->selectedItem(), nullptr);
            items->takeOutItem(items->selectedItem(), QStringLiteral("Remove"));
            break;
        case 4:
            items->selectCell(ItemContainer::Stash, i % 6, i % 4);
            if (items->selectedItem() == nullptr)
                continue;
            items->takeOutItem(items->selectedItem(), QStringLiteral("Remove"));
            break;
        default:
            for (int digit = 1; digit <= 3; ++digit)
                session.edit(QStringLiteral("Strength"),
                             [i, digit](CharacterDocument& d) { d.SetStrength(i * 10 + digit); }, true);
        }
        states.push_back(bytes());
        ASSERT_EQ(session.history()->count(), static_cast<int>(states.size()) - 1) << "step " << i;
    }
    EXPECT_LT(session.historyBytes(), CharacterSession::HistoryLimit * fileSize / 20);

    for (std::size_t s = states.size() - 1; s-- > 0;) {
        session.undo();
        ASSERT_EQ(bytes(), states[s]) << "undo to state " << s;
    }
    EXPECT_FALSE(session.history()->canUndo());
    EXPECT_FALSE(session.isModified());
    for (std::size_t s = 1; s < states.size(); ++s) {
        session.redo();
        ASSERT_EQ(bytes(), states[s]) << "redo to state " << s;
    }
}

// Keystrokes in one box stay one step, also when the step before them has
// already been made compact, and typed back to the start the step goes.
TEST_F(UndoHistoryTest, KeystrokesJoinIntoOneStep)
{
    open(20);
    const Bytes original = bytes();
    setLevel(7);
    const Bytes afterLevel = bytes();
    const auto typeStrength = [this](int value) {
        session.edit(QStringLiteral("Strength"),
                     [value](CharacterDocument& d) { d.SetStrength(value); }, true);
    };
    typeStrength(4);
    typeStrength(45);
    typeStrength(456);
    EXPECT_EQ(session.history()->count(), 2);
    const Bytes typed = bytes();
    session.undo();
    EXPECT_EQ(bytes(), afterLevel);
    session.redo();
    EXPECT_EQ(bytes(), typed);

    // Undone and redone, the step is compact; more keystrokes join it still.
    typeStrength(4567);
    EXPECT_EQ(session.history()->count(), 2);
    typeStrength(session.lastSaved().GetStrength());
    EXPECT_EQ(session.history()->count(), 1) << "typed back: the step changes nothing";
    EXPECT_EQ(bytes(), afterLevel);
    session.undo();
    EXPECT_EQ(bytes(), original);
}

// Past the budget the oldest steps go, the newest stay as many as fit, and
// they undo and redo exactly; keystrokes still join the newest step.
TEST_F(UndoHistoryTest, TheByteBudgetDropsTheOldestSteps)
{
    open(50);
    std::vector<Bytes> states{bytes()};
    for (int i = 0; i < 10; ++i) {
        setLevel(i + 2);
        states.push_back(bytes());
    }
    const std::size_t budget = session.historyBytes();
    session.setHistoryByteBudget(budget);
    for (int i = 10; i < 60; ++i) {
        setLevel(i + 2);
        states.push_back(bytes());
        ASSERT_LE(session.historyBytes(), budget) << "step " << i;
    }
    const int kept = session.history()->count();
    EXPECT_GT(kept, 1);
    EXPECT_LT(kept, 60);
    EXPECT_TRUE(session.history()->canUndo());
    EXPECT_EQ(session.history()->undoText(), "Level");

    session.edit(QStringLiteral("Strength"), [](CharacterDocument& d) { d.SetStrength(8); }, true);
    session.edit(QStringLiteral("Strength"), [](CharacterDocument& d) { d.SetStrength(88); }, true);
    const Bytes typed = bytes();
    EXPECT_EQ(session.history()->undoText(), "Strength");
    session.undo();
    ASSERT_EQ(bytes(), states.back()) << "the keystrokes made one step";

    const int levels = session.history()->index();
    for (int s = 0; s < levels; ++s)
        session.undo();
    EXPECT_FALSE(session.history()->canUndo());
    EXPECT_EQ(bytes(), states[states.size() - 1 - static_cast<std::size_t>(levels)]) << "the oldest steps went";
    while (session.history()->canRedo())
        session.redo();
    EXPECT_EQ(bytes(), typed);

    // A budget smaller than any step keeps the newest one alone.
    session.setHistoryByteBudget(1);
    setLevel(99);
    EXPECT_EQ(session.history()->count(), 1);
    session.undo();
    EXPECT_EQ(bytes(), typed);
}
