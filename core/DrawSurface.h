#pragma once

#include <cstdint>
#include <string>

namespace wavoria {

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Pen {
    int Width = 1;
    Rgb Color;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// Where waveforms are drawn: a picture in memory, the wave dialog, or a
// recorder in tests. Coordinates are pixels, y grows downwards.
class IDrawSurface {
public:
    virtual ~IDrawSurface() = default;
    // Selects a solid pen and returns the one it replaces.
    virtual Pen SelectPen(const Pen& pen) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the current position to (x, y) without painting (x, y)
    // itself, which becomes the current position.
    virtual void LineTo(int x, int y) = 0;
    virtual void DrawText(int x, int y, const std::string& text) = 0;
};

}  // namespace wavoria
