#pragma once

#include <string>

#include "core/MessageBoxes.h"

namespace wavoria {

class WavePictures;
class CSoundPlayer;
class LibraryIndex;

class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // The chosen folder's full path, or empty when the user cancels.
    virtual std::string PickFolder(bool useLegacy) = 0;
};

// The collection file dialogs. filter is "Description (*ext)|*ext||";
// the chosen path, or empty when the user cancels.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // Replaces an existing file without asking.
    virtual std::string SaveFileName(const std::string& filter, const std::string& initialName,
                                     const std::string& defaultExt, const std::string& initialDir) = 0;
    // A typed name of a file that does not exist is accepted.
    virtual std::string OpenFileName(const std::string& filter, const std::string& initialName,
                                     const std::string& defaultExt) = 0;
};

// The modal text prompt: title over an empty field, OK and Cancel.
class ITextPrompt {
public:
    virtual ~ITextPrompt() = default;
    // True with answer set on OK; false when cancelled.
    virtual bool Ask(const std::string& title, std::string& answer) = 0;
};

// The dialogs a window asks the user through; tests put fakes here. Pictures
// makes the lists' waveform pictures; without it none are made.
struct UiServices {
    IMessageBoxes* Boxes = nullptr;
    IFolderPicker* Picker = nullptr;
    WavePictures* Pictures = nullptr;
    CSoundPlayer* Player = nullptr;  // the application's; previews play through it (none: nothing is heard)
    IFileDialogs* Files = nullptr;   // none: every file dialog counts as cancelled
    ITextPrompt* Prompt = nullptr;   // none: every prompt counts as cancelled
    LibraryIndex* Index = nullptr;   // none: nothing is remembered between runs but the collections
};

}  // namespace wavoria
