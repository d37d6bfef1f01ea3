/*
 * Moves records from queue_ to the workers and their traits back to the records. SendJobs notes
 * each record in sent_ by job id and puts its path in jobs_; Work takes it, asks the index or
 * analyses the file, and puts the result in answers_. TakeAnswers then applies the results on the
 * GUI thread and calls SendJobs again, which refills the workers or, with nothing waiting and
 * nothing out, ends the pass. The fields both sides touch are used under mutex_.
 */
#include "app/SoundAnalyser.h"

#include <algorithm>
#include <utility>

#include "analysis/SoundAnalysis.h"
#include "core/Cores.h"
#include "core/RegularFile.h"
#include "index/LibraryIndex.h"

namespace wavoria {

namespace {

constexpr int AnnounceMs = 1000;
constexpr int ProgressMs = 250;
constexpr unsigned MaxWorkers = 4;
// Lists gone through in one event-loop pass, at most.
constexpr std::size_t ListsPerTurn = 512;

bool NeedsTraits(const CAudioDataRecord& record)
{
    // Traits that are Known are still asked for while FeaturesDue is set; a missing file is passed
    // over in either case.
    return (!record.Traits.Known || record.HasFlag(FeaturesDue)) && !record.HasFlag(FileMissing);
}

}  // namespace

SoundAnalyser::SoundAnalyser(LibraryIndex* index, unsigned workers, QObject* parent)
    : QObject(parent), index_(index), queue_(NeedsTraits, TraitsAsked)
{
    announce_.setSingleShot(true);
    announce_.setInterval(AnnounceMs);
    connect(&announce_, &QTimer::timeout, this, [this] {
        if (!unannounced_) return;
        unannounced_ = false;
        emit TraitsFound();
    });
    progress_.setSingleShot(true);
    progress_.setInterval(ProgressMs);
    // Changes at 0, 100 and 200 ms are told at 0 and 250: NoteProgress emits the first and starts
    // the timer, the others only set progressDue_. A timeout with nothing due lets the timer rest.
    connect(&progress_, &QTimer::timeout, this, [this] {
        if (!progressDue_) return;
        progressDue_ = false;
        progress_.start();
        emit ProgressChanged();
    });
    if (workers == 0) workers = std::min(UsableCores(), MaxWorkers);
    // Started last, when the members the workers use are built.
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

SoundAnalyser::~SoundAnalyser()
{
    // All are asked to stop before the first is joined, so that they wind down together and not
    // one after another.
    for (std::jthread& worker : workers_) worker.request_stop();
    wake_.notify_all();
    workers_.clear();  // joins
    LetGo();
}

void SoundAnalyser::Analyse(const std::vector<RecordPtr>& records)
{
    const std::size_t added = queue_.Add(records);
    if (added == 0) return;
    total_ += added;
    SendJobs();
    NoteProgress();
}

void SoundAnalyser::AnalyseFrom(RecordQueue::Lists next)
{
    queue_.AddFrom(std::move(next));
    PullLists();
}

void SoundAnalyser::PullLists()
{
    pulling_ = false;
    total_ += queue_.Pull(ListsPerTurn);
    if (queue_.HasLists()) {
        pulling_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cancel clears pulling_, which turns a call posted before it into nothing.
                if (pulling_) PullLists();
            },
            Qt::QueuedConnection);
    }
    SendJobs();
    NoteProgress();
}

void SoundAnalyser::LetGo()
{
    queue_.Clear();
    // The workers may still answer these jobs; Receive then finds no such id and drops the answer.
    for (const auto& [id, sent] : sent_)
        if (const RecordPtr record = sent.lock()) record->ClearFlag(TraitsAsked);
    sent_.clear();
}

void SoundAnalyser::Cancel()
{
    LetGo();
    pulling_ = false;
    // A worker may be in the middle of a file: its answer will carry the old number. kept_ stays
    // set, since what was stored is in the index all the same.
    ++generation_;
    {
        std::lock_guard lock(mutex_);
        jobs_.clear();
        answers_.clear();
    }
    done_ = total_ = 0;
    emit ProgressChanged();
}

void SoundAnalyser::SetPaused(bool paused)
{
    if (paused == paused_) return;
    paused_ = paused;
    {
        std::lock_guard lock(mutex_);
        // The workers' own copy of paused_, so that the GUI thread can read paused_ without the
        // lock.
        workersPaused_ = paused;
    }
    wake_.notify_all();
    if (!paused) SendJobs();
    emit ProgressChanged();
}

void SoundAnalyser::SendJobs()
{
    // If the last answer comes during a pause, the pass stays open; resuming calls this again and
    // ends it.
    if (paused_) return;
    const std::size_t ahead = AheadPerWorker * workers_.size();
    if (sent_.size() < ahead) {
        std::vector<Job> jobs;
        // With 4 workers ahead is 64, so 50 jobs out leave room for 14 more.
        for (const RecordPtr& record : queue_.Take(ahead - sent_.size(), 0)) {
            jobs.push_back(Job{generation_, ++nextId_, record->Path});
            sent_.emplace(nextId_, record);
        }
        if (!jobs.empty()) {
            {
                std::lock_guard lock(mutex_);
                for (Job& job : jobs) jobs_.push_back(std::move(job));
            }
            wake_.notify_all();
        }
    }
    // Ended sets total_ to 0, so a pass ends once however often this is called.
    if (sent_.empty() && queue_.Empty() && total_ > 0) Ended();
}

