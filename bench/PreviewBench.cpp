// A preview from a click: the time from a mouse click on a selected row of
// the real audio list (offscreen) until the sound player has started
// the preview, for the first 5 s of a 30 s 44.1 kHz stereo 16-bit WAV.
// Without an audio device the player refuses at once; the time then ends
// where the list calls into the player. Against it, in the same run, the
// floor: libsndfile alone reading the same 5 s and writing them as a 16-bit
// WAV, into a buffer kept between runs.
//
//   preview_bench [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/PreviewSupport.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "core/AudioRecords.h"

using namespace wavoria;
using bench::LibsndfilePreview;
using bench::Settle;

namespace {

constexpr int FileSeconds = bench::PreviewSourceSeconds;

}  // namespace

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
    if (!bench::MakePreviewSource(source)) {
        std::fprintf(stderr, "preview_bench: cannot write %s\n", source.c_str());
        return 1;
    }

    CSoundPlayer soundPlayer;  // the application's, here the benchmark's
    bench::PreviewBenchHost host(dumpDir, soundPlayer);
    tag_Folder folder("bench", temp.Path());
    CreateRecord(source, "source.wav", folder);
    WavePictures pictures;  // the row's picture is made as in the program
    CWavoriaView view(&pictures);
    view.SetServices(host.Services());
    view.SetRowHeight(host.Services().Settings->ItemHeight);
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
