#include "browse/SoundPlayer.h"

#include <portaudio.h>
#include <samplerate.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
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

// ---- converting sounds to the stream's format ------------------------------

// How much of a sound is read where (seconds of the sound): the first part
// on the calling thread, so that it plays at once; then pieces on the reader
// thread, which keeps about AheadSeconds handed over and looks again every
// ReaderPoll while a sound plays.
constexpr double FirstPartSeconds = 0.25;
constexpr double PieceSeconds = 0.5;
constexpr double AheadSeconds = 2.0;
constexpr auto ReaderPoll = std::chrono::milliseconds(25);
// The most samples read at once, so that a file of many channels at a high
// rate reads in pieces of a few megabytes too.
constexpr std::int64_t MaxReadSamples = std::int64_t{1} << 20;

// Seconds on a clock of the process's own. HeardFrame reads this rather
// than the stream's time, which some devices tell only under a lock their
// own thread may hold for as long as a write to the device takes.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct FreeConverter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
};

// Maps a sound's channels onto the stream's (a mono sound on every one, the
// first channels of a wider one) and resamples it to the stream's rate. A
// sound at the stream's rate is not resampled: its samples stay as they are.
class Conversion {
public:
    // False when the rates are too far apart to convert between.
    bool Set(int inChannels, int inRate, int outChannels, int outRate)
    {
        inChannels_ = static_cast<std::size_t>(inChannels);
        outChannels_ = static_cast<std::size_t>(outChannels);
        ratio_ = static_cast<double>(outRate) / inRate;
        state_.reset();
        if (inRate == outRate) return true;
        if (!src_is_valid_ratio(ratio_)) return false;
        int error = 0;
        state_.reset(src_new(SRC_SINC_FASTEST, outChannels, &error));
        return state_ != nullptr;
    }

    bool Resamples() const { return state_ != nullptr; }
    // Frames of the sound per frame of the stream.
    double FileStep() const { return 1.0 / ratio_; }

    // Appends the frames of in, converted, to out. last: the sound (or the
    // turn of a loop) ends with them, so the resampler's tail follows and
    // the next frames start afresh. False when the resampler fails.
    bool Convert(const float* in, std::size_t frames, bool last, std::vector<float>& out)
    {
        if (!state_) {
            Map(in, frames, out);
            return true;
        }
        mapped_.clear();
        Map(in, frames, mapped_);
        static const float none = 0.0f;  // the resampler wants an address even for no frames
        std::size_t used = 0;
        for (;;) {
            const std::size_t left = frames - used;
            const auto room = static_cast<std::size_t>(std::ceil(static_cast<double>(left) * ratio_)) + 256;
            const std::size_t at = out.size();
            out.resize(at + room * outChannels_);
            SRC_DATA data{};
            data.data_in = left > 0 ? mapped_.data() + used * outChannels_ : &none;
            data.input_frames = static_cast<long>(left);
            data.data_out = out.data() + at;
            data.output_frames = static_cast<long>(room);
            data.end_of_input = last ? 1 : 0;
            data.src_ratio = ratio_;
            const int error = src_process(state_.get(), &data);
            out.resize(at + static_cast<std::size_t>(std::max(data.output_frames_gen, 0L)) * outChannels_);
            if (error != 0) return false;
            used += static_cast<std::size_t>(data.input_frames_used);
            // Done once the input is taken and, at the end, the tail is out.
            if (used >= frames && (!last || data.output_frames_gen == 0)) break;
            if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
        }
        if (last) src_reset(state_.get());
        return true;
    }

private:
    void Map(const float* in, std::size_t frames, std::vector<float>& out) const
    {
        const std::size_t at = out.size();
        out.resize(at + frames * outChannels_);
        float* to = out.data() + at;
        if (inChannels_ == outChannels_) {
            std::copy(in, in + frames * inChannels_, to);
            return;
        }
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < outChannels_; ++c)
                to[f * outChannels_ + c] = in[f * inChannels_ + std::min(c, inChannels_ - 1)];
    }

    std::size_t inChannels_ = 1;
    std::size_t outChannels_ = 1;
    double ratio_ = 1.0;
    std::unique_ptr<SRC_STATE, FreeConverter> state_;
    std::vector<float> mapped_;  // the sound's frames in the stream's channels, before resampling
};

}  // namespace

