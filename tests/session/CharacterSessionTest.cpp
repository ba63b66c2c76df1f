// What a character session tells its views, without any window: the parts
// an edit changed, worked out from the bytes; the modified state and the
// file name, each only when it really changes; and no word, and no step,
// for an edit that changes no byte.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterSession.h"
#include "ItemEditModel.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CharacterSession;

namespace {

using Change = std::function<void(CharacterDocument&)>;

class CharacterSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        doc.SetCharName("Hero");
        doc.SetLevel(10);
        for (int i = 0; i < 3; ++i)
            doc.appendItem(item(Emerald, ItemContainer::Stash, 0, i));
        doc.SetItemCount(3);
        path = dir.file("hero.vks");
        writeBytes(path, CharacterCodec::encode(doc));
        ASSERT_EQ(session.load(path), LoadResult::Loaded);
        // What the load told is the load's own test.
        renamed.clear();
        modified.clear();
        changed.clear();
    }

    bool setLevel(int level)
    {
        return session.edit(QStringLiteral("Level"), [level](CharacterDocument& d) { d.SetLevel(level); });
    }

    // The values the modified spy was told, in order.
    std::vector<bool> modifiedTold() const
    {
        std::vector<bool> told;
        for (const QList<QVariant>& call : modified)
            told.push_back(call.at(0).toBool());
        return told;
    }

    TempDir dir;
    std::string path;
    CharacterSession session;
    QSignalSpy changed{&session, &CharacterSession::changed};
    QSignalSpy modified{&session, &CharacterSession::modifiedChanged};
    QSignalSpy renamed{&session, &CharacterSession::fileNameChanged};
};

struct PartCase {
    const char* name;
    Change change;
    CharacterParts parts;
};

class EditParts : public CharacterSessionTest, public ::testing::WithParamInterface<PartCase> {};

} // namespace

// Each edit tells the parts whose bytes it changed, and no other, once; the
// character becomes modified, and one step is made.
TEST_P(EditParts, TellsThePartsWhoseBytesChanged)
{
    ASSERT_TRUE(session.edit(QStringLiteral("Edit"), GetParam().change));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<CharacterParts>(), GetParam().parts);
    EXPECT_EQ(modifiedTold(), std::vector<bool>{true});
    EXPECT_TRUE(session.isModified());
    EXPECT_EQ(session.history()->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    CharacterSession, EditParts,
    ::testing::Values(
        PartCase{"Level", [](CharacterDocument& d) { d.SetLevel(11); }, SheetPart},
        PartCase{"Gold", [](CharacterDocument& d) { d.SetGoldPerson(1234); }, SheetPart},
        PartCase{"Skill", [](CharacterDocument& d) { d.SetSkillLevel(4, 20); }, SkillsPart},
        PartCase{"Quest", [](CharacterDocument& d) { d.SetQuestWord(Difficulty::Hell, 2, 1, 0x1001); }, ActsPart},
        PartCase{"ItemQuantity", [](CharacterDocument& d) { d.Item(1).SetQuantity(77); }, ItemsPart},
        PartCase{"LevelAndQuest",
                 [](CharacterDocument& d) {
                     d.SetLevel(12);
                     d.SetQuestWord(Difficulty::Normal, 0, 0, 1);
                 },
                 SheetPart | ActsPart}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// Setting what is already there, or changing a value and back in one edit,
// changes no byte: no view hears of it and the history stays empty.
TEST_F(CharacterSessionTest, AnEditThatChangesNoByteIsNoEditAtAll)
{
    EXPECT_FALSE(setLevel(10));
    EXPECT_FALSE(session.edit(QStringLiteral("Gold"), [](CharacterDocument& d) {
        const std::int32_t gold = d.GetGoldPerson();
        d.SetGoldPerson(gold + 5);
        d.SetGoldPerson(gold);
    }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(session.history()->count(), 0);
    EXPECT_FALSE(session.isModified());
}

// The modified state follows the bytes, not the steps: it is told when it
// turns, by an edit, an undo or redo back to or away from the file, or a
// second edit that puts the value back, and not again while it holds.
TEST_F(CharacterSessionTest, ModifiedIsToldOnlyWhenItTurns)
{
    setLevel(20);
    setLevel(30);
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true}));
    session.undo();
    session.undo();
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false})) << "undone to the file's bytes";
    session.redo();
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false, true}));
    setLevel(10);
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false, true, false})) << "edited back to the file's level";
    EXPECT_EQ(session.history()->count(), 2);
    EXPECT_EQ(renamed.count(), 0);
}

// Keystrokes in one box are one step and change the modified state once;
// typed back to where they started, the step goes and so does the mark.
TEST_F(CharacterSessionTest, TypingIsOneStep)
{
    const auto type = [this](int value) {
        session.edit(QStringLiteral("Strength"), [value](CharacterDocument& d) { d.SetStrength(value); }, true);
    };
    const std::int32_t start = session.document().GetStrength();
    type(4);
    type(45);
    type(456);
    EXPECT_EQ(changed.count(), 3) << "every keystroke shows";
    EXPECT_EQ(session.history()->count(), 1);
    EXPECT_EQ(modifiedTold(), std::vector<bool>{true});
    type(start);
    EXPECT_EQ(session.history()->count(), 0);
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false}));
}

