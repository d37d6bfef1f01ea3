#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include "core/DrawSurface.h"
#include "core/WaveBitmap.h"

namespace wavoria {

// The drawing surface over a QImage. Usable on any thread (a QPainter on a
// QImage needs no GUI thread). Lines behave as GDI lines do: LineTo paints
// its start but not its end pixel. Texts are placed by their top-left corner
// in the painter's font and the surface's text colour (black at first).
class QtDrawSurface : public IDrawSurface {
public:
    // The image must outlive the surface; it is painted on at once.
    explicit QtDrawSurface(QImage& image);
    ~QtDrawSurface() override;
    QtDrawSurface(const QtDrawSurface&) = delete;
    QtDrawSurface& operator=(const QtDrawSurface&) = delete;

    Pen SelectPen(const Pen& pen) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void DrawText(int x, int y, const std::string& text) override;

    void SetTextColor(const QColor& color) { textColor_ = color; }
    QColor TextColor() const { return textColor_; }
    QPoint CurrentPosition() const { return position_; }
    // For drawing beyond the surface's calls (cell messages); leave its pen
    // as found.
    QPainter& Painter() { return painter_; }

private:
    void ApplyPen();
    bool NearImage(const QPoint& p) const;
    void PlotLine(const QPoint& from, const QPoint& to);

    QImage& image_;
    // The pixels of a 32-bit image, to give a line's end pixel back without
    // switching the painter's pen and mode for every line; null otherwise.
    QRgb* pixels_ = nullptr;
    qsizetype pixelsPerLine_ = 0;
    QPainter painter_;
    Pen pen_;  // GDI's default: 1 pixel, black
    QPoint position_{0, 0};
    QColor textColor_{Qt::black};
};

// The picture's pixels as a 32-bit RGB image over the same buffer: no copy,
// so painting on the image paints the picture. Valid while bitmap lives.
QImage WrapWaveBitmap(WaveBitmap& bitmap);

}  // namespace wavoria