// ---- the player ---------------------------------------------------------

// Frames ready for the device: the stream's channels and rate.
struct CSoundPlayer::Chunk {
    std::vector<float> Samples;
    std::size_t Frames = 0;
    std::int64_t FileFrame = 0;  // the frame of the sound's file the first frame was made of
    double FileStep = 1.0;       // frames of the file per frame here
    bool Repeats = false;        // the whole sound: played again from its first frame while looping
    bool TurnStart = false;      // the first frame of a loop's next turn: played only while looping
};

// A file read ahead, from start to end and round again: the GUI thread opens
// it and reads the first part; the reader thread, once it took it, alone.
struct CSoundPlayer::Reading {
    SoundFileReader File;
    Conversion Convert;
    std::int64_t Start = 0;  // the frames played, End excluded
    std::int64_t End = 0;
    std::int64_t Next = 0;         // the next frame to read
    std::int64_t MadeInTurn = 0;   // frames made since the turn began
    bool TurnBegins = false;       // the next frames made start a new turn
    bool Done = false;             // nothing more comes: the file ended early, or failed
    std::uint64_t Generation = 0;  // the sound it reads for
    std::int64_t PieceFrames = 0;  // frames of the file the reader reads at a time
    int StreamChannels = 0;        // the stream's format when the sound started
    std::size_t AheadFrames = 0;   // frames of the stream the reader keeps handed over
    std::vector<float> Read;       // frames as the file gives them

    // Reads up to frames frames on and makes them a chunk; at the end of a
    // turn, seeks back to the start for the next one, which is read whether
    // or not it is played: the loop is decided as the sound comes to its
    // end. Null when the resampler failed (Done).
    std::unique_ptr<Chunk> MakeChunk(std::int64_t frames)
    {
        auto chunk = std::make_unique<Chunk>();
        chunk->FileStep = Convert.FileStep();
        chunk->FileFrame =
            Convert.Resamples() ? Start + std::llround(static_cast<double>(MadeInTurn) * chunk->FileStep) : Next;
        const std::int64_t want = std::min(frames, End - Next);
        Read.resize(static_cast<std::size_t>(want) * static_cast<std::size_t>(File.Channels()));
        const std::int64_t got = File.Read(Read.data(), want);
        Next += got;
        const bool cut = got < want;  // the file holds no more
        const bool turnEnds = cut || Next == End;
        if (!Convert.Convert(Read.data(), static_cast<std::size_t>(got), turnEnds, chunk->Samples)) {
            Done = true;
            return nullptr;
        }
        chunk->Frames = chunk->Samples.size() / static_cast<std::size_t>(StreamChannels);
        if (chunk->Frames > 0) chunk->TurnStart = std::exchange(TurnBegins, false);
        MadeInTurn += static_cast<std::int64_t>(chunk->Frames);
        if (cut) {
            Done = true;
        } else if (turnEnds) {
            if (File.Seek(Start)) {
                Next = Start;
                MadeInTurn = 0;
                TurnBegins = true;
            } else {
                Done = true;
            }
        }
        return chunk;
    }
};

// The sound playing, shared by the GUI thread, the reader thread and the
// audio thread under mutex_.
struct CSoundPlayer::Shared {
    static constexpr std::size_t Slots = 64;
    using Ring = std::array<std::unique_ptr<Chunk>, Slots>;

