// Rows found by name are rows like any other: they preview, drag into
// collections and show their own folder; and the list still asks only for
// the pictures of the rows in view.

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "browse/WavePictures.h"
#include "browse/WavoriaPlayback.h"
#include "collections/WndCollections.h"
#include "core/AudioFile.h"
#include "resources/CommandIds.h"
#include "tests/gui/FindByNameFixture.h"

namespace wavoria {
namespace {

using FindByNameRowsTest = test::FindByNameFixture;

// Both clicked files lie below the chosen folder lib, so their rows exist just because the scope
// button widens the search to the whole library.
TEST_F(FindByNameRowsTest, AClickOnAFoundRowPreviewsItsFile)
{
    std::vector<int> played;  // preview lengths, ms
    audios->Player()->SetSoundOutput({[&](const std::string& path) {
                                          AudioInfo info;
                                          AudioData data;
                                          // The length is taken from the file handed to the
                                          // player, so it tells which file was played: 300 ms is
                                          // "Sub kick.wav" and 200 ms "KICK deep.wav". A file that
                                          // cannot be read would show as -1.
                                          played.push_back(ReadAudio(path, NoLimit, info, data) ? info.LengthMs : -1);
                                          return true;
                                      },
                                      {}});
    Type(QStringLiteral("kick"));
    ClickScope();
    for (const char* name : {"Sub kick.wav", "KICK deep.wav"}) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        QTest::mouseClick(audios->viewport(), Qt::LeftButton, {}, RowCenter(audios, row));
    }
    EXPECT_EQ(played, (std::vector<int>{300, 200}));
}

TEST_F(FindByNameRowsTest, DraggingAFoundRowOntoACollectionAddsItsRecord)
{
    Type(QStringLiteral("kick"));
    ClickScope();
    const int row = RowOf("Sub kick.wav");
    ASSERT_GE(row, 0);
    CAudioDataRecord* record = audios->RecordAt(row);
    CWndCollections* collections = frame->GetCollectionsList();
    // During a drag the mouse events keep going to the widget that was pressed, so the
    // collection's row is translated by way of the screen into the audio list's own coordinates.
    const QPoint target = audios->viewport()->mapFromGlobal(
        collections->viewport()->mapToGlobal(RowCenter(collections, 0)));  // "Default Collection"

    // The row is selected before the press, so the drag starts from the record looked up above.
    audios->selectRow(row);
    QTest::mousePress(audios->viewport(), Qt::LeftButton, {}, RowCenter(audios, row));
    // Moves far enough to start the drag. The modulo keeps the goal on a real row: with three rows
    // found, row 2 moves to row 0.
    QTest::mouseMove(audios->viewport(), RowCenter(audios, (row + 1) % audios->RowCount()));
    ASSERT_TRUE(audios->Drag().Active());
    QTest::mouseMove(audios->viewport(), target);
    QTest::mouseRelease(audios->viewport(), Qt::LeftButton, {}, target);

    const tag_Folder* collection = collections->CollectionAt(0);
    ASSERT_EQ(collection->Records.size(), 1u);
    // The same object is expected, not a copy: the record now belongs to two containers.
    EXPECT_EQ(collection->Records.front().get(), record);
    EXPECT_EQ(record->Containers.size(), 2u) << "its folder and the collection";
}

TEST_F(FindByNameRowsTest, ShowContainingDirectoryOpensTheFoundRowsOwnFolder)
{
    Type(QStringLiteral("kick"));
    ClickScope();
    const int row = RowOf("Sub kick.wav");
    ASSERT_GE(row, 0);
    // The event is sent directly so that the list notes the row under the pointer, which the
    // command run later works on.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, RowCenter(audios, row),
                           audios->viewport()->mapToGlobal(RowCenter(audios, row)));
    QApplication::sendEvent(audios->viewport(), &menu);
    ASSERT_EQ(audios->RightClickRow(), row);
    // The menu is closed unused, because the command is started by hand below.
    audios->PopupMenu()->close();

