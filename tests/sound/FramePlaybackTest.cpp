#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browse/SoundPlayer.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

// Sounds played by frames, as the device receives them. PortAudio plays
// through ALSA's file plugin into a FIFO that a thread of the test reads at
// a steady pace (a few times real time): the plugin's null device would take
// frames as fast as the player hands them, while a device that takes them at
// a pace shows what reading ahead is for, a gap when the reader is late. The
// plugin opens its file when the stream opens, so the number of writers the
// FIFO saw is the number of streams opened.

namespace wavoria {
namespace {

using test::TempDir;

constexpr int kRate = 44100;   // what PortAudio takes for the plugin's default rate
constexpr double kPace = 4.0;  // the capture takes frames at this many times real time

// ---- the capture -------------------------------------------------------------

class PacedCapture {
public:
    ~PacedCapture() { Stop(); }

    void Start(const std::string& fifo)
    {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Open without a writer yet; a later writer's open then does not wait.
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd_, 0);
        thread_ = std::thread([this] { Run(); });
    }
    // The player must have closed the device first: a writer whose reader
    // is gone would be stopped by SIGPIPE (ignored in these tests anyway).
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    std::vector<float> Samples() const
    {
        std::lock_guard lock(mutex_);
        std::vector<float> samples(bytes_.size() / sizeof(float));
        std::memcpy(samples.data(), bytes_.data(), samples.size() * sizeof(float));
        return samples;
    }
    std::size_t Frames() const
    {
        std::lock_guard lock(mutex_);
        return bytes_.size() / FrameBytes;
    }
    int Opens() const
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }

