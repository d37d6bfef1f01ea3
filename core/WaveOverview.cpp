#include "core/WaveOverview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/AudioFile.h"
#include "core/RegularFile.h"

namespace wavoria {

namespace {

// Frames read from the file at a time, while an overview is made.
constexpr std::int64_t PieceFrames = std::int64_t{1} << 16;

// A NaN sample is taken as 0, so that it neither spoils a peak nor leaves a
// stretch of frames without one.
inline float Number(float v)
{
    return v == v ? v : 0.0f;
}

// Where a running peak starts: any sample is lower than Min and higher than
// Max (SamplePeak{}'s -1..1 is Empty(), but would hold back samples beyond
// full scale, which a float file may have).
constexpr SamplePeak Unset{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

inline void Take(SamplePeak& peak, float v)
{
    v = Number(v);
    peak.Min = v < peak.Min ? v : peak.Min;
    peak.Max = v > peak.Max ? v : peak.Max;
}

inline void Merge(SamplePeak& into, const SamplePeak& from)
{
    into.Min = from.Min < into.Min ? from.Min : into.Min;
    into.Max = from.Max > into.Max ? from.Max : into.Max;
}

// Four floats side by side, in one vector register (GCC's and Clang's
// vector extension): the compilers vectorise the loop below only at some
// optimisation levels, left to themselves.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The peaks of one whole block of BlockFrames interleaved frames of
// channels channels, appended to level. For 1, 2, 4 and 8 channels the
// samples go through Lanes running peaks side by side (lane i sees channel
// i % channels), in vector registers; these skip a NaN, and a block that
// holds one (or an infinity: probe, the sum of v * 0, turns NaN for either)
// is gone through again one sample at a time.
void AppendBlock(const float* samples, int channels, std::vector<SamplePeak>& level)
{
    constexpr int Lanes = 8;
    if (Lanes % channels == 0) {
        Float4 mins[2], maxs[2], probe[2];
        for (int k = 0; k < 2; ++k) {
            mins[k] = Float4{} + Unset.Min;
            maxs[k] = Float4{} + Unset.Max;
            probe[k] = Float4{};
        }
        const int count = static_cast<int>(WaveOverview::BlockFrames) * channels;
        for (int i = 0; i < count; i += Lanes) {
            for (int k = 0; k < 2; ++k) {
                const Float4 v = Load4(samples + i + 4 * k);
                mins[k] = v < mins[k] ? v : mins[k];
                maxs[k] = v > maxs[k] ? v : maxs[k];
                probe[k] += v * 0.0f;
            }
        }
        float laneMins[Lanes], laneMaxs[Lanes], laneProbes[Lanes];
        std::memcpy(laneMins, mins, sizeof laneMins);
        std::memcpy(laneMaxs, maxs, sizeof laneMaxs);
        std::memcpy(laneProbes, probe, sizeof laneProbes);
        bool numbers = true;
        for (const float p : laneProbes) numbers &= p == 0.0f;
        if (numbers) {
            for (int c = 0; c < channels; ++c) {
                SamplePeak peak = Unset;
                for (int lane = c; lane < Lanes; lane += channels)
                    Merge(peak, SamplePeak{laneMins[lane], laneMaxs[lane]});
                level.push_back(peak);
            }
            return;
        }
    }
    for (int c = 0; c < channels; ++c) {
        SamplePeak peak = Unset;
        for (std::int64_t f = 0; f < WaveOverview::BlockFrames; ++f) Take(peak, samples[f * channels + c]);
        level.push_back(peak);
    }
}

// Level 0 of an overview, made from pieces of frames as they are read.
class LevelMaker {
public:
    LevelMaker(int channels, std::vector<SamplePeak>& level)
        : channels_(channels), level_(level), partial_(static_cast<std::size_t>(channels), Unset)
    {
    }

    void Add(const float* samples, std::int64_t frames)
    {
        std::int64_t f = 0;
        // First the rest of a block begun by the piece before.
        if (inPartial_ > 0) f = AddPartial(samples, frames);
        for (; frames - f >= WaveOverview::BlockFrames; f += WaveOverview::BlockFrames)
            AppendBlock(samples + f * channels_, channels_, level_);
        if (f < frames) AddPartial(samples + f * channels_, frames - f);
    }

    // The last block, shorter than the others.
    void Finish()
    {
        if (inPartial_ > 0) Flush();
    }

private:
    // Adds up to the frames that complete the block under way; returns how many it took.
    std::int64_t AddPartial(const float* samples, std::int64_t frames)
    {
        const std::int64_t n = std::min(frames, WaveOverview::BlockFrames - inPartial_);
        for (std::int64_t f = 0; f < n; ++f)
            for (int c = 0; c < channels_; ++c) Take(partial_[static_cast<std::size_t>(c)], samples[f * channels_ + c]);
        inPartial_ += n;
        if (inPartial_ == WaveOverview::BlockFrames) Flush();
        return n;
    }

    void Flush()
    {
        for (SamplePeak& peak : partial_) {
            level_.push_back(peak);
            peak = Unset;
        }
        inPartial_ = 0;
    }

    int channels_;
    std::vector<SamplePeak>& level_;
    std::vector<SamplePeak> partial_;
    std::int64_t inPartial_ = 0;
};

// The level above the level below: one peak for each LevelFactor of its blocks.
std::vector<SamplePeak> LevelAbove(const std::vector<SamplePeak>& below, int channels)
{
    const std::size_t ch = static_cast<std::size_t>(channels);
    const std::size_t blocks = below.size() / ch;
    const std::size_t factor = WaveOverview::LevelFactor;
    std::vector<SamplePeak> above((blocks + factor - 1) / factor * ch, Unset);
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t c = 0; c < ch; ++c) Merge(above[b / factor * ch + c], below[b * ch + c]);
    return above;
}

std::int64_t FloorToFrame(double position)
{
    return static_cast<std::int64_t>(std::floor(position));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The frames [first, end) that column i covers: those whose start lies in
// the column, or when there is none (a column narrower than a frame) the
// frame the column's start lies in. Adjacent columns so share no frame
// unless they lie in the same one.
struct ColumnFrames {
    std::int64_t First;
    std::int64_t End;
};

ColumnFrames FramesOfColumn(double first, double perColumn, int column)
{
    // Both ends computed the same way, so that one column ends exactly where
    // the next begins.
    const std::int64_t from = FloorToFrame(first + column * perColumn);
    const std::int64_t to = FloorToFrame(first + (column + 1.0) * perColumn);
    return {from, std::max(to, from + 1)};
}

// The peaks of level-0 blocks [from, to) of overview, per channel into peak,
// from as few blocks as the levels allow: at each level the blocks up to the
// next multiple of LevelFactor on either side, then the rest one level up.
void PeakOfBlocks(const WaveOverview& overview, std::int64_t from, std::int64_t to, SamplePeak* peak)
{
    const std::size_t ch = static_cast<std::size_t>(overview.Channels);
    const auto take = [&](const std::vector<SamplePeak>& level, std::int64_t block) {
        const SamplePeak* p = level.data() + static_cast<std::size_t>(block) * ch;
        for (std::size_t c = 0; c < ch; ++c) Merge(peak[c], p[c]);
    };
    const std::int64_t factor = WaveOverview::LevelFactor;
    const std::size_t top = overview.Levels.size() - 1;
    for (std::size_t k = 0; from < to; ++k) {
        const std::vector<SamplePeak>& level = overview.Levels[k];
        if (k == top) {
            for (std::int64_t b = from; b < to; ++b) take(level, b);
            break;
        }
        for (; from < to && from % factor != 0; ++from) take(level, from);
        for (; to > from && to % factor != 0; --to) take(level, to - 1);
        from /= factor;
        to /= factor;
    }
}

// Whether the levels of overview hold what its Frames and Channels say, so
// that every block a column may ask for is there.
bool LevelsFit(const WaveOverview& overview)
{
    const auto ch = static_cast<std::size_t>(overview.Channels);
    std::int64_t blocks = (overview.Frames + WaveOverview::BlockFrames - 1) / WaveOverview::BlockFrames;
    for (const std::vector<SamplePeak>& level : overview.Levels) {
        if (level.size() != static_cast<std::size_t>(blocks) * ch) return false;
        blocks = (blocks + WaveOverview::LevelFactor - 1) / WaveOverview::LevelFactor;
    }
    return !overview.Levels.empty();
}

// Columns from the overview alone: their frames rounded down to whole
// blocks (at least one block a column).
void PeaksFromOverview(const WaveOverview& overview, double first, double perColumn, int columns,
                       std::vector<SamplePeak>& peaks)
{
    const std::int64_t blocks = (overview.Frames + WaveOverview::BlockFrames - 1) / WaveOverview::BlockFrames;
    const auto ch = static_cast<std::size_t>(overview.Channels);
    for (int i = 0; i < columns; ++i) {
        const ColumnFrames frames = FramesOfColumn(first, perColumn, i);
        const std::int64_t from = FloorDiv(frames.First, WaveOverview::BlockFrames);
        const std::int64_t to = std::max(FloorDiv(frames.End, WaveOverview::BlockFrames), from + 1);
        const std::int64_t clippedFrom = std::max<std::int64_t>(from, 0);
        const std::int64_t clippedTo = std::min(to, blocks);
        if (clippedFrom >= clippedTo) continue;
        SamplePeak* peak = peaks.data() + static_cast<std::size_t>(i) * ch;
        std::fill(peak, peak + ch, Unset);
        PeakOfBlocks(overview, clippedFrom, clippedTo, peak);
    }
}

// The peaks of frames interleaved frames of channels channels into peak.
// Mono and stereo, the usual sounds, keep their running peaks in locals,
// which the compiler may keep in registers (peak might alias samples).
void PeaksOfFrames(const float* samples, std::int64_t frames, int channels, SamplePeak* peak)
{
    if (channels <= 2) {
        SamplePeak left = Unset, right = Unset;
        for (std::int64_t f = 0; f < frames; ++f) {
            Take(left, samples[f * channels]);
            if (channels == 2) Take(right, samples[f * 2 + 1]);
        }
        peak[0] = left;
        if (channels == 2) peak[1] = right;
        return;
    }
    std::fill(peak, peak + channels, Unset);
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) Take(peak[c], samples[f * channels + c]);
}

// Columns from the frames the file holds: all that the columns show are read
// at one seek, a piece at a time.
bool PeaksFromFile(const WaveOverview& overview, const std::string& path, double first, double perColumn, int columns,
                   std::vector<SamplePeak>& peaks)
{
    const int channels = overview.Channels;
    const auto ch = static_cast<std::size_t>(channels);
    // The columns that show frames of the sound, and the frames they show.
    int firstColumn = 0;
    while (firstColumn < columns && FramesOfColumn(first, perColumn, firstColumn).End <= 0) ++firstColumn;
    int endColumn = columns;
    while (endColumn > firstColumn && FramesOfColumn(first, perColumn, endColumn - 1).First >= overview.Frames)
        --endColumn;
    if (firstColumn == endColumn) return true;
    const std::int64_t readFrom = std::max<std::int64_t>(FramesOfColumn(first, perColumn, firstColumn).First, 0);
    const std::int64_t readTo = std::min(FramesOfColumn(first, perColumn, endColumn - 1).End, overview.Frames);

    SoundFileReader file;
    if (!file.Open(path) || file.Channels() != channels) return false;
    if (readFrom > 0 && !file.Seek(readFrom)) return false;

    // buffer holds frames [bufferFrom, bufferTo); a column's frames are
    // never more than BlockFrames + 1, and never begin before those of the
    // column before, so the frames a column needs that a refill would lose
    // are moved to the front first.
    const std::int64_t room = std::min<std::int64_t>(readTo - readFrom, PieceFrames) + 2 * WaveOverview::BlockFrames;
    std::vector<float> buffer(static_cast<std::size_t>(room) * ch);
    std::int64_t bufferFrom = readFrom;
    std::int64_t bufferTo = readFrom;
    bool fileEnded = false;
    for (int i = firstColumn; i < endColumn; ++i) {
        const ColumnFrames frames = FramesOfColumn(first, perColumn, i);
        const std::int64_t from = std::max<std::int64_t>(frames.First, 0);
        const std::int64_t to = std::min(frames.End, overview.Frames);
        if (to > bufferTo && !fileEnded) {
            const std::int64_t keep = std::max<std::int64_t>(bufferTo - from, 0);
            std::memmove(buffer.data(), buffer.data() + static_cast<std::size_t>(bufferTo - keep - bufferFrom) * ch,
                         static_cast<std::size_t>(keep) * ch * sizeof(float));
            bufferFrom = bufferTo - keep;
            const std::int64_t want = std::min(room - keep, readTo - bufferTo);
            const std::int64_t got = file.Read(buffer.data() + static_cast<std::size_t>(keep) * ch, want);
            bufferTo += got;
            fileEnded = got < want;  // the file holds fewer frames than it did
        }
        SamplePeak* peak = peaks.data() + static_cast<std::size_t>(i) * ch;
        const std::int64_t shownTo = std::min(to, bufferTo);
        if (from >= shownTo) continue;
        PeaksOfFrames(buffer.data() + static_cast<std::size_t>(from - bufferFrom) * ch, shownTo - from, channels, peak);
    }
    return true;
}

}  // namespace

std::int64_t WaveOverview::LevelFrames(int level) const
{
    std::int64_t frames = BlockFrames;
    for (int k = 0; k < level; ++k) frames *= LevelFactor;
    return frames;
}

bool MakeWaveOverview(const std::string& path, WaveOverview& overview, const std::atomic<bool>* stop)
{
    overview = WaveOverview{};
    try {
        // Refuses what a decoder refuses: no channels, more than
        // MaxSoundChannels, no rate.
        SoundFileReader file;
        std::int64_t bytes = 0;
        std::int64_t modified = 0;
        if (!file.Open(path) || !FileStamp(path, bytes, modified)) return false;
        const int channels = file.Channels();

        WaveOverview made;
        made.Channels = channels;
        made.SampleRate = file.SampleRate();
        const auto ch = static_cast<std::size_t>(channels);
        std::vector<SamplePeak> level0;
        // Room for the frames announced, but no more than a byte a sample
        // could hold: a header may announce anything.
        const std::int64_t expected = std::clamp<std::int64_t>(file.Frames(), 0, bytes / channels);
        level0.reserve(static_cast<std::size_t>(expected / WaveOverview::BlockFrames + 1) * ch);

        LevelMaker maker(channels, level0);
        std::vector<float> piece(static_cast<std::size_t>(PieceFrames) * ch);
        for (;;) {
            if (stop && stop->load(std::memory_order_relaxed)) return false;
            const std::int64_t got = file.Read(piece.data(), PieceFrames);
            if (got <= 0) break;
            maker.Add(piece.data(), got);
            made.Frames += got;
            if (got < PieceFrames) break;
        }
        maker.Finish();
        if (made.Frames > 0) {
            made.Levels.push_back(std::move(level0));
            while (made.Levels.back().size() / ch > static_cast<std::size_t>(WaveOverview::LevelFactor)) {
                if (stop && stop->load(std::memory_order_relaxed)) return false;
                made.Levels.push_back(LevelAbove(made.Levels.back(), channels));
            }
        }
        overview = std::move(made);
        return true;
    } catch (...) {
        // Out of memory: as a file that cannot be read.
        overview = WaveOverview{};
        return false;
    }
}

bool ColumnPeaks(const WaveOverview& overview, const std::string& path, double first, double perColumn, int columns,
                 std::vector<SamplePeak>& peaks)
{
    try {
        const std::size_t ch = overview.Channels > 0 ? static_cast<std::size_t>(overview.Channels) : 0;
        peaks.assign(static_cast<std::size_t>(std::max(columns, 0)) * ch, SamplePeak{});
        // Nothing to show: no sound, no columns, or a position that is no number.
        if (overview.Empty() || columns <= 0 || !std::isfinite(first) || !std::isfinite(perColumn) ||
            !(perColumn > 0) || !LevelsFit(overview))
            return true;
        // Beyond this a position in frames loses its fraction, or overflows.
        constexpr double Reach = 1e15;
        if (std::abs(first) > Reach || std::abs(first + perColumn * columns) > Reach) return true;
        if (perColumn >= WaveOverview::BlockFrames) {
            PeaksFromOverview(overview, first, perColumn, columns, peaks);
            return true;
        }
        if (PeaksFromFile(overview, path, first, perColumn, columns, peaks)) return true;
    } catch (...) {
        // Out of memory: as a file that cannot be read.
    }
    std::fill(peaks.begin(), peaks.end(), SamplePeak{});
    return false;
}

}  // namespace wavoria
