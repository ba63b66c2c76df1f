/*
 * Builds the context menu for a cell of an item editor or of the vault by filling a
 * CellMenuCommands with an enabled flag and an action for each command, then passing it to
 * popUpCellMenu. The clipboard commands copy the enabled state of named actions found under the
 * window's top-level frame. Export, Remove and Find Similar depend on whether an item is selected.
 * Each action holds a QPointer to the window, so a window destroyed while the menu is open turns
 * Export and Remove into no-ops and hands the clipboard a null pointer.
 */
#include "CellMenus.h"

#include <QAction>
#include <QPointer>

#include "CharacterText.h"
#include "items/ItemCellMenu.h"
#include "items/TItemEditForm.h"
#include "items/VaultForm.h"
#include "main/Workspace.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "session/VaultSession.h"

namespace quillet::ui {

namespace {

// The state of the menu bar's command of that name in the window's frame.
bool enabledInMenuBar(const QWidget* window, const char* name)
{
    // findChild searches the whole top-level window recursively and takes the first QAction with
    // that object name; a missing action counts as disabled.
    const auto* action = window->window()->findChild<QAction*>(QLatin1String(name));
    return action != nullptr && action->isEnabled();
}

QString typeText(const VarkanItem& item)
{
    return QString::fromStdString(text::itemTypeName(item.GetBaseType()));
}

// Cut, Copy and Paste as the menu bar has them, on this window.
template <typename Window>
void addClipboard(CellMenuCommands& commands, Workspace& workspace, Window* window)
{
    // The lambdas live as long as the menu does, and the guard becomes null if the window is
    // destroyed in the meantime.
    QPointer<Window> guarded(window);
    ItemClipboard* clipboard = &workspace.clipboard();
    commands.cut = {enabledInMenuBar(window, "CutItem"), [=] { clipboard->cutFrom(guarded.data()); }};
    commands.copy = {enabledInMenuBar(window, "CopyItem"), [=] { clipboard->copyFrom(guarded.data()); }};
    commands.paste = {enabledInMenuBar(window, "PasteItem"), [=] { clipboard->pasteInto(guarded.data()); }};
}

} // namespace

void showCellMenu(Workspace& workspace, TItemEditForm* editor, const QPoint& at)
{
    // Without a session behind the editor no menu is shown at all.
    if (editor == nullptr || editor->session() == nullptr)
        return;
    QPointer<TItemEditForm> guarded(editor);
    CellMenuCommands commands;
    addClipboard(commands, workspace, editor);
    // As the editor's Export item and Remove buttons: enabled for an item.
    const VarkanItem* item = editor->items()->selectedItem();
    const bool any = item != nullptr;
    commands.exportItem = {any, [guarded] {
                               if (guarded)
                                   guarded->exportSelectedItem();
                           }};
    commands.remove = {any, [guarded] {
                           if (guarded)
                               guarded->removeSelectedItem();
                       }};
    // The type name is captured by value, so Find Similar still has it if the selection changes
    // later; with no item it stays empty and the command is disabled.
    const QString type = any ? typeText(*item) : QString();
    // The workspace is captured by reference, so it must outlive the menu.
    commands.findSimilar = {any, [&workspace, type] { emit workspace.findItemsRequested(type); }};
    popUpCellMenu(editor, commands, at);
}

void showCellMenu(Workspace& workspace, VaultForm* vault, const QPoint& at)
{
    if (vault == nullptr || vault->session() == nullptr)
        return;
    QPointer<VaultForm> guarded(vault);
    CellMenuCommands commands;
    addClipboard(commands, workspace, vault);
    QString type;
    if (const auto id = vault->selectedItem()) {
        const Vault& kept = vault->session()->vault();
        // find gives the page index as first and the item's index on that page as second.
        const auto place = kept.find(*id);
        type = typeText(VarkanItem(kept.pages()[place->first].items[place->second].record));
    }
    // Here selection is judged by the type text rather than by the id, so a selected item whose
    // type name is empty counts as none.
    const bool any = !type.isEmpty();
    commands.exportItem = {any, [guarded] {
                               if (guarded)
                                   guarded->exportSelectedItem();
                           }};
    // The vault's own rule: a read-only vault changes nothing.
    commands.remove = {any && !vault->session()->isReadOnly(), [guarded] {
                           if (guarded)
                               guarded->removeSelectedItem();
                       }};
    commands.findSimilar = {any, [&workspace, type] { emit workspace.findItemsRequested(type); }};
    popUpCellMenu(vault, commands, at);
}

} // namespace quillet::ui
