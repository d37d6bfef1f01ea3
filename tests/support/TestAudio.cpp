#include "tests/support/TestAudio.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace wavoria::test {

std::vector<double> MakeSamples(const AudioSpec& spec)
{
    std::vector<double> s(static_cast<std::size_t>(spec.Frames * spec.Channels), 0.0);
    for (std::int64_t f = 0; f < spec.Frames; ++f) {
        for (int c = 0; c < spec.Channels; ++c) {
            double v = 0.0;
            switch (spec.Kind) {
                case Signal::Sine:
                    // Each channel a little quieter, so channels can be told apart.
                    v = spec.Amplitude / (c + 1) *
                        std::sin(2.0 * std::numbers::pi * spec.Frequency * static_cast<double>(f) / spec.SampleRate);
                    break;
                case Signal::Silence:
                    break;
                case Signal::Pulses:
                    v = (f % 100 == 0) ? spec.Amplitude : 0.0;
                    break;
            }
            s[static_cast<std::size_t>(f * spec.Channels + c)] = v;
        }
    }
    return s;
}

void WriteAudioFile(const std::string& path, const AudioSpec& spec)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info{};
    info.samplerate = spec.SampleRate;
    info.channels = spec.Channels;
    info.format = spec.Format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot create " + path + ": " + sf_strerror(nullptr));
    const auto samples = MakeSamples(spec);
    sf_write_double(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

void WriteTruncatedWav(const std::string& path, int channels, std::int64_t announcedFrames, std::int64_t keptFrames)
{
    AudioSpec spec;
    spec.Channels = channels;
    spec.Frames = announcedFrames;
    WriteAudioFile(path, spec);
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
