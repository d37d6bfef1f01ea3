#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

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

// Kept in the library index by these numbers, as FactSource is.
enum class SoundType : std::uint8_t { Unknown, OneShot, Loop };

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

// The keys that mix with key without a clash: key itself, its relative
// (the minor of a major a minor third down, the major of a minor a minor
// third up) and the keys a fifth up and a fifth down in the same mode.
bool CompatibleKeys(const MusicalKey& key, const MusicalKey& other);

// What the analysers made of a file, packed as every record carries it:
// twelve bytes, where the full facts (SoundAnalysis) take some eighty. Tempo and
// levels keep hundredths, which is finer than the list shows them.
struct SoundTraits {
    static constexpr std::int16_t NoLevel = INT16_MIN;

    std::uint16_t TempoCentiBpm = 0;         // 0: no tempo
    std::int16_t LoudnessCentiLu = NoLevel;  // integrated loudness, LUFS
    std::int16_t PeakCentiDb = NoLevel;      // sample peak, dBFS
    std::uint8_t KeyCode = 0;                // 0: no key; else 1 + tonic, + 12 for minor
    SoundType Type = SoundType::Unknown;
    FactSource TypeSource = FactSource::None;
    std::uint8_t Sources = 0;  // the tempo's FactSource in the low four bits, the key's above
    bool Known = false;        // analysed for the file as the record knows it

    std::optional<double> Bpm() const;
    FactSource TempoSource() const { return static_cast<FactSource>(Sources & 0x0F); }
    std::optional<MusicalKey> Key() const;
    FactSource KeySource() const { return static_cast<FactSource>(Sources >> 4); }
    std::optional<double> LoudnessLufs() const;
    std::optional<double> PeakDb() const;

    // Values beyond what the fields hold (a tempo over 655 BPM, a level
    // beyond ±327 dB) are kept as none.
    void SetTempo(std::optional<double> bpm, FactSource source);
    void SetKey(std::optional<MusicalKey> key, FactSource source);
    void SetLoudness(std::optional<double> lufs);
    void SetPeak(std::optional<double> db);

    friend bool operator==(const SoundTraits&, const SoundTraits&) = default;
};

}  // namespace wavoria
