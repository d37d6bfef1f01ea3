#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/AudioFile.h"
#include "core/DrawSurface.h"

namespace wavoria {

struct DrawRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

constexpr Rgb WaveRed{255, 0, 0};

// Draws the 200 x 38 thumbnail of data: mono, stereo in two halves, or the
// text "to much channels" for more. Returns 0 if data holds no values.
int DrawWave(IDrawSurface& surface, const AudioData& data, std::int32_t channels);
// The same picture of samples read for it (ReadWaveSamples).
int DrawWave(IDrawSurface& surface, const WaveSamples& samples, std::int32_t channels);

void DrawMono(IDrawSurface& surface, const double* samples, std::int32_t count, const DrawRect& rect);
void DrawStereo(const AudioData& data, IDrawSurface& surface, const DrawRect& rect);
// One channel as a red polyline, each pixel column as a stroke between its
// extremes. x is counted from 0 whatever rect.Left is.
void DrawChannel(IDrawSurface& surface, const double* samples, std::int32_t count, const DrawRect& rect);

struct StereoChannels {
    std::vector<double> First, Second;
};
// The two channels of interleaved stereo data; none when data holds no
// values or an odd number of them.
std::optional<StereoChannels> SplitStereo(const AudioData& data);

}  // namespace wavoria
