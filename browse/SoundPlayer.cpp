#include "browse/SoundPlayer.h"

#include <portaudio.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#if WAVORIA_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#if WAVORIA_HAVE_JACK
#include <jack/jack.h>
#endif

namespace wavoria {

namespace {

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

// ---- the audio library, shared by every player ---------------------------

// PortAudio counts its initialisations itself, but ALSA's parsed
// configuration belongs to the whole process: it may be freed only when the
// last player lets go.
std::mutex& AudioLibraryMutex()
{
    static std::mutex m;
    return m;
}
int audioLibraryUsers = 0;  // guarded by AudioLibraryMutex

bool AcquireAudioLibrary()
{
    std::lock_guard lock(AudioLibraryMutex());
    SilenceAudioLibraries();
    if (Pa_Initialize() != paNoError) return false;
    ++audioLibraryUsers;
    return true;
}

void ReleaseAudioLibrary()
{
    std::lock_guard lock(AudioLibraryMutex());
    Pa_Terminate();
    if (--audioLibraryUsers == 0) {
#if WAVORIA_HAVE_ALSA
        snd_config_update_free_global();  // kept for the process otherwise
#endif
    }
}

}  // namespace

// ---- the player ---------------------------------------------------------

struct CSoundPlayer::Device {
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user)
    {
        return static_cast<CSoundPlayer*>(user)->Fill(static_cast<float*>(output), frames);
    }
};

CSoundPlayer::CSoundPlayer() = default;

CSoundPlayer::~CSoundPlayer()
{
    Shutdown();
}

bool CSoundPlayer::PlayFile(const std::string& path)
{
    auto sound = std::make_unique<DecodedSound>();
    return DecodeSoundFile(path, *sound) && Play(std::move(sound));
}

bool CSoundPlayer::PlayMemory(const void* bytes, std::size_t size)
{
    auto sound = std::make_unique<DecodedSound>();
    return DecodeSoundImage(bytes, size, *sound) && Play(std::move(sound));
}

void CSoundPlayer::Stop()
{
    std::unique_ptr<DecodedSound> old;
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

bool CSoundPlayer::Play(std::unique_ptr<DecodedSound> sound)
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
    std::unique_ptr<DecodedSound> old;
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

std::vector<std::string> CSoundPlayer::OutputDevices()
{
    std::vector<std::string> names;
    if (!AcquireAudioLibrary()) return names;
    for (PaDeviceIndex i = 0, count = Pa_GetDeviceCount(); i < count; ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i); info && info->maxOutputChannels > 0)
            if (const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi))
                names.push_back(std::string(api->name) + ": " + info->name);
    ReleaseAudioLibrary();
    return names;
}

void CSoundPlayer::SetOutputDevice(std::string name)
{
    if (name == device_) return;
    device_ = std::move(name);
    fallbackTold_ = false;
    Stop();
    CloseStream();  // the next sound opens the device chosen
}

bool CSoundPlayer::EnsureStream(int sampleRate, int channels)
{
    if (stream_ && streamRate_ == sampleRate && soundChannels_ == channels) return true;
    CloseStream();

    if (initState_ == InitState::NotYet) initState_ = AcquireAudioLibrary() ? InitState::Ready : InitState::Failed;
    if (initState_ != InitState::Ready) return false;

    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (!device_.empty()) {
        PaDeviceIndex chosen = paNoDevice;
        for (PaDeviceIndex i = 0, count = Pa_GetDeviceCount(); i < count && chosen == paNoDevice; ++i)
            if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i); info && info->maxOutputChannels > 0)
                if (const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
                    api && std::string(api->name) + ": " + info->name == device_)
                    chosen = i;
        if (chosen != paNoDevice) {
            device = chosen;
        } else if (!fallbackTold_) {
            fellBack_ = fallbackTold_ = true;
        }
    }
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
    if (initState_ == InitState::Ready) ReleaseAudioLibrary();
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
    const DecodedSound& sound = *sound_;
    const std::size_t inChannels = static_cast<std::size_t>(sound.Channels);
    const float gain = gain_.load(std::memory_order_relaxed);
    const bool loop = loop_.load(std::memory_order_relaxed);
    // A looped sound starts again within the same buffer.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min<std::size_t>(frames - done, sound.Frames() - position_);
        const float* in = sound.Samples.data() + position_ * inChannels;
        float* to = out + done * outChannels;
        for (std::size_t f = 0; f < count; ++f)
            for (std::size_t c = 0; c < outChannels; ++c)
                to[f * outChannels + c] = gain * in[f * inChannels + std::min(c, inChannels - 1)];
        position_ += count;
        done += count;
        if (position_ < sound.Frames()) return paContinue;
        if (!loop) break;
        position_ = 0;
    }
    if (position_ < sound.Frames()) return paContinue;
    finished_ = true;
    return paComplete;
}

}  // namespace wavoria
