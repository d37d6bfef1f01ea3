/*
 * Fetches missing audio facts in batches on a worker thread and puts them into the records on the
 * GUI thread. SendBatch fills the single job slot, Run answers it, and Receive applies the answer
 * and sends the next batch, until the queue is empty and Done is emitted. One batch is under way
 * at a time, and a non-empty sent_ marks it. The mutex guards only the job and answer slots.
 */
#include "app/FactReader.h"

#include "core/AudioFile.h"
#include "core/RegularFile.h"
#include "index/LibraryIndex.h"

namespace wavoria {

namespace {

constexpr int AnnounceMs = 1000;
// Lists of records looked at in one go, at most.
constexpr std::size_t ListsPerTurn = 512;

// Serves as the queue's filter and again in Receive, since a record can change while its batch is
// being read.
bool NeedsFacts(const CAudioDataRecord& record)
{
    return record.Info.Format == 0 && !record.HasFlag(FileMissing) && !record.HasFlag(FactsUnreadable);
}

}  // namespace

FactReader::FactReader(LibraryIndex* index, QObject* parent) : QObject(parent), index_(index), queue_(NeedsFacts)
{
    announce_.setSingleShot(true);
    announce_.setInterval(AnnounceMs);
    connect(&announce_, &QTimer::timeout, this, [this] {
        if (!unannounced_) return;
        unannounced_ = false;
        emit FactsRead();
    });
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

FactReader::~FactReader()
{
    // The stop is noticed between two files, so the join waits for the file being read and for
    // storing the facts read so far.
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void FactReader::Read(const std::vector<RecordPtr>& records)
{
    queue_.Add(records);
    // With a batch under way nothing is sent here; Receive goes on with the queue.
    if (sent_.empty()) SendBatch();
}

void FactReader::ReadFrom(Lists next)
{
    queue_.AddFrom(std::move(next));
    if (sent_.empty()) SendBatch();
}

void FactReader::Cancel()
{
    queue_.Clear();
    sent_.clear();
    // The thread may still be reading the old batch. Its answer carries the old number, say 4 when
    // this is now 5, and Receive drops it.
    ++generation_;
    std::lock_guard lock(mutex_);
    job_.reset();
}

void FactReader::SendBatch()
{
    std::vector<std::string> paths;
    for (const RecordPtr& record : queue_.Take(Batch, ListsPerTurn)) {
        paths.push_back(record->Path);
        // Paths and sent_ keep the same order, so Infos[i] of the answer belongs to sent_[i].
        sent_.push_back(record);
    }
    if (paths.empty() && queue_.HasLists()) {
        // Lists whose records all had their facts: the rest in a later
        // event-loop pass.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A Read in the meantime may have sent a batch already.
                if (sent_.empty()) SendBatch();
            },
            Qt::QueuedConnection);
        return;
    }
    if (paths.empty()) {
        if (unannounced_) {
            unannounced_ = false;
            announce_.stop();
            emit FactsRead();
        }
        emit Done();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_.emplace(generation_, std::move(paths));
    }
    wake_.notify_all();
}

void FactReader::Receive(Answer answer)
{
    if (answer.Generation != generation_) return;
    for (std::size_t i = 0; i < sent_.size() && i < answer.Infos.size(); ++i) {
        const RecordPtr record = sent_[i].lock();
        if (!record || !NeedsFacts(*record)) continue;
        // Not tried again until the file changes: a check walk hands over
        // every record without facts.
        if (!answer.Infos[i]) {
            record->SetFlag(FactsUnreadable);
            continue;
        }
        record->Info = *answer.Infos[i];
        unannounced_ = true;
    }
    sent_.clear();
    // A running timer is not restarted, or steady batches would put the signal off until the end.
    if (unannounced_ && !announce_.isActive()) announce_.start();
    SendBatch();
}

// The reader's thread: reads the paths of each job and answers on the GUI
// thread. Touches no record.
void FactReader::Run(std::stop_token stop)
{
    AudioData none;
    for (;;) {
        std::pair<std::uint64_t, std::vector<std::string>> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return job_.has_value(); })) return;
            job = std::move(*job_);
            job_.reset();
        }
        Answer answer{job.first, {}};
        // One empty slot per path: a file skipped below counts as unreadable.
        answer.Infos.resize(job.second.size());
        std::vector<FileFacts> read;
        for (std::size_t i = 0; i < job.second.size() && !stop.stop_requested(); ++i) {
            const std::string& path = job.second[i];
            FileFacts facts{path, 0, 0, {}};
            // The stamp is taken before the read, so facts of a file changing meanwhile are kept
            // under its earlier stamp.
            if (!FileStamp(path, facts.Size, facts.ModifiedNs)) continue;
            AudioInfo info;
            if (index_ && index_->LoadFacts(facts, info)) {
                answer.Infos[i] = info;
            } else if (ReadAudio(path, 0, info, none)) {
                answer.Infos[i] = info;
                facts.Info = info;
                read.push_back(std::move(facts));
            }
        }
        if (index_ && !read.empty()) index_->StoreFacts(read);
        {
            std::lock_guard lock(mutex_);
            answer_ = std::move(answer);
        }
        answered_.Post();
    }
}

}  // namespace wavoria
