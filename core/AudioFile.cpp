#include "core/AudioFile.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "core/RegularFile.h"
#include "core/Rounding.h"

namespace wavoria {

namespace {

// ---- opening ------------------------------------------------------------

// libsndfile keeps the error of the last open in process-wide state
// (sf_error(nullptr), sf_strerror(nullptr)), which every open writes: it is
// cleared as an open starts and set when it fails. Nothing here reads it (a
// failure is only ever a 0 or false), so opens run in parallel without a
// lock, and no lock is held across file I/O. Code that wanted the reason of
// a failed open would have to serialise every open with it.

// True when path names the regular file open as fd.
bool NamesSameRegularFile(const std::string& path, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

struct CloseSndFile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, CloseSndFile>;

// Where a seek of libsndfile's virtual I/O leads from pos in a file of
// size bytes; negative when it leads before the start.
sf_count_t SeekTarget(sf_count_t pos, sf_count_t size, sf_count_t offset, int whence)
{
    switch (whence) {
        case SEEK_CUR:
            return pos + offset;
        case SEEK_END:
            return size + offset;
        default:
            return offset;
    }
}

// A descriptor read for libsndfile in large blocks. The library asks for a
// few kilobytes at a time (its conversion buffer), and from the page cache a
// call into the kernel costs more than copying the bytes once more: the
// 5 s of a picture take fifteen reads instead of sixty, and the library
// reads a folder of pictures in a quarter less time. Blocks start small and double, so that reading a header alone (the
// facts of a file) asks a slow drive for no more than the library would.
// Reads use pread, so the descriptor's own offset stays put.
struct BlockReader {
    static constexpr std::size_t FirstBlockSize = std::size_t{1} << 13;
    static constexpr std::size_t BlockSize = std::size_t{1} << 16;

    BlockReader(int fd, sf_count_t size) : Fd(fd), Size(size) {}

    int Fd;
    sf_count_t Size;  // at the open, as the library's own fstat would see it
    sf_count_t Pos = 0;
    std::unique_ptr<unsigned char[]> Block = std::make_unique_for_overwrite<unsigned char[]>(BlockSize);
    std::size_t NextSize = FirstBlockSize;
    sf_count_t BlockStart = 0;
    sf_count_t BlockLength = 0;

    static sf_count_t Length(void* user) { return static_cast<BlockReader*>(user)->Size; }

    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        auto* r = static_cast<BlockReader*>(user);
        const sf_count_t pos = SeekTarget(r->Pos, r->Size, offset, whence);
        if (pos < 0) return -1;
        r->Pos = pos;
        return pos;
    }

    static sf_count_t Read(void* ptr, sf_count_t count, void* user)
    {
        auto* r = static_cast<BlockReader*>(user);
        auto* to = static_cast<unsigned char*>(ptr);
        sf_count_t done = 0;
        while (count > 0) {
            if (r->Pos >= r->BlockStart && r->Pos < r->BlockStart + r->BlockLength) {
                const sf_count_t n = std::min(count, r->BlockStart + r->BlockLength - r->Pos);
                std::memcpy(to, r->Block.get() + (r->Pos - r->BlockStart), static_cast<std::size_t>(n));
                to += n;
                count -= n;
                done += n;
                r->Pos += n;
                continue;
            }
            // A request as large as a block goes straight to the caller.
            const bool direct = count >= static_cast<sf_count_t>(BlockSize);
            const ssize_t got = ::pread(r->Fd, direct ? to : r->Block.get(),
                                        direct ? static_cast<std::size_t>(count) : r->NextSize, r->Pos);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            if (direct) {
                to += got;
                count -= got;
                done += got;
                r->Pos += got;
            } else {
                r->BlockStart = r->Pos;
                r->BlockLength = got;
                r->NextSize = std::min(2 * r->NextSize, BlockSize);
            }
        }
        return done;
    }

    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t Tell(void* user) { return static_cast<BlockReader*>(user)->Pos; }
};

// An open audio file: the library's handle and the descriptor it was opened
// from. A file read goes through a BlockReader on the descriptor. A file
// written gets a duplicate of the descriptor, which the library owns: it
// closes that at sf_close, and also when it refuses the file (whatever
// close_desc says, in some versions), so the original stays ours to close.
struct OpenAudio {
    FileDescriptor File;
    std::unique_ptr<BlockReader> Reader;
    SndFilePtr Handle;  // declared last: closed first, as it may still write a header
};

// Opens a regular file through libsndfile (SFM_READ or SFM_WRITE). The
// descriptor stays open when the library refuses the file, so that the
// caller can still look at its bytes.
OpenAudio OpenSndFile(const std::string& path, int mode, SF_INFO& sfinfo)
{
    struct stat st {};
    OpenAudio audio{OpenRegularFile(path, mode == SFM_WRITE, &st), nullptr, nullptr};
    if (!audio.File) return audio;
    if (mode == SFM_READ) {
        audio.Reader = std::make_unique<BlockReader>(audio.File.Get(), static_cast<sf_count_t>(st.st_size));
        SF_VIRTUAL_IO io{&BlockReader::Length, &BlockReader::Seek, &BlockReader::Read, &BlockReader::Write,
                         &BlockReader::Tell};
        audio.Handle.reset(sf_open_virtual(&io, SFM_READ, &sfinfo, audio.Reader.get()));
    } else {
        const int lent = ::fcntl(audio.File.Get(), F_DUPFD_CLOEXEC, 0);
        if (lent >= 0) audio.Handle.reset(sf_open_fd(lent, mode, &sfinfo, 1));
    }
    // A Sound Designer II file keeps its format in a resource fork that the
    // library finds by the file's name, so from a descriptor it is refused.
    // A refused file gets a second open by name, once the name is seen to
    // still be the regular file just opened: so this open cannot wait either
    // (short of the file being swapped for another in between).
    if (!audio.Handle && mode == SFM_READ && NamesSameRegularFile(path, audio.File.Get())) {
        sfinfo = SF_INFO{};
        audio.Handle.reset(sf_open(path.c_str(), SFM_READ, &sfinfo));
    }
    return audio;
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
        const sf_count_t pos = SeekTarget(m->Pos, m->Size, offset, whence);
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
SndFilePtr OpenImage(MemoryFile& memory, SF_INFO& sfinfo)
{
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
    return SndFilePtr(sf_open_virtual(&io, SFM_READ, &sfinfo, &memory));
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

// Values read in the first block; each later block is as large as all
// read before it. Memory so grows only with the values a file really
// delivers - a compressed format's header may announce any number of frames,
// whatever the file's size - and costs at most about twice what was read.
// The first block is small, so that a header announcing minutes costs no
// more than the file holds; a buffer reused from file to file (a picture
// worker's) keeps its room, and a usual picture takes a few reads.
constexpr std::size_t FirstBlockValues = std::size_t{1} << 16;

// Up to this many values (5 s of stereo at 96 kHz) a short file is padded
// with zeros to the length its header announces.
constexpr std::uint64_t MaxPaddedValues = std::uint64_t{1} << 20;

// Reads up to count values (whole frames of channels values) into samples
// from its start, block by block with read(where, values) -> values read.
// Values samples holds already serve as room (no clearing); afterwards it
// holds exactly the whole frames read, whose number is returned.
template <typename T, typename Read>
std::size_t ReadBlocks(std::vector<T>& samples, std::size_t count, std::size_t channels, Read read)
{
    std::size_t size = 0;
    while (size < count) {
        std::size_t want = std::min(count - size, std::max(size, FirstBlockValues));
        want -= want % channels;  // the library reads whole frames only
        if (want == 0) break;
        if (samples.size() < size + want) samples.resize(size + want);
        const sf_count_t got = read(samples.data() + size, want);
        if (got <= 0) break;
        size += std::min(static_cast<std::size_t>(got), want);
        if (static_cast<std::size_t>(got) < want) break;  // the file ends here
    }
    size -= size % channels;
    samples.resize(size);
    return size;
}

bool DecodeOpened(SNDFILE* file, const SF_INFO& info, DecodedSound& sound, std::size_t maxSamples = SIZE_MAX)
{
    if (info.channels < 1 || info.channels > MaxSoundChannels || info.samplerate <= 0 || info.frames < 0) return false;
    const auto channels = static_cast<std::size_t>(info.channels);
    const auto frames = std::min(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, MaxSoundFrames)),
                                 maxSamples / channels);
    std::vector<float> samples;
    ReadBlocks(samples, frames * channels, channels,
               [file](float* to, std::size_t n) { return sf_read_float(file, to, static_cast<sf_count_t>(n)); });
    sound.Samples = std::move(samples);
    sound.Channels = info.channels;
    sound.SampleRate = info.samplerate;
    return true;
}

void SetSilent(DecodedSound& sound)
{
    sound.Samples.clear();
    sound.Channels = 1;
    sound.SampleRate = 44100;
}

// What a read of the first limitMs of an opened file takes: its format into
// read, and the number of values (whole frames) into count. False when the
// format makes no sense for it.
bool PlanRead(const SF_INFO& sfinfo, std::int32_t limitMs, AudioInfo& read, std::size_t& count)
{
    // A broken header must not lead to a division by zero or a huge allocation.
    if (sfinfo.samplerate <= 0 || sfinfo.channels < 1 || sfinfo.channels > MaxChannels) return false;

    read = AudioInfo{};
    read.Format = sfinfo.format;
    read.SampleRate = sfinfo.samplerate;
    read.Channels = sfinfo.channels;

    std::uint32_t frames = static_cast<std::uint32_t>(sfinfo.frames);  // its low 32 bits
    read.LengthMs = RoundHalfAway(static_cast<double>(frames) / read.SampleRate * 1000.0);

    if (limitMs != NoLimit) {
        const auto limitFrames = static_cast<std::uint32_t>(RoundHalfAway(read.SampleRate * (limitMs / 1000.0)));
        if (limitFrames < frames) frames = limitFrames;
    }

    const std::uint64_t values = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(read.Channels);
    if (values > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    count = static_cast<std::size_t>(values);
    return true;
}

// The library's read for a buffer of shorts, ints or doubles.
sf_count_t ReadValues(SNDFILE* file, short* to, std::size_t n)
{
    return sf_read_short(file, to, static_cast<sf_count_t>(n));
}
sf_count_t ReadValues(SNDFILE* file, int* to, std::size_t n)
{
    return sf_read_int(file, to, static_cast<sf_count_t>(n));
}
sf_count_t ReadValues(SNDFILE* file, double* to, std::size_t n)
{
    return sf_read_double(file, to, static_cast<sf_count_t>(n));
}

// Reads the count values that PlanRead worked out of file into samples and
// returns how many samples holds.
template <typename T>
std::int32_t ReadPlanned(SNDFILE* file, std::vector<T>& samples, std::size_t count, int channels)
{
    std::size_t got = ReadBlocks(samples, count, static_cast<std::size_t>(channels),
                                 [file](T* to, std::size_t n) { return ReadValues(file, to, n); });
    // What a file shorter than its header announces does not deliver reads
    // as silence, so its picture keeps the announced time scale. Only as far
    // as a usual preview reaches, though: a header is not trusted with more
    // memory than that.
    if (got < count && count <= MaxPaddedValues) {
        samples.resize(count);  // the new values are zeros
        got = count;
    }
    return static_cast<std::int32_t>(got);
}

// Opens path, and when its format makes sense hands the open file to
// read(file, format word, values to read, channels), then fills info; false
// when the file cannot be read. May throw (out of memory, or from the
// library).
template <typename Read>
bool ReadOpened(const std::string& path, std::int32_t limitMs, AudioInfo& info, Read read)
{
    SF_INFO sfinfo{};
    const OpenAudio audio = OpenSndFile(path, SFM_READ, sfinfo);
    AudioInfo planned;
    std::size_t count = 0;
    if (!audio.Handle || !PlanRead(sfinfo, limitMs, planned, count)) return false;
    read(audio.Handle.get(), sfinfo.format, count, planned.Channels);
    info = planned;
    return true;
}

// The buffer a picture of a file of this format reads into. Integer PCM in
// these containers goes through the library's plain PCM codec, whose
// doubles are its integers times 2^-15 (8 and 16 bits, read as shorts) or
// 2^-31 (24 and 32 bits, read as ints): exact, so both give the same picture.
// Other containers may bring codecs of their own, and are read as doubles.
WaveSamples::Kind WaveSampleKind(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_AU:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
        case SF_FORMAT_CAF:
            break;
        default:
            return WaveSamples::Kind::Doubles;
    }
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
            return WaveSamples::Kind::Shorts;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return WaveSamples::Kind::Ints;
        default:
            return WaveSamples::Kind::Doubles;
    }
}

}  // namespace

