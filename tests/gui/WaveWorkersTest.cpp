#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browse/QtDrawSurface.h"
#include "browse/WavePictures.h"
#include "browse/WavePicturesTesting.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::Signal;
using test::TempDir;

constexpr int Generous = 20000;  // ms to wait for a worker's result
const QRect Cell(0, 0, 200, 39);

// A widget that remembers the picture-ready events it receives.
class Owner : public QWidget {
public:
    std::vector<int> rows;
    std::vector<const CAudioDataRecord*> records;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == WavePictureReadyEvent::EventType) {
            const auto* ready = static_cast<WavePictureReadyEvent*>(e);
            rows.push_back(ready->Row());
            records.push_back(ready->Record());
            return true;
        }
        return QWidget::event(e);
    }
};

// Holds worker threads at the start of their jobs until opened. The hook
// shares the state, so a thread that picked the hook up late finds it alive.
class Gate {
public:
    explicit Gate(WavePictures& pictures) : pictures_(pictures)
    {
        WavePicturesTesting::SetHook(pictures_, [s = state_](const std::string&) {
            std::unique_lock lock(s->mutex);
            ++s->entered;
            s->changed.notify_all();
            s->changed.wait(lock, [&] { return s->open; });
        });
    }
    ~Gate()
    {
        WavePicturesTesting::SetHook(pictures_, {});
        Open();
    }
    void WaitEntered(int n)
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->entered >= n; });
    }
    int Entered()
    {
        std::lock_guard lock(state_->mutex);
        return state_->entered;
    }
    void Open()
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        bool open = false;
    };
    WavePictures& pictures_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

int RedPixels(const WaveBitmap& b, int x0 = 0, int y0 = 0, int x1 = WaveBitmap::Width, int y1 = WaveBitmap::Height)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Texts are smoothed: any clear red counts.
            const std::uint32_t rgb = b.At(x, y) & 0xFFFFFFu;
            n += (rgb & 0x00FFFFu) == 0 && (rgb >> 16) >= 0x40;
        }
    return n;
}

bool OnlyBlackAndRed(const WaveBitmap& b)
{
    for (std::uint32_t p : b.Pixels) {
        const std::uint32_t rgb = p & 0xFFFFFFu;
        if (rgb != 0 && (rgb & 0x00FFFFu) != 0) return false;  // some green or blue: not a red shade
    }
    return true;
}

bool AllBlack(const WaveBitmap& b)
{
    for (std::uint32_t p : b.Pixels)
        if ((p & 0xFFFFFFu) != 0) return false;
    return true;
}

// The picture a failure text should give: the text as a cell message on a
// new picture.
WaveBitmap MessagePicture(const char* text)
{
    WaveBitmap b;
    QImage image = WrapWaveBitmap(b);
    QPainter p(&image);
    DrawCellMessage(p, 10, 0, QString::fromLatin1(text), Cell, true);
    return b;
}

class WaveWorkersTest : public ::testing::Test {
protected:
    void Pause(bool paused) { WavePicturesTesting::SetPaused(pictures, paused); }

    CAudioDataRecord& Record(const std::string& path) { return *CreateRecord(path, "x.wav", folder); }

    std::string Audio(const std::string& name, AudioRecipe recipe)
    {
        const std::string path = dir.Sub(name);
        test::WriteAudioFile(path, recipe);
        return path;
    }

    // Starts a job for the record and waits for its ready event.
    void Draw(CAudioDataRecord& record, int limitMs = 5000)
    {
        const std::size_t before = owner.rows.size();
        ASSERT_EQ(pictures.Start(record, &owner, 7, Cell, limitMs), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.rows.size() > before; }, Generous));
        EXPECT_EQ(owner.rows.back(), 7);
    }

    TempDir dir;
    tag_Folder folder{"f", "/"};
    Owner owner;
    WavePictures pictures;  // declared last: its threads are joined before the rest goes
};

WavePictureState State(const CAudioDataRecord& r)
{
    return r.PictureState.load();
}

