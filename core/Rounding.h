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
    if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    // Converting to an integer truncates toward zero; cheaper than trunc(),
    // which is a library call on plain x86-64, and this runs per sample.
    if (x > 0) return static_cast<std::int32_t>(static_cast<std::int64_t>(x + 0.5));
    if (x < 0) return static_cast<std::int32_t>(static_cast<std::int64_t>(x - 0.5));
    return 0;
}

}  // namespace wavoria