    // Waits until the device has written nothing for a while: what was
    // handed to it has come through.
    void WaitUntilQuiet() const
    {
        std::size_t last = Frames();
        for (int quiet = 0; quiet < 15;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::size_t now = Frames();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
    }
    // Waits until more frames than count have come through.
    bool WaitForFrames(std::size_t count) const
    {
        return test::WaitUntil([&] { return Frames() > count; }, 30000);
    }

private:
    static constexpr std::size_t FrameBytes = 2 * sizeof(float);

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        constexpr double BytesPerSecond = kPace * kRate * FrameBytes;
        constexpr double Burst = 0.02 * BytesPerSecond;  // the most taken at once after a pause
        std::vector<char> buffer(16384);
        double allowed = 0;
        bool writer = false;
        auto last = Clock::now();
        while (!stop_) {
            const auto now = Clock::now();
            allowed = std::min(Burst, allowed + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
            last = now;
            if (allowed < 1024) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 5);
            const ssize_t got = read(fd_, buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(allowed)));
            if (got > 0) {
                allowed -= static_cast<double>(got);
                std::lock_guard lock(mutex_);
                if (!writer) ++opens_;
                writer = true;
                bytes_.insert(bytes_.end(), buffer.data(), buffer.data() + got);
            } else if (got == 0) {
                writer = false;  // no writer: the device is closed
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<char> bytes_;
    int opens_ = 0;
};

// ---- counting files ------------------------------------------------------------

// A 16-bit PCM WAV whose frames count, so that every captured frame tells
// which file and frame it came from: channel 0 holds the frame number's low
// 15 bits (as a negative value), channel 1 the file's id and the number's
// high bits, any further channel a value of its own. No frame is silent. A
// mono file holds channel 0 only, so its count starts again every 32768
// frames.
void WriteCountingWav(const std::string& path, int channels, std::int64_t frames, int id, int rate = kRate)
{
    const auto dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::string b;
    auto le = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    b += "RIFF";
    le(36 + dataBytes, 4);
    b += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(static_cast<std::uint32_t>(channels), 2);
    le(static_cast<std::uint32_t>(rate), 4);
    le(static_cast<std::uint32_t>(rate * channels * 2), 4);
    le(static_cast<std::uint32_t>(channels * 2), 2);
    le(16, 2);
    b += "data";
    le(dataBytes, 4);
    for (std::int64_t f = 0; f < frames; ++f) {
        le(static_cast<std::uint32_t>(f & 0x7FFF) - 32768u, 2);
        if (channels > 1) le(static_cast<std::uint32_t>(id * 1024 + (f >> 15) + 1), 2);
        for (int c = 2; c < channels; ++c) le(static_cast<std::uint32_t>(-1000 - c), 2);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    ASSERT_TRUE(out.good());
}

struct Counted {
    int Id = -1;  // -1: silence
    std::int64_t Frame = -1;
    friend bool operator==(const Counted&, const Counted&) = default;
};

std::ostream& operator<<(std::ostream& out, const Counted& c)
{
    return out << "file " << c.Id << " frame " << c.Frame;
}

// What the sounding frames of a capture counted, in order; a frame that no
// counting file holds, or that is not exactly a 16-bit value (the samples
// were changed on the way), fails the test. mono: the sound was a mono
// counting file, played on both channels.
std::vector<Counted> CountedFrames(const std::vector<float>& samples, bool mono = false)
{
    std::vector<Counted> counted;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (samples[i] == 0.0f && samples[i + 1] == 0.0f) continue;
        const float left = samples[i] * 32768.0f, right = samples[i + 1] * 32768.0f;
        const auto low = static_cast<std::int64_t>(left) + 32768;
        const auto high = static_cast<std::int64_t>(right);
        const bool counts = left == std::round(left) && right == std::round(right) && low >= 0 && low < 32768 &&
                            (mono ? left == right : high >= 1);
        if (!counts) {
            ADD_FAILURE() << "captured frame " << i / 2 << " is no frame of a counting file: " << samples[i] << ", "
                          << samples[i + 1];
            break;
        }
        counted.push_back(mono ? Counted{0, low}
                               : Counted{static_cast<int>((high - 1) / 1024), ((high - 1) % 1024) << 15 | low});
    }
    return counted;
}

// The frames from start to end (excluded) of counting file id (mono: of a
// mono counting file).
std::vector<Counted> FramesOf(int id, std::int64_t start, std::int64_t end, bool mono = false)
{
    std::vector<Counted> run;
    for (std::int64_t f = start; f < end; ++f) run.push_back({mono ? 0 : id, mono ? f & 0x7FFF : f});
    return run;
}

// Fails at the first frame where got and expected part, and when one is longer.
void ExpectSameFrames(const std::vector<Counted>& got, const std::vector<Counted>& expected)
{
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (g == got.end() && e == expected.end()) return;
    const auto at = g - got.begin();
    ADD_FAILURE() << "the frames part at captured frame " << at << " of " << got.size() << " (expected "
                  << expected.size()
                  << "): " << (g == got.end() ? std::string("the capture ends") : ::testing::PrintToString(*g))
                  << ", expected " << (e == expected.end() ? std::string("the end") : ::testing::PrintToString(*e))
                  << (at > 0 ? ", after " + ::testing::PrintToString(*(g - 1)) : std::string());
}

// The frames from the first sounding one to the last: a gap of silence in
// between counts as frames of silence.
std::vector<Counted> SoundingSpan(const std::vector<float>& samples)
{
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t f = 0; f * 2 + 1 < samples.size(); ++f)
        if (samples[2 * f] != 0.0f || samples[2 * f + 1] != 0.0f) {
            first = std::min(first, f);
            last = f + 1;
        }
    if (first == SIZE_MAX) return {};
    const std::vector<float> inner(samples.begin() + static_cast<std::ptrdiff_t>(2 * first),
                                   samples.begin() + static_cast<std::ptrdiff_t>(2 * last));
    std::size_t silent = 0;
    for (std::size_t f = 0; f * 2 < inner.size(); ++f) silent += inner[2 * f] == 0.0f && inner[2 * f + 1] == 0.0f;
    EXPECT_EQ(silent, 0u) << "silent frames within the sound";
    return CountedFrames(inner);
}

// The frames from the first with any sound in it to the last, and the times
// channel 0 rises through zero. A gap within the sound (a run of frames of
// silence longer than a sine's zeros) is left out: where the capture's pace
// outruns the resampler (a few times real time, in a sanitizer build on a
// busy machine), the reader is late and leaves gaps, which say nothing of
// the sound's length or pitch. (At real time a gap is a fault: the test of a
// long file looks for them.)
struct SoundMeasure {
    std::size_t Frames = 0;
    std::size_t Rises = 0;
    bool ChannelsAlike = true;
};

SoundMeasure Measure(const std::vector<float>& samples)
{
    constexpr std::size_t Gap = 8;
    const std::size_t frames = samples.size() / 2;
    std::size_t first = frames, last = 0;
    for (std::size_t f = 0; f < frames; ++f)
        if (std::abs(samples[2 * f]) > 1e-4f || std::abs(samples[2 * f + 1]) > 1e-4f) {
            first = std::min(first, f);
            last = f + 1;
        }
    std::vector<float> left;  // channel 0 without the gaps
    SoundMeasure m;
    for (std::size_t f = first, silent = 0; f < last; ++f) {
        if (samples[2 * f] == 0.0f && samples[2 * f + 1] == 0.0f) {
            ++silent;
            continue;
        }
        if (silent < Gap) left.insert(left.end(), silent, 0.0f);
        silent = 0;
        left.push_back(samples[2 * f]);
        m.ChannelsAlike = m.ChannelsAlike && samples[2 * f] == samples[2 * f + 1];
    }
    m.Frames = left.size();
    for (std::size_t i = 1; i < left.size(); ++i) m.Rises += left[i - 1] < 0.0f && left[i] >= 0.0f;
    return m;
}

// ---- the fixture -------------------------------------------------------------

class FramePlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    void SetUp() override
    {
        ASSERT_FALSE(player.IsInitialised());
        const std::string fifo = tmp.Sub("out.fifo");
        capture.Start(fifo);
        const std::string config =
            tmp.WriteFile("asound.conf", "pcm.!default { type file; slave { pcm { type null } } file \"" + fifo +
                                             "\"; format \"raw\" }\n");
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    }
    void TearDown() override
    {
        player.Shutdown();  // before the capture lets go of the FIFO
        capture.Stop();
        unsetenv("ALSA_CONFIG_PATH");
    }

