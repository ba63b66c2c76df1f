// The vault session, checked on its file after each step: every
// change written at once, a vault that cannot be read never written, and a
// taken item kept in the file until the character holding it is saved.

#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "ItemEditModel.h"
#include "VaultFile.h"
#include "VaultSession.h"
#include "CharacterSession.h"
#include "SaveFileLayout.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::VaultSession;

namespace {

// Built once, on the first call, and shared by every test, so the session under test and onDisk's
// parser use the same tables.
const ItemSizeTables& sizes()
{
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

// An item of the given base type in no container, at 0,0, as a raw record; the quantity tells
// otherwise equal records apart, so a test can see which emerald lies where.
ItemRecord record(unsigned type, int quantity = 0)
{
    VarkanItem it = item(type, ItemContainer::None, 0, 0);
    it.SetQuantity(static_cast<std::uint32_t>(quantity));
    return it.Raw();
}

// Byte for byte, with no decoding, the reverse of bytesOf.
std::string text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The records the vault file holds now, page by page.
std::vector<std::vector<ItemRecord>> onDisk(const std::string& path)
{
    // The EXPECT makes every look at the disk also check that the file parses with no problem
    // reported.
    const VaultRead read = parseVault(text(readBytes(path)), sizes());
    EXPECT_EQ(read.problem, "");
    std::vector<std::vector<ItemRecord>> pages;
    for (const VaultPage& page : read.pages) {
        pages.emplace_back();
        for (const VaultItem& item : page.items)
            pages.back().push_back(item.record);
    }
    return pages;
}

// Each test gets a fresh temporary folder; the vault file lies in a quillet subfolder that does
// not exist yet, and the session is built but not loaded, so each test calls load first.
class VaultSessionTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("quillet/vault.json");
    // Members are built in declaration order, so dir and path must come before the session that
    // takes the path.
    VaultSession vault{sizes(), QString::fromStdString(path)};
};

TEST_F(VaultSessionTest, NoFileIsAnEmptyVaultWrittenOnTheFirstChangeAndAfterEveryOne)
{
    // A missing file loads as one empty page, and loading alone does not create it.
    ASSERT_TRUE(vault.load());
    EXPECT_FALSE(std::filesystem::exists(path));
    // The first change creates the folder and the file.
    ASSERT_TRUE(vault.put({0, 0, 0}, record(Axe), "Paste"));
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Axe)}}));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak")); // there was nothing to keep

    VaultPlace where;
    ASSERT_TRUE(vault.addPage("Second"));
    ASSERT_TRUE(vault.putAnywhere(record(Emerald), "Paste", &where));
    // VaultPlace reads as page, column, row: the axe fills columns 0 and 1 of page 0, so the first
    // free cell is column 2 of row 0, and the page added just before is not used while page 0 has
    // room.
    EXPECT_EQ(where, (VaultPlace{0, 2, 0}));
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Axe), record(Emerald)}, {}}));

    // Each undo and redo writes the file again; the three undos take back the paste, the new page
    // and the first put, in that order, leaving the single empty page.
    vault.history()->undo();
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Axe)}, {}}));
    vault.history()->undo();
    vault.history()->undo();
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{}}));
    vault.history()->redo();
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Axe)}}));
}

TEST_F(VaultSessionTest, KeepsTheVaultAsItWasOnceBeforeTheFirstChange)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string first = vaultJson({{"Old", 10, 10, {{record(Emerald), 1, 1}}}});
    writeBytes(path, bytesOf(first));
    ASSERT_TRUE(vault.load());
    // Two changes, yet the backup holds the file as loaded, not as it stood after the first
    // change.
    ASSERT_TRUE(vault.putAnywhere(record(Emerald, 2), "Paste"));
    ASSERT_TRUE(vault.putAnywhere(record(Emerald, 3), "Paste"));
    EXPECT_EQ(text(readBytes(path + ".bak")), first);
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{
                                {record(Emerald), record(Emerald, 2), record(Emerald, 3)}}));
}

