/*
 * Paints the program's pictures with QPainter when they are first asked for and keeps them in a
 * cache. LoadBitmap and LoadIcon look in the cache first; on a miss the number selects a drawing
 * function, whose result is stored and returned. Toolbar pictures are layered from shared shapes
 * on a black canvas, and the black is then masked out; folder icons are drawn on a transparent
 * canvas instead. The cache is deleted together with the application object, which must exist
 * before a picture is loaded.
 */
#include "resources/Pictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace wavoria {
namespace {

// ---------------------------------------------------------------------------
// Colours shared by several pictures. None of them is pure black: black is the
// transparent colour of the toolbar pictures.

const QColor kTealDark(0, 52, 60);
const QColor kTealMid(0, 70, 80);
const QColor kTealLight(0, 104, 112);

const QColor kFolderLight(255, 226, 110);
const QColor kFolderDark(232, 172, 32);
const QColor kFolderEdge(128, 84, 8);

const QColor kBlue(36, 98, 222);
const QColor kBlueDark(14, 40, 120);
const QColor kRed(222, 36, 36);
const QColor kRedDark(112, 14, 14);
const QColor kGreen(36, 172, 64);
const QColor kGreenDark(12, 84, 28);

// The pen runs along the middle of a path, so half its width falls outside: a point at 31.0 with
// the default width reaches 31.6, still inside the 32 pixel canvas. Round joins keep sharp tips
// from growing long spikes.
QPen EdgePen(const QColor& colour, qreal width = 1.2)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// ---------------------------------------------------------------------------
// Folders (32 x 32 drawing space)

// A closed folder: the back with its tab, then the front cover over it.
void DrawClosedFolder(QPainter& p, const QColor& light, const QColor& dark, const QColor& edge)
{
    QPainterPath back;
    back.moveTo(3.5, 8.5);
    back.lineTo(12.0, 8.5);
    back.lineTo(14.5, 5.5);
    back.lineTo(3.5, 5.5);
    back.closeSubpath();
    // The body starts at 8.0 and the tab ends at 8.5, so the two overlap by half a unit.
    // simplified() below merges them into one outline; without it the edge pen would also trace
    // the lines inside the overlap.
    back.addRoundedRect(QRectF(3.5, 8.0, 25.0, 19.0), 1.5, 1.5);
    p.setPen(EdgePen(edge));
    p.setBrush(dark);
    p.drawPath(back.simplified());

    QLinearGradient front(0, 11, 0, 27);
    front.setColorAt(0, light);
    front.setColorAt(1, dark);
    p.setBrush(front);
    // Ends at 11.5 + 15.5 = 27, the same bottom edge as the back (8 + 19), so both outlines fall
    // on one line.
    p.drawRoundedRect(QRectF(3.5, 11.5, 25.0, 15.5), 1.5, 1.5);
}

// An open folder: the back with its tab, a sheet of paper, and the front cover
// tilted forward.
void DrawOpenFolder(QPainter& p, const QColor& light, const QColor& dark, const QColor& edge)
{
    QPainterPath back;
    back.moveTo(2.5, 27.0);
    back.lineTo(2.5, 5.5);
    back.lineTo(12.0, 5.5);
    back.lineTo(14.5, 8.5);
    back.lineTo(26.5, 8.5);
    back.lineTo(26.5, 27.0);
    back.closeSubpath();
    p.setPen(EdgePen(edge));
    p.setBrush(dark);
    p.drawPath(back);

    p.setPen(EdgePen(QColor(176, 150, 100), 1.0));
    p.setBrush(QColor(252, 248, 234));
    // The sheet reaches down to 22.5, but the front cover drawn next starts at 14.5, so just the
    // top strip of the paper stays visible. The painting order makes the depth.
    p.drawRect(QRectF(6.5, 10.5, 17.0, 12.0));

    QPainterPath front;
    // The cover shares its two bottom corners with the back, which makes it look hinged there.
    front.moveTo(2.5, 27.0);
    front.lineTo(7.5, 14.5);
    front.lineTo(30.5, 14.5);
    front.lineTo(26.5, 27.0);
    front.closeSubpath();
    QLinearGradient fill(0, 14, 0, 27);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(EdgePen(edge));
    p.setBrush(fill);
    p.drawPath(front);
}

// ---------------------------------------------------------------------------
// Arrows and marks on the toolbar pictures

void DrawUpArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(20.0, 10.0);
    arrow.lineTo(27.5, 18.0);
    arrow.lineTo(23.0, 18.0);
    arrow.lineTo(23.0, 27.5);
    arrow.lineTo(17.0, 27.5);
    arrow.lineTo(17.0, 18.0);
    arrow.lineTo(12.5, 18.0);
    arrow.closeSubpath();
    p.setPen(EdgePen(kBlueDark));
    p.setBrush(kBlue);
    p.drawPath(arrow);
}

