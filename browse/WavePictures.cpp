#include "browse/WavePictures.h"

#include <pthread.h>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "browse/QtDrawSurface.h"
#include "browse/ThreadWake.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "core/Cores.h"
#include "core/PictureStore.h"
#include "core/RegularFile.h"
#include "core/WaveDrawing.h"

namespace wavoria {

namespace {

const char* const FileNotFoundText = "file not found";
const char* const NoSamplesText = "Thread CreateWaveBild failed";

// The most a worker thread's sample buffers keep between files: 16 MB, far
// above the default 5 s of a multichannel 96 kHz file. Buffers that grew
// beyond (a long AudioMs, a file with many channels) are freed after the file.
constexpr std::size_t KeptSampleBytes = std::size_t{16} << 20;

// Read-ahead jobs a worker takes together, asking the store once for all.
constexpr std::size_t AheadBatch = 32;

void DrawMessage(QtDrawSurface& surface, const char* text, int cellHeight)
{
    DrawCellMessage(surface.Painter(), 10, 0, QString::fromLatin1(text), QRect(0, 0, WaveBitmap::Width, cellHeight),
                    true);
}

// Which drawing of the file as it is now a kept picture must be; false when
// the path names no regular file.
bool KeyOf(const std::string& path, int limitMs, PictureKey& key)
{
    key.Path = path;
    key.LimitMs = limitMs;
    return FileStamp(path, key.Size, key.ModifiedNs);
}

}  // namespace

// Worker thread: takes the job's picture from the store when it keeps one
// of the file as it is now; otherwise draws it into its own bitmap (the
// texts in a picture are red on the black of a new picture) and gives the
// store a finished waveform.
void WavePictures::DrawPicture(const Job& job, WaveSamples& audio, Result& result)
{
    PictureKey key;
    const bool keyed = job.Store && !(job.Flags & FileMissing) && KeyOf(job.Path, job.LimitMs, key);
    if (keyed && job.Store->LoadPicture(key, *result.Picture, result.Info)) {
        result.Drawn = 1;
        result.InfoRead = true;
        return;
    }
    DrawFromFile(job, audio, result);
    if (keyed && !result.Failed) job.Store->StorePicture(key, *result.Picture, result.Info);
}

void WavePictures::DrawFromFile(const Job& job, WaveSamples& audio, Result& result)
{
    QImage image = WrapWaveBitmap(*result.Picture);
    QtDrawSurface surface(image);
    surface.SetTextColor(QColor(WaveRed.R, WaveRed.G, WaveRed.B));
    result.Drawn = 1;
    const char* failure = nullptr;
    AudioInfo info;
    if (job.Flags & FileMissing) {
        failure = FileNotFoundText;
    } else if (!ReadWaveSamples(job.Path, job.LimitMs, info, audio)) {
        failure = UnreadableAudioText;
        result.Unreadable = true;
    } else {
        result.Info = info;
        result.InfoRead = true;
        if (!DrawWave(surface, audio, info.Channels)) failure = NoSamplesText;
    }
    if (failure) {
        DrawMessage(surface, failure, job.CellHeight);
        result.Failed = true;
    }
}

// Worker thread, reading ahead: the kept pictures of the jobs' files as they
// are now, asked of their store at once; a job whose file has none gets an
// empty result.
std::vector<std::shared_ptr<WavePictures::Result>> WavePictures::LoadKeptPictures(std::vector<Job>& jobs)
{
    std::vector<std::shared_ptr<Result>> results;
    std::vector<PictureKey> keys;
    std::vector<std::shared_ptr<Result>> keyed;  // the result each key answers
    for (const Job& job : jobs) {
        auto result = std::make_shared<Result>();
        result->Id = job.Id;
        PictureKey key;
        if (KeyOf(job.Path, job.LimitMs, key)) {
            keys.push_back(std::move(key));
            keyed.push_back(result);
        }
        results.push_back(std::move(result));
    }
    if (keys.empty()) return results;
    std::vector<std::unique_ptr<WaveBitmap>> pictures;
    std::vector<AudioInfo> infos;
    jobs.front().Store->LoadPictures(keys, pictures, infos);
    for (std::size_t i = 0; i < keyed.size() && i < pictures.size(); ++i) {
        if (!pictures[i]) continue;
        keyed[i]->Picture = std::move(pictures[i]);
        keyed[i]->Info = infos[i];
        keyed[i]->InfoRead = true;
        keyed[i]->Drawn = 1;
    }
    return results;
}

// Worker thread. The job's reference to the record goes into the result.
std::shared_ptr<WavePictures::Result> WavePictures::RunJob(Job& job, WaveSamples& audio)
{
    auto result = std::make_shared<Result>();
    result->Id = job.Id;
    result->State = std::move(job.State);
    if (job.Flags & AudioUnreadable) return result;
    result->Picture = std::make_unique<WaveBitmap>();
    DrawPicture(job, audio, *result);
    return result;
}

namespace {

// GUI thread: a record whose job ends without a picture to store keeps its
// black placeholder, shown from now on as a finished picture. A record whose
// picture was thrown away meanwhile (None) stays without one.
void SettleWithoutPicture(std::atomic<WavePictureState>& state)
{
    for (WavePictureState from : {WavePictureState::Queued, WavePictureState::Drawing}) {
        WavePictureState expected = from;
        if (state.compare_exchange_strong(expected, WavePictureState::Failed)) return;
    }
}

}  // namespace

void DiscardWavePicture(CAudioDataRecord& record)
{
    record.ClearFlag(PictureAhead);
    record.WavePicture.reset();
    record.PictureState.store(WavePictureState::None);
}

WavePictures::~WavePictures()
{
    Shutdown();
}

int WavePictures::Start(CAudioDataRecord& record, QWidget* owner, int row, const QRect& cellRect, int limitMs)
{
    if (record.PictureState.load() != WavePictureState::None) return 0;
    if (limitMs == 0) return 1;
    RecordPtr keep = record.weak_from_this().lock();
    if (!keep) return 0;
    EnsureRunning();
    {
        std::lock_guard lock(mutex_);
        // A record asks again only after its picture was thrown away (new
        // options): the older job is forgotten, so its picture, made the old
        // way, can never land after the new one. Reading ahead would only
        // ask the store again.
        ForgetJobFor(record, registered_, queue_);
        ForgetJobFor(record, aheadRegistered_, ahead_);
        if (registered_.size() >= static_cast<std::size_t>(MaxWaveWorkers)) {
            ++fullRefusals_;
            return 0;
        }
        const std::uint64_t id = nextId_++;
        // Set under the lock: a worker takes the job, and moves the state on
        // to Drawing, only after this.
        record.PictureState.store(WavePictureState::Queued);
        queue_.push_back(Job{id, record.Path, record.Flags.load(), limitMs, cellRect.height(), store_,
                             std::shared_ptr<std::atomic<WavePictureState>>(keep, &record.PictureState)});
        registered_.push_back(Registered{id, std::move(keep), QPointer<QWidget>(owner), row});
    }
    wake_.notify_one();
    record.WavePicture = std::make_unique<WaveBitmap>();
    return 1;
}

void WavePictures::ReadAhead(const std::vector<std::pair<int, RecordPtr>>& rows, QWidget* owner, int limitMs)
{
    std::vector<Shown> shown;
    std::erase_if(aheadShown_, [&](Shown& s) {
        if (s.OwnerKey != owner) return false;
        shown.push_back(std::move(s));
        return true;
    });
    std::vector<Registered> dropped = TakeReadAhead(owner);
    // What the list still shows keeps its picture, and is still waited for.
    std::unordered_set<const CAudioDataRecord*> asked;
    for (const auto& [row, record] : rows)
        if (record) asked.insert(record.get());
    for (Shown& s : shown) {
        if (asked.count(s.Record.get()) && s.Record->HasFlag(PictureAhead)) {
            aheadShown_.push_back(std::move(s));
        } else if (s.Record->HasFlag(PictureAhead)) {
            DiscardWavePicture(*s.Record);
        }
    }
    if (limitMs == 0 || rows.empty()) return;
    EnsureRunning();
    {
        std::lock_guard lock(mutex_);
        if (!store_) return;
        int taken = 0;
        for (const auto& [row, record] : rows) {
            if (taken == MaxReadAhead) break;
            if (!record || record->PictureState.load() != WavePictureState::None) continue;
            const std::uint32_t flags = record->Flags.load();
            if (flags & (FileMissing | AudioUnreadable)) continue;
            const std::uint64_t id = nextId_++;
            ahead_.push_back(Job{id, record->Path, flags, limitMs, 0, store_, nullptr});
            aheadRegistered_.push_back(Registered{id, record, QPointer<QWidget>(owner), row, owner});
            ++taken;
        }
    }
    wake_.notify_all();
    // The records of forgotten jobs are let go here, after the lock.
}

void WavePictures::ForgetReadAhead(const QWidget* owner)
{
    std::vector<Registered> dropped = TakeReadAhead(owner);
    std::erase_if(aheadShown_, [&](const Shown& s) {
        if (s.OwnerKey != owner) return false;
        if (s.Record->HasFlag(PictureAhead)) DiscardWavePicture(*s.Record);
        return true;
    });
}

// GUI thread: takes owner's read-ahead jobs out of the queue and the
// registry; the caller lets their records go.
std::vector<WavePictures::Registered> WavePictures::TakeReadAhead(const QWidget* owner)
{
    std::vector<Registered> taken;
    std::lock_guard lock(mutex_);
    std::erase_if(aheadRegistered_, [&](Registered& r) {
        if (r.OwnerKey != owner) return false;
        taken.push_back(std::move(r));
        return true;
    });
    if (taken.empty()) return taken;
    std::vector<std::uint64_t> ids;  // ascending: registered in the order they were given
    for (const Registered& r : taken) ids.push_back(r.Id);
    std::erase_if(ahead_, [&](const Job& job) { return std::binary_search(ids.begin(), ids.end(), job.Id); });
    return taken;
}

void WavePictures::SetStore(IPictureStore* store)
{
    std::lock_guard lock(mutex_);
    store_ = store;
}

void WavePictures::DestroyAll()
{
    std::vector<Registered> dropped, droppedAhead;
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        dropped.swap(registered_);
        ahead_.clear();
        droppedAhead.swap(aheadRegistered_);
    }
    for (const Registered& job : dropped) SettleWithoutPicture(job.Record->PictureState);
    // The records are let go here, after the lock.
}