    // The sound's chunks, a ring indexed modulo Slots: [first, current) are
    // played and wait to be freed off the audio thread, current is playing
    // (from frame position), (current, end) follow.
    Ring chunks;
    std::size_t first = 0;
    std::size_t current = 0;
    std::size_t end = 0;
    std::size_t position = 0;
    std::size_t ahead = 0;          // frames of a sound read ahead that are handed over and not played yet
    bool active = false;            // a sound plays: it has frames left, or more are being read
    bool complete = true;           // no chunk will follow the last one handed over
    bool finished = true;           // the callback ended the stream (paComplete), or it never ran
    std::uint64_t generation = 0;   // counts the sounds; chunks read for another are dropped
    std::unique_ptr<Reading> next;  // the reading of the sound handed over, until the reader takes it
    bool quit = false;              // the reader thread is to end

    // What reached the device when, for HeardFrame: the stretches of
    // frames of the last buffers, each from the time its first is heard.
    struct Heard {
        double Time = 0;
        std::int64_t FileFrame = 0;
        double FileStep = 1.0;
        std::size_t Frames = 0;
    };
    static constexpr std::size_t HeardKept = 32;
    std::array<Heard, HeardKept> heard;
    std::size_t heardCount = 0;   // stretches noted for the sound; the last HeardKept are kept
    std::int64_t firstFrame = 0;  // the sound's first frame

    Chunk& At(std::size_t index) { return *chunks[index % Slots]; }

    // Empties the ring into spent, for the caller to free after unlocking.
    void Clear(Ring& spent)
    {
        for (std::size_t i = first; i < end; ++i) spent[i % Slots] = std::move(chunks[i % Slots]);
        first = current = end = position = ahead = 0;
    }
    // Moves the chunks played into spent; false when there were none.
    bool TakePlayed(Ring& spent)
    {
        if (!active) {
            const bool any = end > first;
            Clear(spent);
            return any;
        }
        const bool any = current > first;
        for (; first < current; ++first) spent[first % Slots] = std::move(chunks[first % Slots]);
        return any;
    }

    enum class Step { Play, Wait, End };
    // Moves past what was played to the end of its chunk: whether there are
    // frames at position to play, the reader is late, or the sound ended.
    Step Advance(bool loop)
    {
        for (;;) {
            if (current == end) return complete ? Step::End : Step::Wait;
            Chunk& chunk = At(current);
            if (position < chunk.Frames) return Step::Play;
            if (chunk.Repeats) {
                if (!loop || chunk.Frames == 0) return Step::End;
                position = 0;
                continue;
            }
            if (current + 1 == end) return complete ? Step::End : Step::Wait;
            if (At(current + 1).TurnStart && !loop) return Step::End;
            ++current;
            position = 0;
        }
    }
};

struct CSoundPlayer::Device {
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                        PaStreamCallbackFlags, void* user)
    {
        auto* player = static_cast<CSoundPlayer*>(user);
        // How long until the buffer is heard: as the device tells it, or,
        // where the host API tells no times, the latency the stream named.
        double ahead = player->streamLatency_;
        if (time->outputBufferDacTime > 0 && time->currentTime > 0)
            ahead = std::clamp(time->outputBufferDacTime - time->currentTime, 0.0, 2.0);
        return player->Fill(static_cast<float*>(output), frames, SteadySeconds() + ahead);
    }
};

CSoundPlayer::CSoundPlayer() : shared_(std::make_unique<Shared>()) {}

CSoundPlayer::~CSoundPlayer()
{
    Shutdown();
}

bool CSoundPlayer::PlayFile(const std::string& path)
{
    try {
        auto sound = std::make_unique<DecodedSound>();
        return DecodeSoundFile(path, *sound) && Play(std::move(sound));
    } catch (...) {
        Stop();  // out of memory
        return false;
    }
}

bool CSoundPlayer::PlayMemory(const void* bytes, std::size_t size)
{
    try {
        auto sound = std::make_unique<DecodedSound>();
        return DecodeSoundImage(bytes, size, *sound) && Play(std::move(sound));
    } catch (...) {
        Stop();
        return false;
    }
}

