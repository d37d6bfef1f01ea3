#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/AudioFile.h"

namespace wavoria {

// Where a fact about a sound comes from. A stated fact (the file's own
// chunks, its name, its folders' names) wins over one the sound shows, and
// the list marks a detected value as such. The library index keeps these
// numbers: a new source is added at the end, none is ever renumbered.
enum class FactSource : std::uint8_t {
    None,        // not known
    FileChunk,   // the file's loop or instrument chunk
    FileName,    // the file's own name
    FolderName,  // the name of a folder it lies in
    Detected,    // measured from the sound
};

// A key: its tonic as a pitch class (0 = C, 1 = C# or Db, ... 11 = B) and
// its mode.
struct MusicalKey {
    int Tonic = 0;
    bool Minor = false;

    friend bool operator==(const MusicalKey&, const MusicalKey&) = default;
};

// The key as the list shows it: "C", "F#m", "Bbm", ... (sharps for C#, F#,
// G#; flats for Eb and Bb, as musicians mostly name them).
std::string KeyText(const MusicalKey& key);

// Whether the analysers take a sound at all: one channel or more, at 4 to
// 384 kHz. The libraries crash (libebur128 at 16 Hz) or throw (qm-dsp) on
// the rates a broken header gives, and would size buffers by a huge one.
constexpr int MinAnalysedRate = 4000, MaxAnalysedRate = 384000;
inline bool Analysable(const DecodedSound& sound)
{
    return sound.Channels >= 1 && sound.SampleRate >= MinAnalysedRate && sound.SampleRate <= MaxAnalysedRate;
}

struct TempoFact {
    double Bpm = 0;
    FactSource Source = FactSource::None;
};

struct KeyFact {
    MusicalKey Key;
    FactSource Source = FactSource::None;
};

}  // namespace wavoria
