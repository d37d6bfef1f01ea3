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

// The system's file dialogs.
class QtFileDialogs : public IFileDialogs {
public:
    std::string SaveFileName(const std::string& filter, const std::string& initialName, const std::string& defaultExt,
                             const std::string& initialDir) override;
    std::string OpenFileName(const std::string& filter, const std::string& initialName,
                             const std::string& defaultExt) override;
};

// A one-line text input titled with the prompt.
// The program's one-line prompt; boxes tell why a typed name is refused.
class QtTextPrompt : public ITextPrompt {
public:
    explicit QtTextPrompt(IMessageBoxes* boxes) : boxes_(boxes) {}
    bool Ask(const std::string& title, std::string& answer) override;

private:
    IMessageBoxes* boxes_;
};

}  // namespace wavoria
