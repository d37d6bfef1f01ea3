#include "analysis/MusicalFacts.h"

#include <aubio/aubio.h>
#include <dsp/keydetection/GetKeyMode.h>

#include <array>
#include <memory>
#include <vector>

namespace wavoria {

namespace {

// The channels averaged into one.
std::vector<double> MonoMix(const DecodedSound& sound)
{
    const std::size_t frames = sound.Frames();
    const auto channels = static_cast<std::size_t>(sound.Channels);
    std::vector<double> mono(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += sound.Samples[f * channels + c];
        mono[f] = sum / static_cast<double>(channels);
    }
    return mono;
}

constexpr double TuningHz = 440.0;
// Frames of the chromagram averaged, and of the key's median filter: the
// detector's usual settings.
constexpr double ChromaAverage = 10, MedianAverage = 10;
constexpr double MinTempoSeconds = 2.0;
// Shorter sounds hold too few frames of the key detector to settle on a key.
constexpr double MinKeySeconds = 0.5;

std::optional<MusicalKey> DetectKeyOf(const DecodedSound& sound);
std::optional<double> DetectTempoOf(const DecodedSound& sound);

}  // namespace

std::optional<MusicalKey> DetectKey(const DecodedSound& sound)
{
    if (!Analysable(sound) || static_cast<double>(sound.Frames()) < MinKeySeconds * sound.SampleRate)
        return std::nullopt;
    try {
        return DetectKeyOf(sound);
    } catch (...) {
        return std::nullopt;  // out of memory, or a setting the library refuses
    }
}

std::optional<double> DetectTempo(const DecodedSound& sound)
{
    if (!Analysable(sound)) return std::nullopt;
    try {
        return DetectTempoOf(sound);
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

std::optional<MusicalKey> DetectKeyOf(const DecodedSound& sound)
{
    const std::vector<double> mono = MonoMix(sound);
    GetKeyMode detector(sound.SampleRate, static_cast<float>(TuningHz), ChromaAverage, MedianAverage);
    const std::size_t block = detector.getBlockSize(), hop = detector.getHopSize();
    if (block == 0 || hop == 0 || mono.size() < block) return std::nullopt;
    // process() may write into the frame it is given: each gets a copy.
    std::vector<double> frame(block);
    std::array<int, 25> votes{};  // the detector names keys 1..24: 1-12 major, 13-24 minor, from C
    for (std::size_t start = 0; start + block <= mono.size(); start += hop) {
        std::copy(mono.begin() + static_cast<std::ptrdiff_t>(start),
                  mono.begin() + static_cast<std::ptrdiff_t>(start + block), frame.begin());
        const int key = detector.process(frame.data());
        if (key >= 1 && key <= 24) ++votes[static_cast<std::size_t>(key)];
    }
    int best = 0;
    for (int k = 1; k <= 24; ++k)
        if (votes[static_cast<std::size_t>(k)] > votes[static_cast<std::size_t>(best)]) best = k;
    if (best == 0) return std::nullopt;
    return MusicalKey{(best - 1) % 12, best > 12};
}

std::optional<double> DetectTempoOf(const DecodedSound& sound)
{
    if (static_cast<double>(sound.Frames()) < MinTempoSeconds * sound.SampleRate) return std::nullopt;
    constexpr uint_t Window = 1024, Hop = 512;
    struct Free {
        void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
        void operator()(fvec_t* v) const { del_fvec(v); }
    };
    std::unique_ptr<aubio_tempo_t, Free> tracker(
        new_aubio_tempo("default", Window, Hop, static_cast<uint_t>(sound.SampleRate)));
    std::unique_ptr<fvec_t, Free> in(new_fvec(Hop)), out(new_fvec(1));
    if (!tracker || !in || !out) return std::nullopt;
    const std::vector<double> mono = MonoMix(sound);
    for (std::size_t start = 0; start + Hop <= mono.size(); start += Hop) {
        for (uint_t i = 0; i < Hop; ++i) in->data[i] = static_cast<smpl_t>(mono[start + i]);
        aubio_tempo_do(tracker.get(), in.get(), out.get());
    }
    const double bpm = aubio_tempo_get_bpm(tracker.get());
    if (!(bpm > 0)) return std::nullopt;
    return bpm;
}

}  // namespace

}  // namespace wavoria