TEST_F(WaveWorkersTest, StartGivesABlackPictureAtOnceAndTheDrawingArrivesWithTheEvent)
{
    CAudioDataRecord& r = Record(Audio("mono.wav", AudioRecipe{}));
    EXPECT_EQ(State(r), WavePictureState::None);
    ASSERT_EQ(pictures.Start(r, &owner, 3, Cell, 5000), 1);
    ASSERT_TRUE(r.WavePicture);
    EXPECT_TRUE(AllBlack(*r.WavePicture));
    EXPECT_TRUE(IsWavePictureBeingDrawn(r));
    EXPECT_EQ(pictures.RegisteredCount(), 1);
    // A picture already there: never a second job.
    EXPECT_EQ(pictures.Start(r, &owner, 3, Cell, 5000), 0);
    EXPECT_EQ(pictures.RegisteredCount(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.rows.empty(); }, Generous));
    EXPECT_EQ(owner.rows, std::vector<int>{3});
    EXPECT_EQ(owner.records, std::vector<const CAudioDataRecord*>{&r});
    EXPECT_FALSE(IsWavePictureBeingDrawn(r));
    EXPECT_EQ(State(r), WavePictureState::Ready);
    EXPECT_EQ(pictures.RegisteredCount(), 0);
    EXPECT_GT(RedPixels(*r.WavePicture), 200);
    EXPECT_EQ(r.Info, (AudioInfo{test::Wav16, 44100, 1, 100}));
}

TEST_F(WaveWorkersTest, MonoAndStereoPicturesShowTheirChannelsWhereTheyBelong)
{
    // Mono sine: spread over the whole height and width.
    CAudioDataRecord& mono =
        Record(Audio("mono.aiff", AudioRecipe{test::Aiff16, 22050, 1, 22050, Signal::Sine, 441.0, 0.9}));
    Draw(mono);
    EXPECT_TRUE(OnlyBlackAndRed(*mono.WavePicture));
    EXPECT_GT(RedPixels(*mono.WavePicture, 0, 0, 200, 10), 0);
    EXPECT_GT(RedPixels(*mono.WavePicture, 0, 28, 200, 38), 0);
    EXPECT_GT(RedPixels(*mono.WavePicture, 190, 0, 200, 38), 0);
    EXPECT_EQ(mono.Info.Format, test::Aiff16);
    EXPECT_EQ(mono.Info.LengthMs, 1000);

    // Stereo whose first channel is silent: the upper half holds only its
    // zero line (row 10), the second channel swings in the lower half.
    {
        AudioRecipe left{test::Au16, 8000, 1, 800, Signal::Silence};
        AudioRecipe right{test::Au16, 8000, 1, 800, Signal::Sine, 400.0, 0.9};
        const auto l = test::MakeSamples(left), rs = test::MakeSamples(right);
        AudioData data;
        data.Info = AudioInfo{test::Wav16, 8000, 2, 100};
        for (std::size_t i = 0; i < l.size(); ++i) {
            data.Samples.push_back(l[i]);
            data.Samples.push_back(rs[i]);
        }
        data.SampleCount = static_cast<std::int32_t>(data.Samples.size());
        ASSERT_EQ(WriteWave(dir.Sub("stereo.wav"), data.Info, data), 1);
    }
    CAudioDataRecord& stereo = Record(dir.Sub("stereo.wav"));
    Draw(stereo);
    EXPECT_EQ(stereo.Info.Channels, 2);
    EXPECT_EQ(RedPixels(*stereo.WavePicture, 0, 0, 200, 10), 0);
    EXPECT_GT(RedPixels(*stereo.WavePicture, 0, 10, 200, 11), 190);
    EXPECT_EQ(RedPixels(*stereo.WavePicture, 0, 11, 200, 19), 0);
    EXPECT_GT(RedPixels(*stereo.WavePicture, 0, 19, 200, 25), 0);
    EXPECT_GT(RedPixels(*stereo.WavePicture, 0, 33, 200, 38), 0);
}