void SoundAnalyser::TakeAnswers()
{
    std::vector<Answer> answers;
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        // Emptied under the lock: the next worker to answer finds answers_ empty and posts again.
        answers.swap(answers_);
        kept = std::exchange(kept_, false);
    }
    for (const Answer& answer : answers) Receive(answer);
    if (kept) emit AnalysesKept();
    SendJobs();
}

void SoundAnalyser::Receive(const Answer& answer)
{
    if (answer.Generation != generation_) return;
    const auto it = sent_.find(answer.Id);
    if (it == sent_.end()) return;
    const RecordPtr record = it->second.lock();
    sent_.erase(it);
    // Counted even when the record is gone, as it was counted in total_.
    ++done_;
    if (record) record->ClearFlag(TraitsAsked);
    // Tested again because the record may have got its traits, or lost its file, since it was
    // sent. FeaturesDue is part of the test and so is cleared only after it.
    if (record && NeedsTraits(*record)) {
        record->ClearFlag(FeaturesDue);
        record->Traits = answer.Traits;
        unannounced_ = true;
        // A running timer is left alone: restarting it at each answer would put TraitsFound off
        // for as long as answers keep coming.
        if (!announce_.isActive()) announce_.start();
    }
    if (record && !answer.MovedFrom.empty())
        emit FileMoved(record, answer.MovedFrom, answer.MovedRemark, answer.MovedAnalysis);
    NoteProgress();
}

void SoundAnalyser::NoteProgress()
{
    if (progress_.isActive()) {
        progressDue_ = true;
        return;
    }
    progress_.start();
    emit ProgressChanged();
}

void SoundAnalyser::Ended()
{
    done_ = total_ = 0;
    // What the timers still held back is told below at once, so neither may fire for this pass
    // later.
    announce_.stop();
    progress_.stop();
    progressDue_ = false;
    if (unannounced_) {
        unannounced_ = false;
        emit TraitsFound();
    }
    emit ProgressChanged();
}

// A worker: analyses the paths of the jobs it takes and answers on the GUI
// thread. Touches no record.
void SoundAnalyser::Work(std::stop_token stop)
{
    YieldToOthers();
    std::vector<FileAnalysis> unkept;
    auto keep = [&] {
        if (unkept.empty()) return;
        // Without an index the batch is thrown away, or it would grow with each file.
        if (!index_) {
            unkept.clear();
            return;
        }
        index_->StoreAnalysis(unkept);
        unkept.clear();
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            // Waiting answers or a set kept_ mean that a wake is already posted, and its
            // TakeAnswers will see kept_ too.
            first = answers_.empty() && !kept_;
            kept_ = true;
        }
        if (first) answered_.Post();
    };
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Kept when a batch is full, and whenever the worker is about to
            // wait, so that nothing analysed waits in memory for long.
            if (unkept.size() >= StoreBatch || (!unkept.empty() && (jobs_.empty() || workersPaused_))) {
                // keep() locks mutex_ itself and would deadlock here; the GUI thread also needn't
                // wait while the batch is stored. jobs_ may change meanwhile, but the wait below
                // tests it afresh.
                lock.unlock();
                keep();
                lock.lock();
            }
            if (!wake_.wait(lock, stop, [this] { return !workersPaused_ && !jobs_.empty(); })) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        FileAnalysis file{job.Path, 0, 0, {}};
        // Read before the sound is, so that a file changed during the analysis is kept under its
        // old stamp and not taken for the new one.
        const bool stamped = FileStamp(job.Path, file.Size, file.ModifiedNs);
        const FileFacts facts{job.Path, file.Size, file.ModifiedNs, {}};
        Answer answer{job.Generation, job.Id, {}, {}, {}, {}};
        if (!stamped || !index_ || !index_->LoadAnalysis(facts, file.Analysis)) {
            AnalyseFile(job.Path, file.Analysis, stop);
            if (stop.stop_requested()) break;  // half analysed: nothing to keep
            // New to the index: perhaps a file that moved here.
            if (index_ && file.Analysis.ContentHash != 0)
                for (auto& [path, remark] : index_->RemarkedWithContent(file.Analysis.ContentHash)) {
                    std::int64_t size = 0, ns = 0;
                    if (path == job.Path || FileStamp(path, size, ns)) continue;  // still there: a copy
                    answer.MovedFrom = std::move(path);
                    answer.MovedRemark = std::move(remark);
                    break;
                }
            // Without a stamp nothing could tell later whether the file has changed, so its
            // analysis serves this answer only.
            if (stamped && answer.MovedFrom.empty()) unkept.push_back(file);
            if (stamped && !answer.MovedFrom.empty()) answer.MovedAnalysis = file;
        }
        answer.Traits = TraitsOf(file.Analysis);
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            first = answers_.empty();
            answers_.push_back(std::move(answer));
        }
        if (first) answered_.Post();  // answers that come close together share one wake
    }
    keep();  // one short transaction: what was analysed before a quit is not done again
}

}  // namespace wavoria
