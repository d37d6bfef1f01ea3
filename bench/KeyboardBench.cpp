// Previews that follow the keyboard, on the real audio list (offscreen) with
// its picture workers; every row is the 30 s 44.1 kHz stereo 16-bit WAV of
// the preview benchmark.
//
//  press  from a Down key press until the sound player has started the
//         preview of the row it moved to (without an audio device the
//         player refuses at once; the time then ends where the list calls
//         into it). Against it, in the same run, the preview floor: libsndfile
//         alone reading the same 5 s and writing them as a 16-bit WAV.
//         Goal <= 1.3x.
//  held   Down held for 3 s at 30 presses per second (auto-repeat), while a
//         1 ms timer records how late the GUI event loop serves it: the
//         longest gap (goal <= 50 ms) and the most previews started within
//         any 16 ms (goal <= 1). A preview starts with the silent sound that
//         stops the one before, just ahead of its decode.
//
//   keyboard_bench [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/PreviewSupport.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "core/AudioRecords.h"

using namespace wavoria;

namespace {

constexpr int HeldPressesPerSecond = 30;
constexpr int HeldSeconds = 3;
constexpr int HeldPresses = HeldPressesPerSecond * HeldSeconds;

// The most of the sorted times (ms) that lie within one window of ms.
int MostWithin(const std::vector<double>& times, double ms)
{
    int most = 0;
    for (std::size_t i = 0, j = 0; i < times.size(); ++i) {
        while (times[i] - times[j] >= ms) ++j;
        most = std::max(most, static_cast<int>(i - j + 1));
    }
    return most;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    bench::TempFolder temp("wavoria-keyboard-");
    const std::string source = temp.Path() + "/source.wav";
    const std::string dumpDir = temp.Path() + "/dump";
    std::filesystem::create_directory(dumpDir);
    if (!bench::MakePreviewSource(source)) {
        std::fprintf(stderr, "keyboard_bench: cannot write %s\n", source.c_str());
        return 1;
    }

    CSoundPlayer soundPlayer;  // the application's, here the benchmark's
    bench::PreviewBenchHost host(dumpDir, soundPlayer);
    tag_Folder folder("bench", temp.Path());
    const int rowCount = std::max(runs, HeldPresses) + 2;
    for (int row = 0; row < rowCount; ++row) CreateRecord(source, "row" + std::to_string(row) + ".wav", folder);
    WavePictures pictures;  // the rows' pictures are made as in the program
    CWavoriaView view(&pictures);
    view.SetServices(host.Services());
    view.SetRowHeight(host.Services().Settings->ItemHeight);
    view.ShowFolder(folder);
    view.resize(900, 600);
    view.show();
    view.setFocus();

    // The real player, with the times of the call into it and of its return,
    // and of each silent sound (a preview starting).
    QElapsedTimer clock;
    clock.start();
    qint64 calledNs = -1, returnedNs = -1;
    bool played = false;
    std::vector<double> startsMs;
    std::vector<int> startRows;  // the current row as each preview starts
    const SoundOutput real = SoundOutput::FromPlayer(&soundPlayer);
    view.Player()->SetSoundOutput({[&](const std::string& path) {
                                       calledNs = clock.nsecsElapsed();
                                       played = real.PlayFile(path);
                                       returnedNs = clock.nsecsElapsed();
                                       return played;
                                   },
                                   [&](const void* bytes, std::size_t size) {
                                       startsMs.push_back(clock.nsecsElapsed() / 1e6);
                                       startRows.push_back(view.currentIndex().row());
                                       return real.PlayMemory(bytes, size);
                                   }});

    auto moveTo = [&](int row) {
        view.setCurrentIndex(view.model()->index(row, 0));
        bench::Settle(600);
    };

    // press: one Down (not timed) opens the output, when there is one.
    auto press = [&] {
        calledNs = returnedNs = -1;
        played = false;
        const qint64 startNs = clock.nsecsElapsed();
        QTest::keyClick(&view, Qt::Key_Down);
        const qint64 endNs = played ? returnedNs : calledNs;
        return endNs < 0 ? -1.0 : (endNs - startNs) / 1e6;
    };
    moveTo(0);
    if (press() < 0) {
        std::fprintf(stderr, "keyboard_bench: the key did not reach the sound player\n");
        return 1;
    }
    const bool device = played;
    bench::Settle(600);

    const std::string floorPath = dumpDir + "/floor.wav";
    std::vector<double> presses, floors, floorSamples;
    int missed = 0;
    for (int r = 0; r < runs; ++r) {
        const double ms = press();
        if (ms < 0)
            ++missed;
        else
            presses.push_back(ms);
        bench::Settle(600);
        floors.push_back(1e3 * bench::TimeSeconds([&] {
                             if (!bench::LibsndfilePreview(source, floorPath, host.AudioMs(), floorSamples))
                                 std::fprintf(stderr, "keyboard_bench: the floor failed\n");
                         }));
    }

    // held: presses sent on a schedule from the event loop, as auto-repeat
    // delivers them, each a press and a release marked as repeated.
    moveTo(0);
    startsMs.clear();
    startRows.clear();
    int sent = 0;
    QElapsedTimer heldClock;
    QTimer repeat;
    repeat.setTimerType(Qt::PreciseTimer);
    repeat.setInterval(1);
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        if (sent >= HeldPresses || heldClock.elapsed() * HeldPressesPerSecond < sent * 1000LL) return;
        const bool repeated = sent > 0;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeated);
        QApplication::sendEvent(&view, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), repeated);
        QApplication::sendEvent(&view, &up);
        ++sent;
    });
    bench::EventLoopGapMeter gaps("KEYBOARD_BENCH_GAPS");
    gaps.Start();
    heldClock.start();
    repeat.start();
    while (sent < HeldPresses) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    repeat.stop();
    bench::Settle(100);  // the last press's coalesced preview, if one waits
    gaps.Stop();
    const double heldMs = heldClock.elapsed();
    const bool lastRowPlayed = !startRows.empty() && startRows.back() == HeldPresses;
    soundPlayer.Stop();

    const double pressBest = bench::Best(presses), floorBest = bench::Best(floors);
    const double pressMedian = bench::Median(presses), floorMedian = bench::Median(floors);
    std::printf("keyboard: Down on the audio list, previews of the first %d ms of a %d s 44.1 kHz stereo 16-bit WAV\n",
                host.AudioMs(), bench::PreviewSourceSeconds);
    std::printf("  %s\n", device ? "timed until the sound player has started the preview"
                                 : "no audio output here: timed until the call into the sound player");
    if (missed) std::printf("  warning: %d presses did not reach the sound player\n", missed);
    std::printf("  press  best %.2f ms  median %.2f ms   (%d presses)\n", pressBest, pressMedian, runs);
    std::printf("  floor  best %.2f ms  median %.2f ms   (libsndfile read + 16-bit WAV write)\n", floorBest,
                floorMedian);
    std::printf("  ratio press/floor (best) %.2fx  (median) %.2fx   goal <= 1.3x\n",
                floorBest > 0 ? pressBest / floorBest : 0.0, floorMedian > 0 ? pressMedian / floorMedian : 0.0);
    std::printf("  held Down: %d presses in %.0f ms, %zu previews started, the row it stopped on %s\n", sent, heldMs,
                startsMs.size(), lastRowPlayed ? "played" : "NOT played");
    std::printf("  longest event-loop gap %.1f ms   goal <= 50 ms\n", gaps.LongestMs());
    std::printf("  most previews started within 16 ms: %d   goal <= 1\n",
                MostWithin(startsMs, CWavoriaPlayback::MoveFrameMs));
    return 0;
}
