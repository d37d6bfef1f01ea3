/*
 * Runs two tables of cases, one for matching a file's audio facts against a filter and one for
 * reading a bit depth out of a format code. Each row holds an input and the answer expected for
 * it, and a failing row names itself by its text or by its format in hex.
 */
#include <gtest/gtest.h>

#include "core/AudioFilter.h"
#include "core/AudioFormats.h"

namespace wavoria {
namespace {

constexpr std::int32_t Wav16 = 0x10002, Wav24 = 0x10003, WavFloat = 0x10006, Aiff24 = 0x20003, Flac16 = 0x170002,
                       OggVorbis = 0x200060, WavImaAdpcm = 0x10012;

TEST(AudioFilter, EachFieldAsksItsFactAndAllMustHold)
{
    const AudioInfo stereo48 = {Wav24, 48000, 2, 1500};
    const AudioInfo unread = {};
    // Each filter sets only the fields it asks about; the rest keep their defaults and ask
    // nothing. The container value has no encoding in it, so 0x10000 must match Wav24, which is
    // 0x10003.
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
    for (const auto& c : cases) EXPECT_EQ(c.Filter.Matches(c.Info), c.Matches) << c.What;
    EXPECT_TRUE(AudioFilter{}.Empty());
    // One active field is enough to make a filter count as not empty.
    EXPECT_FALSE(between.Empty());
}

TEST(AudioFormats, BitDepthOfEachEncoding)
{
    // The depth follows the encoding and not the container: 0x10003 and 0x20003 both give 24.
    // Encodings without a depth give 0, and so does format 0.
    const struct {
        std::int32_t Format;
        std::int32_t Bits;
    } cases[] = {
        {Wav16, 16}, {Wav24, 24}, {Aiff24, 24}, {Flac16, 16}, {WavFloat, 32}, {0x10007, 64},  // double
        {0x10001, 8},                                                                          // signed 8-bit
        {OggVorbis, 0}, {WavImaAdpcm, 0}, {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BitDepth(c.Format), c.Bits) << std::hex << c.Format;
}

}  // namespace
}  // namespace wavoria
