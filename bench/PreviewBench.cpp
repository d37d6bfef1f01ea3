// A preview from a click: the time from a mouse click on a selected row of
// the real audio list (offscreen) until the sound player has started
// the preview, for the first 5 s of a 30 s 44.1 kHz stereo 16-bit WAV.
// Without an audio device the player refuses at once; the time then ends
// where the list calls into the player. Against it, in the same run, the
// floor: libsndfile alone reading the same 5 s and writing them as a 16-bit
// WAV, into a buffer kept between runs.
//
//   preview_bench [--runs N]

#include <sndfile.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "browse/AudioListHost.h"
#include "browse/SoundPlayer.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"

using namespace wavoria;

namespace {

constexpr int FileSeconds = 30;
constexpr int Rate = 44100;

// Answers whatever the list asks; nothing here is timed.
class BenchHost : public IAudioListHost, public IPlaybackHost, public IMessageBoxes {
public:
    BenchHost(std::string dumpDir, CSoundPlayer& player) : dumpDir_(std::move(dumpDir)), player_(player) {}

    int AudioMs() const override { return options_.AudioMs; }
    std::string DumpDir() const override { return dumpDir_; }
    void SetStatusBarGreen(bool) override {}
    CSoundPlayer* SoundPlayer() override { return &player_; }

    const Options& ListOptions() const override { return options_; }
    CWavoriaDoc& Document() override { return doc_; }
    IMessageBoxes& Boxes() override { return *this; }
    std::int32_t PickColor() override { return -1; }
    void AddSelectedAudiosToCollection() override {}
    int OpenInExternalEditor(const std::string&) override { return 0; }
    int DeleteRecordFromDisk(CAudioDataRecord*) override { return 0; }
    void ShowProperties(CAudioDataRecord*) override {}
    void ShowFileInFolder(const std::string&, const std::string&, const std::string&) override {}
    MessageAnswer Show(const std::string&, MessageButtons) override { return MessageAnswer::Ok; }

private:
    Options options_;
    CWavoriaDoc doc_;
    std::string dumpDir_;
    CSoundPlayer& player_;
};

bool MakeWave(const std::string& path)
{
    AudioData data;
    data.Samples.resize(std::size_t{2} * Rate * FileSeconds);
    for (int k = 0; k < Rate * FileSeconds; ++k) {
        const double t = static_cast<double>(k) / Rate;
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 220.0 * t) * std::exp(-std::fmod(t, 1.0) * 2);
        data.Samples[static_cast<std::size_t>(2 * k)] = v;
        data.Samples[static_cast<std::size_t>(2 * k + 1)] = v * 0.7;
    }
    data.SampleCount = static_cast<std::int32_t>(data.Samples.size());
    return WriteWave(path, AudioInfo{WaveFormat16, Rate, 2, FileSeconds * 1000}, data) == 1;
}

// Lets queued work (the selection's repaint, the timers) run between clicks,
// and keeps clicks on the same row from being taken for a double click.
void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// The floor: what a preview must do at the least, with libsndfile alone:
// read the first ms milliseconds and write them as a 16-bit PCM WAV.
static bool LibsndfilePreview(const std::string& source, const std::string& target, int ms, std::vector<double>& samples)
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

int main(int argc, char* argv[])
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    bench::TempFolder temp("wavoria-preview-");
    const std::string source = temp.Path() + "/source.wav";
    const std::string dumpDir = temp.Path() + "/dump";
    std::filesystem::create_directory(dumpDir);
    if (!MakeWave(source)) {
        std::fprintf(stderr, "preview_bench: cannot write %s\n", source.c_str());
        return 1;
    }

    CSoundPlayer soundPlayer;  // the application's, here the benchmark's
    BenchHost host(dumpDir, soundPlayer);
    tag_Folder folder("bench", temp.Path());
    CreateRecord(source, "source.wav", folder);
    WavePictures pictures;  // the row's picture is made as in the program
    CWavoriaView view(&pictures);
    view.SetHost(&host, &host);
    view.SetRowHeight(host.ListOptions().ItemHeight);
    view.ShowFolder(folder);
    view.resize(900, 300);
    view.show();

    // The real player, with the times of the call into it and of its return.
    QElapsedTimer clock;
    qint64 calledNs = -1, returnedNs = -1;
    bool played = false;
    const SoundOutput real = SoundOutput::FromPlayer(&soundPlayer);
    view.Player()->SetSoundOutput({[&](const std::string& path) {
                                       calledNs = clock.nsecsElapsed();
                                       played = real.PlayFile(path);
                                       returnedNs = clock.nsecsElapsed();
                                       return played;
                                   },
                                   real.PlayMemory});

    view.selectRow(0);
    const QPoint where = view.visualRect(view.model()->index(0, 0)).center();
    Settle(100);

    // One click (not timed) opens the output, when there is one.
    auto click = [&] {
        calledNs = returnedNs = -1;
        played = false;
        clock.start();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, where);
        const qint64 endNs = played ? returnedNs : calledNs;
        return endNs < 0 ? -1.0 : endNs / 1e6;
    };
    if (click() < 0) {
        std::fprintf(stderr, "preview_bench: the click did not reach the sound player\n");
        return 1;
    }
    const bool device = played;
    Settle(600);

    const std::string floorPath = dumpDir + "/floor.wav";
    std::vector<double> clicks, floors;
    std::vector<double> floorSamples;
    int missed = 0;
    for (int r = 0; r < runs; ++r) {
        const double ms = click();
        if (ms < 0)
            ++missed;
        else
            clicks.push_back(ms);
        Settle(600);

        floors.push_back(1e3 * bench::TimeSeconds([&] {
                             if (!LibsndfilePreview(source, floorPath, host.AudioMs(), floorSamples))
                                 std::fprintf(stderr, "preview_bench: the floor failed\n");
                         }));
    }
    soundPlayer.Stop();

    const double clickBest = bench::Best(clicks), floorBest = bench::Best(floors);
    const double clickMedian = bench::Median(clicks), floorMedian = bench::Median(floors);
    std::printf("preview: first %d ms of a %d s 44.1 kHz stereo 16-bit WAV, %d clicks\n", host.AudioMs(), FileSeconds,
                runs);
    std::printf("  %s\n", device ? "timed until the sound player has started the preview"
                                 : "no audio output here: timed until the call into the sound player");
    if (missed) std::printf("  warning: %d clicks did not reach the sound player\n", missed);
    std::printf("  click  best %.2f ms  median %.2f ms\n", clickBest, clickMedian);
    std::printf("  floor  best %.2f ms  median %.2f ms   (libsndfile read + 16-bit WAV write)\n", floorBest,
                floorMedian);
    std::printf("  ratio click/floor (best) %.2fx  (median) %.2fx   goal <= 1.3x\n",
                floorBest > 0 ? clickBest / floorBest : 0.0, floorMedian > 0 ? clickMedian / floorMedian : 0.0);
    return 0;
}
