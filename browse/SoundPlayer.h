#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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

    // Shared with the audio thread.
    mutable std::mutex mutex_;
    std::unique_ptr<DecodedSound> sound_;
    std::size_t position_ = 0;  // next frame of sound_ to play
    bool finished_ = true;      // the callback ended the stream (paComplete), or it never ran
};

}  // namespace wavoria
