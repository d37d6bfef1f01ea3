#pragma once

#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "core/AudioRecords.h"

namespace wavoria {

// Frees what a rescan let go (folders, their path index, records) on the GUI
// thread, a slice of a few milliseconds per event-loop pass, so that dropping
// a 300,000-file scan neither freezes the window nor fights the new scan for
// the allocator from another thread; the memory it frees is what the new
// scan allocates next. What it gets is already released: nothing on the GUI
// thread reaches it any more, its records count as gone unless a collection
// holds them, and each record drops its links to the released folders as it
// is let go. Once all is freed and the program has been idle a while, the
// allocator's wholly free pages go back to the system (a single pass of tens
// of milliseconds at 300,000 files, kept out of scans). Owned by the main
// frame; the destructor frees what is left at once.
class RecordReleaser {
public:
    // busy: whether the program is at work (a scan, a check walk), which puts the handing
    // back of pages off.
    explicit RecordReleaser(std::function<bool()> busy = {});
    ~RecordReleaser();
    RecordReleaser(const RecordReleaser&) = delete;
    RecordReleaser& operator=(const RecordReleaser&) = delete;

    void Release(std::unique_ptr<ReleasedFolders> garbage);
    // Frees everything still waiting, now.
    void Wait();
    // Whether something waits to be freed.
    bool Pending() const { return !queue_.empty(); }

private:
    void FreeSlice();
    void TrimIfIdle();

    std::deque<std::unique_ptr<ReleasedFolders>> queue_;  // oldest first
    QTimer slicer_;
    QTimer trimmer_;  // runs from the last slice until the pages are handed back
    std::function<bool()> busy_;
};

}  // namespace wavoria