int WavePictures::RegisteredCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(registered_.size());
}

void WavePictures::Shutdown()
{
    std::vector<std::thread> threads;
    std::vector<Registered> dropped, droppedAhead;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
        threads.swap(threads_);
        dropped.swap(registered_);
        ahead_.clear();
        droppedAhead.swap(aheadRegistered_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
    for (const Registered& job : dropped) SettleWithoutPicture(job.Record->PictureState);
    ThreadWake* receiver = nullptr;
    std::vector<std::shared_ptr<Result>> unsent;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
        receiver_ = nullptr;
        unsent.swap(finished_);  // the threads are joined: nothing more comes
        stop_ = false;
    }
    // Deleting the receiver drops its wake: results still waiting
    // for the GUI thread are let go here.
    delete receiver;
}

void WavePictures::SetPaused(bool paused)
{
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    wake_.notify_all();
}

void WavePictures::SetHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void WavePictures::SetBufferProbe(std::function<void(const std::string&, std::size_t)> probe)
{
    std::lock_guard lock(mutex_);
    bufferProbe_ = std::move(probe);
}

// Under mutex_: the record's job leaves registry and queue, if it has one
// there. The record stays alive: the caller holds it too.
void WavePictures::ForgetJobFor(const CAudioDataRecord& record, std::vector<Registered>& registry,
                                std::deque<Job>& queue)
{
    const auto it =
        std::find_if(registry.begin(), registry.end(), [&](const Registered& r) { return r.Record.get() == &record; });
    if (it == registry.end()) return;
    const std::uint64_t id = it->Id;
    registry.erase(it);
    std::erase_if(queue, [id](const Job& job) { return job.Id == id; });
}

