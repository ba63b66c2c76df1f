// The rules of moving items, asked of the one object that owns them, with
// no window: whether an item may go from a character or the vault to a place
// of a character or a vault page, with the one reason a user is shown; and
// what a move does, one step in each character it touches.

#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterSession.h"
#include "ItemEditModel.h"
#include "ItemFixtures.h"
#include "ItemMoves.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using namespace quillet::ui;

namespace {

// Built once on first call and shared by every test, so the vault session gets the same size
// tables each time.
const ItemSizeTables& sizes()
{
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

// The exact texts a user is shown; a case passes only if the verdict's reason matches one of them
// word for word, or is empty when the move is allowed.
constexpr const char* TooFarDown = "Item would extend too far down from that space";
constexpr const char* OutOfStash = "Item would be out the right side of the stash";
constexpr const char* OutOfCube = "Item would be out the right side of the cube";
constexpr const char* Belt = "Only items that are 1x1 can be loaded into the belt";
constexpr const char* Occupied =
    "The space that item would take is already occupied (by an item besides the selected one)";
constexpr const char* Gemmed = "The selected item is gemmed.  Gemmed items cannot currently be moved/removed.";
constexpr const char* OffThePage = "The item does not fit there.";

// Where an item of a case comes from, and where it goes.
enum class Side { A, B, Vault, File };

// One row of the judge table: where the carried item comes from, the kind of move, where it is
// put, and what the verdict must say about it.
struct JudgeCase {
    const char* name;
    Side from;
    // The item of `from` at that place (for the vault: its only item; for
    // a file: an emerald from nowhere).
    Place at;
    // With Copy the source keeps its item, which is why a copy may land where a move is refused
    // and never offers a swap.
    MoveKind kind;
    Side to;
    Place place; // for the vault: row and column of page 0
    const char* reason;
    // The type of the item it would land on, if any, and whether it could
    // go back where the moving item came from.
    std::optional<unsigned> landsOn;
    // Expected only where landsOn is set; a copy, or a landing whose target item cannot fit back
    // at the source, expects false.
    bool canSwap;
};

class ItemMovesTest : public ::testing::Test {
protected:
    // Each test starts from two freshly written and loaded characters and a vault that holds just
    // one axe, at page 0, column 0, row 0.
    void SetUp() override
    {
        // A: an axe (3 x 2) at the inventory's corner, an emerald in the
        // stash and one in the belt, a gemmed sallet (2 x 2) beside the axe.
        load(a, aItems, "a.vks",
             {item(Axe, ItemContainer::Inventory, 0, 0), item(Emerald, ItemContainer::Stash, 0, 0),
              item(Emerald, ItemContainer::Belt, 0, 0), item(Sallet, ItemContainer::Inventory, 0, 4, 1)});
        // B: a sallet at the stash's corner, a dagger (2 x 1) at the
        // inventory's and an emerald beside it.
        load(b, bItems, "b.vks",
             {item(Sallet, ItemContainer::Stash, 0, 0), item(Dagger, ItemContainer::Inventory, 0, 0),
              item(Emerald, ItemContainer::Inventory, 1, 1)});
        ASSERT_TRUE(vault.load());
        ASSERT_TRUE(vault.put({0, 0, 0}, item(Axe, ItemContainer::None, 0, 0).Raw(), QStringLiteral("Put")));
        // Kept so that the carried item and the mark checks can find the axe by id rather than by
        // position.
        vaultAxe = vault.vault().pages()[0].items[0].id;
    }

    // Reused by a test to reload b from another file; emplace then builds a new edit model over
    // the reloaded session in place of the old one.
    void load(CharacterSession& session, std::optional<ItemEditModel>& model, const char* name,
              const std::vector<VarkanItem>& items)
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
        for (const VarkanItem& it : items)
            doc.appendItem(it);
        // Set to match the items appended, so the encoded bytes agree with the list that was
        // built.
        doc.SetItemCount(static_cast<std::uint16_t>(items.size()));
        const std::string path = dir.file(name);
        writeBytes(path, CharacterCodec::encode(doc));
        ASSERT_EQ(session.load(path), LoadResult::Loaded);
        // The model keeps a reference to the session, so the session must outlive it.
        model.emplace(session, false);
    }

    ItemEditModel& character(Side side) { return side == Side::A ? *aItems : *bItems; }

    // An equipped place keeps its slot number in the row, so its column is passed as 0; every
    // other container is looked up by column and then row.
    static VarkanItem* at(const ItemEditModel& items, const Place& place)
    {
        return items.cells().At(place.container, place.container == ItemContainer::Equipped ? 0 : place.column,
                                  place.row);
    }

    // Fills only the fields its source has: a vault item gets its record, spot and id; a file item
    // only the item itself; a character item also the pointer to the item in the model's cells.
    CarriedItem carried(Side side, const Place& place)
    {
        CarriedItem carried;
        if (side == Side::Vault) {
            carried.item = VarkanItem(vault.vault().item(vaultAxe)->record);
            carried.from = ItemSpot::in(vault, {0, 0, 0});
            carried.vaultId = vaultAxe;
        } else if (side == Side::File) {
            // With no source spot and no character pointer, nothing at the source can be taken
            // away or swapped into.
            carried.item = item(Emerald, ItemContainer::None, 0, 0);
        } else {
            ItemEditModel& session = character(side);
            carried.inCharacter = at(session, place);
            // A copy of the item, taken while the pointer still points at it in the cells.
            carried.item = *carried.inCharacter;
            carried.from = ItemSpot::in(session, place);
        }
        return carried;
    }

    ItemSpot spot(Side side, const Place& place)
    {
        // A vault place is read as page 0 with the place's column and row; the container in it is
        // not used.
        return side == Side::Vault ? ItemSpot::in(vault, {0, place.column, place.row})
                                   : ItemSpot::in(character(side), place);
    }

    TempDir dir;
    CharacterSession a;
    CharacterSession b;
    // Declared after both sessions, so they are destroyed before the sessions they refer to.
    std::optional<ItemEditModel> aItems;
    std::optional<ItemEditModel> bItems;
    // Members are built in declaration order, so dir already exists when its path is used here.
    VaultSession vault{sizes(), QString::fromStdString(dir.file("vault.json"))};
    // Zero only until SetUp reads the real id from the page.
    std::uint64_t vaultAxe = 0;
};

// Each helper takes row then column and stores them in that order in the place.
constexpr Place inv(int row, int column) { return {ItemContainer::Inventory, row, column}; }
constexpr Place stash(int row, int column) { return {ItemContainer::Stash, row, column}; }
constexpr Place cube(int row, int column) { return {ItemContainer::Cube, row, column}; }
constexpr Place belt(int row, int column) { return {ItemContainer::Belt, row, column}; }
// The slot number goes in the row field; see at() for how it is read back.
constexpr Place slot(int number) { return {ItemContainer::Equipped, number, 0}; }

// Every case is checked for the exact reason, for allowed() meaning an empty reason, for the type
// of the item landed on, and for whether a swap is offered.
TEST_F(ItemMovesTest, JudgesEveryWayAnItemMayGoWithOneReason)
{
    using enum Side;
    const MoveKind Move = MoveKind::Move;
    const MoveKind Copy = MoveKind::Copy;
    const JudgeCase cases[] = {
        {"a ring to a free stash cell", A, stash(0, 0), Move, A, stash(1, 0), "", std::nullopt, false},
        {"the axe down its own inventory", A, inv(0, 0), Move, A, inv(1, 0), "", std::nullopt, false},
        {"the axe too far down", A, inv(0, 0), Move, A, inv(2, 0), TooFarDown, std::nullopt, false},
        {"the axe out of the stash", A, inv(0, 0), Move, B, stash(0, 5), OutOfStash, std::nullopt, false},
        {"the axe out of the cube", A, inv(0, 0), Move, A, cube(0, 2), OutOfCube, std::nullopt, false},
        {"the axe to another belt", A, inv(0, 0), Move, B, belt(0, 1), Belt, std::nullopt, false},
        {"the axe to a slot", A, inv(0, 0), Move, B, slot(4), "", std::nullopt, false},
        {"the axe over the gemmed sallet's cells", A, inv(0, 0), Move, A, inv(0, 3), Occupied, std::nullopt, false},
        {"a ring onto the belt's ring", A, stash(0, 0), Move, A, belt(0, 0), "", Emerald, true},
        {"the axe onto another's sallet swaps", A, inv(0, 0), Move, B, stash(0, 0), "", Sallet, true},
        {"the dagger onto another's axe", B, inv(0, 0), Move, A, inv(0, 0), "", Axe, false}, // the emerald is in its way
        {"a copy never swaps", A, inv(0, 0), Copy, B, stash(0, 0), "", Sallet, false},
        {"the gemmed sallet stays", A, inv(0, 4), Move, B, inv(2, 4), Gemmed, std::nullopt, false},
        {"the gemmed sallet is copied", A, inv(0, 4), Copy, B, inv(2, 4), "", std::nullopt, false},
        {"onto the gemmed sallet", A, stash(0, 0), Move, A, inv(0, 4), Gemmed, Sallet, false},
        {"a file's ring onto the gemmed sallet", File, {}, Copy, A, inv(0, 4), Gemmed, Sallet, false},
        {"a file's ring to a cube", File, {}, Copy, B, cube(3, 2), "", std::nullopt, false},
        {"the vault's axe onto a ring", Vault, {}, Move, A, stash(0, 0), "", Emerald, false},
        {"the vault's axe to another belt", Vault, {}, Move, B, belt(0, 0), Belt, std::nullopt, false},
        {"the axe onto the vault's axe", A, inv(0, 0), Move, Vault, {ItemContainer::None, 0, 1}, OffThePage,
         std::nullopt, false},
        {"the axe beside the vault's axe", A, inv(0, 0), Move, Vault, {ItemContainer::None, 0, 2}, "", std::nullopt,
         false},
        {"the gemmed sallet to the vault", A, inv(0, 4), Move, Vault, {ItemContainer::None, 0, 5}, Gemmed,
         std::nullopt, false},
        {"the vault's axe over its own cells", Vault, {}, Move, Vault, {ItemContainer::None, 1, 1}, "",
         std::nullopt, false},
        {"a copy of it over them", Vault, {}, Copy, Vault, {ItemContainer::None, 1, 1}, OffThePage, std::nullopt,
         false},
        {"the vault's axe off the page", Vault, {}, Move, Vault, {ItemContainer::None, 9, 9}, OffThePage,
         std::nullopt, false},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveVerdict verdict = ItemMoves::judge(carried(c.from, c.at), spot(c.to, c.place), c.kind);
        EXPECT_EQ(verdict.reason.toStdString(), c.reason);
        EXPECT_EQ(verdict.allowed(), std::string(c.reason).empty());
        // An assertion, so a missing landsOn never reaches the dereference just below.
        ASSERT_EQ(verdict.landsOn != nullptr, c.landsOn.has_value());
        if (c.landsOn) {
            EXPECT_EQ(verdict.landsOn->GetBaseType(), *c.landsOn);
        }
        EXPECT_EQ(verdict.canSwap, c.canSwap);
    }
}

TEST_F(ItemMovesTest, AMarkedVaultItemIsRefusedToAnyoneButItsHolder)
{
    // Moving the vault axe into A marks it in the vault as taken by A; the callback is not reached
    // because the stash cell is free.
    ASSERT_TRUE(ItemMoves::move(carried(Side::Vault, {}), spot(Side::A, stash(1, 0)), QStringLiteral("Move Item"),
                                [](const VarkanItem&, bool) { return Landing::Cancel; })
                    .done());
    // Judged for B while the mark from the move into A still stands.
    const MoveVerdict verdict =
        ItemMoves::judge(carried(Side::Vault, {}), spot(Side::B, inv(0, 2)), MoveKind::Move);
    EXPECT_EQ(verdict.reason.toStdString(), "The item is taken by a.vks until that is saved.");
    // A copy of it is anyone's.
    EXPECT_TRUE(ItemMoves::judge(carried(Side::Vault, {}), spot(Side::B, inv(0, 2)), MoveKind::Copy).allowed());
}

// A swap touches two sessions; each records one step of its own, so each must be undone
// separately.
TEST_F(ItemMovesTest, ASwapBetweenCharactersIsOneStepInEachAndUndoesInEach)
{
    const auto before = std::pair{a.currentBytes(), b.currentBytes()};
    int asked = 0;
    // The callback is told what lies at the target and whether a swap is possible; answering
    // Cancel must leave both characters byte for byte as before.
    const MoveResult cancelled = ItemMoves::move(carried(Side::A, inv(0, 0)), spot(Side::B, stash(0, 0)),
                                                 QStringLiteral("Move Item"), [&](const VarkanItem& there, bool swap) {
                                                     ++asked;
                                                     EXPECT_EQ(there.GetBaseType(), Sallet);
                                                     EXPECT_TRUE(swap);
                                                     return Landing::Cancel;
                                                 });
    EXPECT_EQ(cancelled.outcome, MoveResult::Outcome::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(std::pair(a.currentBytes(), b.currentBytes()), before);

    const MoveResult swapped = ItemMoves::move(carried(Side::A, inv(0, 0)), spot(Side::B, stash(0, 0)),
                                               QStringLiteral("Move Item"),
                                               [](const VarkanItem&, bool) { return Landing::Swap; });
    EXPECT_EQ(swapped.outcome, MoveResult::Outcome::Swapped);
    ASSERT_NE(at(*aItems, inv(0, 0)), nullptr);
    EXPECT_EQ(at(*aItems, inv(0, 0))->GetBaseType(), Sallet);
    ASSERT_NE(at(*bItems, stash(0, 0)), nullptr);
    EXPECT_EQ(at(*bItems, stash(0, 0))->GetBaseType(), Axe);
    // A gave up the axe and took the sallet, B the other way round, so each keeps its earlier
    // count of four and three.
    EXPECT_EQ(a.document().itemListCount(), 4u);
    EXPECT_EQ(b.document().itemListCount(), 3u);
    EXPECT_EQ(a.history()->count(), 1);
    EXPECT_EQ(b.history()->count(), 1);
    // The step is named for the swap, not for the description passed to move.
    EXPECT_EQ(a.history()->text(0), QStringLiteral("Swap Items"));
    a.undo();
    b.undo();
    EXPECT_EQ(std::pair(a.currentBytes(), b.currentBytes()), before);
}

TEST_F(ItemMovesTest, IntoAndOutOfTheVaultTheVaultFileHoldsTheItemFirst)
{
    // A ring given: written to the vault, marked, then gone from A.
    ASSERT_TRUE(ItemMoves::move(carried(Side::A, stash(0, 0)), spot(Side::Vault, {ItemContainer::None, 0, 5}),
                                QStringLiteral("Move Item"), [](const VarkanItem&, bool) { return Landing::Cancel; })
                    .done());
    // A had four items and now has three: the emerald is gone once the vault holds it.
    EXPECT_EQ(a.document().itemListCount(), 3u);
    EXPECT_EQ(a.history()->count(), 1);
    // The page now has the axe from SetUp and the emerald just given, placed at row 0, column 5.
    ASSERT_EQ(vault.vault().pages()[0].items.size(), 2u);
    const VaultItem& given = vault.vault().pages()[0].items[1];
    EXPECT_EQ(VarkanItem(given.record).GetBaseType(), Emerald);
    EXPECT_TRUE(given.mark.has_value());

    // The vault's axe taken into B: B holds it, the vault keeps it, marked.
    ASSERT_TRUE(ItemMoves::move(carried(Side::Vault, {}), spot(Side::B, inv(0, 2)), QStringLiteral("Move Item"),
                                [](const VarkanItem&, bool) { return Landing::Cancel; })
                    .done());
    // B held three items and now holds four, while the vault still lists both items, the axe now
    // carrying a mark.
    EXPECT_EQ(b.document().itemListCount(), 4u);
    EXPECT_TRUE(vault.vault().item(vaultAxe)->mark.has_value());
    EXPECT_EQ(vault.vault().pages()[0].items.size(), 2u);
}

TEST_F(ItemMovesTest, AnItemOutsideEveryGridGoesToTheFirstFreePlace)
{
    // A long axe standing below the stash's last row.
    load(b, bItems, "stray.vks", {item(Axe, ItemContainer::Stash, 3, 0), item(Sallet, ItemContainer::Inventory, 0, 0)});
    // Item 0 is the axe; one call finds it a place and records a single step in b.
    ASSERT_TRUE(ItemMoves::moveToFirstFree(b, 0, QStringLiteral("Move to a Free Place")).done());
    const Footprint placed = footprintOf(b.document().Item(0));
    EXPECT_EQ(placed.container, ItemContainer::Inventory);
    EXPECT_EQ(placed.row, 0);
    // The sallet fills columns 0 and 1 of the inventory's first rows, so the first free place for
    // the axe begins at column 2.
    EXPECT_EQ(placed.column, 2); // beside the sallet
    EXPECT_EQ(b.history()->count(), 1);
}

} // namespace
