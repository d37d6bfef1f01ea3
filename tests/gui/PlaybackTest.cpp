/*
 * Tests preview playback without sound hardware. The fixture joins a list of rows, a fake host and
 * a CWavoriaPlayback whose sound output is replaced by functions that log each sound as text.
 * Starting a row first plays silence to stop the old sound, then plays the preview, turns the
 * status bar green and starts a timer; when the timer fires, the bar is restored and a running
 * list moves on. Tests either wait for the real timer or call Fire() to take that step at once.
 */
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"
#include "browse/SoundPlayer.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "resources/SilentWave.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// ---- the silent sound -----------------------------------------------------

TEST(SilentWave, IsTheSeventyFourByteRiffWithAFormatAndNoData)
{
    const auto& w = SilentWave();
    // 74 bytes are the RIFF header (12), the JUNK chunk (8 + 28) and the format chunk (8 + 18).
    // The RIFF size field holds 66, as it leaves out its own first 8 bytes.
    ASSERT_EQ(w.size(), 74u);
    const std::vector<unsigned char> head{'R', 'I', 'F', 'F', 66, 0, 0, 0, 'W', 'A', 'V', 'E',  //
                                          'J', 'U', 'N', 'K', 28, 0, 0, 0};
    const std::vector<unsigned char> format{'f',  'm',  't',  ' ', 18, 0, 0, 0,  // chunk
                                            1,    0,                             // PCM
                                            1,    0,                             // mono
                                            0x44, 0xAC, 0,    0,                 // 44100
                                            0x88, 0x58, 0x01, 0,                 // 88200
                                            2,    0,                             // block alignment
                                            16,   0,                             // bits
                                            0,    0};                            // no extra bytes
    EXPECT_EQ(std::vector<unsigned char>(w.begin(), w.begin() + 20), head);
    // The format chunk starts at 12 + 8 + 28 = 48 and runs to the end, so no data chunk can follow
    // it.
    EXPECT_EQ(std::vector<unsigned char>(w.begin() + 48, w.end()), format);
    // The 28 bytes between are filler text; nothing there looks like a chunk
    // a reader would take for sample data.
    const std::string junk(w.begin() + 20, w.begin() + 48);
    EXPECT_EQ(junk.find("data"), std::string::npos);
}

// ---- the sound player ------------------------------------------------------

TEST(SoundPlayer, ASilentSoundNeitherFailsNorOpensTheAudioDevice)
{
    // Stopping (Esc, Space, a click on empty space) must not set up audio.
    CSoundPlayer player;
    // Success has to be reported even though no device is opened, since callers use this sound
    // just to stop.
    EXPECT_TRUE(player.PlayMemory(SilentWave().data(), SilentWave().size()));
    EXPECT_FALSE(player.IsInitialised());
    EXPECT_FALSE(player.IsPlaying());
}

// ---- preview playback -----------------------------------------------------

class FakeHost : public IPlaybackHost {
public:
    int AudioMs() const override { return audioMs; }
    std::string DumpDir() const override { return dumpDir; }
    void SetStatusBarGreen(bool green) override { colours.push_back(green); }
    // The last colour asked for counts; before any request the bar is not green.
    bool Green() const { return !colours.empty() && colours.back(); }
    bool PlayWholeFile() const override { return whole; }
    void PreviewStarted(const CAudioDataRecord& record) override { started.push_back(record.Name); }

    int audioMs = 5000;
    bool whole = false;
    std::vector<std::string> started;  // the records whose previews were handed over
    std::string dumpDir;
    // Repeated requests are kept too, so tests can compare the exact sequence and not just the
    // final state.
    std::vector<bool> colours;  // every change asked for
};

