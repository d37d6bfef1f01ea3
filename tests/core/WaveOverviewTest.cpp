// The overview a waveform view draws from: its peaks and the peaks of any
// row of columns must be the plain min and max of the samples they stand
// for, at every zoom, at and past the sound's edges, and from files that are
// broken.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/WaveOverview.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::TempDir;

// A column of this many frames or more takes its peaks from the overview, a narrower one from the
// file. The cases below that speak of 64 frames rely on this being 64.
constexpr std::int64_t Block = WaveOverview::BlockFrames;

// Writes interleaved samples as a file of format through libsndfile.
void WriteSamples(const std::string& path, int format, int rate, int channels, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Counts whole frames, as sf_writef_float does. The division drops an incomplete last frame,
    // and an empty vector writes a file with a header and no frames.
    const auto frames = static_cast<sf_count_t>(samples.size()) / channels;
    // EXPECT rather than ASSERT, so that a short write still reaches sf_close.
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// The samples of path as the library reads them as floats.
std::vector<float> ReadSamples(const std::string& path)
{
    // libsndfile wants format zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unreadable file gives an empty vector. Callers must compare the size before they index
    // into it.
    if (!file) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    // The header may announce more frames than can be read, so the vector shrinks to what arrived.
    // The max keeps a negative count from becoming a huge size.
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    return samples;
}

// A sound whose peaks differ from block to block and from channel to
// channel: a sine under a rising envelope, with clicks at random places.
std::vector<float> VaryingSound(std::int64_t frames, int channels)
{
    // A fixed seed, so each run gets the same sound and a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> click(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Rises from 0.1 at the first frame through 0.5 halfway to almost 0.9, so that a peak
            // taken from the wrong block differs from the right one.
            const double envelope = 0.1 + 0.8 * static_cast<double>(f) / static_cast<double>(frames);
            // Channel c has its own loudness and pitch: channel 1 is half as loud as channel 0 and
            // swings twice as fast. Swapped channels therefore show.
            float v = static_cast<float>(envelope / (c + 1) * std::sin(0.013 * static_cast<double>(f) * (c + 1)));
            // About one sample in 997 becomes a click, which in the 400,006 samples of the fixture
            // makes some 400 lone extremes that a skipped frame would lose.
            if (random() % 997 == 0) v = click(random);
            samples[static_cast<std::size_t>(f * channels + c)] = v;
        }
    }
    return samples;
}

// The plain min and max of frames [from, to) of channel c, a NaN taken as 0.
SamplePeak BruteForce(const std::vector<float>& samples, int channels, std::int64_t from, std::int64_t to, int c)
{
    constexpr float Inf = std::numeric_limits<float>::infinity();
    // Starts inverted, so the first value replaces both bounds.
    SamplePeak peak{Inf, -Inf};
    for (std::int64_t f = from; f < to; ++f) {
        float v = samples[static_cast<std::size_t>(f * channels + c)];
        // Comparisons with NaN are false, so without this line min and max would pass over it, and
        // a range of NaNs alone would stay at the inverted start values.
        if (std::isnan(v)) v = 0.0f;
        peak.Min = std::min(peak.Min, v);
        peak.Max = std::max(peak.Max, v);
    }
    // Bounds that meet or cross, as for a column outside the sound, give a default peak instead of
    // the inverted one.
    return from < to ? peak : SamplePeak{};
}

bool SamePeak(const SamplePeak& a, const SamplePeak& b)
{
    // Two empty peaks match whatever their bounds hold. Otherwise the comparison is exact, without
    // a tolerance, since a min or max is one of the samples and not a computed value.
    return (a.Empty() && b.Empty()) || (a.Min == b.Min && a.Max == b.Max);
}

bool SamePeaks(const std::vector<SamplePeak>& a, const std::vector<SamplePeak>& b)
{
    // The form of std::equal with both ends also fails on different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SamePeak);
}

// Rounds towards minus infinity, where a plain cast would round towards zero: -300.5 becomes -301,
// not -300. Columns before the start of the sound depend on it.
std::int64_t FloorFrame(double x)
{
    return static_cast<std::int64_t>(std::floor(x));
}

