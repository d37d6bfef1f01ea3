#include "browse/WaveWorkers.h"

#include <pthread.h>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "browse/QtDrawSurface.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "core/WaveDrawing.h"

namespace wavoria {

namespace {

const char* const FileNotFoundText = "file not found";
const char* const UnreadableText = "could not open audio";
const char* const NoSamplesText = "Thread CreateWaveBild failed";

// What a worker thread is given: plain values, never the record.
struct Job {
    std::uint64_t Id = 0;
    std::string Path;
    std::uint32_t Flags = 0;  // the record's flags when the job was made
    int LimitMs = 0;
    int CellHeight = 0;
};

// What a worker thread hands back to the GUI thread.
struct Result {
    std::uint64_t Id = 0;
    int Drawn = 0;  // 0: nothing to store, nothing to announce
    std::unique_ptr<WaveBitmap> Picture;
    AudioInfo Info;
    bool InfoRead = false;
    bool Unreadable = false;
};

// A registered job as the GUI thread sees it.
struct Registered {
    std::uint64_t Id = 0;
    RecordPtr Record;  // keeps the record's memory until the job is done
    QPointer<QWidget> Owner;
    int Row = 0;
};

void DrawMessage(QtDrawSurface& surface, const char* text, int cellHeight)
{
    DrawCellMessage(surface.Painter(), 10, 0, QString::fromLatin1(text), QRect(0, 0, WaveBitmap::Width, cellHeight),
                    true);
}

// Worker thread: draws the job's picture into its own bitmap. The texts in
// a picture are red on the black of a new picture.
void DrawPicture(const Job& job, AudioData& audio, Result& result)
{
    QImage image = WrapWaveBitmap(*result.Picture);
    QtDrawSurface surface(image);
    surface.SetTextColor(QColor(WaveRed.R, WaveRed.G, WaveRed.B));
    result.Drawn = 1;
    if (job.Flags & FileMissing) {
        DrawMessage(surface, FileNotFoundText, job.CellHeight);
        return;
    }
    AudioInfo info;
    if (!ReadAudio(job.Path, job.LimitMs, info, audio)) {
        DrawMessage(surface, UnreadableText, job.CellHeight);
        result.Unreadable = true;
        return;
    }
    result.Info = info;
    result.InfoRead = true;
    if (!DrawWave(surface, audio, info.Channels)) DrawMessage(surface, NoSamplesText, job.CellHeight);
}

std::shared_ptr<Result> RunJob(const Job& job, AudioData& audio)
{
    auto result = std::make_shared<Result>();
    result->Id = job.Id;
    if (job.Flags & AudioUnreadable) return result;
    result->Picture = std::make_unique<WaveBitmap>();
    DrawPicture(job, audio, *result);
    return result;
}

// The registry of picture jobs and the threads that run them.
//
// The GUI thread makes a job from plain values (path, flags, limit, cell
// height), registers it with a RecordPtr and a QPointer to the owner that
// only the GUI thread looks at, and queues it. A fixed pool of threads takes
// the jobs, each with one AudioData reused for every file, and draws each
// picture into a bitmap of the job's own; the result goes back by a queued
// call on receiver_, a GUI-thread object that lives until the threads are
// joined (results that finish close together share one call). Back on the
// GUI thread a result counts only while its job is still registered: the
// job is unregistered, a record still alive takes the picture, Info and
// AudioUnreadable, and then the owner, if it still exists, is sent a
// WavePictureReadyEvent. Worker threads thus never touch a record, a widget
// or a registry entry, and a record is only freed on the GUI thread.
// mutex_ guards the queue, the registry, the finished results, the flags and
// the hook; the threads, the receiver and the hooks are started and stopped
// by the GUI thread.
class WavePool {
public:
    static WavePool& Instance()
    {
        static WavePool pool;
        return pool;
    }

    ~WavePool() { Shutdown(); }

    int Start(CAudioDataRecord& record, QWidget* owner, int row, int cellHeight, int limitMs)
    {
        RecordPtr keep = record.weak_from_this().lock();
        if (!keep) return 0;
        EnsureRunning();
        {
            std::lock_guard lock(mutex_);
            // A record asks again only after its picture was thrown away
            // (new options): the older job is forgotten, so its picture,
            // made the old way, can never land after the new one.
            ForgetJobFor(record);
            if (registered_.size() >= static_cast<std::size_t>(MaxWaveWorkers)) return 0;
            const std::uint64_t id = nextId_++;
            queue_.push_back(Job{id, record.Path, record.Flags.load(), limitMs, cellHeight});
            registered_.push_back(Registered{id, std::move(keep), QPointer<QWidget>(owner), row});
        }
        wake_.notify_one();
        record.WavePicture = std::make_unique<WaveBitmap>();
        return 1;
    }

    void DestroyAll()
    {
        std::vector<Registered> dropped;  // destroyed after the lock is let go
        std::lock_guard lock(mutex_);
        queue_.clear();
        dropped.swap(registered_);
    }

    bool IsRegistered(const CAudioDataRecord& record)
    {
        std::lock_guard lock(mutex_);
        return std::any_of(registered_.begin(), registered_.end(),
                           [&](const Registered& r) { return r.Record.get() == &record; });
    }

    int Count()
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(registered_.size());
    }

    void Shutdown()
    {
        std::vector<std::thread> threads;
        std::vector<Registered> dropped;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
            threads.swap(threads_);
            dropped.swap(registered_);
        }
        wake_.notify_all();
        for (std::thread& t : threads) {
            if (t.joinable()) t.join();
        }
        QObject* receiver = nullptr;
        {
            std::lock_guard lock(mutex_);
            receiver = receiver_;
            receiver_ = nullptr;
            finished_.clear();  // the threads are joined: nothing more comes
            stop_ = false;
        }
        // Results still waiting for the GUI thread go with their receiver.
        if (receiver) {
            if (receiver->thread() == QThread::currentThread())
                delete receiver;
            else
                receiver->deleteLater();
        }
    }

