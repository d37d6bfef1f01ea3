#pragma once

// How late the GUI event loop serves a 1 ms timer: the longest gap is what a
// user would feel as a frozen window. Shared by the benchmarks that drive
// the real widgets.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace wavoria::bench {

class EventLoopGapMeter {
public:
    // Gaps over 15 ms are printed when the environment variable traceVariable
    // is set.
    explicit EventLoopGapMeter(const char* traceVariable) : trace_(std::getenv(traceVariable) != nullptr)
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const double gap = lastTick_.nsecsElapsed() / 1e6;
            lastTick_.restart();
            if (trace_ && gap > 15)
                std::fprintf(stderr, "gap %.1f ms ending %.1f ms after the start\n", gap, since_.nsecsElapsed() / 1e6);
            longestMs_ = std::max(longestMs_, gap);
        });
    }

    void Start()
    {
        longestMs_ = 0;
        since_.start();
        lastTick_.start();
        ticker_.start();
    }
    void Stop() { ticker_.stop(); }
    double LongestMs() const { return longestMs_; }

private:
    bool trace_;
    QTimer ticker_;
    QElapsedTimer since_, lastTick_;
    double longestMs_ = 0;
};

}  // namespace wavoria::bench
