#pragma once

#include <optional>

#include <QString>

#include "ItemCells.h"
#include "VarkanItem.h"
#include "kit/Dialogs.h"
#include "session/ItemMoves.h"

class QWidget;

namespace quillet::ui {

class ItemEditModel;

// The item operations a user starts from the item editor or the clipboard,
// each with the messages that say why it cannot be done. All work on the
// session's selection; `parent` is the window the messages belong to.

// True (after saying so) when the selected item has gems and must stay.
bool refusedAsGemmed(QWidget* parent, const ItemEditModel& items);

// Says why a move was refused, if it was; true when it was done.
bool showMoveResult(QWidget* parent, const MoveResult& result);

// What to do with the item a drop or paste lands on ("Replace item"): Swap
// is offered only when `canSwap`, and Cancel is what Enter does, so no
// single key destroys an item.
Landing askAboutLanding(QWidget* parent, const VarkanItem& replaced, bool canSwap);
// The question a move asks through, with `parent` as its window.
AskLanding landingQuestion(QWidget* parent);

// A copy of a held item at the selection: its sizes travel with it, its
// description does not.
MoveResult pasteItem(QWidget* parent, ItemEditModel& items, const VarkanItem& held);

// Takes the selected item out, unless it has gems (said).
void removeSelectedItem(QWidget* parent, ItemEditModel& items, const QString& what);

// The dialog Export... asks an item file's name with.
FileDialog itemExportDialog();
// Writes the item as an item file, saying why when it cannot (true when
// written). It is written beside the target and renamed over it, so a
// failed export never destroys a file that was there.
bool exportItemFile(QWidget* parent, const QString& fileName, const VarkanItem& item);

// A copy of the selected item, which is then taken out; a gemmed item stays,
// and the copy is still given.
std::optional<VarkanItem> cutItem(QWidget* parent, ItemEditModel& items);

} // namespace quillet::ui