bool CSoundPlayer::PlayFileFrames(const std::string& path, std::int64_t start, std::int64_t end)
{
    try {
        auto reading = std::make_unique<Reading>();
        SoundFileReader& file = reading->File;
        if (file.Open(path)) {
            const std::int64_t frames = file.Frames();
            start = std::clamp<std::int64_t>(start, 0, frames);
            end = end < 0 ? frames : std::min(end, frames);
            if (start < end && EnsureStream() &&
                reading->Convert.Set(file.Channels(), file.SampleRate(), streamChannels_, streamRate_) &&
                file.Seek(start)) {
                reading->Start = reading->Next = start;
                reading->End = end;
                const std::int64_t most = MaxReadSamples / file.Channels();
                auto framesIn = [&](double seconds) {
                    return std::clamp<std::int64_t>(std::llround(file.SampleRate() * seconds), 1, most);
                };
                reading->PieceFrames = framesIn(PieceSeconds);
                reading->StreamChannels = streamChannels_;
                reading->AheadFrames = static_cast<std::size_t>(AheadSeconds * streamRate_);
                const std::int64_t firstPart = framesIn(FirstPartSeconds);
                // A stretch as short as the first part plays from memory.
                const bool whole = end - start <= firstPart;
                std::unique_ptr<Chunk> chunk = reading->MakeChunk(whole ? end - start : firstPart);
                if (chunk && chunk->Frames > 0) {
                    if (whole || reading->Done) {
                        chunk->Repeats = !reading->Done;
                        reading.reset();
                    }
                    return Start(std::move(chunk), std::move(reading));
                }
            }
        }
    } catch (...) {
        // Out of memory, or no thread to read on: as unplayable.
    }
    Stop();
    return false;
}

void CSoundPlayer::Stop()
{
    Shared::Ring spent;
    std::unique_ptr<Reading> next;
    {
        std::lock_guard lock(mutex_);
        Shared& s = *shared_;
        s.Clear(spent);
        next = std::move(s.next);
        ++s.generation;
        s.active = false;
        s.complete = true;
        s.heardCount = 0;
    }
    wake_.notify_one();  // the reader lets go of the file
}

bool CSoundPlayer::IsPlaying() const
{
    std::lock_guard lock(mutex_);
    return shared_->active;
}

std::int64_t CSoundPlayer::HeardFrame() const
{
    const double now = SteadySeconds();
    std::lock_guard lock(mutex_);
    const Shared& s = *shared_;
    if (s.heardCount == 0) return s.active ? s.firstFrame : -1;
    // The last stretch whose first frame is heard by now.
    const std::size_t oldest = s.heardCount > Shared::HeardKept ? s.heardCount - Shared::HeardKept : 0;
    for (std::size_t i = s.heardCount; i-- > oldest;) {
        const Shared::Heard& h = s.heard[i % Shared::HeardKept];
        if (h.Time > now) continue;
        const double into = (now - h.Time) * streamRate_;
        if (into < static_cast<double>(h.Frames)) return h.FileFrame + static_cast<std::int64_t>(into * h.FileStep);
        // Past its end: the sound ended there, or what follows is not heard yet.
        if (i + 1 == s.heardCount && !s.active) return -1;
        return h.FileFrame + static_cast<std::int64_t>(static_cast<double>(h.Frames - 1) * h.FileStep);
    }
    // Nothing kept is heard yet.
    return oldest == 0 ? s.firstFrame : s.heard[oldest % Shared::HeardKept].FileFrame;
}

