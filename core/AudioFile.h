#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AudioInfo.h"

namespace wavoria {

// Samples read from a file: interleaved, nominally -1.0 .. +1.0.
struct AudioData {
    AudioInfo Info;
    std::vector<double> Samples;   // empty: none
    std::int32_t SampleCount = 0;  // frames x channels

    // Frees the samples; a holder that reads file after file may skip this
    // and let ReadAudio reuse the buffer.
    void Release()
    {
        std::vector<double>().swap(Samples);
        SampleCount = 0;
    }
};

// Samples read for drawing a waveform. A file of integer PCM in one of the
// common containers keeps its values as the integers the library reads (16
// bits for 8- and 16-bit files, 32 bits for 24- and 32-bit ones), every other
// file its doubles. Scaled by ShortScale or IntScale, an integer is exactly
// the double that ReadAudio reads for it, so the picture drawn is the same,
// from a half or a quarter of the memory and without the library's
// conversion to doubles.
struct WaveSamples {
    enum class Kind { Doubles, Ints, Shorts };
    static constexpr double ShortScale = 1.0 / 0x8000;
    static constexpr double IntScale = 1.0 / 0x80000000u;

    Kind Type = Kind::Doubles;
    std::vector<double> Doubles;
    std::vector<std::int32_t> Ints;
    std::vector<std::int16_t> Shorts;
    std::int32_t SampleCount = 0;  // frames x channels, in the buffer of Type

    // What the three buffers hold room for, in bytes.
    std::size_t CapacityBytes() const
    {
        return Doubles.capacity() * sizeof(double) + Ints.capacity() * sizeof(std::int32_t) +
               Shorts.capacity() * sizeof(std::int16_t);
    }
    // The room of the buffer of Type, in values.
    std::size_t Capacity() const
    {
        return Type == Kind::Doubles ? Doubles.capacity()
                                     : Type == Kind::Ints ? Ints.capacity() : Shorts.capacity();
    }
    void Release()
    {
        std::vector<double>().swap(Doubles);
        std::vector<std::int32_t>().swap(Ints);
        std::vector<std::int16_t>().swap(Shorts);
        SampleCount = 0;
    }
};

constexpr std::int32_t NoLimit = -1;
constexpr std::int32_t MaxChannels = 1024;
constexpr std::int32_t WaveFormat16 = 0x10002;  // WAV container, 16-bit PCM

// Every operation below opens regular files only: a FIFO, a device or a
// socket is refused at once, as a file that cannot be opened, without
// waiting for it. None holds a lock while it reads or writes, none throws
// (running out of memory fails like an unreadable file), and the memory a
// read takes grows with the samples the file really delivers, never with
// what its header announces.

// Reads the format into info and the first limitMs milliseconds (NoLimit: all)
// of samples into data. Returns 1, or 0 when the file cannot be opened or its
// format makes no sense (rate 0, no channels, a sample count beyond 32 bits);
// info is then left as it was. A file that delivers fewer samples than its
// header announces gives those it delivers (whole frames), while LengthMs
// still says what the header announced.
// Safe to call from many threads at once.
int ReadAudio(const std::string& path, std::int32_t limitMs, AudioInfo& info, AudioData& data);

// ReadAudio for a picture: the same values, of the same file, into the
// buffer that suits its format (see WaveSamples). Buffers not used for the
// file keep their room for the next one.
int ReadWaveSamples(const std::string& path, std::int32_t limitMs, AudioInfo& info, WaveSamples& samples);

// What a file states of itself in its chunks, as libsndfile reads them: the
// loop chunk (a WAV's ACID chunk, an AIFF's or CAF's loop data: tempo, root
// note, loop or one-shot) and the instrument chunk (root note, loop points).
// A member is missing where the file says nothing of it.
struct StatedFacts {
    std::optional<double> Bpm;
    std::optional<int> RootNote;  // a MIDI note number, 0-127
    std::optional<bool> Loop;     // false: a one-shot

    friend bool operator==(const StatedFacts&, const StatedFacts&) = default;
};

// Reads them from path; false when the file cannot be opened as audio
// (facts is then left as it was). Safe to call from many threads at once.
bool ReadStatedFacts(const std::string& path, StatedFacts& facts);

// Writes data's samples as a 16-bit PCM WAV at info's rate and channel count,
// replacing an existing regular file. Returns 1, or 0 when there is nothing
// to write or the file cannot be created.
int WriteWave(const std::string& path, const AudioInfo& info, const AudioData& data);

// A whole sound decoded for playing: interleaved frames, nominally -1.0 .. +1.0.
struct DecodedSound {
    std::vector<float> Samples;
    int Channels = 0;
    int SampleRate = 0;
    std::size_t Frames() const { return Channels > 0 ? Samples.size() / static_cast<std::size_t>(Channels) : 0; }
};

// What a decoded sound may hold: a sound with more channels is refused, a
// longer one is cut to its first MaxSoundFrames frames. Sounds are decoded
// whole, and these keep a stray huge file from taking all memory.
constexpr int MaxSoundChannels = 64;
constexpr std::int64_t MaxSoundFrames = std::int64_t{48000} * 60 * 30;

// Decode the whole audio file at path, or the audio file image at bytes
// (which need not outlive the call), into sound. False when it cannot be
// read; sound is then left as it was. A file that announces more frames than
// it holds gives the frames it holds. A RIFF WAVE with a format chunk but no
// data chunk is a valid sound without frames (mono, 44100 Hz), although the
// audio library refuses to open it.
// With maxSamples given, only the first maxSamples / channels frames are
// decoded. Safe to call from many threads at once.
bool DecodeSoundFile(const std::string& path, DecodedSound& sound, std::size_t maxSamples = SIZE_MAX);
bool DecodeSoundImage(const void* bytes, std::size_t size, DecodedSound& sound);

// An audio file read in pieces, for a sound too long to decode whole: float
// frames (interleaved, nominally -1.0 .. +1.0) from any frame on. It refuses
// what DecodeSoundFile refuses (no channels or more than MaxSoundChannels,
// no sample rate). One reader is used by one thread at a time; readers of
// their own may read on many threads at once. Reads keep the file open, so
// a file deleted meanwhile still reads to its end; one cut shorter reads
// what it still holds.
class SoundFileReader {
public:
    SoundFileReader();
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // Opens path at its first frame, closing what was open; false when it
    // cannot be read as audio (the reader is then closed).
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // The format of the open file (0 when none is open). Frames is what the
    // header announces; a file may deliver fewer.
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::int64_t Frames() const { return frames_; }
    // Moves to frame (0 .. Frames()); false when the file cannot move there.
    bool Seek(std::int64_t frame);
    // Reads up to frames frames from the position on into to, which has room
    // for frames x Channels() floats, and moves past them. Returns the frames
    // read: fewer at the end of what the file holds or on a read error, 0
    // when nothing more comes.
    std::int64_t Read(float* to, std::int64_t frames);

private:
    struct File;  // the library's handle, in the .cpp
    std::unique_ptr<File> file_;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::int64_t frames_ = 0;
};

}  // namespace wavoria