// A list of rows whose files have lengths of 100, 200, 300, ... ms, so the
// preview file played tells which row it came from.
class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest() : rows(new AudioRowsModel), list(rows), player(&list, &host)
    {
        // The folder is set after the player has been constructed, so the player has to ask the
        // host for it when it writes a preview.
        host.dumpDir = tmp.MakeDir("Dump");
        // Three outputs are replaced: a preview file, a sound in memory, and a range of frames
        // played straight from a file.
        player.SetSoundOutput({[this](const std::string& path) { return Played(path); },
                               [this](const void* bytes, std::size_t size) {
                                   // The size is compared first, so memcmp() does not run on a
                                   // block of another length.
                                   const bool silent = size == SilentWave().size() &&
                                                       std::memcmp(bytes, SilentWave().data(), size) == 0;
                                   sounds.push_back(silent ? "silence" : "other memory sound");
                                   return true;
                               },
                               [this](const std::string& path, std::int64_t start, std::int64_t end) {
                                   sounds.push_back("frames " + std::filesystem::path(path).filename().string() + " " +
                                                    std::to_string(start) + ".." + std::to_string(end));
                                   return true;
                               }});
    }

    // Adds a row whose file lasts ms milliseconds; the record's own length
    // is what the list knows (0: never read).
    CAudioDataRecord* AddRow(int ms, int knownLengthMs)
    {
        // Names follow the current row count, so they start again at row0.wav after the list has
        // been emptied.
        const std::string name = "row" + std::to_string(list.RowCount()) + ".wav";
        const std::string path = tmp.Sub("audio/" + name);
        AudioRecipe recipe;
        // The frame count sets the length: 100 ms gives 4410 frames at 44100 per second. The LL
        // suffix makes the product 64 bits wide.
        recipe.Frames = 44100LL * ms / 1000;
        test::WriteAudioFile(path, recipe);
        CAudioDataRecord* record = CreateRecord(path, name, folder);
        record->Info.LengthMs = knownLengthMs;
        // CreateRecord() returns a plain pointer to a record that a shared pointer already owns;
        // the model gets its share through shared_from_this().
        rows->AppendItem(record->shared_from_this());
        return record;
    }

    void Select(std::initializer_list<int> rows)
    {
        // Rows are added to the selection one by one, so an existing selection stays.
        for (int r : rows)
            list.selectionModel()->select(list.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    bool Played(const std::string& path)
    {
        EXPECT_EQ(path, host.dumpDir + "/temp.wav");
        AudioInfo info;
        AudioData data;
        // The preview is read while it is being "played", because the next one is written to the
        // same path. Its length tells which row it came from.
        sounds.push_back(ReadAudio(path, NoLimit, info, data) ? "preview " + std::to_string(info.LengthMs)
                                                              : "unreadable preview");
        return true;
    }

    // The timer fires (the window's timer message with our number).
    void Fire() { player.OnTimer(CWavoriaPlayback::PreviewTimer); }

    // A list that was merely interrupted is not idle: its timer and the green bar are off, but
    // ListPlaying() still holds.
    bool Idle() const { return !player.Timer().isActive() && !host.Green() && !player.ListPlaying(); }

    // The order of the members matters: the list and the host are built before the player that
    // points to them and are destroyed after it.
    TempDir tmp;
    tag_Folder folder{"audio", "/audio"};
    FakeHost host;
    AudioRowsModel* rows;  // owned by the list
    CReportList list;
    CWavoriaPlayback player;
    std::vector<std::string> sounds;  // what reached the sound player, in order
};

using Sounds = std::vector<std::string>;

TEST_F(PlaybackTest, AClickStopsThenPlaysThePreviewGreenUntilTheTimerFires)
{
    AddRow(100, 100);
    AddRow(200, 200);

    player.PlayRow(1);
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 200"}));
    // The first false comes from stopping the old sound, the true from starting the new one.
    EXPECT_EQ(host.colours, (std::vector<bool>{false, true}));
    EXPECT_EQ(player.LastTimerNumber(), 7445u);
    EXPECT_TRUE(player.Timer().isActive());
    // 200 ms of sound plus the pause of 250.
    EXPECT_EQ(player.Timer().interval(), 450);
    EXPECT_FALSE(player.ListPlaying());

    // The real timer restores the status bar; the sound is left to end by itself.
    ASSERT_TRUE(test::WaitUntil([&] { return !host.Green(); }));
    EXPECT_FALSE(player.Timer().isActive());
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(Idle());
}

// The file's real length and the length known to its record are separate, because the first
// decides what is heard and the second how long the timer runs.
struct PeriodCase {
    const char* what;
    int fileMs;
    int knownLengthMs;
    int audioMs;
    int periodMs;
    const char* preview;  // what plays after the silence; nullptr: nothing
};

TEST_F(PlaybackTest, TheTimerLastsTheShorterOfLengthAndAudioMsPlusAPause)
{
    // The period is min(known length, AudioMs) + 250: min(300, 5000) gives 550 and min(1500, 1000)
    // gives 1250. A record never read counts as 0, so its timer runs for 250 ms although all 400
    // ms are played.
    const PeriodCase cases[] = {
        {"record never read", 400, 0, 5000, 250, "preview 400"},
        {"file shorter than AudioMs", 300, 300, 5000, 550, "preview 300"},
        {"file longer than AudioMs", 1500, 1500, 1000, 1250, "preview 1000"},
        {"AudioMs 0 writes and plays nothing", 300, 300, 0, 250, nullptr},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.what);
        list.DeleteAllRows();
        // The preview file of the case before would hide that nothing was written, so it goes
        // first.
        std::filesystem::remove(player.PreviewPath());
        sounds.clear();
        host.colours.clear();
        host.audioMs = c.audioMs;
        AddRow(c.fileMs, c.knownLengthMs);

        player.PlayRow(0);
        EXPECT_EQ(player.Timer().interval(), c.periodMs);
        EXPECT_TRUE(player.Timer().isActive());
        EXPECT_TRUE(host.Green());
        Sounds expected{"silence"};
        if (c.preview) expected.push_back(c.preview);
        EXPECT_EQ(sounds, expected);
        EXPECT_EQ(std::filesystem::exists(player.PreviewPath()), c.preview != nullptr);
        // Stops the timer, so that it cannot fire into the next case.
        player.StopPlayback();
    }
}

