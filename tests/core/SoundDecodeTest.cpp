/*
 * Checks that decoding a sound from a path and from its bytes in memory agree, for good, empty,
 * cut, over-wide and non-audio input. The builders at the top nest: little-endian numbers go into
 * chunks and chunks into a RIFF form, so a test can lay out a WAV byte by byte, while ordinary
 * sounds come from the writers in test support. Each test keeps its files in a TempDir of its own.
 * The last test records what one thread gets for a set of paths and then holds many threads to
 * those results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/AudioFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// Low byte first, as RIFF stores its numbers: 44100 is 0xAC44 and becomes the bytes 44 AC. The
// braces build the string from a list of two characters, so a zero byte stays in it as a
// character.
std::string Le16(std::uint16_t v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

// The low half goes first: 1000 is 0x000003E8 and becomes E8 03 00 00.
std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v & 0xffff)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// The size counts the body alone, without the eight bytes of id and size. An odd body gets no pad
// byte here; the caller appends it after the chunk, where the size does not count it. The id must
// have four characters, hence the blank in "fmt ".
std::string Chunk(const std::string& id, const std::string& body)
{
    return id + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string Riff(const std::string& form, const std::string& chunks)
{
    // The 4 stands for the form's own characters, which the RIFF size counts, unlike "RIFF" and
    // the size field. For the silent wave the chunks take 36 + 26 = 62 bytes, so the size says 66
    // and the whole is 74.
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

// PCM, mono, 44100 Hz, 16 bits, no extra format bytes.
std::string FormatBody()
{
    // The rates must fit each other: 2 bytes a frame at 44100 frames a second make 88200 bytes a
    // second. The closing zero counts the extra bytes and brings the body to 18.
    return Le16(1) + Le16(1) + Le32(44100) + Le32(88200) + Le16(2) + Le16(16) + Le16(0);
}

// The layout of the program's silent sound: 74 bytes, a JUNK chunk and a
// format chunk, no data chunk.
std::string WaveWithoutData()
{
    return Riff("WAVE", Chunk("JUNK", std::string(28, 'q')) + Chunk("fmt ", FormatBody()));
}

TEST(SoundDecode, FileAndMemoryImageGiveTheFileSamplesAsFloats)
{
    TempDir tmp;
    AudioRecipe recipe;
    recipe.Channels = 2;
    recipe.Frames = 3000;
    const std::string path = tmp.Sub("stereo.wav");
    test::WriteAudioFile(path, recipe);

    DecodedSound fromFile;
    ASSERT_TRUE(DecodeSoundFile(path, fromFile));
    EXPECT_EQ(fromFile.Channels, 2);
    EXPECT_EQ(fromFile.SampleRate, 44100);
    ASSERT_EQ(fromFile.Frames(), 3000u);
    const auto expected = test::MakeSamples(recipe);
    // The bound is one and a half steps of a 16-bit sample, which leaves room for rounding on the
    // way into the file and back.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(fromFile.Samples[i], expected[i], 1.5 / 32768) << "sample " << i;

    const std::string image = test::ReadFileBytes(path);
    DecodedSound fromMemory;
    ASSERT_TRUE(DecodeSoundImage(image.data(), image.size(), fromMemory));
    // Exact equality here, without a tolerance: both ways decode the same bytes, so no sample may
    // differ at all.
    EXPECT_EQ(fromMemory.Samples, fromFile.Samples);
    EXPECT_EQ(fromMemory.Channels, 2);
}

TEST(SoundDecode, TheSilentWaveIsASoundWithoutFramesAndGarbageIsNoSound)
{
    const std::string silent = WaveWithoutData();
    ASSERT_EQ(silent.size(), 74u);
    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundImage(silent.data(), silent.size(), sound));
    EXPECT_EQ(sound.Frames(), 0u);

    TempDir tmp;
    const std::string silentPath = tmp.WriteFile("silent.wav", silent);
    ASSERT_TRUE(DecodeSoundFile(silentPath, sound));
    EXPECT_EQ(sound.Frames(), 0u);

    const std::string text = "This is a text file that merely carries an audio file's name.\n";
    EXPECT_FALSE(DecodeSoundImage(text.data(), text.size(), sound));
    // No bytes at all, given as a null pointer, must be answered with false like any other
    // non-sound.
    EXPECT_FALSE(DecodeSoundImage(nullptr, 0, sound));
    // Cut off inside the format chunk: not a sound.
    EXPECT_FALSE(DecodeSoundImage(silent.data(), 40, sound));
    EXPECT_FALSE(DecodeSoundFile(tmp.Sub("missing.wav"), sound));
}

// The check for a WAV without data, image by image; a file and its image in
// memory must agree.
TEST(SoundDecode, OnlyARiffWaveWithAFormatAndNoDataIsAnEmptySound)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool sound;
    };
    const std::string format = Chunk("fmt ", FormatBody());
    // "INFOx" has 5 bytes and "abc" 3, so a zero byte follows each to reach an even offset; a
    // decoder that did not step over the one after "abc" would look for the format a byte too
    // early. The chunk that announces 1000 bytes has only 46 behind it, and the format among them
    // lies inside its claimed body, so it must not be found.
    const Case cases[] = {
        {"format, then the end", WaveWithoutData(), true},
        {"format, then an odd chunk and its pad byte", Riff("WAVE", format + Chunk("LIST", "INFOx") + '\0'), true},
        {"odd chunk before the format", Riff("WAVE", Chunk("JUNK", "abc") + '\0' + format), true},
        {"no format chunk", Riff("WAVE", Chunk("JUNK", std::string(28, 'q'))), false},
        {"a chunk running past the end before the format",
         Riff("WAVE", "JUNK" + Le32(1000) + std::string(20, 'q') + format), false},
        {"RIFF of another form", Riff("AVI ", format), false},
        {"only the RIFF header", Riff("WAVE", ""), false},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedSound fromMemory, fromFile;
        EXPECT_EQ(DecodeSoundImage(c.bytes.data(), c.bytes.size(), fromMemory), c.sound);
        EXPECT_EQ(DecodeSoundFile(tmp.WriteFile("case.wav", c.bytes), fromFile), c.sound);
        // An empty sound still carries the format it was given: one channel at 44100 Hz, from
        // FormatBody.
        if (c.sound) {
            EXPECT_EQ(fromMemory.Frames(), 0u);
            EXPECT_EQ(fromMemory.Channels, 1);
            EXPECT_EQ(fromMemory.SampleRate, 44100);
            EXPECT_EQ(fromFile.Frames(), 0u);
        }
    }
}

TEST(SoundDecode, AtMost64ChannelsAndAFailureLeavesTheSoundAsItWas)
{
    TempDir tmp;
    AudioRecipe recipe;
    recipe.Frames = 10;
    recipe.Channels = MaxSoundChannels;
    test::WriteAudioFile(tmp.Sub("64.wav"), recipe);
    recipe.Channels = MaxSoundChannels + 1;
    test::WriteAudioFile(tmp.Sub("65.wav"), recipe);

    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundFile(tmp.Sub("64.wav"), sound));
    // The literal 64 pins the value of MaxSoundChannels, which the recipes above only use by name.
    EXPECT_EQ(sound.Channels, 64);
    EXPECT_EQ(sound.Frames(), 10u);

    // The sound is filled by a success first, 10 frames of 64 channels, so that a failure which
    // cleared or partly filled it would show below.
    const std::vector<float> before = sound.Samples;
    EXPECT_FALSE(DecodeSoundFile(tmp.Sub("65.wav"), sound));
    const std::string image = test::ReadFileBytes(tmp.Sub("65.wav"));
    EXPECT_FALSE(DecodeSoundImage(image.data(), image.size(), sound));
    EXPECT_EQ(sound.Channels, 64);
    EXPECT_EQ(sound.Samples, before);
}

TEST(SoundDecode, AFileCutShortGivesTheFramesItHolds)
{
    TempDir tmp;
    const std::string path = tmp.Sub("cut.wav");
    // The header announces 1000 frames and 7 are there. Decoding must succeed and report the 7,
    // not the announced number.
    test::WriteTruncatedWav(path, 2, 1000, 7);
    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundFile(path, sound));
    EXPECT_EQ(sound.Channels, 2);
    EXPECT_EQ(sound.Frames(), 7u);
}

// The analysers decode a long file's beginning only, in whole frames.
TEST(SoundDecode, AtMostTheSamplesAskedForInWholeFrames)
{
    TempDir tmp;
    const std::string path = tmp.Sub("long.wav");
    test::WriteAudioFile(path, AudioRecipe{test::Wav16, 8000, 3, 1000});
    // MaxSamples counts samples across the channels, so with 3 channels it is divided by 3 and
    // rounded down: 301 gives 100 frames and 299 gives 99. A limit of 2 holds no whole frame, yet
    // decoding still succeeds, with an empty sound.
    const struct {
        std::size_t MaxSamples;
        std::size_t Frames;
    } cases[] = {{3000, 1000}, {SIZE_MAX, 1000}, {301, 100}, {299, 99}, {2, 0}};
    for (const auto& c : cases) {
        DecodedSound sound;
        ASSERT_TRUE(DecodeSoundFile(path, sound, c.MaxSamples)) << c.MaxSamples;
        EXPECT_EQ(sound.Frames(), c.Frames) << c.MaxSamples;
        EXPECT_EQ(sound.Samples.size(), 3 * c.Frames) << c.MaxSamples;
    }
}

// Decoding shares the one lock around every open with the catalogue's reads:
// picture workers read while the GUI thread decodes previews.
TEST(SoundDecode, DecodesAndReadsFromManyThreadsAtOnceAgree)
{
    TempDir tmp;
    std::vector<std::string> paths;
    for (int k = 0; k < 3; ++k) {
        AudioRecipe recipe;
        // The files differ in format, channels (1 to 3) and length (1000, 1300 and 1600 frames),
        // so a result mixed up between threads would not compare equal. All end in .snd, so the
        // name does not tell the format.
        recipe.Format = k == 1 ? test::Aiff24 : test::Wav16;
        recipe.Channels = k + 1;
        recipe.Frames = 1000 + 300 * k;
        paths.push_back(tmp.Sub("good" + std::to_string(k) + ".snd"));
        test::WriteAudioFile(paths.back(), recipe);
    }
    test::WriteNonAudioFile(tmp.Sub("text.wav"));
    paths.push_back(tmp.Sub("text.wav"));
    paths.push_back(tmp.WriteFile("empty.wav", WaveWithoutData()));
    paths.push_back(tmp.Sub("missing.wav"));

    struct Expected {
        bool Decoded;
        std::vector<float> Samples;
        int Read;
    };
    // One thread fills this before the others start, and they only read it. Index k means the same
    // file in paths, expected and images, so each loop pass adds one entry to both vectors, for
    // the missing file too.
    std::vector<Expected> expected;
    std::vector<std::string> images;
    for (const std::string& p : paths) {
        DecodedSound sound;
        AudioData data;
        const bool decoded = DecodeSoundFile(p, sound);
        expected.push_back({decoded, sound.Samples, ReadAudio(p, NoLimit, data.Info, data)});
        images.push_back(test::ReadFileBytes(p));
    }
    // Without these two checks the threads could agree on failing everywhere and the test would
    // still pass.
    ASSERT_TRUE(expected[0].Decoded);
    ASSERT_FALSE(expected[3].Decoded);

    constexpr int Threads = 16;
    constexpr int Rounds = 30;
    // Each thread writes its own element, so no lock is needed as long as the vector keeps its
    // size while they run.
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is copied because the loop goes on changing it; the rest is taken by reference and
        // outlives the threads, which are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r) {
                const std::size_t k = static_cast<std::size_t>(t + r) % paths.size();
                const Expected& e = expected[k];
                DecodedSound sound;
                AudioData data;
                bool same = true;
                // There are six paths and three cases, so a path keeps its case: 0 and 3 are
                // decoded from the file, 1 and 4 from memory, 2 and 5 go through ReadAudio.
                // Another number of paths changes this pairing.
                switch ((t + r) % 3) {
                    case 0:
                        same = DecodeSoundFile(paths[k], sound) == e.Decoded && sound.Samples == e.Samples;
                        break;
                    case 1:
                        same = DecodeSoundImage(images[k].data(), images[k].size(), sound) == e.Decoded &&
                               sound.Samples == e.Samples;
                        break;
                    default:
                        same = ReadAudio(paths[k], NoLimit, data.Info, data) == e.Read;
                        break;
                }
                if (!same) ++mismatches[t];
            }
        });
    }
    // The counts may be read only after the join, when no thread writes them any more.
    for (auto& th : threads) th.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace wavoria
