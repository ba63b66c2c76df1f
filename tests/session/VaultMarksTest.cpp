// The vault's promise, step by step through the sessions, with no window:
// an item moved between the vault and a character is in at least one file
// on disk at every moment, and in exactly one once the character is saved
// or discarded, whichever way that comes about, a crash included. Each
// step is checked by reading vault.json and the save files from disk.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterSession.h"
#include "ItemEditModel.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "SnapshotStore.h"
#include "VaultFile.h"
#include "VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CharacterSession;
using quillet::ui::VaultSession;

namespace {

const ItemSizeTables& sizes()
{
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

// The ring every case moves; the character holds like ones of its own, so
// the counting of identical records is tried each time.
ItemRecord ring()
{
    return withoutPlace(item(Emerald, ItemContainer::None, 0, 0).Raw());
}

std::uint32_t ringsInSave(const std::string& path)
{
    const CharacterDocument document = CharacterCodec::decode(readBytes(path));
    std::vector<ItemRecord> records;
    for (std::size_t i = 0; i < document.itemListCount(); ++i)
        records.push_back(document.Item(i).Raw());
    return countOf(records, ring());
}

std::uint32_t ringsInVault(const std::string& path)
{
    if (!std::filesystem::exists(path))
        return 0; // none written yet
    const auto bytes = readBytes(path);
    const VaultRead read = parseVault(std::string(bytes.begin(), bytes.end()), sizes());
    EXPECT_EQ(read.problem, "");
    std::uint32_t rings = 0;
    for (const VaultPage& page : read.pages)
        for (const VaultItem& kept : page.items)
            rings += kept.record == ring() ? 1 : 0;
    return rings;
}

std::uint32_t marksInVault(const std::string& path)
{
    const auto bytes = readBytes(path);
    const VaultRead read = parseVault(std::string(bytes.begin(), bytes.end()), sizes());
    std::uint32_t marks = 0;
    for (const VaultPage& page : read.pages)
        for (const VaultItem& kept : page.items)
            marks += kept.mark ? 1 : 0;
    return marks;
}

enum class Move { TakeFromVault, GiveToVault };

enum class End {
    Save,           // File > Save, and the window stays
    SaveAs,         // to another file
    CloseSave,      // the close question's Save, or Exit's
    CloseDiscard,   // the close question's Discard, or Exit's
    UndoThenSave,   // the move undone in the character, then saved
    CrashRecoverSave, // killed (or the desktop session ended), then Recover and Save
    CrashDiscard,   // killed, and the autosave discarded at the next start
};

struct Case {
    const char* name;
    Move move;
    End end;
};

// The crashed editor: a claim no running editor holds.
constexpr std::uint64_t CrashedEditor = 987654321;

class VaultMarks : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        claim = fileio::SnapshotClaim::take();
        ASSERT_NE(claim, nullptr);
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        // Two rings of its own in the stash.
        for (int i = 0; i < 2; ++i)
            doc.appendItem(item(Emerald, ItemContainer::Stash, 0, i));
        doc.SetItemCount(2);
        writeBytes(hero, CharacterCodec::encode(doc));
    }

    // The rings there are in the files that count now: the vault and the
    // character's file.
    std::uint32_t ringsOnDisk(const std::string& save) const { return ringsInVault(vaultPath) + ringsInSave(save); }

    StateHome state;
    std::unique_ptr<fileio::SnapshotClaim> claim;
    TempDir dir;
    std::string hero = dir.file("hero.vks");
    std::string other = dir.file("other.vks");
    std::string vaultPath = dir.file("vault.json");
};

