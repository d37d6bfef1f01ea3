#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavoria::test {

enum class Signal { Sine, Silence, Pulses };

// Describes a file to generate: WAV, AIFF (16 or 24 bits), AU or FLAC (16 bits)
// laid out by WriteAudioFile; any format the audio library writes through
// WriteWithLibrary (tests/support/LibraryAudio.h).
struct AudioRecipe {
    int Format = 0x10002;  // the format word ReadAudio reports; 0x10002 = WAV 16-bit
    int SampleRate = 44100;
    int Channels = 1;
    std::int64_t Frames = 4410;
    Signal Kind = Signal::Sine;
    double Frequency = 441.0;  // for Sine
    double Amplitude = 0.5;
};

constexpr int Wav16 = 0x10002;
constexpr int Wav24 = 0x10003;
constexpr int Aiff16 = 0x20002;
constexpr int Aiff24 = 0x20003;
constexpr int Au16 = 0x30002;
constexpr int Flac16 = 0x170002;

// The interleaved samples the recipe describes (what was written, before
// quantisation).
std::vector<double> MakeSamples(const AudioRecipe& recipe);

// Writes the file; throws on failure.
void WriteAudioFile(const std::string& path, const AudioRecipe& recipe);

// A WAV file cut off in the middle of its data: the header announces more
// frames than the file holds.
void WriteTruncatedWav(const std::string& path, int channels, std::int64_t announcedFrames, std::int64_t keptFrames);

// A file that is not audio at all.
void WriteNonAudioFile(const std::string& path);

}  // namespace wavoria::test
