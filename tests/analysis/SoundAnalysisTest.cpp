// The analysers on small generated sounds whose answer is known by
// construction; their accuracy over many sounds is the benchmark's.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <thread>
#include <vector>

#include "analysis/Loudness.h"
#include "analysis/MusicalFacts.h"
#include "analysis/SoundAnalysis.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

DecodedSound Sound(int channels, int rate, double seconds)
{
    DecodedSound s;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Samples.assign(static_cast<std::size_t>(seconds * rate) * static_cast<std::size_t>(channels), 0.0f);
    return s;
}

// Adds a sine of frequency hz and peak amplitude from second from to to,
// to every channel.
void AddSine(DecodedSound& s, double hz, double amplitude, double from = 0, double to = 1e9)
{
    const std::size_t frames = s.Frames();
    const auto channels = static_cast<std::size_t>(s.Channels);
    for (std::size_t f = static_cast<std::size_t>(from * s.SampleRate); f < frames && f < to * s.SampleRate; ++f) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / s.SampleRate);
        for (std::size_t c = 0; c < channels; ++c) s.Samples[f * channels + c] += static_cast<float>(v);
    }
}

double FromDb(double db)
{
    return std::pow(10.0, db / 20.0);
}

TEST(Loudness, EbuTestSignalsMeasureAsTheStandardSays)
{
    // EBU Tech 3341, cases 1 and 2: a 1 kHz stereo sine at -23 and -33 dBFS
    // reads -23 and -33 LUFS; the sine's peak is its sample and true peak.
    for (double level : {-23.0, -33.0}) {
        SCOPED_TRACE(level);
        DecodedSound s = Sound(2, 48000, 10);
        AddSine(s, 1000, FromDb(level));
        const LoudnessFacts facts = MeasureLoudness(s);
        ASSERT_TRUE(facts.IntegratedLufs && facts.SamplePeakDb && facts.TruePeakDb);
        EXPECT_NEAR(*facts.IntegratedLufs, level, 0.1);
        EXPECT_NEAR(*facts.SamplePeakDb, level, 0.05);
        EXPECT_NEAR(*facts.TruePeakDb, level, 0.1);
    }
}

TEST(Loudness, AMonoSoundCountsAsPlayedOnBothSpeakers)
{
    DecodedSound mono = Sound(1, 44100, 5);
    AddSine(mono, 1000, FromDb(-23));
    const LoudnessFacts facts = MeasureLoudness(mono);
    ASSERT_TRUE(facts.IntegratedLufs);
    EXPECT_NEAR(*facts.IntegratedLufs, -23.0, 0.1);
}

TEST(Loudness, WhatASoundCannotGiveIsMissing)
{
    const LoudnessFacts silent = MeasureLoudness(Sound(2, 44100, 2));
    EXPECT_FALSE(silent.IntegratedLufs);
    EXPECT_FALSE(silent.SamplePeakDb);
    EXPECT_FALSE(silent.TruePeakDb);

    DecodedSound click = Sound(1, 44100, 0.2);  // shorter than one 400 ms block
    AddSine(click, 1000, 0.5);
    const LoudnessFacts shortFacts = MeasureLoudness(click);
    EXPECT_FALSE(shortFacts.IntegratedLufs);
    ASSERT_TRUE(shortFacts.SamplePeakDb);
    EXPECT_NEAR(*shortFacts.SamplePeakDb, -6.02, 0.05);

    EXPECT_FALSE(MeasureLoudness(DecodedSound{}).SamplePeakDb);
}

// A chord as a few harmonics of each note (MIDI numbers), from..to seconds.
void AddChord(DecodedSound& s, std::initializer_list<int> notes, double from, double to)
{
    for (int n : notes) {
        const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        for (int h = 1; h <= 3; ++h) AddSine(s, hz * h, 0.08 / h, from, to);
    }
}

