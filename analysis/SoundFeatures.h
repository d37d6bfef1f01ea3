#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "core/AudioFile.h"

namespace wavoria {

// What "sounds like" compares: a sound's timbre, spectral shape, envelope,
// loudness and pitch, each measure scaled and weighed into one byte, so
// that the distance between two sounds is a plain sum over their bytes
// (FeatureDistance), which a flat scan of a whole library makes in a few
// milliseconds. The bytes are kept in the index with the analysis.
struct SoundFeatures {
    static constexpr std::size_t Size = 32;
    std::array<std::uint8_t, Size> Values{};
    bool Known = false;  // false: nothing to compare (no sound, or silence)

    friend bool operator==(const SoundFeatures&, const SoundFeatures&) = default;
};

// The features of a decoded sound; not Known for silence or an empty sound
// (nothing louder than 90 dB under full scale once any DC is taken away),
// nor for a rate the analysers do not take (Analysable). Samples that are not numbers count as silence. A
// channel count changes nothing: a channel copied into both of a pair
// measures as the channel alone. A stop requested ends it early, with
// nothing Known.
SoundFeatures FeaturesOf(const DecodedSound& sound, std::stop_token stop = {});

// How unlike two sounds' features are: 0 for the same, larger for less
// alike. a and b hold SoundFeatures::Size bytes each. The sum of the
// squared differences of the bytes: each measure's weight is in the range of
// its byte (SoundFeatures.cpp says which measure weighs what, and why).
inline std::uint32_t FeatureDistance(const std::uint8_t* a, const std::uint8_t* b)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < SoundFeatures::Size; ++i) {
        const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        sum += static_cast<std::uint32_t>(d * d);
    }
    return sum;
}

}  // namespace wavoria
