// Waveform thumbnails with the real audio list (offscreen): a folder of 300
// files of mixed formats and lengths, every row visible at once, timed from
// the list's first paint until every record holds its finished picture and
// no picture job is left. Against it, in the same run, the floor: the same
// files read on both cores with libsndfile alone (open, the first 5 s, the
// minimum and maximum of 200 columns, close). Meanwhile a 1 ms timer records
// how late the GUI event loop serves it.
//
//   thumbnail_bench [--runs N]

#include <sndfile.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/WaveWorkers.h"
#include "browse/WavoriaView.h"
#include "core/AudioRecords.h"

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

// Seconds for the floor over every file, on two threads taking the files in turn.
double TimeFloor(const std::vector<std::string>& paths)
{
    std::atomic<std::size_t> next{0};
    std::atomic<long long> sinkBits{0};
    return bench::TimeSeconds([&] {
        auto work = [&] {
            std::vector<double> buffer;
            double sink = 0;
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) FloorFile(paths[i], buffer, sink);
            sinkBits += static_cast<long long>(sink);
        };
        std::thread a(work), b(work);
        a.join();
        b.join();
    });
}

// Counts the paints of the list's viewport and notes the time of the first of the list's viewport.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(const QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (FirstPaintNs < 0) FirstPaintNs = clock_.nsecsElapsed();
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 FirstPaintNs = -1;
    int Paints = 0;

private:
    const QElapsedTimer& clock_;
};

struct ListRun {
    double Seconds = 0;
    double LongestGapMs = 0;
    int Paints = 0;
    bool AllVisible = false;
    bool TimedOut = false;
    int Unreadable = 0;
};

bool AllPicturesDone(const tag_Folder& folder)
{
    if (RegisteredWaveWorkerCount() != 0) return false;
    for (const RecordPtr& r : folder.Records)
        if (!r->WavePicture || IsWavePictureBeingDrawn(*r)) return false;
    return true;
}

// One list with fresh records (so no picture exists yet), shown and left to
// fill every picture.
ListRun TimeList(const std::vector<std::string>& paths, const std::string& dir)
{
    tag_Folder folder("bench", dir);
    for (const std::string& p : paths) CreateRecord(p, p.substr(p.rfind('/') + 1), folder);

    ListRun run;
    QElapsedTimer clock;
    FirstPaintWatch watch(clock);
    CWavoriaView view;
    view.SetRowHeight(RowHeight);
    view.AddRecordRows(folder);
    // Tall enough for every row, with the header and frame.
    view.resize(900, FileCount * RowHeight + view.horizontalHeader()->sizeHint().height() + 40);
    view.viewport()->installEventFilter(&watch);

    // Showing a window tall enough for 300 rows at once is no user's case
    // (its first paint alone allocates tens of megabytes): gaps count from
    // the first paint on, while the pictures come in.
    wavoria::bench::EventLoopGapMeter gaps("THUMBNAIL_BENCH_GAPS", [&watch] { return watch.FirstPaintNs >= 0; });

    clock.start();
    gaps.Start();
    view.show();
    constexpr qint64 TimeoutNs = 300'000'000'000LL;
    while (watch.FirstPaintNs < 0 || !AllPicturesDone(folder)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.nsecsElapsed() > TimeoutNs) {
            run.TimedOut = true;
            break;
        }
    }
    run.Seconds = (clock.nsecsElapsed() - std::max<qint64>(0, watch.FirstPaintNs)) / 1e9;
    gaps.Stop();
    run.LongestGapMs = gaps.LongestMs();
    run.Paints = watch.Paints;

    const int lastRow = view.rowAt(view.viewport()->height() - 1);
    run.AllVisible = view.rowAt(0) == 0 && (lastRow == -1 || lastRow == FileCount - 1);
    for (const RecordPtr& r : folder.Records)
        if (r->HasFlag(AudioUnreadable)) ++run.Unreadable;
    return run;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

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

    // Warm the cache and both programs once before anything is timed.
    TimeFloor(paths);
    TimeList(paths, temp.Path());

    std::vector<double> lists, floors, gaps, paints;
    bool allVisible = true, timedOut = false;
    int unreadable = 0;
    for (int r = 0; r < runs; ++r) {
        const ListRun run = TimeList(paths, temp.Path());
        lists.push_back(run.Seconds);
        gaps.push_back(run.LongestGapMs);
        paints.push_back(run.Paints);
        allVisible = allVisible && run.AllVisible;
        timedOut = timedOut || run.TimedOut;
        unreadable = std::max(unreadable, run.Unreadable);
        floors.push_back(TimeFloor(paths));
    }

    const double listBest = bench::Best(lists), floorBest = bench::Best(floors);
    const double listMedian = bench::Median(lists), floorMedian = bench::Median(floors);
    auto rate = [](double seconds) { return seconds > 0 ? FileCount / seconds : 0.0; };
    std::printf("thumbnails: %d files, %.0f s of audio, %.0f MB; first %d ms of each, row height %d\n", FileCount,
                totalSeconds, static_cast<double>(totalBytes) / 1e6, PreviewMs, RowHeight);
    if (!allVisible) std::printf("  warning: not every row was visible at once\n");
    if (timedOut) std::printf("  warning: a run gave up before every picture was done\n");
    if (unreadable) std::printf("  warning: %d files were unreadable\n", unreadable);
    std::printf("  list   best %.3f s (%.0f files/s)  median %.3f s (%.0f files/s)\n", listBest, rate(listBest),
                listMedian, rate(listMedian));
    std::printf("  floor  best %.3f s (%.0f files/s)  median %.3f s (%.0f files/s)\n", floorBest, rate(floorBest),
                floorMedian, rate(floorMedian));
    std::printf("  the list was painted %.0f times (median) while the pictures came in\n", bench::Median(paints));
    std::printf("  ratio list/floor files per second (best) %.0f%%  (median) %.0f%%   goal >= 70%%\n",
                listBest > 0 ? 100.0 * floorBest / listBest : 0.0,
                listMedian > 0 ? 100.0 * floorMedian / listMedian : 0.0);
    std::printf("  longest event-loop gap  worst %.1f ms  median %.1f ms   goal <= 50 ms\n",
                *std::max_element(gaps.begin(), gaps.end()), bench::Median(gaps));
    return 0;
}
