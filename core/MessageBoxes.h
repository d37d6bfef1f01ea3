#pragma once

#include <string>

namespace wavoria {

enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// The short literal message boxes of the program; the GUI shows them, tests
// answer them.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    virtual MessageAnswer Show(const std::string& text, MessageButtons buttons) = 0;
};

}  // namespace wavoria