    QString shownDir, shownFile;
    QStringList filters;
    // The command does not return while its file dialog is open. This timer fires in the dialog's
    // event loop every 10 ms, and does nothing until the dialog is the active modal window.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Read before reject(), as the dialog may be gone once the command returns.
        shownDir = dialog->directory().canonicalPath();
        shownFile = dialog->selectedFiles().value(0);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    look.start();
    audios->RunListCommand(cmd::ShowContainingDirectory);
    look.stop();

    // Both paths are made canonical, so a temporary directory reached through a symbolic link
    // still compares equal.
    EXPECT_EQ(shownDir, QDir(QString::fromStdString(dir.Sub("lib/Drums/Deep"))).canonicalPath());
    EXPECT_EQ(QFileInfo(shownFile).fileName(), QStringLiteral("Sub kick.wav"));
    EXPECT_EQ(filters, QStringList{"(*wav) (*wav)"});
}

// A library of many audios that exist in memory only: the search shows
// thousands of rows, and only those in view ask for their pictures.
TEST(FindByNamePictures, OnlyRowsInViewAskForPictures)
{
    test::ClearUserSettings();
    // Declared before the frame, so the worker outlives the window that hands it requests.
    WavePictures pictures;
    CWavoriaDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    test::FakeServices fakes;
    UiServices services = fakes.Get();
    services.Pictures = &pictures;
    {
        CMainFrame frame(doc, services);
        frame.resize(1200, 700);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // The folder is put straight into the scan's list, and none of its files exist. A request
        // for a picture can therefore fail, but it still changes the record's state, which is what
        // gets counted.
        tag_Folder* folder = frame.Scan().Folders().Append(std::make_unique<tag_Folder>("/mem", "/mem"));
        char name[32];
        for (int i = 0; i < 20000; ++i) {
            // Five digits with leading zeros, so names run from "take 00000.wav" to "take
            // 19999.wav" and fit the buffer with room to spare.
            std::snprintf(name, sizeof name, "take %05d.wav", i);
            CreateRecord(std::string("/mem/") + name, name, *folder);
        }
        CAudioPane* pane = frame.GetAudioPane();
        QTest::mouseClick(pane->ScopeButton(), Qt::LeftButton);
        pane->SearchField()->setFocus();
        QTest::keyClicks(pane->SearchField(), QStringLiteral("take 1"));  // names that hold a 1 too
        CWavoriaView* audios = frame.GetAudioList();
        // Names without a 1 start with 0 and have nine choices for each of the other four digits:
        // 9 * 9 * 9 * 9 = 6561. That leaves 13439 rows.
        ASSERT_EQ(audios->RowCount(), 20000 - 9 * 9 * 9 * 9);
        EXPECT_EQ(frame.StatusText().toStdString(), std::to_string(audios->RowCount()) + " of 20000 audios");
        // Row 5000 is far from the first rows, so the rows in between would show up in the count
        // if scrolling past them asked for pictures.
        audios->scrollTo(audios->model()->index(5000, 0), QAbstractItemView::PositionAtTop);
        ASSERT_TRUE(test::WaitUntil([&] { return pictures.RegisteredCount() == 0; }));
        // Lets the list handle what is still queued, which may ask for more pictures; hence the
        // second wait for the worker to run empty.
        QApplication::processEvents();
        ASSERT_TRUE(test::WaitUntil([&] { return pictures.RegisteredCount() == 0; }));

        // Whole rows that fit, plus two for those cut off at the top and bottom edges.
        const int inView = audios->viewport()->height() / audios->rowHeight(0) + 2;
        int asked = 0;
        // A state other than None means a picture was asked for, whether it was drawn or failed.
        // The comparison adds 1 or 0.
        for (const RecordPtr& r : folder->Records) asked += r->PictureState.load() != WavePictureState::None;
        EXPECT_GT(asked, 0);
        // The rows shown first and the rows scrolled to, no more.
        EXPECT_LE(asked, 2 * inView);
    }
}

}  // namespace
}  // namespace wavoria
