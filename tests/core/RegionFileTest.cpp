// A region of a sound written as a WAV: its samples exactly as the source
// holds them, its rate and channels, its clipping to the sound, and a write
// that fails leaving nothing behind; and the names such files get.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/RegionFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestAudio.h"

namespace wavoria {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Random full-scale ints, as the library takes them (the top bits count).
std::vector<int> RandomInts(std::size_t count)
{
    // The seed is fixed, so the values are the same on every run and a failure can be repeated.
    std::mt19937 random(11);
    std::vector<int> values(count);
    // The generator gives 32 unsigned bits; the cast turns the upper half of them into negative
    // values, so the samples cover the whole int range.
    for (int& v : values) v = static_cast<int>(random());
    return values;
}

// Writes frames of random values as a file of format; floats go beyond
// full scale, which a float file keeps. Empty, or why the library here
// cannot.
std::string WriteSource(const std::string& path, int format, int rate, int channels, sf_count_t frames)
{
    // For writing, the library takes rate, channels and format from this struct, so all three are
    // set before sf_open; the rest must be zero.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // Asked before opening so that a format this build of the library lacks gets its own message,
    // and no file is made for it.
    if (!sf_format_check(&info)) return "the library here does not write this format";
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // With no handle to ask, the null argument fetches the reason for the last failed open.
    if (!file) return sf_strerror(nullptr);
    // Items, not frames: 100 stereo frames need 200 values. The sf_writef calls below take frames
    // instead.
    const auto count = static_cast<std::size_t>(frames * channels);
    sf_count_t written = 0;
    const int sub = format & SF_FORMAT_SUBMASK;
    // Float formats are fed doubles from -1.5 to 1.5, because ints could not express anything
    // beyond full scale. The other formats get ints.
    if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
        std::vector<double> values(count);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> spread(-1.5, 1.5);
        for (double& v : values) v = spread(random);
        written = sf_writef_double(file, values.data(), frames);
    } else {
        // The temporary vector lives until the end of this statement, so its data stays valid
        // during the call.
        written = sf_writef_int(file, RandomInts(count).data(), frames);
    }
    // Closing completes the file's header and flushes its data; the file can be read back only
    // after this.
    sf_close(file);
    return written == frames ? std::string() : "short write";
}

// What ReadFrames got. When the file could not be opened, Info stays zero and both vectors are
// empty, so the comparisons in the tests fail without a crash.
struct Read {
    SF_INFO Info{};
    std::vector<int> Ints;
    std::vector<double> Doubles;
};

// Frames [from, to) of path, as ints and as doubles.
Read ReadFrames(const std::string& path, sf_count_t from = 0, sf_count_t to = -1)
{
    Read read;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.Info);
    if (!file) return read;
    // A negative end, the default, means all the frames the header announces, which in a cut file
    // can be more than can be read.
    if (to < 0) to = read.Info.frames;
    // Both buffers are sized for what is asked for and then shrunk to what was read, so the vector
    // sizes tell how much the file really holds. TheRegionIsClippedToTheSound measures its cut
    // FLAC that way.
    const auto count = static_cast<std::size_t>((to - from) * read.Info.channels);
    read.Ints.resize(count);
    read.Doubles.resize(count);
    sf_seek(file, from, SEEK_SET);
    // The argument is evaluated first: the read fills the full-sized buffer, and only then does
    // resize cut it to the frames read times the channels.
    read.Ints.resize(static_cast<std::size_t>(sf_readf_int(file, read.Ints.data(), to - from) * read.Info.channels));
    // The first read moved the position, so the second must seek back to cover the same frames.
    sf_seek(file, from, SEEK_SET);
    read.Doubles.resize(
        static_cast<std::size_t>(sf_readf_double(file, read.Doubles.data(), to - from) * read.Info.channels));
    sf_close(file);
    return read;
}

// Uses lstat, which does not follow links: a dangling link, a folder or a pipe counts as existing
// too.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What a folder holds besides the names given: a temporary file left behind.
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& expected)
{
    // Only surplus names are collected. An expected name that is absent is not reported, so a
    // caller that needs a file to be there must check that itself.
    std::vector<std::string> others;
    for (const std::string& name : test::ListingOrder(folder))
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    return others;
}