void DrawCircularArrow(QPainter& p)
{
    const QPointF centre(20.0, 19.5);
    const qreal radius = 6.5;
    QPainterPath arc;
    // arcTo first draws a line from the current position to the arc's start. Moving there
    // beforehand avoids a stray line from the origin.
    arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 60);
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 60, 280);
    p.setBrush(Qt::NoBrush);
    // The same arc is stroked twice, 5 wide in dark red and then 3 wide in red, which leaves a
    // dark rim 1 unit wide on each side.
    p.setPen(QPen(kRedDark, 5.0, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    p.setPen(QPen(kRed, 3.0, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);

    // Arrow head at the end of the arc (the arc runs counter-clockwise from 60
    // degrees and ends at 340 degrees, pointing up and to the right).
    const qreal end = qDegreesToRadians(340.0);
    // Y grows downwards in the picture while angles run counter-clockwise, so the sine is
    // subtracted. With 340 degrees this gives about (26.1, 21.7), and the head's corners are
    // offsets from that point.
    const QPointF tip(centre.x() + radius * qCos(end), centre.y() - radius * qSin(end));
    QPainterPath head;
    head.moveTo(tip + QPointF(-4.5, 1.0));
    head.lineTo(tip + QPointF(4.0, 2.0));
    head.lineTo(tip + QPointF(1.5, -6.0));
    head.closeSubpath();
    p.setPen(EdgePen(kRedDark, 1.0));
    p.setBrush(kRed);
    p.drawPath(head);
}

// A sheet with a blue header row and blue rules, the picture of a collection.
void DrawTable(QPainter& p)
{
    const QRectF sheet(3.5, 3.5, 20.0, 25.0);
    p.setPen(EdgePen(kBlueDark, 1.0));
    p.setBrush(QColor(246, 249, 255));
    p.drawRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 236));
    p.drawRect(QRectF(4.0, 4.0, 19.0, 4.0));
    p.setPen(QPen(kBlue, 1.0));
    // Draws rules at 8.5, 12.5, 16.5, 20.5 and 24.5. The next would be 28.5, the sheet's own
    // bottom edge, and the limit of 28 stops before it.
    for (qreal y = 8.5; y < 28.0; y += 4.0) p.drawLine(QPointF(4.0, y), QPointF(23.0, y));
    p.drawLine(QPointF(10.5, 4.0), QPointF(10.5, 28.0));
}

void DrawDownArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(24.0, 30.0);
    arrow.lineTo(31.0, 22.0);
    arrow.lineTo(27.0, 22.0);
    arrow.lineTo(27.0, 12.5);
    arrow.lineTo(21.0, 12.5);
    arrow.lineTo(21.0, 22.0);
    arrow.lineTo(17.0, 22.0);
    arrow.closeSubpath();
    p.setPen(EdgePen(kRedDark));
    p.setBrush(kRed);
    p.drawPath(arrow);
}

void DrawCurvedArrow(QPainter& p)
{
    QPainterPath shaft;
    shaft.moveTo(12.0, 29.0);
    // The curve arrives almost level at x = 25, in the direction of the arrow head, whose base is
    // at x = 24. The overlap of 1 unit hides the flat end of the shaft.
    shaft.cubicTo(13.0, 20.0, 18.0, 15.0, 25.0, 14.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGreenDark, 5.5, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shaft);
    p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shaft);

    QPainterPath head;
    head.moveTo(31.0, 14.5);
    head.lineTo(24.0, 8.5);
    head.lineTo(24.0, 20.5);
    head.closeSubpath();
    p.setPen(EdgePen(kGreenDark, 1.0));
    p.setBrush(kGreen);
    p.drawPath(head);
}

