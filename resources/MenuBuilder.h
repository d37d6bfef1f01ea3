#pragma once

#include "resources/CommandTable.h"
#include "resources/MenuResource.h"

class QMenu;
class QWidget;

namespace wavoria {

// A popup menu made from its table: one action per entry (its command number
// as the action's data), separators where the table has them. Choosing an
// entry runs its command through commands, and each time the menu is about
// to show, every entry is enabled by the command's rule there. The menu is
// parent's child; commands must outlive it.
QMenu* BuildPopupMenu(const MenuPopup& popup, QWidget* parent, const CommandTable& commands);
// Enables each of the menu's entries by its command's rule.
void UpdateMenuEntries(QMenu& menu, const CommandTable& commands);

}  // namespace wavoria
