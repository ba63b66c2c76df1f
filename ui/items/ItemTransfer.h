#pragma once

#include <optional>

#include <QString>

#include "ItemCells.h"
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

// Where an item being placed came from, so that the item it lands on can
// go there instead of being destroyed: a place of a character the item has
// left (or is leaving: `leaving`, still there).
struct SwapBack {
    CharacterSession* character = nullptr;
    Place from;
    const VarkanItem* leaving = nullptr;
};

enum class Placed { No, Placed, Swapped };

// Puts a new item at the selection, unless the character holds the most
// items it can or the item does not fit there (either is said). An item at
// the selection is replaced only when the user agrees, or, when `swapBack`
// is given and it fits there, swapped: it goes to swapBack's place (in the
// same step when that is this character; the caller moves it to another).
// `swapped` then holds it. The item's sizes are the caller's; what names
// the step in the character's history.
Placed placeNewItem(QWidget* parent, CharacterSession& session, VarkanItem item, const QString& what,
                    const SwapBack* swapBack = nullptr, std::optional<VarkanItem>* swapped = nullptr);

// The other half of a swap between two characters: the item landed on goes
// to `back`'s place in its character, replacing what is still there (the
// item that left), as one step of that character.
void completeSwap(const SwapBack& back, const VarkanItem& swapped);

// What to do with the item a drop or paste lands on ("Replace item"): Swap
// is offered only when `canSwap`, and Cancel is what Enter does, so no
// single key destroys an item.
enum class LandingAnswer { Swap, Replace, Cancel };
LandingAnswer askAboutLanding(QWidget* parent, const VarkanItem& replaced, bool canSwap);

// A copy of a held item at the selection: its sizes travel with it, its
// description does not. True when it was placed.
Placed pasteItem(QWidget* parent, CharacterSession& session, const VarkanItem& held,
                 const SwapBack* swapBack = nullptr, std::optional<VarkanItem>* swapped = nullptr);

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
