#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace wavoria {

// The lowest and the highest sample of a stretch of one channel, nominally
// -1.0 .. +1.0. A stretch of no frames has Min > Max (Empty()).
struct SamplePeak {
    float Min = 1.0f;
    float Max = -1.0f;
    bool Empty() const { return Min > Max; }
};

// A sound's min/max summary at a few resolutions, from which a view draws
// any stretch of it at any zoom without reading the whole file again. Level 0
// holds one peak per channel for each BlockFrames frames; each level above
// holds one for LevelFactor blocks of the level below, up to a level of a
// handful of blocks. A NaN sample counts as 0. Made by a worker
// (MakeWaveOverview) and read only after it is handed over, so any thread
// may read a finished one.
struct WaveOverview {
    static constexpr std::int64_t BlockFrames = 64;
    static constexpr int LevelFactor = 16;

    int Channels = 0;
    int SampleRate = 0;
    std::int64_t Frames = 0;
    // Levels[k][block * Channels + channel]; a block of level k covers
    // LevelFrames(k) frames, the last one of a level what is left.
    std::vector<std::vector<SamplePeak>> Levels;

    std::int64_t LevelFrames(int level) const;
    bool Empty() const { return Frames == 0 || Channels == 0; }
};

// Reads the whole audio file at path and makes its overview. False when it
// cannot be opened as audio, or when stop (if given) became true on the way;
// overview is then left empty. A file of no frames gives an Empty() overview
// without levels; one of more than MaxSoundChannels channels (core/AudioFile.h)
// is refused; one that holds fewer frames than its header announces gives
// the frames it holds. Reads in pieces, so memory stays at the overview's
// size (about 1/30 of the file's samples as floats) whatever the file's
// length. Safe to call from many threads at once.
bool MakeWaveOverview(const std::string& path, WaveOverview& overview, const std::atomic<bool>* stop = nullptr);

// The peaks of columns pixel columns: column i covers the frames from
// first + i * perColumn to first + (i + 1) * perColumn (fractions allowed),
// clipped to the sound; peaks[i * Channels + c]. A frame belongs to the
// column its start lies in, so neighbours share none. Columns outside the
// sound are Empty(). A column narrower than one frame holds the sample of the
// frame it lies in. With perColumn at least BlockFrames the peaks come from
// overview alone, each column's ends rounded down to whole blocks; finer,
// the frames shown are read from path (at most columns * BlockFrames of
// them, at one seek). False when path had to be read and could not; peaks
// are then all Empty(). A path that now holds fewer frames gives Empty()
// columns past its end. Safe to call from many threads at once.
bool ColumnPeaks(const WaveOverview& overview, const std::string& path, double first, double perColumn, int columns,
                 std::vector<SamplePeak>& peaks);

}  // namespace wavoria
