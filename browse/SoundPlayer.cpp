#include "browse/SoundPlayer.h"

#include <portaudio.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#if WAVORIA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#if WAVORIA_HAVE_JACK
#include <jack/jack.h>
#endif

#include "core/AudioFile.h"

namespace wavoria {

namespace {

// The longest sound decoded: previews are seconds long, this only keeps a
// stray huge file from taking all memory.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 60 * 30;
constexpr int kMaxChannels = 64;

// ---- decoding ----------------------------------------------------------

struct MemoryFile {
    const unsigned char* Bytes;
    sf_count_t Size;
    sf_count_t Pos = 0;
};

sf_count_t MemLength(void* user)
{
    return static_cast<MemoryFile*>(user)->Size;
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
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

sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m->Size - m->Pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, m->Bytes + m->Pos, static_cast<std::size_t>(n));
    m->Pos += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemTell(void* user)
{
    return static_cast<MemoryFile*>(user)->Pos;
}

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

bool DecodeOpened(SNDFILE* file, const SF_INFO& info, CSoundPlayer::Sound& sound)
{
    bool ok = info.channels > 0 && info.channels <= kMaxChannels && info.samplerate > 0 && info.frames >= 0;
    if (ok) {
        const sf_count_t frames = std::min(info.frames, kMaxFrames);
        sound.Channels = info.channels;
        sound.SampleRate = info.samplerate;
        sound.Samples.assign(static_cast<std::size_t>(frames * info.channels), 0.0f);
        const sf_count_t got = frames > 0 ? sf_readf_float(file, sound.Samples.data(), frames) : 0;
        sound.Samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    }
    sf_close(file);
    return ok;
}

void SetSilent(CSoundPlayer::Sound& sound)
{
    sound.Samples.clear();
    sound.Channels = 1;
    sound.SampleRate = 44100;
}

// ---- keeping the audio libraries quiet ----------------------------------

#if WAVORIA_HAVE_ALSA
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif
#if WAVORIA_HAVE_JACK
void IgnoreJackMessage(const char*) {}
#endif

// ALSA and JACK report every device they probe and fail to reach on stderr;
// a sample browser without a sound server is not worth those lines.
void SilenceAudioLibraries()
{
#if WAVORIA_HAVE_ALSA
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
#endif
#if WAVORIA_HAVE_JACK
    jack_set_error_function(&IgnoreJackMessage);
    jack_set_info_function(&IgnoreJackMessage);
#endif
    // Probing for JACK must not start a JACK server.
    setenv("JACK_NO_START_SERVER", "1", 0);
}

}  // namespace

// ---- decoding (public) --------------------------------------------------

bool CSoundPlayer::DecodeFile(const std::string& path, Sound& sound)
{
    SF_INFO info{};
    if (SNDFILE* file = OpenLocked(path, SFM_READ, info)) return DecodeOpened(file, info, sound);
    // libsndfile refuses a WAV without a data chunk; look whether that is all.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (!IsWaveWithoutData(head.data(), head.size())) return false;
    SetSilent(sound);
    return true;
}

bool CSoundPlayer::DecodeMemory(const void* bytes, std::size_t size, Sound& sound)
{
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<sf_count_t>::max())) return false;
    MemoryFile memory{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{&MemLength, &MemSeek, &MemRead, &MemWrite, &MemTell};
    SF_INFO info{};
    if (SNDFILE* file = OpenVirtualLocked(io, SFM_READ, info, &memory)) return DecodeOpened(file, info, sound);
    if (!IsWaveWithoutData(memory.Bytes, size)) return false;
    SetSilent(sound);
    return true;
}

// ---- the player ---------------------------------------------------------

struct CSoundPlayer::Device {
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user)
    {
        return static_cast<CSoundPlayer*>(user)->Fill(static_cast<float*>(output), frames);
    }
};

CSoundPlayer& CSoundPlayer::Instance()
{
    static CSoundPlayer player;
    return player;
}

CSoundPlayer::CSoundPlayer() = default;

CSoundPlayer::~CSoundPlayer()
{
    Shutdown();
}

bool CSoundPlayer::PlayFile(const std::string& path)
{
    auto sound = std::make_unique<Sound>();
    return DecodeFile(path, *sound) && Play(std::move(sound));
}

bool CSoundPlayer::PlayMemory(const void* bytes, std::size_t size)
{
    auto sound = std::make_unique<Sound>();
    return DecodeMemory(bytes, size, *sound) && Play(std::move(sound));
}

void CSoundPlayer::Stop()
{
    std::unique_ptr<Sound> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(sound_);
        position_ = 0;
    }
}

bool CSoundPlayer::IsPlaying() const
{
    std::lock_guard lock(mutex_);
    return sound_ && position_ < sound_->Frames();
}

