/*
 * Runs a decoded sound through one libebur128 meter and reads three figures from it at the end.
 * The channel roles are set before any samples go in, because the meter weighs channels as it
 * takes the samples. The results are read only after the last block, so a stop or a refused block
 * returns facts with all three values empty.
 */
#include "analysis/Loudness.h"

#include "analysis/SoundFacts.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace wavoria {

namespace {

struct CloseMeter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

std::optional<double> Decibels(double linear)
{
    // The negated test catches NaN as well as zero and below; the logarithm of 0 would be minus
    // infinity.
    if (!(linear > 0) || !std::isfinite(linear)) return std::nullopt;
    // The factor is 20 because the input is an amplitude: 1.0 gives 0 dB, 0.5 about -6.02 dB.
    return 20.0 * std::log10(linear);
}

}  // namespace

LoudnessFacts MeasureLoudness(const DecodedSound& sound, std::stop_token stop)
{
    LoudnessFacts facts;
    const std::size_t frames = sound.Frames();
    if (frames == 0 || !Analysable(sound)) return facts;
    const auto channels = static_cast<unsigned>(sound.Channels);
    std::unique_ptr<ebur128_state, CloseMeter> meter(
        ebur128_init(channels, static_cast<unsigned long>(sound.SampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK));
    if (!meter) return facts;
    if (channels == 1) ebur128_set_channel(meter.get(), 0, EBUR128_DUAL_MONO);
    // Beyond the five channels of 5.1 the library weighs nothing unless told.
    for (unsigned c = 6; c < channels; ++c) ebur128_set_channel(meter.get(), c, EBUR128_LEFT);
    // A second at a time, so that a stop is heard soon: the true peak's
    // oversampling makes this the slowest of the analysers.
    const auto second = static_cast<std::size_t>(sound.SampleRate);
    for (std::size_t at = 0; at < frames; at += second) {
        if (stop.stop_requested()) return facts;
        const std::size_t count = std::min(second, frames - at);
        // Samples are interleaved and the library counts in frames: in stereo at 48 kHz the second
        // block starts at sample 96000.
        if (ebur128_add_frames_float(meter.get(), sound.Samples.data() + at * channels, count) != EBUR128_SUCCESS)
            return facts;
    }

    double lufs = 0;
    // When no block passes the gates the library succeeds with minus infinity, which must not be
    // stored as a loudness.
    if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        facts.IntegratedLufs = lufs;
    double samplePeak = 0, truePeak = 0;
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0;
        if (ebur128_sample_peak(meter.get(), c, &peak) == EBUR128_SUCCESS) samplePeak = std::max(samplePeak, peak);
        if (ebur128_true_peak(meter.get(), c, &peak) == EBUR128_SUCCESS) truePeak = std::max(truePeak, peak);
    }
    facts.SamplePeakDb = Decibels(samplePeak);
    facts.TruePeakDb = Decibels(truePeak);
    return facts;
}

}  // namespace wavoria