void DrawGear(QPainter& p)
{
    const QPointF centre(16.0, 16.0);
    QPainterPath gear;
    gear.addEllipse(centre, 10.0, 10.0);
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        // The tooth is laid out around the origin, pointing up. It spans 14.5 to 7.5 units from
        // the centre, so it reaches 2.5 into the disc of radius 10 and united() joins them into
        // one outline.
        tooth.addRoundedRect(QRectF(-3.0, -14.5, 6.0, 7.0), 1.0, 1.0);
        QTransform turn;
        // QTransform applies the call made last first: a tooth is turned about the origin, in
        // steps of 45 degrees, and then moved to the centre. In the other order the teeth would
        // swing around the picture's corner.
        turn.translate(centre.x(), centre.y());
        turn.rotate(360.0 * i / teeth);
        gear = gear.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, 4.0, 4.0);
    // The hole is cut out of the path rather than painted, so the black canvas shows through it
    // and becomes transparent with the rest.
    gear = gear.subtracted(hole);

    QRadialGradient fill(centre + QPointF(-3, -3), 15.0);
    fill.setColorAt(0, QColor(140, 186, 252));
    fill.setColorAt(1, QColor(24, 76, 190));
    p.setPen(EdgePen(kBlueDark, 1.2));
    p.setBrush(fill);
    p.drawPath(gear);
}

// ---------------------------------------------------------------------------
// Whole pictures

QImage NewToolbarCanvas()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    return image;
}

// Turns a toolbar picture drawn on black into a pixmap whose black is masked out.
QPixmap MaskOutBlack(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only pixels of exactly (0, 0, 0) are masked out. Edge pixels that antialiasing has mixed
    // with the black canvas differ from it and stay opaque.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 0, 0), Qt::MaskInColor));
    return pixmap;
}

QPixmap DrawToolbarPicture(int id)
{
    QImage image = NewToolbarCanvas();
    {
        // The inner block ends the painter before the finished image is read.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        switch (id) {
            case kBitmapToolOpenFolder:
                DrawClosedFolder(p, kFolderLight, kFolderDark, kFolderEdge);
                break;
            case kBitmapToolFolderUp:
                DrawClosedFolder(p, kFolderLight, kFolderDark, kFolderEdge);
                DrawUpArrow(p);
                break;
            case kBitmapToolReload:
                DrawClosedFolder(p, kFolderLight, kFolderDark, kFolderEdge);
                DrawCircularArrow(p);
                break;
            case kBitmapToolSaveTable:
                DrawTable(p);
                DrawDownArrow(p);
                break;
            case kBitmapToolOpenTable:
                DrawTable(p);
                DrawCurvedArrow(p);
                break;
            case kBitmapToolOptions:
                DrawGear(p);
                break;
            default:
                // Leaves the canvas black, which gives a fully transparent picture. DrawBitmap
                // passes just the six numbers handled above.
                break;
        }
    }
    return MaskOutBlack(image);
}

// White words centred on a flat dark teal button face, in the largest bold
// size of the application's font that fits.
QPixmap DrawCaptionPicture(int width, int height, const QString& words)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kTealMid);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(kTealLight, 1.0));
    p.setBrush(Qt::NoBrush);
    // The offset of half a unit centres the 1 wide line on whole pixels, so the border stays
    // sharp.
    p.drawRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0));

    QFont font = QGuiApplication::font();
    font.setBold(true);
    // Tries sizes downwards from the height less 5, so from 15 for a picture 20 high, until the
    // words leave 8 pixels of the width free. If not even 7 fits, the loop ends with 6, a size it
    // has not set; that is why the size is set once more below.
    int pixels = height - 5;
    for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(words) <= width - 8) break;
    }
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, words);
    return QPixmap::fromImage(image);
}