    std::string Counting(const std::string& name, int channels, std::int64_t frames, int id)
    {
        const std::string path = tmp.Sub(name);
        WriteCountingWav(path, channels, frames, id);
        return path;
    }
    bool WaitUntilDone()
    {
        return test::WaitUntil([this] { return !player.IsPlaying(); }, 60000);
    }

    TempDir tmp;
    PacedCapture capture;
    CSoundPlayer player;
};

TEST_F(FramePlayback, FromAPointTheFilesOwnFramesPlayToTheEnd)
{
    struct Case {
        int channels;
        std::int64_t start, end;              // as asked
        std::int64_t playedStart, playedEnd;  // what plays
    };
    constexpr std::int64_t Frames = 60000;
    const Case cases[] = {
        {2, 12345, -1, 12345, Frames},       // from a point on
        {2, 20000, 50000, 20000, 50000},     // a stretch, longer than the first part read
        {2, 100, 3000, 100, 3000},           // a short stretch
        {2, -50, 800, 0, 800},               // before the start: from the start
        {2, 59000, 1 << 30, 59000, Frames},  // past the end: to the end
        {1, 30000, -1, 30000, Frames},       // mono, on both channels
        {4, 40000, -1, 40000, Frames},       // the first two of four channels
    };
    std::vector<std::vector<Counted>> played;
    for (const Case& c : cases) {
        const std::string path = Counting("count" + std::to_string(c.channels) + ".wav", c.channels, Frames, 3);
        ASSERT_TRUE(player.PlayFileFrames(path, c.start, c.end)) << c.start;
        ASSERT_EQ(player.OutputRate(), kRate) << "the tests take the plugin to run at 44.1 kHz";
        ASSERT_TRUE(WaitUntilDone());
        capture.WaitUntilQuiet();
        played.push_back(FramesOf(3, c.playedStart, c.playedEnd, c.channels == 1));
    }
    // The sounds follow one another; compare each with its own stretch.
    const std::vector<float> samples = capture.Samples();
    std::vector<float> rest = samples;
    std::size_t from = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const bool mono = cases[i].channels == 1;
        const std::size_t frames = played[i].size();
        // Skip the silence before this sound, then take its frames.
        while (from * 2 + 1 < samples.size() && samples[2 * from] == 0.0f && samples[2 * from + 1] == 0.0f) ++from;
        ASSERT_LE((from + frames) * 2, samples.size()) << "the capture ends early";
        const std::vector<float> sound(samples.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                       samples.begin() + static_cast<std::ptrdiff_t>(2 * (from + frames)));
        ExpectSameFrames(CountedFrames(sound, mono), played[i]);
        from += frames;
    }
    EXPECT_EQ(CountedFrames(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(2 * from), samples.end()))
                  .size(),
              0u)
        << "frames after the last sound";
    EXPECT_EQ(capture.Opens(), 1) << "one stream for every sound";
}

