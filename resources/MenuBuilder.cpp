#include "resources/MenuBuilder.h"

#include <QMenu>

#include "resources/CommandIds.h"

namespace wavoria {

QMenu* BuildPopupMenu(const MenuPopup& popup, QWidget* parent, const std::function<void(int command)>& run)
{
    auto* menu = new QMenu(QString::fromLatin1(popup.Title), parent);
    for (const MenuEntry& entry : popup.Entries) {
        if (entry.Command == cmd::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.Text));
        action->setData(entry.Command);
        QObject::connect(action, &QAction::triggered, menu, [run, c = entry.Command] { run(c); });
    }
    return menu;
}

}  // namespace wavoria
