#include "core/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "core/Rounding.h"

namespace wavoria {

namespace {

// libsndfile keeps the error of a failed open in one global; opens from
// several threads are serialised so that state is never written twice at once.
std::mutex& OpenMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

SNDFILE* OpenLocked(const std::string& path, int mode, SF_INFO& sfinfo)
{
    std::lock_guard lock(OpenMutex());
    SNDFILE* f = sf_open(path.c_str(), mode, &sfinfo);
    if (!f) sf_error(nullptr);  // read (and so settle) the global error under the lock
    return f;
}

SNDFILE* OpenVirtualLocked(SF_VIRTUAL_IO& io, int mode, SF_INFO& sfinfo, void* user)
{
    std::lock_guard lock(OpenMutex());
    SNDFILE* f = sf_open_virtual(&io, mode, &sfinfo, user);
    if (!f) sf_error(nullptr);
    return f;
}

int ReadAudio(const std::string& path, std::int32_t limitMs, AudioInfo& info, AudioData& data)
{
    // The buffer keeps its capacity (and old values) for the next file; a
    // failed read leaves it empty.
    data.SampleCount = 0;
    auto fail = [&data](SNDFILE* f) {
        if (f) sf_close(f);
        data.Samples.clear();
        return 0;
    };

    SF_INFO sfinfo{};
    SNDFILE* f = OpenLocked(path, SFM_READ, sfinfo);
    if (!f) return fail(nullptr);

    // A broken header must not lead to a division by zero or a huge allocation.
    if (sfinfo.samplerate <= 0 || sfinfo.channels < 1 || sfinfo.channels > MaxChannels) return fail(f);

    AudioInfo read;
    read.Format = sfinfo.format;
    read.SampleRate = sfinfo.samplerate;
    read.Channels = sfinfo.channels;

    std::uint32_t frames = static_cast<std::uint32_t>(sfinfo.frames);  // its low 32 bits
    read.LengthMs = RoundHalfAway(static_cast<double>(frames) / read.SampleRate * 1000.0);

    if (limitMs != NoLimit) {
        const auto limitFrames = static_cast<std::uint32_t>(RoundHalfAway(read.SampleRate * (limitMs / 1000.0)));
        if (limitFrames < frames) frames = limitFrames;
    }

    const std::uint64_t count = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(read.Channels);
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return fail(f);
    info = read;

    data.SampleCount = static_cast<std::int32_t>(count);
    data.Samples.resize(count);
    const sf_count_t got = count > 0 ? sf_read_double(f, data.Samples.data(), static_cast<sf_count_t>(count)) : 0;
    sf_close(f);
    // Zeros stand for what a short file does not deliver; only that part is
    // cleared, since the rest was just read (a whole clear costs a pass over
    // megabytes per thumbnail).
    std::fill(data.Samples.begin() + std::clamp<sf_count_t>(got, 0, static_cast<sf_count_t>(count)), data.Samples.end(),
              0.0);
    return 1;
}

int WriteWave(const std::string& path, const AudioInfo& info, const AudioData& data)
{
    if (data.Samples.empty() || data.SampleCount == 0) return 0;

    SF_INFO sfinfo{};
    sfinfo.samplerate = info.SampleRate;
    sfinfo.channels = info.Channels;
    sfinfo.format = WaveFormat16;
    SNDFILE* f = OpenLocked(path, SFM_WRITE, sfinfo);
    if (!f) return 0;
    const auto count = std::min<std::size_t>(data.Samples.size(), static_cast<std::size_t>(data.SampleCount));
    sf_write_double(f, data.Samples.data(), static_cast<sf_count_t>(count));
    sf_close(f);
    return 1;
}

}  // namespace wavoria