// A stretch looped plays start to end back to back, whether it is short
// enough to play from memory or is read ahead (turn after turn of the file,
// longer than all that is read ahead at once); turning the loop off ends the
// sound at the end of its turn.
TEST_F(FramePlayback, ALoopedStretchPlaysBackToBackUntilTheLoopIsOff)
{
    const std::string path = Counting("count.wav", 2, 10 * kRate, 5);
    const std::int64_t lengths[] = {2000, kRate * 6 / 10, kRate * 3};
    player.SetLoop(true);
    for (const std::int64_t length : lengths) {
        SCOPED_TRACE(length);
        const std::size_t before = capture.Frames();
        const std::int64_t start = 30011;
        ASSERT_TRUE(player.PlayFileFrames(path, start, start + length));
        ASSERT_TRUE(capture.WaitForFrames(before + static_cast<std::size_t>(length) * 7 / 2));
        EXPECT_TRUE(player.IsPlaying()) << "a loop does not end by itself";
        player.SetLoop(false);
        ASSERT_TRUE(WaitUntilDone());
        player.SetLoop(true);
        capture.WaitUntilQuiet();

        std::vector<float> samples = capture.Samples();
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * before));
        const std::vector<Counted> got = SoundingSpan(samples);
        const auto turns = got.size() / static_cast<std::size_t>(length);
        EXPECT_GE(turns, 3u);
        std::vector<Counted> expected;
        for (std::size_t t = 0; t < std::max<std::size_t>(turns, 1); ++t) {
            const auto turn = FramesOf(5, start, start + length);
            expected.insert(expected.end(), turn.begin(), turn.end());
        }
        ExpectSameFrames(got, expected);
    }
}

TEST_F(FramePlayback, AFileLongerThanWhatIsReadAheadPlaysWholeWithoutAGap)
{
    constexpr std::int64_t Frames = 20 * kRate;
    const std::string path = Counting("long.wav", 2, Frames, 7);
    ASSERT_TRUE(player.PlayFileFrames(path, 0));
    ASSERT_TRUE(WaitUntilDone());
    capture.WaitUntilQuiet();
    ExpectSameFrames(SoundingSpan(capture.Samples()), FramesOf(7, 0, Frames));
}

// Each new sound, and Stop, ends the one before at once: once a sound's
// first frame is out, not one frame of an earlier sound follows, even from
// the reader that was reading the earlier file ahead. Sounds come in pairs,
// the second at once after the first, while the reader is still reading the
// first one's file; then the second plays long enough to show anything of
// the first that was handed over with it.
TEST_F(FramePlayback, ANewSoundCancelsTheOneReadAhead)
{
    constexpr int Pairs = 12;
    constexpr std::int64_t Frames = 4 * kRate;
    std::vector<std::string> paths;
    for (int id = 1; id <= 2 * Pairs; ++id) paths.push_back(Counting("s" + std::to_string(id) + ".wav", 2, Frames, id));
    auto play = [&](int id) { return player.PlayFileFrames(paths[static_cast<std::size_t>(id - 1)], id * 1000); };

    for (int pair = 0; pair < Pairs; ++pair) {
        const int first = 2 * pair + 1;
        ASSERT_TRUE(play(first));
        if (pair % 4 == 3) player.Stop();
        ASSERT_TRUE(play(first + 1));
        ASSERT_TRUE(capture.WaitForFrames(capture.Frames() + kRate / 2));
    }
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    capture.WaitUntilQuiet();

    const std::vector<Counted> got = CountedFrames(capture.Samples());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().Id, 2 * Pairs) << "the last sound played";
    for (std::size_t i = 1; i < got.size(); ++i) {
        const Counted& a = got[i - 1];
        const Counted& b = got[i];
        ASSERT_GE(b.Id, a.Id) << "a frame of an earlier sound after " << a << " at captured frame " << i;
        if (b.Id == a.Id)
            ASSERT_EQ(b.Frame, a.Frame + 1) << "at captured frame " << i;
        else
            ASSERT_EQ(b.Frame, b.Id * 1000) << "a sound starts at its start frame";
    }
}

