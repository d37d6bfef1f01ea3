/*
 * Passes work to one thread through jobs_ and the single place next_, both under mutex_. Run takes
 * all the jobs or the library in a turn and works with the mutex released. WaitIdle shares wake_
 * with the thread, so each change notifies all.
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
    for (auto& job : jobs_) job(index_);
}

void SnapshotWriter::Keep(std::function<void(LibraryIndex&)> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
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
    wake_.wait(lock, [this] { return !next_ && jobs_.empty() && !writing_; });
}

void SnapshotWriter::Run(std::stop_token stop)
{
    for (;;) {
        std::optional<std::pair<std::string, LibrarySnapshot>> library;
        std::vector<std::function<void(LibraryIndex&)>> jobs;
        {
            std::unique_lock lock(mutex_);
            // The last turn's work counts as done only here, under the lock WaitIdle tests with.
            writing_ = false;
            wake_.notify_all();
            if (!wake_.wait(lock, stop, [this] { return next_.has_value() || !jobs_.empty(); })) return;
            jobs.swap(jobs_);
            // With two jobs and a library waiting, the jobs go now and next_ stays for the
            // following turn.
            if (jobs.empty()) library = std::exchange(next_, std::nullopt);
            writing_ = true;
        }
        for (auto& job : jobs) job(index_);
        if (library) index_.StoreLibrary(library->first, library->second);
    }
}

}  // namespace wavoria