TEST_F(VaultSessionTest, AVaultThatCannotBeReadIsReadOnlyAndNeverWritten)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A format number the session does not know; the file must survive byte for byte.
    const std::vector<std::uint8_t> newer = bytesOf("{\"format\": 7, \"pages\": [], \"more\": \"to come\"}");
    writeBytes(path, newer);
    EXPECT_FALSE(vault.load());
    EXPECT_EQ(vault.readOnlyReason().toStdString(), "it was written in format 7 by a newer Quillet");
    // Refused edits report the read-only reason through lastError, with the prefix checked below.
    EXPECT_FALSE(vault.putAnywhere(record(Emerald), "Paste"));
    EXPECT_FALSE(vault.addPage("More"));
    EXPECT_EQ(vault.lastError().toStdString(),
              "The vault is read-only: it was written in format 7 by a newer Quillet");
    EXPECT_EQ(readBytes(path), newer);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST_F(VaultSessionTest, AChangeThatCannotBeWrittenIsNotMade)
{
    ASSERT_TRUE(vault.load());
    // Since then a file took the name of the vault's folder: nothing can be
    // written there.
    writeBytes(dir.file("quillet"), {1, 2, 3});
    // Records each message signal so the single failure report can be counted and read.
    QSignalSpy told(&vault, &VaultSession::message);
    // The write fails because the folder cannot be made, so the change is taken back: the page
    // stays empty and no undo step is kept.
    EXPECT_FALSE(vault.putAnywhere(record(Emerald), "Paste"));
    EXPECT_TRUE(vault.vault().pages()[0].items.empty());
    EXPECT_EQ(vault.history()->count(), 0);
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.at(0).at(0).toString().startsWith("Could not write the vault: "))
        << told.at(0).at(0).toString().toStdString();
}

TEST_F(VaultSessionTest, WhatAnotherEditorWroteMeanwhileIsKeptAndTheChangeMadeOnTopOfIt)
{
    ASSERT_TRUE(vault.load());
    ASSERT_TRUE(vault.putAnywhere(record(Emerald, 1), "Paste"));
    // Another editor adds an item of its own.
    const std::string theirs = vaultJson({{"Page 1", 10, 10, {{record(Emerald, 1), 0, 0}, {record(Emerald, 2), 5, 5}}}});
    // Overwrites the file behind the session's back, after its first write.
    writeBytes(path, bytesOf(theirs));
    QSignalSpy told(&vault, &VaultSession::message);
    // Before writing, the session sees the file changed, reads it again and places the new emerald
    // on the other editor's page, keeping their item at 5,5.
    ASSERT_TRUE(vault.putAnywhere(record(Emerald, 3), "Paste"));
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{
                                {record(Emerald, 1), record(Emerald, 2), record(Emerald, 3)}}));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toString().toStdString(),
              "The vault was changed by another editor; Quillet read it again first.");
    // Undoing past their change would drop their item: only this step is left.
    EXPECT_EQ(vault.history()->count(), 1);
    vault.history()->undo();
    // The undo writes their version back, less only this session's emerald.
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Emerald, 1), record(Emerald, 2)}}));
}

TEST_F(VaultSessionTest, AVaultMadeMeanwhileByAnotherEditorIsKept)
{
    ASSERT_TRUE(vault.load()); // no file yet
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeBytes(path, bytesOf(vaultJson({{"Theirs", 10, 10, {{record(Axe), 0, 0}}}})));
    // The new page goes after the page the other editor wrote, not into the empty vault that was
    // loaded, so it is second.
    ASSERT_TRUE(vault.addPage("Mine"));
    EXPECT_EQ(onDisk(path), (std::vector<std::vector<ItemRecord>>{{record(Axe)}, {}}));
    EXPECT_EQ(vault.vault().pages()[1].name, "Mine");
}

