#include "core/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/Rounding.h"

namespace wavoria {

namespace {

// ---- opening ------------------------------------------------------------

struct CloseSndFile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, CloseSndFile>;

// libsndfile keeps the error of a failed open in one global; every open in
// the program goes through here, so that state is never written twice at once.
std::mutex& OpenMutex()
{
    static std::mutex m;
    return m;
}

SndFilePtr OpenLocked(const std::string& path, int mode, SF_INFO& sfinfo)
{
    std::lock_guard lock(OpenMutex());
    SNDFILE* f = sf_open(path.c_str(), mode, &sfinfo);
    if (!f) sf_error(nullptr);  // read (and so settle) the global error under the lock
    return SndFilePtr(f);
}

// A file image in memory, read through libsndfile's virtual I/O.
struct MemoryFile {
    const unsigned char* Bytes;
    sf_count_t Size;
    sf_count_t Pos = 0;

    static sf_count_t Length(void* user) { return static_cast<MemoryFile*>(user)->Size; }

    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        auto* m = static_cast<MemoryFile*>(user);
        sf_count_t base = 0;
        switch (whence) {
            case SEEK_CUR:
                base = m->Pos;
                break;
            case SEEK_END:
                base = m->Size;
                break;
            default:
                break;
        }
        const sf_count_t pos = base + offset;
        if (pos < 0 || pos > m->Size) return -1;
        m->Pos = pos;
        return pos;
    }

    static sf_count_t Read(void* ptr, sf_count_t count, void* user)
    {
        auto* m = static_cast<MemoryFile*>(user);
        const sf_count_t n = std::clamp<sf_count_t>(m->Size - m->Pos, 0, std::max<sf_count_t>(count, 0));
        if (n > 0) std::memcpy(ptr, m->Bytes + m->Pos, static_cast<std::size_t>(n));
        m->Pos += n;
        return n;
    }

    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->Pos; }
};

// memory must outlive the returned handle.
SndFilePtr OpenImageLocked(MemoryFile& memory, SF_INFO& sfinfo)
{
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
    std::lock_guard lock(OpenMutex());
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &sfinfo, &memory);
    if (!f) sf_error(nullptr);
    return SndFilePtr(f);
}

// ---- decoding whole sounds ----------------------------------------------

std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A RIFF WAVE image whose chunks hold a format but no data: a valid sound
// that libsndfile refuses because it has nothing to read.
bool IsWaveWithoutData(const unsigned char* bytes, std::size_t size)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::string_view id(reinterpret_cast<const char*>(bytes + pos), 4);
        const std::size_t length = Le32(bytes + pos + 4);
        if (id == "data") return false;
        if (id == "fmt ") format = true;
        if (length > size - pos - 8) break;
        pos += 8 + length + (length & 1);
    }
    return format;
}

bool DecodeOpened(SNDFILE* file, const SF_INFO& info, DecodedSound& sound)
{
    if (info.channels < 1 || info.channels > MaxSoundChannels || info.samplerate <= 0 || info.frames < 0) return false;
    const sf_count_t frames = std::min<sf_count_t>(info.frames, MaxSoundFrames);
    sound.Channels = info.channels;
    sound.SampleRate = info.samplerate;
    sound.Samples.assign(static_cast<std::size_t>(frames * info.channels), 0.0f);
    const sf_count_t got = frames > 0 ? sf_readf_float(file, sound.Samples.data(), frames) : 0;
    sound.Samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    return true;
}

void SetSilent(DecodedSound& sound)
{
    sound.Samples.clear();
    sound.Channels = 1;
    sound.SampleRate = 44100;
}

}  // namespace

// ---- the catalogue's reads and writes -------------------------------------

int ReadAudio(const std::string& path, std::int32_t limitMs, AudioInfo& info, AudioData& data)
{
    // The buffer keeps its capacity (and old values) for the next file; a
    // failed read leaves it empty.
    data.SampleCount = 0;
    auto fail = [&data] {
        data.Samples.clear();
        return 0;
    };

    SF_INFO sfinfo{};
    const SndFilePtr f = OpenLocked(path, SFM_READ, sfinfo);
    if (!f) return fail();

    // A broken header must not lead to a division by zero or a huge allocation.
    if (sfinfo.samplerate <= 0 || sfinfo.channels < 1 || sfinfo.channels > MaxChannels) return fail();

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
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return fail();
    info = read;

    data.SampleCount = static_cast<std::int32_t>(count);
    data.Samples.resize(count);
    const sf_count_t got = count > 0 ? sf_read_double(f.get(), data.Samples.data(), static_cast<sf_count_t>(count)) : 0;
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
    const SndFilePtr f = OpenLocked(path, SFM_WRITE, sfinfo);
    if (!f) return 0;
    const auto count = std::min<std::size_t>(data.Samples.size(), static_cast<std::size_t>(data.SampleCount));
    sf_write_double(f.get(), data.Samples.data(), static_cast<sf_count_t>(count));
    return 1;
}

// ---- whole sounds -----------------------------------------------------------

bool DecodeSoundFile(const std::string& path, DecodedSound& sound)
{
    SF_INFO info{};
    if (const SndFilePtr file = OpenLocked(path, SFM_READ, info)) return DecodeOpened(file.get(), info, sound);
    // libsndfile refuses a WAV without a data chunk; look whether that is all.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (!IsWaveWithoutData(head.data(), head.size())) return false;
    SetSilent(sound);
    return true;
}

bool DecodeSoundImage(const void* bytes, std::size_t size, DecodedSound& sound)
{
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<sf_count_t>::max())) return false;
    MemoryFile memory{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size)};
    SF_INFO info{};
    if (const SndFilePtr file = OpenImageLocked(memory, info)) return DecodeOpened(file.get(), info, sound);
    if (!IsWaveWithoutData(memory.Bytes, size)) return false;
    SetSilent(sound);
    return true;
}

}  // namespace wavoria
