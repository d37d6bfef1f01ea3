#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/SampleView.h"
#include "browse/WavoriaPlayback.h"
#include "core/AudioFile.h"
#include "core/AudioRecords.h"
#include "core/Options.h"
#include "tests/gui/GuiFakes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

class Host : public IPlaybackHost {
public:
    int AudioMs() const override { return options.AudioMs; }
    bool PlayWholeFile() const override { return options.PlayWholeFile != 0; }
    std::string DumpDir() const override { return dumpDir; }
    void SetStatusBarGreen(bool) override {}
    Options options;
    std::string dumpDir;
};

struct Played {
    std::string Path;
    std::int64_t Start;
    std::int64_t End;
    friend bool operator==(const Played&, const Played&) = default;
};

void PrintTo(const Played& p, std::ostream* os)
{
    *os << p.Path << " " << p.Start << ".." << p.End;
}

// A view 400 pixels wide of 1 s mono sounds at 8 kHz (20 frames a pixel
// zoomed out), whose sound goes to a list instead of a player.
class SampleViewTest : public ::testing::Test {
protected:
    SampleViewTest()
    {
        host.dumpDir = tmp.MakeDir("Dump");
        host.options.AudioMs = 500;
        view.SetServices(SampleViewServices{&host,
                                            [this](const std::string& suggested) {
                                                asked.push_back(suggested);
                                                return savePath;
                                            },
                                            [this](const QString& text) { status.push_back(text.toStdString()); },
                                            [this] { ++stops; }});
        view.SetSoundOutput({{},
                             {},
                             [this](const std::string& path, std::int64_t start, std::int64_t end) {
                                 played.push_back({std::filesystem::path(path).filename().string(), start, end});
                                 return !refuse;
                             },
                             [this] { return heard; }});
        view.resize(400, 160);
        view.show();
    }

    CAudioDataRecord* Sound(const std::string& name, std::int64_t frames = 8000, int channels = 1)
    {
        AudioRecipe recipe;
        recipe.SampleRate = 8000;
        recipe.Channels = channels;
        recipe.Frames = frames;
        const std::string path = tmp.Sub(name);
        test::WriteAudioFile(path, recipe);
        return CreateRecord(path, name, folder);
    }

    // Shows the record and waits for its overview.
    void Show(const CAudioDataRecord* record)
    {
        view.ShowSound(record);
        ASSERT_TRUE(test::WaitUntil([&] { return view.ShownState() != CSampleView::State::Reading; }));
    }

    QPoint At(int x) const { return QPoint(x, view.WaveRect().center().y()); }

    void Wheel(int x, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent wheel(At(x), view.mapToGlobal(At(x)), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
    }

    // A move with the left button held.
    void Move(int x)
    {
        QMouseEvent move(QEvent::MouseMove, At(x), view.mapToGlobal(At(x)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &move);
    }

    void Drag(int fromX, int toX)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, At(fromX));
        Move((fromX + toX) / 2);
        Move(toX);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, At(toX));
    }

    TempDir tmp;
    tag_Folder folder{"audio", "/audio"};
    Host host;
    CSampleView view;
    std::vector<Played> played;
    std::int64_t heard = -1;
    bool refuse = false;  // the player cannot play (no device)
    std::vector<std::string> asked;
    std::string savePath;
    std::vector<std::string> status;
    int stops = 0;
};

TEST_F(SampleViewTest, ShowsTheWholeSoundAndTheLastChosenOfQuicklyChangedOnes)
{
    EXPECT_EQ(view.ShownState(), CSampleView::State::Empty);
    CAudioDataRecord* a = Sound("a.wav", 8000);
    CAudioDataRecord* b = Sound("b.wav", 4000, 2);
    // A second sound before the first one's overview came: only the second shows.
    view.ShowSound(a);
    Show(b);
    EXPECT_EQ(view.ShownState(), CSampleView::State::Shown);
    EXPECT_EQ(view.Path(), b->Path);
    EXPECT_EQ(view.Frames(), 4000);
    EXPECT_EQ(view.SampleRate(), 8000);
    EXPECT_DOUBLE_EQ(view.FirstFrame(), 0);
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), 4000.0 / view.WaveRect().width());
    EXPECT_FALSE(view.ScrollBar()->isVisible());
    // Painted: the lanes hold ink of the sine, not only the background.
    const QImage shot = view.grab().toImage();
    const QColor back = view.palette().color(QPalette::Base);
    int inked = 0;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, view.WaveRect().top() + view.WaveRect().height() / 4) != back) ++inked;
    EXPECT_GT(inked, shot.width() / 2);

    Show(nullptr);
    EXPECT_EQ(view.ShownState(), CSampleView::State::Empty);
}

