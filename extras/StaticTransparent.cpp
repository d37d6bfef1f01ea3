#include "extras/StaticTransparent.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <vector>

#include "core/Rounding.h"

namespace wavoria {

QStringList SplitLabelLines(const QString& text, const QFontMetrics& fm, int width)
{
    // Offsets where characters start, so a line never ends inside a surrogate pair.
    std::vector<qsizetype> starts;
    starts.reserve(static_cast<std::size_t>(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) continue;
        starts.push_back(i);
    }
    starts.push_back(text.size());
    const std::size_t chars = starts.size() - 1;

    QStringList lines;
    std::size_t first = 0;
    while (first < chars) {
        const qsizetype from = starts[first];
        auto prefixWidth = [&](std::size_t k) {
            return fm.horizontalAdvance(text.mid(from, starts[first + k] - from));
        };
        // The widths of a line's starts grow with their length, so the longest
        // one that fits is found by halving the range. One character always goes.
        std::size_t lo = 1;
        std::size_t hi = chars - first;
        if (width >= 1 && prefixWidth(hi) < width) {
            lo = hi;
        } else {
            while (width >= 1 && hi - lo > 1) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (prefixWidth(mid) < width)
                    lo = mid;
                else
                    hi = mid;
            }
        }
        lines.append(text.mid(from, starts[first + lo] - from));
        first += lo;
    }
    return lines;
}

CStaticTransparent::CStaticTransparent(QWidget* parent) : QWidget(parent), font_(QApplication::font())
{
    // No background of its own: whatever the parent paints stays visible.
    setAutoFillBackground(false);
}

void CStaticTransparent::SetText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
}

int CStaticTransparent::CreateLabelFont(const QString& face, int height, bool bold, bool italic, bool underline)
{
    QFont font(face);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A positive height names the whole cell (character plus leading); scale
        // the character height so that the cell comes out at that size.
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(qMax(1, RoundHalfAway(double(height) * height / cell)));
    } else {
        font.setPointSizeF(QApplication::font().pointSizeF());
    }
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(false);
    font_ = font;
    return 1;
}

QSize CStaticTransparent::sizeHint() const
{
    const QFontMetrics fm(font_);
    if (!wordWrap_) return {fm.horizontalAdvance(text_), fm.height()};
    return {width(), int(SplitLabelLines(text_, fm, width()).size()) * fm.height()};
}

void CStaticTransparent::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setFont(font_);
    p.setPen(textColor_);
    const QFontMetrics fm = p.fontMetrics();
    if (!wordWrap_) {
        p.drawText(0, fm.ascent(), text_);
        return;
    }
    const int lineHeight = fm.height();
    int y = 0;
    for (const QString& line : SplitLabelLines(text_, fm, width())) {
        if (y >= height()) break;  // the rest would be cut off anyway
        p.drawText(0, y + fm.ascent(), line);
        y += lineHeight;
    }
}

}  // namespace wavoria