// ---- the catalogue's reads and writes -------------------------------------

int ReadAudio(const std::string& path, std::int32_t limitMs, AudioInfo& info, AudioData& data)
{
    // The buffer keeps its capacity (and old values) for the next file; a
    // failed read leaves it empty.
    data.SampleCount = 0;
    try {
        if (ReadOpened(path, limitMs, info, [&](SNDFILE* file, int, std::size_t count, int channels) {
                data.SampleCount = ReadPlanned(file, data.Samples, count, channels);
            }))
            return 1;
        data.Samples.clear();
    } catch (...) {
        // Out of memory, most likely: as unreadable, and the memory goes too.
        data.Release();
    }
    return 0;
}

int ReadWaveSamples(const std::string& path, std::int32_t limitMs, AudioInfo& info, WaveSamples& samples)
{
    samples.SampleCount = 0;
    try {
        if (ReadOpened(path, limitMs, info, [&](SNDFILE* file, int format, std::size_t count, int channels) {
                samples.Type = WaveSampleKind(format);
                switch (samples.Type) {
                    case WaveSamples::Kind::Shorts:
                        samples.SampleCount = ReadPlanned(file, samples.Shorts, count, channels);
                        break;
                    case WaveSamples::Kind::Ints:
                        samples.SampleCount = ReadPlanned(file, samples.Ints, count, channels);
                        break;
                    case WaveSamples::Kind::Doubles:
                        samples.SampleCount = ReadPlanned(file, samples.Doubles, count, channels);
                        break;
                }
            }))
            return 1;
        samples.Doubles.clear();
        samples.Ints.clear();
        samples.Shorts.clear();
    } catch (...) {
        samples.Release();
    }
    return 0;
}

