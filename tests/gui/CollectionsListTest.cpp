/*
 * Drives the collections list of a live main frame with synthetic mouse events and list commands,
 * then checks that the rows on screen, the collection window and the document's data agree. The
 * tests work through the fixture's list, audios, frame, doc and services, and start with four
 * collections: Default Collection, B, C and D. A drag is a press, a move and a release sent to a
 * viewport in that order. Its marks, cursors and hover selection are read between the move and the
 * release, because the release resets the marks and cursors. Dropped audios are then checked in
 * the folder's records, the row's count and the modified flag.
 */
#include <QAbstractItemView>
#include <QHeaderView>
#include <QMenu>

#include "browse/LeftView.h"
#include "collections/DlgCollection.h"
#include "resources/CommandIds.h"
#include "tests/gui/CollectionFixture.h"

namespace wavoria {
namespace {

using CollectionsListTest = test::CollectionFixture;

TEST_F(CollectionsListTest, RowsReadNameAndCountAndTheMenusAreTheResources)
{
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Default Collection (0)"));
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("List of Collections | double click to view content"));
    EXPECT_EQ(list->rowHeight(0), 40);
    // The header's text shows whole: the column is at least what the header
    // needs for it.
    EXPECT_GE(list->columnWidth(0), list->horizontalHeader()->sectionSizeHint(0));
    EXPECT_GE(list->columnWidth(0),
              list->fontMetrics().horizontalAdvance(list->model()->headerData(0, Qt::Horizontal).toString()));
    QStringList row, space;
    // Separators carry no useful text, so they are written as "-" and the expected list pins where
    // the groups of the menu divide as well as the order of its entries.
    for (QAction* a : list->RowMenu()->actions()) row << (a->isSeparator() ? QStringLiteral("-") : a->text());
    for (QAction* a : list->SpaceMenu()->actions()) space << a->text();
    EXPECT_EQ(row, (QStringList{"Open", "Rename", "-", "Remove collection", "-", "Dump Folder to Disk"}));
    EXPECT_EQ(space, QStringList{"New collection"});
}

TEST_F(CollectionsListTest, DoubleClickOpensTheWindowAndAClickOnEmptySpaceClosesIt)
{
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCenter(list, 1));
    // Taken by reference: the same object is asked again after the next double click and after the
    // clicks on empty space, so it must report the current window each time.
    CDlgCollection& window = list->CollectionWindow();
    ASSERT_TRUE(window.HasWindow());
    EXPECT_EQ(window.Window()->windowTitle(), QStringLiteral("B"));
    EXPECT_EQ(list->CollectionAt(1)->IsShown, 1);

    // Opening C while B is shown switches the window over: the title changes, and IsShown moves
    // from B to C instead of being set on both.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCenter(list, 2));
    ASSERT_TRUE(window.HasWindow());
    EXPECT_EQ(window.Window()->windowTitle(), QStringLiteral("C"));
    EXPECT_EQ(list->CollectionAt(1)->IsShown, 0);
    EXPECT_EQ(list->CollectionAt(2)->IsShown, 1);

    // The first click on empty space keeps the selection, the second clears it.
    const QPoint empty(5, list->viewport()->height() - 3);
    // The focus goes to the folder tree, and the pending events run, before the click. The list
    // therefore lacks the focus when the first click arrives and closes the window, while the
    // second click finds the window already closed.
    list->clearFocus();
    frame->GetFolderTree()->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_FALSE(window.HasWindow());
    EXPECT_EQ(list->CollectionAt(2)->IsShown, 0);
    EXPECT_NE(list->SelectedCollection(), nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(list->SelectedCollection(), nullptr);
}

TEST_F(CollectionsListTest, ClickingTheSelectedRowDeselectsIt)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(list, 1));
    EXPECT_EQ(list->SelectedCollection(), list->CollectionAt(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCenter(list, 1));
    EXPECT_EQ(list->SelectedCollection(), nullptr);
}

