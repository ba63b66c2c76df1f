#pragma once

#include <cstdint>
#include <optional>

#include <QPointer>

#include "VarkanItem.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "session/ItemMoves.h"
#include "session/VaultSession.h"

namespace quillet::ui {

class TItemEditForm;
class VaultForm;

class CharacterSession;

// The vault's item with the size in cells it has there, as a character
// would hold it; nothing when there is no such item.
std::optional<VarkanItem> itemInVault(const VaultSession& vault, std::uint64_t id);

// The one item held by Cut and Copy: private to the program, and kept after
// the window it came from has closed. Each command works on the selection of
// the item editor or vault window it is given; without one it does nothing.
//
// An item cut from the vault stays in the vault, marked, until it is pasted:
// into the vault it moves; into a character it is taken by that character
// (the vault keeps it until the character is saved holding it). Whatever
// the clipboard holds next, an unpasted cut is simply back. An item cut
// from a character and pasted into the vault is given by that character,
// which the vault follows until it is saved or closed.
class ItemClipboard {
public:
    const std::optional<VarkanItem>& item() const { return m_item; }

    // Copy with nothing selected empties the clipboard, as Cut does.
    void copyFrom(TItemEditForm* editor);
    void cutFrom(TItemEditForm* editor);
    void pasteInto(TItemEditForm* editor);

    void copyFrom(VaultForm* vault);
    void cutFrom(VaultForm* vault);
    void pasteInto(VaultForm* vault);

private:
    // Holds `item`, giving back a vault item cut and not pasted.
    void hold(std::optional<VarkanItem> item, VaultSession* vault = nullptr,
              std::optional<std::uint64_t> vaultItem = std::nullopt, ItemEditModel* cutFrom = nullptr);
    std::optional<VarkanItem> vaultItem(VaultForm* vault) const;
    // The held item as a move or copy carries it.
    CarriedItem carried() const;

    std::optional<VarkanItem> m_item;
    QPointer<VaultSession> m_vault;
    std::optional<std::uint64_t> m_cutFromVault;
    // The character a held cut came from, until it is pasted once.
    QPointer<CharacterSession> m_cutFromCharacter;
    // Its item editor's cells, while that is open: the item a paste lands
    // on may go back where the cut one was.
    QPointer<ItemEditModel> m_cutFromItems;
};

} // namespace quillet::ui
