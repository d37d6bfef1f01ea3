/*
 * Drives list views with synthetic keys and checks which row's preview sounds, when, and what
 * stops it. The base fixture makes ten files with telling lengths and swaps a player's sound
 * outputs and move clock for recording ones, so each test compares a list of strings with the row
 * it expects. One fixture puts a bare player on a report list to test the timing and cancelling of
 * moves. The other two run the same keys through the audio list and the collection window, where
 * the playback options also decide.
 */
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browse/AudioRowsModel.h"
#include "browse/ListHelpers.h"
#include "browse/ReportList.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "core/AudioFile.h"
#include "resources/SilentWave.h"
#include "tests/gui/GuiFakes.h"
#include "tests/gui/ListFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using Sounds = std::vector<std::string>;
using Rows = std::vector<int>;

// Ten audios whose files last 100, 200, ... 1000 ms, so a preview's length
// tells its row; what reaches the speakers is recorded ("stop" for the
// silent sound). Each fixture's player runs on a clock the test moves.
class KeyPreviewTest : public ::testing::Test {
protected:
    // Clears the user store first, so options left by an earlier test can't decide what plays.
    // 4410 frames last 100 ms at 44.1 kHz; row 3 gets 17640 frames and a record saying 400 ms.
    // File and record have to agree, since the sounds are named from the file read back while the
    // tests reckon from the row number.
    KeyPreviewTest()
    {
        test::ClearUserSettings();
        host.dumpDir = tmp.MakeDir("Dump");
        for (int row = 0; row < 10; ++row) {
            const std::string name = "row" + std::to_string(row) + ".wav";
            test::AudioRecipe recipe;
            recipe.Frames = 4410LL * (row + 1);
            test::WriteAudioFile(tmp.Sub(name), recipe);
            CreateRecord(tmp.Sub(name), name, folder)->Info.LengthMs = 100 * (row + 1);
        }
    }

    // Replaces both outputs of the player, the one for files and the one for sounds in memory.
    // Both lambdas and the clock keep `this`; the players belong to derived fixtures and so are
    // destroyed before the members used here.
    void Listen(CWavoriaPlayback& player)
    {
        player.SetSoundOutput(
            {[this](const std::string& path) {
                 EXPECT_EQ(path, host.dumpDir + "/temp.wav");
                 AudioInfo info;
                 AudioData data;
                 // The file is read back at the moment it would be played, because every preview
                 // has the same path and only its content tells which row it came from.
                 sounds.push_back(ReadAudio(path, NoLimit, info, data) ? "preview " + std::to_string(info.LengthMs)
                                                                       : "unreadable preview");
                 return true;
             },
             [this](const void* bytes, std::size_t size) {
                 // The sizes are compared first, so memcmp never reads past the end of a shorter
                 // sound.
                 const bool silent = size == SilentWave().size() && std::memcmp(bytes, SilentWave().data(), size) == 0;
                 sounds.push_back(silent ? "stop" : "other memory sound");
                 return true;
             }});
        // The clock is read at each call, so a test moves time for the player simply by adding to
        // clockMs.
        player.SetMoveClock([this] { return clockMs; });
    }
    // The name Listen records for a row's preview: row 0 gives "preview 100", row 9 "preview
    // 1000".
    static std::string Preview(int row) { return "preview " + std::to_string(100 * (row + 1)); }

    // A click makes the row the current and only selected one (and where
    // Shift selects from); nothing heard since counts, and the last preview
    // lies a while back.
    void Start(QAbstractItemView& list, int row)
    {
        list.setFocus();
        const QModelIndex index = list.model()->index(row, 0);
        // A row outside the viewport can't be hit by a click, so it is scrolled into view before
        // its rectangle is taken.
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
        QCoreApplication::processEvents();
        sounds.clear();
        clockMs += 1000;
    }
    static Rows Selected(const QAbstractItemView& list)
    {
        Rows rows;
        GetSelectedRows(list, rows);
        return rows;
    }

