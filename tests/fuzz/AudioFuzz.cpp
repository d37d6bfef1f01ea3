// The audio reader and the waveform drawing on arbitrary bytes, read as the
// thumbnails, the wave dialog and the preview read a file, and the
// analysers on the sound decoded from them: no crash, no leak, no undefined
// behaviour, and the drawing puts the caller's pen back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/Loudness.h"
#include "analysis/MusicalFacts.h"
#include "analysis/SoundAnalysis.h"
#include "core/AudioFile.h"
#include "core/AudioFormats.h"
#include "core/WaveDrawing.h"
#include "tests/fuzz/FuzzFile.h"

namespace {

using namespace wavoria;

// Keeps the pen and the number of calls, and nothing else: the drawing's
// arithmetic is what is under test, not a picture.
class CountingSurface : public IDrawSurface {
public:
    Pen SelectPen(const Pen& pen) override
    {
        const Pen old = Current;
        Current = pen;
        return old;
    }
    void MoveTo(int, int) override { ++Calls; }
    void LineTo(int, int) override { ++Calls; }
    void DrawText(int, int, const std::string&) override { ++Calls; }

    Pen Current;
    long Calls = 0;
};

// libsndfile is the system's and carries no coverage of its own, so what it
// made of an input is fed to the fuzzer as extra coverage: an input that
// opens as a new format, sample type, channel layout or length class is kept
// for further mutation like one that takes a new branch in our code.
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t outcomes[4096];

int SizeClass(std::int64_t n)
{
    int c = 0;
    while (n > 0 && c < 15) {
        n >>= 3;
        ++c;
    }
    return c;
}

void Note(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const std::uint32_t h = (a * 0x9E3779B1u) ^ (b * 0x85EBCA77u) ^ (c * 0xC2B2AE3Du);
    outcomes[(h ^ (h >> 15)) % sizeof outcomes] = 1;
}

void Check(bool condition)
{
    if (!condition) std::abort();
}

// The preview's and the wave dialog's default length.
constexpr std::int32_t PreviewMs = 5000;

// The samples a picture reads stand for exactly the doubles ReadAudio read
// (info and data: what it made of the same input), and draw as many calls.
void CheckWaveSamples(const std::string& path, bool read, const AudioInfo& info, const AudioData& data)
{
    static WaveSamples samples;  // reused, as a picture worker reuses its buffers
    AudioInfo waveInfo;
    Check((ReadWaveSamples(path, PreviewMs, waveInfo, samples) == 1) == read);
    if (!read) return;
    Check(waveInfo == info && samples.SampleCount == data.SampleCount);
    for (std::int32_t i = 0; i < samples.SampleCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double d = data.Samples[k];
        double v = d;
        if (samples.Type == WaveSamples::Kind::Shorts) v = samples.Shorts[k] * WaveSamples::ShortScale;
        if (samples.Type == WaveSamples::Kind::Ints) v = samples.Ints[k] * WaveSamples::IntScale;
        if (samples.Type == WaveSamples::Kind::Doubles) v = samples.Doubles[k];
        Check(v == d || (v != v && d != d));
    }
    CountingSurface fromDoubles, fromSamples;
    DrawWave(fromDoubles, data, info.Channels);
    Check(DrawWave(fromSamples, samples, waveInfo.Channels) == (samples.SampleCount != 0 ? 1 : 0));
    Check(fromSamples.Calls == fromDoubles.Calls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static fuzz::MemoryFile file;
    const std::string& path = file.Hold(bytes, size);

    AudioInfo info;
    static AudioData data;  // reused from input to input, as a picture worker reuses its buffer
    const bool read = ReadAudio(path, PreviewMs, info, data) == 1;
    if (read) {
        Note(1, static_cast<std::uint32_t>(info.Format), static_cast<std::uint32_t>(info.Channels));
        Note(2, static_cast<std::uint32_t>(info.Format >> 16),
             static_cast<std::uint32_t>(SizeClass(data.SampleCount) * 64 + SizeClass(info.SampleRate)));
        Check(data.SampleCount >= 0 && static_cast<std::size_t>(data.SampleCount) <= data.Samples.size());
        (void)DescribeAudio(info);
        CountingSurface surface;
        const Pen before{3, Rgb{1, 2, 3}};
        surface.Current = before;
        Check(DrawWave(surface, data, info.Channels) == (data.SampleCount != 0 ? 1 : 0));
        Check(surface.Current == before);
    }
    CheckWaveSamples(path, read, info, data);

    StatedFacts stated;
    if (ReadStatedFacts(path, stated)) {
        Check(!stated.Bpm || (*stated.Bpm > 0 && std::isfinite(*stated.Bpm)));
        Check(!stated.RootNote || (*stated.RootNote >= 0 && *stated.RootNote <= 127));
    }

    DecodedSound sound;
    if (DecodeSoundImage(bytes, size, sound)) {
        Note(3, static_cast<std::uint32_t>(sound.Channels),
             static_cast<std::uint32_t>(SizeClass(static_cast<std::int64_t>(sound.Frames()))));
        Check(sound.Channels >= 1 && sound.SampleRate > 0);
        Check(sound.Samples.size() % static_cast<std::size_t>(sound.Channels) == 0);
        const LoudnessFacts loudness = MeasureLoudness(sound);
        Check(!loudness.SamplePeakDb || std::isfinite(*loudness.SamplePeakDb));
        (void)TypeFromSound(sound);
        if (const auto key = DetectKey(sound)) Check(key->Tonic >= 0 && key->Tonic < 12);
        if (const auto bpm = DetectTempo(sound)) Check(*bpm > 0 && std::isfinite(*bpm));
        // The same sound gives the same features, whatever it holds.
        const SoundFeatures features = FeaturesOf(sound);
        Check(features == FeaturesOf(sound));
    }
    return 0;
}
