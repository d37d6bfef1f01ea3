#pragma once

#include <optional>
#include <stop_token>

#include "analysis/SoundFacts.h"
#include "core/AudioFile.h"

namespace wavoria {

// Neither throws: both answer none for a sound the analysers do not take
// (Analysable), or that the libraries refuse or run out of memory on. A
// stop requested ends either within a few frames, with none.

// The sound's key, by qm-dsp's key detector: the whole sound's chromagram
// matched against major and minor key profiles. None for a sound under half
// a second or without a key that correlates with it (silence).
std::optional<MusicalKey> DetectKey(const DecodedSound& sound, std::stop_token stop = {});

// The sound's tempo in BPM, by aubio's beat tracker over the whole sound;
// none for a sound too short to hold a beat (under two seconds), or where
// the tracker finds no steady beat.
std::optional<double> DetectTempo(const DecodedSound& sound, std::stop_token stop = {});

}  // namespace wavoria