    test::TempDir tmp;
    tag_Folder folder{"lib", "/lib"};
    test::FakeListServices host;  // answers the lists and their players alike
    Sounds sounds;
    std::int64_t clockMs = 0;  // stands still unless a test moves it
};

// ---- the player on a plain report list -------------------------------------

class KeyMoveTest : public KeyPreviewTest {
protected:
    // The player is given the address of the list, so it is declared after the list: built later,
    // destroyed earlier.
    KeyMoveTest() : rows(new AudioRowsModel), list(rows), player(&list, &host)
    {
        rows->ShowFolder(folder);
        Listen(player);
        // No test on this fixture changes the options, so the previews expected here rest on the
        // host's defaults.
        player.FollowKeyboard([this] { return &host.options; });
        // At 40 pixels a row, at most five of the ten rows fit into the height of 200, which
        // leaves Page Down and Page Up somewhere to go.
        list.SetRowHeight(40);
        list.resize(400, 200);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    int Current() const { return list.currentIndex().row(); }

    AudioRowsModel* rows;  // owned by the list
    CReportList list;
    CWavoriaPlayback player;
};

TEST_F(KeyMoveTest, EachMoveKeyPlaysTheRowTheSelectionComesToAsAClickWould)
{
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int start;
        int moved;  // the current row after the key; -1: a page away
        bool plays;
        Rows selected;  // empty: the current row alone
    } cases[] = {
        {"Down", Qt::Key_Down, {}, 2, 3, true, {}},
        {"Up", Qt::Key_Up, {}, 2, 1, true, {}},
        {"Home", Qt::Key_Home, {}, 5, 0, true, {}},
        {"End", Qt::Key_End, {}, 2, 9, true, {}},
        {"Page Down", Qt::Key_PageDown, {}, 0, -1, true, {}},
        {"Page Up", Qt::Key_PageUp, {}, 9, -1, true, {}},
        {"the keypad's Down", Qt::Key_Down, Qt::KeypadModifier, 2, 3, true, {}},
        {"Shift+Down adds the row and plays it", Qt::Key_Down, Qt::ShiftModifier, 2, 3, true, {2, 3}},
        {"Shift+End adds the rows and plays the last", Qt::Key_End, Qt::ShiftModifier, 7, 9, true, {7, 8, 9}},
        {"Ctrl+Down moves the current row only, so nothing plays", Qt::Key_Down, Qt::ControlModifier, 2, 3, false, {2}},
        {"Down on the last row stays and does not start again", Qt::Key_Down, {}, 9, 9, false, {}},
        {"Home on the first row", Qt::Key_Home, {}, 0, 0, false, {}},
        {"Right stays in the row", Qt::Key_Right, {}, 2, 2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one player, so a preview or waiting move of the case before is ended
        // first. Start clears the sounds but not the greens, hence the clear below.
        player.StopPlayback();
        Start(list, c.start);
        host.greens.clear();

        QTest::keyClick(&list, c.key, c.modifiers);
        if (c.moved == -1) {
            // How many rows make a page depends on the view's layout, so only a move of more than
            // one row, in either direction, is asked for.
            EXPECT_GT(std::abs(Current() - c.start), 1);
        } else {
            EXPECT_EQ(Current(), c.moved);
        }
        EXPECT_EQ(Selected(list), c.selected.empty() ? Rows{Current()} : c.selected);
        if (c.plays) {
            // At once, the click's way: stop, preview, green, the row's timer.
            EXPECT_EQ(sounds, (Sounds{"stop", Preview(Current())}));
            EXPECT_EQ(host.greens, (std::vector<bool>{false, true}));
            EXPECT_TRUE(player.Timer().isActive());
            // Down from row 2 comes to row 3, whose timer runs for its 400 ms plus the pause.
            EXPECT_EQ(player.Timer().interval(), 100 * (Current() + 1) + CWavoriaPlayback::PauseMs);
        } else {
            EXPECT_TRUE(sounds.empty());
            // Silence alone would also fit a preview that is merely put off; no move may be
            // waiting either.
            EXPECT_FALSE(player.MovePending());
        }
    }
}

TEST_F(KeyMoveTest, KeysWithinOneFrameStartOneDecodeForTheRowTheyEndOn)
{
    Start(list, 0);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(1)})) << "the first press plays at once";

    // The clock stands still: the presses fall into the frame of that preview.
    for (int i = 0; i < 4; ++i) QTest::keyClick(&list, Qt::Key_Down);
    // Row 1 plus four presses. Rows 2 to 4 are passed over and never heard.
    EXPECT_EQ(Current(), 5) << "the selection moves with every press";
    EXPECT_EQ(sounds.size(), 2u) << "nothing more is decoded within the frame";
    EXPECT_TRUE(player.MovePending());

    // The test's clock still stands, so the waiting move has to come due through the real event
    // loop. It then plays row 5, "preview 600".
    ASSERT_TRUE(test::WaitUntil([&] { return !player.MovePending(); }));
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(1), "stop", Preview(5)}));

    // Once a frame has passed, a press plays at once again.
    clockMs += CWavoriaPlayback::MoveFrameMs;
    // Exactly one frame has gone by on the clock, so this also pins the boundary: a full frame is
    // enough.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(1), "stop", Preview(5), "stop", Preview(4)}));
    EXPECT_FALSE(player.MovePending());
}

