/*
 * Turns a file into one set of facts: what its path and chunks state is gathered first, and the
 * decoded samples fill the gaps. CombineFacts settles the type before the tempo, because the type
 * decides whether a tempo is kept or looked for. The stop token is handed to the analysers and
 * also checked between steps, so results can be partial and AnalyseFile's return value tells
 * whether to keep them. Both hashes avoid 0, which stands for no hash.
 */
#include "analysis/SoundAnalysis.h"

#include <xxhash.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "analysis/MusicalFacts.h"
#include "core/RegularFile.h"

namespace wavoria {

namespace {

constexpr double WindowSeconds = 0.02;
constexpr double MinLoopSeconds = 1.0;

// The RMS level of each window, over all channels.
std::vector<double> Envelope(const DecodedSound& sound)
{
    const auto channels = static_cast<std::size_t>(sound.Channels);
    // 960 frames at 48 kHz; at least one, or the loop below would not advance.
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(WindowSeconds * sound.SampleRate));
    std::vector<double> levels;
    const std::size_t frames = sound.Frames();
    // Only full windows count; a remainder shorter than one is left out.
    for (std::size_t start = 0; start + window <= frames; start += window) {
        double sum = 0;
        for (std::size_t i = start * channels; i < (start + window) * channels; ++i)
            sum += static_cast<double>(sound.Samples[i]) * sound.Samples[i];
        levels.push_back(std::sqrt(sum / static_cast<double>(window * channels)));
    }
    return levels;
}

// A loop holds whole bars. Of the tempos that make seconds a whole number
// of 4/4 bars, the one nearest bpm when it lies within 3 % of it, else bpm:
// the beat tracker's tempos are steps of its hop apart, some 1.5 % at 120 BPM.
double FitToWholeBars(double bpm, double seconds)
{
    if (!(bpm > 0) || !(seconds > 0)) return bpm;
    // A 4/4 bar lasts 240 / bpm seconds. A 4 s loop tracked at 118.5 holds 1.975 bars, rounded to
    // 2, which gives 120; that is 1.5 away, within the 3.6 allowed. A 1 s sound at 100 is raised
    // to one bar, giving 240, which is too far off, so 100 stays.
    const double bars = std::max(1.0, std::round(seconds * bpm / 240.0));
    const double fitted = bars * 240.0 / seconds;
    return std::abs(fitted - bpm) <= 0.03 * bpm ? fitted : bpm;
}

}  // namespace

SoundType TypeFromSound(const DecodedSound& sound)
{
    if (!Analysable(sound)) return SoundType::Unknown;
    if (static_cast<double>(sound.Frames()) < MinLoopSeconds * sound.SampleRate) return SoundType::OneShot;
    const std::vector<double> levels = Envelope(sound);
    // max_element on an empty list returns its end, which must not be read.
    const double peak = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    if (!(peak > 0)) return SoundType::Unknown;  // silence is neither

    // An onset: a window at least twice as loud as the one before, and not
    // lost in the noise.
    int onsets = 0;
    std::size_t lastOnset = 0;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        // A tenth of the peak is 20 dB under it. The first window has none before it, so a hit
        // right at the start is not counted as an onset.
        if (levels[i] > 2 * levels[i - 1] && levels[i] > 0.1 * peak) {
            ++onsets;
            lastOnset = i;
        }
    }
    // In a 2 s sound of 100 windows the last onset must lie past window 40.
    if (onsets >= 2 && static_cast<double>(lastOnset) > 0.4 * static_cast<double>(levels.size())) return SoundType::Loop;

    // Here levels holds at least one window, since the peak is above 0, so a tail of one or more
    // fits inside it.
    const std::size_t tail = std::max<std::size_t>(1, levels.size() / 10);
    double end = 0;
    for (std::size_t i = levels.size() - tail; i < levels.size(); ++i) end += levels[i];
    end /= static_cast<double>(tail);
    return end >= peak / 3 ? SoundType::Loop : SoundType::OneShot;
}

