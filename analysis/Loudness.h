#pragma once

#include <optional>
#include <stop_token>

#include "core/AudioFile.h"

namespace wavoria {

// EBU R 128 loudness of a whole sound (libebur128): the integrated
// loudness in LUFS, the sample peak in dBFS and the true peak in dBTP, over
// all channels. A mono sound counts as played on both speakers (dual mono),
// as a sample is when previewed. A value is missing where the sound gives
// none: integrated loudness for a sound too short to hold one 400 ms block,
// or too quiet to pass the gates; peaks for silence.
struct LoudnessFacts {
    std::optional<double> IntegratedLufs;
    std::optional<double> SamplePeakDb;
    std::optional<double> TruePeakDb;
};

// Nothing for a sound without frames or that the analysers do not take
// (Analysable), nor once a stop is requested; beyond 5.1 the channels count
// alike.
LoudnessFacts MeasureLoudness(const DecodedSound& sound, std::stop_token stop = {});

}  // namespace wavoria
