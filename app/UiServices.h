#pragma once

#include <string>

#include "core/MessageBoxes.h"

namespace wavoria {

class WavePictures;
class CSoundPlayer;

class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // The chosen folder's full path, or empty when the user cancels.
    virtual std::string PickFolder(bool useLegacy) = 0;
};

// The dialogs a window asks the user through; tests put fakes here. Pictures
// makes the lists' waveform pictures; without it none are made.
struct UiServices {
    IMessageBoxes* Boxes = nullptr;
    IFolderPicker* Picker = nullptr;
    WavePictures* Pictures = nullptr;
    CSoundPlayer* Player = nullptr;  // the application's; previews play through it (none: nothing is heard)
};

}  // namespace wavoria
