/*
 * Passes work to the writer thread through the single slot next_, with mutex_ guarding the slot
 * and writing_. One condition variable serves both directions: it wakes the thread for a job and
 * tells WaitIdle callers that the last one is finished.
 */
#include "app/SnapshotWriter.h"

#include "index/LibraryIndex.h"

namespace wavoria {

SnapshotWriter::SnapshotWriter(LibraryIndex& index)
    : index_(index), thread_([this](std::stop_token stop) { Run(stop); })
{
}

SnapshotWriter::~SnapshotWriter()
{
    thread_.request_stop();
    thread_.join();
}

void SnapshotWriter::Write(std::string root, LibrarySnapshot library)
{
    {
        std::lock_guard lock(mutex_);
        next_.emplace(std::move(root), std::move(library));
    }
    wake_.notify_all();
}

void SnapshotWriter::WaitIdle()
{
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !next_ && !writing_; });
}

void SnapshotWriter::Run(std::stop_token stop)
{
    for (;;) {
        std::pair<std::string, LibrarySnapshot> job;
        {
            std::unique_lock lock(mutex_);
            writing_ = false;
            wake_.notify_all();
            if (!wake_.wait(lock, stop, [this] { return next_.has_value(); })) return;
            job = std::move(*next_);
            next_.reset();
            // Set under the same lock that empties next_, so WaitIdle can't find both clear
            // between taking a job and storing it.
            writing_ = true;
        }
        index_.StoreLibrary(job.first, job.second);
    }
}

}  // namespace wavoria
