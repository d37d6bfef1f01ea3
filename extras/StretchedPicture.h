#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>

class QPainter;

namespace wavoria {

// A background picture stretched over a whole window. The stretched copy is
// kept per size: windows repaint small bands often (the progress lines), and
// stretching the whole picture for each would cost far more than the band.
class StretchedPicture {
public:
    explicit StretchedPicture(QPixmap picture) : picture_(std::move(picture)) {}

    bool IsNull() const { return picture_.isNull(); }
    // Paints the part of the stretched picture that falls in area.
    void Paint(QPainter& p, const QSize& windowSize, const QRect& area);

private:
    QPixmap picture_;
    QPixmap stretched_;
};

}  // namespace wavoria
