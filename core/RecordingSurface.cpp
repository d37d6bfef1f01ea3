/*
 * Turns each drawing call into one line of text appended to Calls, in call order, with numbers in
 * decimal and blanks between them.
 */
#include "core/RecordingSurface.h"

namespace wavoria {

Pen RecordingSurface::SelectPen(const Pen& pen)
{
    Calls.push_back("pen " + std::to_string(pen.Width) + " " + std::to_string(pen.Color.R) + " " +
                    std::to_string(pen.Color.G) + " " + std::to_string(pen.Color.B));
    // The old pen goes back to the caller, whose later call to restore it is recorded too.
    Pen previous = Current;
    Current = pen;
    return previous;
}

void RecordingSurface::MoveTo(int x, int y)
{
    Calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingSurface::LineTo(int x, int y)
{
    Calls.push_back("line " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingSurface::DrawText(int x, int y, const std::string& text)
{
    Calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + text);
}

}  // namespace wavoria