// In each case the first Down plays row 1 and the second leaves row 2 waiting. Something then
// happens before the frame ends, and row 2 has to stay silent although the wait itself runs out.
TEST_F(KeyMoveTest, AWaitingRowPlaysOnlyWhileItIsStillWhereTheSelectionRests)
{
    const struct {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        {"playback stopped (Esc, focus lost)", [&] { player.StopPlayback(); }},
        {"the row deselected",
         [&] {
             // Changes the selection only; row 2 stays the current row, so being current is not
             // enough to be played.
             list.selectionModel()->select(list.model()->index(2, 0),
                                           QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
         }},
        {"the rows refilled", [&] { rows->ShowFolder(folder); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.StopPlayback();
        Start(list, 0);
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Down);
        ASSERT_TRUE(player.MovePending());
        c.meanwhile();
        ASSERT_TRUE(test::WaitUntil([&] { return !player.MovePending(); }));
        // Two more frames of real time, so that a preview arriving late would still be caught.
        QTest::qWait(2 * CWavoriaPlayback::MoveFrameMs);
        ASSERT_GE(sounds.size(), 2u);
        EXPECT_EQ(sounds[1], Preview(1));
        // Counted rather than compared as a whole list, since stopping may add sounds of its own
        // in some cases.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), Preview(2)), 0) << "row 2 never plays";
    }
}

TEST_F(KeyMoveTest, AKeyMoveEndsAPlayedList)
{
    Start(list, 0);
    // Selecting through the model leaves row 0 current, so the list starts with row 0 and the Down
    // below comes to row 1.
    for (int row : {1, 2})
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    player.PlaySelection();
    ASSERT_TRUE(player.ListPlaying());
    clockMs += 100;

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_FALSE(player.ListPlaying());
    EXPECT_EQ(Selected(list), (Rows{1}));
    // Called directly in place of waiting out the preview. Were the list still playing, this is
    // where its next row would start.
    player.OnTimer(CWavoriaPlayback::PreviewTimer);  // the moved-to row's preview is over
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(0), "stop", Preview(1)})) << "the list does not go on";
    EXPECT_FALSE(player.Timer().isActive());
}

// ---- the two lists ----------------------------------------------------------

