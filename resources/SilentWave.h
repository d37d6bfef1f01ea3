#pragma once

#include <array>
#include <cstddef>

namespace wavoria {

// Resource number of the silent sound.
constexpr int kWaveSilent = 333;
constexpr std::size_t SilentWaveSize = 74;

// The silent sound: a 74-byte RIFF WAVE file with a JUNK chunk and a format
// chunk (PCM, mono, 44100 Hz, 16 bits) but no data chunk. Playing it replaces
// whatever sound plays and is itself inaudible.
const std::array<unsigned char, SilentWaveSize>& SilentWave();

}  // namespace wavoria