SoundAnalysis CombineFacts(const StatedFacts& stated, const NameFacts& names, const DecodedSound& sound,
                           std::stop_token stop)
{
    SoundAnalysis a;
    a.Loudness = MeasureLoudness(sound, stop);
    if (stop.stop_requested()) return a;

    // Loop has three states: a stated false is a statement too, and makes the sound a one-shot
    // without listening to it.
    if (stated.Loop) {
        a.Type = TypeFact{*stated.Loop ? SoundType::Loop : SoundType::OneShot, FactSource::FileChunk};
    } else if (const SoundType t = TypeFromSound(sound); t != SoundType::Unknown) {
        a.Type = TypeFact{t, FactSource::Detected};
    }

    // The key: a chunk's root note, the names, then the sound.
    std::optional<MusicalKey> detected;
    bool askedSound = false;
    // Runs the key detector only when a branch below needs it, and remembers an empty answer as
    // well, so it runs at most once.
    auto detect = [&] {
        if (!askedSound) detected = DetectKey(sound, stop);
        askedSound = true;
        return detected;
    };
    if (stated.RootNote) {
        // The remainder drops the octave and counts from C, as the names' keys do: note 69 gives
        // 9, an A.
        MusicalKey key{*stated.RootNote % 12, false};
        // A mode is borrowed only from a key with the same tonic: with a root of A, "Cm" in the
        // name says nothing about the mode, and the sound is asked instead.
        if (names.Key.Source != FactSource::None && names.Key.Key.Tonic == key.Tonic) {
            key.Minor = names.Key.Key.Minor;
        } else if (auto k = detect(); k && k->Tonic == key.Tonic) {
            key.Minor = k->Minor;
        }
        // The source stays the chunk even where the mode came from the name or the sound.
        a.Key = KeyFact{key, FactSource::FileChunk};
    } else if (names.Key.Source != FactSource::None) {
        a.Key = names.Key;
    } else if (auto k = detect()) {
        a.Key = KeyFact{*k, FactSource::Detected};
    }

    if (stop.stop_requested()) return a;
    // A sound of unknown type may still carry a stated tempo, but only a loop has one detected.
    if (a.Type.Type != SoundType::OneShot) {
        if (stated.Bpm) {
            a.Tempo = TempoFact{*stated.Bpm, FactSource::FileChunk};
        } else if (names.Tempo.Source != FactSource::None) {
            a.Tempo = names.Tempo;
        } else if (a.Type.Type == SoundType::Loop) {
            if (auto bpm = DetectTempo(sound, stop)) {
                const double seconds = static_cast<double>(sound.Frames()) / sound.SampleRate;
                a.Tempo = TempoFact{FitToWholeBars(*bpm, seconds), FactSource::Detected};
            }
        }
    }
    return a;
}

bool AnalyseFile(const std::string& path, SoundAnalysis& analysis, std::stop_token stop)
{
    const NameFacts names = FactsFromPath(path);
    StatedFacts stated;
    DecodedSound sound;
    if (!DecodeSoundFile(path, sound, MaxAnalysedSamples)) {
        // Clears whatever the caller's object held before, so that only the names' facts remain.
        analysis = SoundAnalysis{};
        analysis.Key = names.Key;
        analysis.Tempo = names.Tempo;
        return false;
    }
    ReadStatedFacts(path, stated);  // a file that decodes but states nothing keeps none
    // Up to here analysis is untouched; a later stop can leave it partly filled, and the result is
    // false either way.
    if (stop.stop_requested()) return false;
    analysis = CombineFacts(stated, names, sound, stop);
    analysis.ContentHash = ContentHashOf(sound);
    analysis.Features = FeaturesOf(sound, stop);
    return !stop.stop_requested();
}

std::uint64_t ContentHashOf(const DecodedSound& sound)
{
    // The seed keeps equal samples at another rate or channel count apart: 48 kHz stereo gives
    // 48000 * 1024 + 2 = 49152002.
    const auto seed = static_cast<XXH64_hash_t>(sound.SampleRate) * 1024 + static_cast<XXH64_hash_t>(sound.Channels);
    const XXH64_hash_t hash = XXH3_64bits_withSeed(sound.Samples.data(), sound.Samples.size() * sizeof(float), seed);
    return hash == 0 ? 1 : hash;
}

// Hashes the file in 64 KiB pieces, so memory use does not grow with its size.
std::uint64_t FileBytesHash(const std::string& path)
{
    const FileDescriptor file = OpenRegularFile(path, false);
    if (!file) return 0;
    XXH3_state_t* state = XXH3_createState();
    if (!state) return 0;
    XXH3_64bits_reset(state);
    std::vector<char> block(1 << 16);
    bool whole = true;
    for (;;) {
        // A read may return fewer bytes than asked for, so only the bytes received are hashed; 0
        // marks the end of the file.
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the call before anything was read; the same read is tried
            // again.
            if (errno == EINTR) continue;
            // A digest of part of the file would pass for that of a shorter one. Leaving by break
            // rather than return lets the state be freed below.
            whole = false;
            break;
        }
        XXH3_64bits_update(state, block.data(), static_cast<std::size_t>(got));
    }
    const XXH64_hash_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (!whole) return 0;
    return hash == 0 ? 1 : hash;
}

SoundTraits TraitsOf(const SoundAnalysis& analysis)
{
    SoundTraits traits;
    traits.SetTempo(analysis.Tempo.Bpm, analysis.Tempo.Source);
    traits.SetKey(analysis.Key.Key, analysis.Key.Source);
    // Type and source are set together or not at all, so a record never names a source for an
    // unknown type.
    if (analysis.Type.Source != FactSource::None && analysis.Type.Type != SoundType::Unknown) {
        traits.Type = analysis.Type.Type;
        traits.TypeSource = analysis.Type.Source;
    }
    traits.SetLoudness(analysis.Loudness.IntegratedLufs);
    traits.SetPeak(analysis.Loudness.SamplePeakDb);
    // Set even when no fact was found.
    traits.Known = true;
    return traits;
}

}  // namespace wavoria
