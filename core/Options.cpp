/*
 * Computes a preview's linear gain, summing level and loudness step in decibels before one final
 * conversion.
 */
#include "core/Options.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wavoria {

double PreviewGain(const SoundTraits& traits, const Options& options)
{
    const int level = std::clamp(options.PreviewLevelDb, Options::MinPreviewLevelDb, Options::MaxPreviewLevelDb);
    double db = level;
    if (options.MatchLoudness) {
        if (const std::optional<double> lufs = traits.LoudnessLufs()) {
            db += MatchedLoudnessLufs - *lufs;
            // Caps the sum, level included: level 6, loudness -18 and peak -2 give 2, not 6.
            if (const std::optional<double> peak = traits.PeakDb()) db = std::min(db, -*peak);
        }
    }
    return std::pow(10.0, db / 20.0);
}

}  // namespace wavoria