TEST_F(VaultSessionTest, AnItemTakenIntoACharacterIsNotTheVaultsToHandOutUntilItsTakeIsUndone)
{
    const std::string hero = dir.file("hero.vks");
    writeBytes(hero, SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
    ui::CharacterSession taker;
    ui::CharacterSession other;
    ASSERT_EQ(taker.load(hero), LoadResult::Loaded);
    ui::ItemEditModel takerItems{taker, false};
    ASSERT_TRUE(vault.load());
    ASSERT_TRUE(vault.putAnywhere(record(Emerald), "Paste"));
    // The id by which take, remove and markText find this item.
    const std::uint64_t id = vault.vault().pages()[0].items[0].id;

    // The take is followed by pasting the item into the character's stash at 0,0; processEvents
    // runs pending events before the vault's mark is read.
    ASSERT_TRUE(vault.take(id, taker));
    takerItems.selectCell(ItemContainer::Stash, 0, 0);
    takerItems.putAtSelection(VarkanItem(record(Emerald)), "Paste Item");
    QCoreApplication::processEvents();
    EXPECT_EQ(vault.markText(id).toStdString(), "Taken by hero.vks");
    // While taken, the vault refuses to remove or hand out the item, yet the file still holds it,
    // since the character holding it is not saved.
    EXPECT_FALSE(vault.remove(id, "Remove"));
    EXPECT_FALSE(vault.take(id, other));
    EXPECT_EQ(vault.lastError().toStdString(), "The item is taken by hero.vks until that is saved.");
    EXPECT_EQ(onDisk(path).at(0).size(), 1u);

    // The paste undone: the vault may hand it out again.
    taker.undo();
    // Runs pending events so the vault sees the undone paste before its mark is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(vault.markText(id).isEmpty());
    EXPECT_TRUE(vault.take(id, other));
}

// Ctrl with an arrow on a page holding an axe (3 rows x 2 columns) at 0,0,
// an emerald beside it at 2,1 and one in the far corner at 9,9.
struct Step {
    const char* name;
    int item; // 0 the axe, 1 the emerald beside it, 2 the one in the corner
    // Cells to move sideways, negative for left.
    int dColumn;
    // Rows to move, negative for up.
    int dRow;
    // Whether moveBy should succeed and add one undo step.
    bool moved;
};

// Shares the fixture, so each case starts from a fresh, unloaded vault.
class VaultStepTest : public VaultSessionTest, public ::testing::WithParamInterface<Step> {};

TEST_P(VaultStepTest, MovesOneCellWhereItFitsAsOneStep)
{
    const Step& step = GetParam();
    ASSERT_TRUE(vault.load());
    ASSERT_TRUE(vault.put({0, 0, 0}, record(Axe), "Paste"));
    ASSERT_TRUE(vault.put({0, 2, 1}, record(Emerald, 1), "Paste"));
    ASSERT_TRUE(vault.put({0, 9, 9}, record(Emerald, 2), "Paste"));
    // Three puts, three steps; a move must add exactly one more, a refused one none.
    const int steps = vault.history()->count();
    // Where each item lies in the file on disk.
    auto places = [&] {
        std::vector<std::pair<int, int>> at;
        // Read from the file, not the session, so each check also proves the move was written; the
        // list is indexed by the same step.item as the session's list below.
        const VaultRead read = parseVault(text(readBytes(path)), sizes());
        for (const VaultItem& kept : read.pages.at(0).items)
            at.emplace_back(kept.column, kept.row);
        return at;
    };
    const auto before = places();
    const std::uint64_t id = vault.vault().pages()[0].items[static_cast<std::size_t>(step.item)].id;

    // Worked cases: the axe fills columns 0 to 1 and rows 0 to 2, so one row down it lands on rows
    // 1 to 3, over its own old cells, which do not block it; one column right it would take column
    // 2 row 1, where the emerald lies, and is refused; the corner emerald at 9,9 cannot go right
    // or down off the page.
    EXPECT_EQ(vault.moveBy(id, step.dColumn, step.dRow), step.moved);
    auto expected = before;
    if (step.moved) {
        expected[static_cast<std::size_t>(step.item)].first += step.dColumn;
        expected[static_cast<std::size_t>(step.item)].second += step.dRow;
        EXPECT_EQ(vault.history()->count(), steps + 1);
        // The move is a single undo step named Move Item, and undoing it puts the file back as
        // before.
        EXPECT_EQ(vault.history()->undoText(), "Move Item");
    } else {
        EXPECT_EQ(vault.history()->count(), steps);
        // A refused move leaves history and file as they were and says why.
        EXPECT_EQ(vault.lastError(), "The item does not fit there.");
    }
    EXPECT_EQ(places(), expected);
    if (step.moved) {
        vault.history()->undo();
        EXPECT_EQ(places(), before);
    }
}

// The last argument names each case after Step::name, so a failing case shows as, for example,
// Steps/VaultStepTest.MovesOneCellWhereItFitsAsOneStep/emeraldUp.
INSTANTIATE_TEST_SUITE_P(
    Steps, VaultStepTest,
    ::testing::Values(Step{"axeDownOverItsOwnCells", 0, 0, 1, true}, Step{"axeLeftAtTheEdge", 0, -1, 0, false},
                      Step{"axeUpAtTheEdge", 0, 0, -1, false}, Step{"axeRightOntoTheEmerald", 0, 1, 0, false},
                      Step{"emeraldLeftOntoTheAxe", 1, -1, 0, false}, Step{"emeraldUp", 1, 0, -1, true},
                      Step{"emeraldRight", 1, 1, 0, true}, Step{"cornerRightAtTheEdge", 2, 1, 0, false},
                      Step{"cornerDownAtTheEdge", 2, 0, 1, false}, Step{"cornerLeft", 2, -1, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
