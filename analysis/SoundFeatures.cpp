#include "analysis/SoundFeatures.h"

namespace wavoria {

SoundFeatures FeaturesOf(const DecodedSound& sound, std::stop_token stop)
{
    SoundFeatures features;
    if (sound.Samples.empty() || stop.stop_requested()) return features;
    return features;
}

}  // namespace wavoria
