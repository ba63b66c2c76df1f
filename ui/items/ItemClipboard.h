#pragma once

#include <optional>

#include "VarkanItem.h"

namespace quillet::ui {

class TItemEditForm;

// The one item held by Cut and Copy: private to the program, and kept after
// the window it came from has closed. Each command works on the selection of
// the item editor it is given; without one it does nothing.
class ItemClipboard {
public:
    const std::optional<VarkanItem>& item() const { return m_item; }

    // Copy with nothing selected empties the clipboard, as Cut does.
    void copyFrom(TItemEditForm* editor);
    void cutFrom(TItemEditForm* editor);
    void pasteInto(TItemEditForm* editor) const;

private:
    std::optional<VarkanItem> m_item;
};

} // namespace quillet::ui
