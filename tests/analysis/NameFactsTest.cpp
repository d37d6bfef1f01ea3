#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analysis/NameFacts.h"

namespace wavoria {
namespace {

TEST(NameFacts, TempoAsLibrariesWriteIt)
{
    struct Case {
        const char* Name;
        std::optional<double> Bpm;
    };
    const Case cases[] = {
        {"Funk 128bpm", 128},
        {"Funk_128BPM_Am", 128},
        {"pad 92.5bpm", 92.5},
        {"128 BPM groove", 128},
        {"BPM 90 shaker", 90},
        {"drums_loop_128", 128},
        {"Loop 174 Amen", 174},
        {"Break-140", 140},
        // A number without "bpm" or a loop word is a take, a note, a year.
        {"Kick 128", std::nullopt},
        {"Snare_02", std::nullopt},
        {"Vocal 2019", std::nullopt},
        // Out of range, and a decimal next to a loop word.
        {"hat 900bpm", std::nullopt},
        {"Loop 12", std::nullopt},
        {"Loop 1.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TempoFromName(c.Name), c.Bpm);
    }
}

TEST(NameFacts, KeyAsLibrariesWriteIt)
{
    struct Case {
        const char* Name;
        std::optional<MusicalKey> Key;
    };
    const Case cases[] = {
        {"Pad Am", MusicalKey{9, true}},
        {"Bass_F#m_120", MusicalKey{6, true}},
        {"Keys A min", MusicalKey{9, true}},
        {"Lead Ebminor", MusicalKey{3, true}},
        {"Chord Cmaj", MusicalKey{0, false}},
        {"Strings D major", MusicalKey{2, false}},
        {"Pluck Bb", MusicalKey{10, false}},
        {"Arp C#", MusicalKey{1, false}},
        {"Bell-Gbm", MusicalKey{6, true}},
        // A bare letter, a lower-case note, a chord beyond the key.
        {"Kick A", std::nullopt},
        {"Take B 2", std::nullopt},
        {"pad am", std::nullopt},
        {"Stab Em7", std::nullopt},
        {"Keys A m", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<MusicalKey> key = KeyFromName(c.Name);
        ASSERT_EQ(key.has_value(), c.Key.has_value());
        if (key) {
            EXPECT_EQ(*key, *c.Key);
        }
    }
}

TEST(NameFacts, KeyTextNamesTheKeyAsTheListShowsIt)
{
    EXPECT_EQ(KeyText({9, true}), "Am");
    EXPECT_EQ(KeyText({6, true}), "F#m");
    EXPECT_EQ(KeyText({10, false}), "Bb");
    EXPECT_EQ(KeyText({0, false}), "C");
    EXPECT_EQ(KeyText({3, true}), "Ebm");
}

// The file's own name first, then its folders from the innermost out; each
// fact keeps where it was found, and the file's ending is no part of it.
TEST(NameFacts, ThePathIsReadFromTheFileOutwards)
{
    NameFacts facts = FactsFromPath("/lib/Loops 128 BPM/Am/conga loop 96.wav");
    EXPECT_EQ(facts.Tempo.Bpm, 96);
    EXPECT_EQ(facts.Tempo.Source, FactSource::FileName);
    EXPECT_EQ(facts.Key.Key, (MusicalKey{9, true}));
    EXPECT_EQ(facts.Key.Source, FactSource::FolderName);

    facts = FactsFromPath("/lib/House 124bpm/Kicks/kick 03.wav");
    EXPECT_EQ(facts.Tempo.Bpm, 124);
    EXPECT_EQ(facts.Tempo.Source, FactSource::FolderName);
    EXPECT_EQ(facts.Key.Source, FactSource::None);

    facts = FactsFromPath("Bass Cmaj.Bb.wav");  // only the last dot starts the ending
    EXPECT_EQ(facts.Key.Key, (MusicalKey{0, false}));

    facts = FactsFromPath("/");
    EXPECT_EQ(facts.Tempo.Source, FactSource::None);
    EXPECT_EQ(facts.Key.Source, FactSource::None);
}

}  // namespace
}  // namespace wavoria