bool CSoundPlayer::Play(std::unique_ptr<DecodedSound> sound)
{
    if (sound->Frames() == 0) {
        // Nothing to hear: silence what plays, but do not wake the device for it.
        Stop();
        return true;
    }
    Conversion convert;
    if (!EnsureStream() || !convert.Set(sound->Channels, sound->SampleRate, streamChannels_, streamRate_)) {
        Stop();
        return false;
    }
    auto chunk = std::make_unique<Chunk>();
    chunk->FileStep = convert.FileStep();
    chunk->Repeats = true;
    if (!convert.Resamples() && sound->Channels == streamChannels_) {
        chunk->Samples = std::move(sound->Samples);  // already as the stream plays it
    } else if (!convert.Convert(sound->Samples.data(), sound->Frames(), true, chunk->Samples)) {
        Stop();
        return false;
    }
    chunk->Frames = chunk->Samples.size() / static_cast<std::size_t>(streamChannels_);
    sound.reset();
    if (chunk->Frames == 0) {
        Stop();
        return true;
    }
    return Start(std::move(chunk), nullptr);
}

bool CSoundPlayer::Start(std::unique_ptr<Chunk> chunk, std::unique_ptr<Reading> reading)
{
    if (reading && !reader_.joinable()) reader_ = std::thread(&CSoundPlayer::ReadAhead, this);
    Shared::Ring spent;
    std::unique_ptr<Reading> dropped;
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        Shared& s = *shared_;
        s.Clear(spent);
        ++s.generation;
        s.firstFrame = chunk->FileFrame;
        s.heardCount = 0;
        s.ahead = reading ? chunk->Frames : 0;
        s.complete = !reading;
        s.chunks[0] = std::move(chunk);
        s.end = 1;
        if (reading) reading->Generation = s.generation;
        dropped = std::exchange(s.next, std::move(reading));
        s.active = true;
        // A running stream picks the new sound up with its next buffer; one
        // that ended (or never ran) has to be started.
        restart = s.finished || !started_;
        s.finished = false;
    }
    wake_.notify_one();  // the reader takes the new file, or lets go of the old one
    auto* stream = static_cast<PaStream*>(stream_);
    // A stream that stopped of itself (its device failed) is started again too.
    if (!restart && Pa_IsStreamActive(stream) == 1) return true;
    if (started_) Pa_StopStream(stream);  // one that ended is drained: this returns at once
    started_ = Pa_StartStream(stream) == paNoError;
    if (!started_) {
        // The stream failed: open it once more, and play on it if it plays
        // the same format.
        const int rate = streamRate_, channels = streamChannels_;
        CloseStream();
        if (EnsureStream() && streamRate_ == rate && streamChannels_ == channels) {
            {
                std::lock_guard lock(mutex_);
                shared_->finished = false;
            }
            started_ = Pa_StartStream(static_cast<PaStream*>(stream_)) == paNoError;
        }
    }
    if (!started_) {
        Stop();
        std::lock_guard lock(mutex_);
        shared_->finished = true;
    }
    return started_;
}

void CSoundPlayer::ReadAhead()
{
    std::unique_ptr<Reading> reading;  // the reader's own once taken
    std::unique_lock lock(mutex_);
    Shared& s = *shared_;
    while (!s.quit) {
        // Whatever is let go of is freed with the lock released.
        std::unique_ptr<Reading> dropped;
        if (s.next) dropped = std::exchange(reading, std::move(s.next));
        if (!dropped && reading && (reading->Generation != s.generation || !s.active)) dropped = std::move(reading);
        Shared::Ring spent;
        if (s.TakePlayed(spent) || dropped) {
            lock.unlock();
            dropped.reset();
            spent = {};
            lock.lock();
            continue;
        }
        if (!reading || reading->Done || s.ahead >= reading->AheadFrames || s.end - s.first >= Shared::Slots) {
            // While a sound is read, look again soon: to read on as it plays,
            // free what it played and let go of the file once it ends.
            if (s.active && reading)
                wake_.wait_for(lock, ReaderPoll);
            else
                wake_.wait(lock);
            continue;
        }
        const std::uint64_t generation = reading->Generation;
        lock.unlock();
        std::unique_ptr<Chunk> chunk;
        try {
            chunk = reading->MakeChunk(reading->PieceFrames);
        } catch (...) {
            reading->Done = true;  // out of memory: the sound ends with what it has
        }
        lock.lock();
        if (generation != s.generation || !s.active) {
            lock.unlock();
            chunk.reset();
            lock.lock();
            continue;
        }
        if (chunk && chunk->Frames > 0) {
            s.ahead += chunk->Frames;
            s.chunks[s.end % Shared::Slots] = std::move(chunk);
            ++s.end;
        }
        if (reading->Done) s.complete = true;
        if (chunk) {
            lock.unlock();
            chunk.reset();  // one that made no frames
            lock.lock();
        }
    }
}