TEST(MusicalFacts, KeyOfAChordProgression)
{
    struct Case {
        const char* Name;
        std::vector<std::vector<int>> Chords;  // one a second, in turn
        MusicalKey Expected;
    };
    const Case cases[] = {
        {"C major: C F G C", {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}}, {0, false}},
        {"A minor: Am Dm E Am", {{57, 60, 64}, {62, 65, 69}, {64, 68, 71}, {57, 60, 64}}, {9, true}},
        {"E flat major: Eb Ab Bb Eb", {{63, 67, 70}, {68, 72, 75}, {70, 74, 77}, {63, 67, 70}}, {3, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DecodedSound s = Sound(1, 44100, 12);
        for (int second = 0; second < 12; ++second) {
            const auto& chord = c.Chords[static_cast<std::size_t>(second) % c.Chords.size()];
            for (int n : chord) AddChord(s, {n}, second, second + 1);
        }
        const std::optional<MusicalKey> key = DetectKey(s);
        ASSERT_TRUE(key);
        EXPECT_EQ(KeyText(*key), KeyText(c.Expected));
    }
    EXPECT_FALSE(DetectKey(Sound(1, 44100, 0.05)));  // shorter than one frame
}

// Chords that sound and die away, each over its root an octave below: frame
// by frame the detector names the subdominant of these (G for D G A D); the
// sound as a whole is in its key.
TEST(MusicalFacts, KeyOfDecayingChordsOverTheirRoots)
{
    auto addTone = [](DecodedSound& s, int note, double from, double seconds, double amplitude) {
        const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        for (auto f = static_cast<std::size_t>(from * s.SampleRate); f < s.Frames() && f < (from + seconds) * s.SampleRate;
             ++f) {
            const double t = static_cast<double>(f) / s.SampleRate - from;
            const double env = std::min(1.0, t * 50) * std::exp(-t * 0.5);
            double v = 0;
            for (int h = 1; h <= 3; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / h;
            s.Samples[f] += static_cast<float>(amplitude * env * v);
        }
    };
    const struct {
        const char* Name;
        int Roots[4];
        MusicalKey Expected;
    } cases[] = {
        {"D major: D G A D", {50, 55, 57, 50}, {2, false}},
        {"B flat major: Bb Eb F Bb", {58, 51, 53, 58}, {10, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DecodedSound s = Sound(1, 44100, 8);
        for (int i = 0; i < 4; ++i) {
            addTone(s, c.Roots[i], 2.0 * i, 2.0, 0.15);
            for (int interval : {12, 16, 19}) addTone(s, c.Roots[i] + interval, 2.0 * i, 2.0, 0.1);
        }
        const std::optional<MusicalKey> key = DetectKey(s);
        ASSERT_TRUE(key);
        EXPECT_EQ(KeyText(*key), KeyText(c.Expected));
    }
}

// The sound analyser's workers detect keys side by side: each finds what it
// finds alone (qm-dsp's detectors share their key profiles).
TEST(MusicalFacts, KeysDetectedOnManyThreadsAtOnceAgree)
{
    std::vector<DecodedSound> sounds;
    for (const std::vector<int>& chord : {std::vector<int>{60, 64, 67}, {57, 60, 64}, {62, 66, 69}, {63, 66, 70}}) {
        DecodedSound s = Sound(1, 22050, 3);
        for (int n : chord) AddChord(s, {n}, 0, 3);
        sounds.push_back(std::move(s));
    }
    std::vector<std::optional<MusicalKey>> alone;
    for (const DecodedSound& s : sounds) alone.push_back(DetectKey(s));
    std::vector<std::vector<std::optional<MusicalKey>>> found(sounds.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < sounds.size(); ++i)
            threads.emplace_back([&, i] {
                for (int round = 0; round < 3; ++round) found[i].push_back(DetectKey(sounds[i]));
            });
    }
    for (std::size_t i = 0; i < sounds.size(); ++i)
        for (const auto& key : found[i]) EXPECT_EQ(key, alone[i]) << "sound " << i;
}

// A broken header's rate: qm-dsp throws on 8 Hz, libebur128 crashes on 16.
TEST(MusicalFacts, ARateTheAnalysersCannotTakeGivesNoValue)
{
    for (int rate : {8, 16, 1000, 2'000'000}) {
        SCOPED_TRACE(rate);
        DecodedSound s = Sound(1, rate, 0.01);
        s.Samples.assign(static_cast<std::size_t>(rate) * 5, 0.25f);
        EXPECT_FALSE(DetectKey(s));
        EXPECT_FALSE(DetectTempo(s));
        EXPECT_FALSE(MeasureLoudness(s).SamplePeakDb);
        EXPECT_EQ(TypeFromSound(s), SoundType::Unknown);
    }
}

// A click of a decaying noise burst on every beat.
DecodedSound Clicks(double bpm, double seconds)
{
    DecodedSound s = Sound(1, 44100, seconds);
    const double period = 60.0 / bpm;
    std::uint32_t seed = 7;
    for (double t = 0; t < seconds; t += period) {
        const auto start = static_cast<std::size_t>(t * s.SampleRate);
        for (std::size_t k = 0; k < 2000 && start + k < s.Samples.size(); ++k) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
            s.Samples[start + k] = static_cast<float>(0.8 * noise * std::exp(-static_cast<double>(k) / 300.0));
        }
    }
    return s;
}

TEST(MusicalFacts, TempoOfAClickTrack)
{
    for (double bpm : {90.0, 120.0, 140.0}) {
        SCOPED_TRACE(bpm);
        const std::optional<double> found = DetectTempo(Clicks(bpm, 12));
        ASSERT_TRUE(found);
        EXPECT_NEAR(*found, bpm, bpm * 0.02);
    }
    EXPECT_FALSE(DetectTempo(Clicks(120, 1.5)));  // too short to hold a beat
}

// A hit: a noise burst that dies away over decay seconds.
DecodedSound Hit(double seconds, double decay)
{
    DecodedSound s = Sound(1, 44100, seconds);
    std::uint32_t seed = 3;
    for (std::size_t k = 0; k < s.Samples.size(); ++k) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
        s.Samples[k] = static_cast<float>(0.8 * noise * std::exp(-static_cast<double>(k) / (decay * s.SampleRate)));
    }
    return s;
}

TEST(SoundAnalysis, LoopOrOneShotFromTheSound)
{
    DecodedSound pad = Sound(2, 44100, 4);
    AddSine(pad, 220, 0.3);
    struct Case {
        const char* Name;
        DecodedSound Sound;
        SoundType Expected;
    };
    const Case cases[] = {
        {"a short hit", Hit(0.4, 0.05), SoundType::OneShot},
        {"a kick with a long tail", Hit(3, 0.3), SoundType::OneShot},
        {"a click loop", Clicks(120, 4), SoundType::Loop},
        {"a held pad", pad, SoundType::Loop},
        {"clicks under a second", Clicks(240, 0.9), SoundType::OneShot},
        {"silence", Sound(1, 44100, 3), SoundType::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TypeFromSound(c.Sound), c.Expected);
    }
}

// Chunks first, then names, then the sound; each fact says where it came from.
TEST(SoundAnalysis, StatedFactsComeBeforeWhatTheSoundShows)
{
    const DecodedSound loop = Clicks(120, 6);
    NameFacts named;
    named.Tempo = TempoFact{100, FactSource::FileName};
    named.Key = KeyFact{MusicalKey{9, true}, FactSource::FolderName};

    SoundAnalysis a = CombineFacts(StatedFacts{126.0, 57, true}, named, loop);
    EXPECT_EQ(a.Tempo.Bpm, 126.0);
    EXPECT_EQ(a.Tempo.Source, FactSource::FileChunk);
    EXPECT_EQ(a.Key.Key, (MusicalKey{9, true}));  // the chunk's tonic, the name's mode
    EXPECT_EQ(a.Key.Source, FactSource::FileChunk);
    EXPECT_EQ(a.Type.Type, SoundType::Loop);
    EXPECT_EQ(a.Type.Source, FactSource::FileChunk);

    a = CombineFacts(StatedFacts{}, named, loop);
    EXPECT_EQ(a.Tempo.Bpm, 100.0);
    EXPECT_EQ(a.Tempo.Source, FactSource::FileName);
    EXPECT_EQ(a.Key.Source, FactSource::FolderName);
    EXPECT_EQ(a.Type.Source, FactSource::Detected);

    // Detected, the tempo makes the 6 s loop whole bars: three at 120 BPM,
    // where the beat tracker's own steps give 121.x.
    a = CombineFacts(StatedFacts{}, NameFacts{}, loop);
    EXPECT_EQ(a.Tempo.Source, FactSource::Detected);
    EXPECT_NEAR(a.Tempo.Bpm, 120.0, 1e-9);
    ASSERT_TRUE(a.Loudness.SamplePeakDb);

    // A one-shot has no tempo, whatever its name says.
    a = CombineFacts(StatedFacts{}, named, Hit(1.5, 0.1));
    EXPECT_EQ(a.Type.Type, SoundType::OneShot);
    EXPECT_EQ(a.Tempo.Source, FactSource::None);
    a = CombineFacts(StatedFacts{128.0, std::nullopt, false}, NameFacts{}, loop);
    EXPECT_EQ(a.Type.Type, SoundType::OneShot);
    EXPECT_EQ(a.Tempo.Source, FactSource::None);
}

TEST(SoundAnalysis, AFileThatCannotBeDecodedKeepsWhatItsNamesState)
{
    test::TempDir dir;
    const std::string path = dir.Sub("Loops 90bpm/broken Am.wav");
    test::WriteNonAudioFile(path);
    SoundAnalysis a;
    a.Loudness.SamplePeakDb = -1.0;  // nothing of an earlier file may stay
    EXPECT_FALSE(AnalyseFile(path, a));
    EXPECT_EQ(a.Tempo.Bpm, 90.0);
    EXPECT_EQ(a.Key.Key, (MusicalKey{9, true}));
    EXPECT_FALSE(a.Loudness.SamplePeakDb);
    EXPECT_EQ(a.Type.Type, SoundType::Unknown);
}

// A quit stops the analyser's workers in the middle of a sound: each
// analyser gives up at the stop, and nothing half done counts as analysed.
TEST(SoundAnalysis, AStopEndsTheAnalysisWithNothingToKeep)
{
    test::TempDir dir;
    const std::string path = dir.Sub("loop.wav");
    test::WriteAudioFile(path, test::AudioRecipe{test::Wav16, 22050, 1, 22050 * 4, test::Signal::Pulses});
    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundFile(path, sound));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(DetectKey(sound, stopped.get_token()));
    EXPECT_FALSE(DetectTempo(sound, stopped.get_token()));
    EXPECT_FALSE(MeasureLoudness(sound, stopped.get_token()).SamplePeakDb);
    SoundAnalysis a;
    EXPECT_FALSE(AnalyseFile(path, a, stopped.get_token()));
    EXPECT_TRUE(AnalyseFile(path, a)) << "the same file, not stopped";
}