TEST_F(CollectionsListTest, RenameTakesTheTypedTextAndMarksTheDocument)
{
    // Nothing is selected yet, so the command answers with the "no sel" message box and renames
    // nothing.
    list->RunListCommand(cmd::RenameCollectionRow);
    EXPECT_EQ(services.Boxes.Texts, std::vector<std::string>{"no sel"});

    SelectCollection(1);
    // A prompt that is not confirmed must leave both the name and the modified flag alone. This
    // runs before the confirmed rename, since that one sets the flag.
    services.Prompt.Confirm = false;
    list->RunListCommand(cmd::RenameCollectionRow);
    EXPECT_EQ(list->CollectionAt(1)->Name, "B");
    EXPECT_FALSE(doc.IsModified());

    services.Prompt.Confirm = true;
    // A confirmed empty answer is taken as a name. The row's text is the name, a space and the
    // count in brackets, so an empty name leaves " (0)".
    services.Prompt.Answer = "";
    list->RunListCommand(cmd::RenameCollectionRow);
    EXPECT_EQ(services.Prompt.Titles.back(), "enter new name");
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral(" (0)"));
    EXPECT_TRUE(doc.IsModified());
}

// Drags of collection rows: the dragged row goes in front of the row it is
// dropped on, on screen only.
TEST_F(CollectionsListTest, MovingARowByDraggingChangesTheScreenOrderOnly)
{
    // Rows: A = Default Collection, B, C, D.
    const struct {
        int From, To;
        std::vector<std::string> Expected;
    } cases[] = {
        {0, 2, {"B", "Default Collection", "C", "D"}},
        {3, 1, {"Default Collection", "D", "B", "C"}},
        {0, 1, {"Default Collection", "B", "C", "D"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Each case starts from the document's order again; without the refill, the moves of the
        // earlier cases would add up. Dragging row 0 onto row 2 takes Default Collection out and
        // puts it before C, giving B, Default Collection, C, D. Dragging row 0 onto row 1 changes
        // nothing, as it already stands before B.
        list->FillCollections();
        list->clearSelection();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, RowCenter(list, c.From));
        QTest::mouseMove(list->viewport(), RowCenter(list, c.To));
        // The drop mark sits on the row under the pointer while the button is down, and must be
        // gone from that row index after the release.
        EXPECT_TRUE(list->Rows()->State(c.To) & DropMark) << i;
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, RowCenter(list, c.To));
        EXPECT_EQ(RowNames(), c.Expected) << i;
        EXPECT_FALSE(list->Rows()->State(c.To) & DropMark) << i;
    }
    // The document's order, and so the saved order, stays.
    EXPECT_EQ(doc.Collections[1]->Name, "B");
    // Refilling reads the document's collections again, so the order made by the last drag is
    // dropped from the screen.
    list->FillCollections();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default Collection", "B", "C", "D"}));
}

// An audio drag from the audio list: every event goes to the audio list's
// viewport, as Qt delivers a drag, and the filter finds the pane under it.
// Qt hands the drag's moves and release to the audio list; the pane filter
// finds the collection window under the pointer and hands them on.
TEST_F(CollectionsListTest, AudioDragsDropOnTheOpenCollectionWindow)
{
    list->ShowCollection(1);
    CDlgCollection& dlg = list->CollectionWindow();
    ASSERT_TRUE(dlg.HasWindow());
    QWidget* window = dlg.Window();
    window->move(frame->frameGeometry().right() + 40, frame->y());  // beside the main window, not over it
    // The window must be on screen before its coordinates are mapped to global ones, or the drop
    // point below could be computed from a position it does not have yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* rows = window->findChild<QAbstractItemView*>();
    ASSERT_NE(rows, nullptr);
    // The centre of the window's rows, converted through global coordinates into those of the
    // audio list's viewport. The point lies outside that viewport, which is fine because the
    // events are still sent to it.
    const QPoint there =
        audios->viewport()->mapFromGlobal(rows->viewport()->mapToGlobal(rows->viewport()->rect().center()));

    // Rows 0 and 2 are selected but row 1 is not, so the member names checked after the drop show
    // that the selection was carried and not the range the pointer crossed.
    SelectAudios({0, 2});
    QTest::mousePress(audios->viewport(), Qt::LeftButton, {}, RowCenter(audios, 0));
    QTest::mouseMove(audios->viewport(), RowCenter(audios, 2));
    ASSERT_TRUE(audios->Drag().Active());
    QTest::mouseMove(audios->viewport(), there);
    EXPECT_TRUE(audios->Drag().Shown() == AudioDrag::Cursor::Drop);
    EXPECT_TRUE(rows->viewport()->cursor() == audios->Drag().CursorOf(AudioDrag::Cursor::Drop)) << "the lists share one cursor";
    QTest::mouseRelease(audios->viewport(), Qt::LeftButton, {}, there);

    tag_Folder* b = list->CollectionAt(1);
    EXPECT_EQ(MemberNames(b), (std::vector<std::string>{audios->RecordAt(0)->Name, audios->RecordAt(2)->Name}));
    EXPECT_EQ(rows->model()->rowCount(), 2) << "the window shows what was dropped";
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("B (2)"));
    EXPECT_FALSE(audios->Drag().Active());
    EXPECT_TRUE(audios->Drag().Shown() == AudioDrag::Cursor::Normal);
}

