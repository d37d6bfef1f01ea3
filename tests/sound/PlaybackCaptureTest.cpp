#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"
#include "browse/SoundPlayer.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"

// Previews really played: PortAudio plays through ALSA's file plugin, which
// writes every frame the program hands over to a raw file and passes it on
// to the null device. ALSA reads its configuration when PortAudio is set up,
// so each test points ALSA_CONFIG_PATH at its own configuration before the
// first sound and shuts the player down at its end.

namespace wavoria {
namespace {

using test::TempDir;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kLsb = 1.0 / 32768;

class Host : public IPlaybackHost {
public:
    int AudioMs() const override { return audioMs; }
    std::string DumpDir() const override { return dumpDir; }
    void SetStatusBarGreen(bool) override {}
    CSoundPlayer* SoundPlayer() override { return &player; }
    int audioMs = 1000;
    std::string dumpDir;
    CSoundPlayer player;  // the application's, here the test's
};

// 16-bit stereo whose every frame differs from its neighbours: a rising
// chirp on the left, a ramp on the right that starts away from zero, so the
// first frame already shows and any shift or cut changes the values.
std::vector<float> WriteSignalFile(const std::string& path, int frames, bool falling)
{
    std::vector<double> samples(static_cast<std::size_t>(frames) * kChannels);
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double x = static_cast<double>(f) / frames;
        samples[2 * f] = 0.5 * std::sin(2 * std::numbers::pi * (200.0 + 300.0 * x) * t);
        samples[2 * f + 1] = falling ? 0.4 - 0.8 * x : -0.4 + 0.8 * x;
    }
    AudioData data;
    data.SampleCount = static_cast<std::int32_t>(samples.size());
    data.Samples = std::move(samples);
    EXPECT_EQ(WriteWave(path, AudioInfo{WaveFormat16, kRate, kChannels, 0}, data), 1);

    // What the file holds after quantisation, as the player reads it.
    DecodedSound stored;
    EXPECT_TRUE(DecodeSoundFile(path, stored));
    EXPECT_EQ(stored.Frames(), static_cast<std::size_t>(frames));
    return stored.Samples;
}

class PlaybackCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(host.player.IsInitialised()) << "something played before ALSA was pointed at the file";
        capture = tmp.Sub("out.raw");
        UseAlsaConfig("pcm.!default { type file; slave { pcm { type null } } file \"" + capture +
                      "\"; format \"raw\"; truncate true }\n");
        host.dumpDir = tmp.MakeDir("Dump");
    }
    void TearDown() override
    {
        host.player.Shutdown();
        unsetenv("ALSA_CONFIG_PATH");
    }

    void UseAlsaConfig(const std::string& text)
    {
        const std::string path = tmp.WriteFile("asound.conf", text);
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }

    CAudioDataRecord* AddRow(const std::string& path, int lengthMs)
    {
        CAudioDataRecord* record = CreateRecord(path, path.substr(path.rfind('/') + 1), folder);
        record->Info.LengthMs = lengthMs;
        rows->AppendItem(record->shared_from_this());
        return record;
    }

    // Plays the row's preview and waits until every frame went to the device.
    void PlayToTheEnd(int row)
    {
        player.PlayRow(row);
        ASSERT_TRUE(test::WaitUntil([this] { return !host.player.IsPlaying(); }, 20000));
    }

    // The frames the device received, as floats (the stream plays 32-bit floats).
    std::vector<float> Captured()
    {
        host.player.Shutdown();  // closing the device flushes the file
        std::ifstream in(capture, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.size() % (sizeof(float) * kChannels), 0u);
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    TempDir tmp;
    std::string capture;
    Host host;
    tag_Folder folder{"audio", "/audio"};
    AudioRowsModel* rows = new AudioRowsModel;  // owned by the list
    CReportList list{rows};
    CWavoriaPlayback player{&list, &host};
};

std::size_t FirstSoundingFrame(const std::vector<float>& s, std::size_t from)
{
    std::size_t f = from;
    while (f * kChannels < s.size() && s[f * kChannels] == 0.0f && s[f * kChannels + 1] == 0.0f) ++f;
    return f;
}

// Compares the frames at `at` with the first `frames` frames of expected;
// fails on the first frame that differs by more than the 16-bit rewrite of
// the preview can explain.
void ExpectFramesAt(const std::vector<float>& captured, std::size_t at, const std::vector<float>& expected,
                    std::size_t frames)
{
    ASSERT_LE((at + frames) * kChannels, captured.size()) << "the capture ends early";
    for (std::size_t i = 0; i < frames * kChannels; ++i)
        ASSERT_NEAR(captured[at * kChannels + i], expected[i], 1.5 * kLsb)
            << "frame " << i / kChannels << " channel " << i % kChannels;
}

