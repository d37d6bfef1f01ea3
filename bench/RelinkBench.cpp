// Files that move, with the real main window (offscreen) and a library
// index: a library of 300,000 files (empty WAVs, 50 a folder, and 10,000
// short real sounds, each its own noise, with a comment each) is scanned and
// analysed once; then the folder of the 10,000 is renamed, and a new window
// reopens the library from the index, as a start does. Timed from the
// reopening until every moved file has its comment back (the check walk
// finds them new, the analyser hashes them and finds where they came from);
// meanwhile the event loop's longest gap. Against libsndfile alone opening
// and decoding the same 10,000 files on one thread.
//
//   relink_bench [--files N] [--moved M]

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/IndexedServices.h"

using namespace wavoria;

namespace {

constexpr double GoalSeconds = 2.0;

// A 20 ms mono sound of its own noise.
bool WriteSound(const std::string& path, unsigned seed)
{
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // 441 samples at 22050 Hz are the 20 ms.
    std::vector<short> samples(441);
    for (short& s : samples) {
        // A linear congruential step: unsigned arithmetic wraps by definition, and the seed alone
        // fixes the whole sound, so every run writes the same samples for the same seed.
        seed = seed * 1664525u + 1013904223u;
        // The upper 16 bits are used, as the low bits of such a generator repeat soon. 0..65535
        // becomes -32768..32767 and, after the division, -8192..8191, a quarter of full scale.
        s = static_cast<short>(static_cast<int>(seed >> 16) - 32768) / 4;
    }
    const bool ok = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                    static_cast<sf_count_t>(samples.size());
    sf_close(file);
    return ok;
}

}  // namespace

