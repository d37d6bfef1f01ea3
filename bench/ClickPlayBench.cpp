// A click in the sample view: the time from the mouse click at a random
// point of a 10-minute 96 kHz stereo 24-bit WAV (bench/LongSound.h) until
// the view has handed the sound from there to the player (PlayFileFrames),
// while the sound of the click before still plays. The output stream runs at the device's rate, so the
// first part read is resampled to it on the way. The player plays through
// ALSA's file plugin into a FIFO that a thread of the benchmark drains at
// the pace of a real device, then into the null device: no sound card is
// needed, and the stream runs as one would. Against it, in the same run, the
// floor: libsndfile alone opening the same file, seeking to the same point
// and reading 5 s of it as float, into a buffer kept between runs.
//
//   click_play_bench [--runs N]

#include <sndfile.h>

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTest>

#include "bench/BenchSupport.h"
#include "bench/LongSound.h"
#include "browse/SampleView.h"
#include "browse/SoundPlayer.h"
#include "core/AudioRecords.h"

using namespace wavoria;

namespace {

constexpr int FileRate = bench::Rate;
constexpr int FileSeconds = 600;
constexpr std::int64_t FileFrames = bench::Frames;
constexpr int FloorSeconds = 5;

// The view's host: the player, nothing else.
class Host : public IPlaybackHost {
public:
    explicit Host(CSoundPlayer& player) : player_(player) {}
    int AudioMs() const override { return FloorSeconds * 1000; }
    std::string DumpDir() const override { return {}; }
    void SetStatusBarGreen(bool) override {}
    CSoundPlayer* SoundPlayer() override { return &player_; }

private:
    CSoundPlayer& player_;
};

// The floor: open, seek, read 5 s as float.
bool LibsndfileSeekRead(const std::string& path, std::int64_t frame, std::vector<float>& buffer)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    const sf_count_t want = sf_count_t{info.samplerate} * FloorSeconds;
    buffer.resize(static_cast<std::size_t>(want * info.channels));
    const bool ok = sf_seek(file, frame, SEEK_SET) == frame && sf_readf_float(file, buffer.data(), want) == want;
    sf_close(file);
    return ok;
}

// Takes what the device writes into the FIFO at the pace of a device
// playing 44.1 kHz stereo floats (the file plugin's default rate here).
class PacedDrain {
public:
    explicit PacedDrain(const std::string& fifo)
    {
        if (mkfifo(fifo.c_str(), 0600) != 0) return;
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~PacedDrain()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

private:
    void Run()
    {
        constexpr double BytesPerSecond = 44100.0 * 2 * sizeof(float);
        std::vector<char> buffer(16384);
        double allowed = 0;
        auto last = std::chrono::steady_clock::now();
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            allowed = std::min(0.02 * BytesPerSecond,
                               allowed + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
            last = now;
            if (allowed >= 1024) {
                pollfd p{fd_, POLLIN, 0};
                poll(&p, 1, 5);
                const ssize_t got =
                    read(fd_, buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(allowed)));
                if (got > 0) allowed -= static_cast<double>(got);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

double Worst(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    bench::TempFolder temp("wavoria-click-");
    const std::string source = temp.Path() + "/long.wav";
    std::printf("writing %d s of 96 kHz stereo 24-bit WAV...\n", FileSeconds);
    std::fflush(stdout);
    if (!bench::WriteLongSound(source)) {
        std::fprintf(stderr, "click_play_bench: cannot write %s\n", source.c_str());
        return 1;
    }

    // The device: ALSA's file plugin into the drained FIFO.
    signal(SIGPIPE, SIG_IGN);
    const std::string fifo = temp.Path() + "/device.fifo";
    PacedDrain drain(fifo);
    const std::string config = temp.Path() + "/asound.conf";
    std::ofstream(config) << "pcm.!default { type file; slave { pcm { type null } } file \"" << fifo
                          << "\"; format \"raw\" }\n";
    if (!drain.Ok()) {
        std::fprintf(stderr, "click_play_bench: cannot make the FIFO %s\n", fifo.c_str());
        return 1;
    }
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

    CSoundPlayer player;
    Host host(player);
    // The sample view, as wide as a window's audio pane, showing the file.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    tag_Folder folder("bench", temp.Path());
    CSampleView view;
    view.SetServices(SampleViewServices{&host, {}, {}, {}});
    view.resize(1600, 200);
    view.show();
    view.ShowSound(CreateRecord(source, "long.wav", folder));
    while (view.ShownState() == CSampleView::State::Reading)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (view.ShownState() != CSampleView::State::Shown) {
        std::fprintf(stderr, "click_play_bench: the view cannot read %s\n", source.c_str());
        return 1;
    }
    const QRect lanes = view.WaveRect();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> column(lanes.left(), lanes.right());
    // The frame a click at x plays from.
    auto frameAt = [&](int x) { return static_cast<std::int64_t>(std::llround(view.FrameAtX(x))); };

    // One click (not timed) opens the output.
    if (!player.PlayFileFrames(source, frameAt(column(random)))) {
        std::fprintf(stderr, "click_play_bench: the player played nothing (no output device?)\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<double> clicks, floors;
    std::vector<float> floorBuffer;
    int refused = 0;
    for (int r = 0; r < runs; ++r) {
        const int x = column(random);
        const std::int64_t frame = std::min(frameAt(x), FileFrames - std::int64_t{FileRate} * FloorSeconds);
        auto click = [&] {
            clicks.push_back(1e3 * bench::TimeSeconds([&] {
                                 QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(x, lanes.center().y()));
                             }));
            refused += view.PlayheadFrame() < 0 && !player.IsPlaying();
            // The reader reads ahead meanwhile; let it finish before the floor.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        };
        auto floor = [&] {
            floors.push_back(1e3 * bench::TimeSeconds([&] {
                                 if (!LibsndfileSeekRead(source, frame, floorBuffer))
                                     std::fprintf(stderr, "click_play_bench: the floor failed\n");
                             }));
        };
        // Alternately first, so that neither always meets the file's pages first.
        if (r % 2) {
            click();
            floor();
        } else {
            floor();
            click();
        }
    }
    player.Shutdown();

    const double clickMedian = bench::Median(clicks), floorMedian = bench::Median(floors);
    const double clickWorst = Worst(clicks), floorWorst = Worst(floors);
    std::printf(
        "click: a click in the sample view (1600 pixels) at a random point of a %d min 96 kHz stereo 24-bit WAV,\n"
        "  %d clicks, until the sound from there is handed to the player,\n",
        FileSeconds / 60, runs);
    std::printf("  the stream at %d Hz (the first part resampled), the sound before still playing\n",
                player.OutputRate() ? player.OutputRate() : 44100);
    if (refused) std::printf("  warning: %d clicks were refused\n", refused);
    std::printf("  click  median %.3f ms  worst %.3f ms\n", clickMedian, clickWorst);
    std::printf("  floor  median %.3f ms  worst %.3f ms   (libsndfile open + seek + read %d s as float)\n", floorMedian,
                floorWorst, FloorSeconds);
    std::printf("  ratio click/floor (median) %.2fx  (worst) %.2fx   goal <= 1.3x\n",
                floorMedian > 0 ? clickMedian / floorMedian : 0.0, floorWorst > 0 ? clickWorst / floorWorst : 0.0);
    return 0;
}