// What column i of a row must show, by the rule of WaveOverview.h: the
// frames whose start lies in it (or the one frame its start lies in), and
// from the overview alone their bounds rounded down to whole blocks.
SamplePeak ExpectedColumn(const std::vector<float>& samples, int channels, double first, double perColumn, int i, int c)
{
    const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / channels;
    std::int64_t from = FloorFrame(first + i * perColumn);
    // A column narrower than a frame still gets one. With first 1000 and 0.125 frames a column,
    // column 9 runs from 1001.125 to 1001.25; both floor to 1001, so it shows frames [1001, 1002).
    std::int64_t to = std::max(FloorFrame(first + (i + 1.0) * perColumn), from + 1);
    if (perColumn >= Block) {
        // Floors the quotient because integer division would move frame -10 to 0 instead of -64.
        auto down = [](std::int64_t f) { return static_cast<std::int64_t>(std::floor(f / double(Block))) * Block; };
        from = down(from);
        // Both bounds round down, so neighbouring columns share a bound and leave no gap. With
        // first 12345.6 and 1234.5 a column, column 0 covers [12345, 13580), which becomes [12288,
        // 13568).
        to = std::max(down(to), from + Block);
    }
    // Clipping comes after the rounding, so a column across the start keeps its frames from 0 on.
    // For a column wholly outside, the bounds meet or cross and BruteForce returns a default peak.
    return BruteForce(samples, channels, std::max<std::int64_t>(from, 0), std::min(to, frames), c);
}

::testing::AssertionResult ColumnsMatch(const WaveOverview& overview, const std::string& path,
                                        const std::vector<float>& samples, double first, double perColumn, int columns)
{
    // Returns an AssertionResult rather than asserting here, so the caller's EXPECT_TRUE prints
    // the details with its own trace.
    std::vector<SamplePeak> peaks;
    if (!ColumnPeaks(overview, path, first, perColumn, columns, peaks))
        return ::testing::AssertionFailure() << "ColumnPeaks failed";
    const int channels = overview.Channels;
    // Checked before the loop, which indexes peaks by column and then channel.
    if (peaks.size() != static_cast<std::size_t>(columns * channels))
        return ::testing::AssertionFailure() << peaks.size() << " peaks for " << columns << " columns";
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int i = 0; i < columns; ++i) {
        for (int c = 0; c < channels; ++c) {
            const SamplePeak expected = ExpectedColumn(samples, channels, first, perColumn, i, c);
            const SamplePeak& got = peaks[static_cast<std::size_t>(i * channels + c)];
            if (SamePeak(got, expected)) continue;
            // The first mismatch turns the result into a failure; the text is streamed into it
            // afterwards.
            if (wrong++ == 0) result = ::testing::AssertionFailure();
            // Spells out the first five mismatches and then gives the total, so that a wholly
            // wrong row of 2000 columns stays readable.
            if (wrong <= 5)
                result << "column " << i << " channel " << c << ": " << got.Min << ".." << got.Max << ", expected "
                       << expected.Min << ".." << expected.Max << "\n";
        }
    }
    if (wrong > 5) result << wrong << " wrong in all";
    return result;
}

// Gives each test its own file, the samples read back from it and the overview made from it. The
// tests compare the overview with the samples, and may rename or replace the file.
class WaveOverviewTest : public ::testing::Test {
protected:
    // 200,003 frames: not a whole number of blocks, and four levels.
    static constexpr std::int64_t Frames = 200'003;
    static constexpr int Channels = 2;

    void SetUp() override
    {
        path_ = dir_.Sub("varying.wav");
        WriteSamples(path_, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, Channels, VaryingSound(Frames, Channels));
        // Read back rather than kept from VaryingSound, because 24-bit PCM rounds the values and
        // the peaks are compared exactly.
        samples_ = ReadSamples(path_);
        // Also stops here if writing or reading failed, before a test indexes into samples_.
        ASSERT_EQ(samples_.size(), static_cast<std::size_t>(Frames * Channels));
        ASSERT_TRUE(MakeWaveOverview(path_, overview_));
    }

    TempDir dir_;
    std::string path_;
    std::vector<float> samples_;
    WaveOverview overview_;
};

