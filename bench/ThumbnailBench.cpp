// Waveform thumbnails with the real audio list (offscreen): a folder of 300
// files of mixed formats and lengths, timed from showing the list until
// every record holds its finished picture and no picture job is left, while
// the list is paged down as fast as it takes the work; as in the program,
// each picture drawn is packed and kept in a library index. Against it, in the
// same run, the floor: the same files read on both cores with libsndfile
// alone (open, the first 5 s, the minimum and maximum of 200 columns,
// close). In runs of their own a 1 ms timer records how late the GUI event
// loop serves it.
//
// Then the same folder seen before: the pictures come from a library index
// that one pass filled, and the list is timed as above against the same
// floor (the goal is ten times its files per second).
//
//   thumbnail_bench [--runs N] [--seen-only]

#include <pthread.h>
#include <sndfile.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "core/AudioRecords.h"
#include "core/Cores.h"
#include "index/LibraryIndex.h"

using namespace wavoria;

namespace {

constexpr int FileCount = 300;
constexpr int RowHeight = 40;
constexpr int PreviewMs = 5000;  // Options().AudioMs, what a list without a host reads
constexpr int Columns = 200;     // the width of a picture

struct FileKind {
    int Format;
    const char* Extension;
};

// Writes FileCount files into dir: WAV 16/24-bit, AIFF and AU, mono or
// stereo, 44.1 or 48 kHz, lengths log-uniform from 0.2 to 30 s. The sound is
// a few decaying tones over noise, so no two columns look alike.
std::vector<std::string> MakeFiles(const std::string& dir, double& totalSeconds, std::uintmax_t& totalBytes)
{
    const FileKind kinds[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav"},
                              {SF_FORMAT_WAV | SF_FORMAT_PCM_24, "wav"},
                              {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aif"},
                              {SF_FORMAT_AU | SF_FORMAT_PCM_16, "au"}};
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> kindPick(0, 3), bit(0, 1);
    std::uniform_real_distribution<double> logLength(std::log(0.2), std::log(30.0)), unit(0.0, 1.0);

    std::vector<std::string> paths;
    std::vector<float> block;
    totalSeconds = 0;
    totalBytes = 0;
    for (int i = 0; i < FileCount; ++i) {
        const FileKind& kind = kinds[kindPick(rng)];
        SF_INFO info{};
        info.samplerate = bit(rng) ? 48000 : 44100;
        info.channels = bit(rng) ? 2 : 1;
        info.format = kind.Format;
        const double seconds = std::exp(logLength(rng));
        const auto frames = static_cast<sf_count_t>(seconds * info.samplerate);

        char name[64];
        std::snprintf(name, sizeof name, "sample%03d.%s", i, kind.Extension);
        const std::string path = dir + "/" + name;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));

        const double freq = 60.0 + 900.0 * unit(rng), decay = 0.2 + 3.0 * unit(rng);
        const double noise = 0.05 + 0.2 * unit(rng);
        constexpr sf_count_t Block = 4096;
        block.resize(static_cast<std::size_t>(Block * info.channels));
        for (sf_count_t start = 0; start < frames; start += Block) {
            const sf_count_t n = std::min(Block, frames - start);
            for (sf_count_t k = 0; k < n; ++k) {
                const double t = static_cast<double>(start + k) / info.samplerate;
                const double env = std::exp(-std::fmod(t, 2.0) * decay);
                const double tone = 0.7 * env * std::sin(2 * std::numbers::pi * freq * t);
                for (int c = 0; c < info.channels; ++c)
                    block[static_cast<std::size_t>(k * info.channels + c)] =
                        static_cast<float>(tone * (c ? 0.8 : 1.0) + noise * (2 * unit(rng) - 1));
            }
            sf_writef_float(f, block.data(), n);
        }
        sf_close(f);
        paths.push_back(path);
        totalSeconds += seconds;
        totalBytes += std::filesystem::file_size(path);
    }
    return paths;
}

// The floor for one file: open, the first PreviewMs of it, the minimum and
// maximum of each of Columns columns over all channels, close. The result
// goes into sink so none of it is optimised away.
void FloorFile(const std::string& path, std::vector<double>& buffer, double& sink)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return;
    const sf_count_t frames =
        std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(info.samplerate) * PreviewMs / 1000);
    buffer.resize(static_cast<std::size_t>(frames * info.channels));
    const sf_count_t got = frames > 0 ? sf_readf_double(f, buffer.data(), frames) : 0;
    sf_close(f);
    if (got <= 0) return;
    for (int col = 0; col < Columns; ++col) {
        const sf_count_t from = got * col / Columns, to = std::max(from + 1, got * (col + 1) / Columns);
        double lo = 1, hi = -1;
        for (sf_count_t i = from * info.channels; i < std::min(to, got) * info.channels; ++i) {
            const double v = buffer[static_cast<std::size_t>(i)];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        sink += hi - lo;
    }
}