// Placing and removing items makes the bytes only when asked for: the
// modified state is told once the burst is over, and only if it turned.
TEST_F(CharacterSessionTest, ItemMovesTellTheModifiedStateAfterTheBurst)
{
    ui::ItemEditModel items{session, false};
    items.selectCell(ItemContainer::Stash, 2, 0);
    ASSERT_NE(items.selectedItem(), nullptr);
    const VarkanItem taken = *items.copySelected();
    items.takeOutItem(items.selectedItem(), QStringLiteral("Cut"));
    items.putAtSelection(taken, QStringLiteral("Paste"));
    QCoreApplication::processEvents();
    EXPECT_EQ(modified.count(), 0) << "cut and pasted back: the bytes are the file's";
    EXPECT_EQ(changed.count(), 2);

    items.takeOutItem(items.selectedItem(), QStringLiteral("Cut"));
    QCoreApplication::processEvents();
    EXPECT_EQ(modifiedTold(), std::vector<bool>{true});
    EXPECT_TRUE(session.isModified());
}

// The keyboard's move: one step that undo takes back whole; a refusal
// changes nothing and makes no step.
TEST_F(CharacterSessionTest, MovingTheSelectedItemOneCellIsOneStep)
{
    ui::ItemEditModel items{session, false};
    const std::vector<std::uint8_t> original = session.currentBytes();
    items.selectCell(ItemContainer::Stash, 1, 0);
    EXPECT_EQ(items.moveSelectedBy(-1, 0), StepRefusal::Occupied);
    EXPECT_EQ(items.moveSelectedBy(0, -1), StepRefusal::AtEdge);
    EXPECT_EQ(session.history()->count(), 0);
    EXPECT_EQ(session.currentBytes(), original);

    VarkanItem* moved = items.selectedItem();
    EXPECT_EQ(items.moveSelectedBy(0, 1), StepRefusal::None);
    EXPECT_EQ(session.history()->count(), 1);
    EXPECT_EQ(items.selectedItem(), moved);
    EXPECT_EQ(items.selection().row, 1);
    EXPECT_EQ(items.selection().column, 1);
    EXPECT_EQ(items.cells().At(ItemContainer::Stash, 1, 1), moved);
    EXPECT_EQ(items.cells().At(ItemContainer::Stash, 1, 0), nullptr);
    EXPECT_NE(session.currentBytes(), original);

    session.undo();
    EXPECT_EQ(session.currentBytes(), original);
    EXPECT_NE(items.cells().At(ItemContainer::Stash, 1, 0), nullptr);
    EXPECT_EQ(items.cells().At(ItemContainer::Stash, 1, 1), nullptr);

    items.selectSlot(1);
    EXPECT_EQ(items.moveSelectedBy(1, 0), StepRefusal::NotInGrid) << "nothing in the slot";
}

// A save makes the bytes written the unmodified ones; saved elsewhere, the
// file name is told too. A save that fails tells nothing.
TEST_F(CharacterSessionTest, SaveTellsTheModifiedStateAndANewName)
{
    setLevel(20);
    ASSERT_TRUE(session.save(path).ok());
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false}));
    EXPECT_EQ(renamed.count(), 0) << "saved where it was read";

    setLevel(21);
    EXPECT_FALSE(session.save(dir.file("no-such-folder/hero.vks")).ok());
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(renamed.count(), 0);

    const std::string other = dir.file("copy.vks");
    ASSERT_TRUE(session.save(other).ok());
    EXPECT_EQ(modifiedTold(), (std::vector<bool>{true, false, true, false}));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QString::fromStdString(other));
    EXPECT_EQ(readBytes(other), CharacterCodec::encode(session.document()));
}

// A load replaces a modified character with the file: both are told.
TEST_F(CharacterSessionTest, LoadTellsTheNameAndTheModifiedState)
{
    CharacterSession fresh;
    QSignalSpy freshRenamed(&fresh, &CharacterSession::fileNameChanged);
    QSignalSpy freshModified(&fresh, &CharacterSession::modifiedChanged);
    fresh.edit(QStringLiteral("Level"), [](CharacterDocument& d) { d.SetLevel(3); });
    ASSERT_EQ(fresh.load(path), LoadResult::Loaded);
    ASSERT_EQ(freshRenamed.count(), 1);
    EXPECT_EQ(freshRenamed.at(0).at(0).toString(), QString::fromStdString(path));
    ASSERT_EQ(freshModified.count(), 2);
    EXPECT_FALSE(freshModified.at(1).at(0).toBool());

    EXPECT_NE(fresh.load(dir.file("missing.vks")), LoadResult::Loaded);
    EXPECT_EQ(freshRenamed.count(), 1) << "a failed load changes nothing";
}
