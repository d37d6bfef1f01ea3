#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/Options.h"
#include "core/SoundTraits.h"

namespace wavoria {
namespace {

TEST(SoundTraits, ValuesComeBackToTheHundredthAndBeyondTheFieldsAsNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<double> Value;
        std::optional<double> Tempo;  // as Bpm gives it back
        std::optional<double> Level;  // as LoudnessLufs and PeakDb give it back
    } cases[] = {
        {128.0, 128.0, 128.0},
        {92.456, 92.46, 92.46},
        {-23.004, std::nullopt, -23.0},
        {0.0, std::nullopt, 0.0},
        {655.35, 655.35, std::nullopt},
        {700.0, std::nullopt, std::nullopt},
        {-400.0, std::nullopt, std::nullopt},
        {nan, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value ? std::to_string(*c.Value) : "none");
        SoundTraits t;
        t.SetTempo(c.Value, FactSource::Detected);
        t.SetLoudness(c.Value);
        t.SetPeak(c.Value);
        EXPECT_EQ(t.Bpm(), c.Tempo);
        EXPECT_EQ(t.TempoSource(), c.Tempo ? FactSource::Detected : FactSource::None);
        EXPECT_EQ(t.LoudnessLufs(), c.Level);
        EXPECT_EQ(t.PeakDb(), c.Level);
    }
}

TEST(SoundTraits, KeyAndTempoKeepTheirOwnSources)
{
    SoundTraits t;
    t.SetTempo(120.0, FactSource::FileName);
    t.SetKey(MusicalKey{-3, true}, FactSource::Detected);  // a tonic below 0 is its pitch class
    EXPECT_EQ(t.Key(), (MusicalKey{9, true}));
    EXPECT_EQ(t.KeySource(), FactSource::Detected);
    EXPECT_EQ(t.TempoSource(), FactSource::FileName);
    t.SetKey(MusicalKey{11, false}, FactSource::FileChunk);
    EXPECT_EQ(t.Key(), (MusicalKey{11, false}));
    t.SetTempo(120.0, FactSource::None);  // no source: no value
    EXPECT_EQ(t.Bpm(), std::nullopt);
    EXPECT_EQ(t.KeySource(), FactSource::FileChunk);
    t.SetKey(std::nullopt, FactSource::Detected);
    EXPECT_EQ(t.Key(), std::nullopt);
    EXPECT_EQ(t.KeySource(), FactSource::None);
}

TEST(SoundTraits, CompatibleKeysAreTheKeyItsRelativeAndItsNeighbouringFifths)
{
    const MusicalKey c{0, false}, am{9, true};
    const struct {
        MusicalKey Key, Other;
        bool Compatible;
    } cases[] = {
        {c, c, true},
        {c, am, true},                 // relative minor
        {am, c, true},                 // relative major
        {c, {7, false}, true},         // G, a fifth up
        {c, {5, false}, true},         // F, a fifth down
        {am, {4, true}, true},         // Em
        {am, {2, true}, true},         // Dm
        {c, {0, true}, false},         // the parallel minor
        {c, {2, false}, false},        // D, two fifths away
        {c, {4, true}, false},         // Em: the relative of a neighbour
        {{11, true}, {2, false}, true},  // Bm and D, across the octave
        {{10, false}, {3, false}, true},  // Bb and Eb
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(CompatibleKeys(c2.Key, c2.Other), c2.Compatible) << KeyText(c2.Key) << " / " << KeyText(c2.Other);
}

// A preview's factor: the level alone, or with the loudness brought to
// -18 LUFS, never past a peak of 0 dBFS; a loudness not known yet leaves
// the level alone.
TEST(PreviewGain, TheLevelAndTheMatchedLoudnessNeverPastFullScale)
{
    const struct {
        const char* Name;
        std::optional<double> Lufs, Peak;
        int LevelDb;
        bool Match;
        double Db;
    } cases[] = {
        {"as it is", -10, -1, 0, false, 0},
        {"the level alone", -10, -1, -6, false, -6},
        {"a level past the range", -10, -1, 40, false, Options::MaxPreviewLevelDb},
        {"loud, matched down", -10, -1, 0, true, -8},
        {"quiet, matched up", -30, -20, 0, true, 12},
        {"matched up to its peak at most", -30, -4, 0, true, 4},
        {"the level and the match", -30, -20, -6, true, 6},
        {"loudness not known yet", std::nullopt, -3, -6, true, -6},
    };
    for (const auto& c : cases) {
        SoundTraits traits;
        traits.SetLoudness(c.Lufs);
        traits.SetPeak(c.Peak);
        Options options;
        options.PreviewLevelDb = c.LevelDb;
        options.MatchLoudness = c.Match ? 1 : 0;
        EXPECT_NEAR(20 * std::log10(PreviewGain(traits, options)), c.Db, 0.3) << c.Name;
    }
}

}  // namespace
}  // namespace wavoria