void DrawEar(QPainter& p)
{
    // Drawn in a 130 x 210 box with its top-left corner at the origin.
    QPainterPath outer;
    outer.moveTo(28.0, 80.0);
    outer.cubicTo(18.0, 18.0, 112.0, -12.0, 124.0, 66.0);
    outer.cubicTo(130.0, 112.0, 98.0, 128.0, 94.0, 152.0);
    outer.cubicTo(88.0, 190.0, 62.0, 214.0, 42.0, 198.0);
    outer.cubicTo(30.0, 188.0, 42.0, 170.0, 46.0, 158.0);
    outer.cubicTo(50.0, 140.0, 32.0, 124.0, 28.0, 80.0);
    outer.closeSubpath();

    QLinearGradient skin(0, 0, 130, 210);
    skin.setColorAt(0, QColor(226, 64, 72));
    skin.setColorAt(1, QColor(150, 22, 44));
    p.setPen(EdgePen(QColor(96, 8, 24), 4.0));
    p.setBrush(skin);
    p.drawPath(outer);

    QPainterPath helix;
    helix.moveTo(46.0, 84.0);
    helix.cubicTo(44.0, 34.0, 104.0, 24.0, 106.0, 72.0);
    helix.cubicTo(108.0, 104.0, 82.0, 110.0, 80.0, 132.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 14, 34), 7.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(helix);

    QPainterPath concha;
    concha.addEllipse(QPointF(64.0, 118.0), 13.0, 19.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 6, 22));
    p.drawPath(concha);

    QPainterPath tragus;
    tragus.moveTo(44.0, 112.0);
    tragus.cubicTo(52.0, 116.0, 52.0, 128.0, 46.0, 134.0);
    p.setPen(QPen(QColor(242, 120, 120), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tragus);
}

