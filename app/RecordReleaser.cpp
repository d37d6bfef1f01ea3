#include "app/RecordReleaser.h"

#include <QElapsedTimer>

#include <malloc.h>

namespace wavoria {

namespace {

// How long one slice may keep the GUI thread, and how much is freed between
// looks at the clock.
constexpr qint64 SliceBudgetNs = 3'000'000;
constexpr std::size_t FreedPerStep = 1024;

}  // namespace

RecordReleaser::RecordReleaser()
{
    slicer_.setInterval(0);  // a slice per event-loop pass while something waits
    QObject::connect(&slicer_, &QTimer::timeout, [this] { FreeSlice(); });
}

RecordReleaser::~RecordReleaser()
{
    Wait();
}

void RecordReleaser::Release(std::unique_ptr<ReleasedFolders> garbage)
{
    if (!garbage || garbage->Empty()) return;
    queue_.push_back(std::move(garbage));
    if (!slicer_.isActive()) slicer_.start();
}

void RecordReleaser::Wait()
{
    slicer_.stop();
    queue_.clear();
}

void RecordReleaser::FreeSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!queue_.empty() && clock.nsecsElapsed() < SliceBudgetNs) {
        if (!queue_.front()->FreeSome(FreedPerStep)) queue_.pop_front();
    }
    if (queue_.empty()) {
        slicer_.stop();
        // The freed scan leaves its pages with the allocator; hand what is
        // wholly free back to the system, or a rescan keeps growing the
        // resident size by the fragments it cannot reuse.
        malloc_trim(0);
    }
}

}  // namespace wavoria
