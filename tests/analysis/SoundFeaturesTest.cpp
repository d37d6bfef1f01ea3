// The likeness features on generated sounds: a sound stays nearest to its
// own changed copies, bad sounds give no crash and sensible answers, and the
// channel count or container changes nothing. How well they find sounds of
// one kind in a real library is similarity_bench's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "analysis/SoundAnalysis.h"
#include "analysis/SoundFacts.h"
#include "analysis/SoundFeatures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

DecodedSound Silence(double seconds, int rate = 44100, int channels = 1)
{
    DecodedSound s;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Samples.assign(static_cast<std::size_t>(seconds * rate) * static_cast<std::size_t>(channels), 0.0f);
    return s;
}

// A small deterministic noise source, -1..1.
struct Noise {
    std::uint32_t Seed = 12345;
    double Next()
    {
        Seed = Seed * 1664525u + 1013904223u;
        return static_cast<double>(Seed >> 8) / (1u << 24) * 2 - 1;
    }
};

// A kick: a sine falling from 170 to 50 Hz, dying away over 0.12 s.
DecodedSound Kick(int rate = 44100)
{
    DecodedSound s = Silence(0.8, rate);
    double phase = 0;
    for (std::size_t k = 0; k < s.Samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate;
        phase += 2 * std::numbers::pi * (50 + 120 * std::exp(-t * 30)) / rate;
        s.Samples[k] = static_cast<float>(0.9 * std::sin(phase) * std::exp(-t / 0.12));
    }
    return s;
}

// A hi-hat: bright noise (each value less the one before) over 30 ms.
DecodedSound HiHat(int rate = 44100)
{
    DecodedSound s = Silence(0.4, rate);
    Noise noise;
    double before = 0;
    for (std::size_t k = 0; k < s.Samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate, v = noise.Next();
        s.Samples[k] = static_cast<float>(0.4 * (v - before) * std::exp(-t / 0.03));
        before = v;
    }
    return s;
}

// A held tone: 330 Hz and its harmonics, 10 ms in, then steady for 1.5 s.
DecodedSound Tone(int rate = 44100)
{
    DecodedSound s = Silence(1.5, rate);
    for (std::size_t k = 0; k < s.Samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate;
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * std::numbers::pi * 330 * h * t) / h;
        s.Samples[k] = static_cast<float>(0.3 * std::min(1.0, t * 100) * v);
    }
    return s;
}

// A snare: a 190 Hz tone under noise, dying away over 90 ms.
DecodedSound Snare(int rate = 44100)
{
    DecodedSound s = Silence(0.6, rate);
    Noise noise{777};
    for (std::size_t k = 0; k < s.Samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate;
        const double v = 0.35 * std::sin(2 * std::numbers::pi * 190 * t) + 0.45 * noise.Next();
        s.Samples[k] = static_cast<float>(v * std::exp(-t / 0.09));
    }
    return s;
}

// The mono sound s at another rate, by windowed sinc interpolation (a
// low-pass at the lower Nyquist frequency of the two).
DecodedSound Resampled(const DecodedSound& s, int rate)
{
    const double ratio = static_cast<double>(rate) / s.SampleRate, cutoff = std::min(1.0, ratio);
    DecodedSound out = Silence(static_cast<double>(s.Frames()) / s.SampleRate, rate);
    constexpr int Taps = 32;
    for (std::size_t i = 0; i < out.Samples.size(); ++i) {
        const double at = static_cast<double>(i) / ratio;
        const auto centre = static_cast<long>(at);
        double v = 0;
        for (long k = centre - Taps; k <= centre + Taps; ++k) {
            if (k < 0 || k >= static_cast<long>(s.Samples.size())) continue;
            const double x = at - static_cast<double>(k);
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x * cutoff) / (std::numbers::pi * x * cutoff);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (Taps + 1));
            v += s.Samples[static_cast<std::size_t>(k)] * cutoff * sinc * window;
        }
        out.Samples[i] = static_cast<float>(v);
    }
    return out;
}

DecodedSound Scaled(DecodedSound s, double db)
{
    for (float& v : s.Samples) v = static_cast<float>(v * std::pow(10.0, db / 20.0));
    return s;
}

// s with white noise 40 dB under its peak added.
DecodedSound WithNoise(DecodedSound s)
{
    float peak = 0;
    for (float v : s.Samples) peak = std::max(peak, std::abs(v));
    Noise noise{99};
    for (float& v : s.Samples) v = static_cast<float>(v + 0.01 * peak * noise.Next());
    return s;
}

DecodedSound WithOffset(DecodedSound s, float offset)
{
    for (float& v : s.Samples) v += offset;
    return s;
}

