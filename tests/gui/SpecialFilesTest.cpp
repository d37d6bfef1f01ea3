// Files in a library that are named like audio but are not regular files:
// the window never waits for them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "core/AudioFile.h"
#include "core/WavoriaDoc.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// Should the program wait on the FIFO anyway, this lets every open of it go
// on after a while (a writer comes and goes), so that a regression fails
// instead of hanging the suite; Fired() tells whether it had to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo)
        : fifo_(std::move(fifo)), thread_([this] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!done_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  if (std::chrono::steady_clock::now() < deadline) continue;
                  const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      fired_.store(true);
                  }
              }
          })
    {
    }
    ~FifoWatchdog()
    {
        done_.store(true);
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool Fired() const { return fired_.load(); }

private:
    std::string fifo_;
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;  // declared last: starts once the rest is there
};

// lib/ holds three WAVs of 100, 200 and 300 ms and the FIFO pipe.wav. The
// scan lists all four; the pictures are drawn, the FIFO's as unreadable;
// clicks preview the WAVs and nothing for the FIFO; the window closes and
// the picture threads join.
TEST(SpecialFiles, AFifoNamedLikeAudioIsUnreadableAndTheWindowNeverWaitsForIt)
{
    test::ClearUserSettings();
    TempDir dir;
    for (int ms : {100, 200, 300}) {
        AudioRecipe recipe;
        recipe.Frames = 441 * ms / 10;
        test::WriteAudioFile(dir.Sub("lib/" + std::to_string(ms) + ".wav"), recipe);
    }
    const std::string fifo = dir.Sub("lib/pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoWatchdog watchdog(fifo);

    auto pictures = std::make_unique<WavePictures>();
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    test::FakeServices services;
    UiServices ui = services.Get();
    ui.Pictures = pictures.get();
    auto frame = std::make_unique<CMainFrame>(doc, ui);
    frame->SetDumpDir(dir.MakeDir("Dump"));
    frame->resize(1200, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->StartScan(dir.Sub("lib"));
    ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));

    CWavoriaView* list = frame->GetAudioList();
    ASSERT_EQ(list->RowCount(), 4);
    auto rowOf = [&](const std::string& name) {
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->RecordAt(r)->Name == name) return r;
        return -1;
    };
    ASSERT_GE(rowOf("pipe.wav"), 0);
    for (int r = 0; r < list->RowCount(); ++r) {
        const CAudioDataRecord* record = list->RecordAt(r);
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                const WavePictureState state = record->PictureState.load();
                return state == WavePictureState::Ready || state == WavePictureState::Failed;
            },
            90000))
            << record->Name;
        const bool isFifo = record->Name == "pipe.wav";
        EXPECT_EQ(record->PictureState.load(), isFifo ? WavePictureState::Failed : WavePictureState::Ready)
            << record->Name;
        EXPECT_EQ(record->HasFlag(AudioUnreadable), isFifo) << record->Name;
    }

    std::vector<int> played;  // preview lengths in ms, -1 for a preview that cannot be read
    list->Player()->SetSoundOutput({[&](const std::string& path) {
                                        AudioInfo info;
                                        AudioData data;
                                        played.push_back(ReadAudio(path, NoLimit, info, data) ? info.LengthMs : -1);
                                        return true;
                                    },
                                    [](const void*, std::size_t) { return true; }});
    for (const char* name : {"200.wav", "pipe.wav", "300.wav"}) {
        const int row = rowOf(name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // The FIFO gives no preview file to play.
    EXPECT_EQ(played, (std::vector<int>{200, 300}));
    list->Player()->SetSoundOutput({});

    doc.SetModifiedFlag(false);  // no question while the window goes
    frame.reset();
    pictures.reset();  // joins the picture threads
    EXPECT_FALSE(watchdog.Fired()) << "something waited on the FIFO";
    // The FIFO is still a FIFO: nothing wrote a preview or anything else there.
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace wavoria
