/*
 * Runs a FactReader over the record lists of hand-built folders and checks which audio facts reach
 * the records, how often the source of lists is asked, and what cancelling leaves. A test fills
 * tag_Folder objects through CreateRecord, hands Lists::Next() to ReadFrom and compares the
 * counter in Lists with the number of folders. Reading goes on in the event loop, so results are
 * checked after a wait, while checks made straight after ReadFrom see just its first pass. Folders
 * and Lists are declared before the reader and so outlive it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "app/FactReader.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Hands out the records of each folder in turn, counting the calls.
struct Lists {
    std::vector<tag_Folder*> Folders;
    std::size_t At = 0;
    int Calls = 0;

    // The function returned holds this pointer, so the Lists object has to stay alive and in place
    // for as long as the reader may call it.
    FactReader::Lists Next()
    {
        return [this]() -> const std::vector<RecordPtr>* {
            ++Calls;
            // A call past the end is counted too but leaves At alone: three folders give three
            // lists, and the fourth call gives null, the sign that nothing is left.
            return At < Folders.size() ? &Folders[At++]->Records : nullptr;
        };
    }
};

TEST(FactReaderTest, ReadsTheRecordsOfEachListGivenUntilNoneIsLeft)
{
    test::TempDir dir;
    const AudioInfo known{0x20002, 8000, 1, 1};
    tag_Folder a("a", dir.Path()), empty("empty", dir.Path()), b("b", dir.Path());
    const std::string stereo = dir.Sub("stereo.wav"), mono = dir.Sub("mono.au");
    // 4800 frames at 48000 a second last 100 ms, and 22050 frames at 22050 a second last 1000 ms:
    // the lengths expected below.
    test::WriteAudioFile(stereo, test::AudioRecipe{test::Wav16, 48000, 2, 4800});
    test::WriteAudioFile(mono, test::AudioRecipe{test::Au16, 22050, 1, 22050});
    CAudioDataRecord* first = CreateRecord(stereo, "stereo.wav", a);
    // No known.wav is written, so its facts can come from nowhere but the assignment below.
    CAudioDataRecord* already = CreateRecord(dir.Sub("known.wav"), "known.wav", a);
    already->Info = known;
    CAudioDataRecord* second = CreateRecord(mono, "mono.au", b);
    CAudioDataRecord* broken = CreateRecord(dir.WriteFile("broken.wav", "not audio"), "broken.wav", b);

    FactReader reader(nullptr);
    QSignalSpy done(&reader, &FactReader::Done);
    // The empty list stands between two filled ones: taking it for the end would leave the records
    // of b unread.
    Lists lists{{&a, &empty, &b}};
    reader.ReadFrom(lists.Next());
    ASSERT_TRUE(test::WaitUntil([&] { return !reader.Busy(); }));
    EXPECT_EQ(first->Info, (AudioInfo{test::Wav16, 48000, 2, 100}));
    EXPECT_EQ(second->Info, (AudioInfo{test::Au16, 22050, 1, 1000}));
    EXPECT_EQ(already->Info, known) << "facts a record has are not read again";
    EXPECT_EQ(broken->Info, AudioInfo{}) << "an unreadable file keeps no facts";
    EXPECT_EQ(lists.Calls, 4) << "each list once, then the end";
    EXPECT_GE(done.count(), 1);
    // Handed over again (a check walk hands over every record without
    // facts): the unreadable file is not opened again.
    reader.Read(b.Records);
    // One record of b has its facts and the other has failed, so there is nothing to start and the
    // reader is idle at once, without a wait.
    EXPECT_FALSE(reader.Busy());
}

TEST(FactReaderTest, ListsWithNothingToReadAreGoneThroughOverSeveralPassesToTheEnd)
{
    // Thousands of folders whose records all have their facts, as a library
    // read before: gone through a part per event-loop pass, and done.
    std::vector<std::unique_ptr<tag_Folder>> folders;
    Lists lists;
    for (int i = 0; i < 3000; ++i) {
        folders.push_back(std::make_unique<tag_Folder>("f", "/nowhere"));
        CreateRecord("/nowhere/" + std::to_string(i) + ".wav", std::to_string(i) + ".wav", *folders.back())->Info =
            AudioInfo{0x10002, 44100, 1, 5};
        lists.Folders.push_back(folders.back().get());
    }
    FactReader reader(nullptr);
    QSignalSpy done(&reader, &FactReader::Done);
    reader.ReadFrom(lists.Next());
    // No event has been processed since ReadFrom, so this counts what it asked for before
    // returning.
    EXPECT_LT(lists.Calls, 3000) << "not all in the first pass";
    ASSERT_TRUE(test::WaitUntil([&] { return done.count() > 0; }));
    EXPECT_FALSE(reader.Busy());
    // 3000 lists and the null that ends them.
    EXPECT_EQ(lists.Calls, 3001);
}

TEST(FactReaderTest, CancelForgetsTheListsStillToCome)
{
    test::TempDir dir;
    std::vector<std::unique_ptr<tag_Folder>> folders;
    Lists lists;
    for (int i = 0; i < 3; ++i) {
        folders.push_back(std::make_unique<tag_Folder>("f", dir.Path()));
        const std::string path = dir.Sub(std::to_string(i) + ".wav");
        test::WriteAudioFile(path, test::AudioRecipe{});
        CreateRecord(path, std::to_string(i) + ".wav", *folders.back());
        lists.Folders.push_back(folders.back().get());
    }
    FactReader reader(nullptr);
    reader.ReadFrom(lists.Next());
    reader.Cancel();
    EXPECT_FALSE(reader.Busy());
    const int calls = lists.Calls;
    // Gives a pass queued before Cancel its chance to run; the count must stay as it was.
    QCoreApplication::processEvents();
    EXPECT_EQ(lists.Calls, calls);
}

}  // namespace
}  // namespace wavoria
