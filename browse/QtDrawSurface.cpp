#include "browse/QtDrawSurface.h"

#include <QPen>
#include <QString>
#include <cstdlib>

namespace wavoria {

QtDrawSurface::QtDrawSurface(QImage& image) : image_(image)
{
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
        pixels_ = reinterpret_cast<QRgb*>(image.bits());  // before painting starts: bits() may detach
        pixelsPerLine_ = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    }
    painter_.begin(&image);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    ApplyPen();
}

QtDrawSurface::~QtDrawSurface()
{
    if (painter_.isActive()) painter_.end();
}

void QtDrawSurface::ApplyPen()
{
    QPen pen(QColor(pen_.Color.R, pen_.Color.G, pen_.Color.B));
    pen.setWidth(pen_.Width > 0 ? pen_.Width : 1);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
}

Pen QtDrawSurface::SelectPen(const Pen& pen)
{
    const Pen previous = pen_;
    pen_ = pen;
    ApplyPen();
    return previous;
}

void QtDrawSurface::MoveTo(int x, int y)
{
    position_ = QPoint(x, y);
}

void QtDrawSurface::LineTo(int x, int y)
{
    const QPoint end(x, y);
    if (pixels_ && pen_.Width <= 1 && NearImage(position_) && NearImage(end)) {
        // Thin lines straight into the buffer: a picture has hundreds of
        // them, and the painter's set-up per line costs more than the pixels.
        PlotLine(position_, end);
        position_ = end;
        return;
    }
    // Qt paints both ends of a line: draw it whole, then give the end pixel
    // back the colour it had. The pixels in between are exactly Qt's own.
    const bool inside = image_.valid(end);
    if (inside && pixels_) {
        QRgb& pixel = pixels_[end.y() * pixelsPerLine_ + end.x()];
        const QRgb before = pixel;
        painter_.drawLine(position_, end);
        pixel = before;  // the raster engine has drawn straight into the buffer
        position_ = end;
        return;
    }
    const QRgb before = inside ? image_.pixel(end) : 0;
    painter_.drawLine(position_, end);
    if (inside) {
        const QPainter::CompositionMode mode = painter_.compositionMode();
        const QPen pen = painter_.pen();
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.setPen(QPen(QColor::fromRgba(before), 1));
        painter_.drawPoint(end);
        painter_.setPen(pen);
        painter_.setCompositionMode(mode);
    }
    position_ = end;
}

bool QtDrawSurface::NearImage(const QPoint& p) const
{
    // Far-off points (a sample far beyond full scale) go the painter's way,
    // which clips instead of walking every pixel of the line.
    constexpr int Margin = 1024;
    return p.x() >= -Margin && p.y() >= -Margin && p.x() < image_.width() + Margin && p.y() < image_.height() + Margin;
}

void QtDrawSurface::PlotLine(const QPoint& from, const QPoint& to)
{
    // Bresenham from the start up to, not including, the end pixel.
    const QRgb color = qRgb(pen_.Color.R, pen_.Color.G, pen_.Color.B);
    const int w = image_.width(), h = image_.height();
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (x != to.x() || y != to.y()) {
        if (x >= 0 && y >= 0 && x < w && y < h) pixels_[y * pixelsPerLine_ + x] = color;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void QtDrawSurface::DrawText(int x, int y, const std::string& text)
{
    const QPen pen = painter_.pen();
    painter_.setPen(textColor_);
    painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()), QString::fromUtf8(text));
    painter_.setPen(pen);
}

QImage WrapWaveBitmap(WaveBitmap& bitmap)
{
    return QImage(reinterpret_cast<uchar*>(bitmap.Pixels.data()), WaveBitmap::Width, WaveBitmap::Height,
                  WaveBitmap::Width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
}

}  // namespace wavoria
