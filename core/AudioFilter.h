#pragma once

#include <cstdint>

#include "core/AudioInfo.h"

namespace wavoria {

// What the filter row asks of a file's format facts. Each field left at its
// "any" value asks nothing; the others must all hold. A file whose facts
// were never read holds none of them, so an active filter leaves it out
// until they are read.
struct AudioFilter {
    std::int32_t Container = 0;  // the container part of a format word (AudioFormats' Major); 0: any
    std::int32_t SampleRate = 0;  // 0: any
    std::int32_t Channels = 0;    // 0: any
    std::int32_t Bits = 0;        // BitDepth of the format; 0: any
    std::int32_t FromMs = 0;      // length at least this; 0: no lower bound
    std::int32_t ToMs = 0;        // length at most this; 0: no upper bound

    bool Empty() const { return *this == AudioFilter{}; }
    bool Matches(const AudioInfo& info) const;

    friend bool operator==(const AudioFilter&, const AudioFilter&) = default;
};

}  // namespace wavoria
