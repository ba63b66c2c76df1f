#include "ItemTransfer.h"

#include <QString>

#include "CharacterText.h"
#include "FileIO.h"
#include "ItemFile.h"
#include "session/CharacterSession.h"
#include "kit/Dialogs.h"

namespace quillet::ui {

bool refusedAsGemmed(QWidget* parent, const CharacterSession& session)
{
    return !showMoveResult(parent, ItemMoves::mayReplaceSelected(session));
}

bool showMoveResult(QWidget* parent, const MoveResult& result)
{
    if (result.outcome == MoveResult::Outcome::Refused && !result.reason.isEmpty())
        showMessage(parent, result.caption, result.reason);
    return result.done();
}

Landing askAboutLanding(QWidget* parent, const VarkanItem& replaced, bool canSwap)
{
    const QString question = QStringLiteral("Replace %1 at %2?")
                                 .arg(QString::fromStdString(text::itemTypeName(replaced.GetBaseType())),
                                      QString::fromStdString(text::placeText(replaced)));
    QStringList buttons{QStringLiteral("Replace"), QStringLiteral("Cancel")};
    if (canSwap)
        buttons.prepend(QStringLiteral("Swap"));
    const QString answer =
        askChoice(parent, QStringLiteral("Replace item"), question, buttons, QStringLiteral("Cancel"));
    return answer == QLatin1String("Swap") && canSwap ? Landing::Swap
           : answer == QLatin1String("Replace") ? Landing::Replace
                                                : Landing::Cancel;
}

AskLanding landingQuestion(QWidget* parent)
{
    return [parent](const VarkanItem& landsOn, bool canSwap) { return askAboutLanding(parent, landsOn, canSwap); };
}

MoveResult pasteItem(QWidget* parent, CharacterSession& session, const VarkanItem& held)
{
    if (session.selection().container == ItemContainer::None)
        return MoveResult{MoveResult::Outcome::Cancelled, {}, {}};
    VarkanItem pasted(held.Raw());
    pasted.SetRows(held.Rows());
    pasted.SetColumns(held.Columns());
    const MoveResult result = ItemMoves::put(pasted, ItemSpot::in(session, session.selection()),
                                             QStringLiteral("Paste Item"), landingQuestion(parent), true);
    showMoveResult(parent, result);
    return result;
}

void removeSelectedItem(QWidget* parent, CharacterSession& session, const QString& what)
{
    showMoveResult(parent, ItemMoves::remove(session, session.selectedItem(), what));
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
