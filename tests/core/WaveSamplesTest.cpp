// The samples a picture is drawn from: integer PCM read as integers must
// stand for exactly the doubles ReadAudio reads, and draw the same picture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AudioFile.h"
#include "core/RecordingSurface.h"
#include "core/WaveDrawing.h"
#include "tests/support/LibraryAudio.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using Kind = WaveSamples::Kind;

constexpr std::int32_t PreviewMs = 5000;

// The values of samples as the doubles they stand for.
std::vector<double> AsDoubles(const WaveSamples& samples)
{
    const auto n = static_cast<std::size_t>(samples.SampleCount);
    std::vector<double> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (samples.Type) {
            case Kind::Shorts:
                out.push_back(samples.Shorts[i] * WaveSamples::ShortScale);
                break;
            case Kind::Ints:
                out.push_back(samples.Ints[i] * WaveSamples::IntScale);
                break;
            case Kind::Doubles:
                out.push_back(samples.Doubles[i]);
                break;
        }
    }
    return out;
}

// Reads path both ways and compares; samples is reused from call to call, as
// a picture worker reuses its buffers from file to file.
void ExpectSameAsDoubles(const std::string& path, Kind kind, WaveSamples& samples)
{
    AudioInfo info, waveInfo;
    AudioData data;
    ASSERT_EQ(ReadAudio(path, PreviewMs, info, data), 1);
    ASSERT_EQ(ReadWaveSamples(path, PreviewMs, waveInfo, samples), 1);
    EXPECT_EQ(samples.Type, kind);
    EXPECT_EQ(waveInfo, info);
    ASSERT_EQ(samples.SampleCount, data.SampleCount);
    ASSERT_GT(samples.SampleCount, 0);
    const std::vector<double> expected(data.Samples.begin(), data.Samples.begin() + data.SampleCount);
    EXPECT_EQ(AsDoubles(samples), expected);

    RecordingSurface fromDoubles, fromSamples;
    ASSERT_EQ(DrawWave(fromDoubles, data, info.Channels), 1);
    ASSERT_EQ(DrawWave(fromSamples, samples, info.Channels), 1);
    EXPECT_EQ(fromSamples.Calls, fromDoubles.Calls);
}

TEST(WaveSamples, IntegerFilesStandForTheirDoublesAndDrawTheSamePicture)
{
    struct Case {
        const char* Name;
        int Format;  // libsndfile's format word: container | encoding
        int Channels;
        std::int64_t Frames;
        Kind Expected;
    };
    const Case cases[] = {
        {"u8.wav", 0x010005, 1, 44100 * 6, Kind::Shorts},  // beyond the 5 s read
        {"s16.wav", 0x010002, 2, 3000, Kind::Shorts},
        {"s24.wav", 0x010003, 2, 44100 * 6, Kind::Ints},
        {"s32.wav", 0x010004, 1, 150, Kind::Ints},  // fewer values than columns
        {"s8.aiff", 0x020001, 2, 1000, Kind::Shorts},
        {"s16.aiff", 0x020002, 1, 44100, Kind::Shorts},
        {"s24.aiff", 0x020003, 1, 999, Kind::Ints},
        {"s16.au", 0x030002, 2, 777, Kind::Shorts},
        {"s32.au", 0x030004, 2, 20000, Kind::Ints},
        {"s24.w64", 0x0B0003, 2, 5000, Kind::Ints},
        {"s16x.wav", 0x130002, 1, 4000, Kind::Shorts},  // WAVE_FORMAT_EXTENSIBLE
        {"s24.caf", 0x180003, 2, 2000, Kind::Ints},
        {"s16.rf64", 0x220002, 2, 3000, Kind::Shorts},
        // Read as doubles, as ReadAudio reads them.
        {"float.wav", 0x010006, 2, 3000, Kind::Doubles},
        {"ulaw.au", 0x030010, 1, 3000, Kind::Doubles},
        {"s16.flac", 0x170002, 1, 3000, Kind::Doubles},
        {"s16.voc", 0x080002, 1, 3000, Kind::Doubles},
    };
    test::TempDir dir;
    WaveSamples samples;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::AudioRecipe recipe;
        recipe.Format = c.Format;
        recipe.Channels = c.Channels;
        recipe.Frames = c.Frames;
        recipe.Amplitude = 1.0;  // full scale both ways
        recipe.Frequency = 97.0;
        const std::string path = dir.Sub(c.Name);
        const std::string why = test::WriteWithLibrary(path, recipe);
        ASSERT_EQ(why, "");
        ExpectSameAsDoubles(path, c.Expected, samples);
    }
}

// A WAV cut short gives the frames it holds, and nothing of the longer
// file the buffer held before.
TEST(WaveSamples, ACutOffFileGivesWhatItHolds)
{
    test::TempDir dir;
    const std::string path = dir.Sub("cut.wav");
    test::WriteTruncatedWav(path, 2, 1000, 300);
    WaveSamples samples;
    samples.Shorts.assign(4000, 77);
    ExpectSameAsDoubles(path, Kind::Shorts, samples);
    EXPECT_EQ(samples.SampleCount, 600);
    EXPECT_EQ(samples.Shorts.size(), 600u);
}

TEST(WaveSamples, AFileThatCannotBeReadLeavesNoSamples)
{
    test::TempDir dir;
    const std::string good = dir.Sub("good.wav"), bad = dir.Sub("bad.wav");
    test::WriteAudioFile(good, test::AudioRecipe{});
    test::WriteNonAudioFile(bad);
    WaveSamples samples;
    AudioInfo info;
    ASSERT_EQ(ReadWaveSamples(good, PreviewMs, info, samples), 1);
    const AudioInfo before = info;
    EXPECT_EQ(ReadWaveSamples(bad, PreviewMs, info, samples), 0);
    EXPECT_EQ(info, before);
    EXPECT_EQ(samples.SampleCount, 0);
    RecordingSurface surface;
    EXPECT_EQ(DrawWave(surface, samples, 1), 0);
    EXPECT_TRUE(surface.Calls.empty());
}

}  // namespace
}  // namespace wavoria