TEST_F(WaveOverviewTest, EveryLevelHoldsThePeaksOfItsBlocks)
{
    EXPECT_EQ(overview_.Channels, Channels);
    EXPECT_EQ(overview_.SampleRate, 48000);
    EXPECT_EQ(overview_.Frames, Frames);
    ASSERT_GE(overview_.Levels.size(), 3u);
    // Levels go on until the top one has at most LevelFactor blocks per channel.
    EXPECT_LE(overview_.Levels.back().size() / Channels, static_cast<std::size_t>(WaveOverview::LevelFactor));
    for (std::size_t k = 0; k < overview_.Levels.size(); ++k) {
        const std::int64_t span = overview_.LevelFrames(static_cast<int>(k));
        // Rounds up, so a partial last block counts. At 64 frames a block, 200,003 frames make
        // 3126 blocks, the last holding 3 frames.
        const std::int64_t blocks = (Frames + span - 1) / span;
        ASSERT_EQ(overview_.Levels[k].size(), static_cast<std::size_t>(blocks * Channels)) << "level " << k;
        for (std::int64_t b = 0; b < blocks; ++b)
            for (int c = 0; c < Channels; ++c) {
                const SamplePeak expected =
                    BruteForce(samples_, Channels, b * span, std::min(Frames, (b + 1) * span), c);
                const SamplePeak& got = overview_.Levels[k][static_cast<std::size_t>(b * Channels + c)];
                ASSERT_TRUE(SamePeak(got, expected)) << "level " << k << " block " << b << " channel " << c;
            }
    }
}

