// The library index with the real main window (offscreen), on the tree DIR.
//
// A first scan with a fresh index fills it (the walk's findings and the
// pictures of the rows shown). Then, N times, a new main window reopens the
// library from the index, as a start with "reopen at start" does:
//
//   start   from the window's construction until the tree holds every
//           folder with its count, the root is chosen and every visible
//           row's picture is painted; against find -printf over the tree
//           (what a start that walks everything again costs at least);
//   records from the start until every folder's records are made (the
//           window is in use meanwhile); the event loop's longest gap;
//   check   the walk that follows in the background, until it is done,
//           against find -printf; meanwhile the event loop's longest gap;
//   memory  heap in use once the window is at rest (the check's findings
//           written, the facts read), less before the window, per file.
//
// Printed once: the index's size on disk per file, pictures included.
//
//   index_bench DIR [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeWidgetItem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/IndexedServices.h"
#include "browse/LeftView.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "index/LibraryIndex.h"

using namespace wavoria;

namespace {

constexpr double StartGoalSeconds = 0.3;

// Bytes the allocator has handed out and not got back: unlike the resident
// size, this does not hide what reuses the memory an earlier window freed.
double HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// Every row in view has its finished picture (or its failure text).
bool VisiblePicturesDone(CWavoriaView* list)
{
    const int first = list->rowAt(0);
    if (first < 0) return true;
    int last = list->rowAt(list->viewport()->height() - 1);
    if (last < 0) last = list->RowCount() - 1;
    for (int row = first; row <= last; ++row) {
        const CAudioDataRecord* record = list->RecordAt(row);
        if (!record) continue;
        const WavePictureState state = record->PictureState.load();
        if (state != WavePictureState::Ready && state != WavePictureState::Failed) return false;
    }
    return true;
}

std::size_t FileCount(const CMainFrame& frame)
{
    std::size_t files = 0;
    for (const auto& f : frame.Folders()) files += f->Records.size();
    return files;
}

// Lets the event loop run a moment, so that a gap meter hears of the pass
// that ended what it waited for.
void Settle()
{
    bench::RunEventsFor(5);
}

struct Reopened {
    double StartSeconds = 0;
    double RecordsSeconds = 0;
    double LongestBuildGapMs = 0;
    double CheckSeconds = 0;
    double LongestCheckGapMs = 0;
    double BytesPerFile = 0;
    std::size_t Folders = 0, Files = 0;
};

Reopened Reopen(const UiServices& services, const std::string& root)
{
    Reopened r;
    const double before = HeapBytesInUse();
    CWavoriaDoc doc;
    doc.OnNewDocument();
    bench::EventLoopGapMeter gaps("INDEX_BENCH_GAPS");
    QElapsedTimer clock;
    clock.start();
    CMainFrame frame(doc, services);
    frame.resize(1200, 800);
    frame.show();
    if (!frame.ReopenFolder(root)) {
        std::fprintf(stderr, "index_bench: the index does not know %s\n", root.c_str());
        std::exit(1);
    }
    CWavoriaView* list = frame.GetAudioList();
    bench::PaintWatch watch(list->viewport());
    qApp->installEventFilter(&watch);
    // The tree with its counts is whole once the reopening returns.
    watch.Painted = false;
    bench::WaitFor([&] { return watch.Painted && VisiblePicturesDone(list); });
    r.StartSeconds = clock.nsecsElapsed() / 1e9;
    qApp->removeEventFilter(&watch);

    gaps.Start();
    bench::WaitFor([&] { return !frame.Scan().Building(); });
    r.RecordsSeconds = clock.nsecsElapsed() / 1e9;
    Settle();
    gaps.Stop();
    r.LongestBuildGapMs = gaps.LongestMs();

    gaps.Start();
    bench::WaitFor([&] { return !frame.Scan().Checking(); });
    // From the reopening: the walk starts with it, beside the records being made.
    r.CheckSeconds = clock.nsecsElapsed() / 1e9;
    Settle();
    gaps.Stop();
    r.LongestCheckGapMs = gaps.LongestMs();
    r.Folders = frame.Folders().size();
    r.Files = FileCount(frame);
    // Memory once the window is at rest: the walk written, the facts read.
    frame.Scan().WaitUntilRemembered();
    bench::WaitFor([&] { return !frame.Scan().ReadingFacts(); });
    r.BytesPerFile = (HeapBytesInUse() - before) / static_cast<double>(std::max<std::size_t>(r.Files, 1));
    return r;
}

std::uintmax_t SizeOr0(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: index_bench DIR [--runs N]\n");
        return 2;
    }
    const std::string root = std::filesystem::absolute(argv[1]).lexically_normal().string();
    int runs = 3;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder settingsHome("index_bench_config_");
    setenv("XDG_CONFIG_HOME", settingsHome.Path().c_str(), 1);
    bench::TempFolder data("index_bench_data_");
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    bench::IndexedServices indexed("index_bench", data.Path());
    LibraryIndex& index = *indexed.Index;
    const UiServices& services = indexed.Services;

