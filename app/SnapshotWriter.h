#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "core/LibrarySnapshot.h"

namespace wavoria {

class LibraryIndex;

// Writes walked libraries into the index on a thread of its own, so that the
// GUI thread never waits for the disk. A library handed over replaces one
// that waits and has not started. Owned by the scan controller; the index
// outlives it. Going, it waits for the library being written and drops one
// that waits (the next check walk finds what it held).
class SnapshotWriter {
public:
    explicit SnapshotWriter(LibraryIndex& index);
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void Write(std::string root, LibrarySnapshot library);
    // Waits until nothing waits or is being written.
    void WaitIdle();

private:
    void Run(std::stop_token stop);

    LibraryIndex& index_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::pair<std::string, LibrarySnapshot>> next_;
    bool writing_ = false;
    std::jthread thread_;  // last: stopped and joined first
};

}  // namespace wavoria
