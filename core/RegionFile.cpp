#include "core/RegionFile.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/RegularFile.h"

namespace wavoria {

namespace {

struct CloseSndFile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, CloseSndFile>;

// Opens the regular file at path for reading through libsndfile, as
// core/WaveOverview.cpp does (a duplicate descriptor for the library, and a
// second open by name for a Sound Designer II file).
SndFilePtr OpenForReading(const std::string& path, SF_INFO& info)
{
    struct stat st {};
    const FileDescriptor file = OpenRegularFile(path, false, &st);
    if (!file) return nullptr;
    const int lent = ::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0);
    SndFilePtr handle(lent >= 0 ? sf_open_fd(lent, SFM_READ, &info, 1) : nullptr);
    struct stat named {};
    if (!handle && ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino) {
        info = SF_INFO{};
        handle.reset(sf_open(path.c_str(), SFM_READ, &info));
    }
    return handle;
}

// "12.345" for 12345 ms: digits and a point, whatever the locale.
std::string Seconds(std::int64_t ms)
{
    const std::uint64_t magnitude = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    std::string text = ms < 0 ? "-" : "";
    text += std::to_string(magnitude / 1000);
    const auto thousandths = static_cast<unsigned>(magnitude % 1000);
    text += '.';
    text += static_cast<char>('0' + thousandths / 100);
    text += static_cast<char>('0' + thousandths / 10 % 10);
    text += static_cast<char>('0' + thousandths % 10);
    return text;
}

// How a region's samples go from the source to the WAV.
enum class Carrier { Ints, Floats, Doubles };

struct WaveEncoding {
    int Subtype;  // SF_FORMAT_PCM_16 ...
    Carrier Through;
};

// The WAV encoding for a source of encoding format: its own where a WAV
// holds it, else 16-bit PCM for a lossy or a lossless one of 16 bits or
// fewer, 24-bit PCM for a deeper one (32-bit PCM for 32-bit ALAC). Integer
// samples go through the library's ints, which keeps them exact from any
// integer encoding to any as deep; floats and doubles go as they are.
WaveEncoding EncodingFor(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:  // the same values, offset by 128
        case SF_FORMAT_PCM_U8:
            return {SF_FORMAT_PCM_U8, Carrier::Ints};
        case SF_FORMAT_PCM_16:
            return {SF_FORMAT_PCM_16, Carrier::Ints};
        case SF_FORMAT_PCM_24:
            return {SF_FORMAT_PCM_24, Carrier::Ints};
        case SF_FORMAT_PCM_32:
            return {SF_FORMAT_PCM_32, Carrier::Ints};
        case SF_FORMAT_FLOAT:
            return {SF_FORMAT_FLOAT, Carrier::Floats};
        case SF_FORMAT_DOUBLE:
            return {SF_FORMAT_DOUBLE, Carrier::Doubles};
        case SF_FORMAT_ULAW:
            return {SF_FORMAT_ULAW, Carrier::Ints};
        case SF_FORMAT_ALAW:
            return {SF_FORMAT_ALAW, Carrier::Ints};
        // Decoders of integers: lossless ones of up to 16 bits, and the
        // lossy ADPCM and GSM codecs, whose output is 16-bit.
        case SF_FORMAT_DPCM_8:
        case SF_FORMAT_DPCM_16:
        case SF_FORMAT_DWVW_12:
        case SF_FORMAT_DWVW_16:
        case SF_FORMAT_ALAC_16:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_VOX_ADPCM:
        case SF_FORMAT_GSM610:
        case SF_FORMAT_G721_32:
        case SF_FORMAT_G723_24:
        case SF_FORMAT_G723_40:
        case SF_FORMAT_NMS_ADPCM_16:
        case SF_FORMAT_NMS_ADPCM_24:
        case SF_FORMAT_NMS_ADPCM_32:
            return {SF_FORMAT_PCM_16, Carrier::Ints};
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_DWVW_N:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
            return {SF_FORMAT_PCM_24, Carrier::Ints};
        case SF_FORMAT_ALAC_32:
            return {SF_FORMAT_PCM_32, Carrier::Ints};
        // Decoders of floats (Vorbis, Opus, MPEG), clipped to 16 bits.
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return {SF_FORMAT_PCM_16, Carrier::Floats};
        default:
            return {SF_FORMAT_PCM_24, Carrier::Floats};
    }
}

sf_count_t ReadFrames(SNDFILE* file, int* to, sf_count_t frames)
{
    return sf_readf_int(file, to, frames);
}
sf_count_t ReadFrames(SNDFILE* file, float* to, sf_count_t frames)
{
    return sf_readf_float(file, to, frames);
}
sf_count_t ReadFrames(SNDFILE* file, double* to, sf_count_t frames)
{
    return sf_readf_double(file, to, frames);
}
sf_count_t WriteFrames(SNDFILE* file, const int* from, sf_count_t frames)
{
    return sf_writef_int(file, from, frames);
}
sf_count_t WriteFrames(SNDFILE* file, const float* from, sf_count_t frames)
{
    return sf_writef_float(file, from, frames);
}
sf_count_t WriteFrames(SNDFILE* file, const double* from, sf_count_t frames)
{
    return sf_writef_double(file, from, frames);
}

