#pragma once

#include <cstdint>
#include <vector>

#include "core/AudioInfo.h"
#include "core/AudioRecords.h"
#include "core/SoundTraits.h"
#include "core/TagBook.h"

namespace wavoria {

// What the filter rows ask of a file's format facts and of what the
// analysers found of it. Each field left at its "any" value asks nothing;
// the others must all hold. A file whose facts were never read holds none
// of the format's fields, and a file without a value (not analysed yet, or
// nothing found) none of that value's, so an active filter leaves it out
// until they are known.
struct AudioFilter {
    std::int32_t Container = 0;  // the container part of a format word (AudioFormats' Major); 0: any
    std::int32_t SampleRate = 0;  // 0: any
    std::int32_t Channels = 0;    // 0: any
    std::int32_t Bits = 0;        // BitDepth of the format; 0: any
    std::int32_t FromMs = 0;      // length at least this; 0: no lower bound
    std::int32_t ToMs = 0;        // length at most this; 0: no upper bound
    double TempoFrom = 0;         // BPM at least this; 0: no lower bound
    double TempoTo = 0;           // BPM at most this; 0: no upper bound
    bool HalfAndDouble = false;   // a tempo half or twice one within the bounds matches too
    std::optional<MusicalKey> Key = std::nullopt;
    bool CompatibleKeys = false;  // the keys that mix with Key match too (CompatibleKeys)
    std::optional<double> LoudnessFrom = std::nullopt;  // integrated loudness at least this, LUFS
    std::optional<double> LoudnessTo = std::nullopt;
    SoundType Type = SoundType::Unknown;  // Unknown: any
    bool FavouritesOnly = false;
    // Tags asked, numbers of Book's (set with them): all of them, or any
    // with AnyTag. NoSuchTag stands for a name the book does not know.
    static constexpr std::uint32_t NoSuchTag = UINT32_MAX;
    std::vector<std::uint32_t> Tags = {};
    bool AnyTag = false;
    const TagBook* Book = nullptr;

    bool Empty() const { return *this == AudioFilter{}; }
    // What is asked of the file's facts (all but FavouritesOnly).
    bool Matches(const AudioInfo& info, const SoundTraits& traits) const;
    // Everything asked, of the record.
    bool Matches(const CAudioDataRecord& record) const
    {
        return (!FavouritesOnly || record.HasFlag(Favourite)) && HasTags(record.TagSet) &&
               Matches(record.Info, record.Traits);
    }
    // What is asked of a file's tags (set, a set of Book's).
    bool HasTags(std::uint32_t set) const;

    friend bool operator==(const AudioFilter&, const AudioFilter&) = default;
};

}  // namespace wavoria
