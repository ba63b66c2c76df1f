#pragma once

#include <functional>

#include <QPoint>

class QMenu;
class QWidget;

namespace quillet::ui {

// One command of the menu on a cell or an equipped slot: whether it can be
// done now, and what doing it does.
struct CellCommand {
    bool enabled = false;
    std::function<void()> run;
};

struct CellMenuCommands {
    CellCommand cut;
    CellCommand copy;
    CellCommand paste;
    CellCommand exportItem;
    CellCommand remove;
    CellCommand findSimilar;
};

// Cut, Copy, Paste, Export..., Remove and Find Similar (actions CellCutItem,
// CellCopyItem, CellPasteItem, CellExportItem, CellRemoveItem,
// CellFindSimilarItem) in a menu named CellMenu, popped up at `at` (global)
// without waiting for it; it deletes itself once hidden.
QMenu* popUpCellMenu(QWidget* parent, const CellMenuCommands& commands, const QPoint& at);

} // namespace quillet::ui