// The file that a region written to dest replaces or creates: dest itself,
// or the regular file that a symbolic link there names (the link stays). st
// gets the status of a file to be replaced (st_mode 0 when there is none).
// Empty when dest is something else: a folder, a device, a link to one of
// those or to nothing.
std::string TargetOf(const std::string& dest, struct stat& st)
{
    st = {};
    if (::lstat(dest.c_str(), &st) != 0) {
        st = {};
        return errno == ENOENT ? dest : std::string();
    }
    if (S_ISREG(st.st_mode)) return dest;
    if (!S_ISLNK(st.st_mode)) return {};
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(dest.c_str(), nullptr), &std::free);
    if (!resolved || ::stat(resolved.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return resolved.get();
}

// A new file beside target, under a name of its own, removed when it goes
// unless Keep() was called.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        static std::atomic<unsigned> counter{0};
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = folder + ".wavoria-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
            do {
                fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            } while (fd_ < 0 && errno == EINTR);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) path_.clear();
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    int fd_ = -1;
    std::string path_;
};

// Frames a piece: about a megabyte of samples whatever the channel count.
sf_count_t PieceFrames(int channels)
{
    return std::clamp<sf_count_t>((sf_count_t{1} << 18) / channels, 1, sf_count_t{1} << 16);
}

// Reads past the first frames frames of file, for a format that cannot
// seek; false when it holds no more.
bool SkipFrames(SNDFILE* file, sf_count_t frames, int channels)
{
    const sf_count_t pieceFrames = PieceFrames(channels);
    std::vector<float> piece(static_cast<std::size_t>(pieceFrames) * static_cast<std::size_t>(channels));
    while (frames > 0) {
        const sf_count_t got = sf_readf_float(file, piece.data(), std::min(frames, pieceFrames));
        if (got <= 0) return false;
        frames -= got;
    }
    return true;
}

// Copies count frames from source (at the region's start) to a WAV of
// format out at target, through a temporary file; false when nothing could
// be read (*empty set) or the file could not be written.
template <typename T>
bool CopyRegion(SNDFILE* source, sf_count_t count, const std::string& target, const struct stat& replaced, SF_INFO out,
                bool clip, bool& empty)
{
    const sf_count_t pieceFrames = PieceFrames(out.channels);
    std::vector<T> piece(static_cast<std::size_t>(pieceFrames) * static_cast<std::size_t>(out.channels));
    // The first piece is read before anything is written: a source that
    // holds fewer frames than it announces may hold none of the region.
    sf_count_t got = ReadFrames(source, piece.data(), std::min(count, pieceFrames));
    empty = got <= 0;
    if (empty) return false;

    TemporaryFile temporary(target);
    if (temporary.Fd() < 0) return false;
    // A replaced file keeps its permissions.
    if (S_ISREG(replaced.st_mode)) (void)::fchmod(temporary.Fd(), replaced.st_mode & 07777);
    const int lent = ::fcntl(temporary.Fd(), F_DUPFD_CLOEXEC, 0);
    if (lent < 0) return false;
    SndFilePtr wave(sf_open_fd(lent, SFM_WRITE, &out, 1));
    if (!wave) return false;
    if (clip) sf_command(wave.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    for (sf_count_t left = count;;) {
        if (WriteFrames(wave.get(), piece.data(), got) != got) return false;
        left -= got;
        if (left <= 0) break;
        const sf_count_t want = std::min(left, pieceFrames);
        got = ReadFrames(source, piece.data(), want);
        if (got <= 0) break;  // the source ends before it said it would
    }
    if (sf_close(wave.release()) != 0) return false;
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return false;
    temporary.Keep();
    return true;
}

}  // namespace

std::string RegionFileName(const std::string& stem, std::int64_t startMs, std::int64_t endMs)
{
    std::string name = stem;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return name + ' ' + Seconds(startMs) + '-' + Seconds(endMs) + ".wav";
}

std::string WriteRegion(const std::string& source, std::int64_t start, std::int64_t end, const std::string& dest)
{
    const std::string failed = "could not write " + dest;
    try {
        SF_INFO in{};
        const SndFilePtr file = OpenForReading(source, in);
        if (!file || in.channels < 1 || in.samplerate <= 0 || in.frames < 0) return "could not open audio";
        start = std::clamp<std::int64_t>(start, 0, in.frames);
        end = std::clamp<std::int64_t>(end, 0, in.frames);
        if (start >= end) return "nothing to write";

        const WaveEncoding encoding = EncodingFor(in.format);
        SF_INFO out{};
        out.samplerate = in.samplerate;
        out.channels = in.channels;
        out.format = SF_FORMAT_WAV | encoding.Subtype;
        if (!sf_format_check(&out)) return failed;
        struct stat replaced {};
        const std::string target = TargetOf(dest, replaced);
        if (target.empty()) return failed;

        if (start > 0 && sf_seek(file.get(), start, SEEK_SET) != start && !SkipFrames(file.get(), start, in.channels))
            return "nothing to write";
        const bool clip = encoding.Through != Carrier::Ints && encoding.Subtype != SF_FORMAT_FLOAT &&
                          encoding.Subtype != SF_FORMAT_DOUBLE;
        bool empty = false;
        bool written = false;
        switch (encoding.Through) {
            case Carrier::Ints:
                written = CopyRegion<int>(file.get(), end - start, target, replaced, out, clip, empty);
                break;
            case Carrier::Floats:
                written = CopyRegion<float>(file.get(), end - start, target, replaced, out, clip, empty);
                break;
            case Carrier::Doubles:
                written = CopyRegion<double>(file.get(), end - start, target, replaced, out, clip, empty);
                break;
        }
        if (empty) return "nothing to write";
        return written ? std::string() : failed;
    } catch (...) {
        return failed;  // out of memory
    }
}

}  // namespace wavoria
