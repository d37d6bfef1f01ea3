// The collection window with the real main window (offscreen) and its
// picture workers: a collection of 10,000 short WAVs (0.05 to 0.5 s, fresh
// records each run, so no picture exists yet).
//
//  open    from the collections list's ShowCollection(row) until the window's
//          rows are first painted. Goal <= 100 ms.
//  scroll  the rows paged down, a page as soon as every row in view has its
//          picture or a job drawing it, until the last row was in view and
//          every picture is done, while a 1 ms timer records how late the GUI
//          event loop serves it. Goal: longest gap <= 50 ms.
//
//   collection_window_bench [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/RecordReleaser.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/EventLoopGapMeter.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "core/AudioFile.h"
#include "core/PathHelpers.h"

using namespace wavoria;

namespace {

constexpr int Members = 10000;
constexpr double OpenGoalMs = 100;
constexpr double GapGoalMs = 50;

// Members short WAVs in dir: mono or stereo, 44.1 or 48 kHz, 0.05 to 0.5 s,
// a decaying tone over noise from one of 16 banks.
std::vector<std::string> MakeFiles(const std::string& dir)
{
    std::mt19937 rng(10000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<AudioData> banks(16);
    for (std::size_t b = 0; b < banks.size(); ++b) {
        AudioData& d = banks[b];
        d.Info.SampleRate = b % 2 ? 48000 : 44100;
        d.Info.Channels = b % 4 < 2 ? 1 : 2;
        const auto frames = static_cast<std::int32_t>(d.Info.SampleRate * (0.05 + 0.45 * unit(rng)));
        d.Info.LengthMs = static_cast<std::int32_t>(1000LL * frames / d.Info.SampleRate);
        d.SampleCount = frames * d.Info.Channels;
        d.Samples.resize(static_cast<std::size_t>(d.SampleCount));
        const double freq = 60 + 900 * unit(rng), decay = 2 + 20 * unit(rng);
        for (std::int32_t k = 0; k < d.SampleCount; ++k) {
            const double t = static_cast<double>(k / d.Info.Channels) / d.Info.SampleRate;
            d.Samples[static_cast<std::size_t>(k)] =
                0.7 * std::exp(-t * decay) * std::sin(2 * std::numbers::pi * freq * t) + 0.1 * (2 * unit(rng) - 1);
        }
    }
    std::vector<std::string> paths;
    char name[64];
    for (int i = 0; i < Members; ++i) {
        std::snprintf(name, sizeof name, "/Perc %05d.wav", i);
        paths.push_back(dir + name);
        const AudioData& d = banks[static_cast<std::size_t>(i) % banks.size()];
        if (!WriteWave(paths.back(), d.Info, d)) return {};
    }
    return paths;
}

// Notes the first paint of a collection window's rows after Arm().
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(const QElapsedTimer& clock) : clock_(clock) {}
    void Arm() { FirstPaintNs = -1; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || FirstPaintNs >= 0) return QObject::eventFilter(watched, event);
        // The rows' viewport, not the scroll bars beside it.
        if (auto* view = qobject_cast<CWavoriaView*>(watched->parent()); view && view->viewport() == watched)
            FirstPaintNs = clock_.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
    qint64 FirstPaintNs = -1;

private:
    const QElapsedTimer& clock_;
};

bool AllPicturesDone(const WavePictures& pictures, const tag_Folder& collection)
{
    if (pictures.RegisteredCount() != 0) return false;
    return std::all_of(collection.Records.begin(), collection.Records.end(),
                       [](const RecordPtr& r) { return HasFinishedWavePicture(*r); });
}

// True when the last row is not yet in view and every row in view has its
// picture or a job drawing it.
bool ReadyToPage(const CWavoriaView& view, const tag_Folder& collection)
{
    const int first = view.RowAt(QPoint(1, 0)), last = view.RowAt(QPoint(1, view.viewport()->height() - 1));
    if (first < 0 || last < 0 || last >= Members - 1) return false;
    for (int row = first; row <= last; ++row)
        if (collection.Records[static_cast<std::size_t>(row)]->PictureState.load() == WavePictureState::None)
            return false;
    return true;
}

struct WindowRun {
    double OpenMs = 0;
    double ScrollSeconds = 0;
    double LongestGapMs = 0;
    int Pages = 0;
    int RowsInView = 0;
    QSize WindowSize;
    bool TimedOut = false;
    bool Complete = false;
};

WindowRun TimeWindow(CMainFrame& frame, CWavoriaDoc& doc, WavePictures& pictures, const std::vector<std::string>& paths,
                     int round)
{
    CWndCollections* list = frame.GetCollectionsList();
    list->ShowCollection(-1);
    doc.RemoveAllCollections();
    list->FillCollections();
    tag_Folder* collection = doc.AddCollection("Percussion " + std::to_string(round));
    for (const std::string& p : paths) CreateRecord(p, CSonderRoutinen::GetFileName(p), *collection);
    const int row = list->RowCount() - 1;  // the list appended it
    QCoreApplication::processEvents();

    WindowRun run;
    QElapsedTimer clock;
    FirstPaintWatch watch(clock);
    qApp->installEventFilter(&watch);
    clock.start();
    list->ShowCollection(row);
    while (watch.FirstPaintNs < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.OpenMs = watch.FirstPaintNs / 1e6;
    qApp->removeEventFilter(&watch);

    CDlgCollection& window = list->CollectionWindow();
    CWavoriaView* view = window.List();
    run.WindowSize = window.Window()->size();
    run.RowsInView = view->viewport()->height() / std::max(1, frame.CurrentOptions().ItemHeight);

    bench::EventLoopGapMeter gaps("COLLECTION_WINDOW_BENCH_GAPS");
    constexpr qint64 TimeoutNs = 300'000'000'000LL;
    clock.restart();
    gaps.Start();
    while (!AllPicturesDone(pictures, *collection) ||
           view->RowAt(QPoint(1, view->viewport()->height() - 1)) < Members - 1) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ReadyToPage(*view, *collection)) {
            view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            ++run.Pages;
        }
        if (clock.nsecsElapsed() > TimeoutNs) {
            run.TimedOut = true;
            break;
        }
    }
    run.ScrollSeconds = clock.nsecsElapsed() / 1e9;
    gaps.Stop();
    run.LongestGapMs = gaps.LongestMs();
    run.Complete = view->RowCount() == Members;
    return run;
}

}  // namespace