// Milliseconds of CPU the calling thread has used.
double OwnCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds of CPU used by this process's threads of the given name
// (their time on a CPU, from /proc/self/task/<id>/schedstat).
double NamedThreadsCpuMs(const std::string& name)
{
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName != name) continue;
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns) total += static_cast<double>(ns) / 1e6;
    }
    return total;
}

// Seconds for the floor over every file, on two threads taking the files in
// turn, and (cpuMs) the CPU time both threads used. Each thread keeps its
// buffer from run to run, as the list's workers do, so no run pays for
// fresh memory.
double TimeFloor(const std::vector<std::string>& paths, double* cpuMs = nullptr)
{
    static std::vector<double> buffers[2];
    std::atomic<std::size_t> next{0};
    std::atomic<long long> sinkBits{0};
    double threadMs[2] = {0, 0};
    const double seconds = bench::TimeSeconds([&] {
        auto work = [&](int k) {
            pthread_setname_np(pthread_self(), "floor");  // told apart from the list's workers in a profile
            double sink = 0;
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) FloorFile(paths[i], buffers[k], sink);
            sinkBits += static_cast<long long>(sink);
            threadMs[k] = OwnCpuMs();
        };
        std::thread a(work, 0), b(work, 1);
        a.join();
        b.join();
    });
    if (cpuMs) *cpuMs = threadMs[0] + threadMs[1];
    return seconds;
}

// Notes when the list's viewport is first painted.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(const QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && FirstPaintNs < 0) FirstPaintNs = clock_.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
    qint64 FirstPaintNs = -1;

private:
    const QElapsedTimer& clock_;
};

struct ListRun {
    double Seconds = 0;       // from show() until every picture is done
    double FirstPaintMs = 0;  // from show() until the rows are first painted
    double LongestGapMs = 0;  // when measured: over the whole run, the first paint included
    int Pages = 0;
    bool TimedOut = false;
    int Unreadable = 0;
    // CPU time over the run: the picture workers, the GUI thread, Qt's pool
    double WorkersCpuMs = 0, GuiCpuMs = 0, PoolCpuMs = 0;
};

bool AllPicturesDone(const WavePictures& pictures, const tag_Folder& folder)
{
    if (pictures.RegisteredCount() != 0) return false;
    return std::all_of(folder.Records.begin(), folder.Records.end(),
                       [](const RecordPtr& r) { return HasFinishedWavePicture(*r); });
}

// True when the last row is not yet in view and every row in view has its
// picture or a job drawing it.
bool ReadyToPage(const CWavoriaView& view, const tag_Folder& folder)
{
    const int first = view.rowAt(0), last = view.rowAt(view.viewport()->height() - 1);
    if (first < 0 || last < 0 || last >= FileCount - 1) return false;
    for (int row = first; row <= last; ++row)
        if (folder.Records[static_cast<std::size_t>(row)]->PictureState.load() == WavePictureState::None) return false;
    return true;
}