TEST_F(WaveOverviewTest, ColumnsHoldThePeaksOfTheirFramesAtEveryZoom)
{
    struct Case {
        const char* Name;
        double First;
        double PerColumn;
        int Columns;
    };
    const double whole = static_cast<double>(Frames);
    // The widths lie on both sides of Block, so both the file and the overview are used, and some
    // rows start before the sound or run past its end.
    const Case cases[] = {
        {"the whole sound in 1600 columns", 0, whole / 1600, 1600},
        {"just under a block a column, more frames than one read", 3000.5, 63.75, 2000},
        {"the whole sound in 100 columns", 0, whole / 100, 100},
        {"the whole sound in 3 columns (the top level)", 0, whole / 3, 3},
        {"one block a column", 6400, 64, 500},
        {"between blocks, from a fraction", 1000.3, 99.7, 700},
        {"many blocks a column, mid-sound", 12345.6, 1234.5, 80},
        {"a few frames a column", 777.7, 5.3, 900},
        {"one frame a column", 150'000, 1, 2000},
        {"a quarter frame a column", 4321.1, 0.25, 400},
        {"before the start, coarse", -50'000, 300, 400},
        {"before the start, fine", -300.5, 2.5, 400},
        {"past the end, coarse", whole - 20'000, 257, 200},
        {"past the end, fine", whole - 100.2, 0.7, 400},
        {"wholly past the end", whole + 10, 100, 50},
        {"wholly before the start", -100'000, 10, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ColumnsMatch(overview_, path_, samples_, c.First, c.PerColumn, c.Columns));
    }
}

TEST_F(WaveOverviewTest, ANarrowColumnHoldsTheSampleOfItsFrame)
{
    std::vector<SamplePeak> peaks;
    // 0.125 is exact in binary, so eight columns share each frame without rounding error, and the
    // 80 columns show frames 1000 to 1009.
    ASSERT_TRUE(ColumnPeaks(overview_, path_, 1000.0, 0.125, 80, peaks));
    for (int i = 0; i < 80; ++i) {
        // Worked out apart from ExpectedColumn: column 17 starts at 1002.125 and shows frame 1002.
        const std::int64_t frame = 1000 + i / 8;
        for (int c = 0; c < Channels; ++c) {
            const float sample = samples_[static_cast<std::size_t>(frame * Channels + c)];
            EXPECT_EQ(peaks[static_cast<std::size_t>(i * Channels + c)].Min, sample) << i;
            EXPECT_EQ(peaks[static_cast<std::size_t>(i * Channels + c)].Max, sample) << i;
        }
    }
}

TEST_F(WaveOverviewTest, FineZoomReadsTheFileAndCoarseZoomDoesNot)
{
    const std::string gone = dir_.Sub("gone.wav");
    // With the file moved away, a call that needs it must fail.
    std::filesystem::rename(path_, gone);
    std::vector<SamplePeak> peaks;
    EXPECT_TRUE(ColumnPeaks(overview_, path_, 0, 100, 200, peaks));  // the overview alone
    EXPECT_FALSE(std::all_of(peaks.begin(), peaks.end(), [](const SamplePeak& p) { return p.Empty(); }));

    // Ten frames a column is finer than a block, so the file is needed. The failed call still
    // leaves one empty peak per column and channel, not those of the call before.
    EXPECT_FALSE(ColumnPeaks(overview_, path_, 0, 10, 200, peaks));
    ASSERT_EQ(peaks.size(), 200u * Channels);
    EXPECT_TRUE(std::all_of(peaks.begin(), peaks.end(), [](const SamplePeak& p) { return p.Empty(); }));

    // A file that now holds fewer frames than its overview: what it holds.
    std::vector<float> shorter(samples_.begin(), samples_.begin() + 5000 * Channels);
    // Float format keeps the samples unchanged, so they can be compared without reading them back.
    WriteSamples(path_, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, Channels, shorter);
    ASSERT_TRUE(ColumnPeaks(overview_, path_, 4000, 2, 1000, peaks));
    for (int i = 0; i < 1000; ++i)
        for (int c = 0; c < Channels; ++c) {
            // 1000 frames remain after frame 4000, which fills 500 columns of two frames. The rest
            // lie past the end of the file, though within the frames the overview counts.
            const SamplePeak expected =
                i < 500 ? BruteForce(shorter, Channels, 4000 + 2 * i, 4002 + 2 * i, c) : SamplePeak{};
            EXPECT_TRUE(SamePeak(peaks[static_cast<std::size_t>(i * Channels + c)], expected)) << i;
        }
}

TEST_F(WaveOverviewTest, NoColumnsOrNoNumberGiveNoPeaks)
{
    // Starts with five entries, to show that a row of no columns clears the vector.
    std::vector<SamplePeak> peaks(5);
    EXPECT_TRUE(ColumnPeaks(overview_, path_, 0, 100, 0, peaks));
    EXPECT_TRUE(peaks.empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last pair is finite, yet its column bounds are far too large for a 64-bit frame number.
    for (const auto& [first, perColumn] :
         {std::pair{nan, 10.0}, {0.0, nan}, {0.0, 0.0}, {0.0, -5.0}, {inf, 10.0}, {0.0, inf}, {-1e300, 1e290}}) {
        // Bad numbers count as success with empty peaks, unlike a file that cannot be read.
        EXPECT_TRUE(ColumnPeaks(overview_, path_, first, perColumn, 10, peaks));
        ASSERT_EQ(peaks.size(), 10u * Channels);
        EXPECT_TRUE(std::all_of(peaks.begin(), peaks.end(), [](const SamplePeak& p) { return p.Empty(); }));
    }
}

TEST_F(WaveOverviewTest, AStopMakesNoOverview)
{
    const std::atomic<bool> stop{true};
    // Starts from a filled overview, so anything left over after the stop would show.
    WaveOverview overview = overview_;
    EXPECT_FALSE(MakeWaveOverview(path_, overview, &stop));
    EXPECT_TRUE(overview.Empty());
    EXPECT_TRUE(overview.Levels.empty());
    // Also while the frames are read, before any level above the first is made.
    const std::string shortSound = dir_.Sub("short.wav");
    // 500 frames make only eight blocks of the first level.
    WriteSamples(shortSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::vector<float>(500, 0.5f));
    EXPECT_FALSE(MakeWaveOverview(shortSound, overview, &stop));
    EXPECT_TRUE(overview.Empty());

    // A flag that stays false must give the same levels as the fixture's overview, which was made
    // without a flag.
    const std::atomic<bool> go{false};
    EXPECT_TRUE(MakeWaveOverview(path_, overview, &go));
    ASSERT_EQ(overview.Levels.size(), overview_.Levels.size());
    for (std::size_t k = 0; k < overview.Levels.size(); ++k)
        EXPECT_TRUE(SamePeaks(overview.Levels[k], overview_.Levels[k]));
}

// ---------------------------------------------------------------------------
// Files that are broken, or not audio

TEST(WaveOverview, BrokenFilesGiveWhatTheyHoldOrNothing)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 300 frames of mono float: NaN in the middle of block 0, and all of block 2.
    std::vector<float> withNan(300, 0.25f);
    withNan[10] = nan;
    withNan[20] = -0.5f;
    // Frames 128 to 191 are exactly block 2; the NaN at 250 lies in block 3.
    for (int f = 128; f < 192; ++f) withNan[static_cast<std::size_t>(f)] = nan;
    withNan[250] = nan;
    // Beyond full scale, as a float file may be, and once infinite.
    std::vector<float> loud(300, 1.5f);
    for (int f = 100; f < 200; ++f) loud[static_cast<std::size_t>(f)] = -2.0f;
    loud[230] = 3.0f;
    loud[260] = -std::numeric_limits<float>::infinity();

    struct Case {
        const char* Name;
        std::string Path;
        // What MakeWaveOverview must return; Frames is the count it must then report.
        bool Opens;
        std::int64_t Frames;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", dir.WriteFile("empty.wav", ""), false, 0});
    test::WriteNonAudioFile(dir.Sub("text.wav"));
    cases.push_back({"not audio", dir.Sub("text.wav"), false, 0});
    cases.push_back({"a folder", dir.MakeDir("folder.wav"), false, 0});
    cases.push_back({"missing", dir.Sub("missing.wav"), false, 0});
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(dir.Sub("fifo.wav").c_str(), 0600), 0);
    cases.push_back({"a FIFO (never waited for)", dir.Sub("fifo.wav"), false, 0});
    test::WriteTruncatedWav(dir.Sub("truncated.wav"), 2, 44100, 1000);
    cases.push_back({"announcing more frames than it holds", dir.Sub("truncated.wav"), true, 1000});
    WriteSamples(dir.Sub("nan.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, withNan);
    cases.push_back({"NaN samples", dir.Sub("nan.wav"), true, 300});
    WriteSamples(dir.Sub("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, loud);
    cases.push_back({"beyond full scale", dir.Sub("loud.wav"), true, 300});
    WriteSamples(dir.Sub("noframes.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {});
    cases.push_back({"no frames", dir.Sub("noframes.wav"), true, 0});
    // One channel above the 64 that the next case accepts.
    WriteSamples(dir.Sub("channels65.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 65, std::vector<float>(65 * 100));
    cases.push_back({"65 channels", dir.Sub("channels65.wav"), false, 0});
    WriteSamples(dir.Sub("channels64.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 384000, 64,
                 std::vector<float>(64 * 100, 0.5f));
    cases.push_back({"64 channels at 384 kHz", dir.Sub("channels64.wav"), true, 100});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WaveOverview overview;
        // A value that no case expects, so an untouched field would fail.
        overview.Frames = 99;  // left empty when the file cannot be read
        ASSERT_EQ(MakeWaveOverview(c.Path, overview), c.Opens);
        EXPECT_EQ(overview.Frames, c.Frames);
        if (!c.Opens || c.Frames == 0) {
            EXPECT_TRUE(overview.Empty());
            EXPECT_TRUE(overview.Levels.empty());
            std::vector<SamplePeak> peaks;
            // With an empty overview the call succeeds even where the path cannot be read. The
            // check after it accepts no peaks as well as empty ones.
            EXPECT_TRUE(ColumnPeaks(overview, c.Path, 0, 1, 10, peaks));
            EXPECT_TRUE(std::all_of(peaks.begin(), peaks.end(), [](const SamplePeak& p) { return p.Empty(); }));
            continue;
        }
        const std::vector<float> samples = ReadSamples(c.Path);
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.Frames * overview.Channels));
        // Starts ten frames before the sound. The widths below 64 read the file, while 64 and 100
        // use the overview.
        for (const double perColumn : {0.5, 1.0, 3.0, 64.0, 100.0})
            EXPECT_TRUE(ColumnsMatch(overview, c.Path, samples, -10, perColumn, 400)) << perColumn;
    }

    // A NaN counts as silence: it spoils no peak, and a stretch of NaNs alone
    // still has one.
    WaveOverview overview;
    ASSERT_TRUE(MakeWaveOverview(dir.Sub("nan.wav"), overview));
    ASSERT_FALSE(overview.Levels.empty());
    // Block 0 keeps -0.5 from frame 20, and its NaN, taken as 0, changes nothing. In block 3 the
    // NaN lowers the minimum to 0. Block 4 is the partial one, with 44 frames.
    EXPECT_TRUE(
        SamePeaks(overview.Levels[0], {{-0.5f, 0.25f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {0.0f, 0.25f}, {0.25f, 0.25f}}));
    std::vector<SamplePeak> peaks;
    // Two columns of 32 frames cover the two halves of block 2, and being narrower than a block
    // they are read from the file.
    ASSERT_TRUE(ColumnPeaks(overview, dir.Sub("nan.wav"), 128, 32, 2, peaks));
    EXPECT_TRUE(SamePeaks(peaks, {{0.0f, 0.0f}, {0.0f, 0.0f}}));
}

}  // namespace
}  // namespace wavoria