TEST_F(WaveWorkersTest, ThreeChannelsAreReportedInRedText)
{
    CAudioDataRecord& r = Record(Audio("three.au", AudioRecipe{test::Au16, 44100, 3, 4410}));
    Draw(r);
    EXPECT_EQ(r.Info.Channels, 3);
    EXPECT_EQ(r.Info.Format, test::Au16);
    EXPECT_GT(RedPixels(*r.WavePicture), 20);
    EXPECT_EQ(RedPixels(*r.WavePicture, 0, 0, 10, 38), 0);  // the text starts at x 10
    EXPECT_EQ(RedPixels(*r.WavePicture, 0, 0, 200, 1), 0);  // and at y 1
    EXPECT_TRUE(OnlyBlackAndRed(*r.WavePicture));
    EXPECT_FALSE(r.HasFlag(AudioUnreadable));
    EXPECT_EQ(State(r), WavePictureState::Ready);  // drawn as the drawing does it, no failure
}

struct FailureCase {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // the record's path
    bool fileMissing;                                 // mark the record so
    const char* text;
    bool unreadable;  // the record ends up AudioUnreadable
    AudioInfo info;   // what the record's Info holds afterwards
};

TEST_F(WaveWorkersTest, FailuresDrawTheirTextIntoThePicture)
{
    const std::vector<FailureCase> cases{
        // The mark wins over a perfectly readable file: it is never opened.
        {"marked missing",
         [](const TempDir& d) {
             const std::string p = d.Sub("there.wav");
             test::WriteAudioFile(p, AudioRecipe{});
             return p;
         },
         true, "file not found", false, AudioInfo{}},
        {"not audio",
         [](const TempDir& d) {
             const std::string p = d.Sub("text.wav");
             test::WriteNonAudioFile(p);
             return p;
         },
         false, "could not open audio", true, AudioInfo{}},
        {"absent, not marked", [](const TempDir& d) { return d.Sub("nowhere.wav"); }, false, "could not open audio",
         true, AudioInfo{}},
        {"no frames",
         [](const TempDir& d) {
             const std::string p = d.Sub("empty.wav");
             test::WriteAudioFile(p, AudioRecipe{test::Wav16, 44100, 1, 0});
             return p;
         },
         false, "Thread CreateWaveBild failed", false, AudioInfo{test::Wav16, 44100, 1, 0}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioDataRecord& r = Record(c.make(dir));
        if (c.fileMissing) r.SetFlag(FileMissing);
        Draw(r);
        const WaveBitmap expected = MessagePicture(c.text);
        EXPECT_GT(RedPixels(expected), 20);
        EXPECT_TRUE(r.WavePicture->Pixels == expected.Pixels);
        EXPECT_EQ(r.HasFlag(AudioUnreadable), c.unreadable);
        EXPECT_EQ(r.Info, c.info);
        EXPECT_EQ(State(r), WavePictureState::Failed);
        EXPECT_FALSE(IsWavePictureBeingDrawn(r));
    }
}

// A FIFO named like audio is unreadable at once and holds no thread: the
// file beside it is drawn, and the pool joins when the test ends.
TEST_F(WaveWorkersTest, AFifoIsUnreadableWithoutHoldingAThread)
{
    const std::string fifo = dir.Sub("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CAudioDataRecord& pipe = Record(fifo);
    CAudioDataRecord& good = Record(Audio("good.wav", AudioRecipe{}));
    ASSERT_EQ(pictures.Start(pipe, &owner, 1, Cell, 5000), 1);
    ASSERT_EQ(pictures.Start(good, &owner, 2, Cell, 5000), 1);
    const bool both = QTest::qWaitFor([&] { return owner.rows.size() >= 2; }, Generous);
    if (!both) {
        // A thread stuck in the FIFO's open goes on once a writer came and
        // went, so that the pool can still be joined.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(both);
    EXPECT_EQ(State(pipe), WavePictureState::Failed);
    EXPECT_TRUE(pipe.HasFlag(AudioUnreadable));
    EXPECT_TRUE(pipe.WavePicture->Pixels == MessagePicture("could not open audio").Pixels);
    EXPECT_EQ(State(good), WavePictureState::Ready);
}

// A thread keeps its sample buffer for the next file, unless a file (here
// read without a limit, as 24 MB of doubles) needed far more than a picture
// usually does.
TEST_F(WaveWorkersTest, AThreadKeepsItsBufferButNotAfterAnOutlier)
{
    std::mutex m;
    std::vector<std::pair<std::string, std::size_t>> kept;
    WavePicturesTesting::SetBufferProbe(pictures, [&](const std::string& path, std::size_t capacity) {
        std::lock_guard lock(m);
        kept.emplace_back(path, capacity);
    });
    const std::string usual = Audio("usual.wav", AudioRecipe{test::Wav16, 44100, 2, 44100 * 5});
    const std::string outlier = Audio("outlier.flac", AudioRecipe{test::Flac16, 44100, 1, 3'000'000});
    Draw(Record(usual));
    Draw(Record(outlier), NoLimit);
    WavePicturesTesting::SetBufferProbe(pictures, {});

    std::lock_guard lock(m);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].first, usual);
    EXPECT_GE(kept[0].second, 441000u);
    EXPECT_EQ(kept[1].first, outlier);
    EXPECT_LT(kept[1].second, 3'000'000u);
}

TEST_F(WaveWorkersTest, ARecordAlreadyUnreadableGetsNothingDrawnAndNoEvent)
{
    CAudioDataRecord& r = Record(Audio("fine.wav", AudioRecipe{}));
    r.SetFlag(AudioUnreadable);
    // A second record after it, on the same owner, tells when the first one's
    // result must have been handled too.
    CAudioDataRecord& later = Record(Audio("later.wav", AudioRecipe{}));
    Pause(true);
    ASSERT_EQ(pictures.Start(r, &owner, 1, Cell, 5000), 1);
    ASSERT_EQ(pictures.Start(later, &owner, 2, Cell, 5000), 1);
    Pause(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.RegisteredCount() == 0; }, Generous));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.rows, std::vector<int>{2});
    ASSERT_TRUE(r.WavePicture);
    EXPECT_TRUE(AllBlack(*r.WavePicture));
    EXPECT_EQ(r.Info, AudioInfo{});
    // The black picture is shown from now on, and never asked for again.
    EXPECT_EQ(State(r), WavePictureState::Failed);
    EXPECT_TRUE(HasFinishedWavePicture(r));
    EXPECT_EQ(pictures.Start(r, &owner, 1, Cell, 5000), 0);
}

