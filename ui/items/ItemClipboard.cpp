#include "ItemClipboard.h"

#include <QFileInfo>

#include "CharacterSession.h"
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
                         CharacterSession* cutFrom)
{
    if (m_vault && m_cutFromVault)
        m_vault->releaseFromClipboard(*m_cutFromVault);
    m_item = std::move(item);
    m_vault = vault;
    m_cutFromVault = vaultItem;
    m_cutFromCharacter = m_item ? cutFrom : nullptr;
    if (m_vault && m_cutFromVault)
        m_vault->holdForClipboard(*m_cutFromVault);
}

void ItemClipboard::copyFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->session() != nullptr)
        hold(editor->session()->copySelected());
}

void ItemClipboard::cutFrom(TItemEditForm* editor)
{
    if (editor == nullptr || editor->session() == nullptr)
        return;
    CharacterSession* session = editor->session();
    const std::size_t before = session->document().itemListCount();
    std::optional<VarkanItem> cut = cutItem(editor, *session);
    // A gemmed item stays where it is: what is held is then only a copy.
    const bool taken = session->document().itemListCount() < before;
    hold(std::move(cut), nullptr, std::nullopt, taken ? session : nullptr);
}

void ItemClipboard::pasteInto(TItemEditForm* editor)
{
    if (editor == nullptr || editor->session() == nullptr || !m_item)
        return;
    CharacterSession& session = *editor->session();
    if (!m_vault || !m_cutFromVault) {
        // A cut from a character: the item landed on may go where it was.
        SwapBack back;
        if (m_cutFromCharacter) {
            back.character = m_cutFromCharacter.data();
            m_item->GetPosition(back.from.container, back.from.row, back.from.column);
        }
        std::optional<VarkanItem> swapped;
        const Placed placed = pasteItem(editor, session, *m_item, m_cutFromCharacter ? &back : nullptr, &swapped);
        if (placed == Placed::Swapped && swapped && back.character != &session)
            completeSwap(back, *swapped);
        // Pasted once, what is held from now on is a copy.
        if (placed != Placed::No)
            m_cutFromCharacter.clear();
        if (placed != Placed::No && m_vault)
            m_vault->copiedInto(m_item->Raw(), session);
        return;
    }
    // Marked in the vault's file before the character has it, so no other
    // character or editor can take it meanwhile; the vault keeps it until
    // the character is saved holding it.
    const std::uint64_t id = *m_cutFromVault;
    if (!m_vault->take(id, session)) {
        showMessage(editor, QStringLiteral("Error"), m_vault->lastError());
        return;
    }
    if (pasteItem(editor, session, *m_item) == Placed::No) {
        m_vault->untake(id, session);
        m_vault->holdForClipboard(id);
        return;
    }
    m_cutFromVault.reset();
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
    bool pasted = false;
    if (m_cutFromVault && m_vault == session) {
        const std::uint64_t id = *m_cutFromVault;
        session->releaseFromClipboard(id);
        pasted = session->move(id, place);
        if (pasted)
            m_cutFromVault.reset(); // moved: what is held from now on is a copy
        else
            session->holdForClipboard(id);
    } else if (m_cutFromCharacter) {
        // Given by the character it was cut from: the vault follows it
        // until it is saved without the item, or closed with it.
        pasted = session->give(place, m_item->Raw(), *m_cutFromCharacter, false, QStringLiteral("Paste Item"));
        if (pasted)
            m_cutFromCharacter.clear();
    } else {
        pasted = session->put(place, m_item->Raw(), QStringLiteral("Paste Item"));
    }
    if (!pasted)
        showMessage(vault, QStringLiteral("Error"), session->lastError());
    else
        vault->selectPlace(place);
}

} // namespace quillet::ui
