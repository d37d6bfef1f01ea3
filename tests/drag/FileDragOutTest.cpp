// Audios dragged out of every window of the program reach another program's
// window as a standard file drag. The drop target here is a second top-level
// window of the test process; the platform runs the drag as it would between
// programs (the minimal platform's drag, see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PaneDragFilter.h"
#include "browse/FileDrag.h"
#include "browse/ListHelpers.h"
#include "browse/WavoriaView.h"
#include "collections/DlgCollection.h"
#include "collections/WndCollections.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Another program's window: takes file drops and keeps what it was given.
class DropTarget : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }

    QByteArray UriList;
    QByteArray PlainText;
    Qt::DropAction Action = Qt::IgnoreAction;
    int Drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        ++Drops;
        UriList = event->mimeData()->data(QStringLiteral("text/uri-list"));
        PlainText = event->mimeData()->data(QStringLiteral("text/plain"));
        Action = event->proposedAction();
        event->acceptProposedAction();
    }
};

// A blank, characters beyond ASCII in UTF-8, a byte that is no UTF-8 at
// all, and characters a URL reserves.
const std::vector<std::string> Names = {"kick with blank.wav", "caf\xC3\xA9 \xE2\x99\xAA.wav", "latin \xE9.wav",
                                        "50%#1.wav"};

class FileDragOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ClearUserSettings();
        ASSERT_TRUE(doc.OnNewDocument());
        frame = std::make_unique<CMainFrame>(doc, services.Get());
        frame->setGeometry(0, 0, 900, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        filter = std::make_unique<PaneDragFilter>(frame.get());
        qApp->installEventFilter(filter.get());
        dir.MakeDir("lib");
        for (const std::string& name : Names) test::WriteAudioFile(dir.Sub("lib/" + name), {});
        frame->StartScan(dir.Sub("lib"));
        ASSERT_TRUE(test::WaitUntil([&] { return frame->ScanRunning() == 0; }));
        audios = frame->GetAudioList();
        audios->ShowFolder(*frame->Folders().front());
        ASSERT_EQ(audios->RowCount(), static_cast<int>(Names.size()));
        collection = doc.AddCollection("Kit");
        doc.SetModifiedFlag(false);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        qApp->removeEventFilter(filter.get());
        doc.SetModifiedFlag(false);
        frame.reset();
    }

    // Shows the drop target to the right of every window, and returns a
    // screen point between them that no window covers.
    QPoint PlaceTargetAndFindGap()
    {
        int right = 0;
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) right = std::max(right, w->frameGeometry().right());
        target.setGeometry(right + 200, 50, 300, 200);
        target.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&target));
        const QPoint gap(right + 100, 100);
        EXPECT_TRUE(OutsideOwnWindows(gap));
        return gap;
    }

    // Once the drag from source runs, moves over the target and releases
    // there; Escape ends a drag that never reached it, so a failure cannot
    // hang the run.
    void DropOnTargetOnceDragging(QWidget* source)
    {
        // Polled from the event loop, which the drag runs nested.
        int attempts = 0;
        QObject::connect(&dropper, &QTimer::timeout, &dropper, [this, source, attempts]() mutable {
            if (!source->findChild<QDrag*>()) {
                if (++attempts >= 1000) dropper.stop();
                return;
            }
            dropper.stop();
            const QPoint inside = target.rect().center();
            QTest::mouseMove(&target, inside - QPoint(10, 10));
            QTest::mouseMove(&target, inside);
            if (target.Drops == 0) QTest::mouseRelease(&target, Qt::LeftButton, {}, inside);
        });
        dropper.start(0);
        QTimer::singleShot(10000, &target, [this] {
            if (target.Drops == 0) QTest::keyClick(&target, Qt::Key_Escape);
        });
    }

    std::vector<std::string> Paths(const std::vector<std::string>& names) const
    {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir.Sub("lib/" + name));
        return paths;
    }
    int AudioRow(const std::string& name) const
    {
        for (int r = 0; r < audios->RowCount(); ++r)
            if (audios->RecordAt(r)->Name == name) return r;
        return -1;
    }

    // Each line of the list a file manager reads: a file URL whose decoded
    // path is the file's bytes, in the given order, CR LF after each.
    static void ExpectUriList(const QByteArray& list, const std::vector<std::string>& paths)
    {
        ASSERT_TRUE(list.endsWith("\r\n"));
        const QList<QByteArray> lines = list.chopped(2).split('\n');
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(paths.size())) << list.toStdString();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            QByteArray line = lines[static_cast<qsizetype>(i)];
            if (line.endsWith('\r')) line.chop(1);
            ASSERT_TRUE(line.startsWith("file:///")) << line.toStdString();
            EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                    [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }))
                << "a URL holds no blanks and no bytes beyond ASCII: " << line.toStdString();
            EXPECT_EQ(QByteArray::fromPercentEncoding(line.mid(7)).toStdString(), paths[i]);
        }
    }

    static std::string Lines(const std::vector<std::string>& paths)
    {
        std::string text;
        for (const std::string& p : paths) text += (text.empty() ? "" : "\n") + p;
        return text;
    }

    test::TempDir dir;
    CWavoriaDoc doc;
    test::FakeServices services;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<PaneDragFilter> filter;
    CWavoriaView* audios = nullptr;
    tag_Folder* collection = nullptr;
    DropTarget target;
    QTimer dropper;  // moves onto the target and drops, once the drag runs
};

