/*
 * Checks ReadAudio and WriteWave against real files in a temporary folder, so libsndfile does the
 * actual decoding and encoding. Most tests write a file from an AudioRecipe, read it back and
 * compare the values with those MakeSamples gives for the same recipe. Headers that no normal
 * writer would produce are put together byte by byte by the small helpers at the top. Two rules
 * run through the tests: a failed read returns 0, leaves the caller's AudioInfo as it was and
 * empties the samples, while a successful read reports the length of the whole file even when a
 * limit shortens the samples. The last test repeats reads and writes on many threads and compares
 * them with results taken earlier on one thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/AudioFile.h"
#include "core/Rounding.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// One step of a 16-bit (24-bit) sample, with room for the write/read scaling.
constexpr double Tol16 = 2.0 / 32768.0;
// A 24-bit step is 256 times finer than a 16-bit one. A 24-bit file that lost its low 8 bits on
// the way would be off by far more than this and fail, which Tol16 would let through.
constexpr double Tol24 = 2.0 / 8388608.0;

// Something ReadAudio must not touch when it fails.
constexpr AudioInfo Untouched{-7, -7, -7, -7};

// Builds the string from a list of chars rather than a C string, so zero bytes are kept: Le16(1)
// is the two bytes 01 00.
std::string Le16(std::uint16_t v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

// The low half goes first, and each half is itself low byte first: 44100, or 0x0000AC44, becomes
// 44 AC 00 00.
std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v & 0xffff)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// High byte first, as AU headers need: 24 becomes 00 00 00 18.
std::string Be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 8) & 0xff),
            static_cast<char>(v & 0xff)};
}

// A canonical 44-byte header of a 16-bit PCM WAV, followed by its data.
std::string WavBytes(std::uint32_t rate, std::uint16_t channels, std::uint32_t frames)
{
    // Two bytes per value. Zero channels give an empty data chunk, so such a file consists of the
    // header alone.
    const std::uint32_t data = frames * channels * 2u;
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. The block alignment has only 16 bits, so 65535 channels
    // wrap it from 131070 to 65534; that header is meant to be refused anyway. Filling with 0x10
    // makes each sample 0x1010 in either byte order.
    return "RIFF" + Le32(36 + data) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(channels) + Le32(rate) +
           Le32(rate * channels * 2u) + Le16(static_cast<std::uint16_t>(channels * 2u)) + Le16(16) + "data" +
           Le32(data) + std::string(data, '\x10');
}

// A Sun/NeXT AU header (big-endian) with 16-bit linear PCM data.
std::string AuBytes(std::uint32_t rate, std::uint32_t channels, std::uint32_t frames)
{
    // The same two bytes per value as in WavBytes. With frames at 0 a header can announce an
    // absurd channel count without any data being built for it.
    const std::uint32_t data = frames * channels * 2u;
    // Six big-endian fields follow each other after the magic's place in the layout: the first
    // number, 24, is where the data starts, which is the size of this header, and the 3 selects
    // 16-bit linear samples.
    return ".snd" + Be32(24) + Be32(data) + Be32(3) + Be32(rate) + Be32(channels) + std::string(data, '\x10');
}

// Compares the first count interleaved values, so expected may be longer than what was read, as
// after a limited or shortened read. The two size checks come first to keep the loop inside both
// vectors. It reports only the first value that is off, as a broken read would otherwise print
// thousands of lines. A failure ends this helper but not the calling test.
void ExpectSamplesNear(const std::vector<double>& expected, const AudioData& got, std::size_t count, double tol)
{
    ASSERT_GE(got.Samples.size(), count);
    ASSERT_GE(expected.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(expected[i] - got.Samples[i]) > tol) {
            ADD_FAILURE() << "sample " << i << ": expected " << expected[i] << ", got " << got.Samples[i];
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading

struct FormatCase {
    // Name is also the file name, so it has to be unique within the table. Frames counts one value
    // per channel as one frame, and LengthMs is the rounded length expected back.
    const char* Name;
    int Format;
    int SampleRate;
    int Channels;
    std::int64_t Frames;
    std::int32_t LengthMs;
    double Tol;
};

// Sends each recipe through a file and back, covering one to three channels, both sample widths
// and lengths that need rounding in either direction.
TEST(AudioFileRead, ReadsEveryFormatAndChannelCount)
{
    const FormatCase cases[] = {
        {"mono.wav", test::Wav16, 44100, 1, 4410, 100, Tol16},
        {"stereo.wav", test::Wav16, 44100, 2, 4410, 100, Tol16},
        {"three.wav", test::Wav16, 48000, 3, 4800, 100, Tol16},
        {"mono24.wav", test::Wav24, 96000, 1, 9600, 100, Tol24},
        {"stereo24.wav", test::Wav24, 44100, 2, 22050, 500, Tol24},
        {"mono.aiff", test::Aiff16, 22050, 1, 2205, 100, Tol16},
        {"stereo24.aiff", test::Aiff24, 48000, 2, 4800, 100, Tol24},
        {"three24.aiff", test::Aiff24, 44100, 3, 441, 10, Tol24},
        {"mono.au", test::Au16, 8000, 1, 8000, 1000, Tol16},
        {"stereo.au", test::Au16, 22050, 2, 1000, 45, Tol16},  // 45.35 ms
        {"three.au", test::Au16, 11025, 3, 110, 10, Tol16},    // 9.98 ms
        {"half.wav", test::Wav16, 2000, 1, 3, 2, Tol16},       // 1.5 ms rounds away from zero
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AudioRecipe recipe;
        recipe.Format = c.Format;
        recipe.SampleRate = c.SampleRate;
        recipe.Channels = c.Channels;
        recipe.Frames = c.Frames;
        recipe.Amplitude = 0.9;
        const std::string path = dir.Sub(c.Name);
        test::WriteAudioFile(path, recipe);

        AudioInfo info;
        AudioData data;
        // A marker that no file could produce: if ReadAudio also wrote to data.Info, the check
        // further down would see it change.
        data.Info = Untouched;
        ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
        EXPECT_EQ(info, (AudioInfo{c.Format, c.SampleRate, c.Channels, c.LengthMs}));
        // SampleCount counts single values, not frames: 4800 frames of three channels are 14400.
        EXPECT_EQ(data.SampleCount, c.Frames * c.Channels);
        EXPECT_EQ(data.Samples.size(), static_cast<std::size_t>(data.SampleCount));
        EXPECT_EQ(data.Info, Untouched) << "only the AudioInfo passed in is filled";
        ExpectSamplesNear(test::MakeSamples(recipe), data, static_cast<std::size_t>(data.SampleCount), c.Tol);
    }
}

// Here info is a part of data. A read that filled info first and reset the whole AudioData
// afterwards would lose it. The 8820 values are 4410 stereo frames, 100 ms at 44100 Hz.
TEST(AudioFileRead, FillsTheDataOwnInfoWhenPassedIt)
{
    TempDir dir;
    AudioRecipe recipe;
    recipe.Channels = 2;
    const std::string path = dir.Sub("s.wav");
    test::WriteAudioFile(path, recipe);
    AudioData data;
    ASSERT_EQ(ReadAudio(path, NoLimit, data.Info, data), 1);
    EXPECT_EQ(data.Info, (AudioInfo{test::Wav16, 44100, 2, 100}));
    EXPECT_EQ(data.SampleCount, 8820);
}

// The preview and the pictures read only the first part of a file; the length
// always describes the whole file.
TEST(AudioFileRead, LimitShortensTheReadButNotTheLength)
{
    // 100000 frames at 44100 Hz last 2267.57 ms, so the full length is reported as 2268 for every
    // limit.
    TempDir dir;
    AudioRecipe recipe;
    recipe.Channels = 2;
    recipe.Frames = 100000;
    const std::string path = dir.Sub("long.wav");
    test::WriteAudioFile(path, recipe);
    const auto written = test::MakeSamples(recipe);

    struct Case {
        std::int32_t LimitMs;
        std::int32_t SampleCount;
    };
    // A limit is turned into frames, rounded, cut to the frames the file has and then multiplied
    // by the two channels: 1000 ms are 44100 frames, hence 88200 values. The largest limit stands
    // for about 94.7 billion frames, which overflows 32 bits unless the sum is done in a wider
    // type. Zero is a real limit: the read succeeds and yields no samples.
    const Case cases[] = {
        {NoLimit, 200000},
        {1000, 88200},
        {1500, 132300},  // 66150 frames
        {1, 88},         // 44.1 frames round to 44
        {2267, 199950},  // 99974.7 frames round to 99975
        {2268, 200000},  // 100018.8 frames: longer than the file
        {5000, 200000},
        {std::numeric_limits<std::int32_t>::max(), 200000},
        {0, 0},
        {-2, 200000},  // a negative limit other than -1 limits nothing
        {-1000, 200000},
        {std::numeric_limits<std::int32_t>::min(), 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LimitMs);
        AudioInfo info;
        AudioData data;
        ASSERT_EQ(ReadAudio(path, c.LimitMs, info, data), 1);
        EXPECT_EQ(info, (AudioInfo{test::Wav16, 44100, 2, 2268}));
        EXPECT_EQ(data.SampleCount, c.SampleCount);
        EXPECT_EQ(data.Samples.size(), static_cast<std::size_t>(c.SampleCount));
        // A limited read has to be the beginning of the file, so it is compared with the front of
        // the full signal.
        ExpectSamplesNear(written, data, data.Samples.size(), Tol16);
    }
}

TEST(AudioFileRead, LimitRoundsFramesHalfAwayFromZero)
{
    // At 500 Hz one millisecond is half a frame, which makes exact ties possible. Cutting off
    // would give 0 and 1 frames and rounding to even 0 and 2; only rounding half away from zero
    // gives 1 and 2.
    TempDir dir;
    AudioRecipe recipe;
    recipe.SampleRate = 500;
    recipe.Frames = 500;
    const std::string path = dir.Sub("slow.wav");
    test::WriteAudioFile(path, recipe);
    AudioInfo info;
    AudioData data;
    ASSERT_EQ(ReadAudio(path, 1, info, data), 1);  // 0.5 frames
    EXPECT_EQ(data.SampleCount, 1);
    ASSERT_EQ(ReadAudio(path, 3, info, data), 1);  // 1.5 frames
    EXPECT_EQ(data.SampleCount, 2);
    EXPECT_EQ(info.LengthMs, 1000);
}

// An empty sound is a success, unlike an unreadable file: the format is reported with length 0.
// The ten values put in beforehand show that the old contents are cleared even though nothing is
// read.
TEST(AudioFileRead, FileWithoutFramesReadsNothing)
{
    TempDir dir;
    AudioRecipe recipe;
    recipe.Frames = 0;
    const std::string path = dir.Sub("empty.wav");
    test::WriteAudioFile(path, recipe);
    AudioInfo info;
    AudioData data;
    data.Samples.assign(10, 0.5);
    data.SampleCount = 10;
    ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
    EXPECT_EQ(info, (AudioInfo{test::Wav16, 44100, 1, 0}));
    EXPECT_EQ(data.SampleCount, 0);
    EXPECT_TRUE(data.Samples.empty());
}

// A WAV cut short: the library counts only the frames that are there; what it
// reads matches what was written and nothing beyond is invented.
TEST(AudioFileRead, TruncatedWavReadsWhatIsThere)
{
    // The reference signal has all 1000 frames, but only its first 600 values are compared. The
    // length follows the 300 frames present, 7 ms, and not the announced 1000, which would be 23
    // ms.
    TempDir dir;
    const std::string path = dir.Sub("cut.wav");
    test::WriteTruncatedWav(path, 2, 1000, 300);
    AudioRecipe recipe;
    recipe.Channels = 2;
    recipe.Frames = 1000;
    const auto written = test::MakeSamples(recipe);

    AudioInfo info;
    AudioData data;
    ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
    // 300 frames of the announced 1000 remain: 6.8 ms, rounded.
    EXPECT_EQ(info, (AudioInfo{test::Wav16, 44100, 2, 7}));
    ASSERT_EQ(data.SampleCount, 600);
    EXPECT_EQ(data.Samples.size(), 600u);
    ExpectSamplesNear(written, data, 600, Tol16);
}

// A FLAC stream announces its frame count up front; cut in half, the library
// delivers only the first part, and only that part is held - nothing of the
// loud file the same AudioData held before, no silence for the missing rest.
// The length still describes the whole file as announced.
// A FLAC header announces its length whatever the file holds. Cut in half,
// a file within a usual preview's reach reads as zeros where it ends; a
// longer one gives only the whole frames it holds, so the header is never
// trusted with memory.
TEST(AudioFileRead, WhatAShortFileDoesNotDeliverIsZeroWithinAPreviewsReach)
{
    struct Case {
        const char* what;
        std::int64_t frames;
        bool padded;
    };
    // The two lengths lie on either side of 2^20 = 1048576 values: 44100 stereo frames are 88200
    // values, 600000 are 1200000.
    const Case cases[] = {
        {"1 s of stereo", 44100, true},
        {"14 s of stereo: beyond 2^20 values", 600000, false},
    };
    // Full-scale pulses are read into the same AudioData before each cut file, so values left over
    // from them would stand out where zeros or nothing belong.
    TempDir dir;
    AudioRecipe loud;
    loud.Channels = 2;
    loud.Frames = 44100;
    loud.Kind = test::Signal::Pulses;
    loud.Amplitude = 1.0;
    const std::string loudPath = dir.Sub("loud.wav");
    test::WriteAudioFile(loudPath, loud);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioRecipe recipe;
        recipe.Format = 0x170002;  // FLAC, 16-bit
        recipe.Channels = 2;
        recipe.Frames = c.frames;
        recipe.Amplitude = 0.9;
        const std::string path = dir.Sub("cut.flac");
        test::WriteAudioFile(path, recipe);
        // Half of the bytes are removed but the header stays, so the stream still announces all
        // its frames.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);

        AudioInfo info;
        AudioData data;
        ASSERT_EQ(ReadAudio(loudPath, NoLimit, info, data), 1);
        ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
        // Counted in values, two per frame, because the checks below index the interleaved
        // samples.
        const auto announced = static_cast<std::int32_t>(2 * c.frames);
        EXPECT_EQ(info.LengthMs, RoundHalfAway(c.frames * 1000.0 / 44100));
        ASSERT_EQ(data.Samples.size(), static_cast<std::size_t>(data.SampleCount));
        // The first quarter is surely there, the last quarter surely not.
        ExpectSamplesNear(test::MakeSamples(recipe), data, static_cast<std::size_t>(announced / 4), Tol16);
        // In the padded case the last quarter, values 66150 to 88199, must be exactly zero. In the
        // other case the cut point depends on how well the signal compressed, so the count is only
        // bounded, between 300000 and 900000, but each value that came back must match the signal.
        if (c.padded) {
            ASSERT_EQ(data.SampleCount, announced);
            for (std::size_t i = static_cast<std::size_t>(announced) * 3 / 4; i < data.Samples.size(); ++i)
                ASSERT_EQ(data.Samples[i], 0.0) << i;
        } else {
            EXPECT_GT(data.SampleCount, announced / 4);
            EXPECT_LT(data.SampleCount, announced * 3 / 4);
            EXPECT_EQ(data.SampleCount % 2, 0);  // whole frames
            ExpectSamplesNear(test::MakeSamples(recipe), data, data.Samples.size(), Tol16);
        }
    }
}

// Covers files that are no audio, paths that do not exist, a folder, and headers with impossible
// rates or channel counts. The 1025-channel files lie one above the accepted maximum, and
// header.wav stops at byte 30, in the middle of its format chunk.
TEST(AudioFileRead, FailureLeavesInfoAloneAndNoSamples)
{
    TempDir dir;
    test::WriteNonAudioFile(dir.Sub("notes.wav"));
    dir.WriteFile("zero.wav", "");
    dir.MakeDir("folder.wav");
    dir.WriteFile("rate0.wav", WavBytes(0, 2, 100));
    dir.WriteFile("channels0.wav", WavBytes(44100, 0, 100));
    dir.WriteFile("channels1025.wav", WavBytes(8000, 1025, 4));
    dir.WriteFile("channels65535.wav", WavBytes(8000, 65535, 1));
    dir.WriteFile("rate0.au", AuBytes(0, 2, 100));
    dir.WriteFile("rateHuge.au", AuBytes(0x80000000u, 1, 100));  // negative as a signed rate
    dir.WriteFile("channels0.au", AuBytes(44100, 0, 100));
    dir.WriteFile("channels1025.au", AuBytes(8000, 1025, 4));
    dir.WriteFile("channelsHuge.au", AuBytes(8000, 0x80000000u, 0));
    dir.WriteFile("header.wav", WavBytes(44100, 2, 100).substr(0, 30));

    AudioRecipe good;
    good.Channels = 2;
    const std::string goodPath = dir.Sub("good.wav");
    test::WriteAudioFile(goodPath, good);

    // missing.wav and the path below no/such/folder are deliberately never created above.
    const char* names[] = {"notes.wav",   "zero.wav",      "missing.wav",      "no/such/folder/x.wav", "folder.wav",
                           "rate0.wav",   "channels0.wav", "channels1025.wav", "channels65535.wav",    "rate0.au",
                           "rateHuge.au", "channels0.au",  "channels1025.au",  "channelsHuge.au",      "header.wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        AudioData data;
        AudioInfo info;
        // The good read has to come before the markers are set, since it fills info itself. It
        // leaves samples in data, so the checks for emptiness prove that the failing read cleared
        // them.
        ASSERT_EQ(ReadAudio(goodPath, NoLimit, info, data), 1);  // leaves samples behind
        info = Untouched;
        data.Info = Untouched;
        EXPECT_EQ(ReadAudio(dir.Sub(name), NoLimit, info, data), 0);
        EXPECT_EQ(info, Untouched);
        EXPECT_EQ(data.Info, Untouched);
        EXPECT_TRUE(data.Samples.empty());
        EXPECT_EQ(data.SampleCount, 0);
    }
}

// The accepted side of the channel boundary. Four frames at 8000 Hz are 0.5 ms, which rounds up to
// 1.
TEST(AudioFileRead, AcceptsUpTo1024Channels)
{
    TempDir dir;
    const std::string path = dir.WriteFile("wide.wav", WavBytes(8000, 1024, 4));
    AudioInfo info;
    AudioData data;
    ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
    EXPECT_EQ(info, (AudioInfo{test::Wav16, 8000, 1024, 1}));  // 0.5 ms
    ASSERT_EQ(data.SampleCount, 4096);
    // The very last value, channel 1024 of frame 4: 0x1010 is 4112, and 4112 / 32768 =
    // 0.12548828125 exactly.
    EXPECT_DOUBLE_EQ(data.Samples[4095], 0x1010 / 32768.0);
}

// Frames x channels beyond what SampleCount can hold is refused instead of
// wrapping; a limit that brings it back in range reads normally. The file is
// sparse, so it takes no room on disk.
TEST(AudioFileRead, SampleCountBeyond32BitsIsRefused)
{
    TempDir dir;
    const std::uint32_t channels = 1024;
    // The product, 2147484672, still fits the unsigned 32-bit dataBytes but not a signed count,
    // where it would turn negative. With 8-bit samples the number of bytes equals the number of
    // values.
    const std::uint32_t frames = (1u << 21) + 1;        // frames x channels = 2^31 + 1024
    const std::uint32_t dataBytes = frames * channels;  // 8-bit samples
    // Data size "unknown": the library takes the rest of the file.
    const std::string header = ".snd" + Be32(24) + Be32(0xffffffffu) + Be32(2) + Be32(8000) + Be32(channels);
    const std::string path = dir.WriteFile("huge.au", header);
    std::filesystem::resize_file(path, 24 + static_cast<std::uintmax_t>(dataBytes));

    AudioInfo info = Untouched;
    AudioData data;
    EXPECT_EQ(ReadAudio(path, NoLimit, info, data), 0);
    EXPECT_EQ(info, Untouched);
    EXPECT_EQ(data.SampleCount, 0);
    EXPECT_TRUE(data.Samples.empty());

    // 100 ms at 8000 Hz are 800 frames, or 819200 values, well within range. The length still
    // describes all 2097153 frames.
    ASSERT_EQ(ReadAudio(path, 100, info, data), 1);
    EXPECT_EQ(info.Channels, 1024);
    EXPECT_EQ(info.SampleRate, 8000);
    EXPECT_EQ(info.LengthMs, 262144);  // 262144.125 ms
    EXPECT_EQ(data.SampleCount, 800 * 1024);
}

// ---------------------------------------------------------------------------
// Writing

TEST(AudioFileWrite, WritesSixteenBitWavWhateverTheSource)
{
    // The sources differ in container, width, rate and channels; only rate and channels may
    // survive the writing.
    struct Case {
        const char* Name;
        int Format;
        int SampleRate;
        int Channels;
    };
    const Case cases[] = {
        {"src24.aiff", test::Aiff24, 48000, 2},
        {"src.au", test::Au16, 22050, 1},
        {"src24.wav", test::Wav24, 96000, 3},
        {"src.wav", test::Wav16, 44100, 2},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AudioRecipe recipe;
        recipe.Format = c.Format;
        recipe.SampleRate = c.SampleRate;
        recipe.Channels = c.Channels;
        // A tenth of a second at any of these rates, so the length expected back is 100 ms for
        // each case.
        recipe.Frames = c.SampleRate / 10;
        recipe.Amplitude = 0.95;
        test::WriteAudioFile(dir.Sub(c.Name), recipe);

        AudioData source;
        ASSERT_EQ(ReadAudio(dir.Sub(c.Name), NoLimit, source.Info, source), 1);
        const std::string out = dir.Sub(std::string(c.Name) + ".out.wav");
        ASSERT_EQ(WriteWave(out, source.Info, source), 1);

        AudioData back;
        ASSERT_EQ(ReadAudio(out, NoLimit, back.Info, back), 1);
        EXPECT_EQ(back.Info, (AudioInfo{WaveFormat16, c.SampleRate, c.Channels, 100}));
        EXPECT_EQ(back.SampleCount, source.SampleCount);
        // Tol16 applies to the 24-bit sources too, because the written file holds only 16 bits.
        ExpectSamplesNear(source.Samples, back, static_cast<std::size_t>(back.SampleCount), Tol16);
    }
}

TEST(AudioFileWrite, UsesTheRateAndChannelsItIsGiven)
{
    TempDir dir;
    AudioData data;
    // Eight values written as mono at 8000 Hz are 8 frames, 1 ms. Had this Info been used instead,
    // they would be 4 stereo frames at 44100 Hz, which round to 0 ms.
    data.Info = AudioInfo{test::Wav16, 44100, 2, 0};  // not what is written
    data.Samples = {0.0, 0.25, -0.25, 0.5, -0.5, 1.0, -1.0, 0.125};
    data.SampleCount = 8;
    const std::string out = dir.Sub("out.wav");
    ASSERT_EQ(WriteWave(out, AudioInfo{0, 8000, 1, 0}, data), 1);

    AudioData back;
    ASSERT_EQ(ReadAudio(out, NoLimit, back.Info, back), 1);
    EXPECT_EQ(back.Info, (AudioInfo{WaveFormat16, 8000, 1, 1}));
    ASSERT_EQ(back.SampleCount, 8);
    // 1.0 lies just above the largest 16-bit value, 32767 / 32768, and the tolerance of two steps
    // leaves room for that.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(back.Samples[i], data.Samples[i], Tol16) << i;
}

// What the preview does: read the first second, write it as the file to play.
TEST(AudioFileWrite, WritesALimitedReadAndReplacesTheOldFile)
{
    TempDir dir;
    AudioRecipe recipe;
    recipe.Channels = 2;
    recipe.Frames = 100000;
    test::WriteAudioFile(dir.Sub("long.wav"), recipe);
    const std::string out = dir.Sub("temp.wav");

    // The longer sound is written first and the shorter one over it, so the count of 88200 values
    // shows that the second write decides the contents.
    AudioData all;
    ASSERT_EQ(ReadAudio(dir.Sub("long.wav"), NoLimit, all.Info, all), 1);
    ASSERT_EQ(WriteWave(out, all.Info, all), 1);

    AudioData part;
    ASSERT_EQ(ReadAudio(dir.Sub("long.wav"), 1000, part.Info, part), 1);
    ASSERT_EQ(WriteWave(out, part.Info, part), 1);

    AudioData back;
    ASSERT_EQ(ReadAudio(out, NoLimit, back.Info, back), 1);
    EXPECT_EQ(back.Info, (AudioInfo{WaveFormat16, 44100, 2, 1000}));
    EXPECT_EQ(back.SampleCount, 88200);
    ExpectSamplesNear(part.Samples, back, 88200, Tol16);
}

TEST(AudioFileWrite, RefusesWithoutCreatingAFile)
{
    TempDir dir;
    AudioData none;
    // Holds two values but a count of 0: the count decides how much is written, not the size of
    // the vector.
    AudioData countZero;
    countZero.Samples = {0.1, 0.2};
    countZero.SampleCount = 0;
    AudioData some;
    some.Samples = {0.1, 0.2};
    some.SampleCount = 2;
    const AudioInfo mono{0, 44100, 1, 0};

    struct Case {
        const char* Name;
        std::string Path;
        AudioInfo Info;
        // Points to one of the objects above; the loop compares this address with &some to tell
        // the cases with nothing to write from the others.
        const AudioData* Data;
    };
    const Case cases[] = {
        {"no samples", dir.Sub("a.wav"), mono, &none},
        {"count zero", dir.Sub("b.wav"), mono, &countZero},
        {"missing folder", dir.Sub("nowhere/c.wav"), mono, &some},
        {"no channels", dir.Sub("d.wav"), AudioInfo{0, 44100, 0, 0}, &some},
        {"rate zero", dir.Sub("e.wav"), AudioInfo{0, 0, 1, 0}, &some},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WriteWave(c.Path, c.Info, *c.Data), 0);
        // The library itself may leave an empty file behind when it refuses
        // the format; with nothing to write no file may appear at all.
        if (c.Data != &some) {
            EXPECT_FALSE(std::filesystem::exists(c.Path));
        }
    }
    // A missing folder is an error for the caller to see; WriteWave does not create it.
    EXPECT_FALSE(std::filesystem::exists(dir.Sub("nowhere")));
}

// ---------------------------------------------------------------------------
// Many picture workers read at once; the library's error state is global.

TEST(AudioFileConcurrency, ManyThreadsReadGoodAndBadFilesAtOnce)
{
    TempDir dir;
    // A file together with what a single-threaded read of it gave. For a bad file the samples stay
    // empty.
    struct Source {
        std::string Path;
        int Result = 0;
        AudioInfo Info;
        std::vector<double> Samples;
    };
    std::vector<Source> sources;
    const int formats[] = {test::Wav16, test::Aiff24, test::Au16, test::Wav24};
    // Format, channel count, length and pitch all differ from file to file, so a result mixed up
    // between threads cannot match by chance. All share the .snd ending whatever their format.
    for (int k = 0; k < 4; ++k) {
        AudioRecipe recipe;
        recipe.Format = formats[k];
        recipe.Channels = k + 1;
        recipe.Frames = 2000 + 500 * k;
        recipe.Frequency = 100.0 * (k + 1);
        Source s;
        s.Path = dir.Sub("good" + std::to_string(k) + ".snd");
        test::WriteAudioFile(s.Path, recipe);
        sources.push_back(s);
    }
    test::WriteNonAudioFile(dir.Sub("text.wav"));
    dir.WriteFile("rate0.wav", WavBytes(0, 1, 10));
    dir.WriteFile("channels0.au", AuBytes(8000, 0, 10));
    for (const char* bad : {"text.wav", "rate0.wav", "channels0.au", "missing.wav"}) {
        Source s;
        s.Path = dir.Sub(bad);
        sources.push_back(s);
    }

    // The reference results are taken before any thread starts. The 50 ms limit is 2205 frames at
    // 44100 Hz, so the first file, with 2000 frames, is read whole and the other good ones are
    // cut.
    for (auto& s : sources) {
        AudioData data;
        s.Info = Untouched;
        s.Result = ReadAudio(s.Path, 50, s.Info, data);
        s.Samples = data.Samples;
    }
    // Guards the comparison itself: if every file failed, or none did, the threads would agree
    // without testing the mix of good and bad reads.
    ASSERT_EQ(sources[0].Result, 1);
    ASSERT_EQ(sources.back().Result, 0);

    constexpr int Threads = 64;
    constexpr int Rounds = 20;
    // Each thread writes only to its own element, so no lock is needed, and the checks wait until
    // the threads are joined.
    std::vector<int> mismatches(Threads, 0);
    std::vector<int> writeFailures(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is copied because the loop goes on changing it; everything else is shared by reference
        // and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            AudioData data;  // reused from file to file, as a worker does
            for (int r = 0; r < Rounds; ++r) {
                // Thread and round together choose the file, so at one round number the 64 threads
                // spread over all 8 files, and each thread moves through good and bad ones in
                // turn: thread 2 starts with files 2, 3, 4.
                const Source& s = sources[static_cast<std::size_t>(t + r) % sources.size()];
                AudioInfo info = Untouched;
                const int result = ReadAudio(s.Path, 50, info, data);
                // Samples are compared exactly, without a tolerance, since decoding the same bytes
                // again must give the same values.
                if (result != s.Result || !(info == s.Info) || data.Samples != s.Samples ||
                    data.SampleCount != static_cast<std::int32_t>(s.Samples.size()))
                    ++mismatches[t];
                // Adds writes among the reads in rounds 0, 5, 10 and 15, when the file read was a
                // good one. The thread number in the name keeps two threads from writing the same
                // file.
                if (result == 1 && r % 5 == 0) {
                    const std::string out = dir.Sub("out" + std::to_string(t) + ".wav");
                    if (WriteWave(out, info, data) != 1) ++writeFailures[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        EXPECT_EQ(writeFailures[t], 0) << "thread " << t;
    }
}

}  // namespace
}  // namespace wavoria
