// The sample view's zoom on a 10-minute stereo 96 kHz 24-bit WAV generated
// in a temporary folder: the real view, 1600 pixels wide, offscreen. Each
// step is ZoomAround (by 2) and a synchronous repaint, from the whole sound
// down to the deepest zoom and back, around points spread over the file;
// median and worst a step. Goal: each step <= 50 ms. Beside each step its
// floor: libsndfile alone seeking to the view and reading the frames it
// shows (what drawing that step straight from the file would cost).
//
//   sample_view_bench   (run on two cores: taskset -c 6,7 sample_view_bench)

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/LongSound.h"
#include "browse/SampleView.h"
#include "core/AudioRecords.h"

using namespace wavoria;

namespace {

constexpr int Width = 1600;
const double Places[] = {0.05, 0.5, 0.95};  // where the zoom centres, as shares of the view

struct Step {
    std::vector<double> Ms;
    std::vector<double> FloorMs;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    bench::TempFolder folder("wavoria-sample-view-bench-");
    const std::string path = folder.Path() + "/long.wav";
    std::printf("sample view: a 10-minute stereo 96 kHz 24-bit WAV, the view %d pixels wide\n", Width);
    if (!bench::WriteLongSound(path)) {
        std::printf("  could not write %s\n", path.c_str());
        return 1;
    }

    tag_Folder records("bench", folder.Path());
    CAudioDataRecord* record = CreateRecord(path, "long.wav", records);
    CSampleView view;
    view.resize(Width, 220);
    view.show();
    QElapsedTimer overview;
    overview.start();
    view.ShowSound(record);
    while (view.ShownState() == CSampleView::State::Reading)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("  overview made in %.0f ms (in the background, once a file is chosen)\n",
                static_cast<double>(overview.nsecsElapsed()) / 1e6);
    if (view.ShownState() != CSampleView::State::Shown) {
        std::printf("  the view could not read the file\n");
        return 1;
    }

    // Steps keyed by their frames a pixel after the step, in and out.
    std::map<double, Step, std::greater<>> in;
    std::map<double, Step> out;
    std::vector<float> buffer;
    const auto timeStep = [&](double factor, int x, auto& steps) {
        QElapsedTimer clock;
        clock.start();
        view.ZoomAround(factor, x);
        view.repaint();
        Step& step = steps[view.FramesPerPixel()];
        step.Ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        const auto first = static_cast<sf_count_t>(view.FirstFrame());
        const auto frames = static_cast<sf_count_t>(view.FramesPerPixel() * view.WaveRect().width()) + 1;
        step.FloorMs.push_back(1000 * bench::TimeSeconds([&] { bench::ReadViewAlone(path, first, frames, buffer); }));
    };
    for (int round = 0; round < 3; ++round) {
        for (double place : Places) {
            view.ZoomWhole();
            view.repaint();
            const int x = view.WaveRect().left() + static_cast<int>(place * view.WaveRect().width());
            // Until a step no longer changes the zoom.
            while (view.FramesPerPixel() > 1 / CSampleView::MaxPixelsPerFrame) timeStep(CSampleView::ZoomStep, x, in);
            while (view.ScrollBar()->isVisible()) timeStep(1 / CSampleView::ZoomStep, x, out);
        }
    }
    double worst = 0;
    const auto print = [&](const char* way, double perPixel, const Step& step) {
        const double w = *std::max_element(step.Ms.begin(), step.Ms.end());
        worst = std::max(worst, w);
        std::printf("  %s to %10.4f frames/pixel: median %6.2f ms, worst %6.2f ms   floor %8.2f ms\n", way, perPixel,
                    bench::Median(step.Ms), w, bench::Median(step.FloorMs));
    };
    for (const auto& [perPixel, step] : in) print("zoom in ", perPixel, step);
    for (const auto& [perPixel, step] : out) print("zoom out", perPixel, step);
    std::printf("zoom step, the worst of all: %.2f ms (goal <= 50 ms)\n", worst);
    return 0;
}