TEST_F(PlaybackTest, TheWholeFileOptionPlaysTheFileItselfAndTimesItsLength)
{
    AddRow(100, 100);
    AddRow(1500, 1500);
    host.audioMs = 1000;
    host.whole = true;

    player.PlayRow(1);
    // Read by the player as it plays: no preview file is written for it.
    EXPECT_EQ(sounds, (Sounds{"silence", "frames row1.wav 0..-1"}));
    EXPECT_FALSE(std::filesystem::exists(player.PreviewPath()));
    // AudioMs (1000) does not cap the period here; the full 1500 ms count.
    EXPECT_EQ(player.Timer().interval(), 1500 + CWavoriaPlayback::PauseMs);
    EXPECT_EQ(host.started, (std::vector<std::string>{"row1.wav"}));

    // Off again: the first AudioMs, written as before.
    host.whole = false;
    sounds.clear();
    player.PlayRow(1);
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 1000"}));
    EXPECT_EQ(player.Timer().interval(), 1000 + CWavoriaPlayback::PauseMs);
    // The host is told of a start in both modes. The list was not cleared in between, hence two
    // names.
    EXPECT_EQ(host.started, (std::vector<std::string>{"row1.wav", "row1.wav"}));
}

TEST_F(PlaybackTest, SpacePlaysTheSelectedRowsInAscendingOrderThenIsIdle)
{
    // The known length is 0, so each period is the bare pause, which keeps the real-time wait
    // short.
    for (int ms : {100, 200, 300, 400, 500}) AddRow(ms, 0);  // 250 ms each
    // Selected out of order on purpose: the list must follow the row numbers, not the order of
    // selection.
    Select({3, 0, 2});

    player.PlaySelection();
    EXPECT_EQ(player.ListedRows(), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(player.ListPlaying());
    EXPECT_EQ(player.ListPosition(), 0);
    EXPECT_TRUE(host.Green());

    // The real timer walks the list: each preview, a pause, the next.
    ASSERT_TRUE(test::WaitUntil([&] { return !player.ListPlaying(); }));
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 100", "silence", "preview 300", "silence", "preview 400"}));
    // After the end the position is one past the last entry, 3 for three entries.
    EXPECT_EQ(player.ListPosition(), 3);
    EXPECT_TRUE(Idle());
    // Each entry gives three requests: false from the stop, true from the start, false from the
    // timer.
    EXPECT_EQ(host.colours, (std::vector<bool>{false, true, false, false, true, false, false, true, false}));
}

TEST_F(PlaybackTest, SpaceWithoutSelectionPlaysNothingAndEndsAnInterruptedList)
{
    AddRow(100, 100);
    AddRow(200, 200);
    Select({0, 1});
    player.PlaySelection();
    player.StopPlayback();  // the list is interrupted, not ended
    ASSERT_TRUE(player.ListPlaying());
    list.clearSelection();
    sounds.clear();

    // With nothing selected the old list is dropped, and not even the silence is played.
    player.PlaySelection();
    EXPECT_FALSE(player.ListPlaying());
    EXPECT_TRUE(player.ListedRows().empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(player.Timer().isActive());
}

TEST_F(PlaybackTest, SpaceDuringAPlayedListStopsAndEndsItAndTheNextSpaceStartsAfresh)
{
    for (int ms : {100, 200, 300}) AddRow(ms, ms);
    Select({0, 1, 2});
    player.PlayOrStopSelection();
    // No event loop runs in this test, so the real timer cannot fire and each step comes from
    // Fire().
    Fire();
    ASSERT_EQ(player.ListPosition(), 1);
    sounds.clear();

    player.PlayOrStopSelection();
    EXPECT_EQ(sounds, (Sounds{"silence"}));
    EXPECT_TRUE(Idle());
    Fire();  // a late timer message moves nothing on
    EXPECT_EQ(sounds, (Sounds{"silence"}));

    player.PlayOrStopSelection();
    EXPECT_TRUE(player.ListPlaying());
    EXPECT_EQ(player.ListPosition(), 0);
    // The first silence is from the stop above; the other two sounds belong to the new list, which
    // begins again at row 0.
    EXPECT_EQ(sounds, (Sounds{"silence", "silence", "preview 100"}));
}

TEST_F(PlaybackTest, AnEmptyMoveClockFallsBackToTheSteadyClock)
{
    AddRow(100, 100);
    // With no clock given, PlayRow() must neither throw nor leave the row unplayed.
    player.SetMoveClock({});
    EXPECT_NO_THROW(player.PlayRow(0));
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 100"}));
}

TEST_F(PlaybackTest, RowMinusOneOnlyStops)
{
    AddRow(100, 100);
    AddRow(200, 200);
    Select({0, 1});
    player.PlaySelection();
    Fire();  // the list's second entry plays
    sounds.clear();
    // Removed so that its absence below proves that row -1 writes no preview.
    std::filesystem::remove(player.PreviewPath());

    player.PlayRow(-1);
    EXPECT_EQ(sounds, (Sounds{"silence"}));
    EXPECT_FALSE(player.Timer().isActive());
    EXPECT_FALSE(host.Green());
    EXPECT_FALSE(std::filesystem::exists(player.PreviewPath()));
    EXPECT_TRUE(player.ListPlaying());  // stopping leaves the list state alone
    EXPECT_EQ(player.ListPosition(), 1);
}

TEST_F(PlaybackTest, AClickDuringAListReplacesTheEntryAndTheListGoesOnAfterIt)
{
    for (int ms : {100, 200, 300, 400}) AddRow(ms, ms);
    Select({0, 1, 2});
    player.PlaySelection();
    player.PlayRow(3);  // click
    EXPECT_TRUE(player.ListPlaying());
    // The click takes over the sound and the timer (400 + 250 = 650) but not the place in the
    // list, so the next step still leads to entry 1.
    EXPECT_EQ(player.ListPosition(), 0);
    EXPECT_EQ(player.Timer().interval(), 650);

    Fire();
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 100", "silence", "preview 400", "silence", "preview 200"}));
    EXPECT_EQ(player.ListPosition(), 1);
    Fire();
    Fire();
    // Two sounds for each of the four starts make 8. The last Fire() adds none, so the end of a
    // list plays no silence.
    EXPECT_EQ(sounds.size(), 8u);  // entry 2 played, then the list simply ended
    EXPECT_EQ(sounds.back(), "preview 300");
    EXPECT_EQ(player.ListPosition(), 3);
    EXPECT_TRUE(Idle());
}

TEST_F(PlaybackTest, StoppingForAnotherCauseInterruptsTheList)
{
    // Each period would be 250 ms, so a timer that survived the stop would fire well within the
    // 400 ms waited below.
    for (int ms : {100, 200}) AddRow(ms, 0);
    Select({0, 1});
    player.PlaySelection();
    player.StopPlayback();  // focus lost

    EXPECT_FALSE(player.Timer().isActive());
    EXPECT_FALSE(host.Green());
    EXPECT_TRUE(player.ListPlaying());
    // No timer is left to move the list on.
    QTest::qWait(400);
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 100", "silence"}));
    EXPECT_EQ(player.ListPosition(), 0);
}

TEST_F(PlaybackTest, AnUnreadableFileKeepsTimerAndGreenAndTheListGoesOn)
{
    AddRow(100, 100);
    const std::string broken = tmp.Sub("audio/broken.wav");
    test::WriteNonAudioFile(broken);
    // The record is appended directly, without a length, because AddRow() would write a readable
    // file.
    rows->AppendItem(CreateRecord(broken, "broken.wav", folder)->shared_from_this());
    AddRow(300, 300);
    Select({0, 1, 2});

    player.PlaySelection();
    Fire();
    // The unreadable entry adds a silence but no preview; its timer still runs, and that is what
    // carries the list past it.
    EXPECT_EQ(sounds, (Sounds{"silence", "preview 100", "silence"}));
    EXPECT_TRUE(player.Timer().isActive());
    EXPECT_TRUE(host.Green());
    EXPECT_EQ(player.Timer().interval(), 250);  // a record never read

    Fire();
    EXPECT_EQ(sounds.back(), "preview 300");
}

TEST_F(PlaybackTest, AHostWithoutASoundPlayerGetsPreviewsMadeAndTimedButNotHeard)
{
    AddRow(300, 300);
    AddRow(100, 100);
    Select({0, 1});
    // A second player on the same list and host, without SetSoundOutput(). The fixture's own
    // player stays unused.
    CWavoriaPlayback unheard(&list, &host);  // the fake host has no sound player

    unheard.PlaySelection();
    EXPECT_TRUE(std::filesystem::exists(unheard.PreviewPath()));
    EXPECT_TRUE(unheard.Timer().isActive());
    EXPECT_EQ(unheard.Timer().interval(), 550);
    EXPECT_TRUE(host.Green());
    // 0 reports that nothing was played, although the file exists and can be read.
    EXPECT_EQ(unheard.PlayPreview(tmp.Sub("audio/row1.wav")), 0);

    unheard.OnTimer(CWavoriaPlayback::PreviewTimer);  // the list goes on
    EXPECT_EQ(unheard.ListPosition(), 1);
    // The second row lasts 100 ms, so its period is 350.
    EXPECT_EQ(unheard.Timer().interval(), 350);
    unheard.StopList();
    EXPECT_FALSE(unheard.Timer().isActive());
    EXPECT_FALSE(host.Green());
    EXPECT_TRUE(sounds.empty());  // nothing went to the fixture's own output either
}

TEST_F(PlaybackTest, AListWhoseRowsWereRefilledAwayEndsQuietly)
{
    struct Refill {
        const char* what;
        bool nullData;  // the remaining row carries no record
    };
    for (const Refill& c : {Refill{"fewer rows", false}, Refill{"row without record", true}}) {
        SCOPED_TRACE(c.what);
        list.DeleteAllRows();
        list.clearSelection();
        for (int ms : {100, 200, 300}) AddRow(ms, ms);
        Select({1, 2});
        // The list holds rows 1 and 2 and is playing row 1, so the next step will ask for row 2.
        player.PlaySelection();

        // Another folder is chosen while the list plays.
        list.DeleteAllRows();
        // In one case row 2 is there but has no record; in the other the list has a single row and
        // the index lies past its end. Both must be checked before the row is used.
        if (c.nullData) {
            AddRow(100, 100);
            rows->AppendItem(nullptr);
            rows->AppendItem(nullptr);
        } else {
            AddRow(100, 100);
        }
        sounds.clear();
        Fire();
        // The step stops the old sound, finds no entry it can play and ends the list, so neither a
        // timer nor the green bar is left behind.
        EXPECT_EQ(sounds, (Sounds{"silence"}));
        EXPECT_TRUE(Idle());
    }
}

}  // namespace
}  // namespace wavoria