TEST_F(WaveWorkersTest, ALimitOfZeroNeverMakesAPicture)
{
    CAudioDataRecord& r = Record(Audio("fine.wav", AudioRecipe{}));
    EXPECT_EQ(pictures.Start(r, &owner, 0, Cell, 0), 1);
    EXPECT_EQ(pictures.Start(r, &owner, 0, Cell, 0), 1);
    EXPECT_FALSE(r.WavePicture);
    EXPECT_EQ(pictures.RegisteredCount(), 0);
    EXPECT_FALSE(IsWavePictureBeingDrawn(r));
    EXPECT_EQ(State(r), WavePictureState::None);
}

TEST_F(WaveWorkersTest, SixtyFourJobsFillTheRegistryAndTheNextWaitsForAFreePlace)
{
    const std::string path = Audio("short.wav", AudioRecipe{test::Wav16, 8000, 1, 80});
    std::vector<CAudioDataRecord*> records;
    for (int i = 0; i <= MaxWaveWorkers; ++i) records.push_back(&Record(path));

    Pause(true);
    for (int i = 0; i < MaxWaveWorkers; ++i) ASSERT_EQ(pictures.Start(*records[i], &owner, i, Cell, 1000), 1);
    EXPECT_EQ(pictures.RegisteredCount(), MaxWaveWorkers);
    CAudioDataRecord& last = *records.back();
    EXPECT_EQ(pictures.Start(last, &owner, MaxWaveWorkers, Cell, 1000), 0);
    EXPECT_FALSE(last.WavePicture);
    EXPECT_FALSE(IsWavePictureBeingDrawn(last));
    EXPECT_EQ(State(last), WavePictureState::None);

    Pause(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.rows.empty(); }, Generous));
    // The event comes after its job left the registry: the retry gets a place.
    EXPECT_EQ(pictures.Start(last, &owner, MaxWaveWorkers, Cell, 1000), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.rows.size() == MaxWaveWorkers + 1u; }, Generous));
    for (CAudioDataRecord* r : records) EXPECT_GT(RedPixels(*r->WavePicture), 100);
}

