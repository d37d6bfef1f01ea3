#pragma once

#include <QTimer>
#include <QTreeWidgetItem>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/AudioRecords.h"

namespace wavoria {

// Process-wide, once at start (by the program, and by the benchmarks that
// measure it): glibc's allocator keeps small freed blocks in fast bins,
// unmerged, until a large block is asked for, and then merges all of them in
// one pass. After a library's records were freed that pass takes tens of
// milliseconds at 1,000,000 files, at whatever large allocation comes next
// (in the middle of the next scan's start). Without fast bins a freed block
// is merged as it is freed, within the slice that frees it.
void MergeFreedBlocksAtOnce();

// Frees what a rescan let go (folders, their path index, records, the folder
// tree's items) on the GUI thread, a slice of a few milliseconds per
// event-loop pass, so that dropping a 300,000-file scan neither freezes the
// window nor fights the new scan for the allocator from another thread; the
// memory it frees is what the new scan allocates next. What it gets is
// already released: nothing on the GUI thread reaches it any more, its
// records count as gone unless a collection holds them, and each record drops
// its links to the released folders as it is let go. Once all is freed and
// the program has been idle a while, the allocator's wholly free pages go
// back to the system (a single pass of tens of milliseconds at 300,000
// files, kept out of scans). Owned by the main frame; the destructor frees
// what is left at once.
class RecordReleaser {
public:
    // busy: whether the program is at work (a scan, a check walk), which puts the handing
    // back of pages off.
    explicit RecordReleaser(std::function<bool()> busy = {});
    ~RecordReleaser();
    RecordReleaser(const RecordReleaser&) = delete;
    RecordReleaser& operator=(const RecordReleaser&) = delete;

    void Release(std::unique_ptr<ReleasedFolders> garbage);
    // Items taken out of their tree (no parent, no view), with their
    // children: deleted before the folders they show, which they never read
    // once out of the tree.
    void Release(std::unique_ptr<QTreeWidgetItem> items);
    // Frees everything still waiting, now.
    void Wait();
    // Whether something waits to be freed.
    bool Pending() const { return !queue_.empty() || !items_.empty(); }
    // Frees a slice now, when something waits. A scan calls this before it
    // makes the records of a batch of files: the old scan's blocks are then
    // free before the new records are allocated and are reused by them,
    // instead of the heap growing by most of a scan while the old one is
    // still being freed and keeping the holes it leaves (at 1,000,000 files,
    // 550-630 bytes a file instead of 465-490 after three rescans).
    void FreeAhead();

private:
    // Something came to be freed: slices from the next pass on, no handing
    // back of pages before they end.
    void StartSlices();
    void FreeSlice();
    void TrimIfIdle();

    std::deque<std::unique_ptr<ReleasedFolders>> queue_;  // oldest first
    std::vector<std::unique_ptr<QTreeWidgetItem>> items_;  // parentless; each deleted after its children are taken
    QTimer slicer_;
    QTimer trimmer_;  // runs from the last slice until the pages are handed back
    std::function<bool()> busy_;
};

}  // namespace wavoria
