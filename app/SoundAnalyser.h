#pragma once

#include <QObject>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/RecordQueue.h"
#include "browse/ThreadWake.h"
#include "core/AudioRecords.h"
#include "core/SoundTraits.h"
#include "index/LibraryIndex.h"

namespace wavoria {

// Learns the tempo, key, type and loudness of every record that has none
// (SoundTraits not Known), in the background: on worker threads at the
// lowest CPU and I/O priority, so that nothing the user does waits for it.
// What the index keeps of a file as it is now is taken from there; what is
// analysed is kept there, in batches. A file that fails is marked analysed
// all the same (with the facts its names state), and is not tried again
// until it changes.
//
// Ownership: the analyser lives on the GUI thread and is owned by the scan
// controller. Records stay the GUI thread's: the analyser holds them weakly
// while they wait or are analysed, hands the workers only their paths, and
// sets each record's Traits on the GUI thread when the answer comes back, if
// the record still lives and still has none. The workers are stopped and
// joined before the analyser goes (a file half analysed is given up, so
// quitting waits for no file's end); answers still queued for an analyser
// that went are dropped with it. The index outlives the analyser.
class SoundAnalyser : public QObject {
    Q_OBJECT

public:
    // Paths handed to the workers and not yet answered, at most, per worker:
    // enough that a worker finds the next while the GUI thread is busy.
    static constexpr std::size_t AheadPerWorker = 16;
    // Analyses a worker keeps in the index in one transaction, at most.
    static constexpr std::size_t StoreBatch = 64;

    // workers 0: one per usable core, at most four (each may hold a
    // decoded sound of MaxAnalysedSamples).
    explicit SoundAnalyser(LibraryIndex* index, unsigned workers = 0, QObject* parent = nullptr);
    ~SoundAnalyser() override;

    // Analyses every record given that has no traits, after those that wait.
    void Analyse(const std::vector<RecordPtr>& records);
    // The same for the records of each list next gives, until it gives none
    // (RecordQueue::AddFrom). The lists are gone through a slice per
    // event-loop pass at once, so that the count to do is known early.
    void AnalyseFrom(RecordQueue::Lists next);
    // Forgets every record that waits (a new library replaces the old).
    void Cancel();
    // Paused, the workers finish the file they are at and take no more.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    bool Busy() const { return !queue_.Empty() || !sent_.empty(); }
    // Records analysed in this pass, and how many it has found to do; both
    // go back to 0 when it ends.
    std::size_t DoneCount() const { return done_; }
    std::size_t TotalCount() const { return total_; }
    unsigned Workers() const { return static_cast<unsigned>(workers_.size()); }

signals:
    // Some records got their traits: at most about once a second while the
    // pass runs, and once at its end.
    void TraitsFound();
    // DoneCount, TotalCount, Paused or Busy changed.
    void ProgressChanged();
    // The record's file holds the samples of a file that is gone and
    // carried remarks (comment, colour, mark, tags): it was moved or
    // renamed from there, or converted without loss. Told for a file the
    // index knew no analysis of. The file's analysis is not kept in the
    // index: the receiver keeps it after the remarks, so that a program
    // stopped between the two finds the file new again at the next start
    // and the remarks follow it then.
    void FileMoved(const RecordPtr& record, const std::string& from, const FileRemark& remark,
                   const FileAnalysis& analysis);
    // Analyses were kept in the index. The workers keep them in batches, so
    // this may come after the last file's answer (and after the pass ended):
    // what reads the index's analyses reads them again from here on.
    void AnalysesKept();

private:
    struct Job {
        std::uint64_t Generation = 0;
        std::uint64_t Id = 0;
        std::string Path;
    };
    struct Answer {
        std::uint64_t Generation = 0;
        std::uint64_t Id = 0;
        SoundTraits Traits;
        std::string MovedFrom;  // a file gone whose samples these are: it moved here
        FileRemark MovedRemark;  // what the user wrote on it
        FileAnalysis MovedAnalysis;  // not kept yet: see FileMoved
    };

    // Hands the workers paths until AheadPerWorker each are out.
    void SendJobs();
    // Queues the next slice of the lists, and again in the next pass while
    // lists remain.
    void PullLists();
    // Takes the answers that wait, and hands out more paths.
    void TakeAnswers();
    void Receive(const Answer& answer);
    void Work(std::stop_token stop);
    void Ended();
    // ProgressChanged now, or when progress_ runs out if it was emitted
    // less than ProgressMs ago.
    void NoteProgress();
    // Forgets the records that wait and those being analysed, clearing
    // their TraitsAsked.
    void LetGo();

    LibraryIndex* index_;
    // GUI thread only.
    RecordQueue queue_;
    std::unordered_map<std::uint64_t, std::weak_ptr<CAudioDataRecord>> sent_;  // by job id
    std::uint64_t nextId_ = 0;
    std::uint64_t generation_ = 0;  // raised by Cancel: older answers are dropped
    std::size_t done_ = 0, total_ = 0;
    bool pulling_ = false;  // a pass over the lists is posted
    bool paused_ = false;
    bool unannounced_ = false;
    QTimer announce_;
    QTimer progress_;  // ProgressChanged a few times a second at most
    bool progressDue_ = false;
    // Shared with the workers.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::vector<Answer> answers_;
    bool kept_ = false;  // a worker kept analyses in the index since the last TakeAnswers
    bool workersPaused_ = false;
    ThreadWake answered_{[this] { TakeAnswers(); }};  // posted when answers_ fills, or kept_ is set
    std::vector<std::jthread> workers_;  // last: stopped and joined first
};

}  // namespace wavoria
