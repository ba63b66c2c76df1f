#include "ItemClipboard.h"

#include "CharacterSession.h"
#include "ItemTransfer.h"
#include "TItemEditForm.h"

namespace quillet::ui {

void ItemClipboard::copyFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->session() != nullptr)
        m_item = editor->session()->copySelected();
}

void ItemClipboard::cutFrom(TItemEditForm* editor)
{
    if (editor != nullptr && editor->session() != nullptr)
        m_item = cutItem(editor, *editor->session());
}

void ItemClipboard::pasteInto(TItemEditForm* editor) const
{
    if (editor != nullptr && editor->session() != nullptr && m_item)
        pasteItem(editor, *editor->session(), *m_item);
}

} // namespace quillet::ui
