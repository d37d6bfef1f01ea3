#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/SoundAnalyser.h"
#include "core/RegularFile.h"
#include "index/LibraryIndex.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;

// A small library: a drum loop named with its tempo, a short tone and a
// file that is no audio; each in its own folder's records.
struct Library {
    test::TempDir Dir;
    tag_Folder Loops{"loops", Dir.Path()}, Shots{"shots", Dir.Path()};
    std::string LoopPath = Dir.Sub("drums_loop_120bpm.wav"), ShotPath = Dir.Sub("tone.wav");
    CAudioDataRecord *Loop, *Shot, *Broken;

    Library()
    {
        test::WriteAudioFile(LoopPath, AudioRecipe{test::Wav16, 22050, 1, 22050 * 4, test::Signal::Pulses});
        test::WriteAudioFile(ShotPath, AudioRecipe{test::Wav16, 22050, 1, 11025});
        Loop = CreateRecord(LoopPath, "drums_loop_120bpm.wav", Loops);
        Shot = CreateRecord(ShotPath, "tone.wav", Shots);
        Broken = CreateRecord(Dir.WriteFile("broken.wav", "not audio"), "broken.wav", Shots);
    }
    RecordQueue::Lists Lists()
    {
        return [this, at = 0]() mutable -> const std::vector<RecordPtr>* {
            tag_Folder* folders[] = {&Loops, &Shots};
            return at < 2 ? &folders[at++]->Records : nullptr;
        };
    }
};

std::unique_ptr<LibraryIndex> OpenIndex(const std::string& folder)
{
    auto opened = LibraryIndex::Open(folder);
    EXPECT_TRUE(opened.Index) << opened.Message;
    return std::move(opened.Index);
}

TEST(SoundAnalyserTest, LearnsTheTraitsOfEveryRecordWithoutAndKeepsThemInTheIndex)
{
    Library lib;
    CAudioDataRecord* known = CreateRecord(lib.Dir.Sub("known.wav"), "known.wav", lib.Shots);
    known->Traits.SetTempo(99.0, FactSource::FileChunk);
    known->Traits.Known = true;
    const SoundTraits knownTraits = known->Traits;
    auto index = OpenIndex(lib.Dir.Sub("data"));

    SoundAnalyser analyser(index.get(), 2);
    QSignalSpy found(&analyser, &SoundAnalyser::TraitsFound);
    // Told once the index holds the analyses, the last of them perhaps after
    // the pass ended (a reader of the index reads again then).
    bool allKeptWhenTold = false;
    QObject::connect(&analyser, &SoundAnalyser::AnalysesKept, [&] {
        allKeptWhenTold = true;
        for (const std::string& path : {lib.LoopPath, lib.ShotPath}) {
            FileFacts facts{path, 0, 0, {}};
            SoundAnalysis analysis;
            allKeptWhenTold = allKeptWhenTold && FileStamp(path, facts.Size, facts.ModifiedNs) &&
                              index->LoadAnalysis(facts, analysis);
        }
    });
    std::size_t mostToDo = 0;
    QObject::connect(&analyser, &SoundAnalyser::ProgressChanged,
                     [&] { mostToDo = std::max(mostToDo, analyser.TotalCount()); });
    analyser.AnalyseFrom(lib.Lists());
    analyser.Analyse(lib.Shots.Records);  // handed over twice (a check walk): analysed once
    EXPECT_EQ(analyser.TotalCount(), 3u);
    ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    EXPECT_EQ(mostToDo, 3u);
    EXPECT_EQ(analyser.TotalCount(), 0u) << "the counts go back to 0 at the end";
    EXPECT_GE(found.count(), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return allKeptWhenTold; }, 5000));

    const SoundTraits& loop = lib.Loop->Traits;
    EXPECT_TRUE(loop.Known);
    EXPECT_EQ(loop.Bpm(), 120.0);
    EXPECT_EQ(loop.TempoSource(), FactSource::FileName);
    EXPECT_EQ(loop.Type, SoundType::Loop);
    EXPECT_TRUE(loop.LoudnessLufs());
    EXPECT_TRUE(loop.PeakDb());
    const SoundTraits& shot = lib.Shot->Traits;
    EXPECT_EQ(shot.Type, SoundType::OneShot);
    EXPECT_EQ(shot.Bpm(), std::nullopt) << "a one-shot has no tempo";
    EXPECT_NEAR(*shot.PeakDb(), -6.02, 0.05) << "a sine at half of full scale";
    EXPECT_TRUE(lib.Broken->Traits.Known) << "a file that fails is not tried again";
    EXPECT_EQ(lib.Broken->Traits.LoudnessLufs(), std::nullopt);
    EXPECT_EQ(known->Traits, knownTraits) << "traits a record has are not looked for again";
    for (CAudioDataRecord* r : {lib.Loop, lib.Shot, lib.Broken}) EXPECT_FALSE(r->HasFlag(TraitsAsked)) << r->Name;

    FileFacts file{lib.LoopPath, 0, 0, {}};
    ASSERT_TRUE(FileStamp(lib.LoopPath, file.Size, file.ModifiedNs));
    SoundAnalysis kept;
    ASSERT_TRUE(index->LoadAnalysis(file, kept));
    EXPECT_EQ(TraitsOf(kept), loop);
}

