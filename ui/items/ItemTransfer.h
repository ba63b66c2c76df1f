#pragma once

#include <optional>

#include <QString>

#include "VarkanItem.h"
#include "kit/Dialogs.h"

class QWidget;

namespace quillet::ui {

class CharacterSession;

// The item operations a user starts from the item editor or the clipboard,
// each with the messages that say why it cannot be done. All work on the
// session's selection; `parent` is the window the messages belong to.

// True (after saying so) when the selected item has gems and must stay.
bool refusedAsGemmed(QWidget* parent, const CharacterSession& session);

// Puts a new item at the selection, unless the character holds the most
// items it can or the item does not fit there (either is said). An item at
// the selection is replaced only when the user agrees. The item's sizes are
// the caller's; what names the step in the character's history.
bool placeNewItem(QWidget* parent, CharacterSession& session, VarkanItem item, const QString& what);

// Asks whether the item there may go ("Replace item"); true for Replace.
bool confirmReplace(QWidget* parent, const VarkanItem& replaced);

// A copy of a held item at the selection: its sizes travel with it, its
// description does not. True when it was placed.
bool pasteItem(QWidget* parent, CharacterSession& session, const VarkanItem& held);

// Takes the selected item out, unless it has gems (said).
void removeSelectedItem(QWidget* parent, CharacterSession& session, const QString& what);

// The dialog Export... asks an item file's name with.
FileDialog itemExportDialog();
// Writes the item as an item file, saying why when it cannot (true when
// written). It is written beside the target and renamed over it, so a
// failed export never destroys a file that was there.
bool exportItemFile(QWidget* parent, const QString& fileName, const VarkanItem& item);

// A copy of the selected item, which is then taken out; a gemmed item stays,
// and the copy is still given.
std::optional<VarkanItem> cutItem(QWidget* parent, CharacterSession& session);

} // namespace quillet::ui
