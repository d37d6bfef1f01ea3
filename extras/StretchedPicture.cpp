/*
 * Draws the part of a window-filling picture that a repaint needs, rescaling only when the
 * window's size changes.
 */
#include "extras/StretchedPicture.h"

#include <QPainter>

namespace wavoria {

void StretchedPicture::Paint(QPainter& p, const QSize& windowSize, const QRect& area)
{
    if (picture_.isNull()) return;
    if (stretched_.size() != windowSize) stretched_ = picture_.scaled(windowSize);
    p.drawPixmap(area, stretched_, area);
}

}  // namespace wavoria
