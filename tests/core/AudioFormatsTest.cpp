#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/AudioFile.h"
#include "core/AudioFormats.h"
#include "tests/support/LibraryAudio.h"
#include "tests/support/TempDir.h"

namespace wavoria {
namespace {

using test::FormatSample;

bool Has(const std::vector<std::string>& endings, const std::string& e)
{
    return std::find(endings.begin(), endings.end(), e) != endings.end();
}

const ReadableFormat* ReadableMajor(int format)
{
    for (const ReadableFormat& f : ReadableFormats())
        if (f.Major == (format & 0x0FFF0000)) return &f;
    return nullptr;
}

TEST(ReadableFormats, AreTheLibrarysContainersWithTheirUsualEndings)
{
    const std::vector<std::string> endings = ReadableFileEndings();
    ASSERT_GE(endings.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(endings.begin(), endings.begin() + 3),
              (std::vector<std::string>{"wav", "aif", "au"}));
    // What Debian's libsndfile 1.2 reads (it is built with FLAC, Vorbis,
    // Opus and mpg123); "aif" and "aiff" are different endings.
    for (const char* e : {"flac", "ogg", "oga", "opus", "mp3", "aiff", "aifc", "snd", "w64", "caf", "rf64", "voc"})
        EXPECT_TRUE(Has(endings, e)) << e;
    EXPECT_FALSE(Has(endings, "raw")) << "header-less files cannot be read without being told their format";
    EXPECT_EQ(std::set<std::string>(endings.begin(), endings.end()).size(), endings.size()) << "each ending once";
    for (const std::string& e : endings) {
        SCOPED_TRACE(e);
        ASSERT_FALSE(e.empty());
        EXPECT_TRUE(std::all_of(e.begin(), e.end(), [](char c) { return std::islower(c) || std::isdigit(c); }))
            << "a token the scan compares with a lower-cased ending";
    }
    for (const ReadableFormat& f : ReadableFormats()) {
        EXPECT_FALSE(f.Name.empty()) << std::hex << f.Major;
        EXPECT_NE(f.Major, 0x040000) << "RAW";
    }
    ASSERT_NE(ReadableMajor(0x170000), nullptr);
    EXPECT_EQ(ReadableMajor(0x170000)->Endings, std::vector<std::string>{"flac"});
}

// Each container format, written by the library and read back through the
// catalogue's reader, then made into a preview the way a click makes one.
class EveryFormat : public ::testing::TestWithParam<FormatSample> {};

TEST_P(EveryFormat, ReadsItsFormatAndSamplesAndPreviewsAsSixteenBitWave)
{
    const FormatSample& sample = GetParam();
    if (!ReadableMajor(sample.Format)) GTEST_SKIP() << "the audio library here does not read " << sample.FileName;
    const std::string ending = std::string(sample.FileName).substr(std::string(sample.FileName).find('.') + 1);
    EXPECT_TRUE(Has(ReadableFileEndings(), ending)) << "the options offer no box for ." << ending;

    test::TempDir dir;
    const std::string path = dir.Sub(sample.FileName);
    const test::AudioRecipe recipe = test::RecipeFor(sample, 300);
    if (const std::string why = test::WriteWithLibrary(path, recipe); !why.empty())
        GTEST_SKIP() << sample.FileName << ": " << why;

    AudioInfo info;
    AudioData data;
    ASSERT_EQ(ReadAudio(path, NoLimit, info, data), 1);
    EXPECT_EQ(info.Format & 0x0FFFFFFF, sample.Format) << std::hex << info.Format;
    EXPECT_EQ(info.SampleRate, sample.SampleRate);
    EXPECT_EQ(info.Channels, sample.Channels);
    EXPECT_NEAR(info.LengthMs, 300, sample.Lossless ? 0 : 60);
    EXPECT_FALSE(DescribeAudio(info).empty());

    const std::vector<double> written = test::MakeSamples(recipe);
    ASSERT_GE(data.Samples.size(), written.size() / 2);
    if (sample.Lossless) {
        ASSERT_EQ(data.Samples.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) ASSERT_NEAR(data.Samples[i], written[i], 1e-4) << i;
    } else {
        // A lossy codec keeps the loudness of the sine; its middle half is
        // clear of the codec's lead-in and tail.
        const std::size_t frames = data.Samples.size() / sample.Channels;
        double sum = 0;
        for (std::size_t f = frames / 4; f < frames * 3 / 4; ++f) sum += std::pow(data.Samples[f * sample.Channels], 2);
        EXPECT_NEAR(std::sqrt(sum / static_cast<double>(frames / 2)), 0.5 / std::sqrt(2.0), 0.06);
    }

    // The preview: the first 200 ms as a 16-bit WAV at the file's rate and channels.
    AudioData first;
    ASSERT_EQ(ReadAudio(path, 200, first.Info, first), 1);
    const std::string preview = dir.Sub("temp.wav");
    ASSERT_EQ(WriteWave(preview, first.Info, first), 1);
    AudioInfo previewInfo;
    AudioData played;
    ASSERT_EQ(ReadAudio(preview, NoLimit, previewInfo, played), 1);
    EXPECT_EQ(previewInfo.Format, WaveFormat16);
    EXPECT_EQ(previewInfo.SampleRate, sample.SampleRate);
    EXPECT_EQ(previewInfo.Channels, sample.Channels);
    EXPECT_EQ(previewInfo.LengthMs, 200);
    ASSERT_EQ(played.SampleCount, first.SampleCount);
    for (int i = 0; i < played.SampleCount; ++i) ASSERT_NEAR(played.Samples[i], first.Samples[i], 2.0 / 32768) << i;
}

std::string SampleName(const ::testing::TestParamInfo<FormatSample>& info)
{
    std::string name = info.param.FileName;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(LibraryWritten, EveryFormat, ::testing::ValuesIn(test::FormatSamples()), SampleName);

// The reader asks the library for a file's bytes through its own buffered
// reads. Files of several seconds cross many of its blocks with frames
// split at their edges, seeks, and (64-bit floats, read without
// conversion) requests larger than a block: each must come out exactly as
// the library reads the file by its name, with or without a limit.
TEST(AudioFileRead, LongFilesReadExactlyAsTheLibraryReadsThemByName)
{
    const struct {
        const char* Name;
        int Format;
        int Channels;
    } cases[] = {
        {"stereo24.wav", 0x010003, 2},                                // 6-byte frames
        {"three.aiff", 0x020002, 3},                                  // big-endian, converted
        {"stereo.w64", 0x0b0002, 2},   {"doubles.wav", 0x010007, 2},  // handed over without conversion
        {"mono.flac", 0x170002, 1},                                   // a decoder's own reads and seeks
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::AudioRecipe recipe;
        recipe.Format = c.Format;
        recipe.SampleRate = 44100;
        recipe.Channels = c.Channels;
        recipe.Frames = 3 * 44100 + 17;
        recipe.Frequency = 97.0;
        const std::string path = dir.Sub(c.Name);
        ASSERT_EQ(test::WriteWithLibrary(path, recipe), "");

        for (const std::int32_t limitMs : {NoLimit, 2000}) {
            SCOPED_TRACE(limitMs);
            const std::int64_t frames = limitMs == NoLimit ? recipe.Frames : 2 * 44100;
            const std::vector<double> expected = test::ReadWithLibrary(path, frames);
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(frames * c.Channels));
            AudioInfo info;
            AudioData data;
            ASSERT_EQ(ReadAudio(path, limitMs, info, data), 1);
            ASSERT_EQ(data.SampleCount, static_cast<std::int32_t>(expected.size()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.Samples.begin()));
        }
    }
}

TEST(DescribeAudio, SaysFormatRateChannelsDepthAndLength)
{
    const struct {
        AudioInfo Info;
        const char* Text;
    } cases[] = {
        {{0x010002, 44100, 1, 2350}, "WAV · 44.1 kHz · mono · 16-bit · 2.35 s"},
        {{0x130003, 48000, 2, 1000}, "WAV · 48 kHz · stereo · 24-bit · 1.00 s"},  // extensible WAV
        {{0x020003, 96000, 2, 60}, "AIFF · 96 kHz · stereo · 24-bit · 0.06 s"},
        {{0x170003, 48000, 2, 2350}, "FLAC · 48 kHz · stereo · 24-bit · 2.35 s"},
        {{0x200060, 44100, 2, 12345}, "Ogg Vorbis · 44.1 kHz · stereo · 12.35 s"},
        {{0x200064, 48000, 1, 500}, "Opus · 48 kHz · mono · 0.50 s"},
        {{0x230082, 22050, 2, 61000}, "MP3 · 22.05 kHz · stereo · 1:01"},
        {{0x010006, 11025, 2, 59994}, "WAV · 11.025 kHz · stereo · 32-bit float · 59.99 s"},
        {{0x180007, 44100, 1, 59995}, "CAF · 44.1 kHz · mono · 64-bit float · 1:00"},
        {{0x0b0002, 44100, 6, 3723000}, "W64 · 44.1 kHz · 6 channels · 16-bit · 1:02:03"},
        {{0x030010, 8000, 1, 0}, "AU · 8 kHz · mono · µ-law · 0.00 s"},
        {{0x100c0007, 44100, 3, 100}, "MAT4 · 44.1 kHz · 3 channels · 64-bit float · 0.10 s"},  // endianness bits
        {{0x220001, 44101, 1, 5}, "RF64 · 44.101 kHz · mono · 8-bit · 0.01 s"},
        {{0x010002, 500, 1, 2000}, "WAV · 500 Hz · mono · 16-bit · 2.00 s"},
        {{}, ""},                   // never read: no text at all
        {{0x010002, 0, 0, 0}, ""},  // a record whose file could not be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DescribeAudio(c.Info), c.Text);
    }
}

}  // namespace
}  // namespace wavoria