TEST_F(CollectionsListTest, AudioDragsDropOnTheCollectionUnderThePointer)
{
    const struct {
        const char* Case;
        int Target;       // collection row, or -1 for empty space
        int ShownBefore;  // row shown in the collection window, or -1
        int Added;
        bool WindowAfter;
    } cases[] = {
        {"on a collection", 1, -1, 2, false},
        {"on empty space", -1, -1, 0, false},
        {"on the shown collection", 1, 1, 2, true},
        {"while the window shows another", 1, 2, 2, false},
    };
    for (const auto& c : cases) {
        list->FillCollections();
        // Fetched after the refill, then emptied and given exactly one record, so that every case
        // begins with the same single member whatever the case before it dropped.
        tag_Folder* b = list->CollectionAt(1);
        while (!b->Records.empty()) DetachRecord(*b->Records.front(), *b);
        AttachRecord(*b, *audios->RecordAt(1));  // one of the three is already in B
        list->ShowCollection(c.ShownBefore);
        list->clearSelection();
        SelectAudios({0, 1, 2});

        // Empty space is a point 3 pixels above the viewport's bottom edge, below the last of the
        // four rows.
        const QPoint over = c.Target >= 0 ? RowCenter(list, c.Target) : QPoint(5, list->viewport()->height() - 3);
        QTest::mousePress(audios->viewport(), Qt::LeftButton, {}, RowCenter(audios, 0));
        QTest::mouseMove(audios->viewport(), RowCenter(audios, 1));  // the drag starts
        EXPECT_TRUE(audios->Drag().Active()) << c.Case;
        EXPECT_TRUE(audios->Drag().Shown() == AudioDrag::Cursor::Drag) << c.Case;
        QTest::mouseMove(audios->viewport(), InAudioList(over));
        // The cursor tells whether a release here would add anything: Drop over a collection,
        // plain Drag over empty space.
        EXPECT_EQ(audios->Drag().Shown(), c.Target >= 0 ? AudioDrag::Cursor::Drop : AudioDrag::Cursor::Drag) << c.Case;
        EXPECT_TRUE(list->viewport()->cursor() == audios->Drag().CursorOf(audios->Drag().Shown())) << c.Case;
        // Hovering selects the collection under the pointer, although the selection was cleared
        // before the drag. Over empty space nothing is selected.
        EXPECT_EQ(list->SelectedCollection(), c.Target >= 0 ? b : nullptr) << c.Case;
        QTest::mouseRelease(audios->viewport(), Qt::LeftButton, {}, InAudioList(over));

        // Three audios are dragged and one is already a member, so a drop on B adds 2 and the
        // count reads 3. A drop on empty space leaves it at 1.
        EXPECT_EQ(b->DisplayCount, 1 + c.Added) << c.Case;
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("B (%1)").arg(1 + c.Added)) << c.Case;
        // The window stays open when the drop lands on the collection it shows. Dropping on B
        // while C is shown closes it.
        EXPECT_EQ(list->CollectionWindow().HasWindow(), c.WindowAfter) << c.Case;
        EXPECT_FALSE(audios->Drag().Active()) << c.Case;
        EXPECT_TRUE(audios->Drag().Shown() == AudioDrag::Cursor::Normal) << c.Case;
        EXPECT_EQ(doc.IsModified(), c.Added > 0) << c.Case << ": the file would lose what was dropped";
        // Cleared for the next case; otherwise a drop that adds nothing could not be told from one
        // that marks the document.
        doc.SetModifiedFlag(false);
    }
}

}  // namespace
}  // namespace wavoria
