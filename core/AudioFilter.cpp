/*
 * Decides whether a file passes the filter by testing one criterion after another and rejecting at
 * the first that fails. The record overload in the header checks the favourite mark and HasTags
 * before it calls Matches here, which therefore looks at neither. Analyser values are tested
 * before the format facts, and a missing value fails only a criterion that asks for it.
 */
#include "core/AudioFilter.h"

#include <algorithm>

#include "core/AudioFormats.h"

namespace wavoria {

namespace {

bool Within(double value, double from, double to)
{
    return (from == 0 || value >= from) && (to == 0 || value <= to);
}

}  // namespace

bool AudioFilter::HasTags(std::uint32_t set) const
{
    if (Tags.empty()) return true;
    if (!Book) return false;
    const std::vector<TagBook::TagId>& has = Book->Tags(set);
    // The binary search needs the book's tag list in ascending order.
    const auto carries = [&](std::uint32_t tag) { return std::binary_search(has.begin(), has.end(), tag); };
    return AnyTag ? std::any_of(Tags.begin(), Tags.end(), carries) : std::all_of(Tags.begin(), Tags.end(), carries);
}

bool AudioFilter::Matches(const AudioInfo& info, const SoundTraits& traits) const
{
    if (Empty()) return true;
    if (TempoFrom != 0 || TempoTo != 0) {
        const std::optional<double> bpm = traits.Bpm();
        if (!bpm) return false;
        // With bounds 120 to 130 and HalfAndDouble set, a file at 64 BPM passes because 128 lies
        // within them.
        if (!Within(*bpm, TempoFrom, TempoTo) &&
            !(HalfAndDouble && (Within(*bpm / 2, TempoFrom, TempoTo) || Within(*bpm * 2, TempoFrom, TempoTo))))
            return false;
    }
    if (Key) {
        const std::optional<MusicalKey> key = traits.Key();
        if (!key || !(*key == *Key || (CompatibleKeys && wavoria::CompatibleKeys(*Key, *key)))) return false;
    }
    // The bounds are optionals, so 0 LUFS is a real bound here, unlike a tempo of 0.
    if (LoudnessFrom || LoudnessTo) {
        const std::optional<double> lufs = traits.LoudnessLufs();
        if (!lufs || (LoudnessFrom && *lufs < *LoudnessFrom) || (LoudnessTo && *lufs > *LoudnessTo)) return false;
    }
    if (Type != SoundType::Unknown && traits.Type != Type) return false;
    const bool formatAsked = Container != 0 || SampleRate != 0 || Channels != 0 || Bits != 0 || FromMs != 0 || ToMs != 0;
    if (!formatAsked) return true;
    // Comes after the early return, so a file with unread facts can still match on tempo, key,
    // loudness or type.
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
