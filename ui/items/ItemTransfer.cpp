/*
 * Shared steps for moving items through the user interface, used by the properties panel and the
 * cell menus. Move operations come from ItemMoves as MoveResults; showMoveResult shows a refusal's
 * reason and reports whether the move was done. askAboutLanding and landingQuestion ask the user
 * what to do when an item lands on an occupied place. pasteItem, cutItem and removeSelectedItem
 * act on the editor's selected place. exportItemFile writes one item to a file and turns a failure
 * into a message.
 */
#include "ItemTransfer.h"

#include <QString>

#include "CharacterText.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "session/CharacterSession.h"
#include "session/ItemEditModel.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

bool refusedAsGemmed(QWidget* parent, const ItemEditModel& items)
{
    // Returns true whenever the result is not done; a message appears only for a refusal that has
    // a reason.
    return !showMoveResult(parent, ItemMoves::mayReplaceSelected(items));
}

bool showMoveResult(QWidget* parent, const MoveResult& result)
{
    // A cancelled result, or a refusal with an empty reason, shows nothing.
    if (result.outcome == MoveResult::Outcome::Refused && !result.reason.isEmpty())
        showMessage(parent, result.caption, result.reason);
    return result.done();
}

Landing askAboutLanding(QWidget* parent, const VarkanItem& replaced, bool canSwap)
{
    // For example: "Replace <type name> at <place>?".
    const QString question = QStringLiteral("Replace %1 at %2?")
                                 .arg(QString::fromStdString(text::itemTypeName(replaced.GetBaseType())),
                                      QString::fromStdString(text::placeText(replaced)));
    QStringList buttons{QStringLiteral("Replace"), QStringLiteral("Cancel")};
    if (canSwap)
        buttons.prepend(QStringLiteral("Swap"));
    const QString answer =
        askChoice(parent, QStringLiteral("Replace item"), question, buttons, QStringLiteral("Cancel"));
    // The canSwap check keeps a Swap answer from counting when swapping is not allowed; any other
    // answer means Cancel.
    return answer == QLatin1String("Swap") && canSwap ? Landing::Swap
           : answer == QLatin1String("Replace") ? Landing::Replace
                                                : Landing::Cancel;
}

AskLanding landingQuestion(QWidget* parent)
{
    // The returned function keeps parent as a raw pointer, so it must not be called after that
    // widget is gone.
    return [parent](const VarkanItem& landsOn, bool canSwap) { return askAboutLanding(parent, landsOn, canSwap); };
}

MoveResult pasteItem(QWidget* parent, ItemEditModel& items, const VarkanItem& held)
{
    // With no place selected, nothing is pasted and nothing is shown.
    if (items.selection().container == ItemContainer::None)
        return MoveResult{MoveResult::Outcome::Cancelled, {}, {}};
    VarkanItem pasted(held.Raw());
    // The held item's rows and columns are copied explicitly, so the pasted item keeps its size.
    pasted.SetRows(held.Rows());
    pasted.SetColumns(held.Columns());
    const MoveResult result = ItemMoves::put(pasted, ItemSpot::in(items, items.selection()),
                                             QStringLiteral("Paste Item"), landingQuestion(parent), true);
    showMoveResult(parent, result);
    return result;
}

void removeSelectedItem(QWidget* parent, ItemEditModel& items, const QString& what)
{
    showMoveResult(parent, ItemMoves::remove(items, items.selectedItem(), what));
}

FileDialog itemExportDialog()
{
    return {FileDialogRequest::Kind::Save, QStringLiteral("Save item as..."),
            QStringLiteral("Item files (*.item,*.ite)|*.item;*.ite|All files (*.*)|*.*"), QStringLiteral("ite"),
            QStringLiteral("*.ite")};
}

bool exportItemFile(QWidget* parent, const QString& fileName, const VarkanItem& item)
{
    const std::string path = localPath(fileName);
    fileio::WriteFailure why;
    QString text;
    switch (writeItemFile(path, item, &why)) {
    case ItemFileWrite::Written: return true;
    case ItemFileWrite::CannotCreate: text = QStringLiteral("Failed to open file"); break;
    case ItemFileWrite::WriteFailed: text = QStringLiteral("Error writing to file"); break;
    }
    const std::string cause = fileio::failureText(why, path);
    // When there is no cause text, only the headline is shown.
    if (!cause.empty())
        text += QLatin1Char('\n') + QString::fromStdString(cause);
    showMessage(parent, QStringLiteral("Error"), text);
    return false;
}

std::optional<VarkanItem> cutItem(QWidget* parent, ItemEditModel& items)
{
    std::optional<VarkanItem> copy = items.copySelected();
    // The item is removed only when a copy was taken; with nothing selected, the empty result is
    // returned and nothing changes.
    if (copy)
        removeSelectedItem(parent, items, QStringLiteral("Cut Item"));
    return copy;
}

} // namespace quillet::ui
