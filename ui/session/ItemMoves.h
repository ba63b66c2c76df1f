#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "ItemCells.h"
#include "MoveRefusal.h"
#include "Vault.h"
#include "VarkanItem.h"

namespace quillet::ui {

class CharacterSession;
class ItemEditModel;
class VaultSession;

// Where an item lies or may go: a place of a character, or a cell of a
// vault page. A character's items are reached through the model of its
// item editor; an item cut from a character whose editor has closed since
// knows its character alone.
struct ItemSpot {
    QPointer<CharacterSession> character;
    QPointer<ItemEditModel> items;
    Place place;
    QPointer<VaultSession> vault;
    VaultPlace vaultPlace;

    static ItemSpot in(ItemEditModel& items, const Place& place);
    static ItemSpot in(VaultSession& vault, const VaultPlace& place);
};

// An item on its way, and where it lies in this run, if anywhere.
struct CarriedItem {
    // Its record, and its sizes where it comes from.
    VarkanItem item;
    // Where it lies: a character's place (with `inCharacter`, the item
    // itself, still there; without, a cut that has already left that place,
    // which the item it lands on may take while the character's item editor
    // is open), or the vault's item `vaultId`.
    ItemSpot from;
    VarkanItem* inCharacter = nullptr;
    std::optional<std::uint64_t> vaultId;
    // Pasted: the sizes travel with it. Otherwise the table of the
    // character it goes to gives them, as for a loaded item.
    bool ownSizes = false;
};

enum class MoveKind { Move, Copy };

// What a move or copy would do: why it may not, or the item it would land
// on (replaced or swapped, the user is asked) and the cells it would cover.
struct MoveVerdict {
    MoveRefusal refusal = MoveRefusal::None;
    QString caption;
    QString reason;
    VarkanItem* landsOn = nullptr;
    bool canSwap = false;
    std::uint32_t rows = 1;
    std::uint32_t columns = 1;

    bool allowed() const { return reason.isEmpty(); }
};

// What to do with the item a move lands on; asked of the user by whoever
// started the move.
enum class Landing { Swap, Replace, Cancel };
using AskLanding = std::function<Landing(const VarkanItem& landsOn, bool canSwap)>;

struct MoveResult {
    enum class Outcome { Refused, Cancelled, Done, Swapped };
    Outcome outcome = Outcome::Refused;
    // Why it was refused, to be shown with the caption.
    QString caption;
    QString reason;

    bool done() const { return outcome == Outcome::Done || outcome == Outcome::Swapped; }
};

// The one owner of the rules of moving items: whether an item may go
// somewhere, and what a move does, between characters and the vault. A drag,
// a paste, a load, the cell menu, the keyboard and Find Items turn gestures
// into these calls and show what comes back; none of them repeats a rule.
//
// Every move is one step in each character it touches (and in the vault). An
// item leaving the vault for a character is marked taken in the vault's file
// before the character holds it; an item leaving a character for the vault is
// written there at once, marked as given by that character, before the
// character lets it go.
class ItemMoves {
public:
    static MoveVerdict judge(const CarriedItem& item, const ItemSpot& to, MoveKind kind);

    // The item leaves where it lies for `to`.
    static MoveResult move(const CarriedItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask);
    // A copy of it goes to `to`; where it lies keeps it.
    static MoveResult copy(const CarriedItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask);
    // A new item (from a file, another run, the clipboard's copy) goes to `to`.
    static MoveResult put(const VarkanItem& item, const ItemSpot& to, const QString& what, const AskLanding& ask,
                          bool ownSizes = false);
    // Takes an item of a character out, unless it is gemmed; with its item
    // editor's model, the selection there follows.
    static MoveResult remove(ItemEditModel& items, const VarkanItem* item, const QString& what);
    static MoveResult remove(CharacterSession& character, std::size_t index, const QString& what);
    // Whether the item at the selection, if any, may leave it: a gemmed one
    // may not (refused before a load or paste asks anything).
    static MoveResult mayReplaceSelected(const ItemEditModel& items);
    // Moves the character's item at `index` of its list to the first free
    // place of its grids that holds it.
    static MoveResult moveToFirstFree(CharacterSession& character, std::size_t index, const QString& what);
    // The selected item one cell along its grid.
    static StepRefusal step(ItemEditModel& items, int dColumn, int dRow);

private:
    static MoveResult carry(const CarriedItem& item, const ItemSpot& to, MoveKind kind, const QString& what,
                            const AskLanding& ask);
    static MoveResult intoCharacter(const CarriedItem& item, ItemEditModel& target, const Place& to, MoveKind kind,
                                    const QString& what, const AskLanding& ask);
    static MoveResult intoVault(const CarriedItem& item, VaultSession& target, const VaultPlace& to, MoveKind kind,
                                const QString& what);
};

} // namespace quillet::ui
