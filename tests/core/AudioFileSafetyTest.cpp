// What no file on disk may do to the audio reader: make it wait forever,
// make it allocate by what a header claims, or make it throw.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "core/AudioFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

using test::AudioRecipe;
using test::TempDir;

constexpr auto Watchdog = std::chrono::seconds(20);

// ---------------------------------------------------------------------------
// Files that are not regular files

// Runs call on a thread of its own. Should it still wait after the watchdog's
// time, unblock() lets it go on (so that a regression fails instead of
// hanging the suite) and the result is reported as a hang.
::testing::AssertionResult ReturnsWithoutWaiting(const std::function<bool()>& call,
                                                 const std::function<void()>& unblock, bool& result)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(Watchdog) == std::future_status::ready) {
        result = done.get();
        return ::testing::AssertionSuccess();
    }
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) unblock();
    return ::testing::AssertionFailure() << "the call waited on the file";
}

// Opening the other end of a FIFO without waiting lets a blocked open of
// this end go on. A write end is closed at once, so that a reader sees the
// end of the data; a read end is kept open until the object goes (a writer
// whose reader went would get SIGPIPE).
class OtherEnds {
public:
    explicit OtherEnds(std::string fifo) : fifo_(std::move(fifo)) {}
    ~OtherEnds()
    {
        for (int fd : readers_) ::close(fd);
    }
    OtherEnds(const OtherEnds&) = delete;
    OtherEnds& operator=(const OtherEnds&) = delete;
    void Open(int access)
    {
        const int fd = ::open(fifo_.c_str(), access | O_NONBLOCK);
        if (fd < 0) return;
        if (access == O_RDONLY)
            readers_.push_back(fd);
        else
            ::close(fd);
    }

private:
    std::string fifo_;
    std::vector<int> readers_;
};