TEST_F(FileDragOut, AudioListRowsLeavingEveryWindowAreDroppedAsFileUrlsInRowOrder)
{
    const QPoint gap = PlaceTargetAndFindGap();
    // Three of the four rows, the selection made in another order.
    std::vector<int> rows = {AudioRow(Names[2]), AudioRow(Names[0]), AudioRow(Names[1])};
    for (int r : rows)
        audios->selectionModel()->select(audios->model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> expected;
    for (int r : rows) expected.push_back(audios->RecordAt(r)->Path);

    const QPoint press = audios->visualRect(audios->model()->index(rows.front(), 0)).center();
    QTest::mousePress(audios->viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(audios->viewport(), press + QPoint(0, 5));
    ASSERT_TRUE(audios->Drag().Active());
    ASSERT_EQ(audios->Drag().Rows(), rows);

    DropOnTargetOnceDragging(audios->viewport());
    QTest::mouseMove(audios->viewport(), audios->viewport()->mapFromGlobal(gap));

    ASSERT_EQ(target.Drops, 1);
    ExpectUriList(target.UriList, expected);
    EXPECT_EQ(target.PlainText.toStdString(), Lines(expected));
    EXPECT_EQ(target.Action, Qt::CopyAction);
    // The program's own drag is over; nothing of it changed.
    EXPECT_FALSE(audios->Drag().Active());
    EXPECT_EQ(audios->Drag().PressedRow(), -1);
    EXPECT_EQ(audios->Drag().Shown(), AudioDrag::Cursor::Normal);
    EXPECT_TRUE(collection->Records.empty());
    EXPECT_FALSE(doc.IsModified());
    std::vector<int> selected;
    GetSelectedRows(*audios, selected);
    EXPECT_EQ(selected, rows);
}

TEST_F(FileDragOut, CollectionWindowRowsLeavingEveryWindowAreDroppedInTheWindowsOrder)
{
    // The collection holds the files in an order of its own.
    for (int i : {3, 1, 2, 0}) AttachRecord(*collection, *audios->RecordAt(AudioRow(Names[static_cast<size_t>(i)])));
    CDlgCollection& dlg = frame->GetCollectionsList()->CollectionWindow();
    dlg.SetShownCollection(collection);
    dlg.Create();
    ASSERT_TRUE(dlg.HasWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
    CWavoriaView* list = dlg.List();
    const QPoint gap = PlaceTargetAndFindGap();

    const std::vector<int> rows = {1, 3};
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<std::string> expected = {list->RecordAt(1)->Path, list->RecordAt(3)->Path};
    const QPoint press = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(list->viewport(), press + QPoint(0, 5));
    ASSERT_EQ(dlg.DraggedRows(), rows);

    DropOnTargetOnceDragging(list->viewport());
    QTest::mouseMove(list->viewport(), list->viewport()->mapFromGlobal(gap));

    ASSERT_EQ(target.Drops, 1);
    ExpectUriList(target.UriList, expected);
    EXPECT_EQ(target.PlainText.toStdString(), Lines(expected));
    EXPECT_EQ(target.Action, Qt::CopyAction);
    // The rows stay where they were, unmarked; the row drag is over.
    std::vector<std::string> order;
    for (int r = 0; r < list->RowCount(); ++r) order.push_back(list->RecordAt(r)->Name);
    EXPECT_EQ(order, (std::vector<std::string>{Names[3], Names[1], Names[2], Names[0]}));
    for (int r = 0; r < list->RowCount(); ++r) EXPECT_EQ(list->Rows()->State(r) & DropMark, 0u) << r;
    EXPECT_TRUE(dlg.DraggedRows().empty());
    EXPECT_FALSE(dlg.RowPressed());
    std::vector<int> selected;
    GetSelectedRows(*list, selected);
    EXPECT_EQ(selected, rows);
    dlg.DestroyWindow();
}

TEST_F(FileDragOut, ADragThatStaysInsideTheProgramNeverBecomesAFileDrag)
{
    PlaceTargetAndFindGap();
    const int row = AudioRow(Names[0]);
    audios->selectionModel()->select(audios->model()->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CWndCollections* collections = frame->GetCollectionsList();
    const QPoint press = audios->visualRect(audios->model()->index(row, 0)).center();
    const QPoint over = audios->viewport()->mapFromGlobal(collections->viewport()->mapToGlobal(
        QPoint(20, collections->visualRect(collections->model()->index(1, 0)).center().y())));
    QTest::mousePress(audios->viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(audios->viewport(), press + QPoint(0, 5));
    // Across the main window's toolbar and menu bar: still the program's.
    QTest::mouseMove(audios->viewport(), audios->viewport()->mapFromGlobal(frame->mapToGlobal(QPoint(5, 5))));
    EXPECT_TRUE(audios->Drag().Active());
    QTest::mouseMove(audios->viewport(), over);
    EXPECT_EQ(collections->SelectedCollection(), collection);
    QTest::mouseRelease(audios->viewport(), Qt::LeftButton, {}, over);
    EXPECT_EQ(target.Drops, 0);
    ASSERT_EQ(collection->Records.size(), 1u);
    EXPECT_EQ(collection->Records.front()->Name, Names[0]);
}

}  // namespace
}  // namespace wavoria
