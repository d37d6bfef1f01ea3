#pragma once

#include <memory>
#include <thread>

namespace wavoria {

// Frees what a rescan let go (folders, their path index, records) on a
// thread of its own, so that dropping a 100,000-file scan does not freeze
// the window. What it gets is already unlinked: nothing on the GUI thread
// reaches it any more, and records still held elsewhere only lose one
// reference. Owned by the main frame; the destructor waits for the last batch.
class RecordReleaser {
public:
    RecordReleaser() = default;
    ~RecordReleaser();
    RecordReleaser(const RecordReleaser&) = delete;
    RecordReleaser& operator=(const RecordReleaser&) = delete;

    void Release(std::shared_ptr<void> garbage);
    void Wait();

private:
    std::thread thread_;
};

}  // namespace wavoria