void DrawSoundWaves(QPainter& p)
{
    // Arcs travelling from the ear towards the eye.
    p.setBrush(Qt::NoBrush);
    // The radii are 34, 56 and 78 and the opacities 190, 145 and 100, so the waves fade as they
    // travel. drawArc counts in sixteenths of a degree: each arc runs from -40 to 40 degrees and
    // opens to the right.
    for (int i = 0; i < 3; ++i) {
        const qreal r = 34.0 + 22.0 * i;
        QColor colour(120, 206, 206);
        colour.setAlpha(190 - 45 * i);
        p.setPen(QPen(colour, 4.0, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(236.0 - r, 150.0 - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
}

void DrawEye(QPainter& p)
{
    const QPointF centre(444.0, 150.0);
    QPainterPath almond;
    almond.moveTo(328.0, 150.0);
    almond.quadTo(444.0, 52.0, 560.0, 150.0);
    almond.quadTo(444.0, 248.0, 328.0, 150.0);
    almond.closeSubpath();

    // Lashes above the upper lid.
    p.setPen(QPen(QColor(20, 48, 140), 4.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = -3; i <= 3; ++i) {
        // Spreads seven lashes over t = 0.17 to 0.83, leaving the corners of the eye free. The
        // middle one has t = 0.5 and starts at (444, 101); the i * 6.0 below fans the others
        // outwards.
        const qreal t = 0.5 + i * 0.11;
        // Point on the upper lid curve (quadratic from 328 to 560 through 444,52).
        const qreal x = (1 - t) * (1 - t) * 328.0 + 2 * (1 - t) * t * 444.0 + t * t * 560.0;
        const qreal y = (1 - t) * (1 - t) * 150.0 + 2 * (1 - t) * t * 52.0 + t * t * 150.0;
        p.drawLine(QPointF(x, y), QPointF(x + i * 6.0, y - 18.0));
    }

    // Drawn after the lashes so that the lid covers their roots.
    p.setPen(EdgePen(QColor(20, 48, 140), 5.0));
    p.setBrush(QColor(164, 188, 224));
    p.drawPath(almond);

    // Paired with restore() below. Without it the clip to the almond would stay on the painter and
    // limit whatever the caller draws next.
    p.save();
    p.setClipPath(almond);
    QRadialGradient iris(centre, 40.0);
    iris.setColorAt(0, QColor(110, 170, 250));
    iris.setColorAt(0.7, QColor(40, 96, 216));
    iris.setColorAt(1, QColor(18, 44, 150));
    p.setPen(EdgePen(QColor(16, 36, 110), 2.5));
    p.setBrush(iris);
    p.drawEllipse(centre, 40.0, 40.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 16, 52));
    p.drawEllipse(centre, 16.0, 16.0);
    p.setBrush(QColor(232, 240, 252));
    p.drawEllipse(centre + QPointF(-13.0, -13.0), 6.0, 6.0);
    p.restore();
}

QPixmap DrawBackground()
{
    QImage image(600, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The corners lie about 335 from the centre, just within the radius of 340, so the colour goes
    // on darkening right to the edges.
    QRadialGradient sea(QPointF(300.0, 150.0), 340.0);
    sea.setColorAt(0, kTealLight);
    sea.setColorAt(1, kTealDark);
    // Covers the whole image, whose pixels are undefined until then.
    p.fillRect(image.rect(), sea);

    // The ear is drawn in a box of its own, the waves and the eye in coordinates of the whole
    // picture. restore() has to undo the shift before those two, or they would move by (96, 44) as
    // well.
    p.save();
    p.translate(96.0, 44.0);
    DrawEar(p);
    p.restore();
    DrawSoundWaves(p);
    DrawEye(p);
    p.end();
    return QPixmap::fromImage(image);
}

QIcon DrawFolderIcon(int id)
{
    // This format has an alpha channel, so soft edges blend into the background and no mask is
    // needed, unlike with the toolbar pictures.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Any number but the open folder's gives the grey closed one; LoadIcon lets only these two
        // numbers through.
        if (id == kIconFolderOpen)
            DrawOpenFolder(p, kFolderLight, kFolderDark, kFolderEdge);
        else
            DrawClosedFolder(p, QColor(214, 214, 214), QColor(150, 150, 150), QColor(84, 84, 84));
    }
    return QIcon(QPixmap::fromImage(image));
}

// ---------------------------------------------------------------------------
// Cache, emptied when the application object goes away (pixmaps must not
// outlive it).

struct PictureCache {
    QHash<int, QPixmap> bitmaps;
    QHash<int, QIcon> icons;
};

// Null until the first picture is asked for and again after DropPictureCache. Nothing locks it, so
// it is for the GUI thread, where QPixmap belongs anyway.
PictureCache* g_cache = nullptr;

void DropPictureCache()
{
    delete g_cache;
    // Lets Cache() start afresh, instead of using the deleted cache, if a picture is loaded later.
    g_cache = nullptr;
}

PictureCache& Cache()
{
    if (!g_cache) {
        g_cache = new PictureCache;
        // Qt calls the routine while the application object is being destroyed. Registering it
        // together with the creation gives each cache exactly one clean-up.
        qAddPostRoutine(DropPictureCache);
    }
    return *g_cache;
}

QPixmap DrawBitmap(int id)
{
    switch (id) {
        case kBitmapBackground:
            return DrawBackground();
        case kBitmapHomePageButton:
            return DrawCaptionPicture(174, 20, QStringLiteral("go to wavoria hompage"));
        case kBitmapOkButton:
            return DrawCaptionPicture(74, 21, QStringLiteral("OK"));
        case kBitmapToolOpenFolder:
        case kBitmapToolFolderUp:
        case kBitmapToolReload:
        case kBitmapToolSaveTable:
        case kBitmapToolOpenTable:
        case kBitmapToolOptions:
            return DrawToolbarPicture(id);
        default:
            // A null pixmap tells LoadBitmap that the number is unknown.
            return QPixmap();
    }
}

}  // namespace

QPixmap LoadBitmap(int resourceId)
{
    PictureCache& cache = Cache();
    const auto found = cache.bitmaps.constFind(resourceId);
    // Returns a copy that shares its pixels with the cached one. A caller that paints on it gets
    // its own pixels first, so the cached picture stays as it was.
    if (found != cache.bitmaps.constEnd()) return *found;
    QPixmap pixmap = DrawBitmap(resourceId);
    // Null pictures are not kept, so unknown numbers cannot fill the cache.
    if (!pixmap.isNull()) cache.bitmaps.insert(resourceId, pixmap);
    return pixmap;
}

QIcon LoadIcon(int resourceId)
{
    // Tested before Cache() is called, because DrawFolderIcon has a picture for any number and a
    // wrong one would otherwise be drawn and kept.
    if (resourceId != kIconFolderOpen && resourceId != kIconFolderClosed) return QIcon();
    PictureCache& cache = Cache();
    const auto found = cache.icons.constFind(resourceId);
    if (found != cache.icons.constEnd()) return *found;
    QIcon icon = DrawFolderIcon(resourceId);
    cache.icons.insert(resourceId, icon);
    return icon;
}

}  // namespace wavoria