unsigned WavePictures::ThreadCount()
{
    return std::clamp(UsableCores(), 1u, 16u);
}

// GUI thread: starts the threads after construction or a shutdown.
void WavePictures::EnsureRunning()
{
    if (!threads_.empty()) return;
    receiver_ = new ThreadWake([this] { DeliverFinished(); });
    const unsigned count = ThreadCount();
    std::lock_guard lock(mutex_);
    for (unsigned i = 0; i < count; ++i)
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "wave-picture");  // so top -H and debuggers tell them apart
            Work();
        });
}

void WavePictures::Work()
{
    WaveSamples audio;  // reused for every file this thread reads
    for (;;) {
        // One picture job, or read-ahead jobs that share a store.
        std::vector<Job> jobs;
        bool ahead = false;
        std::function<void(const std::string&)> hook;
        std::function<void(const std::string&, std::size_t)> probe;
        ThreadWake* receiver = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || (!paused_ && (!queue_.empty() || !ahead_.empty())); });
            if (stop_) return;
            if (!queue_.empty()) {
                jobs.push_back(std::move(queue_.front()));
                queue_.pop_front();
                // Under the lock, so a new job the GUI thread registers for
                // the record afterwards is never taken for this one. A
                // picture thrown away meanwhile (None) is left so.
                WavePictureState queued = WavePictureState::Queued;
                jobs.front().State->compare_exchange_strong(queued, WavePictureState::Drawing);
            } else {
                ahead = true;
                IPictureStore* const store = ahead_.front().Store;
                while (!ahead_.empty() && jobs.size() < AheadBatch && ahead_.front().Store == store) {
                    jobs.push_back(std::move(ahead_.front()));
                    ahead_.pop_front();
                }
            }
            hook = hook_;
            probe = bufferProbe_;
            receiver = receiver_;
        }
        if (hook)
            for (const Job& job : jobs) hook(job.Path);
        std::vector<std::shared_ptr<Result>> results;
        if (ahead) {
            results = LoadKeptPictures(jobs);
        } else {
            results.push_back(RunJob(jobs.front(), audio));
            if (audio.CapacityBytes() > KeptSampleBytes) audio.Release();
            if (probe) probe(jobs.front().Path, audio.Capacity());
        }
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            first = finished_.empty();
            for (std::shared_ptr<Result>& result : results) finished_.push_back(std::move(result));
        }
        // Results that finish while the GUI thread is busy share one call.
        // receiver is deleted only after this thread was joined.
        if (first) receiver->Post();
    }
}

