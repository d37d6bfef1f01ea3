/*
 * Sends mouse, key, focus and menu events to a shown audio list and checks what comes of them: in
 * the records, in a fake host that logs each request, and in a log of what would be played. One
 * fixture pauses the picture workers, lets the rows be painted, counts which got a job, then
 * releases the workers. The other gives the list three records without files behind them, and its
 * subclass swaps in real audio files so that previews can be written. The window must be exposed
 * before the tests send events, as positions come from the laid out rows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>

#include "browse/ListHelpers.h"
#include "browse/WavePictures.h"
#include "browse/WavePicturesTesting.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/gui/ListFakes.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Pictures in a list of its own: workers paused while the rows are first
// painted, so which rows got a job is known.
class AudioListPicturesTest : public ::testing::Test {
protected:
    // Runs after all members are built, so path already points into the temporary directory. The
    // workers are paused here because painting is what asks for pictures: once ShowRows has run it
    // would be too late.
    AudioListPicturesTest()
    {
        test::WriteAudioFile(path, test::AudioRecipe{test::Wav16, 44100, 1, 441, test::Signal::Silence});
        WavePicturesTesting::SetPaused(pictures, true);
    }

    // Shows count rows that all read the same file but have a record each, so each row needs its
    // own picture. The height is two rows more than needed (for 10 rows, 12 * 40 = 480 pixels),
    // which keeps the last rows in view: a row that is not painted asks for no picture. A failed
    // ASSERT here leaves only this helper, and the test goes on.
    void ShowRows(int count)
    {
        for (int i = 0; i < count; ++i) CreateRecord(path, "tick" + std::to_string(i) + ".wav", folder);
        list.SetRowHeight(40);
        list.ShowFolder(folder);
        list.resize(800, (count + 2) * 40);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Runs paint events that are still pending, so the jobs are registered before the test
        // counts them.
        QCoreApplication::processEvents();
    }
    // Counts records whose picture is still null. A record that got a job already has a picture
    // while the workers are paused, so this counts the rows turned away, not the pictures
    // unfinished.
    int WithoutPicture() const
    {
        return static_cast<int>(std::count_if(folder.Records.begin(), folder.Records.end(),
                                              [](const RecordPtr& r) { return !r->WavePicture; }));
    }
    // A picture that exists may still be in the making, so having one is not enough: no job may be
    // registered and no record may be marked as being drawn.
    bool AllPicturesDone() const
    {
        return pictures.RegisteredCount() == 0 &&
               std::all_of(folder.Records.begin(), folder.Records.end(),
                           [](const RecordPtr& r) { return r->WavePicture && !IsWavePictureBeingDrawn(*r); });
    }

    // The order of these members matters: path is made from dir, and list keeps working with
    // pictures, which therefore must be built before it and destroyed after it.
    test::TempDir dir;
    const std::string path = dir.Sub("tick.wav");
    tag_Folder folder{"ticks", dir.Path()};
    WavePictures pictures;
    CWavoriaView list{&pictures};
};

TEST_F(AudioListPicturesTest, RowsThatFoundTheWorkersBusyGetTheirPicturesAsOthersFinish)
{
    // Six rows more than there are workers: with the workers paused no job can end, so exactly
    // MaxWaveWorkers are registered and six rows are left without a picture.
    ShowRows(MaxWaveWorkers + 6);
    EXPECT_EQ(pictures.RegisteredCount(), MaxWaveWorkers);
    EXPECT_EQ(WithoutPicture(), 6);

    WavePicturesTesting::SetPaused(pictures, false);
    // qWaitFor runs the event loop while it waits, which the repaints need, and returns as soon as
    // the condition holds. The 20000 ms are only the limit for a failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return AllPicturesDone(); }, 20000));
}

// The first job to end repaints the rows that found every job taken at
// once: posted events alone (no timer) give them their jobs.
TEST_F(AudioListPicturesTest, RowsThatFoundTheWorkersBusyAskAgainAsSoonAsAJobEnds)
{
    ShowRows(MaxWaveWorkers + 6);
    auto waiting = [&] {
        return std::count_if(folder.Records.begin(), folder.Records.end(),
                             [](const RecordPtr& r) { return r->PictureState.load() == WavePictureState::None; });
    };
    ASSERT_EQ(waiting(), 6);

    WavePicturesTesting::SetPaused(pictures, false);
    QElapsedTimer clock;
    clock.start();
    // Leaves the loop at the first change from six, or after 20 seconds. sendPostedEvents delivers
    // posted events but fires no timer, so a repaint that hung on a timer would leave the count at
    // six and fail the check below. qWaitFor would run timers too and could not tell the two
    // apart.
    while (waiting() == 6 && clock.elapsed() < 20000) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    EXPECT_LT(waiting(), 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return AllPicturesDone(); }, 20000));
}

// A list of three records whose paths need not exist, a fake host and a sound output that only
// logs. Previews and stops go into the same vector, so played also keeps their order, and its last
// entry tells whether sound would be running.
class AudioListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One name with a single dot, one with two and one with none: the test of the containing
        // directory depends on these endings, and others on the row order.
        for (const char* name : {"kick.wav", "snare.01.wav", "noise"})
            CreateRecord(std::string("/lib/drums/") + name, name, folder);
        host.dumpDir = dump.Path();
        list.SetServices(host.Audios());
        QObject::connect(&list, &CWavoriaView::AddToCollectionRequested, [this] { ++addCalls; });
        // Record what would reach the speakers: a file per preview, "stop"
        // for the silent sound.
        list.Player()->SetSoundOutput({[this](const std::string& path) {
                                           played.push_back(path);
                                           return true;
                                       },
                                       [this](const void*, std::size_t) {
                                           played.push_back("stop");
                                           return true;
                                       }});
        // High enough for three rows with blank space below them, which EmptySpace relies on.
        list.resize(800, 400);
        list.ShowFolder(folder);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // In viewport coordinates, as the mouse events are sent to the viewport and not to the list
    // itself.
    QPoint RowCenter(int row, int column = 0) const
    {
        return list.visualRect(list.model()->index(row, column)).center();
    }
    // Five pixels above the lower edge of the viewport. It hits no row only as long as the rows do
    // not fill the list.
    QPoint EmptySpace() const { return QPoint(10, list.viewport()->height() - 5); }
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        GetSelectedRows(list, rows);
        return rows;
    }

    test::TempDir dump;
    tag_Folder folder{"drums", "/lib/drums"};
    test::FakeListServices host;
    CWavoriaView list;
    int addCalls = 0;  // "+" asked to add the selection to a collection
    std::vector<std::string> played;
};

TEST_F(AudioListTest, ColumnsAreNameWaveCommentAndFitTheWidth)
{
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Wave"));
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    // The wave column has a fixed 200 pixels and the others share the rest 2 to 3. A viewport of
    // 800 gives a = 120 and columns of 240, 200 and 360. The division rounds down, so up to 4
    // pixels may stay unused: 798 gives a = 119 and 795 in all.
    const int a = (list.viewport()->width() - 200) / 5;
    EXPECT_EQ(list.columnWidth(0), 2 * a);
    EXPECT_EQ(list.columnWidth(1), 200);
    EXPECT_EQ(list.columnWidth(2), 3 * a);
    // A row's texts: the name, "Wave" and the comment; its data the record.
    EXPECT_EQ(list.model()->index(0, 1).data().toString(), QStringLiteral("Wave"));
    EXPECT_EQ(list.RecordAt(1), folder.Records[1].get());
}

TEST_F(AudioListTest, TheFirstPressOnEmptySpaceOnlyTakesTheFocus)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(1));
    ASSERT_EQ(Selected(), (std::vector<int>{0, 1}));

    QWidget other;
    other.show();
    other.setFocus();
    QApplication::setActiveWindow(&list);
    list.clearFocus();
    // The case depends on the list having no focus. If it still had it, the next press would
    // already be the second kind, which clears the selection.
    ASSERT_FALSE(list.ShowsFocus());

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, EmptySpace());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, EmptySpace());
    EXPECT_EQ(list.Drag().PressedRow(), -1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1})) << "the first press keeps the selection";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, EmptySpace());
    EXPECT_TRUE(Selected().empty()) << "the second press is the list's own";
}

TEST_F(AudioListTest, RightClickChoosesTheRowTheMenuActsOn)
{
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, RowCenter(2), list.viewport()->mapToGlobal(RowCenter(2)));
    // sendEvent returns with the menu still open, so the chosen row can be read at once and the
    // menu has to be closed by hand before the next event.
    QApplication::sendEvent(list.viewport(), &onRow);
    EXPECT_EQ(list.RightClickRow(), 2);
    list.PopupMenu()->close();

    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, EmptySpace(), list.viewport()->mapToGlobal(EmptySpace()));
    QApplication::sendEvent(list.viewport(), &onEmpty);
    // The row was 2 from the click before, so -1 shows that a click on empty space resets it and
    // does not keep the old row for the menu to act on.
    EXPECT_EQ(list.RightClickRow(), -1);
    EXPECT_FALSE(list.PopupMenu()->isVisible());
    // Row commands do nothing without a row.
    for (int c : {cmd::Properties, cmd::OpenInExternEditor, cmd::ShowContainingDirectory, cmd::DeleteFromDisk,
                  cmd::FindSimilar})
        list.RunListCommand(c);
    EXPECT_TRUE(host.similar.empty());
    EXPECT_TRUE(host.properties.empty());
    EXPECT_TRUE(host.editorPaths.empty());
    EXPECT_TRUE(host.fileDialogs.empty());
    EXPECT_TRUE(host.deleted.empty());

    QStringList texts;
    for (QAction* a : list.PopupMenu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Set Color", "Enter Comment", "Favourite\t*", "Tags\u2026\tCtrl+T", "Find similar\tCtrl+L", "-", "Properties",
                                  "Open in extern Editor", "-",
                                  "Show containing directory", "-", "Delete this file from disk"}));
}

// "Find similar" asks for the right-clicked row from the menu, for the
// current row with Ctrl+L; Esc asks for the rows of before.
TEST_F(AudioListTest, FindSimilarAsksForTheRowAndEscForTheRowsOfBefore)
{
    list.SetRightClickRow(1);
    list.RunListCommand(cmd::FindSimilar);
    list.setFocus();
    // The current row differs from the right-clicked one, so the log shows which of the two each
    // way uses: record 1 from the menu command, record 2 from the key.
    list.setCurrentIndex(list.model()->index(2, 0));
    QTest::keyClick(&list, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(host.similar, (std::vector<CAudioDataRecord*>{list.RecordAt(1), list.RecordAt(2)}));
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_EQ(host.backs, 1);
}

TEST_F(AudioListTest, ShowContainingDirectoryUsesTheEndingAfterTheFirstDot)
{
    // The expected dialog text is directory, name and filter, joined by bars. For snare.01.wav the
    // ending is all that follows the first dot, 01.wav, hence the filter *01.wav. The name noise
    // has no dot, so a message appears and no dialog.
    const struct {
        int Row;
        const char* Dialog;   // empty: no dialog
        const char* Message;  // empty: no message
    } cases[] = {
        {0, "/lib/drums|kick.wav|(*wav)|*wav||", ""},
        {1, "/lib/drums|snare.01.wav|(*01.wav)|*01.wav||", ""},
        {2, "", "Err dateiendung"},
    };
    for (const auto& c : cases) {
        // The checks read the first entry of each log, so what an earlier case left there would be
        // taken for this one's result.
        host.fileDialogs.clear();
        host.boxes.Texts.clear();
        list.SetRightClickRow(c.Row);
        list.RunListCommand(cmd::ShowContainingDirectory);
        EXPECT_EQ(host.fileDialogs.empty() ? std::string() : host.fileDialogs.front(), c.Dialog) << c.Row;
        EXPECT_EQ(host.boxes.Texts.empty() ? std::string() : host.boxes.Texts.front(), c.Message) << c.Row;
    }
}

TEST_F(AudioListTest, RowCommandsReachTheHostWithTheRightClickedRecord)
{
    // Nothing is selected here: the right-clicked row alone decides which record the commands hand
    // to the host.
    list.SetRightClickRow(1);
    list.RunListCommand(cmd::Properties);
    list.RunListCommand(cmd::OpenInExternEditor);
    list.RunListCommand(cmd::DeleteFromDisk);
    EXPECT_EQ(host.properties, std::vector<CAudioDataRecord*>{folder.Records[1].get()});
    EXPECT_EQ(host.editorPaths, std::vector<std::string>{"/lib/drums/snare.01.wav"});
    EXPECT_EQ(host.deleted, std::vector<CAudioDataRecord*>{folder.Records[1].get()});
}

TEST_F(AudioListTest, SetColorActsOnTheSelectionAndACancelChangesNothing)
{
    list.RunListCommand(cmd::SetColor);
    EXPECT_EQ(host.colorPicks, 0) << "no selection: no chooser";

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(2));
    list.SetRightClickRow(1);  // not what the command acts on
    list.RunListCommand(cmd::SetColor);
    // The colour is the one the fake host picks unless told otherwise. Record 1 keeps -1, the
    // value of a record that was never given a colour.
    EXPECT_EQ(folder.Records[0]->Color, 0x00336699);
    EXPECT_EQ(folder.Records[1]->Color, -1);
    EXPECT_EQ(folder.Records[2]->Color, 0x00336699);

    // A pick of -1 stands for a cancelled chooser and must not be stored, or cancelling would wipe
    // the colour of both selected rows.
    host.pickedColor = -1;
    list.RunListCommand(cmd::SetColor);
    EXPECT_EQ(folder.Records[0]->Color, 0x00336699);
}

// Follows one drag through its states: a press only notes the row, the first move makes the drag
// active, the release resets everything. The second list is a child of the first, which deletes
// it, and shows that the cursor changes there too.
TEST_F(AudioListTest, DraggingTakesTheSelectedRowsUntilTheButtonIsReleased)
{
    // Another list of the same window.
    CReportList& otherList = *new CReportList(new AudioRowsModel, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(1));
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, RowCenter(1));
    EXPECT_EQ(list.Drag().PressedRow(), 1);
    EXPECT_FALSE(list.Drag().Active());
    // A move names no button of its own, and the held left button appears only in the set of
    // buttons. The pointer is over row 2, yet the dragged rows stay {1}: they come from the
    // selection, not from the row under the pointer.
    QMouseEvent move(QEvent::MouseMove, RowCenter(2), list.viewport()->mapToGlobal(RowCenter(2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    EXPECT_TRUE(list.Drag().Active());
    EXPECT_EQ(list.Drag().Rows(), std::vector<int>{1});
    EXPECT_EQ(list.Drag().Shown(), AudioDrag::Cursor::Drag);
    // Every cursor made from a pixmap has the same shape value, so the shape could not tell the
    // drag cursor from another one. The cache key identifies the pixmap itself. The normal cursor
    // below is compared by shape.
    EXPECT_EQ(list.viewport()->cursor().pixmap().cacheKey(), list.Drag().CursorOf(AudioDrag::Cursor::Drag).pixmap().cacheKey());
    EXPECT_EQ(otherList.viewport()->cursor().pixmap().cacheKey(), list.Drag().CursorOf(AudioDrag::Cursor::Drag).pixmap().cacheKey())
        << "the lists share one cursor";
    EXPECT_EQ(Selected(), std::vector<int>{1}) << "dragging does not change the selection";

    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, RowCenter(2));
    EXPECT_FALSE(list.Drag().Active());
    EXPECT_EQ(list.Drag().PressedRow(), -1);
    EXPECT_EQ(list.Drag().Shown(), AudioDrag::Cursor::Normal);
    EXPECT_EQ(list.viewport()->cursor().shape(), list.Drag().CursorOf(AudioDrag::Cursor::Normal).shape());
    EXPECT_EQ(otherList.viewport()->cursor().shape(), list.Drag().CursorOf(AudioDrag::Cursor::Normal).shape());
}

TEST_F(AudioListTest, ThePlusKeyAddsTheSelectionToACollection)
{
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Adds;
    };
    // The plus on the keypad arrives as the same key and differs only in its modifier, so the
    // modifier has to be looked at as well.
    const Case cases[] = {{Qt::Key_Plus, Qt::ShiftModifier, 1},  // "+" over "=" on the main block
                          {Qt::Key_Equal, Qt::NoModifier, 1},    // the same key unshifted
                          {Qt::Key_Plus, Qt::KeypadModifier, 0}};
    for (const Case& c : cases) {
        addCalls = 0;
        QTest::keyClick(&list, c.Key, c.Modifiers);
        EXPECT_EQ(addCalls, c.Adds) << c.Key << " " << c.Modifiers.toInt();
    }
}

TEST_F(AudioListTest, RowsAreNeverLowerThanTheFont)
{
    const int font = list.fontMetrics().height();
    // With a font 17 pixels high, the heights 40 and 18 are kept, while 16 and 1 both become 17.
    for (int height : {40, font + 1, font - 1, 1}) {
        list.SetRowHeight(height);
        EXPECT_EQ(list.rowHeight(0), std::max(height, font)) << height;
    }
}

TEST_F(AudioListTest, ACommentIsTypedInPlaceAndStoredWithWindowsLineBreaks)
{
    // Stored comments break lines with \r\n and the text field with \n, so the text is converted
    // once on opening and once on storing. The typed text below comes back with \r\n.
    folder.Records[0]->Comment = "old\r\nline";
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCenter(0, 2));
    CEditor& editor = list.CommentEditor();
    ASSERT_TRUE(editor.IsOpen());
    ASSERT_NE(editor.Window(), nullptr);
    EXPECT_EQ(editor.Window()->toPlainText(), QStringLiteral("old\nline"));
    EXPECT_EQ(editor.Window()->geometry(), list.visualRect(list.model()->index(0, 2)));

    editor.Window()->selectAll();
    QTest::keyClicks(editor.Window(), "one");
    QTest::keyClick(editor.Window(), Qt::Key_Return);  // Enter is a line break, not the end
    QTest::keyClicks(editor.Window(), "two");
    QTest::keyClick(editor.Window(), Qt::Key_Return);
    QTest::keyClicks(editor.Window(), "three");
    EXPECT_TRUE(editor.IsOpen());

    // A click on a row ends the editing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(1));
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(folder.Records[0]->Comment, "one\r\ntwo\r\nthree");
    // What screen readers read of the row follows.
    EXPECT_EQ(list.model()->index(0, 2).data().toString(), QStringLiteral("one\r\ntwo\r\nthree"));
}

// Opening a comment while another is open keeps the window where it is, over row 0, and exchanges
// only its text and the record it writes to. What is typed then must reach record 2, although the
// window covers the cell of record 0.
TEST_F(AudioListTest, StartingTheEditorOnAnotherRowSwitchesTheRecordOnly)
{
    CEditor& editor = list.CommentEditor();
    EXPECT_EQ(editor.EndEdit(), 1);  // never opened: nothing changes
    EXPECT_EQ(folder.Records[0]->Comment, "");

    list.SetRightClickRow(0);
    list.RunListCommand(cmd::EnterComment);
    ASSERT_TRUE(editor.IsOpen());
    const QRect where = editor.Window()->geometry();
    folder.Records[2]->Comment = "third";
    list.SetRightClickRow(2);
    list.RunListCommand(cmd::EnterComment);
    EXPECT_EQ(editor.Window()->geometry(), where);
    EXPECT_EQ(editor.Window()->toPlainText(), QStringLiteral("third"));
    editor.Window()->setPlainText(QStringLiteral("changed"));
    editor.EndEdit();
    EXPECT_EQ(folder.Records[2]->Comment, "changed");
    EXPECT_EQ(folder.Records[0]->Comment, "");
}

TEST_F(AudioListTest, AnEditInOneListShowsInEveryListOfTheRecord)
{
    // A second list of the same document showing the same records, as the
    // collection window does beside the audio list.
    CWavoriaView other;
    other.SetServices(host.Audios());
    other.ShowFolder(folder);
    // Created after the folder is shown, so it counts only the changes made by the edits. Each
    // edit must give exactly one signal, for the row of its record.
    QSignalSpy repaints(other.model(), &QAbstractItemModel::dataChanged);

    list.EditComment(1);
    list.CommentEditor().Window()->setPlainText(QStringLiteral("fat\nsnare"));
    list.CommentEditor().EndEdit();
    EXPECT_EQ(other.model()->index(1, 2).data().toString(), QStringLiteral("fat\r\nsnare"));
    ASSERT_EQ(repaints.size(), 1);
    EXPECT_EQ(repaints[0][0].value<QModelIndex>().row(), 1);

    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.RunListCommand(cmd::SetColor);
    EXPECT_EQ(folder.Records[2]->Color, 0x00336699);
    ASSERT_EQ(repaints.size(), 2);
    EXPECT_EQ(repaints[1][0].value<QModelIndex>().row(), 2);
    EXPECT_FALSE(host.doc.IsModified()) << "comments and colours alone do not ask to be saved";
}

TEST_F(AudioListTest, ARecordDroppedWhileItsCommentIsOpenIsNotWrittenTo)
{
    CAudioDataRecord* record = folder.Records[1].get();
    // A weak pointer watches the record without keeping it alive. A RecordPtr held here would make
    // the test itself the last owner, and the record could never go.
    const auto watch = record->weak_from_this();
    list.EditComment(1);
    ASSERT_TRUE(list.CommentEditor().IsOpen());
    list.DeleteAllRows();
    DetachRecord(*record, folder);  // its last container: gone
    EXPECT_FALSE(watch.expired()) << "the editor keeps the memory";
    list.CommentEditor().Window()->setPlainText(QStringLiteral("late"));
    list.CommentEditor().EndEdit();
    // The lock may fail if the record is already freed, and then there is nothing to compare. The
    // strong pointer lives only inside this if, because one that lasted longer would keep the wait
    // below from ever succeeding.
    if (const RecordPtr alive = watch.lock()) {
        EXPECT_EQ(alive->Comment, "") << "a gone record gets no comment";
    }
    // The picture job painting started may hold it a moment longer.
    EXPECT_TRUE(test::WaitUntil([&] { return watch.expired(); }));
}

// A list of real files, so previews can be written.
class AudioListPlaybackTest : public AudioListTest {
protected:
    // The base class first shows its own records, then this list replaces them, so rows 0 to 2 are
    // a.wav, b.wav and c.wav. The records carry the real paths in the temporary directory, and the
    // path of the folder itself is not where the files are.
    void SetUp() override
    {
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            test::AudioRecipe recipe;
            recipe.Frames = 4410;
            test::WriteAudioFile(files.Sub(name), recipe);
            CreateRecord(files.Sub(name), name, audible);
        }
        AudioListTest::SetUp();
        list.ShowFolder(audible);
    }
    int Previews() const
    {
        return static_cast<int>(std::count_if(played.begin(), played.end(), [](auto& p) { return p != "stop"; }));
    }

    test::TempDir files;
    tag_Folder audible{"files", "/files"};
};

TEST_F(AudioListPlaybackTest, AClickPlaysASelectedRowButNeverInTheCommentColumn)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(1, 0));
    EXPECT_EQ(Previews(), 1);
    // What reaches the output is the preview file written into the host's dump directory, not the
    // audio file of the row.
    EXPECT_EQ(played.back(), host.dumpDir + "/temp.wav");
    EXPECT_EQ(host.greens.back(), true);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(2, 2));
    EXPECT_EQ(Previews(), 1) << "the comment column does not play";

    host.options.PlaybkOnClick = 0;
    // The click plays nothing but still selects row 0, which gives Space something to play.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(0, 0));
    EXPECT_EQ(Previews(), 1) << "clicks do not play with the option off";
    // Space still plays the selection, and Esc ends it.
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_EQ(Previews(), 2);
    EXPECT_TRUE(list.Player()->ListPlaying());
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_FALSE(list.Player()->ListPlaying());
    EXPECT_EQ(played.back(), "stop");
    EXPECT_EQ(host.greens.back(), false);
}

TEST_F(AudioListPlaybackTest, LosingTheFocusInterruptsAPlayedListAndTheNextSpaceEndsIt)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCenter(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCenter(2));
    list.setFocus();
    // The two clicks above may have played previews of their own, so the log is emptied to count
    // only what Space starts.
    played.clear();
    QTest::keyClick(&list, Qt::Key_Space);
    ASSERT_TRUE(list.Player()->ListPlaying());
    ASSERT_EQ(Previews(), 1);

    // The context menu opening over the list does not take its focus.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, RowCenter(1), list.viewport()->mapToGlobal(RowCenter(1)));
    QApplication::sendEvent(list.viewport(), &rightClick);
    ASSERT_TRUE(list.PopupMenu()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(played.back(), host.dumpDir + "/temp.wav") << "still playing";
    EXPECT_TRUE(list.Player()->Timer().isActive());
    EXPECT_TRUE(list.ShowsFocus());
    list.PopupMenu()->close();
    QCoreApplication::processEvents();

    QWidget other;
    other.show();
    // Sent directly, so the result does not hang on the window system really moving the focus. The
    // reason matters: Qt reports a menu opening as a popup reason, which must not interrupt the
    // list, while this one must.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&list, &out);
    EXPECT_EQ(played.back(), "stop");
    EXPECT_TRUE(list.Player()->ListPlaying()) << "interrupted, not ended";
    EXPECT_FALSE(list.Player()->Timer().isActive()) << "its timer is gone: the list does not advance";

    // An interrupted list still counts as playing, so this Space takes the ending branch and the
    // count stays at 1. Only the next one finds no list playing and raises it to 2.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.Player()->ListPlaying()) << "the next Space only ends the list";
    EXPECT_EQ(Previews(), 1);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(list.Player()->ListPlaying()) << "and the one after starts a new one";
    EXPECT_EQ(Previews(), 2);
}

}  // namespace
}  // namespace wavoria