// The mono sound s in each of channels channels.
DecodedSound InChannels(const DecodedSound& s, int channels)
{
    DecodedSound out = s;
    out.Channels = channels;
    out.Samples.clear();
    for (float v : s.Samples) out.Samples.insert(out.Samples.end(), static_cast<std::size_t>(channels), v);
    return out;
}

std::uint32_t Distance(const SoundFeatures& a, const SoundFeatures& b)
{
    return FeatureDistance(a.Values.data(), b.Values.data());
}

TEST(SoundFeatures, ASoundIsNearerToItsChangedCopiesThanToAnotherSound)
{
    struct Sound {
        const char* Name;
        DecodedSound (*Make)(int rate);
    };
    const Sound sounds[] = {{"kick", Kick}, {"hi-hat", HiHat}, {"tone", Tone}, {"snare", Snare}};
    std::vector<SoundFeatures> originals;
    for (const Sound& s : sounds) {
        originals.push_back(FeaturesOf(s.Make(44100)));
        ASSERT_TRUE(originals.back().Known) << s.Name;
    }
    // Each change leaves the sound nearer to itself than to any other, by a
    // wide margin; the changes that leave it the same sound (not duller, as
    // at 32 kHz, or with a noise floor) move no byte by more than
    // MaxByteChange.
    struct Change {
        const char* Name;
        DecodedSound (*Apply)(const DecodedSound&);
        int MaxByteChange;  // 0: any
    };
    const Change changes[] = {
        {"1 dB quieter", [](const DecodedSound& s) { return Scaled(s, -1); }, 4},
        {"12 dB quieter", [](const DecodedSound& s) { return Scaled(s, -12); }, 0},
        {"noise 40 dB under", [](const DecodedSound& s) { return WithNoise(s); }, 0},
        {"resampled to 48 kHz", [](const DecodedSound& s) { return Resampled(s, 48000); }, 24},
        {"resampled to 96 kHz", [](const DecodedSound& s) { return Resampled(s, 96000); }, 24},
        {"resampled to 32 kHz", [](const DecodedSound& s) { return Resampled(s, 32000); }, 0},
        {"a DC offset of 0.1", [](const DecodedSound& s) { return WithOffset(s, 0.1f); }, 2},
    };
    for (std::size_t i = 0; i < std::size(sounds); ++i) {
        const DecodedSound original = sounds[i].Make(44100);
        std::uint32_t nearestOther = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t j = 0; j < originals.size(); ++j)
            if (j != i) nearestOther = std::min(nearestOther, Distance(originals[i], originals[j]));
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(sounds[i].Name) + ", " + change.Name);
            const SoundFeatures copy = FeaturesOf(change.Apply(original));
            ASSERT_TRUE(copy.Known);
            const std::uint32_t toCopy = Distance(originals[i], copy);
            EXPECT_LT(toCopy * 4, nearestOther) << "to its copy " << toCopy << ", to the nearest other " << nearestOther;
            for (std::size_t j = 0; j < originals.size(); ++j) {
                if (j == i) continue;
                EXPECT_LT(toCopy, Distance(copy, originals[j])) << "the copy is nearer to " << sounds[j].Name;
            }
            if (change.MaxByteChange == 0) continue;
            for (std::size_t b = 0; b < SoundFeatures::Size; ++b)
                EXPECT_LE(std::abs(copy.Values[b] - originals[i].Values[b]), change.MaxByteChange) << "byte " << b;
        }
    }
}

// The same sound in one channel, in both of a stereo pair or in all 64 of a
// sound is the same sound.
TEST(SoundFeatures, TheChannelCountChangesNothing)
{
    for (const DecodedSound& mono : {Kick(), Tone(48000)}) {
        const SoundFeatures alone = FeaturesOf(mono);
        ASSERT_TRUE(alone.Known);
        for (int channels : {2, 6, 64}) {
            SCOPED_TRACE(channels);
            EXPECT_EQ(FeaturesOf(InChannels(mono, channels)), alone);
        }
    }
}

DecodedSound WithValueAt(DecodedSound s, std::size_t step, float value)
{
    for (std::size_t i = 0; i < s.Samples.size(); i += step) s.Samples[i] = value;
    return s;
}