// A sound at another rate than the stream's is resampled on the stream that
// is open, never one opened for it: its length and pitch stay.
TEST_F(FramePlayback, ASoundAtAnotherRateIsResampledOnTheOneStream)
{
    const std::string counting = Counting("count.wav", 2, kRate / 2, 2);
    ASSERT_TRUE(player.PlayFileFrames(counting, 0));
    ASSERT_TRUE(WaitUntilDone());
    capture.WaitUntilQuiet();
    const std::size_t firstFrames = capture.Frames();
    ExpectSameFrames(SoundingSpan(capture.Samples()), FramesOf(2, 0, kRate / 2));

    struct Case {
        int rate, channels;
        double frequency, seconds;
        bool whole;  // PlayFile rather than PlayFileFrames
    };
    const Case cases[] = {
        {48000, 1, 1000.0, 3.0, false},
        {48000, 1, 1000.0, 1.0, true},
        {96000, 2, 440.0, 2.0, false},
        {22050, 2, 500.0, 1.0, true},
    };
    std::size_t before = firstFrames;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz " << (c.whole ? "whole" : "by frames"));
        test::AudioRecipe recipe;
        recipe.SampleRate = c.rate;
        recipe.Channels = c.channels;
        recipe.Frames = static_cast<std::int64_t>(c.rate * c.seconds);
        recipe.Frequency = c.frequency;
        const std::string path = tmp.Sub("sine" + std::to_string(c.rate) + ".wav");
        test::WriteAudioFile(path, recipe);
        ASSERT_TRUE(c.whole ? player.PlayFile(path) : player.PlayFileFrames(path, 0));
        ASSERT_TRUE(WaitUntilDone());
        capture.WaitUntilQuiet();
        std::vector<float> samples = capture.Samples();
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * before));
        before = capture.Frames();

        const SoundMeasure m = Measure(samples);
        EXPECT_NEAR(static_cast<double>(m.Frames), c.seconds * kRate, 0.01 * c.seconds * kRate);
        EXPECT_NEAR(static_cast<double>(m.Rises) / c.seconds, c.frequency, 0.01 * c.frequency);
        if (c.channels == 1) {
            EXPECT_TRUE(m.ChannelsAlike) << "a mono sound plays the same on both channels";
        }
    }
    EXPECT_EQ(player.OutputRate(), kRate);
    EXPECT_EQ(capture.Opens(), 1) << "the stream was opened again for another rate";
}

