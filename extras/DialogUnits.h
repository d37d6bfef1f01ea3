#pragma once

#include <QRect>
#include <QSize>

#include "core/Rounding.h"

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

}  // namespace wavoria