TEST_F(PlaybackCapture, APreviewPlaysExactlyTheFirstAudioMsOfTheFile)
{
    const std::string path = tmp.Sub("audio/signal.wav");
    tmp.MakeDir("audio");
    const auto stored = WriteSignalFile(path, kRate * 3 / 2, false);  // 1.5 s
    AddRow(path, 1500);
    host.audioMs = 1000;

    PlayToTheEnd(0);
    const auto captured = Captured();

    const std::size_t start = FirstSoundingFrame(captured, 0);
    ASSERT_LT(start * kChannels, captured.size()) << "nothing but silence reached the device";
    ExpectFramesAt(captured, start, stored, kRate);
    // Silence pads before and after; not one frame beyond the first second.
    EXPECT_EQ(FirstSoundingFrame(captured, start + kRate) * kChannels, captured.size());
}

TEST_F(PlaybackCapture, PreviewsFollowOneAnotherOnTheOneOpenedDevice)
{
    // The file plugin empties its file whenever the device is opened, so both
    // previews in the capture show the device was opened once.
    tmp.MakeDir("audio");
    const auto rising = WriteSignalFile(tmp.Sub("audio/rising.wav"), kRate / 2, false);
    const auto falling = WriteSignalFile(tmp.Sub("audio/falling.wav"), kRate / 2, true);
    AddRow(tmp.Sub("audio/rising.wav"), 500);
    AddRow(tmp.Sub("audio/falling.wav"), 500);

    PlayToTheEnd(0);
    PlayToTheEnd(1);
    player.StopPlayback();  // the silent sound adds nothing
    const auto captured = Captured();

    const std::size_t first = FirstSoundingFrame(captured, 0);
    ExpectFramesAt(captured, first, rising, kRate / 2);
    const std::size_t second = FirstSoundingFrame(captured, first + kRate / 2);
    ExpectFramesAt(captured, second, falling, kRate / 2);
    EXPECT_EQ(FirstSoundingFrame(captured, second + kRate / 2) * kChannels, captured.size());
}

// The level scales what reaches the device, never the sound itself; a loop
// starts the sound again at its end, within the same buffer.
TEST_F(PlaybackCapture, TheLevelScalesTheSoundAndALoopPlaysItAgainAndAgain)
{
    tmp.MakeDir("audio");
    const std::string path = tmp.Sub("audio/signal.wav");
    const auto stored = WriteSignalFile(path, kRate / 10, false);  // 100 ms
    host.player.SetGain(0.5f);
    host.player.SetLoop(true);
    ASSERT_TRUE(host.player.PlayFile(path));
    QTest::qWait(450);
    EXPECT_TRUE(host.player.IsPlaying()) << "a loop does not end by itself";
    host.player.Stop();
    const auto captured = Captured();

    std::vector<float> half(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) half[i] = 0.5f * stored[i];
    const std::size_t start = FirstSoundingFrame(captured, 0);
    for (std::size_t turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        ExpectFramesAt(captured, start + turn * (kRate / 10), half, kRate / 10);
    }
}

// A device chosen by name plays; one that is gone plays on the default, and
// the player says so once.
TEST_F(PlaybackCapture, AChosenDeviceThatIsGoneFallsBackToTheDefault)
{
    tmp.MakeDir("audio");
    const std::string path = tmp.Sub("audio/signal.wav");
    const auto stored = WriteSignalFile(path, kRate / 20, false);
    const std::vector<std::string> devices = CSoundPlayer::OutputDevices();
    ASSERT_FALSE(devices.empty());
    host.player.SetOutputDevice("ALSA: a card unplugged");
    ASSERT_TRUE(host.player.PlayFile(path));
    EXPECT_TRUE(host.player.TakeDeviceFallback());
    EXPECT_FALSE(host.player.TakeDeviceFallback()) << "said once";
    ASSERT_TRUE(test::WaitUntil([this] { return !host.player.IsPlaying(); }, 20000));
    const auto captured = Captured();
    ExpectFramesAt(captured, FirstSoundingFrame(captured, 0), stored, kRate / 20);

    const auto named = std::find(devices.begin(), devices.end(), std::string("ALSA: default"));
    ASSERT_NE(named, devices.end()) << "the default device is listed by its name";
    host.player.SetOutputDevice(*named);
    ASSERT_TRUE(host.player.PlayFile(path));
    EXPECT_FALSE(host.player.TakeDeviceFallback());
}

TEST_F(PlaybackCapture, WithoutAnAudioDeviceNothingPlaysAndNothingFails)
{
    UseAlsaConfig("pcm.!default { type hw; card 7 }\n");  // a sound card that is not there
    const std::string path = tmp.Sub("audio/signal.wav");
    tmp.MakeDir("audio");
    WriteSignalFile(path, kRate / 10, false);

    EXPECT_FALSE(host.player.PlayFile(path));
    EXPECT_FALSE(host.player.IsPlaying());
    // The preview path keeps going: the file is written, the timer runs.
    AddRow(path, 100);
    player.PlayRow(0);
    EXPECT_TRUE(std::filesystem::exists(player.PreviewPath()));
    EXPECT_TRUE(player.Timer().isActive());
    EXPECT_FALSE(host.player.IsPlaying());
}

}  // namespace
}  // namespace wavoria
