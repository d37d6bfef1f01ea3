#include "app/RecordReleaser.h"

#include <QElapsedTimer>

#include <malloc.h>

namespace wavoria {

namespace {

// How long one slice may keep the GUI thread, and how much is freed between
// looks at the clock.
constexpr qint64 SliceBudgetNs = 3'000'000;
constexpr std::size_t FreedPerStep = 1024;
// How long the program must have been done freeing before the pages go back.
constexpr int TrimDelayMs = 1000;

}  // namespace

RecordReleaser::RecordReleaser(std::function<bool()> busy) : busy_(std::move(busy))
{
    slicer_.setInterval(0);  // a slice per event-loop pass while something waits
    QObject::connect(&slicer_, &QTimer::timeout, [this] { FreeSlice(); });
    trimmer_.setSingleShot(true);
    trimmer_.setInterval(TrimDelayMs);
    QObject::connect(&trimmer_, &QTimer::timeout, [this] { TrimIfIdle(); });
}

RecordReleaser::~RecordReleaser()
{
    Wait();
}

void RecordReleaser::Release(std::unique_ptr<ReleasedFolders> garbage)
{
    if (!garbage || garbage->Empty()) return;
    queue_.push_back(std::move(garbage));
    StartSlices();
}

void RecordReleaser::Release(std::unique_ptr<QTreeWidgetItem> items)
{
    if (!items) return;
    items_.push_back(std::move(items));
    StartSlices();
}

void RecordReleaser::StartSlices()
{
    trimmer_.stop();
    if (!slicer_.isActive()) slicer_.start();
}

void RecordReleaser::Wait()
{
    slicer_.stop();
    trimmer_.stop();
    items_.clear();
    queue_.clear();
}

void RecordReleaser::FreeSlice()
{
    QElapsedTimer clock;
    clock.start();
    // An item deleted with its children would delete a whole tree at once:
    // its children are taken off first (a walk over the items below it) and
    // go on the list themselves.
    while (!items_.empty() && clock.nsecsElapsed() < SliceBudgetNs) {
        std::unique_ptr<QTreeWidgetItem> item = std::move(items_.back());
        items_.pop_back();
        for (QTreeWidgetItem* child : item->takeChildren()) items_.emplace_back(child);
    }
    while (items_.empty() && !queue_.empty() && clock.nsecsElapsed() < SliceBudgetNs) {
        if (!queue_.front()->FreeSome(FreedPerStep)) queue_.pop_front();
    }
    if (items_.empty() && queue_.empty()) {
        slicer_.stop();
        trimmer_.start();
    }
}

void RecordReleaser::FreeAhead()
{
    if (Pending()) FreeSlice();
}

void MergeFreedBlocksAtOnce()
{
    mallopt(M_MXFAST, 0);
}

void RecordReleaser::TrimIfIdle()
{
    if (busy_ && busy_()) {
        trimmer_.start();
        return;
    }
    // The freed scan leaves its pages with the allocator; hand what is wholly
    // free back to the system, or each rescan grows the resident size by the
    // fragments it cannot reuse. One pass over the whole heap, so not while
    // a scan keeps the window busy.
    malloc_trim(0);
}

}  // namespace wavoria
