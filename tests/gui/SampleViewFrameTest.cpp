#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <memory>

#include "app/MainFrame.h"
#include "browse/FileDrag.h"
#include "browse/SampleView.h"
#include "collections/DlgCollection.h"
#include "resources/CommandIds.h"
#include "tests/gui/CollectionFixture.h"

namespace wavoria {
namespace {

using test::CollectionFixture;

class SampleViewFrameTest : public CollectionFixture {
protected:
    CSampleView* View() const { return frame->GetSampleView(); }
    QSplitter* Middle() const { return frame->findChild<QSplitter*>(QStringLiteral("MiddlePane")); }

    // Drops the files' URLs on the widget at point, as another program would.
    static bool DropFiles(QWidget* target, QPoint point, const std::vector<std::string>& paths)
    {
        const std::unique_ptr<QMimeData> data = FileDragData(paths);
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(SampleViewFrameTest, ShowsTheChosenRowsSoundBelowTheListUntilHidden)
{
    QAction* item = frame->Action(cmd::ToggleSampleView);
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(View()->isVisible());
    EXPECT_EQ(Middle()->indexOf(View()), 1);  // below the audio pane
    EXPECT_GE(View()->width(), audios->width());

    const int row = AudioRow("b.wav");
    QTest::mouseClick(audios->viewport(), Qt::LeftButton, {}, RowCenter(audios, row));
    ASSERT_TRUE(test::WaitUntil([&] { return View()->ShownState() == CSampleView::State::Shown; }));
    EXPECT_EQ(View()->Path(), audios->RecordAt(row)->Path);

    // The zoom keys work from the list, where the focus is.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    audios->setFocus();
    const double whole = View()->FramesPerPixel();
    QTest::keyClick(audios, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(View()->FramesPerPixel(), whole / 2);
    QTest::keyClick(audios, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(View()->FramesPerPixel(), whole);

    item->trigger();
    EXPECT_FALSE(View()->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(frame->Action(cmd::ZoomIn)->isEnabled());
    EXPECT_EQ(frame->CurrentOptions().SampleView, 0);

    // Kept for the next start.
    frame.reset();
    ASSERT_TRUE(doc.OnNewDocument());
    frame = std::make_unique<CMainFrame>(doc, services.Get());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_FALSE(View()->isVisible());
    EXPECT_FALSE(frame->Action(cmd::ToggleSampleView)->isChecked());
}

TEST_F(SampleViewFrameTest, TheViewKeepsTheHeightTheUserGaveIt)
{
    // The user drags the handle between the list and the view up.
    QSplitterHandle* handle = Middle()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(0, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 60));
    const int height = View()->height();
    EXPECT_EQ(frame->CurrentOptions().SampleViewHeight, height);

    // A larger window gives the list the room; the view stays as it is.
    frame->resize(frame->width(), frame->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(View()->height(), height);

    frame.reset();
    ASSERT_TRUE(doc.OnNewDocument());
    frame = std::make_unique<CMainFrame>(doc, services.Get());
    frame->resize(1200, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QApplication::processEvents();
    EXPECT_EQ(View()->height(), height);
}

TEST_F(SampleViewFrameTest, FilesDroppedOnACollectionJoinItAsTheLibrarysRecords)
{
    const std::string outside = dir.Sub("elsewhere.wav");
    test::WriteAudioFile(outside, {});
    CAudioDataRecord* library = audios->RecordAt(AudioRow("a.wav"));

    // On the collections list: the row under the drop takes them.
    const int b = 1;
    ASSERT_EQ(list->CollectionAt(b)->Name, "B");
    ASSERT_TRUE(DropFiles(list->viewport(), RowCenter(list, b), {library->Path, outside, outside}));
    tag_Folder* collection = list->CollectionAt(b);
    ASSERT_EQ(MemberNames(collection), (std::vector<std::string>{"a.wav", "elsewhere.wav"}));
    EXPECT_EQ(collection->Records[0].get(), library);  // the library's record, with its comment
    EXPECT_EQ(collection->Records[1]->Path, outside);
    EXPECT_TRUE(doc.IsModified());
    // Below the last row there is no collection to take them.
    EXPECT_FALSE(DropFiles(list->viewport(), QPoint(5, list->viewport()->height() - 2), {outside}));

    // On the collection window: its collection.
    list->ShowCollection(2);
    CDlgCollection& window = list->CollectionWindow();
    ASSERT_TRUE(window.HasWindow());
    ASSERT_TRUE(DropFiles(window.List()->viewport(), QPoint(10, 10), {outside}));
    EXPECT_EQ(MemberNames(list->CollectionAt(2)), (std::vector<std::string>{"elsewhere.wav"}));
    EXPECT_EQ(list->CollectionAt(2)->Records[0].get(), collection->Records[1].get());  // one record for one file
    EXPECT_EQ(window.List()->RowCount(), 1);

    // What is not a local file is refused.
    auto web = std::make_unique<QMimeData>();
    web->setData(QStringLiteral("text/uri-list"), "https://example.org/a.wav\r\n");
    QDragEnterEvent enter(RowCenter(list, b), Qt::CopyAction, web.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace wavoria
