/*
 * Turns a menu table into a live QMenu in which each action carries its command number as data,
 * the link UpdateMenuEntries follows back to the command's rule.
 */
#include "resources/MenuBuilder.h"

#include <QMenu>

#include "resources/CommandIds.h"

namespace wavoria {

QMenu* BuildPopupMenu(const MenuPopup& popup, QWidget* parent, const CommandTable& commands)
{
    auto* menu = new QMenu(QString::fromUtf8(popup.Title), parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &commands] { UpdateMenuEntries(*menu, commands); });
    for (const MenuEntry& entry : popup.Entries) {
        if (entry.Command == cmd::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(entry.Text));
        action->setData(entry.Command);
        // The command number is copied into the handler; only commands is held by reference, as in
        // the aboutToShow handler.
        QObject::connect(action, &QAction::triggered, menu, [&commands, c = entry.Command] { commands.Run(c); });
    }
    return menu;
}

void UpdateMenuEntries(QMenu& menu, const CommandTable& commands)
{
    // Separators have no data set, so toInt() would ask about command 0.
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) action->setEnabled(commands.IsEnabled(action->data().toInt()));
}

}  // namespace wavoria