bool CSoundPlayer::Play(std::unique_ptr<Sound> sound)
{
    if (sound->Frames() == 0) {
        // Nothing to hear: silence what plays, but do not wake the device for it.
        Stop();
        return true;
    }
    if (!EnsureStream(sound->SampleRate, sound->Channels)) {
        Stop();
        return false;
    }
    std::unique_ptr<Sound> old;
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(sound_, std::move(sound));
        position_ = 0;
        // A running stream picks the new sound up with its next buffer; one
        // that ended (or never ran) has to be started.
        restart = finished_ || !started_;
        finished_ = false;
    }
    if (!restart) return true;
    auto* stream = static_cast<PaStream*>(stream_);
    if (started_) Pa_StopStream(stream);  // already drained: returns at once
    started_ = Pa_StartStream(stream) == paNoError;
    if (!started_) {
        Stop();
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    return started_;
}

bool CSoundPlayer::EnsureStream(int sampleRate, int channels)
{
    if (stream_ && streamRate_ == sampleRate && soundChannels_ == channels) return true;
    CloseStream();

    if (initState_ == InitState::NotYet) {
        SilenceAudioLibraries();
        initState_ = Pa_Initialize() == paNoError ? InitState::Ready : InitState::Failed;
    }
    if (initState_ != InitState::Ready) return false;

    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* deviceInfo = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!deviceInfo || deviceInfo->maxOutputChannels <= 0) return false;

    // The sound's own channel count first; a device that refuses it plays
    // the sound's first two channels (a mono sound on both).
    for (int deviceChannels : {channels, 2}) {
        if (deviceChannels > deviceInfo->maxOutputChannels) continue;
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = deviceChannels;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = deviceInfo->defaultHighOutputLatency;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &out, sampleRate, paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                          &Device::Callback, this) == paNoError) {
            stream_ = stream;
            streamRate_ = sampleRate;
            soundChannels_ = channels;
            deviceChannels_ = deviceChannels;
            started_ = false;
            std::lock_guard lock(mutex_);
            finished_ = true;
            return true;
        }
        if (deviceChannels == 2) break;
    }
    return false;
}

void CSoundPlayer::CloseStream()
{
    if (!stream_) return;
    auto* stream = static_cast<PaStream*>(stream_);
    if (started_) Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    stream_ = nullptr;
    started_ = false;
    streamRate_ = soundChannels_ = deviceChannels_ = 0;
}

void CSoundPlayer::Shutdown()
{
    if (stream_) {
        auto* stream = static_cast<PaStream*>(stream_);
        bool done;
        {
            std::lock_guard lock(mutex_);
            done = finished_;
        }
        // A stream that ended on its own has played everything: stop it
        // gently; one still playing is cut off.
        if (started_ && done) {
            Pa_StopStream(stream);
            started_ = false;
        }
        CloseStream();
    }
    Stop();
    if (initState_ == InitState::Ready) {
        Pa_Terminate();
#if WAVORIA_HAVE_ALSA
        snd_config_update_free_global();  // ALSA's parsed configuration, kept for the process otherwise
#endif
    }
    initState_ = InitState::NotYet;
}

int CSoundPlayer::Fill(float* out, unsigned long frames)
{
    const std::size_t outChannels = static_cast<std::size_t>(deviceChannels_);
    std::fill(out, out + frames * outChannels, 0.0f);
    // The GUI thread holds the lock only to swap a pointer or read a
    // position, never while it allocates or frees, so waiting here is short.
    std::lock_guard lock(mutex_);
    if (!sound_ || position_ >= sound_->Frames()) {
        finished_ = true;
        return paComplete;
    }
    const Sound& sound = *sound_;
    const std::size_t inChannels = static_cast<std::size_t>(sound.Channels);
    const std::size_t count = std::min<std::size_t>(frames, sound.Frames() - position_);
    const float* in = sound.Samples.data() + position_ * inChannels;
    if (inChannels == outChannels) {
        std::copy(in, in + count * inChannels, out);
    } else {
        for (std::size_t f = 0; f < count; ++f)
            for (std::size_t c = 0; c < outChannels; ++c)
                out[f * outChannels + c] = in[f * inChannels + std::min(c, inChannels - 1)];
    }
    position_ += count;
    if (position_ < sound.Frames()) return paContinue;
    finished_ = true;
    return paComplete;
}

bool PlayFile(const std::string& path)
{
    return CSoundPlayer::Instance().PlayFile(path);
}

bool PlayMemory(const void* bytes, std::size_t size)
{
    return CSoundPlayer::Instance().PlayMemory(bytes, size);
}

}  // namespace wavoria
