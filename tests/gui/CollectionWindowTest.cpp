/*
 * Drives a collection window with Qt clicks, keys and mouse moves and with direct command calls,
 * then checks the rows, the records behind them and what the fake services wrote down. The shared
 * fixture opens the window on a collection "Kit" whose six records a scan folder holds too, so its
 * tests start from the rows ABCDEF. The order of the rows and the order of the collection are
 * separate: sorting and dragging change the rows, while FillList builds the rows again from the
 * collection. The last tests cover the window's place, first as plain arithmetic on the stored
 * ratios, then through the settings file and a reopened window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <algorithm>

#include "browse/ListHelpers.h"
#include "browse/WavoriaPlayback.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "resources/CommandIds.h"
#include "tests/gui/GuiFakes.h"
#include "tests/gui/ListFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Replaces the selection. The rows are added one by one with Select, which keeps the earlier ones,
// and the Rows flag takes in every column, so a row counts as selected whichever cell is asked
// about.
void SelectRows(QAbstractItemView& list, const std::vector<int>& rows)
{
    list.selectionModel()->clearSelection();
    for (int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Six audios A..F, scanned and in the collection "Kit", shown in the window.
class CollectionWindowTest : public ::testing::Test {
protected:
    // The order matters: the settings are cleared before the window is created, because a place
    // left by an earlier test would move it, and the collection is filled and set before Create
    // shows it.
    void SetUp() override
    {
        test::ClearUserSettings();
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
            // The record's path lies in the temporary directory but no file is written there; a
            // test that needs sound data writes it itself.
            CAudioDataRecord* r = CreateRecord(dir.Sub(std::string(name) + ".wav"), std::string(name) + ".wav", scan);
            AttachRecord(*kit, *r);
        }
        host.dumpDir = dir.Path();
        // Adding the collection may have marked the document; cleared here, a later IsModified()
        // can only come from what the test did.
        host.doc.SetModifiedFlag(false);
        owner.resize(300, 200);
        owner.show();
        dlg.SetShownCollection(kit);
        dlg.Create();
        ASSERT_TRUE(dlg.HasWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
        // The list belongs to the window. After DestroyWindow or a close this pointer is stale, so
        // tests that open the window again must ask List() anew.
        list = dlg.List();
    }

    // First letters of the names in row order, which is what the user sees and not the order of
    // kit->Records: "A.wav", "B.wav" gives "AB".
    std::string Names() const
    {
        std::string names;
        for (int row = 0; row < list->RowCount(); ++row) names += list->RecordAt(row)->Name.substr(0, 1);
        return names;
    }
    QPoint RowCenter(int row) const { return list->visualRect(list->model()->index(row, 0)).center(); }
    // Sends the move straight to the viewport with the held button in its state. The changed
    // button is NoButton, as Qt has it for moves, so a drag can be recognised only by the held
    // buttons.
    void Move(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, buttons, {});
        QApplication::sendEvent(list->viewport(), &move);
    }

    test::TempDir dir;
    tag_Folder scan{"scan", "/lib"};
    test::FakeListServices host;
    // Initialised from host.doc, so host has to be declared above it. Likewise dlg comes after
    // host and owner, which it refers to, and is destroyed before them.
    tag_Folder* kit = host.doc.AddCollection("Kit");
    QWidget owner;
    CDlgCollection dlg{host.Collections(), &owner};
    CWavoriaView* list = nullptr;
};

// Column widths share what the fixed 200 pixel wave column leaves in parts of 2 and 3 fifths. The
// division truncates: a viewport of 583 pixels gives a = 76 and widths 152, 200 and 228, with 3
// pixels left over.
TEST_F(CollectionWindowTest, ShowsTheCollectionTitledWithItsNameInRowsOfTheOptionsHeight)
{
    EXPECT_EQ(dlg.Window()->windowTitle(), QStringLiteral("Kit"));
    EXPECT_EQ(Names(), "ABCDEF");
    EXPECT_EQ(list->rowHeight(0), 40);
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    const int a = (list->viewport()->width() - 200) / 5;
    EXPECT_EQ(list->columnWidth(0), 2 * a);
    EXPECT_EQ(list->columnWidth(1), 200);
    EXPECT_EQ(list->columnWidth(2), 3 * a);
    // A window of its own although it has a parent: the parent makes it belong to the owner
    // without placing it inside.
    EXPECT_TRUE(dlg.Window()->isWindow());
    EXPECT_EQ(dlg.Window()->parentWidget(), &owner);
}

TEST_F(CollectionWindowTest, AClickPlaysARowSpacePlaysTheSelectionAndEscStops)
{
    for (const char* name : {"A", "B", "C"}) test::WriteAudioFile(dir.Sub(std::string(name) + ".wav"), {});
    std::vector<std::string> played;  // a file per preview, "stop" for the silent sound
    // Takes the place of the sound device: the first function gets the path of a file to play, the
    // second a block of memory. Both report success, so the player goes on as if the sound had
    // started.
    dlg.Player()->SetSoundOutput({[&](const std::string& path) {
                                      played.push_back(path);
                                      return true;
                                  },
                                  [&](const void*, std::size_t) {
                                      played.push_back("stop");
                                      return true;
                                  }});
    // Counts the files alone, since silent sounds may come in between and would upset a plain size
    // check.
    auto previews = [&] { return std::count_if(played.begin(), played.end(), [](auto& p) { return p != "stop"; }); };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(1));
    EXPECT_EQ(previews(), 1);
    // What is played is temp.wav in the host's dump directory, not the path of the clicked row.
    EXPECT_EQ(played.back(), dir.Path() + "/temp.wav");
    EXPECT_TRUE(dlg.Player()->Timer().isActive());

    // Whatever the click left selected would otherwise join the list that the space key plays.
    list->clearSelection();
    for (int row : {0, 2})
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(dlg.Player()->ListPlaying());
    EXPECT_EQ(dlg.Player()->ListedRows(), (std::vector<int>{0, 2}));
    // One more than after the click, although two rows are listed: row 2 has not started yet at
    // this point.
    EXPECT_EQ(previews(), 2);

    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(dlg.Player()->ListPlaying());
    EXPECT_EQ(played.back(), "stop");
    EXPECT_FALSE(dlg.Player()->Timer().isActive());
    dlg.Player()->SetSoundOutput({});  // played goes before the window does
}

TEST_F(CollectionWindowTest, FillListFollowsTheCollectionAndClosingEndsTheWindowOnly)
{
    // The plain pointer outlives the detach because the scan folder still shares the record.
    CAudioDataRecord* b = kit->Records[1].get();
    DetachRecord(*b, *kit);
    AttachRecord(*kit, *scan.Records[0]);
    kit->Name = "Kit 2";
    dlg.FillList();
    // B is gone and A stands at both ends: AttachRecord appends a record even when the collection
    // already holds it, and the list shows a row for each entry.
    EXPECT_EQ(Names(), "ACDEFA");
    EXPECT_EQ(dlg.Window()->windowTitle(), QStringLiteral("Kit 2"));

    // Set by hand so that the 0 read after the close is known to come from the close.
    kit->IsShown = 1;
    dlg.Window()->close();
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(kit->IsShown, 0);
    EXPECT_EQ(dlg.ShownCollection(), kit) << "kept after the window closes";
    dlg.FillList();  // no window: nothing
    dlg.Create();
    // The new window fills itself from the collection kept in dlg: five records left after the
    // detach and the second A.
    EXPECT_EQ(dlg.List()->RowCount(), 6);
}

TEST_F(CollectionWindowTest, HeaderClicksSortTheRowsAndARowMovedByHandEndsTheSort)
{
    QHeaderView* header = list->horizontalHeader();
    const QPoint name(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    // The first click sorts upwards, which leaves ABCDEF looking untouched; the second turns the
    // order round and makes the sort visible.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(Names(), "FEDCBA");
    dlg.FillList();
    EXPECT_EQ(Names(), "FEDCBA") << "the collection shown again keeps the sort";
    EXPECT_EQ(kit->Records.front()->Name, "A.wav") << "the collection keeps its own order";

    // F moved below E by hand: the rows stay as they now stand, unsorted.
    ASSERT_EQ(MoveSelectedRows(*list, 1, {0}), 1);
    // Row 0 of FEDCBA goes to row 1, so E moves up and F follows. The next header click starts
    // upwards again instead of turning the old sort round.
    EXPECT_EQ(Names(), "EFDCBA");
    EXPECT_FALSE(header->isSortIndicatorShown());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(Names(), "ABCDEF");
}

TEST_F(CollectionWindowTest, AnEditMadeElsewhereShowsHere)
{
    host.doc.SetComment(*kit->Records[2], "loud");
    // No FillList in between: the open window hears of the change from the document and updates
    // the cell itself.
    EXPECT_EQ(list->model()->index(2, 2).data().toString(), QStringLiteral("loud"));
}

TEST_F(CollectionWindowTest, MenusHoldTheirItemsAndEditEnablesByRowsAndSelection)
{
    // Separators become "-", so one comparison checks the texts, their order and the grouping.
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(texts(dlg.EditMenu()), (QStringList{"Remove selected audios\t -", "Dump Folder to Disk"}));
    EXPECT_EQ(texts(dlg.PopupMenu()), (QStringList{"Properties", "-", "Set Color", "Enter Comment", "-", "Remove",
                                                   "Open in extern Editor", "Find similar\tCtrl+L", "-", "Delete this file from disk"}));
    // The items get their state when the menu is about to show, so the signal is sent before each
    // look; without it the state of the last opening would be read. A command that is not in the
    // menu also gives false, which is why each command is expected to be enabled at least once.
    auto enabled = [&](int command) {
        emit dlg.EditMenu()->aboutToShow();
        for (QAction* a : dlg.EditMenu()->actions())
            if (a->data().toInt() == command) return a->isEnabled();
        return false;
    };
    EXPECT_FALSE(enabled(cmd::RemoveSelectedAudios));
    EXPECT_TRUE(enabled(cmd::DumpCollectionToDisk));
    SelectRows(*list, {1});
    EXPECT_TRUE(enabled(cmd::RemoveSelectedAudios));
    while (!kit->Records.empty()) DetachRecord(*kit->Records.front(), *kit);
    // The rows have to follow the emptied collection first; with them goes the selection of row 1,
    // so both items end up disabled.
    dlg.FillList();
    EXPECT_FALSE(enabled(cmd::DumpCollectionToDisk));
    EXPECT_FALSE(enabled(cmd::RemoveSelectedAudios));
}

TEST_F(CollectionWindowTest, CommandsOnTheRightClickedRow)
{
    CAudioDataRecord* b = list->RecordAt(1);
    // -1 means that no row was right-clicked; each of the five commands must then return without
    // reaching the host or opening the editor.
    dlg.List()->SetRightClickRow(-1);
    for (int c : {cmd::CollProperties, cmd::CollOpenInExternEditor, cmd::DeleteFromDisk, cmd::CollEnterComment,
                  cmd::FindSimilar})
        dlg.RunCommand(c);
    EXPECT_TRUE(host.properties.empty() && host.editorPaths.empty() && host.deleted.empty() && host.similar.empty());
    EXPECT_FALSE(dlg.CommentEditor().IsOpen());

    // Nothing is selected in this test, so the commands can have found B only through the
    // right-clicked row.
    dlg.List()->SetRightClickRow(1);
    dlg.RunCommand(cmd::CollProperties);
    dlg.RunCommand(cmd::CollOpenInExternEditor);
    dlg.RunCommand(cmd::DeleteFromDisk);
    dlg.RunCommand(cmd::FindSimilar);
    EXPECT_EQ(host.similar, std::vector<CAudioDataRecord*>{b});
    EXPECT_EQ(host.properties, std::vector<CAudioDataRecord*>{b});
    EXPECT_EQ(host.editorPaths, std::vector<std::string>{b->Path});
    EXPECT_EQ(host.deleted, std::vector<CAudioDataRecord*>{b});
}

TEST_F(CollectionWindowTest, SetColorColoursTheSelectionUnlessCancelledOrNothingIsSelected)
{
    dlg.RunCommand(cmd::CollSetColor);
    EXPECT_EQ(host.colorPicks, 0) << "no selection: no chooser";
    SelectRows(*list, {0, 2});
    // -1 is the chooser's answer when cancelled. It is also the colour of a record that was never
    // coloured, as row 1 still shows at the end.
    host.pickedColor = -1;
    dlg.RunCommand(cmd::CollSetColor);
    EXPECT_EQ(kit->Records[0]->Color, -1);
    host.pickedColor = 0x00112233;
    dlg.RunCommand(cmd::CollSetColor);
    EXPECT_EQ(kit->Records[0]->Color, 0x00112233);
    EXPECT_EQ(kit->Records[1]->Color, -1);
    EXPECT_EQ(kit->Records[2]->Color, 0x00112233);
    EXPECT_TRUE(host.doc.IsModified()) << "the collection file keeps its members' colours";
}

TEST_F(CollectionWindowTest, DumpAsksForAFolderAndACancelledPickerDumpsNothing)
{
    dlg.RunCommand(cmd::DumpCollectionToDisk);
    EXPECT_EQ(host.folderPicks, 1);
    EXPECT_TRUE(host.dumps.empty());
    host.pickedFolder = "/tmp/out";
    dlg.RunCommand(cmd::DumpCollectionToDisk);
    // The fake notes a dump as the folder, a bar and the collection's name. The first run added
    // nothing, so this is the single entry.
    EXPECT_EQ(host.dumps, std::vector<std::string>{"/tmp/out|Kit"});
}

enum class RemoveBy { EditMenu, PopupRemove, MinusKey };

// Runs the same test once for each way to remove, so the menu commands and the key have to agree
// in their effect and in their message.
class CollectionWindowRemove : public CollectionWindowTest, public ::testing::WithParamInterface<RemoveBy> {
protected:
    void Remove()
    {
        switch (GetParam()) {
            case RemoveBy::EditMenu:
                dlg.RunCommand(cmd::RemoveSelectedAudios);
                break;
            case RemoveBy::PopupRemove:
                dlg.RunCommand(cmd::CollRemove);
                break;
            case RemoveBy::MinusKey:
                // The key goes to the list, not to the window, because the list is what has the
                // focus while rows are selected.
                QTest::keyClick(list, Qt::Key_Minus);
                break;
        }
    }
};

TEST_P(CollectionWindowRemove, RemovesTheSelectedAudiosFromTheCollectionOrSaysNoSelection)
{
    Remove();
    EXPECT_EQ(host.boxes.Texts, std::vector<std::string>{"no selection"});
    EXPECT_EQ(host.boxes.Buttons, std::vector<MessageButtons>{MessageButtons::Ok});

    // Watches B without holding it: a shared pointer here would keep the record alive and make the
    // expired() check below meaningless.
    const auto gone = kit->Records[1]->weak_from_this();
    SelectRows(*list, {1, 3});
    Remove();
    // Two rows with a gap show that the row numbers are not applied to a shrinking list: taking
    // out row 1 and then row 3 of what is left would remove E and give "ACDF".
    EXPECT_EQ(Names(), "ACEF");
    EXPECT_EQ(kit->Records.size(), 4u);
    EXPECT_EQ(kit->DisplayCount, 4);
    EXPECT_FALSE(gone.expired()) << "the scanned folder still holds it";
    EXPECT_TRUE(host.doc.IsModified());
}

INSTANTIATE_TEST_SUITE_P(Commands, CollectionWindowRemove,
                         ::testing::Values(RemoveBy::EditMenu, RemoveBy::PopupRemove, RemoveBy::MinusKey));

TEST_F(CollectionWindowTest, CommentEditorTakesSpacesAndMinusSignsAndARowClickStoresIt)
{
    // Column 2 is the comment column, and the double click there opens the editor for that row.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 2)).center());
    ASSERT_TRUE(dlg.CommentEditor().IsOpen());
    // Space and minus are the list's keys for playing and removing; typed here they have to reach
    // the editor as text.
    QTest::keyClicks(dlg.CommentEditor().Window(), "a - b");
    EXPECT_EQ(Names(), "ABCDEF") << "minus typed into a comment removes nothing";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(4));
    EXPECT_FALSE(dlg.CommentEditor().IsOpen());
    EXPECT_EQ(kit->Records[2]->Comment, "a - b");
    EXPECT_TRUE(host.boxes.Texts.empty());
}

TEST_F(CollectionWindowTest, ACommentHoldingACollectionTagIsRefusedWithAMessage)
{
    dlg.List()->SetRightClickRow(1);
    dlg.RunCommand(cmd::CollEnterComment);
    ASSERT_TRUE(dlg.CommentEditor().IsOpen());
    QTest::keyClicks(dlg.CommentEditor().Window(), "x</file>y");
    // The click on another row is what tries to store the text. It is refused as a whole: the
    // comment stays empty and is not cut down to "x" or "xy".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(4));
    EXPECT_EQ(kit->Records[1]->Comment, "");
    EXPECT_EQ(host.boxes.Texts, std::vector<std::string>{CEditor::RefusedCommentText("</file>")});
}

// ---- row dragging ---------------------------------------------------------

// The pointer stays inside the window: leaving every window of the program
// hands the rows to other programs instead (FileDragOutTest).
struct RowDragCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores only.
    const char* Name;
    // In rising order: the first one is pressed, and the dragged rows are compared with this list
    // as it stands.
    std::vector<int> Selected;
    // Negative values go up; 0 moves the pointer nowhere, yet still starts a drag.
    int RowsDown;  // how far the pointer goes, in rows
    const char* Order;
    int Marked;  // the row with the drop mark before the release
};

class CollectionRowDrag : public CollectionWindowTest, public ::testing::WithParamInterface<RowDragCase> {};

TEST_P(CollectionRowDrag, MovesTheSelectedRowsWhereThePictureIsReleased)
{
    const RowDragCase& c = GetParam();
    SelectRows(*list, c.Selected);
    const int h = list->rowHeight(0);
    const QPoint press = RowCenter(c.Selected.front());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    EXPECT_TRUE(dlg.RowPressed());
    // Two moves, half the way and then all of it, so the second one has to update a drag that is
    // already running.
    Move(press + QPoint(0, c.RowsDown * h / 2));
    Move(press + QPoint(0, c.RowsDown * h));
    EXPECT_EQ(dlg.DraggedRows(), c.Selected);
    for (int row = 0; row < list->RowCount(); ++row)
        EXPECT_EQ((list->Rows()->State(row) & DropMark) != 0, row == c.Marked) << row;

    // The picture stays within the rows.
    const QRect rows = list->RowRect(0).united(list->RowRect(5));
    // DragRect is measured in the window and RowRect in the list's viewport, so the viewport's
    // origin is taken off before they are compared.
    const QRect picture(dlg.DragRect().topLeft() - list->viewport()->mapTo(dlg.Window(), QPoint(0, 0)),
                        dlg.DragRect().size());
    EXPECT_TRUE(rows.contains(picture)) << picture.y() << " " << picture.height();
    // The mark sits on the row where the picture's top is, not on the row under the pointer, so it
    // stops when the picture stops.
    EXPECT_EQ(picture.top(), list->RowRect(c.Marked).top());

    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, press + QPoint(0, c.RowsDown * h));
    EXPECT_EQ(Names(), c.Order);
    EXPECT_TRUE(dlg.DraggedRows().empty());
    EXPECT_TRUE(dlg.DragRect().isEmpty());
    EXPECT_FALSE(dlg.RowPressed());
    for (int row = 0; row < list->RowCount(); ++row) EXPECT_EQ(list->Rows()->State(row) & DropMark, 0u);
    // The moved rows stay selected; the collection keeps its own order.
    std::vector<int> selected;
    GetSelectedRows(*list, selected);
    EXPECT_EQ(selected.size(), c.Selected.size());
    for (int row : selected) EXPECT_NE(std::string(c.Order).find(list->RecordAt(row)->Name[0]), std::string::npos);
    dlg.FillList();
    EXPECT_EQ(Names(), "ABCDEF");
}

// Moving down, the first dragged row ends one above the mark: with the mark on row 3, B and C land
// on rows 2 and 3. Moving up, it takes the marked row itself. The picture of two rows can start no
// lower than row 4 of six, so going 5 down from row 1 marks row 4, and going 2 up marks row 0.
INSTANTIATE_TEST_SUITE_P(Drags, CollectionRowDrag,
                         ::testing::Values(RowDragCase{"BCOntoD", {1, 2}, 2, "ADBCEF", 3},
                                           RowDragCase{"BCOntoE", {1, 2}, 3, "ADEBCF", 4},
                                           RowDragCase{"BCPastTheLastRowStopsAtE", {1, 2}, 5, "ADEBCF", 4},
                                           RowDragCase{"BCOntoCChangesNothing", {1, 2}, 1, "ABCDEF", 2},
                                           RowDragCase{"BCOntoA", {1, 2}, -1, "BCADEF", 0},
                                           RowDragCase{"BCFarAboveStopsAtA", {1, 2}, -2, "BCADEF", 0},
                                           RowDragCase{"SingleRowLandsInFrontOfTheMarkedRow", {0}, 3, "BCADEF", 3},
                                           RowDragCase{"OntoItselfChangesNothing", {4}, 0, "ABCDEF", 4}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CollectionWindowTest, DragPictureHoldsTheDraggedRowsOnlyAndIsDrawnOverTheRows)
{
    SelectRows(*list, {1, 3});
    const int h = list->rowHeight(0);
    const QPoint press = RowCenter(1);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    Move(press + QPoint(0, 2 * h));
    ASSERT_FALSE(dlg.DragPicture().isNull());
    // The picture spans from the first to the last dragged row, B to D, so it is three rows high
    // although two are dragged.
    EXPECT_EQ(dlg.DragPicture().size(), QSize(list->RowRect(1).width(), 3 * h));
    // B and D in the selection colour, C between them not painted (black).
    EXPECT_EQ(dlg.DragPicture().pixelColor(2, 2), QColor(7, 129, 238));
    EXPECT_EQ(dlg.DragPicture().pixelColor(2, h + 2), QColor(Qt::black));
    EXPECT_EQ(dlg.DragPicture().pixelColor(2, 2 * h + 2), QColor(7, 129, 238));

    // The frame and the OR-ed picture, 30 pixels right of the row span.
    const QImage shown = list->viewport()->grab().toImage();
    // Two rows down, the picture starts at row 3: its B lies over D, its empty middle over E and
    // its D over F.
    const QRect at = list->RowRect(3).united(list->RowRect(5)).translated(30, 0);
    // The frame replaces what is below it: OR-ed with the light row background it could not come
    // out as dark as 34.
    EXPECT_EQ(shown.pixelColor(at.left(), at.top() + h + h / 2), QColor(34, 34, 34)) << "frame over the black middle";
    // D's picture over the unselected E: selection colour OR background.
    EXPECT_EQ(shown.pixelColor(at.left() + 2, at.top() + 2 * h + 2), QColor(7 | 218, 129 | 251, 238 | 254));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, press + QPoint(0, 2 * h));
    // Rows that are apart keep their distance: B goes from row 1 to 2 and D from 3 to 4, with E
    // now between them.
    EXPECT_EQ(Names(), "ACBEDF");
}

// ---- audios dropped from the audio list ------------------------------------

TEST_F(CollectionWindowTest, AudiosDraggedFromTheAudioListAreAddedOnRelease)
{
    tag_Folder more{"more", "/lib"};
    for (const char* name : {"G.wav", "H.wav"}) CreateRecord(std::string("/lib/") + name, name, more);
    AttachRecord(more, *scan.Records[0]);  // A: already in the collection
    CWavoriaView audio;
    audio.SetServices(host.Audios());
    // A window that hears of this list's drags, as the collections list's does.
    dlg.DestroyWindow();
    // Given the audio list, the services connect the window to that list's drag; the fixture's own
    // dialog was made without it.
    CDlgCollection dropDlg{host.Collections(&audio), &owner};
    dropDlg.SetShownCollection(kit);
    dropDlg.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dropDlg.Window()));
    list = dropDlg.List();
    audio.resize(600, 300);
    audio.ShowFolder(more);
    audio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&audio));
    SelectRows(audio, {0, 1, 2});
    const QPoint row0 = audio.visualRect(audio.model()->index(0, 0)).center();
    QTest::mousePress(audio.viewport(), Qt::LeftButton, {}, row0);
    QMouseEvent move(QEvent::MouseMove, row0 + QPoint(0, 5), audio.viewport()->mapToGlobal(row0 + QPoint(0, 5)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(audio.viewport(), &move);
    ASSERT_TRUE(audio.Drag().Active());

    // What the application's filter hands over while the pointer is over the window.
    const QPoint over = list->viewport()->mapTo(dropDlg.Window(), RowCenter(2));
    dropDlg.OnMouseMove(Qt::LeftButton, over);
    EXPECT_EQ(audio.Drag().Shown(), AudioDrag::Cursor::Drop);
    EXPECT_EQ(list->viewport()->cursor().shape(), audio.Drag().CursorOf(AudioDrag::Cursor::Drop).shape());
    EXPECT_EQ(dropDlg.DragRect(), QRect()) << "no row picture for audios from elsewhere";
    dropDlg.OnLButtonUp(over);
    // Three audios were dragged but two rows are added: unlike a bare AttachRecord, the drop
    // passes over A, which the collection already holds.
    EXPECT_EQ(Names(), "ABCDEFGH");
    EXPECT_TRUE(host.doc.IsModified());
    EXPECT_FALSE(audio.Drag().Active());
    EXPECT_EQ(audio.Drag().PressedRow(), -1);
    EXPECT_EQ(audio.Drag().Shown(), AudioDrag::Cursor::Normal);
    QTest::mouseRelease(audio.viewport(), Qt::LeftButton, {}, row0);
    dropDlg.DestroyWindow();
    // The fixture's pointer led into the window just destroyed.
    list = nullptr;
}

// ---- placement --------------------------------------------------------------

struct EdgeCase {
    // The screen's size divided by the window's edge, as text; dividing the screen's size by it
    // gives the edge back.
    const char* Stored;
    int Screen;
    int Extent;
    int Edge;
};

TEST(CollectionWindowPlacement, RestoredEdgesFollowTheStoredRatios)
{
    // Extent is the window's width or height. Centring takes half of each on its own: for 900 and
    // 301 that is 450 - 150 = 300, where half of the difference would give 299. An edge beyond the
    // screen becomes Screen - Extent, so 900 - 1000 gives -50.
    const EdgeCase cases[] = {
        {"8.000000", 1280, 672, 160},  // saved at left 200 on a 1600-pixel screen
        {"9.000000", 720, 390, 80},    // saved at top 100 on a 900-pixel screen
        {"0", 900, 300, 300},          // centred
        {"", 900, 301, 300},           // nothing stored: centred, halves truncated
        {"abc", 1600, 672, 464},       // no number: centred
        {"0.5", 900, 300, 600},        // 1800 is off the screen: bottom on the screen's bottom
        {"0.5", 900, 1000, -50},       // ... even for a window taller than the screen
        {"1", 900, 300, 600},          // 900 is off the screen too
        {"-3", 900, 300, 300},         // above the screen: centred
        {"1e-320", 900, 300, 300},     // too far to be an edge: centred
        {"  4.5 px", 900, 300, 200},   // the leading number counts
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(CDlgCollection::RestoredEdge(c.Stored, c.Screen, c.Extent), c.Edge);
    }
    EXPECT_EQ(CDlgCollection::SavedRatio(1600, 200), "8.000000");
    EXPECT_EQ(CDlgCollection::SavedRatio(900, 100), "9.000000");
    EXPECT_EQ(CDlgCollection::SavedRatio(1000, 3), "333.333333");
    // An edge at or before the screen's start has no usable ratio; "0" is stored and centres the
    // window at the next opening.
    EXPECT_EQ(CDlgCollection::SavedRatio(900, 0), "0");
    EXPECT_EQ(CDlgCollection::SavedRatio(900, -20), "0");
}

TEST_F(CollectionWindowTest, PlaceIsStoredInTheOptionsFileAndRestoredAtTheNextOpening)
{
    const QSize screen = dlg.Window()->screen()->geometry().size();
    const QRect frame = dlg.Window()->frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(screen.width() / 2 - frame.width() / 2, screen.height() / 2 - frame.height() / 2))
        << "nothing stored: centred";
    // With sizes that divide evenly the ratios are exactly 4 and 8, and the restored edges can be
    // compared without rounding.
    ASSERT_TRUE(screen.width() % 4 == 0 && screen.height() % 8 == 0);
    dlg.Window()->move(screen.width() / 4, screen.height() / 8);
    dlg.DestroyWindow();
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "V.E.L.D.", "Wavoria");
    // The group's name begins with a space; without it the values would not be found.
    settings.beginGroup(" DlgColl");
    EXPECT_EQ(settings.value("res2x").toString(), QStringLiteral("4.000000"));
    EXPECT_EQ(settings.value("res2y").toString(), QStringLiteral("8.000000"));
    dlg.Create();
    EXPECT_EQ(dlg.Window()->frameGeometry().topLeft(), QPoint(screen.width() / 4, screen.height() / 8));

    dlg.Window()->showMinimized();
    dlg.DestroyWindow();
    // Takes in what was written since this object last read the file. A minimised window stores
    // "0" twice, so its next opening is centred.
    settings.sync();
    EXPECT_EQ(settings.value("res2x").toString(), QStringLiteral("0"));
    EXPECT_EQ(settings.value("res2y").toString(), QStringLiteral("0"));
}

}  // namespace
}  // namespace wavoria
