#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/AudioFile.h"
#include "core/SoundTraits.h"

namespace wavoria {

// Whether the analysers take a sound at all: one channel or more, at 4 to
// 384 kHz. The libraries crash (libebur128 at 16 Hz) or throw (qm-dsp) on
// the rates a broken header gives, and would size buffers by a huge one.
constexpr int MinAnalysedRate = 4000, MaxAnalysedRate = 384000;
inline bool Analysable(const DecodedSound& sound)
{
    return sound.Channels >= 1 && sound.SampleRate >= MinAnalysedRate && sound.SampleRate <= MaxAnalysedRate;
}

struct TempoFact {
    double Bpm = 0;
    FactSource Source = FactSource::None;
};

struct KeyFact {
    MusicalKey Key;
    FactSource Source = FactSource::None;
};

}  // namespace wavoria
