#pragma once

#include <string>

#include "core/MessageBoxes.h"

namespace wavoria {

class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // The chosen folder's full path, or empty when the user cancels.
    virtual std::string PickFolder(bool useLegacy) = 0;
};

// The dialogs a window asks the user through; tests put fakes here.
struct UiServices {
    IMessageBoxes* Boxes = nullptr;
    IFolderPicker* Picker = nullptr;
};

}  // namespace wavoria
