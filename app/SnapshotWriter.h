#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/LibrarySnapshot.h"

namespace wavoria {

class LibraryIndex;

// Writes walked libraries into the index on a thread of its own, so that the
// GUI thread never waits for the disk (nor for the index while a library is
// written). A library handed over replaces one that waits and has not
// started. Other writes (Keep) run in the order given, before the next
// library. Owned by the scan controller; the index outlives it. Going, it
// waits for the library being written and drops one that waits (the next
// check walk finds what it held), but runs every other write that waits:
// those hold what the user wrote.
class SnapshotWriter {
public:
    explicit SnapshotWriter(LibraryIndex& index);
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void Write(std::string root, LibrarySnapshot library);
    // Runs job on the writer's thread (any thread may call).
    void Keep(std::function<void(LibraryIndex&)> job);
    // Waits until nothing waits or is being written.
    void WaitIdle();

private:
    void Run(std::stop_token stop);

    LibraryIndex& index_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::pair<std::string, LibrarySnapshot>> next_;
    std::vector<std::function<void(LibraryIndex&)>> jobs_;
    bool writing_ = false;
    std::jthread thread_;  // last: stopped and joined first
};

}  // namespace wavoria
