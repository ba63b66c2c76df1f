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

bool confirmReplace(QWidget* parent, const VarkanItem& replaced)
{
    const QString question = QStringLiteral("Replace %1 at %2?")
                                 .arg(QString::fromStdString(text::itemTypeName(replaced.GetBaseType())),
                                      QString::fromStdString(text::placeText(replaced)));
    return askChoice(parent, QStringLiteral("Replace item"), question,
                     {QStringLiteral("Replace"), QStringLiteral("Cancel")})
           == QLatin1String("Replace");
}

bool placeNewItem(QWidget* parent, CharacterSession& session, VarkanItem item, const QString& what)
{
    if (!session.roomForNewItem()) {
        showMessage(parent, QStringLiteral("Error"), QStringLiteral("This character cannot hold more items"));
        return false;
    }
    if (const char* reason = placementReason(session.checkPlacement(item.Rows(), item.Columns()))) {
        showMessage(parent, QStringLiteral("Error"), QLatin1String(reason));
        return false;
    }
    // The item there would be gone with no trace but the history.
    if (const VarkanItem* replaced = session.selectedItem(); replaced != nullptr && !confirmReplace(parent, *replaced))
        return false;
    session.putAtSelection(std::move(item), what);
    return true;
}

bool pasteItem(QWidget* parent, CharacterSession& session, const VarkanItem& held)
{
    if (session.selection().container == ItemContainer::None || refusedAsGemmed(parent, session))
        return false;
    VarkanItem item(held.Raw());
    item.SetRows(held.Rows());
    item.SetColumns(held.Columns());
    return placeNewItem(parent, session, std::move(item), QStringLiteral("Paste Item"));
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
