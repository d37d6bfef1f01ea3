/*
 * Runs the cell painters on an off-screen image and reads the pixels back. Paint starts from a
 * canvas colour that no row uses, so Ink, Filled and RedInk can tell drawing from fill and from
 * untouched image. Text is judged by where its ink falls, within bounds taken from the font's
 * height, because glyph shapes vary with the font. A wave cell goes by the record's picture state,
 * so several tests set that state by hand; one lets the pool draw a real file and runs the event
 * loop until the widget is told. A last group checks that drawing helpers give the painter back as
 * they found it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <future>
#include <utility>
#include <vector>

#include "browse/QtDrawSurface.h"
#include "browse/RowPainters.h"
#include "browse/WavePictures.h"
#include "browse/WavePicturesTesting.h"
#include "core/AudioRecords.h"
#include "extras/PathText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// qRgb sets the alpha to 255, and pixel() of an RGB32 image returns 255 too, so whole values can
// be compared.
const QRgb Canvas = qRgb(255, 0, 255);  // magenta: outside every cell
const QColor Back(238, 238, 238);

// Paints on a magenta image and hands it back.
QImage Paint(const std::function<void(QPainter&)>& paint, int w = 420, int h = 80)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Canvas);
    QPainter p(&image);
    paint(p);
    // The painter still points at image, so it is ended before image is returned and possibly
    // moved from.
    p.end();
    return image;
}

// Measured through a painter on an image, as the cells in Paint are drawn, so that font and
// resolution are the same in both.
int FontHeight()
{
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter p(&image);
    return p.fontMetrics().height();
}

// The bounding box of the pixels in area that are neither the canvas nor
// the fill colour.
QRect Ink(const QImage& image, const QRect& area, QRgb fill)
{
    // Starts null, and united() with a null rectangle gives the other one, so the first ink pixel
    // becomes the box. With no ink it stays null, which callers test for.
    QRect box;
    // bottom() and right() of a QRect are its last row and column, not one past them, hence <=.
    // The area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != Canvas && c != fill) box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

// Exact comparison, with no tolerance for blended edges; stops at the first pixel that differs.
bool Filled(const QImage& image, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != colour) return false;
    return true;
}

class RowPaintersTest : public ::testing::Test {
protected:
    // The default file need not exist: tests that use it paint text or set the picture state by
    // hand, so no job has to read it.
    CAudioDataRecord& Record(const std::string& path = "/nowhere/a.wav", const std::string& name = "a.wav")
    {
        return *CreateRecord(path, name, folder);
    }

    // Gives the record a finished picture of its own, as a delivered job does.
    static WaveBitmap& FinishedPicture(CAudioDataRecord& r, WavePictureState state = WavePictureState::Ready)
    {
        // Replaces any earlier picture, so a reference from a previous call for the same record is
        // dead afterwards.
        r.WavePicture = std::make_unique<WaveBitmap>();
        r.PictureState = state;
        return *r.WavePicture;
    }

    tag_Folder folder{"f", "/"};
    WavePictures pictures;  // declared last: its threads are joined before the records go
};

// Two colours are expected because a record's own colour tints just the Comment cell. White,
// 0xFFFFFF, is a tint like any other; -1 is none.
struct FillCase {
    const char* name;
    bool selected, focus;
    std::int32_t color;  // 0x00BBGGRR or -1
    QRgb comment;        // the Comment cell's colour
    QRgb other;          // the Name and Wave cells' colour
};

TEST_F(RowPaintersTest, CellsAreFilledWithTheRowsColours)
{
    // C = red 0x33, green 0x22, blue 0x11; mixes are (C + 3 S) / 4.
    const std::vector<FillCase> cases{
        {"plain", false, true, -1, qRgb(238, 238, 238), qRgb(238, 238, 238)},
        {"tinted", false, true, 0x112233, qRgb(0x33, 0x22, 0x11), qRgb(238, 238, 238)},
        {"selected, focused", true, true, -1, qRgb(7, 129, 238), qRgb(7, 129, 238)},
        {"selected, unfocused", true, false, -1, qRgb(170, 187, 238), qRgb(170, 187, 238)},
        {"tinted, selected, focused", true, true, 0x112233, qRgb(18, 105, 182), qRgb(7, 129, 238)},
        {"tinted, selected, unfocused", true, false, 0x112233, qRgb(140, 148, 182), qRgb(170, 187, 238)},
        {"white, selected", true, true, 0xFFFFFF, qRgb(69, 160, 242), qRgb(7, 129, 238)},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioDataRecord& r = Record();
        r.Color = c.color;
        const QRect cell(20, 10, 100, 30);
        QImage comment = Paint([&](QPainter& p) { PaintCommentCell(r, p, c.selected, Back, c.focus, cell); });
        EXPECT_TRUE(Filled(comment, cell, c.comment)) << std::hex << comment.pixel(cell.topLeft());
        // Ink skips both canvas and fill, so over the whole image this finds any third colour,
        // such as text or a frame.
        EXPECT_EQ(Ink(comment, QRect(0, 0, 420, 80), c.comment), QRect());

        const QRect row(5, 10, 300, 30);
        QImage name = Paint([&](QPainter& p) { PaintNameCell(PathText(r.Name), p, c.selected, Back, c.focus, row); });
        // The name is drawn over the fill, so corners that the text does not reach stand for the
        // whole row.
        EXPECT_EQ(name.pixel(row.topLeft()), c.other);
        EXPECT_EQ(name.pixel(row.bottomRight()), c.other);
        EXPECT_EQ(name.pixel(row.right() + 1, row.top()), Canvas);
        EXPECT_EQ(name.pixel(row.left(), row.bottom() + 1), Canvas);

        FinishedPicture(r);  // a picture: no job
        QImage wave = Paint(
            [&](QPainter& p) { PaintWaveCell(r, &pictures, nullptr, 0, p, c.selected, Back, c.focus, 5000, cell); });
        // The picture starts one pixel in: the cell's first column and row
        // keep the fill.
        EXPECT_EQ(wave.pixel(cell.topLeft()), c.other);
        EXPECT_EQ(wave.pixel(cell.left(), cell.bottom()), c.other);
        EXPECT_EQ(wave.pixel(cell.right(), cell.top()), c.other);
        // A picture whose pixels were never set shows black, here from (21, 11) to the cell's last
        // pixel (119, 39).
        EXPECT_EQ(wave.pixel(cell.left() + 1, cell.top() + 1), qRgb(0, 0, 0));
        EXPECT_EQ(wave.pixel(cell.bottomRight()), qRgb(0, 0, 0));
    }
    EXPECT_EQ(pictures.RegisteredCount(), 0);
}

TEST_F(RowPaintersTest, TheNameIsCentredAfterThreePixels)
{
    CAudioDataRecord& r = Record("/x/Kick 01.wav", "Kick 01.wav");
    const int h = FontHeight();
    // Even and odd heights, since centring halves the height in whole pixels.
    for (int height : {40, 41, 25}) {
        SCOPED_TRACE(height);
        const QRect row(7, 3, 300, height);
        QImage image = Paint([&](QPainter& p) { PaintNameCell(PathText(r.Name), p, false, Back, true, row); });
        const QRect ink = Ink(image, row, Back.rgb());
        ASSERT_FALSE(ink.isNull());
        // Both halves are cut before the subtraction. With height 40 and a font 15 high this is 20
        // - 7 = 13 below the row's top, where (40 - 15) / 2 would give 12.
        const int top = row.y() + height / 2 - h / 2;
        EXPECT_GE(ink.top(), top);
        EXPECT_LT(ink.bottom(), top + h);
        EXPECT_GE(ink.left(), row.x() + 3);
        // A glyph may begin a little right of its origin, so the ink gets a few pixels of slack
        // after the margin.
        EXPECT_LT(ink.left(), row.x() + 6);
    }
}

struct CommentCase {
    const char* comment;
    int lines;  // line bands that hold ink
};

// An empty line ends the drawing instead of leaving a gap: "one\r\n\r\nthree" inks one band, and
// "\r\ntwo" none at all.
TEST_F(RowPaintersTest, CommentLinesStopAtTheFirstEmptyLineAndAreNotClipped)
{
    const std::vector<CommentCase> cases{
        {"", 0},           {"one", 1},
        {"one\r\ntwo", 2}, {"one\r\ntwo\r\nthree", 3},
        {"one\r\n", 1},    {"one\r\n\r\nthree", 1},
        {"\r\ntwo", 0},    {"one\ntwo", 1},  // a bare line feed is no break
    };
    const int h = FontHeight();
    // A cell lower than one line: further lines run below it.
    const QRect cell(30, 2, 150, h - 4);
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.comment);
        CAudioDataRecord& r = Record();
        r.Comment = c.comment;
        // The image has room for the cell's offset of 2 and five lines, so the fourth band, which
        // must stay empty, lies fully inside it.
        QImage image = Paint([&](QPainter& p) { PaintCommentCell(r, p, false, Back, true, cell); }, 300, 2 + 5 * h);
        for (int line = 0; line < 4; ++line) {
            // The band spans the image's full width, so text that starts left of the cell is found
            // as well.
            const QRect band(0, cell.y() + line * h, 300, h);
            const QRect ink = Ink(image, band, Back.rgb());
            EXPECT_EQ(!ink.isNull(), line < c.lines) << "line " << line;
            if (!ink.isNull()) {
                EXPECT_GE(ink.left(), cell.x() + 4);
            }
        }
    }
}

struct SplitCase {
    std::string text;
    std::ptrdiff_t pos;
    std::string line;
    std::ptrdiff_t next;
};

// The position moves past both characters of a break: "ab\r\ncd" from 0 gives "ab" and 4. It
// becomes -1 when nothing follows, so "ab\r\n" gives -1, not 4, and a closing break opens no
// further line. A start at or past the end gives an empty line and -1.
TEST(SplitCommentLine, TakesTheTextUpToTheNextLineBreak)
{
    const std::vector<SplitCase> cases{
        {"abc", 0, "abc", -1},   {"ab\r\ncd", 0, "ab", 4}, {"ab\r\ncd", 1, "b", 4},  {"ab\r\ncd", 4, "cd", -1},
        {"ab\r\n", 0, "ab", -1}, {"\r\nx", 0, "", 2},      {"a\r\n\r\nb", 3, "", 5}, {"a\nb\rc", 0, "a\nb\rc", -1},
        {"abc", 3, "", -1},      {"abc", 9, "", -1},       {"", 0, "", -1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.pos));
        // Copied because the function reads the start from this variable and writes the next start
        // back into it.
        std::ptrdiff_t pos = c.pos;
        EXPECT_EQ(SplitCommentLine(c.text, pos), c.line);
        EXPECT_EQ(pos, c.next);
    }
}

TEST_F(RowPaintersTest, ThePictureIsCopiedStretchedIntoTheCell)
{
    CAudioDataRecord& r = Record();
    WaveBitmap& b = FinishedPicture(r);
    b.At(0, 0) = 0xFF00FF00u;
    b.At(1, 0) = 0xFF0000FFu;
    // The last pixel of the picture, which is 200 by 38.
    b.At(199, 37) = 0xFFFF0000u;

    const QRect exact(10, 5, 201, 39);  // one to one, one pixel in
    QImage one =
        Paint([&](QPainter& p) { PaintWaveCell(r, &pictures, nullptr, 0, p, false, Back, true, 5000, exact); });
    EXPECT_EQ(one.pixel(10, 5), Back.rgb());
    EXPECT_EQ(one.pixel(11, 6), qRgb(0, 255, 0));
    EXPECT_EQ(one.pixel(12, 6), qRgb(0, 0, 255));
    // Picture pixel (199, 37) lands at 11 + 199 = 210 and 6 + 37 = 43, the cell's last pixel.
    EXPECT_EQ(one.pixel(210, 43), qRgb(255, 0, 0));

    const QRect wide(0, 0, 401, 77);  // twice as wide and high
    QImage two =
        Paint([&](QPainter& p) { PaintWaveCell(r, &pictures, nullptr, 0, p, false, Back, true, 5000, wide); }, 420, 80);
    EXPECT_EQ(two.pixel(0, 0), Back.rgb());
    EXPECT_EQ(two.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(two.pixel(2, 2), qRgb(0, 255, 0));
    // Pixels are repeated, not blended: picture column 1 fills columns 1 + 2 * 1 = 3 and 4 in pure
    // blue.
    EXPECT_EQ(two.pixel(3, 1), qRgb(0, 0, 255));
    EXPECT_EQ(two.pixel(4, 2), qRgb(0, 0, 255));
    EXPECT_EQ(two.pixel(400, 76), qRgb(255, 0, 0));
    EXPECT_EQ(pictures.RegisteredCount(), 0);
}

// A widget that counts the picture-ready events it receives.
class Notified : public QWidget {
public:
    // Needs no lock, since Qt delivers posted events in the widget's own thread.
    int events = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == WavePictureReadyEvent::EventType) {
            ++events;
            return true;
        }
        return QWidget::event(e);
    }
};

// Counts clearly red pixels, with thresholds loose enough for the softer edges of text. Canvas,
// plain fill and both selection colours fall outside them.
int RedInk(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 150 && c.blue() < 150;
        }
    return n;
}

TEST_F(RowPaintersTest, AWaveCellShowsCalculatingUntilThePictureIsThereAndAsksOnce)
{
    test::TempDir dir;
    const std::string path = dir.Sub("a.wav");
    // A real file this time, because the pool's job has to open it.
    test::WriteAudioFile(path, test::AudioRecipe{test::Wav16, 44100, 1, 4410, test::Signal::Silence});
    CAudioDataRecord& r = Record(path);
    Notified list;
    const QRect cell(0, 0, 201, 39);
    const int h = FontHeight();
    auto paint = [&] {
        return Paint([&](QPainter& p) { PaintWaveCell(r, &pictures, &list, 5, p, false, Back, true, 5000, cell); });
    };

    QImage first = paint();
    EXPECT_TRUE(r.WavePicture);
    EXPECT_TRUE(IsWavePictureBeingDrawn(r));
    EXPECT_EQ(pictures.RegisteredCount(), 1);
    const QRect ink = Ink(first, cell, Back.rgb());
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 10);
    EXPECT_GE(ink.top(), 39 / 2 - h / 2);
    EXPECT_LT(ink.bottom(), 39 / 2 - h / 2 + h);
    // A minimum count, so that a few stray pixels do not pass for the message.
    EXPECT_GT(RedInk(first, cell), 30);

    // Painted again before the picture is drawn: the same text, no new job.
    QImage again = paint();
    EXPECT_EQ(again, first);
    EXPECT_EQ(pictures.RegisteredCount(), 1);

    // qWaitFor runs the event loop, without which a posted event would not reach the widget. It
    // returns as soon as the event is counted; 20 seconds is just the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.events == 1; }, 20000));
    QImage done = paint();
    // Silence: the zero line of the picture (one pixel in), black above and
    // below it.
    EXPECT_EQ(done.pixel(6, 20), qRgb(255, 0, 0));
    EXPECT_EQ(done.pixel(6, 6), qRgb(0, 0, 0));
    // Rows 0 to 18 lie above the zero line but hold the upper part of the centred message, so red
    // here would mean the text is still drawn.
    EXPECT_EQ(RedInk(done, QRect(0, 0, 200, 19)), 0);
    EXPECT_EQ(pictures.RegisteredCount(), 0);
}

struct NeverCase {
    const char* name;
    bool pool;
    int previewMs;
};

// A preview of zero, or a list without a pool: nothing is ever asked for.
TEST_F(RowPaintersTest, WithAPreviewOfZeroOrNoPoolTheCellKeepsCalculating)
{
    const QRect cell(0, 0, 201, 39);
    for (const NeverCase& c : {NeverCase{"preview 0", true, 0}, NeverCase{"no pool", false, 5000}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.Sub("a.wav");
        test::WriteAudioFile(path, test::AudioRecipe{});
        CAudioDataRecord& r = Record(path);
        // Painted twice, to show that the first paint leaves nothing behind that makes the second
        // one ask.
        for (int i = 0; i < 2; ++i) {
            QImage image = Paint([&](QPainter& p) {
                PaintWaveCell(r, c.pool ? &pictures : nullptr, nullptr, 0, p, true, Back, false, c.previewMs, cell);
            });
            EXPECT_GT(RedInk(image, cell), 30);
            // The selected, unfocused fill: the message is drawn over the row's own colour.
            EXPECT_EQ(image.pixel(cell.topLeft()), qRgb(170, 187, 238));
        }
        // Unlike a paint that asks for a job, this one creates no bitmap and leaves the state at
        // None.
        EXPECT_FALSE(r.WavePicture);
        EXPECT_EQ(r.PictureState.load(), WavePictureState::None);
        EXPECT_EQ(pictures.RegisteredCount(), 0);
    }
}

struct StateCase {
    WavePictureState state;
    bool shown;  // the picture, else "calculating audiodata"
};

// The state alone decides: a picture that exists but is not finished is not
// shown, and a cell waiting for its job asks for no other.
TEST_F(RowPaintersTest, TheCellShowsThePictureOnlyOnceItIsFinished)
{
    const QRect cell(0, 0, 201, 39);
    const std::vector<StateCase> cases{{WavePictureState::Queued, false},
                                       {WavePictureState::Drawing, false},
                                       {WavePictureState::Ready, true},
                                       {WavePictureState::Failed, true}};
    for (const StateCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.state));
        CAudioDataRecord& r = Record();
        // All green, so the centre pixel alone tells the picture from the fill and from the red
        // message.
        FinishedPicture(r, c.state).Pixels.fill(0xFF00FF00u);
        QImage image =
            Paint([&](QPainter& p) { PaintWaveCell(r, &pictures, nullptr, 0, p, false, Back, true, 5000, cell); });
        EXPECT_EQ(image.pixel(cell.center()) == qRgb(0, 255, 0), c.shown);
        EXPECT_EQ(RedInk(image, cell) > 30, !c.shown);
        // Painting must only read the state, not move it on.
        EXPECT_EQ(r.PictureState.load(), c.state);
    }
    EXPECT_EQ(pictures.RegisteredCount(), 0);
}

// Painting reads the record's state, never the pool's registry: a paint
// while the pool's lock is held (a busy pool) finishes all the same.
TEST_F(RowPaintersTest, PaintingDoesNotWaitForThePoolsLock)
{
    const QRect cell(0, 0, 201, 39);
    std::vector<CAudioDataRecord*> records;
    for (WavePictureState state :
         {WavePictureState::Queued, WavePictureState::Drawing, WavePictureState::Ready, WavePictureState::Failed}) {
        records.push_back(&Record());
        FinishedPicture(*records.back(), state);
    }
    // Each cell as painted, and whether its record reads as being drawn.
    using Seen = std::vector<std::pair<QImage, bool>>;
    // Draws on images only, which Qt allows outside the GUI thread, so the same code can run here
    // and on the second thread.
    auto paintAll = [&] {
        Seen seen;
        for (CAudioDataRecord* r : records) {
            QImage image =
                Paint([&](QPainter& p) { PaintWaveCell(*r, &pictures, nullptr, 0, p, false, Back, true, 5000, cell); });
            seen.emplace_back(std::move(image), IsWavePictureBeingDrawn(*r));
        }
        return seen;
    };
    const Seen expected = paintAll();
    // The order is that of the states above: Queued and Drawing count as being drawn, Ready and
    // Failed do not.
    ASSERT_TRUE(expected[0].second && expected[1].second && !expected[2].second && !expected[3].second);

    std::unique_lock busy = WavePicturesTesting::HoldLock(pictures);
    // Painted on another thread, so a paint that waited for the lock shows
    // as a missed deadline here instead of a hang.
    std::future<Seen> painted = std::async(std::launch::async, paintAll);
    const bool finished = painted.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Unlocked before the assertion, which may return from the test. The future from std::async
    // waits for its thread when destroyed, and it is destroyed before the lock, so a paint stuck
    // on the lock would then hang the test for good.
    busy.unlock();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(painted.get() == expected);
}

TEST(RowPaintersDrop, TheDropLineIsThreeRowsAcrossTheRow)
{
    const QRect row(4, 10, 300, 40);
    QPen before;
    QImage image = Paint([&](QPainter& p) {
        // A colour and a width unlike the drop line's colour and a default pen, so a pen that is
        // not restored shows up.
        p.setPen(QPen(Qt::yellow, 3));
        DrawDropLine(p, row);
        before = p.pen();
    });
    EXPECT_EQ(before, QPen(Qt::yellow, 3));
    EXPECT_TRUE(Filled(image, QRect(row.left(), row.top(), row.width(), 3), qRgb(0, 187, 170)));
    // The first row below the line; the next checks look one pixel to each side and above.
    EXPECT_EQ(image.pixel(row.left(), row.top() + 3), Canvas);
    EXPECT_EQ(image.pixel(row.left() - 1, row.top()), Canvas);
    EXPECT_EQ(image.pixel(row.right() + 1, row.top()), Canvas);
    EXPECT_EQ(image.pixel(row.left(), row.top() - 1), Canvas);
}

TEST(RowPaintersMessage, CellMessagesAreRedCentredAndLeaveThePainterAsFound)
{
    const int h = FontHeight();
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        const QRect cell(0, 10, 200, 39);
        // Zero is Qt::TransparentMode, so the check for OpaqueMode passes only with a value read
        // back from the painter.
        Qt::BGMode mode{};
        QPen pen;
        QImage image = Paint([&](QPainter& p) {
            // Pen and background mode are set against what red, transparent text needs, so the
            // helper has to change them and put them back.
            p.setPen(Qt::green);
            p.setBackground(Qt::white);
            p.setBackgroundMode(Qt::OpaqueMode);
            DrawCellMessage(p, 20, 10, "could not open audio", cell, transparent);
            mode = p.backgroundMode();
            pen = p.pen();
        });
        EXPECT_EQ(mode, Qt::OpaqueMode);
        EXPECT_EQ(pen.color(), QColor(Qt::green));
        // No fill is painted here, so all but the canvas counts as ink. For opaque text that
        // includes its white box, which must keep to the same bounds.
        const QRect ink = Ink(image, QRect(0, 0, 420, 80), Canvas);
        ASSERT_FALSE(ink.isNull());
        const int top = 10 + 39 / 2 - h / 2;
        EXPECT_GE(ink.top(), top);
        EXPECT_LT(ink.bottom(), top + h);
        EXPECT_GE(ink.left(), 20);
        EXPECT_GT(RedInk(image, ink), 20);
        // Opaque text paints its background box, transparent text does not.
        bool white = false;
        // Red text blended into magenta cannot turn white, so a white pixel comes from the
        // painter's background colour.
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) white |= image.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_EQ(white, !transparent);
    }
}

}  // namespace
}  // namespace wavoria