bool ReadStatedFacts(const std::string& path, StatedFacts& facts)
{
    try {
        SF_INFO sfinfo{};
        const OpenAudio audio = OpenSndFile(path, SFM_READ, sfinfo);
        if (!audio.Handle) return false;
        SNDFILE* file = audio.Handle.get();
        StatedFacts read;
        SF_LOOP_INFO loop{};
        if (sf_command(file, SFC_GET_LOOP_INFO, &loop, sizeof loop) == SF_TRUE) {
            if (loop.bpm > 0 && std::isfinite(loop.bpm)) read.Bpm = loop.bpm;
            if (loop.root_key >= 0 && loop.root_key <= 127) read.RootNote = loop.root_key;
            read.Loop = loop.loop_mode != SF_LOOP_NONE;
        }
        SF_INSTRUMENT instrument{};
        if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
            if (!read.RootNote && instrument.basenote >= 0) read.RootNote = instrument.basenote;
            if (!read.Loop && instrument.loop_count > 0) read.Loop = true;
        }
        facts = read;
        return true;
    } catch (...) {
        return false;
    }
}

int WriteWave(const std::string& path, const AudioInfo& info, const AudioData& data)
{
    if (data.Samples.empty() || data.SampleCount == 0) return 0;

    SF_INFO sfinfo{};
    sfinfo.samplerate = info.SampleRate;
    sfinfo.channels = info.Channels;
    sfinfo.format = WaveFormat16;
    try {
        const OpenAudio audio = OpenSndFile(path, SFM_WRITE, sfinfo);
        if (!audio.Handle) return 0;
        const auto count = std::min<std::size_t>(data.Samples.size(), static_cast<std::size_t>(data.SampleCount));
        sf_write_double(audio.Handle.get(), data.Samples.data(), static_cast<sf_count_t>(count));
    } catch (...) {
        return 0;
    }
    return 1;
}

