#include "app/RecordReleaser.h"

#include <system_error>

namespace wavoria {

RecordReleaser::~RecordReleaser()
{
    Wait();
}

void RecordReleaser::Release(std::shared_ptr<void> garbage)
{
    if (!garbage) return;
    Wait();  // one batch at a time
    try {
        thread_ = std::thread([batch = std::move(garbage)]() mutable { batch.reset(); });
    } catch (const std::system_error&) {
        // No thread to be had: the batch went with the lambda, on this thread.
    }
}

void RecordReleaser::Wait()
{
    if (thread_.joinable()) thread_.join();
}

}  // namespace wavoria