TEST_F(WaveWorkersTest, ARecordLetGoWhileItsJobRunsIsFreedOnlyAfterwardsAndGetsNothing)
{
    Gate gate(pictures);
    tag_Folder own("own", "/");
    CAudioDataRecord* r = CreateRecord(Audio("gone.wav", AudioRecipe{}), "gone.wav", own);
    const std::weak_ptr<CAudioDataRecord> watch = r->weak_from_this();
    ASSERT_EQ(pictures.Start(*r, &owner, 4, Cell, 5000), 1);
    gate.WaitEntered(1);
    DetachRecord(*r, own);  // the last container: the record is gone
    EXPECT_FALSE(watch.expired());
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.RegisteredCount() == 0; }, Generous));
    EXPECT_TRUE(watch.expired());
}

// New options throw pictures away while their jobs may still run; the record
// asks again, and only the new job's picture may land.
TEST_F(WaveWorkersTest, APictureAskedForAgainForgetsTheOlderJob)
{
    Gate gate(pictures);
    CAudioDataRecord& r = Record(Audio("again.wav", AudioRecipe{}));
    ASSERT_EQ(pictures.Start(r, &owner, 1, Cell, 5000), 1);
    gate.WaitEntered(1);  // the old job is being drawn
    EXPECT_EQ(State(r), WavePictureState::Drawing);
    DiscardWavePicture(r);
    EXPECT_EQ(State(r), WavePictureState::None);
    EXPECT_FALSE(r.WavePicture);
    ASSERT_EQ(pictures.Start(r, &owner, 2, Cell, 1000), 1);
    EXPECT_EQ(pictures.RegisteredCount(), 1);

    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.RegisteredCount() == 0 && gate.Entered() == 2; }, Generous));
    EXPECT_EQ(owner.rows, std::vector<int>{2});
    EXPECT_EQ(State(r), WavePictureState::Ready);
}

TEST_F(WaveWorkersTest, DestroyAllForgetsRunningAndQueuedJobs)
{
    Gate gate(pictures);
    const std::string path = Audio("many.wav", AudioRecipe{});
    std::vector<CAudioDataRecord*> records;
    for (int i = 0; i < 12; ++i) {
        records.push_back(&Record(path));
        ASSERT_EQ(pictures.Start(*records.back(), &owner, i, Cell, 5000), 1);
    }
    gate.WaitEntered(1);
    pictures.DestroyAll();
    EXPECT_EQ(pictures.RegisteredCount(), 0);
    for (CAudioDataRecord* r : records) EXPECT_FALSE(IsWavePictureBeingDrawn(*r));
    gate.Open();

    // A job started afterwards goes through; the forgotten ones that were
    // running deliver nothing, the queued ones never run.
    CAudioDataRecord& fresh = Record(path);
    ASSERT_EQ(pictures.Start(fresh, &owner, 99, Cell, 5000), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.rows.empty(); }, Generous));
    // Joined threads have sent whatever they had.
    pictures.Shutdown();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.rows, std::vector<int>{99});
    EXPECT_LE(gate.Entered(), static_cast<int>(WavePictures::ThreadCount()) + 1);
    for (CAudioDataRecord* r : records) {
        EXPECT_TRUE(AllBlack(*r->WavePicture));
        EXPECT_EQ(State(*r), WavePictureState::Failed);  // the black picture stays, as a finished one
    }
    EXPECT_GT(RedPixels(*fresh.WavePicture), 100);
    EXPECT_EQ(State(fresh), WavePictureState::Ready);
}

TEST_F(WaveWorkersTest, AnOwnerDeletedWhileItsJobRunsIsNotNotifiedButTheRecordGetsItsPicture)
{
    Gate gate(pictures);
    CAudioDataRecord& r = Record(Audio("orphan.wav", AudioRecipe{}));
    auto* gone = new Owner;
    ASSERT_EQ(pictures.Start(r, gone, 0, Cell, 5000), 1);
    gate.WaitEntered(1);
    delete gone;
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.RegisteredCount() == 0; }, Generous));
    QCoreApplication::processEvents();
    EXPECT_GT(RedPixels(*r.WavePicture), 100);
}

