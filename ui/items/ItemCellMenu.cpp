/*
 * Builds the context menu for a cell or equipped slot from the commands it is given, and pops it
 * up without waiting. Each command becomes a named action, enabled as the command says. Its run
 * function is connected with the menu's parent widget as context, so if that widget is destroyed
 * its actions stop running anything. The menu deletes itself once it hides.
 */
#include "ItemCellMenu.h"

#include <QAction>
#include <QMenu>

namespace quillet::ui {

QMenu* popUpCellMenu(QWidget* parent, const CellMenuCommands& commands, const QPoint& at)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("CellMenu"));
    // A menu is hidden, not closed, once a command is chosen; the command
    // runs before the deletion comes round.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    auto add = [menu](const char* name, const QString& caption, const CellCommand& command) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(command.enabled);
        // A command with no run function still gets its action, but choosing it does nothing.
        if (command.run)
            QObject::connect(action, &QAction::triggered, menu->parentWidget(), command.run);
    };
    add("CellCutItem", QStringLiteral("Cu&t"), commands.cut);
    add("CellCopyItem", QStringLiteral("&Copy"), commands.copy);
    add("CellPasteItem", QStringLiteral("&Paste"), commands.paste);
    menu->addSeparator();
    add("CellExportItem", QStringLiteral("&Export..."), commands.exportItem);
    add("CellRemoveItem", QStringLiteral("&Remove"), commands.remove);
    menu->addSeparator();
    add("CellFindSimilarItem", QStringLiteral("&Find Similar"), commands.findSimilar);
    menu->popup(at);
    return menu;
}

} // namespace quillet::ui