class AudioListKeyTest : public KeyPreviewTest {
protected:
    AudioListKeyTest()
    {
        list.SetServices(host.Audios());
        // The recording outputs go in before the list is given any rows.
        Listen(*list.Player());
        list.ShowFolder(folder);
        list.resize(800, 300);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    CWavoriaView list;
};

TEST_F(AudioListKeyTest, KeysPlayTheRowTheyMoveToWhileBothPlaybackOptionsAreOn)
{
    Start(list, 0);
    const struct {
        Qt::Key key;
        int row;
    } walk[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 9}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1}};
    // The steps follow on from one another, each starting where the last one ended; -1 leaves the
    // page's target open, and the sound is checked against whatever row became current.
    for (const auto& step : walk) {
        sounds.clear();
        // Has to be at least MoveFrameMs, or the preview would be put off and the sounds still be
        // empty at the check.
        clockMs += 100;
        QTest::keyClick(&list, step.key);
        const int now = list.currentIndex().row();
        if (step.row != -1) {
            EXPECT_EQ(now, step.row);
        }
        EXPECT_EQ(sounds, (Sounds{"stop", Preview(now)})) << step.key;
        EXPECT_EQ(host.greens.back(), true);
    }

    const struct {
        int onClick, onMove;
        bool plays;
    } options[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}};
    for (const auto& o : options) {
        SCOPED_TRACE(testing::Message() << "PlaybkOnClick " << o.onClick << ", PlaybkOnMove " << o.onMove);
        // Set after the list got its services, so the test also holds the list to following
        // options changed while it is in use.
        host.options.PlaybkOnClick = o.onClick;
        host.options.PlaybkOnMove = o.onMove;
        list.Player()->StopPlayback();
        Start(list, 4);
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(Selected(list), (Rows{5})) << "the list moves either way";
        EXPECT_EQ(sounds, (o.plays ? Sounds{"stop", Preview(5)} : Sounds{}));
    }
}

class CollectionWindowKeyTest : public KeyPreviewTest {
protected:
    // The collection takes the folder's records in their order, so row numbers and preview lengths
    // match as in the folder. The list and player are fetched only once the window has been
    // created.
    CollectionWindowKeyTest()
    {
        for (const RecordPtr& r : folder.Records) AttachRecord(*kit, *r);
        owner.resize(300, 200);
        owner.show();
        dlg.SetShownCollection(kit);
        dlg.Create();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
        list = dlg.List();
        Listen(*dlg.Player());
    }

    tag_Folder* kit = host.doc.AddCollection("Kit");
    QWidget owner;
    // Declared after its owner, so it is destroyed while the owner still exists.
    CDlgCollection dlg{host.Collections(), &owner};
    CWavoriaView* list = nullptr;
};

TEST_F(CollectionWindowKeyTest, KeysPlayTheRowTheyMoveToAndSpaceAndEscKeepTheirWays)
{
    Start(*list, 3);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(2)}));
    clockMs += 100;
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(sounds, (Sounds{"stop", Preview(2), "stop", Preview(9)}));
    EXPECT_TRUE(dlg.Player()->Timer().isActive());
    QTest::keyClick(list, Qt::Key_Escape);
    // Esc ends the preview, and the same list goes on taking keys below.
    EXPECT_FALSE(dlg.Player()->Timer().isActive());

    // Shift+Up selects two rows and plays the one it came to; Space then
    // plays both in turn, and a move ends that list.
    clockMs += 100;
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    // Only the last sound is compared from here on, as stopping with Esc may have recorded more
    // before it.
    EXPECT_EQ(sounds.back(), Preview(8));
    QTest::keyClick(list, Qt::Key_Space);
    // From row 9, Shift+Up comes to row 8 and keeps 9 selected; the list plays in row order, not
    // in the order of selecting.
    EXPECT_EQ(dlg.Player()->ListedRows(), (Rows{8, 9}));
    EXPECT_TRUE(dlg.Player()->ListPlaying());
    clockMs += 100;
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_FALSE(dlg.Player()->ListPlaying());
    EXPECT_EQ(sounds.back(), Preview(0));

    // Switched off while the window is open: Down still moves the selection from row 3 to 4, but
    // silently.
    host.options.PlaybkOnMove = 0;
    Start(*list, 3);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(Selected(*list), (Rows{4}));
    EXPECT_TRUE(sounds.empty());
}

}  // namespace
}  // namespace wavoria