TEST_F(WaveWorkersTest, ShutdownDropsQueuedJobsAndTheWorkersComeBackOnTheNextStart)
{
    const std::string path = Audio("again.wav", AudioRecipe{});
    CAudioDataRecord& queued = Record(path);
    Pause(true);
    ASSERT_EQ(pictures.Start(queued, &owner, 0, Cell, 5000), 1);
    pictures.Shutdown();  // returns although the job never ran
    EXPECT_EQ(pictures.RegisteredCount(), 0);
    Pause(false);

    CAudioDataRecord& next = Record(path);
    Draw(next);
    EXPECT_GT(RedPixels(*next.WavePicture), 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.rows, std::vector<int>{7});
    EXPECT_TRUE(AllBlack(*queued.WavePicture));
    EXPECT_EQ(State(queued), WavePictureState::Failed);
}

TEST_F(WaveWorkersTest, AJobMovesTheStateFromQueuedThroughDrawingToReady)
{
    CAudioDataRecord& r = Record(Audio("steps.wav", AudioRecipe{}));
    Pause(true);
    ASSERT_EQ(pictures.Start(r, &owner, 0, Cell, 5000), 1);
    EXPECT_EQ(State(r), WavePictureState::Queued);
    EXPECT_FALSE(HasFinishedWavePicture(r));
    Gate gate(pictures);
    Pause(false);
    gate.WaitEntered(1);
    EXPECT_EQ(State(r), WavePictureState::Drawing);
    EXPECT_FALSE(HasFinishedWavePicture(r));
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.rows.empty(); }, Generous));
    EXPECT_EQ(State(r), WavePictureState::Ready);
    EXPECT_TRUE(HasFinishedWavePicture(r));
}

// Thrown away before a worker took the job, and not asked for again: the
// worker does not mark it Drawing, and the job's picture still lands.
TEST_F(WaveWorkersTest, AWorkerLeavesAPictureThrownAwayBeforeItsJobStartedWithoutAState)
{
    Gate gate(pictures);
    CAudioDataRecord& r = Record(Audio("late.wav", AudioRecipe{}));
    Pause(true);
    ASSERT_EQ(pictures.Start(r, &owner, 6, Cell, 5000), 1);
    DiscardWavePicture(r);
    Pause(false);
    gate.WaitEntered(1);
    EXPECT_EQ(State(r), WavePictureState::None);
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.rows.empty(); }, Generous));
    EXPECT_EQ(State(r), WavePictureState::Ready);
    EXPECT_GT(RedPixels(*r.WavePicture), 100);
}

TEST_F(WaveWorkersTest, TwoPoolsKeepTheirOwnRegistriesAndThreads)
{
    const std::string path = Audio("both.wav", AudioRecipe{test::Wav16, 8000, 1, 80});
    std::vector<CAudioDataRecord*> held;
    for (int i = 0; i < MaxWaveWorkers; ++i) held.push_back(&Record(path));
    CAudioDataRecord& mine = Record(path);
    {
        WavePictures other;
        WavePicturesTesting::SetPaused(other, true);
        for (CAudioDataRecord* r : held) ASSERT_EQ(other.Start(*r, &owner, 1, Cell, 1000), 1);
        EXPECT_EQ(other.RegisteredCount(), MaxWaveWorkers);
        EXPECT_EQ(pictures.RegisteredCount(), 0);
        // The other pool is full and paused; this one is neither.
        Draw(mine);
        EXPECT_EQ(State(mine), WavePictureState::Ready);
        EXPECT_EQ(other.RegisteredCount(), MaxWaveWorkers);
        // A record with a job in one pool gets none from the other.
        EXPECT_EQ(pictures.Start(*held[0], &owner, 1, Cell, 1000), 0);
    }  // the other pool goes: its jobs are dropped, its threads joined
    QCoreApplication::processEvents();
    for (CAudioDataRecord* r : held) EXPECT_EQ(State(*r), WavePictureState::Failed);
    EXPECT_EQ(owner.rows, std::vector<int>{7});
    EXPECT_EQ(pictures.RegisteredCount(), 0);
}

}  // namespace
}  // namespace wavoria
