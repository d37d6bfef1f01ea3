#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QWidget>
#include <initializer_list>

#include "core/Rounding.h"
#include "extras/StaticTransparent.h"

namespace wavoria {

// Wavoria's windows keep the proportions they were laid out in: layout units
// become pixels at 1.5 horizontally and 1.625 vertically, rounded half away
// from zero.
inline int DialogUnitsToPixelsX(int x)
{
    return RoundHalfAway(x * 1.5);
}
inline int DialogUnitsToPixelsY(int y)
{
    return RoundHalfAway(y * 1.625);
}

inline QSize DialogUnitsToPixels(int width, int height)
{
    return {DialogUnitsToPixelsX(width), DialogUnitsToPixelsY(height)};
}

inline QRect DialogUnitsToPixels(int x, int y, int width, int height)
{
    return {DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(width),
            DialogUnitsToPixelsY(height)};
}

// The width a control needs to show its text whole in its own font and
// style. A push button counts only its text and the style's margins (not the
// style's smallest button), a group box its title, a check box or a label its
// size hint. 0 for other controls: their contents are the user's, not a
// defined text.
inline int TextWidthNeeded(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty()) return 0;
        const QStyle* style = button->style();
        int width = QFontMetrics(button->font()).horizontalAdvance(button->text()) +
                    style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                    2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (button->autoDefault() || button->isDefault())
            width += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
        return width;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
    if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLabel*>(control) ||
        qobject_cast<const CStaticTransparent*>(control))
        return control->sizeHint().width();
    return 0;
}

// Widens control to the width its text needs where the laid-out width is too
// small; it never narrows it nor moves its left edge. Returns the pixels added.
inline int GrowToText(QWidget* control)
{
    const int extra = TextWidthNeeded(control) - control->width();
    if (extra <= 0) return 0;
    control->resize(control->width() + extra, control->height());
    return extra;
}

// Moves the controls of a row, given left to right, so that each starts at
// least gap pixels after the one before it ends; a row already apart stays.
inline void KeepRowApart(std::initializer_list<QWidget*> row, int gap)
{
    const QWidget* before = nullptr;
    for (QWidget* c : row) {
        if (before) {
            const int earliest = before->x() + before->width() + gap;
            if (c->x() < earliest) c->move(earliest, c->y());
        }
        before = c;
    }
}

// The rectangle the window's child controls cover.
inline QRect ChildrenExtent(const QWidget* window)
{
    QRect extent;
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) extent = extent.united(child->geometry());
    return extent;
}

// Grows window's fixed size by as much as its children now reach further
// right and down than formerExtent (their ChildrenExtent before they grew),
// so the margins stay as laid out; never shrinks it.
inline void GrowToChildren(QWidget* window, const QRect& formerExtent)
{
    const QRect extent = ChildrenExtent(window);
    window->setFixedSize(window->width() + qMax(0, extent.right() - formerExtent.right()),
                         window->height() + qMax(0, extent.bottom() - formerExtent.bottom()));
}

// Grows each of controls to its text, then the window around them.
inline void FitTexts(QWidget* window, std::initializer_list<QWidget*> controls)
{
    const QRect former = ChildrenExtent(window);
    for (QWidget* c : controls) GrowToText(c);
    GrowToChildren(window, former);
}

}  // namespace wavoria