    const std::string findCommand = "find " + bench::ShellQuote(root) + " -printf '%p %C@ %T@\\n' > /dev/null";
    if (std::system(findCommand.c_str()) != 0) {
        std::fprintf(stderr, "index_bench: find failed on %s\n", root.c_str());
        return 1;
    }

    // The first scan fills the index.
    double firstScan = 0;
    {
        CWavoriaDoc doc;
        doc.OnNewDocument();
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        QElapsedTimer clock;
        clock.start();
        frame.StartScan(root);
        bench::WaitFor([&] { return frame.ScanRunning() == 0 && frame.isEnabled(); });
        std::fprintf(stderr, "index_bench: scanned, %zu files\n", FileCount(frame));
        bench::WaitFor([&] { return VisiblePicturesDone(frame.GetAudioList()); });
        firstScan = clock.nsecsElapsed() / 1e9;
        frame.Scan().WaitUntilRemembered();
        std::fprintf(stderr, "index_bench: remembered\n");
        // Let the fact reader and the analyser finish their passes too, as a
        // long first session would.
        bench::WaitFor([&] { return !frame.Scan().ReadingFacts() && !frame.Scan().Analyser().Busy(); });
        std::fprintf(stderr, "index_bench: facts read, sounds analysed\n");
    }
    index.Flush();

    std::vector<double> starts, records, buildGaps, checks, finds, gaps, bytes;
    Reopened last;
    for (int r = 0; r < runs; ++r) {
        last = Reopen(services, root);
        starts.push_back(last.StartSeconds);
        records.push_back(last.RecordsSeconds);
        buildGaps.push_back(last.LongestBuildGapMs);
        checks.push_back(last.CheckSeconds);
        gaps.push_back(last.LongestCheckGapMs);
        bytes.push_back(last.BytesPerFile);
        finds.push_back(bench::TimeSeconds([&] { (void)std::system(findCommand.c_str()); }));
    }
    indexed.Pictures.Shutdown();
    index.Flush();
    const std::string file = index.FilePath();
    const double indexBytes = static_cast<double>(SizeOr0(file) + SizeOr0(file + "-wal"));
    const double files = static_cast<double>(std::max<std::size_t>(last.Files, 1));

    const double findBest = bench::Best(finds);
    std::printf("library index: %zu folders, %zu audio files; first scan %.3f s; %d reopenings\n", last.Folders,
                last.Files, firstScan, runs);
    std::printf("  start from the index  best %.3f s  median %.3f s   goal <= %.1f s   (find -printf best %.3f s)\n",
                bench::Best(starts), bench::Median(starts), StartGoalSeconds, findBest);
    std::printf(
        "  every folder's records made  best %.3f s  median %.3f s   longest event-loop gap meanwhile "
        "worst %.1f ms   goal <= 50 ms\n",
        bench::Best(records), bench::Median(records), *std::max_element(buildGaps.begin(), buildGaps.end()));
    std::printf("  check walk, from the reopening  best %.3f s  median %.3f s   ratio to find (best) %.2fx   goal <= 1.2x\n",
                bench::Best(checks), bench::Median(checks), findBest > 0 ? bench::Best(checks) / findBest : 0.0);
    std::printf("  longest event-loop gap during the check  worst %.1f ms  median %.1f ms   goal <= 50 ms\n",
                *std::max_element(gaps.begin(), gaps.end()), bench::Median(gaps));
    std::printf("  memory per file after a reopening  median %.0f bytes   goal <= 450\n", bench::Median(bytes));
    std::printf("  index on disk  %.1f MB, %.0f bytes per file   goal <= 2048\n", indexBytes / 1e6,
                indexBytes / files);
    return 0;
}
