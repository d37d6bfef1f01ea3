#pragma once

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AudioInfo.h"
#include "core/AudioRecords.h"
#include "core/WaveBitmap.h"

class QObject;
class QPainter;
class QWidget;

namespace wavoria {

class ThreadWake;

// What a picture, or the sample view, shows of a file that is not audio.
inline constexpr const char* UnreadableAudioText = "could not open audio";

struct WaveSamples;
struct WavePicturesTesting;
class IPictureStore;

// At most this many pictures are being made (queued or drawn) at once by
// one WavePictures, across all the lists it serves.
constexpr int MaxWaveWorkers = 64;

// At most this many records of one list have their kept pictures read
// ahead at once (some 15 MB of pictures).
constexpr int MaxReadAhead = 512;

// Sent to the list that asked for a picture once the picture is stored in
// its record. Row() is the row that was painted when the picture was asked
// for; Record() is the record, valid while the event is handled, so a list
// whose rows moved meanwhile can find the record's rows itself.
class WavePictureReadyEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + 0x316);

    WavePictureReadyEvent(int row, const CAudioDataRecord* record) : QEvent(EventType), row_(row), record_(record) {}
    int Row() const { return row_; }
    const CAudioDataRecord* Record() const { return record_; }

private:
    int row_;
    const CAudioDataRecord* record_;
};

// True while the record's picture job is queued or being drawn: its picture
// is still the black placeholder. Reads the record's state only: no lock,
// any thread.
inline bool IsWavePictureBeingDrawn(const CAudioDataRecord& record)
{
    const WavePictureState s = record.PictureState.load();
    return s == WavePictureState::Queued || s == WavePictureState::Drawing;
}

// True when the record's picture is finished and can be shown. Reads the
// record's state and picture, no lock; GUI thread.
inline bool HasFinishedWavePicture(const CAudioDataRecord& record)
{
    const WavePictureState s = record.PictureState.load();
    return (s == WavePictureState::Ready || s == WavePictureState::Failed) && record.WavePicture;
}

// GUI thread. Throws the record's picture away, so its next paint asks for a
// new one. A job still registered for it is forgotten by that next request.
void DiscardWavePicture(CAudioDataRecord& record);

// The records' waveform pictures: the registry of picture jobs and the
// threads that run them. One per application, handed to every list that
// paints Wave cells; it must outlive those lists.
//
// The GUI thread makes a job from plain values (path, flags, limit, cell
// height) and the record's state, registers it with a RecordPtr and a
// QPointer to the owner that only the GUI thread looks at, and queues it. A
// fixed pool of threads (one per core it may run on, at most 16) takes the
// jobs, each thread with one WaveSamples reused for every file, and draws
// each picture into a bitmap of the job's own; the result goes back in
// finished_, and receiver_ (a ThreadWake, which lives until the threads are
// joined) has the GUI thread take it (results that finish close together
// share one wake). Back on the GUI
// thread a result counts only while its job is still registered: the job is
// unregistered, a record still alive takes the picture, Info,
// AudioUnreadable and its final state, and then the owner, if it still
// exists, is sent a WavePictureReadyEvent. Worker threads touch nothing of a
// record but its state (Queued to Drawing, through a shared_ptr aliasing the
// record that goes back with the result), no widget and no registry entry,
// and a record is only freed on the GUI thread.
//
// Reading ahead (ReadAhead) makes jobs of its own that only ask the store;
// they wait in a second queue and registry, behind every picture job, and a
// worker takes several at once.
//
// mutex_ guards the queues, the registries, the finished results, the flags
// and the hook; the threads and the receiver are started and stopped by the GUI
// thread. The threads start with the first job and stop when the object is
// destroyed or shut down. A thread's WaveSamples keeps its capacity from file
// to file, unless a file needed far more than a usual picture does: then
// it is given back at once.
class WavePictures {
public:
    WavePictures() = default;
    // GUI thread only: Shutdown().
    ~WavePictures();
    WavePictures(const WavePictures&) = delete;
    WavePictures& operator=(const WavePictures&) = delete;

    // GUI thread only. Asks for the record's waveform picture, made from the
    // first limitMs milliseconds of its file. The record gets a black
    // placeholder picture and the state Queued at once, so it never gets a
    // second job. Returns 1 when the job was registered, 1 without doing
    // anything when limitMs is 0, and 0 when the record's state is not None,
    // when MaxWaveWorkers jobs are registered, or when the record is not
    // owned by a RecordPtr. When the picture is stored, owner (if it still
    // exists) receives a WavePictureReadyEvent with row and the record. Only
    // cellRect's height is used: it centres failure texts in the picture.
    int Start(CAudioDataRecord& record, QWidget* owner, int row, const QRect& cellRect, int limitMs);

    // The threads the pool runs: one per core the process may run on, at most 16.
    static unsigned ThreadCount();

    // GUI thread only. How many Starts so far found MaxWaveWorkers jobs
    // registered: a list that sees this grow repaints its waiting rows as
    // soon as a job ends, rather than letting the workers run dry.
    std::uint64_t FullRefusals() const { return fullRefusals_; }