// GUI thread.
void WavePictures::DeliverFinished()
{
    std::vector<std::shared_ptr<Result>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(finished_);
    }
    for (const std::shared_ptr<Result>& result : batch) Deliver(*result);
}

// GUI thread.
void WavePictures::Deliver(Result& result)
{
    Registered job;
    bool ahead = false;
    {
        std::lock_guard lock(mutex_);
        auto has = [&](const Registered& r) { return r.Id == result.Id; };
        auto it = std::find_if(registered_.begin(), registered_.end(), has);
        if (it != registered_.end()) {
            job = std::move(*it);
            registered_.erase(it);
        } else {
            it = std::find_if(aheadRegistered_.begin(), aheadRegistered_.end(), has);
            if (it == aheadRegistered_.end()) return;  // forgotten meanwhile
            job = std::move(*it);
            aheadRegistered_.erase(it);
            ahead = true;
        }
    }
    if (ahead) {
        DeliverReadAhead(job, result);
        return;
    }
    CAudioDataRecord& record = *job.Record;
    if (result.Drawn > 0 && record.IsAlive()) {
        record.WavePicture = std::move(result.Picture);
        if (result.InfoRead) record.Info = result.Info;
        if (result.Unreadable) record.SetFlag(AudioUnreadable);
        record.PictureState.store(result.Failed ? WavePictureState::Failed : WavePictureState::Ready);
    } else {
        SettleWithoutPicture(record.PictureState);
    }
    if (result.Drawn <= 0) return;
    // Already a queued call from the worker: the owner hears of it at once.
    if (job.Owner) {
        WavePictureReadyEvent ready(job.Row, &record);
        QCoreApplication::sendEvent(job.Owner.data(), &ready);
    }
}

// GUI thread. Only a record that still has neither picture nor job takes
// what was read ahead for it.
void WavePictures::DeliverReadAhead(Registered& job, Result& result)
{
    CAudioDataRecord& record = *job.Record;
    if (result.Drawn <= 0 || !record.IsAlive() || record.PictureState.load() != WavePictureState::None) return;
    record.WavePicture = std::move(result.Picture);
    record.Info = result.Info;
    record.SetFlag(PictureAhead);
    record.PictureState.store(WavePictureState::Ready);
    aheadShown_.push_back(Shown{job.OwnerKey, job.Record});
    if (job.Owner) {
        WavePictureReadyEvent ready(job.Row, &record);
        QCoreApplication::sendEvent(job.Owner.data(), &ready);
    }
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

}  // namespace wavoria
