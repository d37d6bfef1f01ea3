#include "browse/QtDrawSurface.h"

#include <QPen>
#include <QString>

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
