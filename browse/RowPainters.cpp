/*
 * Paints the cells of one list row with the painter it is given, using that painter's font and
 * pen. Each cell painter first fills its rectangle with a background colour and then draws on top,
 * so PaintNameCell, which fills the whole row, has to come before the row's other cells, and
 * PaintFavouriteMark after it. The painter is shared between cells, so a changed pen is put back.
 */
#include "browse/RowPainters.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "browse/QtDrawSurface.h"
#include "browse/WavePictures.h"
#include "core/AudioRecords.h"
#include "extras/PathText.h"

namespace wavoria {

namespace {

// Draws text with its top-left corner at (x, y).
void DrawTextAt(QPainter& p, int x, int y, const QString& text)
{
    // QPainter places text by its baseline, so the ascent is added to the top edge.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// The record's colour 0x00BBGGRR as a QColor.
QColor RecordColor(std::int32_t color)
{
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    const auto c = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A Color of -1 stands for no tint. Otherwise a selected cell gets one quarter of the record's
// colour and three quarters of the selection's: pure red under the focused selection gives (255 +
// 21) / 4 = 69, 387 / 4 = 96 and 714 / 4 = 178.
QColor CommentFill(const CAudioDataRecord& record, bool selected, const QColor& back, bool focus)
{
    if (!selected) return record.Color == -1 ? back : RecordColor(record.Color);
    const QColor s = SelectionColor(focus);
    if (record.Color == -1) return s;
    const QColor c = RecordColor(record.Color);
    return QColor((c.red() + 3 * s.red()) / 4, (c.green() + 3 * s.green()) / 4, (c.blue() + 3 * s.blue()) / 4);
}

}  // namespace

QColor SelectionColor(bool focus)
{
    return focus ? QColor(7, 129, 238) : QColor(170, 187, 238);
}

void PaintWaveCell(CAudioDataRecord& record, WavePictures* pictures, QWidget* notify, int row, QPainter& p,
                   bool selected, QColor back, bool focus, int previewMs, const QRect& r)
{
    p.fillRect(r, selected ? SelectionColor(focus) : back);
    if (HasFinishedWavePicture(record)) {
        if (record.HasFlag(PictureAhead)) record.ClearFlag(PictureAhead);  // shown: kept from now on
        const QImage picture = WrapWaveBitmap(*record.WavePicture);
        // One pixel in from the cell's top-left; the last column and row
        // are covered by the picture shifted in, the first keep the fill.
        p.drawImage(QRect(r.x() + 1, r.y() + 1, r.width() - 1, r.height() - 1), picture);
        return;
    }
    DrawCellMessage(p, r.x() + 10, r.y(), QStringLiteral("calculating audiodata"), r, false);
    // A cell may be repainted many times; a job is asked for only in state None, not in any later
    // state.
    if (pictures && record.PictureState.load() == WavePictureState::None)
        pictures->Start(record, notify, row, r, previewMs);
}

void PaintCommentCell(const CAudioDataRecord& record, QPainter& p, bool selected, QColor back, bool focus,
                      const QRect& r)
{
    p.fillRect(r, CommentFill(record, selected, back, focus));
    if (record.Comment.empty()) return;
    const int h = p.fontMetrics().height();
    std::ptrdiff_t pos = 0;
    int y = r.y();
    while (pos >= 0) {
        const std::string line = SplitCommentLine(record.Comment, pos);
        // A blank line ends the drawing: of "a\r\n\r\nb" only a is shown.
        if (line.empty()) break;
        DrawTextAt(p, r.x() + 4, y, QString::fromUtf8(line));
        y += h;
    }
}

std::string SplitCommentLine(const std::string& text, std::ptrdiff_t& pos)
{
    if (pos < 0 || static_cast<std::size_t>(pos) >= text.size()) {
        pos = -1;
        return {};
    }
    const auto start = static_cast<std::size_t>(pos);
    const std::size_t brk = text.find("\r\n", start);
    if (brk == std::string::npos) {
        pos = -1;
        return text.substr(start);
    }
    const std::size_t next = brk + 2;
    // A break at the very end yields no extra empty line: "ab\r\n" returns ab and sets pos to -1,
    // while "ab\r\ncd" sets it to 4, where cd starts.
    pos = next >= text.size() ? -1 : static_cast<std::ptrdiff_t>(next);
    return text.substr(start, brk - start);
}

void PaintNameCell(const QString& name, QPainter& p, bool selected, QColor back, bool focus, const QRect& rowRect)
{
    p.fillRect(rowRect, selected ? SelectionColor(focus) : back);
    const int h = p.fontMetrics().height();
    DrawTextAt(p, rowRect.x() + 3, rowRect.y() + rowRect.height() / 2 - h / 2, name);
}

void PaintFavouriteMark(QPainter& p, bool selected, QColor back, bool focus, const QRect& cell)
{
    static const QString star = QStringLiteral("\u2605");
    const int width = p.fontMetrics().horizontalAdvance(star) + 6;
    // right() is the last pixel inside the cell, hence the + 1: for a cell from 0 to 99 and a
    // width of 20 the mark covers 80 to 99.
    const QRect mark(cell.right() - width + 1, cell.top(), width, cell.height());
    p.fillRect(mark, selected ? SelectionColor(focus) : back);
    const QPen previous = p.pen();
    p.setPen(QColor(224, 160, 0));
    p.drawText(mark, Qt::AlignCenter, star);
    p.setPen(previous);
}

void PaintFactCell(const QString& text, Qt::Alignment align, QPainter& p, bool selected, QColor back, bool focus,
                   const QRect& r)
{
    p.fillRect(r, selected ? SelectionColor(focus) : back);
    if (text.isEmpty()) return;
    const QRect inner = r.adjusted(4, 0, -4, 0);
    p.drawText(inner, static_cast<int>(align | Qt::AlignVCenter),
               p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
}

void DrawDropLine(QPainter& p, const QRect& rowRect)
{
    const QPen previous = p.pen();
    p.setPen(QPen(QColor(0, 187, 170), 1));
    for (int dy = 0; dy < 3; ++dy) p.drawLine(rowRect.left(), rowRect.top() + dy, rowRect.right(), rowRect.top() + dy);
    p.setPen(previous);
}

}  // namespace wavoria
