#pragma once

#include <optional>

#include "analysis/SoundFacts.h"
#include "core/AudioFile.h"

namespace wavoria {

// The sound's key, by qm-dsp's key detector (a chromagram matched against
// major and minor key profiles), taken as the key most of the sound's
// frames name. None for a sound too short for one frame of the detector or
// without a key the detector settles on (silence).
std::optional<MusicalKey> DetectKey(const DecodedSound& sound);

// The sound's tempo in BPM, by aubio's beat tracker over the whole sound;
// none for a sound too short to hold a beat (under four seconds), or where
// the tracker finds no steady beat.
std::optional<double> DetectTempo(const DecodedSound& sound);

}  // namespace wavoria