// What the index keeps of a file as it is now is taken as it stands: a
// second run analyses nothing again. (The file is rewritten quieter with
// its size and time kept, so that an analysis would tell.)
TEST(SoundAnalyserTest, WhatTheIndexKeepsOfTheFileAsItIsIsNotAnalysedAgain)
{
    Library lib;
    auto index = OpenIndex(lib.Dir.Sub("data"));
    {
        SoundAnalyser analyser(index.get(), 1);
        analyser.Analyse(lib.Shots.Records);
        ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    }
    const SoundTraits first = lib.Shot->Traits;
    struct stat before {};
    ASSERT_EQ(stat(lib.ShotPath.c_str(), &before), 0);
    AudioRecipe quieter{test::Wav16, 22050, 1, 11025};
    quieter.Amplitude = 0.05;
    test::WriteAudioFile(lib.ShotPath, quieter);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, lib.ShotPath.c_str(), times, 0), 0);

    tag_Folder again("again", lib.Dir.Path());
    CAudioDataRecord* shot = CreateRecord(lib.ShotPath, "tone.wav", again);
    SoundAnalyser analyser(index.get(), 1);
    analyser.Analyse(again.Records);
    ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    EXPECT_EQ(shot->Traits, first);
}

// A file found moved: the analyser tells where it came from and leaves its
// analysis to the receiver, who keeps it after the remarks. Kept by the
// analyser at once, a program stopped before the remarks were written would
// never look for where the file came from again.
TEST(SoundAnalyserTest, AFileFoundMovedIsToldWithAnAnalysisItLeavesToTheReceiver)
{
    Library lib;
    auto index = OpenIndex(lib.Dir.Sub("data"));
    {
        SoundAnalyser analyser(index.get(), 1);
        analyser.Analyse(lib.Shots.Records);
        ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    }
    ASSERT_TRUE(index->SetRemark(lib.ShotPath, {"bright", -1}));
    const std::string moved = lib.Dir.Sub("renamed tone.wav");
    ASSERT_EQ(std::rename(lib.ShotPath.c_str(), moved.c_str()), 0);

    for (int run = 0; run < 2; ++run) {  // nobody kept the analysis: told again
        SCOPED_TRACE(run);
        tag_Folder again("again", lib.Dir.Path());
        CreateRecord(moved, "renamed tone.wav", again);
        SoundAnalyser analyser(index.get(), 1);
        QSignalSpy told(&analyser, &SoundAnalyser::FileMoved);
        analyser.Analyse(again.Records);
        ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
        ASSERT_EQ(told.count(), 1);
        EXPECT_EQ(told[0][1].value<std::string>(), lib.ShotPath);
        EXPECT_EQ(told[0][2].value<FileRemark>().Comment, "bright");
        const auto analysis = told[0][3].value<FileAnalysis>();
        EXPECT_EQ(analysis.Path, moved);
        EXPECT_NE(analysis.Analysis.ContentHash, 0u);
        FileFacts file{moved, 0, 0, {}};
        ASSERT_TRUE(FileStamp(moved, file.Size, file.ModifiedNs));
        SoundAnalysis kept;
        EXPECT_FALSE(index->LoadAnalysis(file, kept));
    }
}

