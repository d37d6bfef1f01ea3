/*
 * Queues wanted records as weak references, refilled list by list from a source until it returns
 * null. A flag on the record, if one is configured, keeps it from being queued twice.
 */
#include "app/RecordQueue.h"

namespace wavoria {

std::size_t RecordQueue::Add(const std::vector<RecordPtr>& records)
{
    std::size_t added = 0;
    for (const RecordPtr& record : records)
        if (record && wants_(*record) && !(mark_ && record->HasFlag(mark_))) {
            if (mark_) record->SetFlag(mark_);
            waiting_.push_back(record);
            ++added;
        }
    return added;
}

bool RecordQueue::PullOne(std::size_t& added)
{
    if (!next_) return false;
    const std::vector<RecordPtr>* records = next_();
    if (!records) {
        next_ = nullptr;
        return false;
    }
    added += Add(*records);
    return true;
}

std::size_t RecordQueue::Pull(std::size_t lists)
{
    std::size_t added = 0;
    for (std::size_t i = 0; i < lists && PullOne(added); ++i) {
    }
    return added;
}

// With count 2 and lists 3, source lists of 0, 1 and 4 wanted records are all pulled; two are
// returned and three stay waiting.
std::vector<RecordPtr> RecordQueue::Take(std::size_t count, std::size_t lists)
{
    std::vector<RecordPtr> taken;
    std::size_t pulled = 0, added = 0;
    while (taken.size() < count) {
        while (waiting_.size() < count && pulled < lists && PullOne(added)) ++pulled;
        if (waiting_.empty()) break;
        RecordPtr record = waiting_.front().lock();
        waiting_.pop_front();
        if (!record) continue;
        if (wants_(*record)) {
            taken.push_back(std::move(record));
        } else if (mark_) {
            // No longer wanted, so unmarked for a later Add; records handed out keep their flag.
            record->ClearFlag(mark_);
        }
    }
    return taken;
}

void RecordQueue::Clear()
{
    // Unmark before dropping the entries: a flag left set would make Add refuse the record.
    if (mark_)
        for (const auto& waiting : waiting_)
            if (const RecordPtr record = waiting.lock()) record->ClearFlag(mark_);
    waiting_.clear();
    next_ = nullptr;
}

}  // namespace wavoria
