#include "ItemTransfer.h"

#include <QString>

#include "CharacterText.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "session/CharacterSession.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

namespace {

const char* placementReason(PlacementRefusal refusal)
{
    switch (refusal) {
    case PlacementRefusal::None: return nullptr;
    case PlacementRefusal::TooFarDown: return "Item would extend too far down from that space";
    case PlacementRefusal::OutOfStash: return "Item would be out the right side of the stash";
    case PlacementRefusal::OutOfInventory: return "Item would be out the right side of inventory";
    case PlacementRefusal::OutOfCube: return "Item would be out the right side of the cube";
    case PlacementRefusal::BeltTakesOneCell: return "Only items that are 1x1 can be loaded into the belt";
    case PlacementRefusal::Occupied:
        return "The space that item would take is already occupied (by an item besides the selected one)";
    }
    return nullptr;
}

} // namespace

bool refusedAsGemmed(QWidget* parent, const CharacterSession& session)
{
    const VarkanItem* selected = session.selectedItem();
    if (selected == nullptr || selected->GetGemCount() == 0)
        return false;
    showMessage(parent, QStringLiteral("Sorry, can't do that yet"),
                QStringLiteral("The selected item is gemmed.  Gemmed items cannot currently be moved/removed."));
    return true;
}

LandingAnswer askAboutLanding(QWidget* parent, const VarkanItem& replaced, bool canSwap)
{
    const QString question = QStringLiteral("Replace %1 at %2?")
                                 .arg(QString::fromStdString(text::itemTypeName(replaced.GetBaseType())),
                                      QString::fromStdString(text::placeText(replaced)));
    QStringList buttons{QStringLiteral("Replace"), QStringLiteral("Cancel")};
    if (canSwap)
        buttons.prepend(QStringLiteral("Swap"));
    const QString answer =
        askChoice(parent, QStringLiteral("Replace item"), question, buttons, QStringLiteral("Cancel"));
    return answer == QLatin1String("Swap") && canSwap ? LandingAnswer::Swap
           : answer == QLatin1String("Replace") ? LandingAnswer::Replace
                                                : LandingAnswer::Cancel;
}

Placed placeNewItem(QWidget* parent, CharacterSession& session, VarkanItem item, const QString& what,
                    const SwapBack* swapBack, std::optional<VarkanItem>* swapped)
{
    if (!session.roomForNewItem()) {
        showMessage(parent, QStringLiteral("Error"), QStringLiteral("This character cannot hold more items"));
        return Placed::No;
    }
    if (const char* reason = placementReason(session.checkPlacement(item.Rows(), item.Columns()))) {
        showMessage(parent, QStringLiteral("Error"), QLatin1String(reason));
        return Placed::No;
    }
    const VarkanItem* replaced = session.selectedItem();
    if (replaced == nullptr) {
        session.putAtSelection(std::move(item), what);
        return Placed::Placed;
    }
    // The item there would be gone with no trace but the history, unless it
    // can go where the new one came from. A gemmed item stays put.
    const bool sameCharacter = swapBack != nullptr && swapBack->character == &session;
    const bool canSwap = swapBack != nullptr && swapBack->character != nullptr && replaced->GetGemCount() == 0
                         && fitsOnceGone(swapBack->character->cells(), swapBack->from,
                                         sameCharacter ? replaced : swapBack->leaving, replaced->Rows(),
                                         replaced->Columns());
    switch (askAboutLanding(parent, *replaced, canSwap)) {
    case LandingAnswer::Cancel:
        return Placed::No;
    case LandingAnswer::Replace:
        session.putAtSelection(std::move(item), what);
        return Placed::Placed;
    case LandingAnswer::Swap:
        break;
    }
    if (swapped != nullptr)
        *swapped = *replaced;
    if (sameCharacter)
        session.putSwapping(std::move(item), swapBack->from, QStringLiteral("Swap Items"));
    else
        session.putAtSelection(std::move(item), QStringLiteral("Swap Items"));
    return Placed::Swapped;
}

void completeSwap(const SwapBack& back, const VarkanItem& swapped)
{
    CharacterSession& source = *back.character;
    source.selectPlace(back.from);
    VarkanItem item(swapped.Raw());
    const unsigned type = item.GetBaseType();
    // That character's size table counts, as for any item it receives.
    item.SetRows(source.sizes().ItemTypeRows[type]);
    item.SetColumns(source.sizes().ItemTypeColumns[type]);
    source.putAtSelection(std::move(item), QStringLiteral("Swap Items"));
}

Placed pasteItem(QWidget* parent, CharacterSession& session, const VarkanItem& held, const SwapBack* swapBack,
                 std::optional<VarkanItem>* swapped)
{
    if (session.selection().container == ItemContainer::None || refusedAsGemmed(parent, session))
        return Placed::No;
    VarkanItem item(held.Raw());
    item.SetRows(held.Rows());
    item.SetColumns(held.Columns());
    return placeNewItem(parent, session, std::move(item), QStringLiteral("Paste Item"), swapBack, swapped);
}

void removeSelectedItem(QWidget* parent, CharacterSession& session, const QString& what)
{
    if (refusedAsGemmed(parent, session))
        return;
    session.removeSelected(what);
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
    if (!cause.empty())
        text += QLatin1Char('\n') + QString::fromStdString(cause);
    showMessage(parent, QStringLiteral("Error"), text);
    return false;
}

std::optional<VarkanItem> cutItem(QWidget* parent, CharacterSession& session)
{
    std::optional<VarkanItem> copy = session.copySelected();
    if (copy)
        removeSelectedItem(parent, session, QStringLiteral("Cut Item"));
    return copy;
}

} // namespace quillet::ui
