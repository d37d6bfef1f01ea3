#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/AudioFile.h"

namespace wavoria {

// Plays a WAV (or any file the core's decoder reads) from disk or from
// memory, asynchronously; a new sound replaces the one playing. The sound is
// decoded in full on the calling thread, so keep sounds short (previews are).
// The output stream is opened on first use and reused while the sample rate
// and channel count stay the same.
//
// The application owns one player and hands it to every list that plays
// previews, so a preview started in one list silences another's.
//
// Without an audio device, or when the device cannot be opened, nothing plays
// and the calls return false; they never wait for a sound to end.
//
// Call from one thread (the GUI thread); the audio device's own thread only
// reads the sound handed over under a lock that is held for a pointer swap.
// Shut down (or destroy) the player before the process exits: that closes the
// device and releases the audio library.
class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Starts playing the file; false when it cannot be read or not played.
    bool PlayFile(const std::string& path);
    // Starts playing the audio file image at bytes; the bytes are decoded at
    // once and need not outlive the call. A sound without frames (a WAV
    // without a data chunk) stops whatever plays and returns true.
    bool PlayMemory(const void* bytes, std::size_t size);
    // Silences the sound playing, if any.
    void Stop();

    // The factor the samples are played at (1: as they are), from the next
    // buffer on; the sound itself is not changed.
    void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
    // While on, a sound starts again at its beginning when it ends.
    void SetLoop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }
    // The output devices, each named "host API: device", in PortAudio's
    // order; what SetOutputDevice takes.
    static std::vector<std::string> OutputDevices();
    // Plays through the device of that name from the next sound on; empty:
    // the system default. A device not found plays on the default, and
    // TakeDeviceFallback says so once for each device chosen.
    void SetOutputDevice(std::string name);
    // True once after a sound went to the default device because the one
    // chosen was not found.
    bool TakeDeviceFallback() { return std::exchange(fellBack_, false); }

    // True while a sound has frames left to hand to the device.
    bool IsPlaying() const;
    // True once the audio library was set up (it is on the first sound with
    // frames, not before).
    bool IsInitialised() const { return initState_ != InitState::NotYet; }
    // Closes the device and releases the audio library; the next sound sets
    // them up again. The destructor does it too.
    void Shutdown();

private:
    enum class InitState { NotYet, Ready, Failed };

    bool Play(std::unique_ptr<DecodedSound> sound);
    bool EnsureStream(int sampleRate, int channels);
    void CloseStream();
    int Fill(float* out, unsigned long frames);
    struct Device;  // the PortAudio side, in the .cpp

    InitState initState_ = InitState::NotYet;
    void* stream_ = nullptr;  // PaStream*
    int streamRate_ = 0;      // the rate and channel count the stream was opened for
    int soundChannels_ = 0;
    int deviceChannels_ = 0;  // what the device plays (stereo when it refused the sound's count)
    bool started_ = false;    // Pa_StartStream called and not stopped since
    std::string device_;      // the chosen output device's name; empty: the default
    bool fellBack_ = false;
    bool fallbackTold_ = false;  // TakeDeviceFallback said so for this device

    std::atomic<float> gain_{1.0f};  // read by the audio thread
    std::atomic<bool> loop_{false};

    // Shared with the audio thread.
    mutable std::mutex mutex_;
    std::unique_ptr<DecodedSound> sound_;
    std::size_t position_ = 0;  // next frame of sound_ to play
    bool finished_ = true;      // the callback ended the stream (paComplete), or it never ran
};

}  // namespace wavoria
