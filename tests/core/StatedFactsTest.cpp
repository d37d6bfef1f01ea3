// What a file states of itself in its chunks.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "core/AudioFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

// Writes the low bytes of v, lowest first, and drops the rest: Le(0x8000, 2) gives 00 80. bytes
// must not exceed 4, as a shift by 32 or more is undefined for this type.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

std::string LeFloat(float f)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern, where a cast would convert the number: 128.0f is 0x43000000 and is
    // written as 00 00 00 43.
    std::memcpy(&bits, &f, sizeof bits);
    return Le(bits, 4);
}

// A 16-bit mono WAV of frames silent frames with an ACID chunk: flags
// (bit 0 one-shot, bit 1 root note valid), root note, beats, meter, tempo.
std::string AcidWav(std::uint32_t flags, int rootNote, float tempo, std::uint32_t frames = 4410)
{
    const std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(44100, 4) + Le(88200, 4) + Le(2, 2) + Le(16, 2);
    // The announced 24 must equal the fields that follow: 4 + 2 + 2 + 4 + 4 + 2 + 2 + 4. Whoever
    // adds a field has to raise it.
    const std::string acid = "acid" + Le(24, 4) + Le(flags, 4) + Le(static_cast<std::uint32_t>(rootNote), 2) +
                             Le(0x8000, 2) + LeFloat(0) + Le(8, 4) + Le(4, 2) + Le(4, 2) + LeFloat(tempo);
    const std::string data = "data" + Le(frames * 2, 4) + std::string(frames * 2, '\0');
    const std::string body = "WAVE" + fmt + acid + data;
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps newline bytes as they are. The stream is a temporary, so the file is
    // closed before the caller reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(StatedFacts, TheLoopChunkGivesTempoRootNoteAndLoopOrOneShot)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        StatedFacts Expected;
    };
    // Flags 0x02 mark the root note valid and leave one-shot clear, so the file is a loop; 0x03
    // makes it a one-shot, and its tempo of 0 counts as none. With flags 0x00 the root note 60 is
    // in the chunk but must be ignored.
    const Case cases[] = {
        {"loop.wav", AcidWav(0x02, 57, 128.0f), {128.0, 57, true}},
        {"oneshot.wav", AcidWav(0x03, 60, 0.0f), {std::nullopt, 60, false}},
        {"no root.wav", AcidWav(0x00, 60, 92.5f), {92.5, std::nullopt, true}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.Sub(c.Name);
        WriteBytes(path, c.Bytes);
        StatedFacts facts;
        ASSERT_TRUE(ReadStatedFacts(path, facts));
        EXPECT_EQ(facts, c.Expected);
    }
}

TEST(StatedFacts, TheInstrumentChunkGivesRootNoteAndLoops)
{
    test::TempDir dir;
    const std::string path = dir.Sub("sampler.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    SF_INSTRUMENT instrument{};
    instrument.basenote = 45;
    instrument.velocity_hi = instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = 100;
    instrument.loops[0].end = 4000;
    // Set before any sample is written, so that it goes into the header.
    ASSERT_EQ(sf_command(f, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    short silence[4410] = {};
    sf_write_short(f, silence, 4410);
    // Closing completes the file, so it must come before ReadStatedFacts opens it.
    sf_close(f);

    StatedFacts facts;
    ASSERT_TRUE(ReadStatedFacts(path, facts));
    EXPECT_EQ(facts, (StatedFacts{std::nullopt, 45, true}));
}

TEST(StatedFacts, AFileWithoutChunksStatesNothingAndABadFileIsRefused)
{
    test::TempDir dir;
    const std::string plain = dir.Sub("plain.wav"), bad = dir.Sub("bad.wav");
    test::WriteAudioFile(plain, test::AudioRecipe{});
    test::WriteNonAudioFile(bad);
    // Filled beforehand to show that a success also clears what the file does not state, while the
    // refused file below must leave its facts alone.
    StatedFacts facts{120.0, 60, true};
    ASSERT_TRUE(ReadStatedFacts(plain, facts));
    EXPECT_EQ(facts, StatedFacts{});
    StatedFacts untouched{99.0, 1, false};
    EXPECT_FALSE(ReadStatedFacts(bad, untouched));
    EXPECT_EQ(untouched, (StatedFacts{99.0, 1, false}));
}

}  // namespace
}  // namespace wavoria
