#include "analysis/MusicalFacts.h"

#include <aubio/aubio.h>
#include <dsp/keydetection/GetKeyMode.h>

#include <mutex>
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

// qm-dsp's key detector turns its key profiles, which all detectors
// share, round in place with every frame it processes: two frames processed
// at once by two threads would each be matched against profiles the other
// has turned. One frame at a time in the whole program.
std::mutex keyFrames;

constexpr double TuningHz = 440.0;
// The chromagram is averaged over the whole sound (its seconds, and this
// much more); the median filter of the detector's own answers, which are
// not used, keeps its usual length.
constexpr double ChromaAverageMargin = 2, MedianAverage = 10;
constexpr double MinTempoSeconds = 2.0;
// Shorter sounds hold too few frames of the key detector to settle on a key.
constexpr double MinKeySeconds = 0.5;

std::optional<MusicalKey> DetectKeyOf(const DecodedSound& sound, const std::stop_token& stop);
std::optional<double> DetectTempoOf(const DecodedSound& sound, const std::stop_token& stop);

}  // namespace

std::optional<MusicalKey> DetectKey(const DecodedSound& sound, std::stop_token stop)
{
    if (!Analysable(sound) || static_cast<double>(sound.Frames()) < MinKeySeconds * sound.SampleRate)
        return std::nullopt;
    try {
        return DetectKeyOf(sound, stop);
    } catch (...) {
        return std::nullopt;  // out of memory, or a setting the library refuses
    }
}

std::optional<double> DetectTempo(const DecodedSound& sound, std::stop_token stop)
{
    if (!Analysable(sound)) return std::nullopt;
    try {
        return DetectTempoOf(sound, stop);
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

std::optional<MusicalKey> DetectKeyOf(const DecodedSound& sound, const std::stop_token& stop)
{
    const std::vector<double> mono = MonoMix(sound);
    const double seconds = static_cast<double>(mono.size()) / sound.SampleRate;
    GetKeyMode detector(sound.SampleRate, static_cast<float>(TuningHz), seconds + ChromaAverageMargin, MedianAverage);
    const std::size_t block = detector.getBlockSize(), hop = detector.getHopSize();
    if (block == 0 || hop == 0 || mono.size() < block) return std::nullopt;
    // process() may write into the frame it is given: each gets a copy.
    std::vector<double> frame(block);
    for (std::size_t start = 0; start + block <= mono.size(); start += hop) {
        if (stop.stop_requested()) return std::nullopt;
        std::copy(mono.begin() + static_cast<std::ptrdiff_t>(start),
                  mono.begin() + static_cast<std::ptrdiff_t>(start + block), frame.begin());
        std::lock_guard lock(keyFrames);
        detector.process(frame.data());
    }
    // After the last frame the strengths are those of the whole sound's
    // chroma against each key's profile: 0-11 major, 12-23 minor, from C.
    // Frame by frame the detector leans to the subdominant of a
    // progression (IV of I IV V I); the sound as a whole does not.
    const double* strengths = detector.getKeyStrengths();
    int best = 0;
    for (int k = 1; k < 24; ++k)
        if (strengths[k] > strengths[best]) best = k;
    if (!(strengths[best] > 0)) return std::nullopt;  // silence: no key correlates
    return MusicalKey{best % 12, best >= 12};
}

std::optional<double> DetectTempoOf(const DecodedSound& sound, const std::stop_token& stop)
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
        if (stop.stop_requested()) return std::nullopt;
        for (uint_t i = 0; i < Hop; ++i) in->data[i] = static_cast<smpl_t>(mono[start + i]);
        aubio_tempo_do(tracker.get(), in.get(), out.get());
    }
    const double bpm = aubio_tempo_get_bpm(tracker.get());
    if (!(bpm > 0)) return std::nullopt;
    return bpm;
}

}  // namespace

}  // namespace wavoria