// Each case writes a source, cuts a region out of it and reads both back through the library. The
// reference is the source as decoded, not the random values put in, so lossy encodings such as
// u-law or IMA ADPCM can also be compared exactly.
TEST(RegionFile, SamplesAreCopiedExactlyInTheSourcesEncoding)
{
    struct Case {
        const char* Name;
        int Format;
        int Rate;
        int Channels;
        // Mostly the source's own encoding. Signed 8-bit AIFF becomes unsigned, which is how WAV
        // holds 8 bits; 20-bit ALAC goes into 24 bits; IMA ADPCM and Vorbis are written as 16-bit
        // PCM.
        int Expected;  // the WAV's encoding
        // False only for Vorbis, where the header and the length are checked but the samples are
        // not.
        bool Exact;    // ints (or, for floats, doubles) as read from the source
    };
    const Case cases[] = {
        {"wav-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, SF_FORMAT_PCM_U8, true},
        {"wav-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, SF_FORMAT_PCM_16, true},
        {"wav-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 2, SF_FORMAT_PCM_24, true},
        {"wav-32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 3, SF_FORMAT_PCM_32, true},
        {"wav-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, SF_FORMAT_FLOAT, true},
        {"wav-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 22050, 1, SF_FORMAT_DOUBLE, true},
        {"aiff-8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 11025, 1, SF_FORMAT_PCM_U8, true},
        {"aiff-16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, SF_FORMAT_PCM_16, true},
        {"aiff-24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 88200, 2, SF_FORMAT_PCM_24, true},
        {"au-ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 8000, 1, SF_FORMAT_ULAW, true},
        {"wav-alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 2, SF_FORMAT_ALAW, true},
        {"flac-24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, SF_FORMAT_PCM_24, true},
        {"flac-16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 6, SF_FORMAT_PCM_16, true},
        {"caf-alac20.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 44100, 2, SF_FORMAT_PCM_24, true},
        {"wav-ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, SF_FORMAT_PCM_16, true},
        {"ogg-vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, SF_FORMAT_PCM_16, false},
    };
    TempDir dir;
    const std::string out = dir.MakeDir("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = dir.Sub(c.Name);
        // The odd 17 keeps the length off round numbers: 88,217 frames at 44,100 Hz.
        const sf_count_t frames = c.Rate * 2 + 17;  // more than one piece of frames at the higher rates
        const std::string why = WriteSource(source, c.Format, c.Rate, c.Channels, frames);
        if (!why.empty()) {
            // Recorded as a failure, but the other formats still run. The count after the loop
            // then fails as well, since this case leaves no output.
            ADD_FAILURE() << why;  // every format here is one Debian's libsndfile writes
            continue;
        }
        // Both ends lie inside the sound and off its start and end. At 44,100 Hz the region is
        // [14701, 77192), which is 62,491 frames.
        const sf_count_t start = c.Rate / 3 + 1;
        const sf_count_t end = frames - c.Rate / 4;
        const std::string dest = out + "/" + c.Name + ".wav";
        ASSERT_EQ(WriteRegion(source, start, end, dest), "");

        const Read written = ReadFrames(dest);
        EXPECT_EQ(written.Info.format, SF_FORMAT_WAV | c.Expected);
        EXPECT_EQ(written.Info.samplerate, c.Rate);
        EXPECT_EQ(written.Info.channels, c.Channels);
        EXPECT_EQ(written.Info.frames, end - start);
        if (!c.Exact) continue;
        const Read expected = ReadFrames(source, start, end);
        // Makes sure the reference is complete; otherwise two equally short reads would compare as
        // equal.
        ASSERT_EQ(expected.Ints.size(), static_cast<std::size_t>((end - start) * c.Channels));
        // Float samples may lie beyond full scale, which an int cannot hold, so they are compared
        // as doubles.
        if ((c.Expected == SF_FORMAT_FLOAT || c.Expected == SF_FORMAT_DOUBLE))
            EXPECT_EQ(written.Doubles, expected.Doubles);
        else
            EXPECT_EQ(written.Ints, expected.Ints);
    }
    // Nothing is excluded here, so the folder must hold exactly one file per case; a leftover or a
    // missing output changes the count.
    EXPECT_EQ(Others(out, {}).size(), std::size(cases)) << "a temporary file was left";
}

TEST(RegionFile, TheRegionIsClippedToTheSound)
{
    TempDir dir;
    const std::string source = dir.Sub("source.wav");
    constexpr sf_count_t Frames = 10'000;
    ASSERT_EQ(WriteSource(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, Frames), "");
    // Sources whose headers announce more frames than they hold: a WAV
    // (whose frames the library counts by the bytes there are) and a FLAC
    // cut in the middle (whose stream header the library believes).
    const std::string truncated = dir.Sub("truncated.wav");
    test::WriteTruncatedWav(truncated, 2, 44100, 3000);
    const std::string cutFlac = dir.Sub("cut.flac");
    ASSERT_EQ(WriteSource(cutFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, Frames), "");
    // Half the bytes is not half the frames, as FLAC blocks vary in size, so the next line
    // measures how many frames can still be decoded.
    fs::resize_file(cutFlac, fs::file_size(cutFlac) / 2);
    // Divided by two for the two channels.
    const sf_count_t flacHeld = static_cast<sf_count_t>(ReadFrames(cutFlac).Ints.size() / 2);
    // These bounds leave room for the cases that reach 500 frames to either side of the cut:
    // flacHeld - 500 stays above 0 and flacHeld + 500 stays below the 10,000 frames announced.
    ASSERT_GT(flacHeld, 1000);
    ASSERT_LT(flacHeld, Frames - 1000);

    struct Case {
        const char* Name;
        // A reference to one of the path strings above, which must outlive the table.
        const std::string& Source;
        std::int64_t Start, End;
        // The exact text WriteRegion returns; empty means success.
        std::string Error;
        // The clipped range that the output is compared with; unused when an error is expected.
        sf_count_t From, To;  // the frames written
    };
    // Ranges are half open, so [500, 500) and [-100, 0) hold no frame of the sound, while [Frames
    // - 1, Frames) holds one. The INT64_MIN to INT64_MAX case needs clipping before any
    // subtraction, because the distance between the two does not fit in 64 bits.
    const Case cases[] = {
        {"inside", source, 100, 200, "", 100, 200},
        {"from before the start", source, -500, 300, "", 0, 300},
        {"to past the end", source, 9000, 1'000'000, "", 9000, Frames},
        {"all and more", source, INT64_MIN, INT64_MAX, "", 0, Frames},
        {"one frame", source, Frames - 1, Frames, "", Frames - 1, Frames},
        {"empty", source, 500, 500, "nothing to write", 0, 0},
        {"backwards", source, 600, 500, "nothing to write", 0, 0},
        {"past the end", source, Frames, Frames + 100, "nothing to write", 0, 0},
        {"before the start", source, -100, 0, "nothing to write", 0, 0},
        {"partly where a cut file ends", truncated, 2500, 5000, "", 2500, 3000},
        {"wholly where a cut file ends", truncated, 5000, 6000, "nothing to write", 0, 0},
        {"partly where a cut FLAC ends", cutFlac, flacHeld - 500, flacHeld + 500, "", flacHeld - 500, flacHeld},
        {"wholly where a cut FLAC ends", cutFlac, flacHeld + 500, Frames, "nothing to write", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dest = dir.Sub("region.wav");
        // Every case uses the same dest. Without this, a file from the case before would make the
        // check that an error writes nothing fail.
        fs::remove(dest);
        EXPECT_EQ(WriteRegion(c.Source, c.Start, c.End, dest), c.Error);
        if (!c.Error.empty()) {
            EXPECT_FALSE(Exists(dest));
            continue;
        }
        const Read written = ReadFrames(dest);
        EXPECT_EQ(written.Info.frames, c.To - c.From);
        EXPECT_EQ(written.Ints, ReadFrames(c.Source, c.From, c.To).Ints);
    }
    // The regions are written into the folder that holds the sources, so those are listed as
    // expected.
    EXPECT_EQ(Others(dir.Path(), {"source.wav", "truncated.wav", "cut.flac", "region.wav"}),
              std::vector<std::string>{});
}

// Each source here fails at opening and must give that error, not the "nothing to write" of an
// empty range.
TEST(RegionFile, AnUnreadableSourceWritesNothing)
{
    TempDir dir;
    test::WriteNonAudioFile(dir.Sub("text.wav"));
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. If
    // WriteRegion waited for one, the test would hang.
    ASSERT_EQ(::mkfifo(dir.Sub("fifo.wav").c_str(), 0600), 0);
    const std::string sources[] = {dir.Sub("missing.wav"), dir.Sub("text.wav"), dir.WriteFile("empty.wav", ""),
                                   dir.MakeDir("folder.wav"), dir.Sub("fifo.wav")};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(WriteRegion(source, 0, 100, dir.Sub("region.wav")), "could not open audio");
        EXPECT_FALSE(Exists(dir.Sub("region.wav")));
    }
}

// What is at dest decides what is replaced: a regular file (keeping its
// permissions) or the regular file a link names; anything else is left.
TEST(RegionFile, OnlyARegularFileAtDestIsReplaced)
{
    TempDir dir;
    const std::string source = dir.Sub("source.wav");
    ASSERT_EQ(WriteSource(source, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 4800), "");
    // 1,000 stereo frames, so 2,000 ints; the same region is expected in every file written below.
    const std::vector<int> expected = ReadFrames(source, 100, 1100).Ints;

    const std::string old = dir.WriteFile("dests/old.wav", "old bytes");
    // Set explicitly so that the mode check after the loop can tell whether the replacement took
    // over the old file's permissions.
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    const std::string target = dir.WriteFile("dests/target.wav", "old bytes");
    ASSERT_EQ(::symlink(target.c_str(), dir.Sub("dests/link.wav").c_str()), 0);
    const std::string folder = dir.MakeDir("dests/folder.wav");
    ASSERT_EQ(::symlink(folder.c_str(), dir.Sub("dests/link-to-folder.wav").c_str()), 0);
    // The link's target does not exist, and the write must not create it; that is checked after
    // the loop.
    ASSERT_EQ(::symlink(dir.Sub("nowhere").c_str(), dir.Sub("dests/dangling.wav").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.Sub("dests/fifo.wav").c_str(), 0600), 0);

    struct Case {
        const char* Name;
        bool Written;
        // For link.wav this is the file the link points to, since that is where the bytes must
        // land. Empty when nothing is written.
        std::string Holder;  // the file that then holds the region
    };
    const Case cases[] = {
        {"new.wav", true, dir.Sub("dests/new.wav")},
        {"old.wav", true, old},
        {"link.wav", true, target},
        {"folder.wav", false, ""},
        {"link-to-folder.wav", false, ""},
        {"dangling.wav", false, ""},
        {"fifo.wav", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dest = dir.Sub("dests/") + c.Name;
        const std::string error = WriteRegion(source, 100, 1100, dest);
        if (!c.Written) {
            // The message names dest as the caller gave it, not the target of a link.
            EXPECT_EQ(error, "could not write " + dest);
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(ReadFrames(c.Holder).Ints, expected);
    }
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, including setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Renaming a new file over the link itself would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.Sub("dests/link.wav")));
    EXPECT_TRUE(fs::is_directory(folder));
    // Two cases point at this folder, one by name and one through a link; neither may put a file
    // inside it.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(Exists(dir.Sub("nowhere")));
    EXPECT_EQ(Others(dir.Sub("dests"), {"new.wav", "old.wav", "target.wav", "link.wav", "folder.wav",
                                        "link-to-folder.wav", "dangling.wav", "fifo.wav"}),
              std::vector<std::string>{});
}

// Restores the file size limit and SIGXFSZ when it goes.
class FileSizeLimit {
public:
    // The limit holds for the whole process and for every file it writes, so an object of this
    // class should live only around the call under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error that the code under test can handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit limit = old_;
        // Only the soft limit is lowered. A process without privileges may raise that again up to
        // the hard limit, but could not raise a lowered hard limit.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so the low limit is never in force together with the
    // signal's default action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Three ways to fail, each followed by a look at dest and its folder, and then a success in the
// same folder to show that the failures left nothing in the way.
TEST(RegionFile, AFailedWriteLeavesNoHalfFile)
{
    TempDir dir;
    const std::string source = dir.Sub("source.wav");
    ASSERT_EQ(WriteSource(source, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 96000), "");
    const std::string folder = dir.MakeDir("out");

    // The folder is missing.
    const std::string lost = dir.Sub("missing/region.wav");
    EXPECT_EQ(WriteRegion(source, 0, 48000, lost), "could not write " + lost);
    // The missing parent folder must not be created either.
    EXPECT_FALSE(Exists(dir.Sub("missing")));

    // The disk fills up half way: what was at dest stays as it was.
    const std::string dest = dir.WriteFile("out/region.wav", "what was there");
    {
        // The region needs 48,000 frames x 2 channels x 3 bytes = 288,000 bytes, so the write
        // starts well and fails after about a third. The braces end the limit before the checks
        // and the later writes.
        const FileSizeLimit limit(100'000);
        EXPECT_EQ(WriteRegion(source, 0, 48000, dest), "could not write " + dest);
    }
    EXPECT_EQ(test::ReadFileBytes(dest), "what was there");
    EXPECT_EQ(Others(folder, {"region.wav"}), std::vector<std::string>{});

    // The folder may not be written (not for root, who may).
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Mode 0555 stops new names from being made in the folder, but root passes this check whatever
    // the mode, so the block is skipped for root.
    if (::access(folder.c_str(), W_OK) != 0) {
        EXPECT_EQ(WriteRegion(source, 0, 48000, dest), "could not write " + dest);
        EXPECT_EQ(test::ReadFileBytes(dest), "what was there");
        EXPECT_EQ(Others(folder, {"region.wav"}), std::vector<std::string>{});
    }
    // Must be undone before the last write, and also before entries in the folder can be removed.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);

    // And once it may, the same call succeeds.
    EXPECT_EQ(WriteRegion(source, 0, 48000, dest), "");
    EXPECT_EQ(ReadFrames(dest).Ints, ReadFrames(source, 0, 48000).Ints);
    EXPECT_EQ(Others(folder, {"region.wav"}), std::vector<std::string>{});
}

// Sets LC_NUMERIC for as long as it lives; Active() is false when the
// system has no such locale.
class NumericLocale {
public:
    // The null argument only asks for the current name, which must happen before the second call
    // changes it. The name is copied into a string because a later setlocale may overwrite the
    // buffer returned. An unknown locale gives null and changes nothing.
    explicit NumericLocale(const char* name)
        : old_(std::setlocale(LC_NUMERIC, nullptr)), active_(std::setlocale(LC_NUMERIC, name) != nullptr)
    {
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    bool Active() const { return active_; }

private:
    // Must stay declared before active_: members are initialised in this order, and the other way
    // round the new locale would be saved as the old one.
    std::string old_;
    bool active_;
};

// Times come in milliseconds and are written as plain seconds, never split into minutes: 3,725,500
// ms gives 3725.500, and 5 ms gives 0.005.
TEST(RegionFile, NamesHoldSecondsWithThreeDecimalsAndAPoint)
{
    struct Case {
        std::string Stem;
        std::int64_t StartMs, EndMs;
        const char* Locale;  // LC_NUMERIC while the name is made, or none
        std::string Expected;
    };
    // A slash or a NUL cannot be part of a file name, so each becomes an underscore. The NUL case
    // passes the length 8, as the string would otherwise end after "nul". An empty stem keeps the
    // blank before the times, and a negative start keeps its sign.
    const Case cases[] = {
        {"kick", 250, 1750, nullptr, "kick 0.250-1.750.wav"},
        {"kick", 0, 5, nullptr, "kick 0.000-0.005.wav"},
        {"pad", 59'999, 60'010, nullptr, "pad 59.999-60.010.wav"},
        {"long take", 3'600'000, 3'725'500, nullptr, "long take 3600.000-3725.500.wav"},
        {"a/b/c", 1000, 2000, nullptr, "a_b_c 1.000-2.000.wav"},
        {std::string("nul\0here", 8), 1, 2, nullptr, "nul_here 0.001-0.002.wav"},
        {"", 10, 20, nullptr, " 0.010-0.020.wav"},
        {"odd", -1500, 20, nullptr, "odd -1.500-0.020.wav"},
        {"komma", 3725500, 3725501, "de_DE.UTF-8", "komma 3725.500-3725.501.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        if (c.Locale) {
            // German writes decimals with a comma, so a name formatted by the locale would read
            // 3725,500. The locale is put back when this block ends, also on the continue.
            const NumericLocale locale(c.Locale);
            if (!locale.Active()) {
                // A system without the locale only gets a note in the output; the case does not
                // count as a failure.
                std::printf("no locale %s here: \"%s\" not tried\n", c.Locale, c.Expected.c_str());
                continue;
            }
            EXPECT_EQ(RegionFileName(c.Stem, c.StartMs, c.EndMs), c.Expected);
        } else {
            EXPECT_EQ(RegionFileName(c.Stem, c.StartMs, c.EndMs), c.Expected);
        }
    }
}

}  // namespace
}  // namespace wavoria