// ---- whole sounds -----------------------------------------------------------

bool DecodeSoundFile(const std::string& path, DecodedSound& sound, std::size_t maxSamples)
{
    try {
        SF_INFO info{};
        const OpenAudio audio = OpenSndFile(path, SFM_READ, info);
        if (!audio.File) return false;
        if (audio.Handle) return DecodeOpened(audio.Handle.get(), info, sound, maxSamples);
        // libsndfile refuses a WAV without a data chunk; look whether that is all.
        unsigned char head[4096];
        const ssize_t got = ::pread(audio.File.Get(), head, sizeof head, 0);
        if (got <= 0 || !IsWaveWithoutData(head, static_cast<std::size_t>(got))) return false;
        SetSilent(sound);
        return true;
    } catch (...) {
        return false;  // sound is as it was
    }
}

bool DecodeSoundImage(const void* bytes, std::size_t size, DecodedSound& sound)
{
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<sf_count_t>::max())) return false;
    try {
        MemoryFile memory{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size)};
        SF_INFO info{};
        if (const SndFilePtr file = OpenImage(memory, info)) return DecodeOpened(file.get(), info, sound);
        if (!IsWaveWithoutData(memory.Bytes, size)) return false;
        SetSilent(sound);
        return true;
    } catch (...) {
        return false;  // sound is as it was
    }
}

// ---- sounds read in pieces ------------------------------------------------

struct SoundFileReader::File {
    OpenAudio Audio;
};

SoundFileReader::SoundFileReader() = default;
SoundFileReader::~SoundFileReader() = default;

bool SoundFileReader::Open(const std::string& path)
{
    file_.reset();
    channels_ = sampleRate_ = 0;
    frames_ = 0;
    try {
        SF_INFO info{};
        auto file = std::make_unique<File>(File{OpenSndFile(path, SFM_READ, info)});
        if (!file->Audio.Handle || info.channels < 1 || info.channels > MaxSoundChannels || info.samplerate <= 0 ||
            info.frames < 0)
            return false;
        file_ = std::move(file);
        channels_ = info.channels;
        sampleRate_ = info.samplerate;
        frames_ = info.frames;
        return true;
    } catch (...) {
        return false;  // out of memory: as unreadable
    }
}

bool SoundFileReader::Seek(std::int64_t frame)
{
    if (!file_ || frame < 0 || frame > frames_) return false;
    return sf_seek(file_->Audio.Handle.get(), frame, SEEK_SET) == frame;
}

std::int64_t SoundFileReader::Read(float* to, std::int64_t frames)
{
    if (!file_ || frames <= 0) return 0;
    return std::max<sf_count_t>(sf_readf_float(file_->Audio.Handle.get(), to, frames), 0);
}

}  // namespace wavoria
