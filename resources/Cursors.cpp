#include "resources/Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace wavoria {

namespace {

// An arrow pointing up-left from (1, 1), black with a white rim.
void DrawArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(11, 19);
    arrow.lineTo(8, 12);
    arrow.lineTo(13, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
}

QPixmap Canvas()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QCursor NoDropCursor()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawArrow(p);
    // A small red "no" sign beside the arrow.
    p.setPen(QPen(QColor(200, 0, 0), 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 17, 12, 12));
    p.drawLine(QPointF(17, 27), QPointF(25, 19));
    return QCursor(pixmap, 1, 1);
}

QCursor AddCursor()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawArrow(p);
    // A green box with a plus: released here, the audios are added.
    p.setPen(QPen(QColor(0, 110, 0), 1));
    p.setBrush(QColor(40, 170, 40));
    p.drawRect(QRectF(15.5, 17.5, 12, 12));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(21.5, 19.5), QPointF(21.5, 27.5));
    p.drawLine(QPointF(17.5, 23.5), QPointF(25.5, 23.5));
    return QCursor(pixmap, 1, 1);
}

}  // namespace

QCursor LoadCursor(int resourceId)
{
    switch (resourceId) {
        case 344:
            return NoDropCursor();
        case 345:
            return AddCursor();
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace wavoria