int main(int argc, char* argv[])
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window's settings (its stored place too) go to a folder of their own.
    bench::TempFolder config("wavoria-winsettings-");
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    MergeFreedBlocksAtOnce();  // as the program does
    QApplication app(argc, argv);

    bench::TempFolder temp("wavoria-windowbench-");
    const std::vector<std::string> paths = MakeFiles(temp.Path());
    if (paths.size() != Members) {
        std::fprintf(stderr, "collection_window_bench: cannot write the WAVs below %s\n", temp.Path().c_str());
        return 1;
    }

    bench::SilentBoxes boxes("collection_window_bench");
    WavePictures pictures;
    CWavoriaDoc doc;
    doc.OnNewDocument();
    UiServices services;
    services.Boxes = &boxes;
    services.Pictures = &pictures;
    int failed = 0;
    {
        CMainFrame frame(doc, services);
        frame.resize(1200, 800);
        frame.show();
        QCoreApplication::processEvents();

        TimeWindow(frame, doc, pictures, paths, 0);  // warm the cache and the program
        std::vector<double> opens, scrolls, gaps, pages;
        WindowRun last;
        for (int r = 1; r <= runs; ++r) {
            last = TimeWindow(frame, doc, pictures, paths, r);
            if (last.TimedOut || !last.Complete) failed = 1;
            opens.push_back(last.OpenMs);
            scrolls.push_back(last.ScrollSeconds);
            gaps.push_back(last.LongestGapMs);
            pages.push_back(last.Pages);
        }
        frame.GetCollectionsList()->ShowCollection(-1);
        doc.SetModifiedFlag(false);

        std::printf(
            "collection window: %d members (WAV 0.05 to 0.5 s), window %d x %d, %d rows in view, "
            "paged down %.0f times (median)\n",
            Members, last.WindowSize.width(), last.WindowSize.height(), last.RowsInView, bench::Median(pages));
        if (failed) std::printf("  warning: a run gave up or did not show every member\n");
        std::printf("  open until the rows are painted  best %.1f ms  median %.1f ms   goal <= %.0f ms\n",
                    bench::Best(opens), bench::Median(opens), OpenGoalMs);
        std::printf("  scroll to the end, every picture done  best %.2f s  median %.2f s\n", bench::Best(scrolls),
                    bench::Median(scrolls));
        std::printf("  longest event-loop gap while scrolling  worst %.1f ms  median %.1f ms   goal <= %.0f ms\n",
                    *std::max_element(gaps.begin(), gaps.end()), bench::Median(gaps), GapGoalMs);
    }
    return failed;
}