int main(int argc, char* argv[])
{
    int files = 300000, moved = 10000;
    for (int i = 1; i + 1 < argc; ++i) {
        // The loop stops one short of argc, so an option given last without a value is ignored.
        // Text that is no number reads as 0 and becomes 1.
        if (std::strcmp(argv[i], "--files") == 0) files = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--moved") == 0) moved = std::max(1, std::atoi(argv[i + 1]));
    }
    // Set before QApplication is constructed, which picks its platform then. The 0 keeps a
    // platform already set in the environment, while the settings folder below is replaced in any
    // case.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::TempFolder settingsHome("relink_bench_config_");
    setenv("XDG_CONFIG_HOME", settingsHome.Path().c_str(), 1);
    bench::TempFolder data("relink_bench_data_");
    bench::TempFolder tree("relink_bench_tree_");
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    namespace fs = std::filesystem;
    const std::string root = tree.Path();
    // By default 290,000 empty files in 5,800 folders, pack0 to pack57. made runs on across
    // folders, so the last folder may hold fewer than 50.
    for (int made = 0, folder = 0; made < files - moved; ++folder) {
        const std::string dir = root + "/pack" + std::to_string(folder / 100) + "/d" + std::to_string(folder);
        fs::create_directories(dir);
        for (int i = 0; i < 50 && made < files - moved; ++i, ++made) {
            const int fd = ::open((dir + "/s" + std::to_string(i) + ".wav").c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    const std::string moving = root + "/moving", arrived = root + "/moved";
    std::vector<std::string> oldPaths, newPaths;
    for (int i = 0; i < moved; ++i) {
        // A hundred sounds a folder: number 250 is moving/d2/hit250.wav.
        const std::string dir = moving + "/d" + std::to_string(i / 100);
        fs::create_directories(dir);
        const std::string name = "/hit" + std::to_string(i) + ".wav";
        if (!WriteSound(dir + name, static_cast<unsigned>(i) + 1)) {
            std::fprintf(stderr, "relink_bench: cannot write %s\n", (dir + name).c_str());
            return 1;
        }
        oldPaths.push_back(dir + name);
        // The path the same file will have after the rename: only the top folder differs, so both
        // lists match index by index.
        newPaths.push_back(arrived + "/d" + std::to_string(i / 100) + name);
    }
    std::fprintf(stderr, "relink_bench: %d files made\n", files);

    // Outlives both windows below: what the first one learns reaches the second through this
    // index.
    bench::IndexedServices indexed("relink_bench", data.Path());
    LibraryIndex& index = *indexed.Index;
    const UiServices& services = indexed.Services;

    {
        // The block ends the first window before the folder is renamed, so the second starts with
        // no records in memory.
        CWavoriaDoc doc;
        doc.OnNewDocument();
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        frame.StartScan(root);
        bench::WaitFor([&] { return frame.ScanRunning() == 0 && frame.isEnabled(); });
        frame.Scan().WaitUntilRemembered();
        // The analysis has to be complete before the rename, since a moved file is recognised by
        // what was learnt of it at its old path.
        bench::WaitFor([&] { return !frame.Scan().ReadingFacts() && !frame.Scan().Analyser().Busy(); });
        std::vector<std::pair<std::string, FileRemark>> remarks;
        for (const std::string& path : oldPaths) remarks.emplace_back(path, FileRemark{"hit", -1});
        index.SetRemarks(remarks);
        std::fprintf(stderr, "relink_bench: scanned and analysed\n");
    }
    // One rename of the parent folder moves all the sounds without touching their contents. This
    // overload throws on failure.
    fs::rename(moving, arrived);

    double seconds = 0, longestGapMs = 0;
    std::size_t found = 0;
    {
        CWavoriaDoc doc;
        doc.OnNewDocument();
        bench::EventLoopGapMeter gaps("RELINK_BENCH_GAPS");
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        // Started once the window is shown, so building it is not part of the figure.
        QElapsedTimer clock;
        clock.start();
        gaps.Start();
        if (!frame.ReopenFolder(root)) {
            std::fprintf(stderr, "relink_bench: the index does not know %s\n", root.c_str());
            return 1;
        }
        const auto all = [&] { return frame.Scan().MovedFiles().size() >= static_cast<std::size_t>(moved); };
        QTimer progress;
        const bool trace = std::getenv("RELINK_BENCH_GAPS") != nullptr;
        QObject::connect(&progress, &QTimer::timeout, [&] {
            if (trace)
                std::fprintf(stderr, "%.2f s: checking %d, analysing %zu of %zu, %zu moved\n", clock.nsecsElapsed() / 1e9,
                             frame.Scan().Checking() ? 1 : 0, frame.Scan().Analyser().DoneCount(),
                             frame.Scan().Analyser().TotalCount(), frame.Scan().MovedFiles().size());
        });
        // The timer also runs without the trace, when it prints nothing; its timeouts still wake a
        // waiting event loop.
        progress.start(trace ? 50 : 250);
        // The second condition ends the wait when no work is left though some files were not
        // matched; the count below then falls short instead of the bench hanging.
        bench::WaitFor([&] { return all() || (!frame.Scan().Checking() && !frame.Scan().Analyser().Busy()); });
        seconds = clock.nsecsElapsed() / 1e9;
        gaps.Stop();
        longestGapMs = gaps.LongestMs();
        // Counted from the records themselves, not from MovedFiles: a file counts only if its new
        // path has a record carrying the comment set earlier.
        for (const std::string& path : newPaths)
            if (const CAudioDataRecord* r = FindRecordByPath(frame.Folders(), path); r && r->Comment == "hit") ++found;
    }
    indexed.Pictures.Shutdown();
    const double floor = bench::TimeSeconds([&] {
        // Holds 4096 frames only because the sounds are mono; sf_readf_float counts frames, so
        // more channels would need a larger buffer.
        std::vector<float> buffer(4096);
        for (const std::string& path : newPaths) {
            SF_INFO info{};
            if (SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info)) {
                // A short read ends the loop: a sound of 441 frames is done after the first call.
                while (sf_readf_float(f, buffer.data(), 4096) == 4096) {
                }
                sf_close(f);
            }
        }
    });
    std::printf("relinking: %d moved files in a library of %d, reopened from the index\n", moved, files);
    std::printf("  every moved file's comment back  %.2f s (%zu of %d)   goal <= %.1f s   "
                "(libsndfile alone, open and decode on one thread: %.2f s)\n",
                seconds, found, moved, GoalSeconds, floor);
    std::printf("  longest event-loop gap meanwhile  %.1f ms   goal <= 50 ms\n", longestGapMs);
    // Missed goals or missing comments show only in the printed figures, not in the exit code.
    return 0;
}