TEST(SoundFeatures, BadSoundsGiveNoCrashAndNothingToCompareWhereThereIsNoSound)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    DecodedSound oneSample = Silence(0);
    oneSample.Samples = {0.7f};
    DecodedSound twoSamples = Silence(0);
    twoSamples.Samples = {0.5f, -0.5f};
    DecodedSound burst = Silence(0.01);  // 10 ms, a quarter of a frame
    for (std::size_t k = 0; k < burst.Samples.size(); ++k)
        burst.Samples[k] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(k) / 44100));
    DecodedSound noChannels = Kick();
    noChannels.Channels = 0;
    DecodedSound tooSlow = Kick(), tooFast = Kick();
    tooSlow.SampleRate = MinAnalysedRate - 1;
    tooFast.SampleRate = MaxAnalysedRate + 1;
    DecodedSound huge = Kick();
    huge.Samples[100] = 1e30f;
    const struct {
        const char* Name;
        DecodedSound Sound;
        bool Known;
    } cases[] = {
        {"no samples", Silence(0), false},
        {"silence", Silence(2, 44100, 2), false},
        {"one sample", oneSample, false},
        {"DC", WithOffset(Silence(1), 0.5f), false},
        {"under a 16-bit step", Scaled(Tone(), -100), false},
        {"all NaN", WithValueAt(Silence(1), 1, NaN), false},
        {"all infinite", WithValueAt(Silence(1), 1, -Inf), false},
        {"no channels", noChannels, false},
        {"a rate under 4 kHz", tooSlow, false},
        {"a rate over 384 kHz", tooFast, false},
        {"two samples", twoSamples, true},
        {"10 ms", burst, true},
        {"a sample of 1e30", huge, true},
        {"4 kHz", Resampled(Tone(8000), 4000), true},
        {"384 kHz", Tone(384000), true},
        {"64 channels at 192 kHz", InChannels(Snare(192000), 64), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const SoundFeatures f = FeaturesOf(c.Sound);
        EXPECT_EQ(f.Known, c.Known);
        if (!f.Known) {
            EXPECT_EQ(f.Values, SoundFeatures{}.Values) << "nothing to compare holds nothing";
        }
    }
}

// What is not a number is silence: the rest of the sound measures as it is.
TEST(SoundFeatures, SamplesThatAreNotNumbersCountAsSilence)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    const SoundFeatures zeros = FeaturesOf(WithValueAt(Snare(), 50, 0.0f));
    ASSERT_TRUE(zeros.Known);
    for (float bad : {NaN, Inf, -Inf}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(FeaturesOf(WithValueAt(Snare(), 50, bad)), zeros);
    }
}

TEST(SoundFeatures, AStopEndsItWithNothingKnown)
{
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(FeaturesOf(Tone(), stopped.get_token()).Known);
}

// The sound analyser's workers compute features side by side (aubio's FFT
// plans are made under a lock of its own): each finds what it finds alone.
TEST(SoundFeatures, FeaturesComputedOnManyThreadsAtOnceAgree)
{
    const std::vector<DecodedSound> sounds = {Kick(), HiHat(), Tone(), Snare(48000)};
    std::vector<SoundFeatures> alone;
    for (const DecodedSound& s : sounds) alone.push_back(FeaturesOf(s));
    std::vector<std::vector<SoundFeatures>> found(sounds.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < sounds.size(); ++i)
            threads.emplace_back([&, i] {
                for (int round = 0; round < 3; ++round) found[i].push_back(FeaturesOf(sounds[i]));
            });
    }
    for (std::size_t i = 0; i < sounds.size(); ++i)
        for (const SoundFeatures& f : found[i]) EXPECT_EQ(f, alone[i]) << "sound " << i;
}

// AnalyseFile keeps the features of the sound a file holds, whatever its
// container; a silent file has none.
TEST(SoundFeatures, AnalyseFileKeepsTheFeaturesOfTheSoundWhateverItsContainer)
{
    test::TempDir dir;
    const test::AudioRecipe pulses{test::Wav16, 22050, 2, 22050, test::Signal::Pulses};
    SoundFeatures first;
    const struct {
        int Format;
        const char* Name;
    } files[] = {{test::Wav16, "pulses.wav"}, {test::Aiff16, "pulses.aif"}, {test::Au16, "pulses.au"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        test::AudioRecipe recipe = pulses;
        recipe.Format = file.Format;
        const std::string path = dir.Sub(file.Name);
        test::WriteAudioFile(path, recipe);
        SoundAnalysis a;
        ASSERT_TRUE(AnalyseFile(path, a));
        ASSERT_TRUE(a.Features.Known);
        if (!first.Known) first = a.Features;
        EXPECT_EQ(a.Features, first);
    }
    const std::string silent = dir.Sub("silent.wav");
    test::WriteAudioFile(silent, test::AudioRecipe{test::Wav16, 44100, 1, 44100, test::Signal::Silence});
    SoundAnalysis a;
    ASSERT_TRUE(AnalyseFile(silent, a));
    EXPECT_FALSE(a.Features.Known);
}

}  // namespace
}  // namespace wavoria
