#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/AudioFile.h"

namespace wavoria {

// Plays sounds asynchronously; a new sound replaces the one playing. A file
// or file image played whole (PlayFile, PlayMemory) is decoded in full on
// the calling thread, so keep those short (previews are); frames of a file
// of any length (PlayFileFrames) are read as they play.
//
// One output stream serves every sound: it is opened on the first sound at
// the device's own default sample rate, in stereo (mono on a mono device),
// and stays open until the device changes (SetOutputDevice), it fails or the
// player shuts down, so that a sound server sees one client for the player's
// life. Each sound is converted to the stream's format as it is read: a mono
// sound plays on both channels, one of more channels plays its first two,
// and a sound at another rate is resampled; at the stream's rate the samples
// reach the device exactly as read.
//
// The application owns one player and hands it to every list that plays
// previews, so a preview started in one list silences another's.
//
// Without an audio device, or when the device cannot be opened, nothing plays
// and the calls return false; they never wait for a sound to end.
//
// Call from one thread (the GUI thread). The audio device's own thread only
// takes the frames handed over, under a lock held for pointer swaps and
// copies into its buffer; it never allocates or frees. Shut down (or
// destroy) the player before the process exits: that closes the device and
// releases the audio library.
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
    // Starts playing the frames from start to end (end excluded; end < 0 or
    // past the sound: to its end) of the audio file at path, looped between
    // them while SetLoop is on. The first part is read before this returns,
    // so the sound starts at once; the rest is read ahead on the player's
    // own reader thread, never the whole file on the calling thread, so a
    // file of any length plays. A file that ends before the frames its
    // header announces, or is cut shorter while it plays, ends the sound
    // where its frames end. False when the file cannot be opened as audio,
    // holds no frames from start to end, or cannot be played; whatever
    // played before is silenced then too.
    bool PlayFileFrames(const std::string& path, std::int64_t start, std::int64_t end = -1);
    // Silences the sound playing, if any.
    void Stop();
    // The frame of the sound's file heard now (the output's latency taken
    // into account as far as the device tells it), for a playhead; -1 while
    // nothing plays. For PlayFile and PlayMemory, frames of that sound.
    // From the start of a sound until its first frame is heard, that frame.
    std::int64_t HeardFrame() const;

    // The factor the samples are played at (1: as they are), from the next
    // buffer on; the sound itself is not changed.
    void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
    // While on, a sound starts again at its beginning (PlayFileFrames: at
    // its start frame) when it ends; read as the sound comes to its end.
    void SetLoop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }
    // The output devices, each named "host API: device", in PortAudio's
    // order; what SetOutputDevice takes.
    static std::vector<std::string> OutputDevices();
    // Plays through the device of that name from the next sound on (the
    // stream is closed, and the next sound opens it on that device); empty:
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
    // The sample rate the output stream runs at; 0 while none is open.
    int OutputRate() const { return streamRate_; }
    // Closes the device, ends the reader thread and releases the audio
    // library; the next sound sets them up again. The destructor does it too.
    void Shutdown();

private:
    enum class InitState { NotYet, Ready, Failed };
    struct Device;   // the PortAudio side, in the .cpp
    struct Chunk;    // frames in the stream's format
    struct Reading;  // a file being read ahead
    struct Shared;   // what the three threads share

    bool Play(std::unique_ptr<DecodedSound> sound);
    // Hands chunk over as the sound to play (with reading, the file its
    // further chunks come from) and starts the stream if it stands still.
    bool Start(std::unique_ptr<Chunk> chunk, std::unique_ptr<Reading> reading);
    bool EnsureStream();
    void CloseStream();
    void StopReader();
    void ReadAhead();  // the reader thread's loop
    // Fills the device's buffer, whose first frame is heard at heardAt
    // (seconds of SteadySeconds in the .cpp).
    int Fill(float* out, unsigned long frames, double heardAt);

    InitState initState_ = InitState::NotYet;
    void* stream_ = nullptr;  // PaStream*
    int streamRate_ = 0;      // the stream's format, fixed while it is open
    int streamChannels_ = 0;
    double streamLatency_ = 0;  // seconds from a buffer handed over to it being heard, as the stream says
    bool started_ = false;      // Pa_StartStream called and not stopped since
    std::string device_;        // the chosen output device's name; empty: the default
    bool fellBack_ = false;
    bool fallbackTold_ = false;  // TakeDeviceFallback said so for this device

    std::atomic<float> gain_{1.0f};  // read by the audio thread
    std::atomic<bool> loop_{false};

    // The reader thread reads ahead the file of the sound playing and hands
    // its chunks over under mutex_. It touches only what it owns (the
    // Reading it took, a chunk until it is handed over) and the three members
    // below, which the player owns: the thread is started by the first sound
    // read ahead and joined by Shutdown (so by the destructor) before any of
    // them goes. Chunks the audio thread is done with are freed by the
    // reader or the GUI thread, never by the audio thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // wakes the reader: a new sound, a stop, the end
    std::unique_ptr<Shared> shared_;
    std::thread reader_;
};

}  // namespace wavoria
