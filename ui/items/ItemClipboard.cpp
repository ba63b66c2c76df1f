#include "ItemClipboard.h"

#include <QFileInfo>

#include "CharacterSession.h"
#include "ItemTransfer.h"
#include "TItemEditForm.h"
#include "VaultForm.h"
#include "VaultSession.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

namespace {

QString holderName(const CharacterSession& session)
{
    const QString name = QFileInfo(QString::fromStdString(session.fileName())).fileName();
    return name.isEmpty() ? QStringLiteral("a new character") : name;
}

} // namespace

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

void takeIntoCharacter(VaultSession& vault, std::uint64_t id, CharacterSession& taker)
{
    vault.markTaken(id, &taker, holderName(taker));
}

void ItemClipboard::hold(std::optional<VarkanItem> item, VaultSession* vault, std::optional<std::uint64_t> vaultItem)
{
    if (m_vault && m_cutFromVault)
        m_vault->releaseItem(*m_cutFromVault);
    m_item = std::move(item);
    m_vault = vault;
    m_cutFromVault = vaultItem;
}

void ItemClipboard::copyFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->session() != nullptr)
        hold(editor->session()->copySelected());
}

void ItemClipboard::cutFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->session() != nullptr)
        hold(cutItem(editor, *editor->session()));
}

void ItemClipboard::pasteInto(TItemEditForm* editor)
{
    if (editor == nullptr || editor->session() == nullptr || !m_item)
        return;
    CharacterSession& session = *editor->session();
    if (!pasteItem(editor, session, *m_item) || !m_vault || !m_cutFromVault)
        return;
    // The character has it now; the vault keeps it until that is saved.
    takeIntoCharacter(*m_vault, *m_cutFromVault, session);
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
    if (vault != nullptr && vault->session() != nullptr)
        hold(vaultItem(vault));
}

void ItemClipboard::cutFrom(VaultForm* vault)
{
    if (vault == nullptr || vault->session() == nullptr)
        return;
    VaultSession* session = vault->session();
    const auto id = vault->selectedItem();
    if (id && session->isTaken(*id)) {
        showMessage(vault, QStringLiteral("Error"),
                    QStringLiteral("The item is taken by %1 until that is saved.").arg(session->takenBy(*id)));
        return;
    }
    hold(vaultItem(vault), session, id);
    if (id)
        session->markTaken(*id, nullptr, QStringLiteral("the clipboard"));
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
        session->releaseItem(id);
        pasted = session->move(id, place);
        if (pasted)
            m_cutFromVault.reset(); // moved: what is held from now on is a copy
        else
            session->markTaken(id, nullptr, QStringLiteral("the clipboard"));
    } else {
        pasted = session->put(place, m_item->Raw(), QStringLiteral("Paste Item"));
    }
    if (!pasted)
        showMessage(vault, QStringLiteral("Error"), session->lastError());
    else
        vault->selectPlace(place);
}

} // namespace quillet::ui