TEST_F(SampleViewTest, AFileThatIsNotAudioSaysSoAndPlaysNothing)
{
    const std::string path = tmp.Sub("notes.wav");
    test::WriteNonAudioFile(path);
    Show(CreateRecord(path, "notes.wav", folder));
    EXPECT_EQ(view.ShownState(), CSampleView::State::Unreadable);
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(100));
    Drag(50, 150);
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(view.HasRegion());
    view.grab();  // paints the text without trouble
}

TEST_F(SampleViewTest, CtrlWheelZoomsAroundThePointerAndTheWheelScrolls)
{
    Show(Sound("a.wav"));
    const double whole = view.FramesPerPixel();
    const double under = view.FrameAtX(100);

    Wheel(100, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), whole / 2);
    EXPECT_NEAR(view.FrameAtX(100), under, view.FramesPerPixel());
    EXPECT_TRUE(view.ScrollBar()->isVisible());

    // The wheel alone scrolls sideways, never before the start or past the end.
    const double first = view.FirstFrame();
    Wheel(100, -120, Qt::NoModifier);
    EXPECT_GT(view.FirstFrame(), first);
    for (int i = 0; i < 50; ++i) Wheel(100, -120, Qt::NoModifier);
    EXPECT_NEAR(view.FirstFrame() + view.FramesPerPixel() * view.WaveRect().width(), 8000, 1);
    for (int i = 0; i < 50; ++i) Wheel(100, 120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.FirstFrame(), 0);

    // Out again: no further than the whole sound.
    for (int i = 0; i < 5; ++i) Wheel(100, -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), whole);
    EXPECT_FALSE(view.ScrollBar()->isVisible());
}

TEST_F(SampleViewTest, KeysZoomToSamplesAndBackAndScroll)
{
    Show(Sound("a.wav"));
    view.setFocus();
    const double whole = view.FramesPerPixel();
    for (int i = 0; i < 20; ++i) QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    // The deepest zoom shows single samples, MaxPixelsPerFrame pixels apart.
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), 1 / CSampleView::MaxPixelsPerFrame);
    view.grab();  // samples joined by lines, read from the file
    const double first = view.FirstFrame();
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_GT(view.FirstFrame(), first);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(view.FirstFrame(), first);
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), 2 / CSampleView::MaxPixelsPerFrame);
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.FramesPerPixel(), whole);
    EXPECT_DOUBLE_EQ(view.FirstFrame(), 0);
}

TEST_F(SampleViewTest, AClickPlaysFromThatPoint)
{
    Show(Sound("a.wav"));
    const auto frame = static_cast<std::int64_t>(std::llround(view.FrameAtX(100)));
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(100));
    // AudioMs from there: 500 ms at 8 kHz.
    ASSERT_EQ(played, (std::vector<Played>{{"a.wav", frame, frame + 4000}}));
    EXPECT_EQ(stops, 1);  // the lists' previews were stopped first

    host.options.PlayWholeFile = 1;
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(200));
    const auto second = static_cast<std::int64_t>(std::llround(view.FrameAtX(200)));
    EXPECT_EQ(played.back(), (Played{"a.wav", second, -1}));
}

TEST_F(SampleViewTest, ADragSelectsARegionThatPlaysOnReleaseAndEscClears)
{
    Show(Sound("a.wav"));
    Drag(300, 100);  // right to left is a region too
    const auto from = static_cast<std::int64_t>(std::llround(view.FrameAtX(100)));
    const auto to = static_cast<std::int64_t>(std::llround(view.FrameAtX(300)));
    ASSERT_TRUE(view.HasRegion());
    EXPECT_EQ(view.RegionStart(), from);
    EXPECT_EQ(view.RegionEnd(), to);
    ASSERT_EQ(played, (std::vector<Played>{{"a.wav", from, to}}));

    // A click inside the region plays from there and keeps it; outside clears it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(200));
    EXPECT_TRUE(view.HasRegion());
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(350));
    EXPECT_FALSE(view.HasRegion());

    Drag(100, 300);
    ASSERT_TRUE(view.HasRegion());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.HasRegion());

    // Without a sound device the region is still there to drag out.
    refuse = true;
    Drag(100, 300);
    EXPECT_TRUE(view.HasRegion());
}

