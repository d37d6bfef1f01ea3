/*
 * Checks which sounds a filter lets through, by its format fields, its fields about the analysed
 * sound and the favourite mark, and what bit depth a format code gives. Two tests run tables of
 * filter, facts and expected answer through Matches, which takes format facts and sound traits
 * side by side; one side stays empty where the filter asks nothing of it. The favourites test
 * passes whole records instead, because the mark belongs to the record and not to those facts.
 */
#include <gtest/gtest.h>

#include "core/AudioFilter.h"
#include "core/AudioFormats.h"

namespace wavoria {
namespace {

// The low 16 bits hold the encoding and the bits above them the container, as in libsndfile's
// format codes. Wav24 and Aiff24 share encoding 3, so only the container part tells them apart,
// and a Container of 0x10000 takes 0x10003.
constexpr std::int32_t Wav16 = 0x10002, Wav24 = 0x10003, WavFloat = 0x10006, Aiff24 = 0x20003, Flac16 = 0x170002,
                       OggVorbis = 0x200060, WavImaAdpcm = 0x10012;

TEST(AudioFilter, EachFieldAsksItsFactAndAllMustHold)
{
    const AudioInfo stereo48 = {Wav24, 48000, 2, 1500};
    // Facts never read must not pass for those of a very short sound: even atMost1499, which sets
    // no lower bound, has to refuse them.
    const AudioInfo unread = {};
    // The sample lasts exactly 1500 ms, so FromMs = 1500 shows that the lower bound is inclusive,
    // and ToMs = 1499 misses by a single millisecond.
    const AudioFilter wav{.Container = 0x10000}, aiff{.Container = 0x20000}, rate48{.SampleRate = 48000},
        mono{.Channels = 1}, bits24{.Bits = 24}, atLeast1500{.FromMs = 1500}, atMost1499{.ToMs = 1499},
        between{.FromMs = 1000, .ToMs = 2000}, wavStereo48{.Container = 0x10000, .SampleRate = 48000, .Channels = 2},
        wavMono{.Container = 0x10000, .SampleRate = 48000, .Channels = 1};
    const struct {
        const char* What;
        AudioFilter Filter;
        AudioInfo Info;
        bool Matches;
    } cases[] = {
        {"no filter takes everything", {}, stereo48, true},
        {"no filter takes a file never read", {}, unread, true},
        {"container", wav, stereo48, true},
        {"other container", aiff, stereo48, false},
        {"rate", rate48, stereo48, true},
        {"other rate", rate48, {Wav24, 44100, 2, 1500}, false},
        {"channels", mono, stereo48, false},
        {"bit depth", bits24, stereo48, true},
        {"bit depth of another encoding", bits24, {Wav16, 48000, 2, 1500}, false},
        {"a format without a depth", bits24, {OggVorbis, 48000, 2, 1500}, false},
        {"length at the lower bound", atLeast1500, stereo48, true},
        {"length past the upper bound", atMost1499, stereo48, false},
        {"length within both bounds", between, stereo48, true},
        {"every field holds", wavStereo48, stereo48, true},
        {"one field fails", wavMono, stereo48, false},
        {"any active filter leaves out a file never read", atMost1499, unread, false},
    };
    // Empty traits suffice here, as these filters ask only about the format.
    for (const auto& c : cases) EXPECT_EQ(c.Filter.Matches(c.Info, {}), c.Matches) << c.What;
    EXPECT_TRUE(AudioFilter{}.Empty());
    EXPECT_FALSE(between.Empty());
}

// An empty optional stands for a value the analysis did not find. Known is set even then, which
// sets such a sound apart from one never analysed.
SoundTraits Traits(std::optional<double> bpm, std::optional<MusicalKey> key, std::optional<double> lufs,
                   SoundType type)
{
    SoundTraits t;
    t.SetTempo(bpm, FactSource::Detected);
    t.SetKey(key, FactSource::FileName);
    t.SetLoudness(lufs);
    t.Type = type;
    t.Known = true;
    return t;
}

TEST(AudioFilter, TheSoundsFieldsAskWhatTheAnalysersFound)
{
    const AudioInfo read = {Wav16, 44100, 2, 4000};
    // The number counts semitones up from C and the flag marks minor. From Am (9), a fifth up is 9
    // + 7 = 16, less 12 gives Em (4); a fifth down is Dm (2); the relative major is C (0). A major
    // shares the tonic but is not compatible.
    const MusicalKey am{9, true}, c{0, false}, em{4, true}, dm{2, true}, a{9, false};
    const SoundTraits loop140 = Traits(140.0, am, -12.0, SoundType::Loop);
    const SoundTraits loop70 = Traits(70.0, em, -30.0, SoundType::Loop);
    const SoundTraits shot = Traits(std::nullopt, std::nullopt, std::nullopt, SoundType::OneShot);
    const SoundTraits unknown{};
    // With HalfAndDouble a tempo also passes when twice or half of it lies in the range: 70
    // doubled is 140, within 130 to 150, and 140 halved is 70, within 60 to 80.
    const AudioFilter fast{.TempoFrom = 130, .TempoTo = 150},
        fastOrHalf{.TempoFrom = 130, .TempoTo = 150, .HalfAndDouble = true}, slow{.TempoTo = 80},
        slowOrDouble{.TempoFrom = 60, .TempoTo = 80, .HalfAndDouble = true}, inAm{.Key = am},
        withAm{.Key = am, .CompatibleKeys = true}, inC{.Key = c}, withC{.Key = c, .CompatibleKeys = true},
        withA{.Key = a, .CompatibleKeys = true}, loud{.LoudnessFrom = -14.0}, quiet{.LoudnessTo = -20.0},
        loops{.Type = SoundType::Loop}, shots{.Type = SoundType::OneShot},
        fastLoudWav{.Container = 0x10000, .TempoFrom = 130, .LoudnessFrom = -14.0};
    const struct {
        const char* What;
        AudioFilter Filter;
        SoundTraits Traits;
        bool Matches;
    } cases[] = {
        {"tempo within", fast, loop140, true},
        {"tempo without", fast, loop70, false},
        {"half tempo asked for", fastOrHalf, loop70, true},
        {"double tempo asked for", slowOrDouble, loop140, true},
        {"upper bound alone", slow, loop70, true},
        {"a tempo asked of a one-shot, which has none", fast, shot, false},
        {"key", inAm, loop140, true},
        {"other key", inAm, loop70, false},
        {"a fifth up is compatible", withAm, loop70, true},
        {"the relative is compatible", withC, loop140, true},
        {"the relative only when asked", inC, loop140, false},
        {"the parallel major is not", withA, loop140, false},
        {"Dm beside Am", withAm, Traits(100.0, dm, -12.0, SoundType::Loop), true},
        {"loudness from", loud, loop140, true},
        {"loudness from, quieter", loud, loop70, false},
        {"loudness to", quiet, loop70, true},
        {"type", loops, loop140, true},
        {"other type", shots, loop140, false},
        {"every field of both kinds", fastLoudWav, loop140, true},
        {"a file never analysed holds no value", loops, unknown, false},
        {"nothing asked of a file never analysed", {}, unknown, true},
    };
    for (const auto& c2 : cases) EXPECT_EQ(c2.Filter.Matches(read, c2.Traits), c2.Matches) << c2.What;
    // The reverse of the format table: here the format facts are the empty side.
    EXPECT_TRUE(loops.Matches({}, loop140)) << "nothing asked of the format: facts never read do not matter";
    EXPECT_FALSE(fastLoudWav.Matches({}, loop140)) << "the format asked of facts never read";
}

TEST(AudioFilter, FavouritesOnlyAsksTheMarkBesideTheFacts)
{
    tag_Folder folder("lib", "/lib");
    CAudioDataRecord* marked = CreateRecord("/lib/a.wav", "a.wav", folder);
    CAudioDataRecord* plain = CreateRecord("/lib/b.wav", "b.wav", folder);
    marked->SetFlag(Favourite);
    // Both records get equal facts, so the mark alone can explain a different answer.
    marked->Info = plain->Info = {Wav24, 48000, 2, 1500};
    const AudioFilter favourites{.FavouritesOnly = true}, favouriteAiffs{.Container = 0x20000, .FavouritesOnly = true};
    EXPECT_TRUE(favourites.Matches(*marked));
    EXPECT_FALSE(favourites.Matches(*plain));
    EXPECT_FALSE(favouriteAiffs.Matches(*marked)) << "and the facts asked too";
    EXPECT_TRUE(AudioFilter{}.Matches(*plain));
    // The mark alone makes a filter active, though no format or sound field is set.
    EXPECT_FALSE(favourites.Empty());
}

TEST(AudioFormats, BitDepthOfEachEncoding)
{
    // Encodings with no fixed sample width, such as Vorbis and IMA ADPCM, give 0, as does the
    // format code 0.
    const struct {
        std::int32_t Format;
        std::int32_t Bits;
    } cases[] = {
        {Wav16, 16}, {Wav24, 24}, {Aiff24, 24}, {Flac16, 16}, {WavFloat, 32}, {0x10007, 64},  // double
        {0x10001, 8},                                                                          // signed 8-bit
        {OggVorbis, 0}, {WavImaAdpcm, 0}, {0, 0},
    };
    // Hex shows a failing code in the form the table uses.
    for (const auto& c : cases) EXPECT_EQ(BitDepth(c.Format), c.Bits) << std::hex << c.Format;
}

}  // namespace
}  // namespace wavoria