void CSoundPlayer::StopReader()
{
    if (!reader_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        shared_->quit = true;
    }
    wake_.notify_one();
    reader_.join();
    std::lock_guard lock(mutex_);
    shared_->quit = false;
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

bool CSoundPlayer::EnsureStream()
{
    if (stream_) return true;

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

    // The device's own rate, so that a sound server resamples nothing; the
    // usual rates when the device will not open at the rate it names.
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = std::min(2, deviceInfo->maxOutputChannels);
    out.sampleFormat = paFloat32;
    out.suggestedLatency = deviceInfo->defaultHighOutputLatency;
    for (const double rate : {std::round(deviceInfo->defaultSampleRate), 48000.0, 44100.0}) {
        if (!(rate >= 1.0 && rate <= 1e6)) continue;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &out, rate, paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                          &Device::Callback, this) != paNoError)
            continue;
        const PaStreamInfo* info = Pa_GetStreamInfo(stream);
        stream_ = stream;
        streamRate_ = static_cast<int>(rate);
        streamChannels_ = out.channelCount;
        streamLatency_ = info ? info->outputLatency : out.suggestedLatency;
        started_ = false;
        std::lock_guard lock(mutex_);
        shared_->finished = true;
        return true;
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
    streamRate_ = streamChannels_ = 0;
    streamLatency_ = 0;
}

void CSoundPlayer::Shutdown()
{
    StopReader();
    if (stream_) {
        auto* stream = static_cast<PaStream*>(stream_);
        bool done;
        {
            std::lock_guard lock(mutex_);
            done = shared_->finished;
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

int CSoundPlayer::Fill(float* out, unsigned long frames, double heardAt)
{
    const auto channels = static_cast<std::size_t>(streamChannels_);
    std::fill(out, out + frames * channels, 0.0f);
    const float gain = gain_.load(std::memory_order_relaxed);
    const bool loop = loop_.load(std::memory_order_relaxed);
    // The other threads hold the lock only to swap pointers or read a few
    // values, never while they allocate, free or read a file, so waiting
    // here is short.
    std::lock_guard lock(mutex_);
    Shared& s = *shared_;
    std::size_t done = 0;
    while (s.active) {
        const Shared::Step step = s.Advance(loop);
        if (step == Shared::Step::End) s.active = false;
        // A reader that is late leaves the rest of the buffer silent.
        if (step != Shared::Step::Play || done == frames) break;
        const Chunk& chunk = s.At(s.current);
        const std::size_t count = std::min<std::size_t>(frames - done, chunk.Frames - s.position);
        const float* in = chunk.Samples.data() + s.position * channels;
        float* to = out + done * channels;
        for (std::size_t i = 0; i < count * channels; ++i) to[i] = gain * in[i];
        Shared::Heard& heard = s.heard[s.heardCount++ % Shared::HeardKept];
        heard.Time = heardAt + static_cast<double>(done) / streamRate_;
        heard.FileFrame = chunk.FileFrame + static_cast<std::int64_t>(static_cast<double>(s.position) * chunk.FileStep);
        heard.FileStep = chunk.FileStep;
        heard.Frames = count;
        if (!chunk.Repeats) s.ahead -= std::min(s.ahead, count);
        s.position += count;
        done += count;
    }
    if (s.active) return paContinue;
    s.finished = true;
    return paComplete;
}

}  // namespace wavoria
