#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace wavoria {

// Rounds half away from zero, as every pixel and count in Wavoria is rounded.
// Saturates instead of overflowing: a float file may hold huge values or NaN,
// and converting those to int directly is undefined behaviour.
inline std::int32_t RoundHalfAway(double x)
{
    if (std::isnan(x)) return 0;
    const double r = x > 0 ? std::trunc(x + 0.5) : (x < 0 ? std::trunc(x - 0.5) : 0.0);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace wavoria