// One list with fresh records (so no picture exists yet), shown in a window
// of the given height. Like a user paging through the folder as fast as the
// list takes the work, the list is scrolled a page down as soon as every
// row in view has its picture or its job, until every file has been in view
// and every picture is done. With measureGaps a 1 ms timer runs meanwhile;
// it costs the GUI thread enough to be left out of the timed runs.
ListRun TimeList(WavePictures& pictures, const std::vector<std::string>& paths, const std::string& dir,
                 int windowHeight, bool measureGaps)
{
    tag_Folder folder("bench", dir);
    for (const std::string& p : paths) CreateRecord(p, p.substr(p.rfind('/') + 1), folder);

    ListRun run;
    QElapsedTimer clock;
    FirstPaintWatch watch(clock);
    CWavoriaView view(&pictures);
    view.SetRowHeight(RowHeight);
    view.ShowFolder(folder);
    view.resize(900, windowHeight);
    view.viewport()->installEventFilter(&watch);

    wavoria::bench::EventLoopGapMeter gaps("THUMBNAIL_BENCH_GAPS");
    const double workers0 = NamedThreadsCpuMs("wave-picture"), pool0 = NamedThreadsCpuMs("Thread (pooled)");
    const double gui0 = OwnCpuMs();
    clock.start();
    if (measureGaps) gaps.Start();
    view.show();
    constexpr qint64 TimeoutNs = 300'000'000'000LL;
    while (watch.FirstPaintNs < 0 || !AllPicturesDone(pictures, folder)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (watch.FirstPaintNs >= 0 && ReadyToPage(view, folder)) {
            view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            ++run.Pages;
        }
        if (clock.nsecsElapsed() > TimeoutNs) {
            run.TimedOut = true;
            break;
        }
    }
    run.Seconds = clock.nsecsElapsed() / 1e9;
    run.GuiCpuMs = OwnCpuMs() - gui0;
    run.WorkersCpuMs = NamedThreadsCpuMs("wave-picture") - workers0;
    run.PoolCpuMs = NamedThreadsCpuMs("Thread (pooled)") - pool0;
    run.FirstPaintMs = watch.FirstPaintNs / 1e6;
    gaps.Stop();
    run.LongestGapMs = gaps.LongestMs();
    for (const RecordPtr& r : folder.Records)
        if (r->HasFlag(AudioUnreadable)) ++run.Unreadable;
    return run;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    bool seenOnly = false;  // only the folder seen before, e.g. to profile it
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--seen-only") == 0) seenOnly = true;
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    WavePictures pictures;  // one for every run, as the program has one

    bench::TempFolder temp("wavoria-thumbs-");
    double totalSeconds = 0;
    std::uintmax_t totalBytes = 0;
    std::vector<std::string> paths;
    try {
        paths = MakeFiles(temp.Path(), totalSeconds, totalBytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thumbnail_bench: %s\n", e.what());
        return 1;
    }
    // The 300 MB just written would otherwise be written back to disk in
    // the middle of the timed runs.
    sync();

    // Windows of a common screen's height (24 rows in view) and of a 4K
    // screen's (52 rows). A window taller than any screen, with all 300 rows
    // in view, mostly measures the kernel handing out its 43 MB backing
    // store page by page on the first paint.
    struct Scenario {
        const char* Name;
        int WindowHeight;
        std::vector<ListRun> Runs;
        std::vector<double> Floors;
        std::vector<double> FloorCpuMs;
        std::vector<double> Gaps;
    };
    std::vector<Scenario> scenarios = {{"window 900 x 1000", 1000, {}, {}, {}, {}},
                                       {"window 900 x 2160", 2160, {}, {}, {}, {}}};

    // A folder never seen is drawn as the program draws it: each picture
    // is also packed and kept in a library index, a new empty one for each
    // run. Every index stays open until the workers are shut down.
    std::vector<std::unique_ptr<bench::TempFolder>> freshFolders;
    std::vector<std::unique_ptr<LibraryIndex>> freshIndexes;
    auto neverSeen = [&](int windowHeight, bool measureGaps) {
        freshFolders.push_back(std::make_unique<bench::TempFolder>("wavoria-thumbs-fresh-"));
        auto fresh = LibraryIndex::Open(freshFolders.back()->Path());
        if (!fresh.Index) throw std::runtime_error("no index: " + fresh.Message);
        pictures.SetStore(fresh.Index.get());
        freshIndexes.push_back(std::move(fresh.Index));
        ListRun run = TimeList(pictures, paths, temp.Path(), windowHeight, measureGaps);
        pictures.SetStore(nullptr);
        return run;
    };

    // Warm the cache and both programs once before anything is timed.
    TimeFloor(paths);
    try {
        for (const Scenario& sc : scenarios) neverSeen(sc.WindowHeight, true);
        for (int r = 0; r < runs && !seenOnly; ++r)
            for (Scenario& sc : scenarios) {
                sc.Runs.push_back(neverSeen(sc.WindowHeight, false));
                double floorCpuMs = 0;
                sc.Floors.push_back(TimeFloor(paths, &floorCpuMs));
                sc.FloorCpuMs.push_back(floorCpuMs);
                sc.Gaps.push_back(neverSeen(sc.WindowHeight, true).LongestGapMs);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thumbnail_bench: %s\n", e.what());
        return 1;
    }

    auto rate = [](double seconds) { return seconds > 0 ? FileCount / seconds : 0.0; };
    std::printf("thumbnails: %d files, %.0f s of audio, %.0f MB; first %d ms of each, row height %d, %d runs\n",
                FileCount, totalSeconds, static_cast<double>(totalBytes) / 1e6, PreviewMs, RowHeight, runs);
    // The list draws on a thread per core, the floor on two: on more than two
    // cores the ratio says more of the cores than of the code (run the
    // benchmark under taskset -c 0,1 to compare on two).
    std::printf("%u cores usable: the list draws on %u threads, the floor on 2\n", UsableCores(),
                WavePictures::ThreadCount());
    for (const Scenario& sc : scenarios) {
        if (sc.Runs.empty()) continue;
        std::vector<double> lists, firstPaints, pages, workersCpu, guiCpu, poolCpu;
        bool timedOut = false;
        int unreadable = 0;
        for (const ListRun& run : sc.Runs) {
            lists.push_back(run.Seconds);
            firstPaints.push_back(run.FirstPaintMs);
            pages.push_back(run.Pages);
            workersCpu.push_back(run.WorkersCpuMs);
            guiCpu.push_back(run.GuiCpuMs);
            poolCpu.push_back(run.PoolCpuMs);
            timedOut = timedOut || run.TimedOut;
            unreadable = std::max(unreadable, run.Unreadable);
        }
        const double listBest = bench::Best(lists), floorBest = bench::Best(sc.Floors);
        const double listMedian = bench::Median(lists), floorMedian = bench::Median(sc.Floors);
        std::printf("%s, paged down %.0f times, first paint %.1f ms after show() (medians)\n", sc.Name,
                    bench::Median(pages), bench::Median(firstPaints));
        if (timedOut) std::printf("  warning: a run gave up before every picture was done\n");
        if (unreadable) std::printf("  warning: %d files were unreadable\n", unreadable);
        std::printf("  list   best %.3f s (%.0f files/s)  median %.3f s (%.0f files/s), from show()\n", listBest,
                    rate(listBest), listMedian, rate(listMedian));
        std::printf("  floor  best %.3f s (%.0f files/s)  median %.3f s (%.0f files/s)\n", floorBest, rate(floorBest),
                    floorMedian, rate(floorMedian));
        std::printf("  ratio list/floor files per second (best) %.0f%%  (median) %.0f%%   goal >= 85%%\n",
                    listBest > 0 ? 100.0 * floorBest / listBest : 0.0,
                    listMedian > 0 ? 100.0 * floorMedian / listMedian : 0.0);
        std::printf(
            "  CPU per run (medians): picture workers %.0f ms, GUI thread %.0f ms, Qt's pool %.0f ms;"
            " the floor's two threads %.0f ms\n",
            bench::Median(workersCpu), bench::Median(guiCpu), bench::Median(poolCpu), bench::Median(sc.FloorCpuMs));
        std::printf("  longest event-loop gap (runs of their own)  worst %.1f ms  median %.1f ms   goal <= 50 ms\n",
                    *std::max_element(sc.Gaps.begin(), sc.Gaps.end()), bench::Median(sc.Gaps));
    }

    // Seen before: one pass keeps every picture in an index, later passes
    // take them from it.
    bench::TempFolder data("wavoria-thumbs-index-");
    auto opened = LibraryIndex::Open(data.Path());
    if (!opened.Index) {
        std::fprintf(stderr, "thumbnail_bench: no index: %s\n", opened.Message.c_str());
        return 1;
    }
    pictures.SetStore(opened.Index.get());
    TimeList(pictures, paths, temp.Path(), 1000, false);
    opened.Index->Flush();
    std::vector<double> seen, floors, seenPages, seenFirstPaints;
    for (int r = 0; r < runs; ++r) {
        const ListRun run = TimeList(pictures, paths, temp.Path(), 1000, false);
        seen.push_back(run.Seconds);
        seenPages.push_back(run.Pages);
        seenFirstPaints.push_back(run.FirstPaintMs);
        floors.push_back(TimeFloor(paths));
    }
    pictures.Shutdown();  // no worker uses a store after this
    const std::string file = opened.Index->FilePath();
    auto sizeOf = [](const std::string& path) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        return ec ? 0.0 : static_cast<double>(size);
    };
    const double indexBytes = sizeOf(file) + sizeOf(file + "-wal");
    const double seenBest = bench::Best(seen), floorBest = bench::Best(floors);
    std::printf(
        "seen before (pictures from the library index), window 900 x 1000, paged down %.0f times, "
        "first paint %.1f ms after show() (medians)\n",
        bench::Median(seenPages), bench::Median(seenFirstPaints));
    std::printf("  list   best %.3f s (%.0f files/s)  median %.3f s   floor best %.3f s (%.0f files/s)\n", seenBest,
                rate(seenBest), bench::Median(seen), floorBest, rate(floorBest));
    std::printf("  ratio list/floor files per second (best) %.1fx   goal >= 10x;  index %.0f bytes per picture\n",
                seenBest > 0 ? floorBest / seenBest : 0.0, indexBytes / FileCount);
    return 0;
}
