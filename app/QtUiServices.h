#pragma once

#include "app/UiServices.h"

class QWidget;

namespace wavoria {

// Message boxes with the program's literal texts, captioned "Wavoria".
class QtMessageBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons buttons) override;
};

// Both the old and the new folder picker are the directory dialog here.
class QtFolderPicker : public IFolderPicker {
public:
    std::string PickFolder(bool useLegacy) override;
};

}  // namespace wavoria
