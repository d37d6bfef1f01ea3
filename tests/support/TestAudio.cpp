#include "tests/support/TestAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace wavoria::test {

namespace {

// The files are laid out here, not by the audio library the program reads
// them with, so a reader fault cannot hide behind the same fault in a writer.
// WAV, AIFF and AU files are byte for byte what libsndfile writes (headers,
// quantisation, pad bytes); FLAC frames keep their samples verbatim.
enum class Container { Wav, Aiff, Au, Flac };

struct Layout {
    Container Kind;
    int SampleBytes;
};

Layout LayoutOf(int format)
{
    switch (format) {
        case Wav16:
            return {Container::Wav, 2};
        case Wav24:
            return {Container::Wav, 3};
        case Aiff16:
            return {Container::Aiff, 2};
        case Aiff24:
            return {Container::Aiff, 3};
        case Au16:
            return {Container::Au, 2};
        case Flac16:
            return {Container::Flac, 2};
        default:
            throw std::invalid_argument("no test writer for format " + std::to_string(format));
    }
}

class Bytes {
public:
    void Tag(const char* tag) { out_.append(tag, 4); }
    void Le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Be(std::uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // An AIFF sample rate: an 80-bit IEEE extended number (whole rates only).
    void Extended(std::uint32_t rate)
    {
        int exponent = 31;
        while (exponent > 0 && !(rate & (1u << exponent))) --exponent;
        Be(rate ? 16383u + static_cast<unsigned>(exponent) : 0u, 2);
        Be(static_cast<std::uint64_t>(rate) << (63 - exponent), 8);
    }
    const std::string& Str() const { return out_; }
    std::size_t Size() const { return out_.size(); }
    // CRC-8 (FLAC frame header) or CRC-16 (FLAC frame) of the bytes from `from` on.
    std::uint32_t Crc(std::size_t from, int bits, std::uint32_t poly) const
    {
        const std::uint32_t top = 1u << (bits - 1), mask = (1u << bits) - 1;
        std::uint32_t crc = 0;
        for (std::size_t i = from; i < out_.size(); ++i) {
            crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(out_[i])) << (bits - 8);
            for (int k = 0; k < 8; ++k) crc = (crc & top) ? ((crc << 1) ^ poly) & mask : (crc << 1) & mask;
        }
        return crc;
    }

private:
    std::string out_;
};

// A FLAC stream whose frames keep their samples verbatim (no prediction):
// enough for a reader, and each frame is checked by its CRCs.
void AppendFlac(Bytes& b, const AudioRecipe& recipe, const std::vector<std::int32_t>& samples)
{
    constexpr std::uint32_t BlockFrames = 4096;
    const auto channels = static_cast<std::uint32_t>(recipe.Channels);
    if (channels > 8) throw std::invalid_argument("FLAC holds at most 8 channels");
    b.Tag("fLaC");
    b.Be(0x80, 1);  // the last metadata block: STREAMINFO
    b.Be(34, 3);
    b.Be(BlockFrames, 2);  // smallest and largest block
    b.Be(BlockFrames, 2);
    b.Be(0, 3);  // frame sizes unknown
    b.Be(0, 3);
    b.Be(static_cast<std::uint64_t>(recipe.SampleRate) << 44 | std::uint64_t{channels - 1} << 41 |
             std::uint64_t{15} << 36 | static_cast<std::uint64_t>(recipe.Frames),
         8);
    b.Be(0, 8);  // no MD5 of the samples
    b.Be(0, 8);

    const auto frames = static_cast<std::uint64_t>(recipe.Frames);
    for (std::uint64_t first = 0, number = 0; first < frames; first += BlockFrames, ++number) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(BlockFrames, frames - first));
        const std::size_t start = b.Size();
        b.Be(0xFFF8, 2);                     // sync, fixed block size
        b.Be(0x70, 1);                       // block size at the header's end; rate from STREAMINFO
        b.Be((channels - 1) << 4 | 0x8, 1);  // independent channels, 16 bits
        if (number < 0x80) {                 // the frame number, UTF-8 coded
            b.Be(number, 1);
        } else if (number < 0x800) {
            b.Be(0xC0 | number >> 6, 1);
            b.Be(0x80 | (number & 0x3F), 1);
        } else {
            throw std::invalid_argument("too long for the test's FLAC writer");
        }
        b.Be(count - 1, 2);
        b.Be(b.Crc(start, 8, 0x07), 1);
        for (std::uint32_t c = 0; c < channels; ++c) {
            b.Be(0x02, 1);  // a verbatim subframe
            for (std::uint32_t f = 0; f < count; ++f)
                b.Be(static_cast<std::uint16_t>(samples[static_cast<std::size_t>((first + f) * channels + c)]), 2);
        }
        b.Be(b.Crc(start, 16, 0x8005), 2);
    }
}