// A record whose traits came from an analysis made before there were
// likeness features is analysed again; the flag goes with the answer.
TEST(SoundAnalyserTest, ARecordWhoseFeaturesAreDueIsAnalysedAgain)
{
    Library lib;
    auto index = OpenIndex(lib.Dir.Sub("data"));
    lib.Shot->Traits.Known = true;
    lib.Shot->SetFlag(FeaturesDue);
    SoundAnalyser analyser(index.get(), 1);
    analyser.Analyse(lib.Shots.Records);
    ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    EXPECT_FALSE(lib.Shot->HasFlag(FeaturesDue));
    EXPECT_EQ(lib.Shot->Traits.Type, SoundType::OneShot) << "analysed again";
    FileFacts file{lib.ShotPath, 0, 0, {}};
    ASSERT_TRUE(FileStamp(lib.ShotPath, file.Size, file.ModifiedNs));
    SoundAnalysis kept;
    EXPECT_TRUE(test::WaitUntil([&] { return index->LoadAnalysis(file, kept); }));
    EXPECT_TRUE(kept.Features.Known) << "kept with its features";
}

TEST(SoundAnalyserTest, PausedItTakesNoFileUntilResumed)
{
    Library lib;
    SoundAnalyser analyser(nullptr, 2);
    analyser.SetPaused(true);
    analyser.AnalyseFrom(lib.Lists());
    EXPECT_FALSE(test::WaitUntil([&] { return lib.Loop->Traits.Known || lib.Shot->Traits.Known; }, 300));
    EXPECT_TRUE(analyser.Busy());
    EXPECT_TRUE(analyser.Paused());
    EXPECT_EQ(analyser.DoneCount(), 0u);
    EXPECT_EQ(analyser.TotalCount(), 3u);
    analyser.SetPaused(false);
    ASSERT_TRUE(test::WaitUntil([&] { return !analyser.Busy(); }));
    EXPECT_TRUE(lib.Loop->Traits.Known && lib.Shot->Traits.Known && lib.Broken->Traits.Known);
}

// Cancelled (a new library) or destroyed (a quit) in the middle of a pass,
// it drops what waits; a record it let go can be handed over again.
TEST(SoundAnalyserTest, CancelledOrDestroyedInTheMiddleItLetsGoOfEveryRecord)
{
    test::TempDir dir;
    tag_Folder folder("many", dir.Path());
    for (int i = 0; i < 24; ++i) {
        const std::string name = "tone" + std::to_string(i) + ".wav";
        test::WriteAudioFile(dir.Sub(name), AudioRecipe{test::Wav16, 44100, 2, 44100 * 3});
        CreateRecord(dir.Sub(name), name, folder);
    }
    auto known = [&] {
        return std::count_if(folder.Records.begin(), folder.Records.end(),
                             [](const RecordPtr& r) { return r->Traits.Known; });
    };
    {
        SoundAnalyser analyser(nullptr, 2);
        analyser.Analyse(folder.Records);
        ASSERT_TRUE(test::WaitUntil([&] { return analyser.DoneCount() > 0; }));
        analyser.Cancel();
        EXPECT_FALSE(analyser.Busy());
        EXPECT_EQ(analyser.TotalCount(), 0u);
        for (const RecordPtr& r : folder.Records) EXPECT_FALSE(r->HasFlag(TraitsAsked)) << r->Name;
        const auto before = known();
        EXPECT_LT(before, 24);
        QTest::qWait(100);  // answers still on their way are dropped
        EXPECT_EQ(known(), before);

        analyser.Analyse(folder.Records);
        EXPECT_EQ(analyser.TotalCount(), static_cast<std::size_t>(24 - known()));
        ASSERT_TRUE(test::WaitUntil([&] { return analyser.DoneCount() > 0; }));
    }  // destroyed with files in hand
    QCoreApplication::processEvents();
    EXPECT_LT(known(), 24);
    for (const RecordPtr& r : folder.Records) EXPECT_FALSE(r->HasFlag(TraitsAsked)) << r->Name;
}

}  // namespace
}  // namespace wavoria
