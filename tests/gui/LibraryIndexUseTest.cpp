/*
 * Tests the library index in two roles: as the store behind the wave pictures, and as what the
 * whole program remembers between two starts. The picture tests put a counting wrapper between the
 * picture jobs and a real index in a temporary folder, so a picture read back can be told from one
 * drawn anew. The program tests scan a temporary library, end the application, often change files
 * on disk, and start a second application on the same working folder. Scans, pictures, analyses
 * and check walks finish later, through the event loop, so the tests wait for a state under a
 * deadline before they compare.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QPainter>
#include <QTest>
#include <QTreeWidgetItem>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/WavoriaApp.h"
#include "browse/AudioPane.h"
#include "browse/AudioSearch.h"
#include "browse/LeftView.h"
#include "browse/RowPainters.h"
#include "browse/WavePictures.h"
#include "browse/WavePicturesTesting.h"
#include "browse/WavoriaView.h"
#include "core/PictureStore.h"
#include "core/RegularFile.h"
#include "index/LibraryIndex.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// Milliseconds a wait may last. A wait ends as soon as its condition holds, so the large value
// costs time only when a test fails.
constexpr int Generous = 20000;
// Direct calls of Start all pass this one size, so two drawings of the same sound can be compared
// pixel by pixel.
const QRect Cell(0, 0, 200, 39);

// Passes everything to the index and counts what it found and was given.
class CountingStore : public IPictureStore {
public:
    // Keeps a reference only, so the index has to outlive this wrapper. The fixture sees to that
    // by declaring the index first.
    explicit CountingStore(LibraryIndex& index) : index_(index) {}
    bool LoadPicture(const PictureKey& key, WaveBitmap& picture, AudioInfo& info) override
    {
        // A miss leaves Found as it was, so the tests recognise a miss by a count that did not
        // move.
        const bool found = index_.LoadPicture(key, picture, info);
        if (found) ++Found;
        return found;
    }
    void StorePicture(const PictureKey& key, const WaveBitmap& picture, const AudioInfo& info) override
    {
        // Counts that a picture was handed over, not that it reached the disk; a test that wants
        // to read it back calls Flush on the index first.
        ++Stored;
        index_.StorePicture(key, picture, info);
    }
    // Atomic, so the counts stay right when the store is called from another thread than the one
    // that reads them.
    std::atomic<int> Found{0}, Stored{0};

private:
    LibraryIndex& index_;
};

// Stands in for a list: it is the widget the picture jobs report to, and it counts their
// announcements.
class Owner : public QWidget {
public:
    int Ready = 0;
    std::vector<const CAudioDataRecord*> Records;  // in the order they were announced

protected:
    bool event(QEvent* e) override
    {
        // Everything but the ready event goes on to QWidget, which still needs its ordinary
        // events. The type check is also what makes the static_cast below valid.
        if (e->type() != WavePictureReadyEvent::EventType) return QWidget::event(e);
        ++Ready;
        Records.push_back(static_cast<WavePictureReadyEvent*>(e)->Record());
        return true;
    }
};

// Joins a real index, the counting store and the picture jobs. Draw is the usual way in: it forces
// a new request for a record and returns once the answer has arrived.
class IndexPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = LibraryIndex::Open(dir.Sub("data"));
        // Stops here when the index did not open, since the store below would otherwise be built
        // on a null pointer. GoogleTest still runs TearDown then, so Shutdown has to work without
        // a store.
        ASSERT_TRUE(opened.Index) << opened.Message;
        index = std::move(opened.Index);
        store = std::make_unique<CountingStore>(*index);
    }
    // Stops the picture jobs while the index, the store and the owner widget they work with still
    // exist.
    void TearDown() override { pictures.Shutdown(); }

    // Draws the record's picture afresh, with or without the store.
    WaveBitmap Draw(CAudioDataRecord& record, IPictureStore* from, int limitMs = 5000)
    {
        // Without this a picture from an earlier call would still be on the record, and the
        // comparison could pass on the old one.
        DiscardWavePicture(record);
        pictures.SetStore(from);
        // Taken before Start, so the wait below ends only on an announcement that came after this
        // request.
        const int before = owner.Ready;
        EXPECT_EQ(pictures.Start(record, &owner, 0, Cell, limitMs), 1);
        // qWaitFor runs the event loop, and that is where the owner receives the ready event; a
        // plain sleep would never see the count rise.
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.Ready > before; }, Generous));
        EXPECT_EQ(record.PictureState.load(), WavePictureState::Ready);
        // Returns a copy, which outlives the next discard of the record's picture. Without a
        // picture the result is an empty bitmap, so the caller's comparison fails instead of
        // following a null pointer.
        return record.WavePicture ? *record.WavePicture : WaveBitmap();
    }

    // Members are destroyed from the last to the first: the picture jobs, the store, the index it
    // refers to, and this folder with the files at the very end. Keep that order when adding one.
    TempDir dir;
    // Owns the records that CreateRecord makes, which is why the tests can hold plain references
    // to them.
    tag_Folder folder{"f", "/"};
    Owner owner;
    std::unique_ptr<LibraryIndex> index;
    std::unique_ptr<CountingStore> store;
    WavePictures pictures;
};

// Draws each sound three times at one limit: from the file without a store, from the file with a
// store that does not know it yet, and from the index. All three have to agree in every pixel.
TEST_F(IndexPicturesTest, APictureFromTheIndexIsThePictureDrawnFromTheFile)
{
    const struct {
        const char* Name;
        AudioRecipe Recipe;
        // How much of the sound is read. The .au case has 22050 * 3 frames at 22050 Hz, three
        // seconds, against a limit of 1000, so a picture of a partly read file is covered too.
        int LimitMs;
    } cases[] = {
        {"mono.wav", AudioRecipe{}, 5000},
        {"stereo.wav", AudioRecipe{test::Wav16, 48000, 2, 48000, test::Signal::Pulses}, 5000},
        {"deep.aif", AudioRecipe{test::Aiff24, 96000, 1, 9600, test::Signal::Sine, 3000.0, 0.9}, 5000},
        {"longer than read.au", AudioRecipe{test::Au16, 22050, 2, 22050 * 3, test::Signal::Sine, 50.0}, 1000},
        {"quiet.wav", AudioRecipe{test::Wav16, 8000, 1, 800, test::Signal::Silence}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.Sub(c.Name);
        test::WriteAudioFile(path, c.Recipe);
        CAudioDataRecord& record = *CreateRecord(path, c.Name, folder);

        const WaveBitmap fromFile = Draw(record, nullptr, c.LimitMs);
        // Copied because the record's own facts are cleared further down, to see whether the index
        // brings them back.
        const AudioInfo info = record.Info;
        // Baselines for this case, since the counters run on over the whole loop. The first draw
        // with the store must add one to Stored and none to Found, the second the other way round.
        const int found = store->Found, stored = store->Stored;
        EXPECT_EQ(Draw(record, store.get(), c.LimitMs).Pixels, fromFile.Pixels);  // drawn, and kept
        EXPECT_EQ(store->Found, found);
        EXPECT_EQ(store->Stored, stored + 1);
        // Has the picture written before the next draw looks it up.
        index->Flush();
        // Emptied so that equal facts after the next draw can only have come from the index
        // together with the picture.
        record.Info = {};
        EXPECT_EQ(Draw(record, store.get(), c.LimitMs).Pixels, fromFile.Pixels);  // from the index
        EXPECT_EQ(store->Found, found + 1);
        EXPECT_EQ(store->Stored, stored + 1);
        EXPECT_EQ(record.Info, info);
        // Another length read is another picture.
        Draw(record, store.get(), c.LimitMs + 1);
        // The limit is part of what identifies a picture: asking with 5001 after 5000 was kept is
        // a miss, so Found stays where it was.
        EXPECT_EQ(store->Found, found + 1);
    }
}

// A kept picture counts only while the file's size and time are those it was drawn from, and a
// failed drawing must leave nothing in the index.
TEST_F(IndexPicturesTest, AChangedFileIsDrawnAgainAndFailuresAreNotKept)
{
    const std::string path = dir.Sub("changing.wav");
    test::WriteAudioFile(path, AudioRecipe{});
    CAudioDataRecord& record = *CreateRecord(path, "changing.wav", folder);
    Draw(record, store.get());
    ASSERT_EQ(store->Stored, 1);

    // Same size, another time: drawn again from the new sound.
    test::WriteAudioFile(path, AudioRecipe{test::Wav16, 44100, 1, 4410, test::Signal::Pulses});
    // The first entry leaves the access time alone; the second sets a fixed modification time of
    // 1'600'000'000 seconds and 5 nanoseconds. The two writes may lie too close together to differ
    // by themselves. The fixed time also lies in the past, so a check for a newer file would not
    // be enough.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const WaveBitmap changed = Draw(record, store.get());
    EXPECT_EQ(store->Found, 0);
    EXPECT_EQ(store->Stored, 2);
    // Draws once more without any store, straight from the file, to show that the picture above
    // belongs to the new sound.
    EXPECT_EQ(changed.Pixels, Draw(record, nullptr).Pixels);

    // Not audio: the failure text is drawn each time, never kept.
    const std::string bad = dir.Sub("bad.wav");
    test::WriteNonAudioFile(bad);
    CAudioDataRecord& broken = *CreateRecord(bad, "bad.wav", folder);
    DiscardWavePicture(broken);
    // The last Draw took the store away, so it is set again; otherwise the unchanged Stored count
    // below would prove nothing. Draw itself cannot be used here, because it expects the picture
    // to end as Ready.
    pictures.SetStore(store.get());
    const int before = owner.Ready;
    ASSERT_EQ(pictures.Start(broken, &owner, 0, Cell, 5000), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Ready > before; }, Generous));
    EXPECT_EQ(broken.PictureState.load(), WavePictureState::Failed);
    EXPECT_EQ(store->Stored, 2);
}

// Kept pictures read ahead for rows that no paint has asked for yet.
class ReadAheadTest : public IndexPicturesTest {
protected:
    // A file whose picture the index keeps; the record has none yet.
    CAudioDataRecord& Kept(const std::string& name, int pulses = 1)
    {
        const std::string path = dir.Sub(name);
        // The number of pulses sets the length: 3 gives 13230 frames, 300 ms at 44100 Hz, so
        // records made with different counts have different sounds.
        test::WriteAudioFile(path, AudioRecipe{test::Wav16, 44100, 1, 4410 * pulses, test::Signal::Pulses});
        CAudioDataRecord& record = *CreateRecord(path, name, folder);
        // This draw is a miss that gets stored, so Kept raises the owner's Ready count and its
        // list of records. Tests take their baselines after the last call of Kept.
        drawn[&record] = Draw(record, store.get());
        index->Flush();
        // Puts the record back to how a newly listed row looks, without picture or facts, so
        // whatever appears on it later came from the index.
        DiscardWavePicture(record);
        record.Info = {};
        return record;
    }
    static std::vector<std::pair<int, RecordPtr>> Rows(std::initializer_list<CAudioDataRecord*> records)
    {
        // Numbers the rows by their place in the argument list, 0 for the first. The shared
        // pointers keep each record alive for as long as a request holds its row.
        std::vector<std::pair<int, RecordPtr>> rows;
        for (CAudioDataRecord* r : records) rows.emplace_back(static_cast<int>(rows.size()), r->shared_from_this());
        return rows;
    }
    // Paints the record's Wave cell as a list does.
    void Paint(CAudioDataRecord& record)
    {
        // Declared before the painter, so the painter is destroyed first; Qt requires an image to
        // outlive the painter working on it.
        QImage image(200, 40, QImage::Format_RGB32);
        QPainter p(&image);
        // Uses the limit of 5000 that Kept drew with, because another limit would ask for another
        // picture and miss the kept one.
        PaintWaveCell(record, &pictures, &owner, 0, p, false, Qt::white, false, 5000, QRect(0, 0, 200, 40));
    }
    bool Announced(const CAudioDataRecord& record) const
    {
        // Compares addresses only and never follows them. It looks at everything announced since
        // the list was last cleared.
        return std::count(owner.Records.begin(), owner.Records.end(), &record) > 0;
    }

    std::map<const CAudioDataRecord*, WaveBitmap> drawn;  // each kept picture, as drawn from its file
};

// Reads ahead six rows of which only two qualify: changed has another time than its kept picture,
// fresh was never drawn, missing is flagged as gone, and busy already has a job of its own.
TEST_F(ReadAheadTest, KeptPicturesComeToRowsNotYetPaintedAndTheRestIsLeftToItsPaint)
{
    CAudioDataRecord& kept = Kept("kept.wav");
    CAudioDataRecord& keptToo = Kept("kept too.wav", 3);
    CAudioDataRecord& changed = Kept("changed.wav");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, changed.Path.c_str(), times, 0), 0);
    CAudioDataRecord& fresh = *CreateRecord(dir.Sub("fresh.wav"), "fresh.wav", folder);
    test::WriteAudioFile(fresh.Path, AudioRecipe{});
    CAudioDataRecord& missing = Kept("missing.wav");
    missing.SetFlag(FileMissing);
    CAudioDataRecord& busy = Kept("busy.wav");

    // busy's own job is waiting when the rows are read ahead.
    owner.Records.clear();
    // Holds the jobs back, so that busy's request is certain to be still waiting when ReadAhead
    // meets it. Unpaused, it could be finished by then and the case would not be tested.
    WavePicturesTesting::SetPaused(pictures, true);
    ASSERT_EQ(pictures.Start(busy, &owner, 0, Cell, 5000), 1);
    // Both baselines come after the last Kept, whose own draws raised the owner's count.
    const int found = store->Found, announced = owner.Ready;
    pictures.ReadAhead(Rows({&kept, &keptToo, &changed, &fresh, &missing, &busy}), &owner, 5000);
    WavePicturesTesting::SetPaused(pictures, false);
    // Three announcements are due: kept, kept too, and busy from its own job. The registered count
    // must also fall to zero, so no request is left open when the results are checked.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return owner.Ready == announced + 3 && pictures.RegisteredCount() == 0; }, Generous));
    QTest::qWait(50);  // the answers for the others would have come by now

    for (CAudioDataRecord* r : {&kept, &keptToo}) {
        SCOPED_TRACE(r->Name);
        EXPECT_TRUE(Announced(*r));
        ASSERT_TRUE(HasFinishedWavePicture(*r));
        EXPECT_EQ(r->WavePicture->Pixels, drawn[r].Pixels);
        // Kept had emptied the facts, so this rate came out of the index with the picture.
        EXPECT_EQ(r->Info.SampleRate, 44100);
        // The flag marks a picture that no paint has shown yet. It decides later whether the
        // picture may be thrown away.
        EXPECT_TRUE(r->HasFlag(PictureAhead));
    }
    for (CAudioDataRecord* r : {&changed, &fresh, &missing}) {
        SCOPED_TRACE(r->Name);
        EXPECT_FALSE(Announced(*r));
        // None and not Failed: a row the index could not serve has to look untouched, so that its
        // paint still starts an ordinary job.
        EXPECT_EQ(r->PictureState.load(), WavePictureState::None);
        EXPECT_FALSE(r->WavePicture);
    }
    // busy got its picture from its own job, not twice from the index.
    EXPECT_TRUE(Announced(busy));
    EXPECT_EQ(busy.PictureState.load(), WavePictureState::Ready);
    EXPECT_FALSE(busy.HasFlag(PictureAhead));
    // One hit each for kept, kept too and busy. A fourth would mean that busy was looked up by the
    // read ahead as well.
    EXPECT_EQ(store->Found, found + 3);
}

// Each list has its own set of pictures read ahead. A new call lets go of those of the same list
// that were neither painted nor asked for again, and leaves other lists alone.
TEST_F(ReadAheadTest, ANewReadAheadKeepsWhatWasPaintedOrIsAskedForAgainAndThrowsTheRestAway)
{
    CAudioDataRecord& painted = Kept("painted.wav");
    CAudioDataRecord& again = Kept("again.wav");
    CAudioDataRecord& unseen = Kept("unseen.wav");
    CAudioDataRecord& others = Kept("others.wav");
    Owner otherList;
    const int announced = owner.Ready;
    pictures.ReadAhead(Rows({&others}), &otherList, 5000);
    pictures.ReadAhead(Rows({&painted, &again, &unseen}), &owner, 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Ready == announced + 3 && otherList.Ready == 1; }, Generous));
    // Painting clears the flag, and from then on the picture counts as shown and survives both the
    // next read ahead and ForgetReadAhead.
    Paint(painted);
    EXPECT_FALSE(painted.HasFlag(PictureAhead));

    // Asks for one of the three earlier rows. The checks follow without a wait, because the unseen
    // picture is dropped within the call itself.
    pictures.ReadAhead(Rows({&again}), &owner, 5000);
    EXPECT_EQ(painted.PictureState.load(), WavePictureState::Ready);
    EXPECT_EQ(again.PictureState.load(), WavePictureState::Ready);
    EXPECT_EQ(unseen.PictureState.load(), WavePictureState::None);
    EXPECT_FALSE(unseen.WavePicture);
    EXPECT_EQ(others.PictureState.load(), WavePictureState::Ready);  // another list's

    // A list that goes away throws away what it read ahead and never showed.
    pictures.ForgetReadAhead(&owner);
    // again survived the last call only because it was asked for once more. It was never painted,
    // so it goes when its list does.
    EXPECT_EQ(again.PictureState.load(), WavePictureState::None);
    EXPECT_FALSE(again.HasFlag(PictureAhead));
    EXPECT_EQ(painted.PictureState.load(), WavePictureState::Ready);
    EXPECT_EQ(others.PictureState.load(), WavePictureState::Ready);
    // Only a picture no paint showed is thrown away: one painted since is kept.
    Paint(others);
    pictures.ForgetReadAhead(&otherList);
    EXPECT_EQ(others.PictureState.load(), WavePictureState::Ready);
}

// Covers requests that have not been answered yet, where the tests above dealt with finished
// pictures. Pausing the jobs keeps the requests waiting while the calls under test are made.
TEST_F(ReadAheadTest, WhatAReadAheadStillWaitsForIsForgottenByAJobOrByTheListsNextCall)
{
    CAudioDataRecord& painted = Kept("painted.wav");
    CAudioDataRecord& other = Kept("other.wav");
    WavePicturesTesting::SetPaused(pictures, true);
    int found = store->Found, announced = owner.Ready;
    pictures.ReadAhead(Rows({&painted, &other}), &owner, 5000);
    Paint(painted);  // its own job asks the index instead
    WavePicturesTesting::SetPaused(pictures, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.Ready == announced + 2; }, Generous));
    // Two hits for two records: the paint's job took over the request for painted. Had the read
    // ahead kept its own as well, the count would be three.
    EXPECT_EQ(store->Found, found + 2);
    EXPECT_FALSE(painted.HasFlag(PictureAhead));
    EXPECT_TRUE(other.HasFlag(PictureAhead));

    WavePicturesTesting::SetPaused(pictures, true);
    // other still has its picture from the first half, so it is dropped to make the next read
    // ahead ask for it again.
    DiscardWavePicture(other);
    found = store->Found;
    announced = owner.Ready;
    pictures.ReadAhead(Rows({&other}), &owner, 5000);
    // An empty call withdraws what the list still waits for. Once the jobs run again, no lookup
    // and no announcement may follow.
    pictures.ReadAhead({}, &owner, 5000);
    WavePicturesTesting::SetPaused(pictures, false);
    // Nothing is expected to happen, so there is no condition to wait for; a fixed pause gives a
    // wrong answer the time to arrive.
    QTest::qWait(100);
    EXPECT_EQ(owner.Ready, announced);
    EXPECT_EQ(store->Found, found);
    EXPECT_EQ(other.PictureState.load(), WavePictureState::None);
}

TEST_F(ReadAheadTest, AListShowingAFolderSeenBeforeHasThePicturesOfRowsBelowItsViewAtOnce)
{
    std::vector<CAudioDataRecord*> records;
    // Numbers from 100 to 129 keep all names at the same length, so sorting them as text gives the
    // order they were made in. The pulse count runs through 1 to 4, so neighbouring rows differ.
    for (int i = 0; i < 30; ++i) records.push_back(&Kept("sound " + std::to_string(100 + i) + ".wav", 1 + i % 4));
    CWavoriaView list(&pictures);
    list.SetRowHeight(40);
    // At 200 pixels and 40 per row about five of the 30 rows fit, which leaves the last one well
    // below the view.
    list.resize(600, 200);
    list.ShowFolder(folder);
    list.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(records.begin(), records.end(), [](auto* r) { return HasFinishedWavePicture(*r); }); },
        Generous));
    // The rows in view are painted with their pictures; the rest wait unseen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !records.front()->HasFlag(PictureAhead); }, Generous));
    // Finished but still flagged: the last row got its picture without ever being painted.
    EXPECT_TRUE(records.back()->HasFlag(PictureAhead));
    for (CAudioDataRecord* r : records) EXPECT_EQ(r->WavePicture->Pixels, drawn[r].Pixels) << r->Name;

    // Another folder: what was never shown is let go, what was shown stays.
    tag_Folder other("other", "/");
    // Changing the folder has to drop the unshown pictures at once, as the checks below run
    // without a wait.
    list.ShowFolder(other);
    EXPECT_EQ(records.front()->PictureState.load(), WavePictureState::Ready);
    EXPECT_EQ(records.back()->PictureState.load(), WavePictureState::None);
    EXPECT_FALSE(records.back()->WavePicture);
}

// The program as a user runs it: comments typed on files that no collection
// holds come back after a rescan and at the next start.
class IndexAppTest : public ::testing::Test {
protected:
    // Cleared once per test and not between two starts within a test, so a second start sees the
    // settings the first one left.
    void SetUp() override { test::ClearUserSettings(); }

    // Every start in a test uses the same working folder, which is how the second application
    // finds the index file of the first.
    CommandLine Line()
    {
        CommandLine line = ParseCommandLine(
            {QStringLiteral("wavoria"), QStringLiteral("--working-dir=") + QString::fromStdString(work.Path())});
        EXPECT_FALSE(line.ExitNow) << line.Error.toStdString();
        return line;
    }

    // Returns only when the scan has ended. A failed ASSERT leaves just this function and not the
    // test, so callers still check what Find gives them.
    static void Scan(CWavoriaApp& app, const std::string& root)
    {
        app.MainFrame()->StartScan(root);
        ASSERT_TRUE(test::WaitUntil([&] { return app.MainFrame()->ScanRunning() == 0; }));
    }

    // Gives null for a path the library does not hold. Look a record up again after a rescan,
    // which puts new records in place of the old ones.
    static CAudioDataRecord* Find(CWavoriaApp& app, const std::string& path)
    {
        return FindRecordByPath(app.MainFrame()->Scan().Folders(), path);
    }

    // The working folder with the index is kept apart from the scanned files in dir, so the
    // program's own files never turn up in the library.
    TempDir work;
    TempDir dir;
    // Shared by all starts of a test, so the recorded message boxes add up across them unless the
    // test clears them.
    test::FakeServices services;
};

TEST_F(IndexAppTest, CommentsAndColoursComeBackAfterARescanAndAtTheNextStart)
{
    const std::string kick = dir.WriteFile("lib/drums/kick.wav", "");
    const std::string snare = dir.WriteFile("lib/drums/snare.wav", "");
    const std::string pad = dir.WriteFile("lib/pads/pad.wav", "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        ASSERT_TRUE(app.Index());
        EXPECT_EQ(app.Index()->FilePath(), work.Sub("library.sqlite"));
        Scan(app, dir.Sub("lib"));
        ASSERT_TRUE(Find(app, kick) && Find(app, pad) && Find(app, snare));
        app.Doc()->SetComment(*Find(app, kick), "deep\r\nand round");
        app.Doc()->SetColor(*Find(app, pad), 0x00FF00);
        app.Doc()->SetComment(*Find(app, snare), "changed later");
        // Cleared again: nothing to bring back.
        app.Doc()->SetComment(*Find(app, snare), "");
        // These files belong to no collection, so remarks on them go to the index and leave
        // nothing to save in the document.
        EXPECT_FALSE(app.Doc()->IsModified());

        Scan(app, dir.Sub("lib"));
        ASSERT_TRUE(Find(app, kick));
        EXPECT_EQ(Find(app, kick)->Comment, "deep\r\nand round");
        EXPECT_EQ(Find(app, pad)->Color, 0x00FF00);
        EXPECT_EQ(Find(app, snare)->Comment, "");
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    Scan(app, dir.Sub("lib"));
    ASSERT_TRUE(Find(app, kick));
    EXPECT_EQ(Find(app, kick)->Comment, "deep\r\nand round");
    // -1 stands for no colour. kick was given a comment only, and bringing that back must not
    // invent a colour.
    EXPECT_EQ(Find(app, kick)->Color, -1);
    EXPECT_EQ(Find(app, pad)->Color, 0x00FF00);
    EXPECT_EQ(Find(app, snare)->Comment, "");
    EXPECT_TRUE(services.Boxes.Texts.empty());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, FavouriteMarksComeBackAfterARescanAtTheNextStartAndOnACollectionsAudios)
{
    const std::string kick = dir.WriteFile("lib/kick.wav", "");
    const std::string snare = dir.WriteFile("lib/snare.wav", "");
    const std::string elsewhere = dir.WriteFile("other/ride.wav", "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, dir.Sub("other"));
        // The marked file lies outside lib, which is the folder the second start scans, so its
        // mark can only come back through the index.
        app.Doc()->SetFavourite({Find(app, elsewhere)}, true);
        // A collection holds it, and is saved to a file.
        tag_Folder* collection = app.Doc()->AddCollection("Keep");
        app.Doc()->AddToCollection(*collection, {Find(app, elsewhere)}, CWavoriaDoc::Members::MoveToEnd);
        Scan(app, dir.Sub("lib"));
        app.Doc()->SetFavourite({Find(app, kick), Find(app, snare)}, true);
        app.Doc()->SetFavourite({Find(app, snare)}, false);
        Scan(app, dir.Sub("lib"));
        EXPECT_TRUE(Find(app, kick)->HasFlag(Favourite));
        EXPECT_FALSE(Find(app, snare)->HasFlag(Favourite));
        // Adding the collection changed the document. The flag is cleared because the collection
        // is not meant to be saved, and the program should end as if nothing were open.
        app.Doc()->SetModifiedFlag(false);
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    Scan(app, dir.Sub("lib"));
    EXPECT_TRUE(Find(app, kick)->HasFlag(Favourite));
    EXPECT_FALSE(Find(app, snare)->HasFlag(Favourite));
    // The audios a collection file brings get their marks from the index.
    tag_Folder* collection = app.Doc()->AddCollection("From a file");
    // Makes the record by hand, as loading a collection file would. It has no mark until the
    // document is told that the collections were replaced.
    CAudioDataRecord* ride = CreateRecord(elsewhere, "ride.wav", *collection);
    app.Doc()->NotifyCollectionsReplaced();
    EXPECT_TRUE(ride->HasFlag(Favourite));
    app.Doc()->SetModifiedFlag(false);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// A file moved or renamed between two runs: its samples are found in the
// index under the old path, and what the user wrote on it follows it; the
// collections are relinked on request.
TEST_F(IndexAppTest, AMovedFileTakesItsRemarksAlongAndTheCollectionsAreRelinkedOnRequest)
{
    const std::string old = dir.Sub("lib/old/kick.wav"), moved = dir.Sub("lib/new/renamed kick.wav");
    dir.MakeDir("lib/old");
    dir.MakeDir("lib/new");
    // The three sounds have 11025, 5000 and 7000 frames, so a moved file can only match the one it
    // was before.
    test::WriteAudioFile(old, test::AudioRecipe{test::Wav16, 22050, 1, 11025});
    test::WriteAudioFile(dir.Sub("lib/old/other.wav"), test::AudioRecipe{test::Wav16, 22050, 1, 5000});
    // A second one, which may be found in a later batch: the status bar
    // counts both in the end.
    const std::string snare = dir.Sub("lib/old/snare.wav"), snareMoved = dir.Sub("lib/new/snare.wav");
    test::WriteAudioFile(snare, test::AudioRecipe{test::Wav16, 44100, 1, 7000});
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, dir.Sub("lib"));
        CAudioDataRecord* kick = Find(app, old);
        ASSERT_TRUE(kick);
        app.Doc()->SetComment(*kick, "punchy");
        app.Doc()->SetComment(*Find(app, snare), "snappy");
        app.Doc()->SetFavourite({kick}, true);
        app.Doc()->ChangeTags({kick}, {"acoustic"}, {});
        // Moved files are recognised by their samples, so the analyser has to finish before the
        // first run ends.
        ASSERT_TRUE(test::WaitUntil([&] { return !app.MainFrame()->Scan().Analyser().Busy(); }));
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    ASSERT_EQ(std::rename(old.c_str(), moved.c_str()), 0);
    ASSERT_EQ(std::rename(snare.c_str(), snareMoved.c_str()), 0);

    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    // A collection file names the old path, with the comment it had.
    tag_Folder* collection = app.Doc()->AddCollection("Keep");
    CreateRecord(old, "kick.wav", *collection)->Comment = "punchy";
    app.Doc()->NotifyCollectionsReplaced();
    app.Doc()->SetModifiedFlag(false);
    CMainFrame* frame = app.MainFrame();
    Scan(app, dir.Sub("lib"));
    // The scan lists the file under its new name first; the remarks follow once its samples have
    // been recognised. The first Find guards the second against null.
    ASSERT_TRUE(test::WaitUntil([&] { return Find(app, moved) && Find(app, moved)->Comment == "punchy"; }));
    CAudioDataRecord* kick = Find(app, moved);
    EXPECT_TRUE(kick->HasFlag(Favourite));
    EXPECT_EQ(app.Doc()->Tags().Names(kick->TagSet), std::vector<std::string>{"acoustic"});
    EXPECT_EQ(Find(app, dir.Sub("lib/old/other.wav"))->Comment, "") << "other samples: nothing follows";
    // Waits for the final count, because the two files may be recognised in separate batches and
    // the text may pass through a lower number.
    EXPECT_TRUE(test::WaitUntil([&] { return frame->StatusText().startsWith(QStringLiteral("2 moved files found")); }))
        << frame->StatusText().toStdString();
    EXPECT_EQ(Find(app, snareMoved)->Comment, "snappy");
    FileFacts file{moved, 0, 0, {}};
    // Fills in the size and time that were given as 0 above. The index needs both to tell whether
    // its analysis still fits the file.
    ASSERT_TRUE(FileStamp(moved, file.Size, file.ModifiedNs));
    SoundAnalysis kept;
    EXPECT_TRUE(test::WaitUntil([&] { return app.Index()->LoadAnalysis(file, kept); }))
        << "the moved file's analysis is kept after its remarks";

    QAction* relink = frame->Action(cmd::RelinkMovedFiles);
    // Brings the enabled states up to date, so the check below sees the action as it is after the
    // moves were found.
    frame->UpdateCommandUi();
    EXPECT_TRUE(relink->isEnabled());
    // Queued before the trigger, because the question is asked while the command runs and an empty
    // queue would answer Ok.
    services.Boxes.Answers.push_back(MessageAnswer::No);
    relink->trigger();
    EXPECT_EQ(collection->Records.front()->Path, old) << "answered no: nothing changes";
    services.Boxes.Answers.push_back(MessageAnswer::Yes);
    relink->trigger();
    ASSERT_EQ(collection->Records.size(), 1u);
    // The collection now holds the very record of the scanned library, with its remarks, rather
    // than the old record under a new path.
    EXPECT_EQ(collection->Records.front().get(), kick);
    EXPECT_EQ(services.Boxes.Texts.back(), "Relink 1 moved file in the collections? Each takes the place of the file it was.")
        << "only the kick was in a collection";
    app.Doc()->SetModifiedFlag(false);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// The names the main list shows, in its order, as they read on screen.
QStringList ShownNames(CMainFrame& frame)
{
    // Reads the display text in row order, unlike ListedNames, which takes the names from the
    // records and sorts them. The duplicate marks in front of a name are visible only here.
    QStringList names;
    QAbstractItemModel* model = frame.GetAudioList()->model();
    for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
    return names;
}

// A sound, its copy in another container and a byte for byte copy are one group of
// duplicates, marked apart; a sound of other samples is in none; Esc gives
// the folder's rows back.
TEST_F(IndexAppTest, FindDuplicatesListsTheFilesOfTheSameSoundMarkedAndEscGoesBack)
{
    dir.MakeDir("lib/a");
    dir.MakeDir("lib/b");
    test::AudioRecipe kick{test::Wav16, 22050, 1, 11025};
    test::WriteAudioFile(dir.Sub("lib/a/kick.wav"), kick);
    // The same samples written into another container: equal in sound but not in bytes.
    kick.Format = test::Aiff16;
    test::WriteAudioFile(dir.Sub("lib/b/kick.aif"), kick);
    std::filesystem::copy_file(dir.Sub("lib/a/kick.wav"), dir.Sub("lib/b/kick copy.wav"));
    test::WriteAudioFile(dir.Sub("lib/a/snare.wav"), test::AudioRecipe{test::Wav16, 22050, 1, 7000});
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    CMainFrame& frame = *app.MainFrame();
    Scan(app, dir.Sub("lib"));
    // Kept by the analyser's workers just after they answered.
    ASSERT_TRUE(test::WaitUntil([&] {
        for (const char* name : {"lib/a/kick.wav", "lib/b/kick.aif", "lib/b/kick copy.wav", "lib/a/snare.wav"}) {
            FileFacts file{dir.Sub(name), 0, 0, {}};
            SoundAnalysis analysis;
            // A file whose analysis is not in the index yet ends the round with false, and
            // WaitUntil asks again until all four are there.
            if (!FileStamp(file.Path, file.Size, file.ModifiedNs) || !app.Index()->LoadAnalysis(file, analysis))
                return false;
        }
        return true;
    }));
    const QStringList folderRows = ShownNames(frame);

    frame.Action(cmd::FindDuplicates)->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return frame.StatusText().startsWith(QStringLiteral("3 files of the same sound")); }))
        << frame.StatusText().toStdString();
    // Three files share the sound. Two of them, kick.wav and its copy, are also equal in their
    // bytes; the AIFF file is not.
    EXPECT_EQ(frame.StatusText(), QStringLiteral("3 files of the same sound, 2 of them byte for byte the same as another"));
    // The leading 1 is the group's number, "=" marks files with the same bytes, and the wavy sign
    // marks one with only the same samples. snare.wav is in no group and does not appear.
    EXPECT_EQ(ShownNames(frame), (QStringList{QStringLiteral("1 =  kick.wav"), QStringLiteral("1 =  kick copy.wav"),
                                              QStringLiteral("1 \u2248  kick.aif")}));
    // The rows are the records: a click works on them as anywhere.
    EXPECT_EQ(frame.GetAudioList()->RecordAt(2), Find(app, dir.Sub("lib/b/kick.aif")));

    frame.GetAudioList()->setFocus();
    QTest::keyClick(frame.GetAudioList(), Qt::Key_Escape);
    EXPECT_EQ(ShownNames(frame), folderRows);
    app.Doc()->SetModifiedFlag(false);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// Find similar on a row: the chosen sound on top, then the library's sounds
// nearest to it, its own slightly quieter copy first; Esc goes back.
TEST_F(IndexAppTest, FindSimilarListsTheNearestSoundsUnderTheChosenOne)
{
    dir.MakeDir("lib/low");
    dir.MakeDir("lib/other");
    test::AudioRecipe low{test::Wav16, 22050, 1, 22050};
    low.Frequency = 80;
    test::WriteAudioFile(dir.Sub("lib/low/low.wav"), low);
    // Same tone and length, only quieter, so it has to rank as nearer than the 5000 Hz tone and
    // the pulses.
    low.Amplitude = 0.45;
    test::WriteAudioFile(dir.Sub("lib/other/low quieter.wav"), low);
    test::AudioRecipe high{test::Wav16, 22050, 1, 22050};
    high.Frequency = 5000;
    test::WriteAudioFile(dir.Sub("lib/other/high.wav"), high);
    test::WriteAudioFile(dir.Sub("lib/other/pulses.wav"),
                         test::AudioRecipe{test::Wav16, 22050, 1, 22050, test::Signal::Pulses});
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    CMainFrame& frame = *app.MainFrame();
    // Until the window has heard that every sound's features are in the
    // index (the last batch may come after the analysis pass ended).
    bool allKept = false;
    // Connected before the scan starts, as the signal may already come while the scan is being
    // waited for.
    QObject::connect(&frame.Scan().Analyser(), &SoundAnalyser::AnalysesKept, [&] {
        SoundFeatures features;
        // Starts from true at every signal and is brought down by any sound still without
        // features, so only the latest state counts.
        allKept = true;
        for (const char* name : {"lib/low/low.wav", "lib/other/low quieter.wav", "lib/other/high.wav", "lib/other/pulses.wav"})
            allKept = allKept && app.Index()->LoadFeatures(dir.Sub(name), features);
    });
    Scan(app, dir.Sub("lib"));
    ASSERT_TRUE(test::WaitUntil([&] { return allKept; }));
    CAudioDataRecord* chosen = Find(app, dir.Sub("lib/low/low.wav"));
    ASSERT_TRUE(chosen);
    QTreeWidgetItem* top = frame.GetFolderTree()->topLevelItem(0);
    // Finds the folder by its path, so the test does not depend on the order of the tree.
    for (int i = 0; i < top->childCount(); ++i)
        if (CLeftView::FolderOf(top->child(i))->Path == dir.Sub("lib/low")) frame.GetFolderTree()->setCurrentItem(top->child(i));
    const QStringList folderRows = ShownNames(frame);
    // Confirms that the folder was really chosen; otherwise Esc could later seem to restore rows
    // that had never changed.
    ASSERT_EQ(folderRows, QStringList{QStringLiteral("low.wav")});

    CWavoriaView* list = frame.GetAudioList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(test::WaitUntil([&] { return frame.StatusText() == QStringLiteral("sounds like low.wav"); }))
        << frame.StatusText().toStdString();
    const QStringList rows = ShownNames(frame);
    // The chosen sound and the three others. Only the first two places are checked, and the order
    // of the two distant sounds is left open.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("low.wav")) << "the chosen one on top";
    EXPECT_EQ(rows[1], QStringLiteral("low quieter.wav"));
    EXPECT_EQ(list->RecordAt(0), chosen);

    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(ShownNames(frame), folderRows);
    app.Doc()->SetModifiedFlag(false);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, ADamagedIndexIsMovedAsideWithAMessageAndTheProgramRuns)
{
    // 8192 bytes that do not begin with the SQLite header, so the file cannot be opened as a
    // database.
    work.WriteFile("library.sqlite", std::string(8192, 'z'));
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_NE(services.Boxes.Texts[0].find("was damaged"), std::string::npos) << services.Boxes.Texts[0];
    ASSERT_TRUE(app.Index());
    // After the damaged file was moved aside, the program works on a new index it can write to,
    // not merely without one.
    EXPECT_TRUE(app.Index()->Writable());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, WithoutAnIndexTheProgramSaysSoOnceAndWorks)
{
    // Writing x inside turns the lock's path into a folder that is not empty, so no lock file can
    // be opened there and the index stays out of reach.
    work.WriteFile("library.sqlite.lock/x", "a folder where the lock goes");
    const std::string kick = dir.WriteFile("lib/kick.wav", "");
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    EXPECT_FALSE(app.Index());
    ASSERT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_NE(services.Boxes.Texts[0].find("works without its library index"), std::string::npos);
    Scan(app, dir.Sub("lib"));
    ASSERT_TRUE(Find(app, kick));
    app.Doc()->SetComment(*Find(app, kick), "not kept");
    EXPECT_EQ(Find(app, kick)->Comment, "not kept");
    // Still the one message from the start: setting a comment that cannot be kept must not bring
    // up another.
    EXPECT_EQ(services.Boxes.Texts.size(), 1u);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

QStringList TreeLabels(CMainFrame& frame)
{
    QStringList labels;
    // A std::function, because the lambda calls itself and needs a name it can capture. A parent
    // comes before its children, and each level adds two blanks.
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item, const QString& indent) {
        labels << indent + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), indent + "  ");
    };
    for (int i = 0; i < frame.GetFolderTree()->topLevelItemCount(); ++i)
        walk(frame.GetFolderTree()->topLevelItem(i), QString());
    return labels;
}

QStringList ListedNames(CMainFrame& frame)
{
    QStringList names;
    for (int row = 0; row < frame.GetAudioList()->RowCount(); ++row)
        names << QString::fromStdString(frame.GetAudioList()->RecordAt(row)->Name);
    // Sorted, so comparisons do not depend on the order of the rows on screen.
    names.sort();
    return names;
}

TEST_F(IndexAppTest, ALibraryReopensFromTheIndexAtOnceAndTheCheckWalkBringsInWhatChanged)
{
    const std::string root = dir.Sub("lib");
    const std::string kick = dir.WriteFile("lib/drums/kick.wav", "");
    dir.WriteFile("lib/drums/snare.wav", "");
    dir.WriteFile("lib/pads/pad.wav", "");
    dir.WriteFile("lib/pads/warm/pad2.wav", "");  // a folder gone takes its subfolders along
    const std::string top = dir.WriteFile("lib/top.wav", "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, root);
        app.Doc()->SetComment(*Find(app, kick), "kept");
        // Has the scanned library written to the index before the program ends; the second start
        // has nothing else to show at once.
        app.MainFrame()->Scan().WaitUntilRemembered();
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    // While Wavoria was away: a file and a folder with a subfolder gone, a file and a folder
    // new, a file changed, and one grown with its time set back.
    std::filesystem::remove(dir.Sub("lib/drums/snare.wav"));
    std::filesystem::remove_all(dir.Sub("lib/pads"));
    dir.WriteFile("lib/drums/clap.wav", "");
    dir.WriteFile("lib/fx/rise.wav", "");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, top.c_str(), times, 0), 0);
    // Together with the lines below this makes kick.wav grow from 0 to 5 bytes at an unchanged
    // time, so the check must notice the size alone. top.wav is the opposite case, with another
    // time at the same size.
    const auto kickTime = std::filesystem::last_write_time(kick);
    dir.WriteFile("lib/drums/kick.wav", "grown");
    std::filesystem::last_write_time(kick, kickTime);

    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    CMainFrame& frame = *app.MainFrame();
    // At once, before any walk: the library as it was, the window usable.
    EXPECT_EQ(TreeLabels(frame),
              (QStringList{QString::fromStdString(root) + " (1)", "  drums (2)", "  pads (1)", "    warm (1)"}));
    EXPECT_TRUE(frame.GetFolderTree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(ListedNames(frame), QStringList{"top.wav"});
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_FALSE(frame.Splash().HasWindow());
    // The library stands there without a scan having run. The event loop has not been given a turn
    // since the start, so the tree still shows the state from before the changes.
    EXPECT_EQ(frame.ScanRunning(), 0);
    ASSERT_TRUE(Find(app, kick));
    EXPECT_EQ(Find(app, kick)->Comment, "kept");

    ASSERT_TRUE(test::WaitUntil([&] { return !frame.Scan().Checking(); }));
    EXPECT_EQ(TreeLabels(frame), (QStringList{QString::fromStdString(root) + " (1)", "  drums (2)", "  fx (1)"}));
    // New are clap and rise, changed are top and kick, and gone are snare, pad and pad2, the last
    // one with its folder.
    EXPECT_EQ(frame.StatusText(), QStringLiteral("Library checked: 2 new, 2 changed, 3 gone"));
    EXPECT_EQ(Find(app, kick)->Size, 5);
    EXPECT_FALSE(Find(app, dir.Sub("lib/drums/snare.wav")));
    ASSERT_TRUE(Find(app, dir.Sub("lib/drums/clap.wav")));
    EXPECT_EQ(Find(app, top)->ModifiedSec, 1'600'000'000);
    EXPECT_EQ(Find(app, kick)->Comment, "kept");
    EXPECT_TRUE(services.Boxes.Texts.empty());
    frame.Scan().WaitUntilRemembered();
    EXPECT_EQ(app.ExitInstance(0), 0);

    // What the check found is what the index gives next time.
    auto opened = LibraryIndex::Open(work.Path());
    ASSERT_TRUE(opened.Index);
    const auto library = opened.Index->LoadLibrary(root);
    ASSERT_TRUE(library);
    // The root, drums and fx, with fx last as index 2. The four files are top, kick, clap and
    // rise.
    ASSERT_EQ(library->Folders.size(), 3u);
    EXPECT_EQ(library->Folders[2].Path, dir.Sub("lib/fx"));
    EXPECT_EQ(library->Files.size(), 4u);
}

TEST_F(IndexAppTest, AReopenedLibraryShowsItsTreeAndChosenFolderFirstAndBuildsTheRestAFolderAtATime)
{
    const std::string root = dir.Sub("lib");
    dir.WriteFile("lib/top.wav", "");
    for (const char* f : {"a", "b", "c", "d", "e"})
        for (const char* name : {"1.wav", "2.wav"}) dir.WriteFile(std::string("lib/") + f + "/" + name, "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, root);
        for (const char* f : {"a", "b", "c", "d", "e"})
            app.Doc()->SetComment(*Find(app, dir.Sub(std::string("lib/") + f + "/2.wav")), "kept");
        app.MainFrame()->Scan().WaitUntilRemembered();
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    CMainFrame& frame = *app.MainFrame();
    // Lets the check that belongs to the start finish first, so the two changes below are left for
    // the reopening to find.
    ASSERT_TRUE(test::WaitUntil([&] { return !frame.Scan().Checking(); }));
    std::filesystem::remove(dir.Sub("lib/b/1.wav"));
    dir.WriteFile("lib/d/3.wav", "");

    // Opened again a folder per round, as a library too large for one round is.
    frame.Scan().SetRoundBudgetForTesting(0);
    ASSERT_TRUE(frame.ReopenFolder(root));
    const auto sorted = [](QStringList labels) {
        labels.sort();
        return labels;
    };
    const QString rootLabel = QString::fromStdString(root) + " (1)";
    EXPECT_TRUE(frame.Scan().Building());
    EXPECT_EQ(sorted(TreeLabels(frame)), sorted({rootLabel, "  a (2)", "  b (2)", "  c (2)", "  d (2)", "  e (2)"}));
    EXPECT_EQ(ListedNames(frame), QStringList{"top.wav"});
    // The last folder in walk order that the check leaves as it is (b and d
    // change): its rows stay what the index kept.
    CLeftView* tree = frame.GetFolderTree();
    // Ends up as the last child that is neither b nor d. The tree's own order is used, because the
    // folders need not come in alphabetical order.
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
        QTreeWidgetItem* child = tree->topLevelItem(0)->child(i);
        const std::string& name = CLeftView::FolderOf(child)->Name;
        if (name != "b" && name != "d") last = child;
    }
    ASSERT_TRUE(last);
    const std::string lastKept = CLeftView::FolderOf(last)->Path + "/2.wav";
    EXPECT_FALSE(Find(app, lastKept)) << "the folder waits for a later round";

    // A folder chosen before its round comes shows its rows at once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(last).center());
    EXPECT_EQ(ListedNames(frame), (QStringList{"1.wav", "2.wav"}));
    ASSERT_TRUE(Find(app, lastKept));
    EXPECT_EQ(Find(app, lastKept)->Comment, "kept");

    ASSERT_TRUE(test::WaitUntil([&] { return !frame.Scan().Building(); }));
    // DisplayCount is already there while a folder waits for its round, so equal numbers show that
    // every folder was filled, and none twice.
    for (const auto& folder : frame.Folders())
        EXPECT_EQ(folder->Records.size(), static_cast<std::size_t>(folder->DisplayCount)) << folder->Path;
    EXPECT_EQ(ListedNames(frame), (QStringList{"1.wav", "2.wav"})) << "built once, not again by its round";

    // The check then compares what it found a folder per round too.
    ASSERT_TRUE(test::WaitUntil([&] { return !frame.Scan().Checking(); }));
    // New is d/3.wav and gone is b/1.wav, which takes b to one file and d to three in the tree
    // below.
    EXPECT_EQ(frame.StatusText(), QStringLiteral("Library checked: 1 new, 0 changed, 1 gone"));
    EXPECT_EQ(sorted(TreeLabels(frame)), sorted({rootLabel, "  a (2)", "  b (1)", "  c (2)", "  d (3)", "  e (2)"}));
    frame.Scan().WaitUntilRemembered();
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, FormatFactsReadInTheBackgroundComeFromTheIndexAtTheNextStart)
{
    const std::string root = dir.Sub("lib");
    dir.MakeDir("lib/deep/er");
    const std::string wide = dir.Sub("lib/deep/er/wide.wav");
    test::WriteAudioFile(wide, AudioRecipe{test::Wav24, 48000, 2, 4800});
    // 4800 frames at 48000 Hz last 100 ms, the last value here.
    const AudioInfo read{test::Wav24, 48000, 2, 100};
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, root);
        // Never shown, never drawn: the background reader reads it.
        ASSERT_TRUE(test::WaitUntil([&] { return Find(app, wide) && Find(app, wide)->Info.Format != 0; }));
        EXPECT_EQ(Find(app, wide)->Info, read);
        // Without a picture, the facts cannot have come along with a drawing.
        EXPECT_EQ(Find(app, wide)->WavePicture, nullptr);
        app.MainFrame()->Scan().WaitUntilRemembered();
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    // Reopened: the facts are there before any reader had its turn.
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    ASSERT_TRUE(Find(app, wide));
    EXPECT_EQ(Find(app, wide)->Info, read);
    ASSERT_TRUE(test::WaitUntil([&] { return !app.MainFrame()->Scan().Checking(); }));
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, AFileCopiedIntoTheShownFolderIsReadAgainOnceTheCopyEnds)
{
    const std::string root = dir.Sub("lib");
    dir.WriteFile("lib/a.wav", "");
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    Scan(app, root);
    // A copy begins: the watcher meets the file while it is not audio yet,
    // and says nothing more while the rest of it is written.
    const std::string path = dir.WriteFile("lib/coming.wav", "RIFF");
    // The four bytes are enough for the watcher to list the file, but not to read it as audio.
    ASSERT_TRUE(test::WaitUntil([&] { return Find(app, path) != nullptr; }));
    // Kept over the whole test: the finished file has to fill this same record and not replace it
    // with another.
    CAudioDataRecord* record = Find(app, path);
    ASSERT_TRUE(test::WaitUntil([&] { return record->HasFlag(FactsUnreadable); }));
    // Waits until both the facts and the picture have failed, so the success further down is
    // certain to come from a second reading.
    ASSERT_TRUE(test::WaitUntil([&] { return record->PictureState.load() == WavePictureState::Failed; }));
    test::WriteAudioFile(path, AudioRecipe{test::Wav16, 44100, 1, 4410});

    ASSERT_TRUE(test::WaitUntil([&] { return record->Info.Format != 0; }));
    EXPECT_EQ(record->Info, (AudioInfo{test::Wav16, 44100, 1, 100}));
    EXPECT_TRUE(test::WaitUntil([&] { return record->PictureState.load() == WavePictureState::Ready; }));
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, ALibraryThatCannotBeReachedStaysAsTheIndexKeptItOffline)
{
    const std::string root = dir.Sub("lib");
    const std::string kick = dir.WriteFile("lib/drums/kick.wav", "");
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        Scan(app, root);
        app.MainFrame()->Scan().WaitUntilRemembered();
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    // Renaming the root makes the whole library unreachable at once, as a drive that is not
    // mounted would.
    std::filesystem::rename(root, dir.Sub("unmounted"));
    {
        CWavoriaApp app(services.Get());
        ASSERT_TRUE(app.InitInstance(Line()));
        CMainFrame& frame = *app.MainFrame();
        EXPECT_EQ(TreeLabels(frame), (QStringList{QString::fromStdString(root) + " (0)", "  drums (1)"}));
        // No check walk may run on a root that is not there, since it would report every file as
        // gone and drop it from the index.
        EXPECT_FALSE(frame.Scan().Checking());
        EXPECT_TRUE(frame.StatusText().startsWith(QStringLiteral("Offline: ")));
        ASSERT_EQ(services.Boxes.Texts.size(), 1u);
        EXPECT_NE(services.Boxes.Texts[0].find("cannot be reached"), std::string::npos);
        ASSERT_TRUE(Find(app, kick));
        EXPECT_EQ(app.ExitInstance(0), 0);
    }
    // Back again: nothing was dropped meanwhile, and the check finds it all.
    std::filesystem::rename(dir.Sub("unmounted"), root);
    // The boxes are shared with the run above, whose offline message would otherwise spoil the
    // last check.
    services.Boxes.Texts.clear();
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    ASSERT_TRUE(test::WaitUntil([&] { return !app.MainFrame()->Scan().Checking(); }));
    EXPECT_EQ(app.MainFrame()->StatusText(), QStringLiteral("Library checked: nothing changed"));
    EXPECT_TRUE(Find(app, kick));
    EXPECT_TRUE(services.Boxes.Texts.empty());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(IndexAppTest, FilesAddedRemovedOrRenamedInTheShownFolderShowWithinASecond)
{
    const std::string root = dir.Sub("lib");
    dir.WriteFile("lib/a.wav", "");
    dir.WriteFile("lib/b.wav", "");
    CWavoriaApp app(services.Get());
    ASSERT_TRUE(app.InitInstance(Line()));
    Scan(app, root);
    CMainFrame& frame = *app.MainFrame();
    ASSERT_EQ(ListedNames(frame), (QStringList{"a.wav", "b.wav"}));
    // Runs the event loop for up to 1000 ms so that the watcher can report. The names must be
    // given in sorted order, because ListedNames sorts.
    const auto shows = [&](const QStringList& names) {
        return QTest::qWaitFor([&] { return ListedNames(frame) == names; }, 1000);
    };
    dir.WriteFile("lib/c.wav", "");
    EXPECT_TRUE(shows({"a.wav", "b.wav", "c.wav"})) << ListedNames(frame).join(",").toStdString();
    std::filesystem::remove(dir.Sub("lib/a.wav"));
    EXPECT_TRUE(shows({"b.wav", "c.wav"})) << ListedNames(frame).join(",").toStdString();
    std::filesystem::rename(dir.Sub("lib/b.wav"), dir.Sub("lib/renamed.wav"));
    EXPECT_TRUE(shows({"c.wav", "renamed.wav"})) << ListedNames(frame).join(",").toStdString();
    // Not audio: nothing to show.
    dir.WriteFile("lib/notes.txt", "");
    // No change is expected, so a fixed pause takes the place of a condition.
    QTest::qWait(400);
    EXPECT_EQ(ListedNames(frame), (QStringList{"c.wav", "renamed.wav"}));
    EXPECT_EQ(frame.GetFolderTree()->topLevelItem(0)->text(0), QString::fromStdString(root) + " (2)");

    // Found rows follow too: a search of the whole library finds the new
    // file and no longer the gone one.
    AudioSearch& search = *frame.GetAudioPane()->Search();
    search.SetLibraryScope(true);
    search.SetQuery(QStringLiteral("renamed"));
    ASSERT_EQ(ListedNames(frame), QStringList{"renamed.wav"});
    dir.WriteFile("lib/renamed again.wav", "");
    // One match appears while the other goes. The search is not typed again, so the found rows
    // have to follow both changes by themselves.
    std::filesystem::remove(dir.Sub("lib/renamed.wav"));
    EXPECT_TRUE(shows({"renamed again.wav"})) << ListedNames(frame).join(",").toStdString();
    EXPECT_EQ(app.ExitInstance(0), 0);
}

}  // namespace
}  // namespace wavoria
