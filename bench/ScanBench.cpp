// The whole scan path with the real main window (offscreen): from StartScan
// until the window is enabled again with every label counted, against
// `find DIR -printf '%p %C@ %T@\n' > /dev/null` in the same run. Meanwhile a
// 1 ms timer records how late the GUI event loop serves it: the longest gap
// is what a user would feel as a frozen window.
//
// The first scan is not timed against find: it measures the memory the scan
// keeps (resident size after it, less before it, per file). N rescans
// follow in the same process, each taking turns with find; their event-loop
// gaps are printed apart from the first scan's, as a rescan first hands the
// old records over to be freed.
//
// The settings are written to a temporary folder (XDG_CONFIG_HOME), never to
// the user's own: each scan is recorded in the recent folders.
//
//   scan_bench DIR [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include "app/MainFrame.h"
#include "app/QtUiServices.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/LeftView.h"

using namespace wavoria;

namespace {

struct ScanRun {
    double Seconds = 0;
    double LongestGapMs = 0;
    double StartMs = 0;     // StartScan alone: the old scan let go, the walk started
    double StartCpuMs = 0;  // the same in this thread's CPU time, which a loaded machine does not stretch
    std::size_t Folders = 0;
    std::size_t Files = 0;
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Longer than the releaser waits before it hands freed pages back.
constexpr int IdleSettleMs = 2500;

ScanRun TimeScan(CMainFrame& frame, const std::string& root)
{
    ScanRun run;
    QElapsedTimer clock;
    wavoria::bench::EventLoopGapMeter gaps("SCAN_BENCH_GAPS");

    clock.start();
    gaps.Start();
    const double cpuBefore = ThreadCpuMs();
    frame.StartScan(root);
    run.StartCpuMs = ThreadCpuMs() - cpuBefore;
    run.StartMs = clock.nsecsElapsed() / 1e6;
    while (frame.ScanRunning() == 1 || !frame.isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.Seconds = clock.nsecsElapsed() / 1e9;
    gaps.Stop();
    run.LongestGapMs = gaps.LongestMs();

    run.Folders = frame.Folders().size();
    for (const auto& f : frame.Folders()) run.Files += f->Records.size();
    return run;
}

// Resident set size of this process in bytes, from /proc/self/statm.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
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
    wavoria::bench::TempFolder settingsHome("scan_bench_config_");
    setenv("XDG_CONFIG_HOME", settingsHome.Path().c_str(), 1);
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    QtFolderPicker picker;
    CWavoriaDoc doc;
    doc.OnNewDocument();
    CMainFrame frame(doc, UiServices{&boxes, &picker});
    frame.resize(1200, 800);
    frame.show();

    const std::string findCommand = "find " + wavoria::bench::ShellQuote(root) + " -printf '%p %C@ %T@\\n' > /dev/null";
    // Warm the cache before anything is timed.
    if (std::system(findCommand.c_str()) != 0) {
        std::fprintf(stderr, "scan_bench: find failed on %s\n", root.c_str());
        return 1;
    }
    QCoreApplication::processEvents();
    const double idleBytes = ResidentBytes();
    const ScanRun first = TimeScan(frame, root);
    const double firstBytes = ResidentBytes();
    const struct mallinfo2 firstHeap = mallinfo2();

    std::vector<double> scans, finds, gaps, starts, startCpus;
    ScanRun last = first;
    for (int r = 0; r < runs; ++r) {
        last = TimeScan(frame, root);
        scans.push_back(last.Seconds);
        gaps.push_back(last.LongestGapMs);
        starts.push_back(last.StartMs);
        startCpus.push_back(last.StartCpuMs);
        finds.push_back(wavoria::bench::TimeSeconds([&] { (void)std::system(findCommand.c_str()); }));
    }
    // Once the old records are freed and the window has been idle a while,
    // the freed pages go back to the system: a pause of its own, after the
    // scans, measured here.
    wavoria::bench::EventLoopGapMeter idleGaps("SCAN_BENCH_GAPS");
    idleGaps.Start();
    wavoria::bench::RunEventsFor(IdleSettleMs);
    idleGaps.Stop();
    const double lastBytes = ResidentBytes();
    const struct mallinfo2 lastHeap = mallinfo2();
    const double scanBest = wavoria::bench::Best(scans), findBest = wavoria::bench::Best(finds);
    const double files = static_cast<double>(std::max<std::size_t>(first.Files, 1));
    std::printf("scan with the main window: %zu folders, %zu audio records\n", last.Folders, last.Files);
    std::printf("  first scan %.3f s, longest event-loop gap %.1f ms   goal <= 50 ms\n", first.Seconds,
                first.LongestGapMs);
    std::printf("  rescans (%d)  best %.3f s  median %.3f s\n", runs, scanBest, wavoria::bench::Median(scans));
    std::printf("  find          best %.3f s  median %.3f s\n", findBest, wavoria::bench::Median(finds));
    std::printf("  ratio scan/find (best) %.2fx   goal <= 1.0x for 1,000,000 all-WAV files, <= 2.5x for others\n",
                findBest > 0 ? scanBest / findBest : 0.0);
    std::printf("  longest event-loop gap of the rescans  worst %.1f ms  median %.1f ms   goal <= 50 ms\n",
                *std::max_element(gaps.begin(), gaps.end()), wavoria::bench::Median(gaps));
    std::printf("  start of a rescan (StartScan)  worst %.1f ms  median %.1f ms  (CPU worst %.1f ms  median %.1f ms)\n",
                *std::max_element(starts.begin(), starts.end()), wavoria::bench::Median(starts),
                *std::max_element(startCpus.begin(), startCpus.end()), wavoria::bench::Median(startCpus));
    std::printf("  idle %.1f s after the last rescan (freed pages handed back): longest event-loop gap %.1f ms   "
                "goal <= 50 ms\n",
                IdleSettleMs / 1e3, idleGaps.LongestMs());
    std::printf(
        "  memory per file above the idle window: %.0f bytes after the first scan (goal <= 450), "
        "%.0f bytes after the last and the idle time (idle %.1f MB)\n",
        (firstBytes - idleBytes) / files, (lastBytes - idleBytes) / files, idleBytes / 1e6);
    // Where the difference lies: the allocator's own count of bytes in use,
    // and of free bytes it keeps inside the heap (fragments it cannot hand
    // back, as they share pages with blocks in use).
    std::printf("  allocator (main heap): in use %.1f / %.1f MB, free inside it %.1f / %.1f MB (first scan / last)\n",
                static_cast<double>(firstHeap.uordblks) / 1e6, static_cast<double>(lastHeap.uordblks) / 1e6,
                static_cast<double>(firstHeap.fordblks) / 1e6, static_cast<double>(lastHeap.fordblks) / 1e6);
    return 0;
}
