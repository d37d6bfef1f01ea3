/*
 * Runs libsndfile in both directions so that tests can compare what it writes with what it reads.
 * A row of the sample table goes through RecipeFor to become a recipe, WriteWithLibrary encodes
 * that recipe's generated signal into a file, and ReadWithLibrary decodes the file into
 * interleaved doubles. The writer reports trouble as text, while the reader answers an unopenable
 * file with an empty vector.
 */
#include "tests/support/LibraryAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

namespace wavoria::test {

const std::vector<FormatSample>& FormatSamples()
{
    // Built on the first call and kept until the program ends, so references to the table or its
    // rows stay valid between tests.
    static const std::vector<FormatSample> samples = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wave.wav", 44100, 2, true},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "extensible.wav", 48000, 2, true},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "lossless.flac", 48000, 2, true},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "vorbis.ogg", 44100, 2, false},
        {SF_FORMAT_OGG | SF_FORMAT_OPUS, "opus.opus", 48000, 2, false},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mpeg.mp3", 44100, 2, false},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "apple.aiff", 44100, 2, true},
        {SF_FORMAT_AU | SF_FORMAT_PCM_16, "sun.snd", 22050, 1, true},
        {SF_FORMAT_CAF | SF_FORMAT_FLOAT, "core.caf", 96000, 2, true},
        {SF_FORMAT_W64 | SF_FORMAT_PCM_16, "wave64.w64", 44100, 3, true},
        {SF_FORMAT_RF64 | SF_FORMAT_PCM_24, "riff64.rf64", 44100, 2, true},
        {SF_FORMAT_SD2 | SF_FORMAT_PCM_16, "designer.sd2", 44100, 2, true},
        {SF_FORMAT_VOC | SF_FORMAT_PCM_16, "creative.voc", 44100, 1, true},
        {SF_FORMAT_SVX | SF_FORMAT_PCM_16, "amiga.iff", 22050, 1, true},
        {SF_FORMAT_AVR | SF_FORMAT_PCM_16, "research.avr", 44100, 2, true},
        {SF_FORMAT_SDS | SF_FORMAT_PCM_16, "dump.sds", 20000, 1, true},  // whole 40-frame packets
        {SF_FORMAT_XI | SF_FORMAT_DPCM_16, "tracker.xi", 44100, 1, true},
        {SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, "akai.snd", 44100, 2, true},
        {SF_FORMAT_NIST | SF_FORMAT_PCM_16, "sphere.sph", 16000, 1, true},
        {SF_FORMAT_IRCAM | SF_FORMAT_PCM_16, "carl.sf", 44100, 2, true},
        {SF_FORMAT_HTK | SF_FORMAT_PCM_16, "toolkit.htk", 16000, 1, true},
        {SF_FORMAT_MAT4 | SF_FORMAT_DOUBLE, "octave.mat", 44100, 2, true},
        {SF_FORMAT_MAT5 | SF_FORMAT_PCM_16, "matlab.mat", 44100, 2, true},
        {SF_FORMAT_PAF | SF_FORMAT_PCM_24, "paris.paf", 44100, 2, true},
        {SF_FORMAT_PVF | SF_FORMAT_PCM_16, "voice.pvf", 8000, 1, true},
        {SF_FORMAT_WVE | SF_FORMAT_ALAW, "psion.wve", 8000, 1, false},
    };
    return samples;
}

AudioRecipe RecipeFor(const FormatSample& sample, int ms)
{
    AudioRecipe recipe;
    recipe.Format = sample.Format;
    recipe.SampleRate = sample.SampleRate;
    recipe.Channels = sample.Channels;
    // Widened before multiplying: 96000 Hz for 30000 ms makes 2,880,000,000, too much for 32 bits.
    // The division drops a partial frame, so 22050 Hz for 15 ms gives 330. At 20000 Hz an even ms
    // fills whole 40-frame packets.
    recipe.Frames = static_cast<std::int64_t>(sample.SampleRate) * ms / 1000;
    return recipe;
}

std::string WriteWithLibrary(const std::string& path, const AudioRecipe& recipe)
{
    SF_INFO info{};
    info.samplerate = recipe.SampleRate;
    info.channels = recipe.Channels;
    info.format = recipe.Format;
    // Checked before anything touches the disk, so a refused combination leaves no folder or file
    // behind.
    if (!sf_format_check(&info)) return "the library here does not write this format, rate and channel count";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed open gives no handle; null asks for the error of that last open.
    if (!file) return std::string("the library here cannot write it: ") + sf_strerror(nullptr);
    const std::vector<double> samples = MakeSamples(recipe);
    // Counts frames, not single values: 4410 frames of 3 channels pass 13230 doubles and return
    // 4410.
    const sf_count_t written = sf_writef_double(file, samples.data(), recipe.Frames);
    sf_close(file);
    if (written != recipe.Frames) return "the library wrote fewer frames than asked";
    return {};
}

std::vector<double> ReadWithLibrary(const std::string& path, std::int64_t frames)
{
    // The library wants the format zeroed when it opens a file with a header for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    // Capped at the file's own length: asking for 5000 frames of a 4410-frame stereo file
    // allocates 8820 doubles.
    std::vector<double> samples(static_cast<std::size_t>(std::min<sf_count_t>(frames, info.frames) * info.channels));
    const sf_count_t got =
        sf_readf_double(file, samples.data(), static_cast<sf_count_t>(samples.size()) / info.channels);
    sf_close(file);
    // Keeps just the frames that were decoded, so a short read leaves no trailing zeros that look
    // like silence.
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    return samples;
}

}  // namespace wavoria::test
