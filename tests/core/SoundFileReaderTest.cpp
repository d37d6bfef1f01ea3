/*
 * Checks the reader that hands out a sound file's samples piece by piece, mostly against the whole
 * decoding of the same file or a known count. The order is Open, then Seek if reading should start
 * elsewhere, then Read until it gives nothing; ReadInPieces does that last part and gathers the
 * samples. One reader may be opened again on another file. A refused Open leaves it closed, with
 * nothing to read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AudioFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

// Reads frames from the reader's position in pieces of the given sizes, in
// turn, until it gives no more.
std::vector<float> ReadInPieces(SoundFileReader& reader, const std::vector<std::int64_t>& sizes)
{
    std::vector<float> all;
    // The loop ends only when Read gives nothing. sizes must not be empty, since the remainder
    // would divide by zero, and a size of 0 would end the reading early.
    for (std::size_t i = 0;; ++i) {
        const std::int64_t want = sizes[i % sizes.size()];
        // Read counts frames and the buffer counts floats: 4097 frames of 2 channels need 8194.
        std::vector<float> piece(static_cast<std::size_t>(want * reader.Channels()));
        const std::int64_t got = reader.Read(piece.data(), want);
        EXPECT_LE(got, want);
        if (got <= 0) break;
        // The last piece is usually short, so only the frames that were read are taken over, not
        // the zeros behind them.
        all.insert(all.end(), piece.begin(), piece.begin() + got * reader.Channels());
    }
    return all;
}

// From any frame, in pieces of any size, the reader gives the frames the
// whole decoding gives from there.
TEST(SoundFileReader, FromAnyFrameInPiecesItReadsWhatTheWholeDecodingReads)
{
    TempDir tmp;
    struct Case {
        int format;
        const char* name;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {test::Wav16, "a.wav", 2, 44100}, {test::Wav24, "b.wav", 1, 96000},   {test::Aiff16, "c.aiff", 3, 48000},
        {test::Au16, "d.au", 2, 22050},   {test::Flac16, "e.flac", 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRecipe recipe;
        recipe.Format = c.format;
        recipe.Channels = c.channels;
        recipe.SampleRate = c.rate;
        recipe.Frames = 20000;
        const std::string path = tmp.Sub(c.name);
        test::WriteAudioFile(path, recipe);
        DecodedSound whole;
        ASSERT_TRUE(DecodeSoundFile(path, whole));

        SoundFileReader reader;
        ASSERT_TRUE(reader.Open(path));
        EXPECT_EQ(reader.Channels(), c.channels);
        EXPECT_EQ(reader.SampleRate(), c.rate);
        EXPECT_EQ(reader.Frames(), 20000);
        // 19999 is the last frame. 20000 is the end itself, a valid place to seek to from which
        // nothing is read.
        for (const std::int64_t start :
             {std::int64_t{0}, std::int64_t{12345}, std::int64_t{19999}, std::int64_t{20000}}) {
            SCOPED_TRACE(start);
            ASSERT_TRUE(reader.Seek(start));
            // A frame's samples lie together, so frame 12345 of a stereo file starts at sample
            // 24690.
            const std::vector<float> expected(whole.Samples.begin() + start * c.channels, whole.Samples.end());
            EXPECT_EQ(ReadInPieces(reader, {1000, 1, 4097}), expected);
        }
        EXPECT_FALSE(reader.Seek(20001)) << "past the end";
        EXPECT_FALSE(reader.Seek(-1));
    }
}

TEST(SoundFileReader, WhatIsNoSoundIsRefused)
{
    TempDir tmp;
    AudioRecipe wide;
    wide.Channels = MaxSoundChannels + 1;
    test::WriteAudioFile(tmp.Sub("wide.wav"), wide);
    test::WriteNonAudioFile(tmp.Sub("text.wav"));
    const std::string refused[] = {tmp.Sub("text.wav"), tmp.WriteFile("empty.wav", ""), tmp.Sub("missing.wav"),
                                   tmp.MakeDir("folder.wav"), tmp.Sub("wide.wav")};
    AudioRecipe good;
    test::WriteAudioFile(tmp.Sub("good.wav"), good);
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        SoundFileReader reader;
        // A good file is opened first so that the refused Open has something to close.
        ASSERT_TRUE(reader.Open(tmp.Sub("good.wav")));
        EXPECT_FALSE(reader.Open(path));
        EXPECT_FALSE(reader.IsOpen()) << "what was open is closed";
        EXPECT_EQ(reader.Channels(), 0);
        float frame[2];
        EXPECT_EQ(reader.Read(frame, 1), 0);
        EXPECT_FALSE(reader.Seek(0));
    }
}

// A file that holds fewer frames than it announces, from the start or cut
// while it is open, reads what it holds, then nothing.
TEST(SoundFileReader, AShortFileReadsWhatItHolds)
{
    TempDir tmp;
    const std::string announced = tmp.Sub("short.wav");
    test::WriteTruncatedWav(announced, 2, 10000, 3000);
    SoundFileReader reader;
    ASSERT_TRUE(reader.Open(announced));
    // 3000 frames in pieces of 1024 come as 1024, 1024 and 952, then nothing.
    EXPECT_EQ(ReadInPieces(reader, {1024}).size(), 3000u * 2);

    AudioRecipe recipe;
    recipe.Channels = 2;
    recipe.Frames = 10000;
    const std::string cut = tmp.Sub("cut.wav");
    test::WriteAudioFile(cut, recipe);
    ASSERT_TRUE(reader.Open(cut));
    ASSERT_TRUE(reader.Seek(1000));
    // A frame is two 16-bit samples, 4 bytes. The reader already stands at frame 1000, so 3000 of
    // the 4000 frames left are still ahead of it.
    std::filesystem::resize_file(cut, 44 + 4000 * 4);  // 4000 frames after the 44-byte header
    EXPECT_EQ(ReadInPieces(reader, {512}).size(), 3000u * 2);
}

}  // namespace
}  // namespace wavoria
