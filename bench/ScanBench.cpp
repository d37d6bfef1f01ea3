// The whole scan path with the real main window (offscreen): from StartScan
// until the window is enabled again with every label counted, against
// `find DIR -printf '%p %C@ %T@\n' > /dev/null` in the same run. Meanwhile a
// 1 ms timer records how late the GUI event loop serves it: the longest gap
// is what a user would feel as a frozen window.
//
//   scan_bench DIR [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/QtUiServices.h"
#include "bench/BenchSupport.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/LeftView.h"

using namespace wavoria;

namespace {

struct ScanRun {
    double Seconds = 0;
    double LongestGapMs = 0;
    std::size_t Folders = 0;
    std::size_t Files = 0;
};

ScanRun TimeScan(CMainFrame& frame, const std::string& root)
{
    ScanRun run;
    QElapsedTimer clock;
    wavoria::bench::EventLoopGapMeter gaps("SCAN_BENCH_GAPS");

    clock.start();
    gaps.Start();
    frame.StartScan(root);
    while (frame.ScanRunning() == 1 || !frame.isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.Seconds = clock.nsecsElapsed() / 1e9;
    gaps.Stop();
    run.LongestGapMs = gaps.LongestMs();

    run.Folders = frame.Folders().size();
    for (const auto& f : frame.Folders()) run.Files += f->Records.size();
    return run;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench DIR [--runs N]\n");
        return 2;
    }
    const std::string root = argv[1];
    int runs = 3;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    QtFolderPicker picker;
    CWavoriaDoc doc;
    doc.OnNewDocument();
    CMainFrame frame(doc, UiServices{&boxes, &picker});
    frame.resize(1200, 800);
    frame.show();

    const std::string findCommand = "find " + wavoria::bench::ShellQuote(root) + " -printf '%p %C@ %T@\\n' > /dev/null";
    // Warm the cache and the program once before anything is timed.
    if (std::system(findCommand.c_str()) != 0) {
        std::fprintf(stderr, "scan_bench: find failed on %s\n", root.c_str());
        return 1;
    }
    TimeScan(frame, root);

    std::vector<double> scans, finds, gaps;
    ScanRun last;
    for (int r = 0; r < runs; ++r) {
        last = TimeScan(frame, root);
        scans.push_back(last.Seconds);
        gaps.push_back(last.LongestGapMs);
        finds.push_back(wavoria::bench::TimeSeconds([&] { (void)std::system(findCommand.c_str()); }));
    }
    const double scanBest = wavoria::bench::Best(scans), findBest = wavoria::bench::Best(finds);
    std::printf("scan with the main window: %zu folders, %zu audio records\n", last.Folders, last.Files);
    std::printf("  scan  best %.3f s  median %.3f s\n", scanBest, wavoria::bench::Median(scans));
    std::printf("  find  best %.3f s  median %.3f s\n", findBest, wavoria::bench::Median(finds));
    std::printf("  ratio scan/find (best) %.2fx   goal <= 3x\n", findBest > 0 ? scanBest / findBest : 0.0);
    std::printf("  longest event-loop gap  worst %.1f ms  median %.1f ms   goal <= 50 ms\n",
                *std::max_element(gaps.begin(), gaps.end()), wavoria::bench::Median(gaps));
    return 0;
}
