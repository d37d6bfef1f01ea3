// The sounds of a library analysed in the background with the real main
// window (offscreen) and a library index, on the tree DIR: a scan, and then
// the analyser's pass over every file, until it is done.
//
//   analysis   the pass's time and files per second with the analyser's
//              workers; against libsndfile alone opening and decoding each
//              file (sf_open, sf_readf_float, sf_close) on one thread, what
//              analysing a file costs at least;
//   gap        the event loop's longest gap during the pass;
//   memory     heap in use, SQLite's own aside (the index's pages), less
//              before the window, per file: once the scan is written to the
//              index and the format facts are read (the pass waits for
//              that here, paused), during the pass (sampled, its peak) and
//              after it: what the records carry, and what the pass holds
//              while it runs.
//
//   background_analysis_bench DIR

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <sndfile.h>
#include <sqlite3.h>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "app/SoundAnalyser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/IndexedServices.h"

using namespace wavoria;

namespace {

// Bytes the allocator has handed out and not got back, less what SQLite
// holds (the index's page cache and statements): the records' share.
double HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd) -
           static_cast<double>(sqlite3_memory_used());
}

// libsndfile alone: each file opened, decoded whole and closed.
double DecodeFloorSeconds(const std::vector<std::string>& paths)
{
    std::vector<float> buffer(1 << 16);
    return bench::TimeSeconds([&] {
        for (const std::string& path : paths) {
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            if (!file) continue;
            const sf_count_t frames = static_cast<sf_count_t>(buffer.size()) / std::max(info.channels, 1);
            while (sf_readf_float(file, buffer.data(), frames) == frames) {
            }
            sf_close(file);
        }
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: background_analysis_bench DIR\n");
        return 2;
    }
    const std::string root = std::filesystem::absolute(argv[1]).lexically_normal().string();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder settingsHome("analysis_bench_config_");
    setenv("XDG_CONFIG_HOME", settingsHome.Path().c_str(), 1);
    bench::TempFolder data("analysis_bench_data_");
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    bench::IndexedServices indexed("background_analysis_bench", data.Path());
    const UiServices& services = indexed.Services;

    const double before = HeapBytesInUse();
    std::vector<std::string> paths;
    double seconds = 0, longestGapMs = 0, restBytes = 0, peakBytes = 0, afterBytes = 0;
    unsigned workers = 0;
    {
        CWavoriaDoc doc;
        doc.OnNewDocument();
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        SoundAnalyser& analyser = frame.Scan().Analyser();
        workers = analyser.Workers();
        // Paused until the scan's findings are in the index and the format
        // facts read, so that the pass's memory is its own.
        analyser.SetPaused(true);
        frame.StartScan(root);
        bench::WaitFor([&] { return frame.ScanRunning() == 0 && frame.isEnabled(); });
        std::size_t count = 0;
        for (const auto& f : frame.Folders()) count += f->Records.size();
        std::fprintf(stderr, "background_analysis_bench: scanned, %zu files\n", count);
        frame.Scan().WaitUntilRemembered();
        bench::WaitFor([&] { return !frame.Scan().ReadingFacts(); });
        restBytes = HeapBytesInUse();

        bench::EventLoopGapMeter gaps("ANALYSIS_BENCH_GAPS");
        QTimer sample;
        sample.setInterval(100);
        QObject::connect(&sample, &QTimer::timeout, [&] { peakBytes = std::max(peakBytes, HeapBytesInUse()); });
        QElapsedTimer clock;
        clock.start();
        gaps.Start();
        sample.start();
        analyser.SetPaused(false);
        bench::WaitFor([&] { return !analyser.Busy(); });
        seconds = clock.nsecsElapsed() / 1e9;
        gaps.Stop();
        sample.stop();
        longestGapMs = gaps.LongestMs();
        peakBytes = std::max(peakBytes, HeapBytesInUse());
        afterBytes = HeapBytesInUse();
        // The floor's list, once the memory is measured.
        for (const auto& f : frame.Folders())
            for (const RecordPtr& r : f->Records) paths.push_back(r->Path);
    }
    indexed.Pictures.Shutdown();
    const double floorSeconds = DecodeFloorSeconds(paths);
    const double files = static_cast<double>(std::max<std::size_t>(paths.size(), 1));

    std::printf("background analysis: %zu audio files, %u workers at the lowest priority\n", paths.size(), workers);
    std::printf("  the pass  %.1f s, %.0f files/s   (libsndfile alone, open and decode on one thread: %.0f files/s)\n",
                seconds, files / seconds, files / floorSeconds);
    std::printf("  longest event-loop gap during the pass  %.1f ms   goal <= 50 ms\n", longestGapMs);
    std::printf("  memory per file  before the pass %.0f bytes, during it (peak) %.0f, after it %.0f   goal <= 450"
                " (the pass's own: %+.0f at its peak, %+.0f after it)\n",
                (restBytes - before) / files, (peakBytes - before) / files, (afterBytes - before) / files,
                (peakBytes - restBytes) / files, (afterBytes - restBytes) / files);
    return 0;
}
