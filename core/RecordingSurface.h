#pragma once

#include <string>
#include <vector>

#include "core/DrawSurface.h"

namespace wavoria {

// Remembers every drawing call as one line of text ("move 0 19",
// "line 0 0", "pen 1 255 0 0", "text 10 1 to much channels"), so tests can
// compare a drawing call by call.
class RecordingSurface : public IDrawSurface {
public:
    Pen SelectPen(const Pen& pen) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void DrawText(int x, int y, const std::string& text) override;

    std::vector<std::string> Calls;
    Pen Current;  // the pen selected now; starts as the default 1-pixel black pen
};

}  // namespace wavoria