TEST_P(VaultMarks, EveryItemIsInOneFileOnceSettledAndInAtLeastOneMeanwhile)
{
    const Case& c = GetParam();
    // The first editor: it crashes in the crash cases, so it is not the
    // claim's; otherwise it is.
    const bool crash = c.end == End::CrashRecoverSave || c.end == End::CrashDiscard;
    auto vault = std::make_unique<VaultSession>(sizes(), QString::fromStdString(vaultPath),
                                                crash ? CrashedEditor : claim->processId());
    ASSERT_TRUE(vault->load());
    if (c.move == Move::TakeFromVault) {
        ASSERT_TRUE(vault->putAnywhere(ring(), "Paste"));
    }
    auto character = std::make_unique<CharacterSession>();
    ASSERT_EQ(character->load(hero), LoadResult::Loaded);
    ui::ItemEditModel items{*character, false};
    const std::uint32_t real = ringsOnDisk(hero);

    if (c.move == Move::TakeFromVault) {
        const std::uint64_t id = vault->vault().pages()[0].items[0].id;
        ASSERT_TRUE(vault->take(id, *character));
        items.selectCell(ItemContainer::Stash, 5, 5);
        items.putAtSelection(VarkanItem(ring()), QStringLiteral("Paste Item"));
    } else {
        items.selectCell(ItemContainer::Stash, 1, 0);
        ASSERT_NE(items.selectedItem(), nullptr);
        ASSERT_TRUE(vault->give(std::nullopt, items.selectedItem()->Raw(), *character, true, "Move Item"));
        items.takeOutItem(items.selectedItem(), QStringLiteral("Move Item"));
    }
    QCoreApplication::processEvents();
    EXPECT_GE(ringsOnDisk(hero), real) << "after the move";
    EXPECT_EQ(marksInVault(vaultPath), 1u) << "the mark is in the file, for a crash to find";

    std::string saved = hero;
    switch (c.end) {
    case End::Save:
        ASSERT_TRUE(character->save(hero).ok());
        break;
    case End::SaveAs:
        ASSERT_TRUE(character->save(other).ok());
        saved = other;
        break;
    case End::CloseSave:
        ASSERT_TRUE(character->save(hero).ok());
        character->closeViews();
        break;
    case End::CloseDiscard:
        character->closeViews();
        break;
    case End::UndoThenSave:
        character->undo();
        QCoreApplication::processEvents();
        EXPECT_GE(ringsOnDisk(hero), real) << "after the undo";
        ASSERT_TRUE(character->save(hero).ok());
        break;
    case End::CrashRecoverSave:
    case End::CrashDiscard: {
        // Killed: nothing closes, nothing settles; what the autosave held
        // is what the next editor recovers.
        const std::vector<std::uint8_t> autosave = character->currentBytes();
        character.reset();
        vault.reset();
        EXPECT_GE(ringsOnDisk(hero), real) << "after the crash";
        vault = std::make_unique<VaultSession>(sizes(), QString::fromStdString(vaultPath), claim->processId());
        ASSERT_TRUE(vault->load());
        if (c.end == End::CrashDiscard) {
            vault->settleDeadMarks([](const std::string&) { return false; });
            break;
        }
        // The autosave is still to be decided: the start leaves its marks.
        vault->settleDeadMarks([&](const std::string& file) { return file == markFileName(hero); });
        EXPECT_EQ(marksInVault(vaultPath), 1u) << "settled before the autosave was decided";
        character = std::make_unique<CharacterSession>();
        vault->follow(character.get());
        character->loadKeptAside(hero, autosave, readBytes(hero), nullptr);
        ASSERT_TRUE(character->save(hero).ok());
        break;
    }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ringsOnDisk(saved), real) << "settled";
    EXPECT_EQ(marksInVault(vaultPath), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, VaultMarks,
    ::testing::Values(Case{"TakeSave", Move::TakeFromVault, End::Save},
                      Case{"TakeSaveAs", Move::TakeFromVault, End::SaveAs},
                      Case{"TakeCloseSave", Move::TakeFromVault, End::CloseSave},
                      Case{"TakeCloseDiscard", Move::TakeFromVault, End::CloseDiscard},
                      Case{"TakeUndoThenSave", Move::TakeFromVault, End::UndoThenSave},
                      Case{"TakeCrashRecoverSave", Move::TakeFromVault, End::CrashRecoverSave},
                      Case{"TakeCrashDiscard", Move::TakeFromVault, End::CrashDiscard},
                      Case{"GiveSave", Move::GiveToVault, End::Save},
                      Case{"GiveSaveAs", Move::GiveToVault, End::SaveAs},
                      Case{"GiveCloseSave", Move::GiveToVault, End::CloseSave},
                      Case{"GiveCloseDiscard", Move::GiveToVault, End::CloseDiscard},
                      Case{"GiveUndoThenSave", Move::GiveToVault, End::UndoThenSave},
                      Case{"GiveCrashRecoverSave", Move::GiveToVault, End::CrashRecoverSave},
                      Case{"GiveCrashDiscard", Move::GiveToVault, End::CrashDiscard}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