TEST_F(FramePlayback, TheFrameHeardRisesWhilePlayingAndIsNoneOtherwise)
{
    EXPECT_EQ(player.HeardFrame(), -1) << "before any sound";
    constexpr std::int64_t Frames = 8 * kRate;
    const std::string path = Counting("count.wav", 2, Frames, 1);
    ASSERT_TRUE(player.PlayFileFrames(path, 20000));
    std::vector<std::int64_t> heard;
    for (int i = 0; i < 60; ++i) {
        heard.push_back(player.HeardFrame());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_GE(heard.front(), 20000);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end())) << ::testing::PrintToString(heard);
    EXPECT_GT(heard.back(), heard.front() + kRate / 10) << "300 ms at the capture's pace";
    EXPECT_LT(heard.back(), Frames);
    player.Stop();
    EXPECT_EQ(player.HeardFrame(), -1) << "after Stop";

    // A looped stretch: always within it. Then, once it ends, none.
    player.SetLoop(true);
    ASSERT_TRUE(player.PlayFileFrames(path, 5000, 5000 + kRate / 2));
    for (int i = 0; i < 60; ++i) {
        const std::int64_t frame = player.HeardFrame();
        ASSERT_GE(frame, 5000);
        ASSERT_LT(frame, 5000 + kRate / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.SetLoop(false);
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_TRUE(test::WaitUntil([this] { return player.HeardFrame() == -1; }, 2000)) << "after the sound's end";
}

// What cannot be played is refused at once, and silences what played.
TEST_F(FramePlayback, BadFilesAndEmptyStretchesAreRefused)
{
    const std::string good = Counting("good.wav", 2, 10 * kRate, 1);
    struct Case {
        const char* name;
        std::string path;
        std::int64_t start, end;
    };
    test::AudioRecipe wide;
    wide.Channels = MaxSoundChannels + 1;
    wide.Frames = 1000;
    test::WriteAudioFile(tmp.Sub("wide.wav"), wide);
    test::AudioRecipe none;
    none.Frames = 0;
    test::WriteAudioFile(tmp.Sub("none.wav"), none);
    test::WriteNonAudioFile(tmp.Sub("text.wav"));
    const Case cases[] = {
        {"not audio", tmp.Sub("text.wav"), 0, -1},
        {"empty", tmp.WriteFile("empty.wav", ""), 0, -1},
        {"no frames", tmp.Sub("none.wav"), 0, -1},
        {"a WAV without a data chunk",
         tmp.WriteFile("nodata.wav", std::string("RIFF\x1c\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0"
                                                 "\x44\xac\0\0\x88\x58\1\0\2\0\x10\0",
                                                 36)),
         0, -1},
        {"more channels than a sound may have", tmp.Sub("wide.wav"), 0, -1},
        {"missing", tmp.Sub("missing.wav"), 0, -1},
        {"a folder", tmp.MakeDir("folder.wav"), 0, -1},
        {"from past the end", good, 10 * kRate, -1},
        {"an empty stretch", good, 5000, 5000},
        {"a stretch backwards", good, 5000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(player.PlayFileFrames(good, 0));
        EXPECT_FALSE(player.PlayFileFrames(c.path, c.start, c.end));
        EXPECT_FALSE(player.IsPlaying()) << "what played goes silent";
        EXPECT_EQ(player.HeardFrame(), -1);
    }
}

// Files at the edge of what a sound may be play, each at its length.
TEST_F(FramePlayback, OddFilesPlayTheirLength)
{
    struct Case {
        const char* name;
        int rate, channels;
        std::int64_t frames, held;  // announced, held
    };
    const Case cases[] = {
        {"64 channels", kRate, MaxSoundChannels, kRate / 2, kRate / 2},
        {"384 kHz", 384000, 2, 384000 / 2, 384000 / 2},
        {"8 kHz mono", 8000, 1, 4000, 4000},
        {"cut short", kRate, 2, 2 * kRate, kRate / 2},
    };
    std::size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.Sub(std::string(c.name) + ".wav");
        if (c.held < c.frames) {
            test::WriteTruncatedWav(path, c.channels, c.frames, c.held);
        } else {
            test::AudioRecipe recipe;
            recipe.SampleRate = c.rate;
            recipe.Channels = c.channels;
            recipe.Frames = c.frames;
            test::WriteAudioFile(path, recipe);
        }
        ASSERT_TRUE(player.PlayFileFrames(path, 0));
        ASSERT_TRUE(WaitUntilDone());
        capture.WaitUntilQuiet();
        std::vector<float> samples = capture.Samples();
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * before));
        before = capture.Frames();
        const double seconds = static_cast<double>(c.held) / c.rate;
        EXPECT_NEAR(static_cast<double>(Measure(samples).Frames), seconds * kRate, 0.01 * seconds * kRate);
    }
}

// The file changes while it is read ahead: deleted, it still plays to its
// end (it stays open); cut shorter, the sound ends where its frames end.
TEST_F(FramePlayback, AFileCutOrDeletedWhileReadAheadEndsTheSound)
{
    constexpr std::int64_t Frames = 8 * kRate;
    constexpr std::int64_t Kept = 6 * kRate;
    struct Case {
        const char* name;
        std::int64_t keptBytes;  // -1: deleted
        std::int64_t lastFrame;  // the last to play; -1: not known
    };
    const Case cases[] = {
        {"deleted", -1, Frames - 1},
        {"cut at 6 s", 44 + Kept * 4, Kept - 1},
        {"cut to nothing", 0, -1},
    };
    std::size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Counting(std::string(c.name) + ".wav", 2, Frames, 4);
        ASSERT_TRUE(player.PlayFileFrames(path, 0));
        ASSERT_TRUE(capture.WaitForFrames(before + kRate / 2));
        if (c.keptBytes < 0)
            std::filesystem::remove(path);
        else
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.keptBytes));
        ASSERT_TRUE(WaitUntilDone());
        capture.WaitUntilQuiet();
        std::vector<float> samples = capture.Samples();
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * before));
        before = capture.Frames();
        const std::vector<Counted> got = SoundingSpan(samples);
        ASSERT_FALSE(got.empty());
        const std::int64_t last = c.lastFrame >= 0 ? c.lastFrame : got.back().Frame;
        EXPECT_LT(last, Frames);
        ExpectSameFrames(got, FramesOf(4, 0, last + 1));
    }
}

}  // namespace
}  // namespace wavoria
