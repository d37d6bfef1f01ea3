#pragma once

#include <functional>

#include "resources/MenuResource.h"

class QMenu;
class QWidget;

namespace wavoria {

// A popup menu made from its table: one action per entry (its command number
// as the action's data), separators where the table has them. Choosing an
// entry calls run with its command number. The menu is parent's child.
QMenu* BuildPopupMenu(const MenuPopup& popup, QWidget* parent, const std::function<void(int command)>& run);

}  // namespace wavoria
