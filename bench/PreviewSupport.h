#pragma once

// What the preview benchmarks share: a host for the real audio list, the
// source file they play, and the floor they are measured against.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchWindow.h"
#include "browse/AudioListServices.h"
#include "browse/SoundPlayer.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioFile.h"

namespace wavoria::bench {

// Answers whatever the list asks; nothing here is timed.
class PreviewBenchHost : public IPlaybackHost, public IMessageBoxes {
public:
    PreviewBenchHost(std::string dumpDir, CSoundPlayer& player) : dumpDir_(std::move(dumpDir)), player_(player) {}

    AudioListServices Services() { return {&doc_, this, &options_, nullptr, this}; }

    int AudioMs() const override { return options_.AudioMs; }
    std::string DumpDir() const override { return dumpDir_; }
    void SetStatusBarGreen(bool) override {}
    CSoundPlayer* SoundPlayer() override { return &player_; }

    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }

private:
    Options options_;
    CWavoriaDoc doc_;
    std::string dumpDir_;
    CSoundPlayer& player_;
};

constexpr int PreviewSourceSeconds = 30;
constexpr int PreviewSourceRate = 44100;

// The source every preview is made from: 30 s of a decaying 220 Hz tone,
// 44.1 kHz stereo 16-bit WAV.
inline bool MakePreviewSource(const std::string& path)
{
    constexpr int Rate = PreviewSourceRate;
    AudioData data;
    data.Samples.resize(std::size_t{2} * Rate * PreviewSourceSeconds);
    for (int k = 0; k < Rate * PreviewSourceSeconds; ++k) {
        const double t = static_cast<double>(k) / Rate;
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 220.0 * t) * std::exp(-std::fmod(t, 1.0) * 2);
        data.Samples[static_cast<std::size_t>(2 * k)] = v;
        data.Samples[static_cast<std::size_t>(2 * k + 1)] = v * 0.7;
    }
    data.SampleCount = static_cast<std::int32_t>(data.Samples.size());
    return WriteWave(path, AudioInfo{WaveFormat16, Rate, 2, PreviewSourceSeconds * 1000}, data) == 1;
}

// Lets queued work (the selection's repaint, the timers) run for ms
// milliseconds; between clicks it also keeps two clicks on the same row
// from being taken for a double click.
inline void Settle(int ms)
{
    RunEventsFor(ms);
}

// The floor: what a preview must do at the least, with libsndfile alone:
// read the first ms milliseconds and write them as a 16-bit PCM WAV.
inline bool LibsndfilePreview(const std::string& source, const std::string& target, int ms,
                              std::vector<double>& samples)
{
    SF_INFO in{};
    SNDFILE* from = sf_open(source.c_str(), SFM_READ, &in);
    if (!from) return false;
    const sf_count_t frames = std::min<sf_count_t>(in.frames, sf_count_t{in.samplerate} * ms / 1000);
    samples.resize(static_cast<std::size_t>(frames * in.channels));
    const sf_count_t got = sf_readf_double(from, samples.data(), frames);
    sf_close(from);
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* to = sf_open(target.c_str(), SFM_WRITE, &out);
    if (!to) return false;
    const sf_count_t put = sf_writef_double(to, samples.data(), got);
    sf_close(to);
    return got == frames && put == got;
}

}  // namespace wavoria::bench
