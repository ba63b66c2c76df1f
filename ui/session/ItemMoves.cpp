/*
 * Decides and carries out moves, copies and puts of items into characters with an open item editor
 * and into vaults. judge checks a landing without changing anything. move, copy and put all go
 * through carry, which cancels when the carried item no longer lies where it was picked up, and
 * then judges again in intoCharacter or intoVault before anything changes. Changes are made
 * through ItemEditModel steps and VaultSession calls, so a move between two sides can be two
 * steps, with the receiving side changed first. Refusals come back as a MoveResult carrying a
 * caption and text for the user.
 */
#include "ItemMoves.h"

#include "CharacterText.h"
#include "FreePlace.h"
#include "GameSizes.h"
#include "CharacterSession.h"
#include "ItemEditModel.h"
#include "VaultSession.h"

namespace quillet::ui {

namespace {

// A result with no caption or reason, for outcomes that show no message.
MoveResult ended(MoveResult::Outcome outcome)
{
    MoveResult result;
    result.outcome = outcome;
    return result;
}

// Caption and text come from the refusal's fixed words, read as UTF-8.
MoveResult refused(MoveRefusal refusal)
{
    const RefusalWords words = refusalWords(refusal);
    return {MoveResult::Outcome::Refused, QString::fromUtf8(words.caption), QString::fromUtf8(words.text)};
}

MoveResult refused(const QString& reason)
{
    // Reasons from a session come as free text and get the caption Error.
    return {MoveResult::Outcome::Refused, QStringLiteral("Error"), reason};
}

MoveResult refused(const MoveVerdict& verdict)
{
    return {MoveResult::Outcome::Refused, verdict.caption, verdict.reason};
}

void refuse(MoveVerdict& verdict, MoveRefusal refusal)
{
    const RefusalWords words = refusalWords(refusal);
    verdict.refusal = refusal;
    verdict.caption = QString::fromUtf8(words.caption);
    verdict.reason = QString::fromUtf8(words.text);
}

void refuse(MoveVerdict& verdict, const QString& reason)
{
    verdict.caption = QStringLiteral("Error");
    verdict.reason = reason;
}

// A null item counts as not gemmed.
bool isGemmed(const VarkanItem* item)
{
    return item != nullptr && item->GetGemCount() > 0;
}

// Whether the item landed on may go back where the moving item came from.
bool swapFitsBack(const CarriedItem& item, ItemEditModel& target, const Place& to, const VarkanItem& landsOn)
{
    // Only a character whose item editor is open knows its cells.
    ItemEditModel* source = item.from.items.data();
    // Without an open editor on the source there are no cells to check, so no swap is offered.
    if (source == nullptr)
        return false;
    // Within one character, swapFits checks both items against the same cells.
    if (source == &target && item.inCharacter != nullptr)
        return swapFits(target.cells(), *item.inCharacter, to, landsOn);
    // A cut put back into its own character: the item landed on leaves its
    // place for the cut's.
    const VarkanItem* leaving = source == &target ? &landsOn : item.inCharacter;
    // Across characters the moving item counts as gone from the source's cells at from.place, and
    // the landed-on item's own rows and columns must fit there.
    return fitsOnceGone(source->cells(), item.from.place, leaving, landsOn.Rows(), landsOn.Columns());
}

MoveVerdict judgeCharacter(const CarriedItem& item, ItemEditModel& target, const Place& to, MoveKind kind)
{
    MoveVerdict verdict;
    const bool move = kind == MoveKind::Move;
    // Only moves out of a vault with a known id are checked; a copy passes.
    if (move && item.vaultId && item.from.vault) {
        // Its giver may take it back; nobody else may take a marked item.
        const QString refusal = item.from.vault->refusalFor(*item.vaultId, &target.session());
        if (!refusal.isEmpty()) {
            refuse(verdict, refusal);
            return verdict;
        }
    }
    const unsigned type = item.item.GetBaseType();
    // With ownSizes the item keeps its own rows and columns; otherwise the target editor's tables
    // give them by base type.
    verdict.rows = item.ownSizes ? item.item.Rows() : target.sizes().ItemTypeRows[type];
    verdict.columns = item.ownSizes ? item.item.Columns() : target.sizes().ItemTypeColumns[type];
    // Only a move within one character passes the moving item, so its own cells count as free to
    // it.
    const bool within = move && item.from.items == &target && item.inCharacter != nullptr;
    const Arrival arrival = judgeArrival(target.session().document(), target.cells(), to, within ? item.inCharacter : nullptr,
                                         move && isGemmed(item.inCharacter), verdict.rows, verdict.columns);
    verdict.landsOn = arrival.landsOn;
    if (arrival.refusal != MoveRefusal::None) {
        refuse(verdict, arrival.refusal);
        return verdict;
    }
    // Swapping is offered only to moves that land on an item able to go back where the moving item
    // came from; a copy can only replace.
    verdict.canSwap = move && verdict.landsOn != nullptr && swapFitsBack(item, target, to, *verdict.landsOn);
    return verdict;
}

MoveVerdict judgeVault(const CarriedItem& item, VaultSession& target, const VaultPlace& to, MoveKind kind)
{
    MoveVerdict verdict;
    const bool move = kind == MoveKind::Move;
    // The vault's own size for the record is used, not the item's rows and columns.
    const CellSize size = target.vault().sizeOf(item.item.Raw());
    verdict.rows = size.rows;
    verdict.columns = size.columns;
    // A gemmed item is never moved from a character into a vault; a copy may still go.
    if (move && isGemmed(item.inCharacter)) {
        refuse(verdict, MoveRefusal::Gemmed);
        return verdict;
    }
    if (target.isReadOnly()) {
        refuse(verdict, QStringLiteral("The vault is read-only: %1").arg(target.readOnlyReason()));
        return verdict;
    }
    // Within the vault the item's own cells are free for it.
    std::optional<std::size_t> except;
    if (move && item.vaultId && item.from.vault == &target)
        if (const auto found = target.vault().find(*item.vaultId); found && found->first == to.page)
            except = found->second;
    // For example, an item moved one cell on its own page may overlap its old cells; on another
    // page nothing is excepted.
    if (!target.vault().fits(to, size, except))
        refuse(verdict, MoveRefusal::NotOnPage);
    return verdict;
}

} // namespace

// A character spot holds the session, the editor and the place; a vault spot holds only the vault
// and its place.
ItemSpot ItemSpot::in(ItemEditModel& items, const Place& place)
{
    ItemSpot spot;
    spot.character = &items.session();
    spot.items = &items;
    spot.place = place;
    return spot;
}

ItemSpot ItemSpot::in(VaultSession& vault, const VaultPlace& place)
{
    ItemSpot spot;
    spot.vault = &vault;
    spot.vaultPlace = place;
    return spot;
}

MoveVerdict ItemMoves::judge(const CarriedItem& item, const ItemSpot& to, MoveKind kind)
{
    if (to.items)
        return judgeCharacter(item, *to.items, to.place, kind);
    if (to.vault)
        return judgeVault(item, *to.vault, to.vaultPlace, kind);
    return {};
}

MoveResult ItemMoves::move(const CarriedItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask)
{
    return carry(item, to, MoveKind::Move, what, ask);
}

MoveResult ItemMoves::copy(const CarriedItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask)
{
    return carry(item, to, MoveKind::Copy, what, ask);
}

MoveResult ItemMoves::put(const VarkanItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask,
                          bool ownSizes)
{
    // No source is set, so nothing is taken out of a character or marked in a vault.
    CarriedItem carried;
    carried.item = item;
    carried.ownSizes = ownSizes;
    return carry(carried, to, MoveKind::Copy, what, ask);
}

MoveResult ItemMoves::carry(const CarriedItem& item, const ItemSpot& to, MoveKind kind, const QString& what,
                            const AskLanding& ask)
{
    // The item must still lie where it was found.
    if (item.inCharacter != nullptr) {
        // Equipped places are read with column 0; a closed source editor, or a different item
        // there now, cancels without a message.
        const Place& from = item.from.place;
        if (!item.from.items
            || item.from.items->cells().At(from.container,
                                               from.container == ItemContainer::Equipped ? 0 : from.column, from.row)
                   != item.inCharacter)
            return ended(MoveResult::Outcome::Cancelled);
    }
    if (to.items)
        return intoCharacter(item, *to.items, to.place, kind, what, ask);
    if (to.vault)
        return intoVault(item, *to.vault, to.vaultPlace, kind, what);
    return ended(MoveResult::Outcome::Cancelled);
}

MoveResult ItemMoves::intoCharacter(const CarriedItem& item, ItemEditModel& target, const Place& to, MoveKind kind,
                                    const QString& what, const AskLanding& ask)
{
    // The same checks as judge, so a caller that never judged is still refused.
    const MoveVerdict verdict = judgeCharacter(item, target, to, kind);
    if (!verdict.allowed())
        return refused(verdict);
    const bool move = kind == MoveKind::Move;
    ItemEditModel* source = item.from.items.data();
    CharacterSession& taker = target.session();
    VarkanItem* const landsOn = verdict.landsOn;
    // A move within one character is one step of it, with no vault involved.
    if (move && source == &target && item.inCharacter != nullptr) {
        VarkanItem* moving = item.inCharacter;
        const Footprint now = footprintOf(*moving);
        // Dropped on its own top-left cell: done, with no step in the history.
        if (now.container == to.container && now.row == to.row && now.column == to.column)
            return ended(MoveResult::Outcome::Done);
        if (landsOn != nullptr) {
            // ask is given the landed-on item and whether a swap fits; Swap without canSwap
            // cancels rather than replacing.
            switch (ask(*landsOn, verdict.canSwap)) {
            case Landing::Cancel: return ended(MoveResult::Outcome::Cancelled);
            case Landing::Swap:
                if (!verdict.canSwap)
                    return ended(MoveResult::Outcome::Cancelled);
                target.swapItems(moving, to, landsOn, QStringLiteral("Swap Items"));
                return ended(MoveResult::Outcome::Swapped);
            case Landing::Replace: break;
            }
        }
        // With Replace, the landed-on item is taken out in the same step as the move.
        target.moveItemTo(moving, to, landsOn, what);
        return ended(MoveResult::Outcome::Done);
    }

    // With no item underneath, nobody is asked and the item goes straight in.
    Landing landing = Landing::Replace;
    if (landsOn != nullptr) {
        landing = ask(*landsOn, verdict.canSwap);
        if (landing == Landing::Cancel || (landing == Landing::Swap && !verdict.canSwap))
            return ended(MoveResult::Outcome::Cancelled);
    }
    // Out of the vault: marked in its file before the character has it, so
    // no other character or editor can take it meanwhile.
    VaultSession* fromVault = move && item.vaultId ? item.from.vault.data() : nullptr;
    // A failed take stops before either character changes and reports the vault's error.
    if (fromVault != nullptr && !fromVault->take(*item.vaultId, taker))
        return refused(fromVault->lastError());

    VarkanItem arriving = item.item;
    // The judged size goes on the new item, so one carried with ownSizes keeps its own size and
    // any other gets the target's table size.
    arriving.SetRows(verdict.rows);
    arriving.SetColumns(verdict.columns);
    // putAtSelection and putSwapping both work at the selection, so the target place is selected
    // first.
    target.selectPlace(to);
    if (landing == Landing::Swap) {
        // Here source equal to target means a move whose item was not in the character when
        // carried, so putSwapping sends the landed-on item to from.place within the same step.
        if (source == &target) {
            target.putSwapping(std::move(arriving), item.from.place, QStringLiteral("Swap Items"));
        } else {
            // The landed-on record is copied now, because putAtSelection destroys that item.
            const ItemRecord back = landsOn->Raw();
            target.putAtSelection(std::move(arriving), QStringLiteral("Swap Items"));
            // The other half, one step of that character: the item landed on
            // takes the place the moving item left (or is leaving).
            VarkanItem returning(back);
            const unsigned type = returning.GetBaseType();
            // It takes the source editor's table size for its base type, not its size in the
            // target.
            returning.SetRows(source->sizes().ItemTypeRows[type]);
            returning.SetColumns(source->sizes().ItemTypeColumns[type]);
            // Swap needs canSwap, which needs a source editor, so source is set here; the item at
            // from.place is the moving item, as carry checked, so this put replaces it.
            source->selectPlace(item.from.place);
            source->putAtSelection(std::move(returning), QStringLiteral("Swap Items"));
        }
        return ended(MoveResult::Outcome::Swapped);
    }
    target.putAtSelection(std::move(arriving), what);
    // A move from another character takes the item out there as a second step, after the target
    // already has it.
    if (move && source != nullptr && source != &target && item.inCharacter != nullptr)
        source->takeOutItem(item.inCharacter, what);
    // A copy out of a vault is reported to the vault along with the receiving character.
    if (!move && item.from.vault)
        item.from.vault->copiedInto(item.item.Raw(), taker);
    return ended(MoveResult::Outcome::Done);
}

MoveResult ItemMoves::intoVault(const CarriedItem& item, VaultSession& target, const VaultPlace& to, MoveKind kind,
                                const QString& what)
{
    const MoveVerdict verdict = judgeVault(item, target, to, kind);
    if (!verdict.allowed())
        return refused(verdict);
    const bool move = kind == MoveKind::Move;
    // Only moves have a giver; a copy leaves the character as it is.
    CharacterSession* giver = move ? item.from.character.data() : nullptr;
    bool done = false;
    // Within one vault, landing on the same page and cell is done at once; otherwise the vault
    // moves the item by its id.
    if (move && item.vaultId && item.from.vault == &target) {
        const auto at = target.vault().find(*item.vaultId);
        if (at && at->first == to.page) {
            const VaultItem& there = target.vault().pages()[at->first].items[at->second];
            if (there.column == to.column && there.row == to.row)
                return ended(MoveResult::Outcome::Done);
        }
        done = target.move(*item.vaultId, to);
    } else if (giver != nullptr) {
        // Written to the vault's file before the character lets it go, and
        // marked as given by it until it is saved without the item.
        const bool stillHeld = item.inCharacter != nullptr;
        done = target.give(to, item.item.Raw(), *giver, stillHeld, what);
        // The character lets the item go only after the vault has taken it.
        if (done && stillHeld)
            item.from.items->takeOutItem(item.inCharacter, what);
    } else {
        // Otherwise the raw record is put into the vault as a new item.
        done = target.put(to, item.item.Raw(), what);
    }
    // A failure reports the vault's last error.
    return done ? ended(MoveResult::Outcome::Done) : refused(target.lastError());
}

MoveResult ItemMoves::remove(ItemEditModel& items, const VarkanItem* item, const QString& what)
{
    if (item == nullptr)
        return ended(MoveResult::Outcome::Cancelled);
    // Gemmed items are refused before any step is made.
    if (isGemmed(item))
        return refused(MoveRefusal::Gemmed);
    items.takeOutItem(item, what);
    return ended(MoveResult::Outcome::Done);
}

MoveResult ItemMoves::remove(CharacterSession& character, std::size_t index, const QString& what)
{
    if (index >= character.document().itemListCount())
        return ended(MoveResult::Outcome::Cancelled);
    if (isGemmed(&character.document().Item(index)))
        return refused(MoveRefusal::Gemmed);
    // As the item editor's Remove: the count goes down with it.
    character.edit(what, [index](CharacterDocument& doc) {
        // removeItem needs cell tables; these start empty and are thrown away, as no editor's
        // cells are kept here.
        CellTables unused;
        removeItem(doc, unused, &doc.Item(index));
    });
    return ended(MoveResult::Outcome::Done);
}

MoveResult ItemMoves::mayReplaceSelected(const ItemEditModel& items)
{
    // Done means the selected item, if any, may be replaced; an empty selection passes.
    return isGemmed(items.selectedItem()) ? refused(MoveRefusal::Gemmed) : ended(MoveResult::Outcome::Done);
}

MoveResult ItemMoves::moveToFirstFree(CharacterSession& character, std::size_t index, const QString& what)
{
    const CharacterDocument& document = character.document();
    if (index >= document.itemListCount())
        return ended(MoveResult::Outcome::Cancelled);
    // The free place is found in cells of a copy, in the game's item sizes, so the session's
    // document is untouched until the edit below.
    CharacterDocument copy = document;
    const CellTables cells = buildCellTables(copy, gameItemSizes());
    const VarkanItem& item = copy.Item(index);
    const std::optional<Place> place = firstFreePlace(cells, item.Rows(), item.Columns());
    if (!place) {
        MoveResult result = refused(MoveRefusal::NoFreePlace);
        // The refusal text takes the character's name, converted from Latin-1 to UTF-8, as its %1.
        result.reason = result.reason.arg(QString::fromStdString(text::latin1ToUtf8(document.GetCharName())));
        return result;
    }
    // Only the item's position changes; the place is captured by value for the edit.
    character.edit(what, [index, to = *place](CharacterDocument& doc) {
        doc.Item(index).SetPosition(to.container, to.row, to.column);
    });
    return ended(MoveResult::Outcome::Done);
}

StepRefusal ItemMoves::step(ItemEditModel& items, int dColumn, int dRow)
{
    return items.moveSelectedBy(dColumn, dRow);
}

} // namespace quillet::ui
