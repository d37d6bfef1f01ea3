/*
 * Packs a sound's tempo, key and levels into small integers and unpacks them again. The setters
 * turn a missing or unrepresentable value into the field's reserved code, 0 or NoLevel, and the
 * getters turn that code back into nullopt. Tempo and key share the byte Sources, so each of their
 * setters rewrites only its own four bits.
 */
#include "core/SoundTraits.h"

#include <cmath>

namespace wavoria {

namespace {

int PitchClass(int tonic)
{
    // A remainder takes the sign of its dividend: -3 % 12 is -3, and adding 12 before the second
    // remainder gives 9.
    return ((tonic % 12) + 12) % 12;
}

std::optional<double> Level(std::int16_t centi)
{
    if (centi == SoundTraits::NoLevel) return std::nullopt;
    return centi / 100.0;
}

std::int16_t CentiLevel(std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) return SoundTraits::NoLevel;
    const double centi = std::round(*value * 100.0);
    // -327.68 would become -32768, which is NoLevel itself, so the lowest level kept is -327.67.
    if (centi <= SoundTraits::NoLevel || centi > INT16_MAX) return SoundTraits::NoLevel;
    return static_cast<std::int16_t>(centi);
}

}  // namespace

std::string KeyText(const MusicalKey& key)
{
    static const char* const names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    std::string text = names[PitchClass(key.Tonic)];
    if (key.Minor) text += 'm';
    return text;
}

bool CompatibleKeys(const MusicalKey& key, const MusicalKey& other)
{
    const int tonic = PitchClass(key.Tonic), to = PitchClass(other.Tonic);
    // A fifth down is the same pitch class as five semitones up: from C, 7 gives G and 5 gives F.
    if (key.Minor == other.Minor) return to == tonic || to == PitchClass(tonic + 7) || to == PitchClass(tonic + 5);
    // A minor (9) leads to 12, which wraps to C major (0); C major leads to -3, which wraps to A
    // minor (9).
    return to == PitchClass(key.Minor ? tonic + 3 : tonic - 3);
}

std::optional<double> SoundTraits::Bpm() const
{
    if (TempoCentiBpm == 0) return std::nullopt;
    return TempoCentiBpm / 100.0;
}

std::optional<MusicalKey> SoundTraits::Key() const
{
    if (KeyCode == 0 || KeyCode > 24) return std::nullopt;
    // Code 22 is A minor: 21 % 12 is 9, and 22 is above 12.
    return MusicalKey{(KeyCode - 1) % 12, KeyCode > 12};
}

std::optional<double> SoundTraits::LoudnessLufs() const
{
    return Level(LoudnessCentiLu);
}

std::optional<double> SoundTraits::PeakDb() const
{
    return Level(PeakCentiDb);
}

void SoundTraits::SetTempo(std::optional<double> bpm, FactSource source)
{
    const double centi = bpm && std::isfinite(*bpm) ? std::round(*bpm * 100.0) : 0.0;
    const bool kept = source != FactSource::None && centi >= 1 && centi <= UINT16_MAX;
    TempoCentiBpm = kept ? static_cast<std::uint16_t>(centi) : 0;
    // A tempo that is dropped takes its source with it, so TempoSource gives None whenever Bpm
    // gives nothing.
    Sources = static_cast<std::uint8_t>((Sources & 0xF0) | (kept ? static_cast<int>(source) : 0));
}

void SoundTraits::SetKey(std::optional<MusicalKey> key, FactSource source)
{
    const bool kept = key && source != FactSource::None;
    KeyCode = kept ? static_cast<std::uint8_t>(1 + PitchClass(key->Tonic) + (key->Minor ? 12 : 0)) : 0;
    Sources = static_cast<std::uint8_t>((Sources & 0x0F) | ((kept ? static_cast<int>(source) : 0) << 4));
}

void SoundTraits::SetLoudness(std::optional<double> lufs)
{
    LoudnessCentiLu = CentiLevel(lufs);
}

void SoundTraits::SetPeak(std::optional<double> db)
{
    PeakCentiDb = CentiLevel(db);
}

}  // namespace wavoria