    void SetPaused(bool paused)
    {
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
        }
        wake_.notify_all();
    }

    void SetHook(std::function<void(const std::string&)> hook)
    {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    WavePool() = default;

    // Under mutex_. The record stays alive: the caller holds it too.
    void ForgetJobFor(const CAudioDataRecord& record)
    {
        const auto it = std::find_if(registered_.begin(), registered_.end(),
                                     [&](const Registered& r) { return r.Record.get() == &record; });
        if (it == registered_.end()) return;
        const std::uint64_t id = it->Id;
        registered_.erase(it);
        std::erase_if(queue_, [id](const Job& job) { return job.Id == id; });
    }

    // GUI thread: starts the threads after construction or a shutdown.
    void EnsureRunning()
    {
        if (!threads_.empty()) return;
        receiver_ = new QObject;
        if (QCoreApplication* app = QCoreApplication::instance(); app && hookedApp_ != app) {
            hookedApp_ = app;
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &ShutdownWaveWorkers);
        }
        // Also when the application object goes without an event loop having
        // quit; registered anew with each start, as Qt forgets it once called.
        if (QCoreApplication::instance()) qAddPostRoutine(&ShutdownWaveWorkers);
        const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
        std::lock_guard lock(mutex_);
        for (unsigned i = 0; i < cores; ++i)
            threads_.emplace_back([this] {
                pthread_setname_np(pthread_self(), "wave-picture");  // so top -H and debuggers tell them apart
                Work();
            });
    }

    void Work()
    {
        AudioData audio;  // reused for every file this thread reads
        for (;;) {
            Job job;
            std::function<void(const std::string&)> hook;
            QObject* receiver = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || (!paused_ && !queue_.empty()); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
                hook = hook_;
                receiver = receiver_;
            }
            if (hook) hook(job.Path);
            std::shared_ptr<Result> result = RunJob(job, audio);
            bool first = false;
            {
                std::lock_guard lock(mutex_);
                first = finished_.empty();
                finished_.push_back(std::move(result));
            }
            // Results that finish while the GUI thread is busy share one
            // call. receiver is deleted only after this thread was joined.
            if (first)
                QMetaObject::invokeMethod(
                    receiver, [] { Instance().DeliverFinished(); }, Qt::QueuedConnection);
        }
    }

    // GUI thread.
    void DeliverFinished()
    {
        std::vector<std::shared_ptr<Result>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(finished_);
        }
        for (const std::shared_ptr<Result>& result : batch) Deliver(*result);
    }

    // GUI thread.
    void Deliver(Result& result)
    {
        Registered job;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(registered_.begin(), registered_.end(),
                                   [&](const Registered& r) { return r.Id == result.Id; });
            if (it == registered_.end()) return;  // forgotten meanwhile
            job = std::move(*it);
            registered_.erase(it);
        }
        if (result.Drawn <= 0) return;
        CAudioDataRecord& record = *job.Record;
        if (record.IsAlive()) {
            record.WavePicture = std::move(result.Picture);
            if (result.InfoRead) record.Info = result.Info;
            if (result.Unreadable) record.SetFlag(AudioUnreadable);
        }
        // Already a queued call from the worker: the owner hears of it at once.
        if (job.Owner) {
            WavePictureReadyEvent ready(job.Row);
            QCoreApplication::sendEvent(job.Owner.data(), &ready);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Registered> registered_;
    std::deque<Job> queue_;
    std::vector<std::shared_ptr<Result>> finished_;  // waiting for the GUI thread
    std::vector<std::thread> threads_;
    bool stop_ = false;
    bool paused_ = false;
    std::function<void(const std::string&)> hook_;
    QObject* receiver_ = nullptr;
    std::uint64_t nextId_ = 1;
    QPointer<QCoreApplication> hookedApp_;
};

}  // namespace

int StartWaveWorker(CAudioDataRecord& record, QWidget* owner, int row, const QRect& cellRect, int limitMs)
{
    if (record.WavePicture) return 0;
    if (limitMs == 0) return 1;
    return WavePool::Instance().Start(record, owner, row, cellRect.height(), limitMs);
}

void DestroyAllWaveWorkers()
{
    WavePool::Instance().DestroyAll();
}

bool IsWavePictureBeingDrawn(const CAudioDataRecord& record)
{
    return WavePool::Instance().IsRegistered(record);
}

int RegisteredWaveWorkerCount()
{
    return WavePool::Instance().Count();
}

void ShutdownWaveWorkers()
{
    WavePool::Instance().Shutdown();
}

void DrawCellMessage(QPainter& p, int x, int y, const QString& text, const QRect& cell, bool transparent)
{
    const QPen pen = p.pen();
    const Qt::BGMode mode = p.backgroundMode();
    if (transparent) p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(QColor(255, 0, 0));
    const QFontMetrics metrics = p.fontMetrics();
    const int top = y + cell.height() / 2 - metrics.height() / 2;
    p.drawText(QPoint(x, top + metrics.ascent()), text);
    p.setPen(pen);
    p.setBackgroundMode(mode);
}

void SetWaveWorkersPausedForTest(bool paused)
{
    WavePool::Instance().SetPaused(paused);
}

void SetWaveWorkerHookForTest(std::function<void(const std::string& path)> hook)
{
    WavePool::Instance().SetHook(std::move(hook));
}

}  // namespace wavoria
