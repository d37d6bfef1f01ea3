#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestAudio.h"

namespace wavoria::test {

// A file of one container format as the audio library writes it: the
// compressed formats and the rarer containers, which the hand-made files of
// TestAudio.h do not cover.
struct FormatSample {
    int Format;            // the format word written, e.g. 0x200064 for Ogg Opus
    const char* FileName;  // a name with the format's usual ending (and no other dot)
    int SampleRate;        // one the format can hold
    int Channels;
    bool Lossless;  // the samples come back as written, to the sample depth
};

// One sample per container format the library knows (RAW aside); Ogg twice,
// for Vorbis and Opus.
const std::vector<FormatSample>& FormatSamples();

// Writes recipe.Frames frames of recipe's signal in recipe.Format through
// libsndfile, replacing path. Returns an empty text, or why the library here
// cannot write that format.
std::string WriteWithLibrary(const std::string& path, const AudioRecipe& recipe);

// The first frames frames of path as the audio library reads them when it
// opens the file by its name; empty when it cannot.
std::vector<double> ReadWithLibrary(const std::string& path, std::int64_t frames);

// The recipe for a sample: a 441 Hz sine at half scale, lasting ms.
AudioRecipe RecipeFor(const FormatSample& sample, int ms);

}  // namespace wavoria::test
