#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>

#include "browse/AudioRowDelegate.h"
#include "browse/AudioRowsModel.h"
#include "browse/ReportList.h"
#include "browse/WavePictures.h"
#include "core/AudioRecords.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Counts the picture-ready events the list receives and repaints it, as the
// lists do.
class ReadyWatch : public QObject {
public:
    explicit ReadyWatch(CReportList& list) : list_(list) { list.installEventFilter(this); }
    std::vector<int> rows;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == &list_ && e->type() == WavePictureReadyEvent::EventType) {
            rows.push_back(static_cast<WavePictureReadyEvent*>(e)->Row());
            list_.viewport()->update();
            return true;
        }
        return false;
    }

private:
    CReportList& list_;
};

class AudioRowDelegateTest : public ::testing::Test {
protected:
    AudioRowDelegateTest()
    {
        const std::string silent = dir.Sub("silent.wav");
        test::WriteAudioFile(silent, test::AudioRecipe{test::Wav16, 44100, 1, 4410, test::Signal::Silence});
        drawn = CreateRecord("/nowhere/Kick.wav", "Kick.wav", folder);
        drawn->WavePicture = std::make_unique<WaveBitmap>();
        drawn->WavePicture->Pixels.fill(0xFF00FF00u);  // all green
        drawn->PictureState = WavePictureState::Ready;
        drawn->Color = 0x112233;
        drawn->Comment = "loud";
        fresh = CreateRecord(silent, "silent.wav", folder);
        marked = CreateRecord("/nowhere/Snare.wav", "Snare.wav", folder);
        marked->WavePicture = std::make_unique<WaveBitmap>();
        marked->PictureState = WavePictureState::Ready;

        list.SetRowHeight(40);
        list.setItemDelegate(new AudioRowDelegate(
            &list, &pictures, QColor(238, 238, 238), [this] { return focus; }, [] { return 5000; }, &list));
        for (CAudioDataRecord* r : {drawn, fresh, marked}) rows->AppendItem(r->shared_from_this());
        list.setColumnWidth(0, 150);
        list.setColumnWidth(1, 201);
        list.setColumnWidth(2, 200);
        list.resize(600, 200);
        list.selectionModel()->select(list.model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        rows->SetState(2, DropMark);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    QImage Grab() { return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect Cell(int row, int column) { return list.visualRect(list.model()->index(row, column)); }

    test::TempDir dir;
    tag_Folder folder{"f", "/"};
    CAudioDataRecord* drawn;
    CAudioDataRecord* fresh;
    CAudioDataRecord* marked;
    bool focus = true;
    WavePictures pictures;
    AudioRowsModel* rows = new AudioRowsModel;  // owned by the list
    CReportList list{rows};
};

TEST_F(AudioRowDelegateTest, RowsArePaintedFromTheirRecords)
{
    ReadyWatch watch(list);
    QImage image = Grab();
    // Row 0: selected with the focus; the name cell holds the selection
    // colour, the wave cell the green picture, the comment the mix.
    const QRect name0 = Cell(0, 0), wave0 = Cell(0, 1), comment0 = Cell(0, 2);
    EXPECT_EQ(image.pixel(name0.right() - 1, name0.bottom() - 1), qRgb(7, 129, 238));
    EXPECT_EQ(image.pixel(wave0.center()), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(comment0.right() - 1, comment0.bottom() - 1), qRgb(18, 105, 182));

    // Row 1 had no picture: its cell says so in red and a job is running.
    EXPECT_TRUE(fresh->WavePicture);
    const QRect wave1 = Cell(1, 1);
    int red = 0;
    for (int y = wave1.top(); y <= wave1.bottom(); ++y)
        for (int x = wave1.left(); x <= wave1.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 150 && c.blue() < 150;
        }
    EXPECT_GT(red, 30);
    EXPECT_EQ(image.pixel(Cell(1, 0).right() - 1, Cell(1, 0).bottom() - 1), qRgb(238, 238, 238));

    // Row 2 carries the drop mark: three lines across all its cells.
    for (int column = 0; column < 3; ++column) {
        const QRect c = Cell(2, column);
        for (int dy = 0; dy < 3; ++dy) EXPECT_EQ(image.pixel(c.center().x(), c.top() + dy), qRgb(0, 187, 170));
        EXPECT_NE(image.pixel(c.center().x(), c.top() + 3), qRgb(0, 187, 170));
    }

    // The picture arrives for row 1 and the list shows it: silence is a
    // red zero line on black.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.rows == std::vector<int>{1}; }, 20000));
    EXPECT_FALSE(IsWavePictureBeingDrawn(*fresh));
    image = Grab();
    EXPECT_EQ(image.pixel(wave1.left() + 50, wave1.top() + 3), qRgb(0, 0, 0));
    int zeroLine = 0;
    for (int y = wave1.top(); y <= wave1.bottom(); ++y)
        zeroLine += image.pixel(wave1.left() + 50, y) == qRgb(255, 0, 0);
    EXPECT_EQ(zeroLine, 1);

    // Without the focus the selection turns pale.
    focus = false;
    image = Grab();
    EXPECT_EQ(image.pixel(name0.right() - 1, name0.bottom() - 1), qRgb(170, 187, 238));
    EXPECT_EQ(image.pixel(comment0.right() - 1, comment0.bottom() - 1), qRgb(140, 148, 182));
}

}  // namespace
}  // namespace wavoria
