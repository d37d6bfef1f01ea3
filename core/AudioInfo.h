#pragma once

#include <cstdint>

namespace wavoria {

// What the audio library reports of a file; all zero until it was read once.
struct AudioInfo {
    std::int32_t Format = 0;      // libsndfile format word (container | encoding | endianness)
    std::int32_t SampleRate = 0;  // frames per second
    std::int32_t Channels = 0;
    std::int32_t LengthMs = 0;  // the whole file, whatever part of it was read

    friend bool operator==(const AudioInfo&, const AudioInfo&) = default;
};

}  // namespace wavoria
