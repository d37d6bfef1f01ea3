/*
 * Checks a file's format facts against the fields the filter sets and turns the file down at the
 * first one that fails.
 */
#include "core/AudioFilter.h"

#include "core/AudioFormats.h"

namespace wavoria {

bool AudioFilter::Matches(const AudioInfo& info) const
{
    if (Empty()) return true;
    // Unread facts are zero, so without this line a filter with just ToMs set would accept them.
    if (info.Format == 0 || info.SampleRate <= 0) return false;
    if (Container != 0 && ContainerOf(info.Format) != Container) return false;
    if (SampleRate != 0 && info.SampleRate != SampleRate) return false;
    if (Channels != 0 && info.Channels != Channels) return false;
    if (Bits != 0 && BitDepth(info.Format) != Bits) return false;
    if (FromMs != 0 && info.LengthMs < FromMs) return false;
    if (ToMs != 0 && info.LengthMs > ToMs) return false;
    return true;
}

}  // namespace wavoria
