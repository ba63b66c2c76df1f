#include "ItemClipboard.h"

#include <QFileInfo>

#include "CharacterSession.h"
#include "ItemEditModel.h"
#include "ItemTransfer.h"
#include "TItemEditForm.h"
#include "VaultForm.h"
#include "VaultSession.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

std::optional<VarkanItem> itemInVault(const VaultSession& vault, std::uint64_t id)
{
    const Vault& kept = vault.vault();
    const auto at = kept.find(id);
    if (!at)
        return std::nullopt;
    VarkanItem item(kept.pages()[at->first].items[at->second].record);
    const CellSize size = kept.sizeOf(item.Raw());
    item.SetRows(size.rows);
    item.SetColumns(size.columns);
    return item;
}

void ItemClipboard::hold(std::optional<VarkanItem> item, VaultSession* vault, std::optional<std::uint64_t> vaultItem,
                         ItemEditModel* cutFrom)
{
    if (m_vault && m_cutFromVault)
        m_vault->releaseFromClipboard(*m_cutFromVault);
    m_item = std::move(item);
    m_vault = vault;
    m_cutFromVault = vaultItem;
    m_cutFromItems = m_item ? cutFrom : nullptr;
    m_cutFromCharacter = m_cutFromItems ? &m_cutFromItems->session() : nullptr;
    if (m_vault && m_cutFromVault)
        m_vault->holdForClipboard(*m_cutFromVault);
}

void ItemClipboard::copyFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->items() != nullptr)
        hold(editor->items()->copySelected());
}

void ItemClipboard::cutFrom(TItemEditForm* editor)
{
    if (editor == nullptr || editor->items() == nullptr)
        return;
    ItemEditModel* items = editor->items();
    const CharacterSession* session = &items->session();
    const std::size_t before = session->document().itemListCount();
    std::optional<VarkanItem> cut = cutItem(editor, *items);
    // A gemmed item stays where it is: what is held is then only a copy.
    const bool taken = session->document().itemListCount() < before;
    hold(std::move(cut), nullptr, std::nullopt, taken ? items : nullptr);
}

CarriedItem ItemClipboard::carried() const
{
    // Its sizes travel with it, its description does not.
    CarriedItem carried;
    carried.item = VarkanItem(m_item->Raw());
    carried.item.SetRows(m_item->Rows());
    carried.item.SetColumns(m_item->Columns());
    carried.ownSizes = true;
    if (m_vault && m_cutFromVault) {
        carried.from.vault = m_vault;
        carried.vaultId = m_cutFromVault;
    } else if (m_cutFromCharacter) {
        // Cut out already: the item it lands on may go where it was.
        carried.from.character = m_cutFromCharacter;
        carried.from.items = m_cutFromItems;
        m_item->GetPosition(carried.from.place.container, carried.from.place.row, carried.from.place.column);
    } else {
        // A copy of a vault item, pasted, is the character's own.
        carried.from.vault = m_vault;
    }
    return carried;
}

void ItemClipboard::pasteInto(TItemEditForm* editor)
{
    if (editor == nullptr || editor->items() == nullptr || !m_item)
        return;
    ItemEditModel& items = *editor->items();
    if (items.selection().container == ItemContainer::None)
        return;
    const CarriedItem item = carried();
    const ItemSpot to = ItemSpot::in(items, items.selection());
    const bool moves = item.vaultId || m_cutFromCharacter;
    // The clipboard lets go of its vault item for this paste; the take marks
    // it in the vault's file before the character has it.
    if (item.vaultId)
        m_vault->releaseFromClipboard(*item.vaultId);
    const QString what = QStringLiteral("Paste Item");
    const MoveResult result = moves ? ItemMoves::move(item, to, what, landingQuestion(editor))
                                    : ItemMoves::copy(item, to, what, landingQuestion(editor));
    showMoveResult(editor, result);
    if (item.vaultId && !result.done() && m_vault && m_vault->vault().item(*item.vaultId) != nullptr)
        m_vault->holdForClipboard(*item.vaultId);
    // Pasted once, what is held from now on is a copy.
    if (result.done() && moves) {
        m_cutFromVault.reset();
        m_cutFromCharacter.clear();
        m_cutFromItems.clear();
    }
}

std::optional<VarkanItem> ItemClipboard::vaultItem(VaultForm* vault) const
{
    const auto id = vault->selectedItem();
    if (!id)
        return std::nullopt;
    return itemInVault(*vault->session(), *id);
}

void ItemClipboard::copyFrom(VaultForm* vault)
{
    // The vault is kept with the copy: pasted into a character, the copy
    // is that character's own, not an item it took.
    if (vault != nullptr && vault->session() != nullptr)
        hold(vaultItem(vault), vault->session());
}

void ItemClipboard::cutFrom(VaultForm* vault)
{
    if (vault == nullptr || vault->session() == nullptr)
        return;
    VaultSession* session = vault->session();
    const auto id = vault->selectedItem();
    if (id && session->isTaken(*id)) {
        showMessage(vault, QStringLiteral("Error"), session->refusalFor(*id));
        return;
    }
    hold(vaultItem(vault), session, id);
}

void ItemClipboard::pasteInto(VaultForm* vault)
{
    if (vault == nullptr || vault->session() == nullptr || !m_item)
        return;
    VaultSession* session = vault->session();
    const VaultPlace place = vault->selectedPlace();
    const CarriedItem item = carried();
    const bool withinVault = item.vaultId && m_vault == session;
    // Given by the character it was cut from: the vault follows it until it
    // is saved without the item, or closed with it.
    const bool moves = withinVault || (!item.vaultId && m_cutFromCharacter);
    if (withinVault)
        session->releaseFromClipboard(*item.vaultId);
    const QString what = QStringLiteral("Paste Item");
    const AskLanding never = [](const VarkanItem&, bool) { return Landing::Cancel; };
    const MoveResult result = moves ? ItemMoves::move(item, ItemSpot::in(*session, place), what, never)
                              : ItemMoves::put(item.item, ItemSpot::in(*session, place), what, never);
    if (withinVault && !result.done() && session->vault().item(*item.vaultId) != nullptr)
        session->holdForClipboard(*item.vaultId);
    if (!showMoveResult(vault, result))
        return;
    if (moves) {
        m_cutFromVault.reset(); // moved: what is held from now on is a copy
        m_cutFromCharacter.clear();
        m_cutFromItems.clear();
    }
    vault->selectPlace(place);
}

} // namespace quillet::ui