    // GUI thread only. Asks the store, behind every picture job, for the kept
    // pictures of the records of rows (row, record), in that order; at most
    // MaxReadAhead, and only records without picture or job that are neither
    // missing nor unreadable. A record that still has neither when its answer
    // comes takes the kept picture as though it had been drawn, is marked
    // PictureAhead until a paint shows it, and owner hears of it with a
    // WavePictureReadyEvent; a record the store keeps nothing for is left to
    // its next paint. A call forgets what owner's earlier call still waits
    // for, and throws away the pictures that call gave which no paint showed
    // and which this call does not ask for again (the store keeps them), so a
    // list holds few pictures it never showed. Nothing is asked without a
    // store or with limitMs 0.
    void ReadAhead(const std::vector<std::pair<int, RecordPtr>>& rows, QWidget* owner, int limitMs);
    // GUI thread only. What ReadAhead does for an owner that shows nothing.
    void ForgetReadAhead(const QWidget* owner);

    // GUI thread only. Forgets every registered job: queued ones never run,
    // the results of running ones are thrown away, and no event is sent for
    // any. Their records keep the black placeholder as a Failed picture.
    void DestroyAll();

    // Number of registered jobs (reading ahead not counted).
    int RegisteredCount() const;

    // GUI thread. Where pictures are looked for before a file is read, and
    // where the finished ones go; none: every picture is drawn from its file.
    // The store must outlive the worker threads (Shutdown()); jobs queued
    // before the call keep the store they were made with.
    void SetStore(IPictureStore* store);

    // GUI thread only. Stops and joins the worker threads (a thread busy with
    // a file finishes that one file first) and forgets every job as
    // DestroyAll does. The threads start again with the next Start.
    void Shutdown();

private:
    friend struct WavePicturesTesting;

    // What a worker thread is given: plain values, and the record's state.
    struct Job {
        std::uint64_t Id = 0;
        std::string Path;
        std::uint32_t Flags = 0;  // the record's flags when the job was made
        int LimitMs = 0;
        int CellHeight = 0;
        IPictureStore* Store = nullptr;  // outlives the workers
        // Aliases the record: keeps its memory while the worker holds it.
        // None for reading ahead, which leaves the record's state alone.
        std::shared_ptr<std::atomic<WavePictureState>> State;
    };

    // What a worker thread hands back to the GUI thread.
    struct Result {
        std::uint64_t Id = 0;
        int Drawn = 0;  // 0: nothing to store, nothing to announce
        std::unique_ptr<WaveBitmap> Picture;
        AudioInfo Info;
        bool InfoRead = false;
        bool Unreadable = false;
        bool Failed = false;  // the picture holds a failure text
        // The job's reference, handed back so that it is let go on the GUI
        // thread.
        std::shared_ptr<std::atomic<WavePictureState>> State;
    };

    // A registered job as the GUI thread sees it.
    struct Registered {
        std::uint64_t Id = 0;
        RecordPtr Record;  // keeps the record's memory until the job is done
        QPointer<QWidget> Owner;
        int Row = 0;
        const QWidget* OwnerKey = nullptr;  // reading ahead: whose it is; compared, never used
    };

    // A picture read ahead that no paint has shown yet, and whose list it is.
    struct Shown {
        const QWidget* OwnerKey = nullptr;
        RecordPtr Record;
    };

    void SetPaused(bool paused);
    void SetHook(std::function<void(const std::string&)> hook);
    void SetBufferProbe(std::function<void(const std::string&, std::size_t)> probe);

    static std::shared_ptr<Result> RunJob(Job& job, WaveSamples& audio);
    static void DrawPicture(const Job& job, WaveSamples& audio, Result& result);
    static void DrawFromFile(const Job& job, WaveSamples& audio, Result& result);
    static std::vector<std::shared_ptr<Result>> LoadKeptPictures(std::vector<Job>& jobs);

    static void ForgetJobFor(const CAudioDataRecord& record, std::vector<Registered>& registry, std::deque<Job>& queue);
    std::vector<Registered> TakeReadAhead(const QWidget* owner);
    void DeliverReadAhead(Registered& job, Result& result);
    void EnsureRunning();
    void Work();
    void DeliverFinished();
    void Deliver(Result& result);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Registered> registered_;
    std::deque<Job> queue_;
    std::vector<Registered> aheadRegistered_;
    std::deque<Job> ahead_;                          // taken only while queue_ is empty
    std::vector<std::shared_ptr<Result>> finished_;  // waiting for the GUI thread
    std::vector<std::thread> threads_;
    bool stop_ = false;
    bool paused_ = false;
    std::function<void(const std::string&)> hook_;
    std::function<void(const std::string&, std::size_t)> bufferProbe_;
    ThreadWake* receiver_ = nullptr;
    IPictureStore* store_ = nullptr;
    std::uint64_t nextId_ = 1;
    std::vector<Shown> aheadShown_;  // GUI thread only, no lock
    std::uint64_t fullRefusals_ = 0;  // GUI thread only, no lock
};

// Draws text in red (255, 0, 0) at x and vertically centred on cell:
// y + cell height / 2 - text height / 2 in integer arithmetic. transparent
// switches the background mode to transparent for the drawing; pen and
// background mode are as before afterwards.
void DrawCellMessage(QPainter& p, int x, int y, const QString& text, const QRect& cell, bool transparent);

}  // namespace wavoria