// A file keeps its hash when it is renamed, moved or converted without loss
// to another container; other samples, rates or channels give another.
TEST(SoundAnalysis, TheContentHashFollowsTheSamplesNotTheFile)
{
    test::TempDir dir;
    const test::AudioRecipe tone{test::Wav16, 44100, 2, 22050};
    test::AudioRecipe flac = tone, louder = tone, faster = tone;
    flac.Format = test::Flac16;
    louder.Amplitude = 0.6;
    faster.SampleRate = 48000;
    const struct {
        const char* Name;
        test::AudioRecipe Recipe;
        bool Same;
    } cases[] = {
        {"elsewhere/renamed.wav", tone, true},
        {"converted.flac", flac, true},
        {"louder.wav", louder, false},
        {"faster.wav", faster, false},
    };
    test::WriteAudioFile(dir.Sub("tone.wav"), tone);
    SoundAnalysis original;
    ASSERT_TRUE(AnalyseFile(dir.Sub("tone.wav"), original));
    EXPECT_NE(original.ContentHash, 0u);
    for (const auto& c : cases) {
        dir.MakeDir("elsewhere");
        test::WriteAudioFile(dir.Sub(c.Name), c.Recipe);
        SoundAnalysis other;
        ASSERT_TRUE(AnalyseFile(dir.Sub(c.Name), other)) << c.Name;
        EXPECT_EQ(other.ContentHash == original.ContentHash, c.Same) << c.Name;
    }
    SoundAnalysis broken;
    EXPECT_FALSE(AnalyseFile(dir.WriteFile("broken.wav", "not audio"), broken));
    EXPECT_EQ(broken.ContentHash, 0u) << "nothing decoded, no hash";
}

}  // namespace
}  // namespace wavoria
