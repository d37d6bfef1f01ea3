#pragma once

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/RecordQueue.h"
#include "browse/ThreadWake.h"
#include "core/AudioInfo.h"
#include "core/AudioRecords.h"

namespace wavoria {

class LibraryIndex;

// Reads the format facts of records that have none (headers only, never the
// samples) on a thread of its own, so that sorting and filtering by them
// covers the whole library after one pass. Facts the index keeps for a file
// as it is now are taken from there; facts read are kept there.
//
// Ownership: the reader lives on the GUI thread and is owned by the scan
// controller. Records stay the GUI thread's: the reader holds them weakly
// while they wait, hands its thread only their paths, and sets each record's
// Info on the GUI thread when the answers come back (through answer_ and a
// ThreadWake), if the record still
// lives and still has no facts. The thread is joined before the reader
// goes; answers still queued for a reader that went are dropped with it.
// The index outlives the reader.
class FactReader : public QObject {
    Q_OBJECT

public:
    // Records handed to the thread at once.
    static constexpr std::size_t Batch = 128;

    explicit FactReader(LibraryIndex* index, QObject* parent = nullptr);
    ~FactReader() override;

    // Reads the facts of every record given that has none, after those that
    // wait already.
    void Read(const std::vector<RecordPtr>& records);
    // The same for the records of each list next gives, until it gives none:
    // asked for a list whenever fewer than a batch wait, so that a library
    // of a million records is not gone through at once on the GUI thread.
    // Replaces the lists an earlier call had still to give; next is called
    // on the GUI thread only.
    using Lists = RecordQueue::Lists;
    void ReadFrom(Lists next);
    // Forgets every record that waits (a new library replaces the old).
    void Cancel();
    bool Busy() const { return !queue_.Empty() || !sent_.empty(); }

signals:
    // Some records got their facts: at most about once a second while the
    // pass runs, and once at its end.
    void FactsRead();
    // Every record handed over has been looked at.
    void Done();

private:
    struct Answer {
        std::uint64_t Generation = 0;
        std::vector<std::optional<AudioInfo>> Infos;  // one per path sent, none where unreadable
    };
    void SendBatch();
    void Receive(Answer answer);
    void Run(std::stop_token stop);

    LibraryIndex* index_;
    // GUI thread only.
    RecordQueue queue_;
    std::vector<std::weak_ptr<CAudioDataRecord>> sent_;  // the batch the thread reads now
    std::uint64_t generation_ = 0;                       // raised by Cancel: older answers are dropped
    bool unannounced_ = false;                           // facts came in since the last FactsRead
    QTimer announce_;
    // Shared with the thread.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::pair<std::uint64_t, std::vector<std::string>>> job_;
    std::optional<Answer> answer_;  // the thread's answer to the last job
    ThreadWake answered_{[this] {
        std::optional<Answer> answer;
        {
            std::lock_guard lock(mutex_);
            answer.swap(answer_);
        }
        if (answer) Receive(std::move(*answer));
    }};
    std::jthread thread_;  // last: stopped and joined first
};

}  // namespace wavoria
