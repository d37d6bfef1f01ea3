#include "tests/support/TestAudio.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace wavoria::test {

std::vector<double> MakeSamples(const AudioRecipe& recipe)
{
    std::vector<double> s(static_cast<std::size_t>(recipe.Frames * recipe.Channels), 0.0);
    for (std::int64_t f = 0; f < recipe.Frames; ++f) {
        for (int c = 0; c < recipe.Channels; ++c) {
            double v = 0.0;
            switch (recipe.Kind) {
                case Signal::Sine:
                    // Each channel a little quieter, so channels can be told apart.
                    v = recipe.Amplitude / (c + 1) *
                        std::sin(2.0 * std::numbers::pi * recipe.Frequency * static_cast<double>(f) / recipe.SampleRate);
                    break;
                case Signal::Silence:
                    break;
                case Signal::Pulses:
                    v = (f % 100 == 0) ? recipe.Amplitude : 0.0;
                    break;
            }
            s[static_cast<std::size_t>(f * recipe.Channels + c)] = v;
        }
    }
    return s;
}

void WriteAudioFile(const std::string& path, const AudioRecipe& recipe)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info{};
    info.samplerate = recipe.SampleRate;
    info.channels = recipe.Channels;
    info.format = recipe.Format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot create " + path + ": " + sf_strerror(nullptr));
    const auto samples = MakeSamples(recipe);
    sf_write_double(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

void WriteTruncatedWav(const std::string& path, int channels, std::int64_t announcedFrames, std::int64_t keptFrames)
{
    AudioRecipe recipe;
    recipe.Channels = channels;
    recipe.Frames = announcedFrames;
    WriteAudioFile(path, recipe);
    const auto keep = 44 + keptFrames * channels * 2;  // canonical 44-byte header, 16-bit samples
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(keep));
}

void WriteNonAudioFile(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "This is a text file that merely carries an audio file's name.\n";
}

}  // namespace wavoria::test