TEST(AudioFileNotRegular, AFifoIsRefusedAtOnceByEveryReaderAndTheWriter)
{
    TempDir dir;
    const std::string fifo = dir.Sub("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    AudioRecipe recipe;
    const std::string goodPath = dir.Sub("good.wav");
    test::WriteAudioFile(goodPath, recipe);
    AudioData good;
    ASSERT_EQ(ReadAudio(goodPath, NoLimit, good.Info, good), 1);

    struct Case {
        const char* Name;
        std::function<bool()> Call;
        int OtherEnd;  // what unblocks a call that waits
    };
    const std::vector<Case> cases = {
        {"ReadAudio",
         [&] {
             AudioInfo info;
             AudioData data;
             return ReadAudio(fifo, 5000, info, data) == 1;
         },
         O_WRONLY},
        {"ReadAudio without a limit",
         [&] {
             AudioInfo info;
             AudioData data;
             return ReadAudio(fifo, NoLimit, info, data) == 1;
         },
         O_WRONLY},
        {"DecodeSoundFile",
         [&] {
             DecodedSound sound;
             return DecodeSoundFile(fifo, sound);
         },
         O_WRONLY},
        {"WriteWave", [&] { return WriteWave(fifo, good.Info, good) == 1; }, O_RDONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OtherEnds ends(fifo);
        bool succeeded = true;
        EXPECT_TRUE(ReturnsWithoutWaiting(
            c.Call, [&] { ends.Open(c.OtherEnd); }, succeeded));
        EXPECT_FALSE(succeeded);
    }
    // Nothing replaced the FIFO, and it still holds nothing.
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A FIFO that has a writer does not wait, but is still no audio file - not
// even with a valid WAV waiting in it.
TEST(AudioFileNotRegular, AFifoWithAWriterHoldingAWavIsRefused)
{
    TempDir dir;
    const std::string fifo = dir.Sub("fed.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AudioRecipe recipe;
    const std::string goodPath = dir.Sub("good.wav");
    test::WriteAudioFile(goodPath, recipe);
    const std::string wav = test::ReadFileBytes(goodPath);

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // keeps the writer's open from failing
    ASSERT_GE(reader, 0);
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, wav.data(), 4096), 4096);  // a FIFO holds at least this much

    bool succeeded = true;
    EXPECT_TRUE(ReturnsWithoutWaiting(
        [&] {
            AudioInfo info;
            AudioData data;
            return ReadAudio(fifo, NoLimit, info, data) == 1;
        },
        [&] {
            // A reader waiting for the rest of the data gets the end instead.
            if (writer >= 0) ::close(std::exchange(writer, -1));
        },
        succeeded));
    EXPECT_FALSE(succeeded);
    if (writer >= 0) ::close(writer);
    ::close(reader);
}

TEST(AudioFileNotRegular, DevicesAreNeitherReadNorWritten)
{
    AudioInfo info = {-7, -7, -7, -7};
    AudioData data;
    EXPECT_EQ(ReadAudio("/dev/zero", NoLimit, info, data), 0);
    EXPECT_EQ(info, (AudioInfo{-7, -7, -7, -7}));
    DecodedSound sound;
    EXPECT_FALSE(DecodeSoundFile("/dev/zero", sound));

    data.Samples.assign(100, 0.25);
    data.SampleCount = 100;
    EXPECT_EQ(WriteWave("/dev/null", AudioInfo{test::Wav16, 44100, 1, 2}, data), 0);
}

// ---------------------------------------------------------------------------
// Headers that announce far more than a file holds

// Patches the STREAMINFO block of a FLAC file that libsndfile wrote (it
// comes first, right after "fLaC" and its 4-byte block header): the sample
// rate (20 bits) and the total frame count (36 bits); channels and bits stay.
std::string WithStreamInfo(std::string flac, std::uint32_t rate, std::uint64_t frames)
{
    EXPECT_EQ(flac.substr(0, 4), "fLaC");
    EXPECT_EQ(flac[4] & 0x7f, 0);  // STREAMINFO
    auto* info = reinterpret_cast<unsigned char*>(flac.data() + 8);
    // Bytes 10..17: rate(20) channels-1(3) bits-1(5) frames(36).
    const unsigned channelsAndBits = (info[12] & 0x0f) << 4 | info[13] >> 4;  // 3 + 5 bits, kept
    info[10] = static_cast<unsigned char>(rate >> 12);
    info[11] = static_cast<unsigned char>(rate >> 4);
    info[12] = static_cast<unsigned char>((rate & 0x0f) << 4 | channelsAndBits >> 4);
    info[13] = static_cast<unsigned char>((channelsAndBits & 0x0f) << 4 | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i) info[14 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
    return flac;
}

// Under 2 KB of FLAC with 8 channels whose header claims 655350 Hz
// and more frames than any file could hold: libsndfile finds the format by
// content, so it is read as FLAC whatever its name says. Every reader gets
// the frames that are there, and memory for those only.
TEST(AudioFileHugeHeader, MemoryFollowsTheFramesDecodedNotTheHeader)
{
    TempDir dir;
    AudioRecipe recipe;
    recipe.Format = test::Flac16;
    recipe.Channels = 8;
    recipe.SampleRate = 48000;
    recipe.Frames = 100;
    recipe.Kind = test::Signal::Silence;
    const std::string source = dir.Sub("small.flac");
    test::WriteAudioFile(source, recipe);

    // Low 32 bits 0x0FFFFFFF: without a limit, 8 channels of these stay
    // just within SampleCount's range, so nothing but memory stops a read.
    const std::string bytes = WithStreamInfo(test::ReadFileBytes(source), 655350, 0xF0FFFFFFFull);
    const std::string path = dir.WriteFile("x.wav", bytes);
    ASSERT_LT(bytes.size(), 2048u);

    // Far below what a header-sized buffer would take (26 M values at 5 s).
    constexpr std::size_t Small = std::size_t{1} << 20;

    struct Case {
        const char* Name;
        std::int32_t LimitMs;
    };
    for (const Case& c : {Case{"the default limit", 5000}, Case{"no limit", NoLimit}}) {
        SCOPED_TRACE(c.Name);
        AudioInfo info;
        AudioData data;
        ASSERT_EQ(ReadAudio(path, c.LimitMs, info, data), 1);
        EXPECT_EQ(info.SampleRate, 655350);
        EXPECT_EQ(info.Channels, 8);
        EXPECT_EQ(info.LengthMs, 409606);  // 0x0FFFFFFF frames, as announced
        EXPECT_EQ(data.SampleCount, 800);
        EXPECT_EQ(data.Samples.size(), 800u);
        EXPECT_LE(data.Samples.capacity(), Small);
    }

    DecodedSound fromFile;
    ASSERT_TRUE(DecodeSoundFile(path, fromFile));
    EXPECT_EQ(fromFile.Frames(), 100u);
    EXPECT_LE(fromFile.Samples.capacity(), Small);

    DecodedSound fromMemory;
    ASSERT_TRUE(DecodeSoundImage(bytes.data(), bytes.size(), fromMemory));
    EXPECT_EQ(fromMemory.Samples, fromFile.Samples);
    EXPECT_LE(fromMemory.Samples.capacity(), Small);
}

// ---------------------------------------------------------------------------
// Running out of memory

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WAVORIA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define WAVORIA_SANITIZED 1
#endif
#endif

#ifndef WAVORIA_SANITIZED
// Address space in use now, in bytes.
std::uint64_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// The canonical 44-byte header of a 16-bit mono PCM WAV with frames frames.
std::string MonoWavHeader(std::uint32_t rate, std::uint32_t frames)
{
    const std::string oneAndOne("\x01\x00\x01\x00", 4);  // PCM, mono
    const std::string alignAndBits("\x02\x00\x10\x00", 4);
    return "RIFF" + Le32(36 + frames * 2) + "WAVE" + "fmt " + Le32(16) + oneAndOne + Le32(rate) + Le32(rate * 2) +
           alignAndBits + "data" + Le32(frames * 2);
}

// In a child process: caps the address space a little above what is in use,
// reads path with every reader and exits with 0 when each failed as for an
// unreadable file.
[[noreturn]] void ReadWithCappedMemory(const std::string& path)
{
    const rlimit cap{AddressSpaceInUse() + (64u << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
    AudioInfo info;
    AudioData data;
    const int read = ReadAudio(path, NoLimit, info, data);
    if (read != 0 || data.SampleCount != 0 || !data.Samples.empty()) std::_Exit(4);
    DecodedSound sound;
    if (DecodeSoundFile(path, sound)) std::_Exit(5);  // floats, but 96 MB of them
    std::_Exit(0);
}
#endif

// With too little memory for a file's samples, every reader fails as for an
// unreadable file instead of throwing. Runs in a child process whose address
// space is capped a little above what it uses.
TEST(AudioFileOutOfMemory, ReadersFailInsteadOfThrowing)
{
#ifdef WAVORIA_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit a capped address space";
#else
    TempDir dir;
    // 24 M frames of 16-bit mono silence, sparse on disk: 192 MB as doubles.
    constexpr std::uint32_t frames = 24u << 20;
    const std::string path = dir.WriteFile("long.wav", MonoWavHeader(44100, frames));
    std::filesystem::resize_file(path, 44 + std::uintmax_t{frames} * 2);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadWithCappedMemory(path), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace wavoria
