/*
 * Checks the drawing surface pixel by pixel on small images: which pixels a line covers, how pens
 * are exchanged, where text lands, and that a wrapped bitmap and its image share one memory. Each
 * test draws on a plain image and reads the pixels back, mostly after the surface is gone.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <thread>

#include "browse/QtDrawSurface.h"

namespace wavoria {
namespace {

constexpr QRgb Marker = 0xFF0000FFu;  // blue: "not painted"

QImage White(int w = 40, int h = 40)
{
    // RGB32 has no transparency and pixel() gives full alpha, so results compare directly with
    // qRgb values.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// One line to draw, with sample pixels next to both of its ends that must be covered.
struct LineCase {
    const char* name;
    QPoint from, to;
    std::vector<QPoint> painted;  // besides the start
};

TEST(QtDrawSurface, LineToPaintsTheStartButNotTheEndPixel)
{
    // For "right" the line covers x = 2 to 9 and leaves 10 alone. "one step" covers just its
    // start, so it has no further pixels to list.
    const std::vector<LineCase> cases{
        {"right", {2, 5}, {10, 5}, {{3, 5}, {9, 5}}},
        {"left", {10, 5}, {2, 5}, {{9, 5}, {3, 5}}},
        {"down", {4, 1}, {4, 9}, {{4, 2}, {4, 8}}},
        {"up", {4, 9}, {4, 1}, {{4, 8}, {4, 2}}},
        {"diagonal", {1, 1}, {8, 8}, {{2, 2}, {7, 7}}},
        {"anti-diagonal", {8, 1}, {1, 8}, {{7, 2}, {2, 7}}},
        {"one step", {5, 5}, {6, 5}, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = White();
        // Marks the end pixel before drawing. A colour that is neither the background nor the pen
        // shows that the pixel was not touched.
        image.setPixel(c.to, Marker);
        {
            QtDrawSurface s(image);
            s.SelectPen(Pen{1, Rgb{255, 0, 0}});
            s.MoveTo(c.from.x(), c.from.y());
            s.LineTo(c.to.x(), c.to.y());
            // The position moves to the end although that pixel stays unpainted, so the next
            // LineTo starts there and paints it.
            EXPECT_EQ(s.CurrentPosition(), c.to);
        }
        EXPECT_EQ(image.pixel(c.from), qRgb(255, 0, 0));
        for (const QPoint& p : c.painted) EXPECT_EQ(image.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
        EXPECT_EQ(image.pixel(c.to), Marker);
    }
}

TEST(QtDrawSurface, APolylineJoinsItsSegmentsAndAZeroLengthLinePaintsNothing)
{
    QImage image = White();
    {
        QtDrawSurface s(image);
        s.SelectPen(Pen{1, Rgb{0, 0, 0}});
        s.MoveTo(3, 3);
        // Start and end are the same pixel, and the end is left out, so nothing is painted. The
        // next line then paints (3, 3) as its start.
        s.LineTo(3, 3);
        EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255));
        s.LineTo(10, 3);
        s.LineTo(10, 10);  // (10, 3) is painted as this segment's start
        s.LineTo(40, 40);  // ends outside the image
    }
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 9), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));  // start of the last line
    // The image's pixels go from 0 to 39. The end (40, 40) lies outside, so (39, 39) is an inner
    // point of the line and is painted.
    EXPECT_EQ(image.pixel(39, 39), qRgb(0, 0, 0));
}

TEST(QtDrawSurface, SelectPenHandsBackThePreviousPen)
{
    QImage image = White();
    QtDrawSurface s(image);
    // The first pen handed back is the one a new surface starts with: black, width 1.
    EXPECT_EQ(s.SelectPen(Pen{1, Rgb{255, 0, 0}}), (Pen{1, Rgb{0, 0, 0}}));
    EXPECT_EQ(s.SelectPen(Pen{2, Rgb{1, 2, 3}}), (Pen{1, Rgb{255, 0, 0}}));
}

// Rows holding pixels that are not white.
std::pair<int, int> InkRows(const QImage& image)
{
    // Both stay -1 for an image that is all white; the caller's check on top catches that case.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                // Rows are visited from the top down, so the first hit is the top and the latest
                // one the bottom.
                if (top < 0) top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST(QtDrawSurface, TextIsPlacedByItsTopLeftCornerInTheTextColour)
{
    QImage image = White(200, 60);
    int height = 0;
    {
        QtDrawSurface s(image);
        // Measured with the surface's own font, so the limit below holds whatever font the machine
        // has.
        height = s.Painter().fontMetrics().height();
        s.SetTextColor(QColor(0, 128, 0));
        s.DrawText(10, 20, "Wave");
    }
    const auto [top, bottom] = InkRows(image);
    ASSERT_GE(top, 20);
    EXPECT_LT(bottom, 20 + height);
    // One pixel in the exact colour is enough, since smoothed edges are mixed with the white
    // background.
    bool green = false;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y <= bottom; ++y) green |= image.pixel(x, y) == qRgb(0, 128, 0);
    EXPECT_TRUE(green);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

TEST(QtDrawSurface, TheWrappedPictureIsTheBitmapItself)
{
    WaveBitmap bitmap;
    // The image uses the bitmap's memory and owns none of it, so the bitmap has to outlive it.
    QImage image = WrapWaveBitmap(bitmap);
    EXPECT_EQ(image.size(), QSize(200, 38));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    // Drawn on another thread, as the workers do.
    std::thread([&] {
        QtDrawSurface s(image);
        s.SelectPen(Pen{1, Rgb{255, 0, 0}});
        s.MoveTo(0, 37);
        s.LineTo(199, 37);
        s.SetTextColor(QColor(255, 0, 0));
        s.DrawText(10, 1, "to much channels");
    }).join();
    // The mask drops the top byte, which carries no colour in this format.
    EXPECT_EQ(bitmap.At(0, 37) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(bitmap.At(198, 37) & 0xFFFFFFu, 0xFF0000u);
    // The line ends at x = 199, so 198 is its last painted pixel and 199 keeps the bitmap's black.
    EXPECT_EQ(bitmap.At(199, 37), WaveBitmap::Black);
    // Counts coloured pixels in rows 1 to 29, away from the line in row 37. The limit is loose
    // because the exact number depends on the font.
    int text = 0;
    for (int y = 1; y < 30; ++y)
        for (int x = 10; x < 200; ++x) text += (bitmap.At(x, y) & 0xFFFFFFu) != 0;
    EXPECT_GT(text, 50);
}

}  // namespace
}  // namespace wavoria