TEST_F(SampleViewTest, ARegionShorterThanAMillisecondPlaysNothing)
{
    Show(Sound("a.wav"));
    // Zoomed in to 1/16 frame a pixel: a drag of 100 pixels covers about 6
    // frames, less than the 8 frames of a millisecond at 8 kHz.
    for (int i = 0; i < 20; ++i) view.ZoomIn();
    Drag(100, 200);
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(view.HasRegion());
    // A longer one plays.
    view.SetRegion(1000, 1008);
    EXPECT_TRUE(view.PlayRegion());
    EXPECT_EQ(played, (std::vector<Played>{{"a.wav", 1000, 1008}}));
}

TEST_F(SampleViewTest, TheRegionIsWrittenAsItsOwnWave)
{
    CAudioDataRecord* record = Sound("loop.wav", 16000, 2);
    Show(record);
    view.SetRegion(2000, 6000);  // 0.25 s to 0.75 s

    std::string error;
    const std::string file = view.WriteRegionInto(host.dumpDir, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(file, host.dumpDir + "/loop 0.250-0.750.wav");
    DecodedSound whole;
    DecodedSound part;
    ASSERT_TRUE(DecodeSoundFile(record->Path, whole));
    ASSERT_TRUE(DecodeSoundFile(file, part));
    EXPECT_EQ(part.SampleRate, 8000);
    EXPECT_EQ(part.Channels, 2);
    ASSERT_EQ(part.Frames(), 4000u);
    EXPECT_TRUE(std::equal(part.Samples.begin(), part.Samples.end(), whole.Samples.begin() + 2 * 2000));

    // "Save region as...": where the user says; nothing when cancelled.
    savePath = tmp.Sub("chosen.wav");
    QMenu* menu = view.ContextMenu();
    QAction* save = menu->findChild<QAction*>(QStringLiteral("SaveRegionAs"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"loop 0.250-0.750.wav"}));
    EXPECT_TRUE(std::filesystem::exists(savePath));
    savePath.clear();
    EXPECT_FALSE(view.SaveRegionAs());
    // A place that cannot be written says why.
    savePath = tmp.Sub("no/such/folder/x.wav");
    EXPECT_FALSE(view.SaveRegionAs());
    ASSERT_EQ(status.size(), 1u);
    EXPECT_NE(status[0].find("could not write"), std::string::npos);
}

TEST_F(SampleViewTest, DraggingTheRegionOutWritesItIntoTheDumpFolder)
{
    Show(Sound("kick.wav"));
    view.SetRegion(800, 2400);
    // Press inside the region and move: the file is written, then dragged
    // (the offscreen platform ends the drag at once).
    const int x = view.XOfFrame(1600);
    QTest::mousePress(&view, Qt::LeftButton, {}, At(x));
    Move(x + 20);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, At(x + 20));
    EXPECT_TRUE(std::filesystem::exists(host.dumpDir + "/kick 0.100-0.300.wav"));
    EXPECT_TRUE(played.empty());  // a drag, not a click
    EXPECT_TRUE(view.HasRegion());
}

TEST_F(SampleViewTest, ThePlayheadFollowsWhatPlaysOfTheShownSound)
{
    CAudioDataRecord* a = Sound("a.wav");
    CAudioDataRecord* b = Sound("b.wav");
    Show(a);
    heard = 100;
    QTest::mouseClick(&view, Qt::LeftButton, {}, At(10));
    EXPECT_EQ(view.PlayheadFrame(), 100);
    heard = 4000;
    ASSERT_TRUE(test::WaitUntil([&] { return view.PlayheadFrame() == 4000; }));
    heard = -1;  // it ended
    ASSERT_TRUE(test::WaitUntil([&] { return view.PlayheadFrame() == -1; }));

    // A list's preview of the shown sound moves it too; one of another sound does not.
    heard = 50;
    view.PreviewStarted(*a);
    EXPECT_EQ(view.PlayheadFrame(), 50);
    view.PreviewStarted(*b);
    EXPECT_EQ(view.PlayheadFrame(), -1);
    // The preview starts before its row's sound is shown: it follows once shown.
    Show(b);
    EXPECT_EQ(view.PlayheadFrame(), 50);
}

}  // namespace
}  // namespace wavoria
