#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/AudioRecords.h"

namespace wavoria {

// The records a background pass (format facts, sound analysis) has still to
// look at, in the order given. Records are held weakly: one that its
// folders let go while it waits is passed over. Lists of records (a folder's
// Records) are asked for a few at a time, so that a library of a million
// records is not gone through at once on the GUI thread. GUI thread only.
class RecordQueue {
public:
    using Lists = std::function<const std::vector<RecordPtr>*()>;
    // Whether the pass still has to look at a record; asked when it is
    // queued and again when it is taken.
    using Wants = bool (*)(const CAudioDataRecord&);

    // With mark given, a record queued carries that flag, and one that
    // carries it already is not queued again: the flag stays on a record
    // that Take hands out until its taker clears it, and leaves the others
    // as they go.
    explicit RecordQueue(Wants wants, RecordFlag mark = RecordFlag{}) : wants_(wants), mark_(mark) {}

    // Queues the wanted ones of records, after those that wait; returns how
    // many.
    std::size_t Add(const std::vector<RecordPtr>& records);
    // Queues the records of each list next gives, until it gives none,
    // after those that wait; replaces the lists an earlier call had still
    // to give.
    void AddFrom(Lists next) { next_ = std::move(next); }
    // Queues the records of up to lists more lists; returns how many records.
    std::size_t Pull(std::size_t lists);
    // Up to count records still wanted, the first waiting first. Lists are
    // asked for while fewer than count wait, up to lists of them.
    std::vector<RecordPtr> Take(std::size_t count, std::size_t lists);
    // Lists remain to be asked for.
    bool HasLists() const { return static_cast<bool>(next_); }
    bool Empty() const { return waiting_.empty() && !next_; }
    void Clear();

private:
    // Queues the records of the next list; false when there is none.
    bool PullOne(std::size_t& added);

    Wants wants_;
    RecordFlag mark_;
    std::deque<std::weak_ptr<CAudioDataRecord>> waiting_;
    Lists next_;
};

}  // namespace wavoria
