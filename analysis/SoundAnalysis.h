#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "analysis/Loudness.h"
#include "analysis/NameFacts.h"
#include "analysis/SoundFacts.h"
#include "analysis/SoundFeatures.h"
#include "core/AudioFile.h"

namespace wavoria {

struct TypeFact {
    SoundType Type = SoundType::Unknown;
    FactSource Source = FactSource::None;
};

// Loop or one-shot, from the sound alone (Unknown for silence and for a
// sound the analysers do not take): a sound under a second is a
// one-shot; a longer one is a loop when it holds several onsets, the last
// of them past the first 40 % of it, or when it still sounds at its end
// (at least a third of its loudest level over its last tenth: the end runs
// back into the start); anything else dies away after its attack, a one-shot.
SoundType TypeFromSound(const DecodedSound& sound);

// Everything known of a sound, each fact with its source.
struct SoundAnalysis {
    TempoFact Tempo;
    KeyFact Key;
    TypeFact Type;
    LoudnessFacts Loudness;
    // What identifies the sound whatever its file's name, folder or
    // container: a hash of its samples (0 for none: not decoded).
    std::uint64_t ContentHash = 0;
    // What "sounds like" compares (FeaturesOf).
    SoundFeatures Features;
};

// The hash of a decoded sound (XXH3 of its samples as floats, seeded with
// its rate and channels): the same for a file renamed, moved, or converted
// without loss to another container; never 0.
std::uint64_t ContentHashOf(const DecodedSound& sound);

// The XXH3 hash of a file's bytes: files of the same sound that are byte for
// byte the same have the same. 0 when it is no regular file or cannot be
// read through.
std::uint64_t FileBytesHash(const std::string& path);

// The facts of a sound from what is stated of it (its chunks, then its
// names) and from the sound itself, in that order: the sound is asked only
// for what nothing states. A chunk's root note is the key's tonic; its mode
// is the one the name or the sound gives for the same tonic, else major. A
// tempo is detected for loops only, and a one-shot has no tempo, stated or
// not. A detected tempo is the nearest that makes the loop whole 4/4 bars,
// where one lies within 3 %. Loudness always comes from the sound.
// A stop requested ends it between two analysers, with what it has.
SoundAnalysis CombineFacts(const StatedFacts& stated, const NameFacts& names, const DecodedSound& sound,
                           std::stop_token stop = {});

// What a file's analysis decodes of it, at most: two minutes of stereo at
// 48 kHz (46 MB as floats), fewer frames of more channels. A longer file's
// facts, loudness too, are those of its beginning.
constexpr std::size_t MaxAnalysedSamples = std::size_t{48000} * 2 * 120;

// CombineFacts for the file at path: its chunks, the names along its path and
// the first MaxAnalysedSamples of its sound. False when the file cannot be
// decoded; analysis then holds what the names state. Also false, with
// nothing to keep, when a stop was requested before it ended.
bool AnalyseFile(const std::string& path, SoundAnalysis& analysis, std::stop_token stop = {});

// The analysis as a record carries it (Known set); the true peak stays in
// the index.
SoundTraits TraitsOf(const SoundAnalysis& analysis);

}  // namespace wavoria