// Full scale is the largest positive value; halves round to even.
std::int32_t Quantise(double v, int sampleBytes)
{
    const double fullScale = sampleBytes == 2 ? 0x7FFF : 0x7FFFFF;
    return static_cast<std::int32_t>(std::lrint(v * fullScale));
}

}  // namespace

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
                        std::sin(2.0 * std::numbers::pi * recipe.Frequency * static_cast<double>(f) /
                                 recipe.SampleRate);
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
    const Layout layout = LayoutOf(recipe.Format);
    if (recipe.SampleRate <= 0 || recipe.Channels < 1 || recipe.Frames < 0)
        throw std::invalid_argument("no file for this recipe: " + path);
    const auto samples = MakeSamples(recipe);
    std::vector<std::int32_t> values;
    values.reserve(samples.size());
    for (double v : samples) values.push_back(Quantise(v, layout.SampleBytes));
    const auto rate = static_cast<std::uint32_t>(recipe.SampleRate);
    const auto channels = static_cast<std::uint32_t>(recipe.Channels);
    const auto sampleBytes = static_cast<std::uint32_t>(layout.SampleBytes);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size()) * sampleBytes;
    const std::uint32_t pad = dataBytes & 1;  // chunks keep even sizes

    Bytes b;
    switch (layout.Kind) {
        case Container::Wav:
            b.Tag("RIFF");
            b.Le(36 + dataBytes + pad, 4);
            b.Tag("WAVE");
            b.Tag("fmt ");
            b.Le(16, 4);
            b.Le(1, 2);  // PCM
            b.Le(channels, 2);
            b.Le(rate, 4);
            b.Le(rate * channels * sampleBytes, 4);
            b.Le(channels * sampleBytes, 2);
            b.Le(8 * sampleBytes, 2);
            b.Tag("data");
            b.Le(dataBytes, 4);
            for (std::int32_t v : values) b.Le(static_cast<std::uint32_t>(v), layout.SampleBytes);
            break;
        case Container::Aiff:
            b.Tag("FORM");
            b.Be(46 + dataBytes + pad, 4);
            b.Tag("AIFF");
            b.Tag("COMM");
            b.Be(18, 4);
            b.Be(channels, 2);
            b.Be(static_cast<std::uint64_t>(recipe.Frames), 4);
            b.Be(8 * sampleBytes, 2);
            b.Extended(rate);
            b.Tag("SSND");
            b.Be(8 + dataBytes + pad, 4);  // the pad counted, as libsndfile writes it
            b.Be(0, 4);                    // offset
            b.Be(0, 4);                    // block size
            for (std::int32_t v : values) b.Be(static_cast<std::uint32_t>(v), layout.SampleBytes);
            break;
        case Container::Au:
            b.Tag(".snd");
            b.Be(24, 4);  // header size
            b.Be(dataBytes, 4);
            b.Be(3, 4);  // 16-bit linear PCM
            b.Be(rate, 4);
            b.Be(channels, 4);
            for (std::int32_t v : values) b.Be(static_cast<std::uint32_t>(v), layout.SampleBytes);
            break;
        case Container::Flac:
            AppendFlac(b, recipe, values);
            break;
    }
    if (pad && (layout.Kind == Container::Wav || layout.Kind == Container::Aiff)) b.Le(0, 1);

    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.Str().data(), static_cast<std::streamsize>(b.Str().size()));
    if (!out) throw std::runtime_error("cannot create " + path);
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
