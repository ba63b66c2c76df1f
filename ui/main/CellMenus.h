#pragma once

#include <QPoint>

namespace quillet::ui {

class TItemEditForm;
class VaultForm;
class Workspace;

// The menu on a cell or slot of an item editor, or on a cell of the vault,
// whose selection the window has already moved there: the clipboard's
// commands on that window, enabled as the menu bar's are; Export... and
// Remove as the window's own commands; and Find Similar, which opens Find
// Items for the item's type.
void showCellMenu(Workspace& workspace, TItemEditForm* editor, const QPoint& at);
void showCellMenu(Workspace& workspace, VaultForm* vault, const QPoint& at);

} // namespace quillet::ui
