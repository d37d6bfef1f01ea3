#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/OptionsStore.h"
#include "app/UiServices.h"

namespace wavoria::test {

// Records every message box and answers from a queue (Ok when it runs dry).
class FakeMessageBoxes : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageButtons buttons) override
    {
        Texts.push_back(text);
        Buttons.push_back(buttons);
        if (Answers.empty()) return MessageAnswer::Ok;
        const MessageAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::vector<std::string> Texts;
    std::vector<MessageButtons> Buttons;
    std::deque<MessageAnswer> Answers;
};

class FakeFolderPicker : public IFolderPicker {
public:
    std::string PickFolder(bool useLegacy) override
    {
        ++Calls;
        LastUseLegacy = useLegacy;
        return Result;
    }
    std::string Result;
    int Calls = 0;
    bool LastUseLegacy = false;
};

// Answers the file dialogs with Result and records what they were asked.
class FakeFileDialogs : public IFileDialogs {
public:
    std::string SaveFileName(const std::string& filter, const std::string& initialName, const std::string& defaultExt,
                             const std::string& initialDir) override
    {
        Asked.push_back({"save", filter, initialName, defaultExt, initialDir});
        return Result;
    }
    std::string OpenFileName(const std::string& filter, const std::string& initialName,
                             const std::string& defaultExt) override
    {
        Asked.push_back({"open", filter, initialName, defaultExt, ""});
        return Result;
    }
    std::string Result;
    std::vector<std::vector<std::string>> Asked;  // kind, filter, name, extension, folder
};

// Answers the text prompt: confirms with Answer unless Confirm is false.
class FakeTextPrompt : public ITextPrompt {
public:
    bool Ask(const std::string& title, std::string& answer) override
    {
        Titles.push_back(title);
        if (Confirm) answer = Answer;
        return Confirm;
    }
    bool Confirm = true;
    std::string Answer;
    std::vector<std::string> Titles;
};

struct FakeServices {
    FakeMessageBoxes Boxes;
    FakeFolderPicker Picker;
    FakeFileDialogs Files;
    FakeTextPrompt Prompt;
    UiServices Get() { return UiServices{&Boxes, &Picker, nullptr, nullptr, &Files, &Prompt}; }
};

// Empties the per-user store the frame reads and writes.
inline void ClearUserSettings()
{
    auto settings = OpenUserSettings();
    settings->clear();
    settings->sync();
}

// Runs the event loop until done() holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace wavoria::test
