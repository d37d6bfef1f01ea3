#pragma once

#include <array>
#include <cstdint>

namespace wavoria {

// The 200 x 38 waveform thumbnail of one record. Pixels are 0xAARRGGBB words,
// row by row, so the GUI can wrap the buffer as a 32-bit RGB image without a
// copy. A new picture is black, never uninitialised memory.
struct WaveBitmap {
    static constexpr int Width = 200;
    static constexpr int Height = 38;
    static constexpr std::uint32_t Black = 0xFF000000u;

    WaveBitmap() { Pixels.fill(Black); }

    std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }

    std::array<std::uint32_t, Width * Height> Pixels;
};

}  // namespace wavoria
